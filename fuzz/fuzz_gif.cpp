// GIF pictures: the in-memory reader into a packed buffer, and the file
// reader behind the image player, which decodes into the player's bitmap.
#include "fuzz_support.h"
#include "imagefiles/GifReader.h"

using namespace ryn::imagefiles;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RGBPicture picture;
  if (ReadGifMemory(data, size, picture) && (picture.Width <= 0 || picture.Height <= 0 || !picture.Pixels)) {
    std::abort();
  }

  static const std::string path = ryn_fuzz::ScratchPath(".gif");
  ryn_fuzz::WithScratch(path, data, size, ryn_fuzz::Play);
  return 0;
}
