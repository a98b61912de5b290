// The settings store's values file: whatever a hand edit left in it must
// parse, and every write stores the list again through FormatValues, so the
// list read back from that text must be the same list, or a write would
// silently change the other values of its key.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "settings/SettingsStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace settings = ryn::settings;
  const settings::ValueList values =
      settings::ParseValues(std::string_view(reinterpret_cast<const char*>(data), size));
  if (settings::ParseValues(settings::FormatValues(values)) != values) std::abort();
  return 0;
}
