// Update descriptions come from the update server: whatever a file holds must
// either read as a whole description or be refused, without a crash and
// without a list larger than one line of the file can hold.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "updater/LastUpdateInfo.h"

namespace {

std::string ScratchPath() {
  const char* folder = std::getenv("TMPDIR");
  return std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/ryn-fuzz-" +
         std::to_string(static_cast<long>(getpid())) + ".upd";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = ScratchPath();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
  if (std::fclose(f) != 0 || !written) return 0;

  ryn::updater::LastUpdateInfo info;
  if (!info.Read(path)) {
    if (info.current != 0 || !info.numbers.empty()) std::abort();
    return 0;
  }
  if (info.numbers.size() > 499 || info.numbers.size() > size) std::abort();
  for (const int local : {-1, 0, info.current - 1, info.current}) {
    const int newer = info.CountNewer(local);
    if (newer < 0 || newer > static_cast<int>(info.numbers.size()) + 1) std::abort();
    if (local >= info.current && newer != 0) std::abort();
  }
  return 0;
}
