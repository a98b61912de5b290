// The raw result file: whatever its header says, a read either fails leaving
// every output as it was, or hands over exactly the pixels the header
// promises.
#include "core/project/ResultFile.h"
#include "fuzz_support.h"

using namespace ryn::stitcher;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = ryn_fuzz::ScratchPath(".tmp");
  ryn_fuzz::WithScratch(path, data, size, [size](const std::string& file) {
    unsigned char* pixels = nullptr;
    int width = -7, height = -7;
    double a1 = 0, a2 = 0, a3 = 0;
    if (!ReadTempResultFile(file, pixels, width, height, a1, a2, a3, false)) {
      if (pixels != nullptr || width != -7 || height != -7) std::abort();
      return;
    }
    const std::int64_t bytes = ResultPixelBytes(width, height);
    if (bytes < 0 || static_cast<std::uint64_t>(bytes) + kResultFileHeaderSize > size) std::abort();
    // Touches every byte, so a short buffer shows under AddressSanitizer.
    unsigned sum = 0;
    for (std::int64_t i = 0; i < bytes; ++i) sum += pixels[i];
    delete[] pixels;
    if (sum == 0xFFFFFFFFu) std::abort();
  });
  return 0;
}
