// The floor plan editor's JPEG file reader (texture import, the sketch's
// background picture, the texture library), fed through a scratch file as a
// user's file reaches it: whatever the bytes, it answers a picture of
// width x height x 3 bytes or a refusal, leaves the caller's picture alone on
// a refusal, and never ends the process.
#include <cstdint>
#include <cstdlib>

#include "fuzz_support.h"
#include "picture/PictureFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = ryn_fuzz::ScratchPath(".jpg");
  ryn_fuzz::WithScratch(path, data, size, [](const std::string& file) {
    ryn::roomsmith::RgbPicture picture{{7}, 1, 1};
    if (!ryn::roomsmith::ReadJpegFile(file, picture)) {
      if (picture.pixels.size() != 1 || picture.pixels[0] != 7 || picture.width != 1) std::abort();
      return;
    }
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != std::size_t(picture.width) * std::size_t(picture.height) * 3)
      std::abort();
  });
  return 0;
}
