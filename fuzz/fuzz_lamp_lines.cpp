// The lamp lines of furniture library entries ("data.txt"): whatever the
// text, every lamp read has bounded fields and map names that stay plain
// file names.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "decoration/LampLines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ryn::roomsmith;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const LampLine& l : ParseLampFile(text)) {
    if (l.fields < 1 || l.fields > 12) std::abort();
    for (int c : {l.red, l.green, l.blue})
      if (c < 0 || c > 255) std::abort();
    for (const std::string& name : {l.lightMap, l.darkMap}) {
      if (name.size() > kMaxMapNameLength || name.find('/') != std::string::npos || name == "..") std::abort();
    }
  }
  return 0;
}
