// The floor plan editor's JPEG reader. Whatever the bytes, it answers a
// picture of width x height x 3 bytes or a refusal, and never ends the process.
#include <cstdint>
#include <cstdlib>

#include "picture/PictureFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ryn::roomsmith::RgbPicture picture;
  if (!ryn::roomsmith::DecodeJpegBytes(data, size, picture)) {
    if (!picture.pixels.empty()) std::abort();
    return 0;
  }
  if (picture.width <= 0 || picture.height <= 0 ||
      picture.pixels.size() != std::size_t(picture.width) * std::size_t(picture.height) * 3)
    std::abort();
  return 0;
}
