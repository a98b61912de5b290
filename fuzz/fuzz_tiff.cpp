// TIFF pictures: the in-memory reader, and the file reader behind the image
// player.
#include "fuzz_support.h"
#include "imagefiles/TiffReader.h"

using namespace ryn::imagefiles;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RGBPicture picture;
  String reason;
  const bool read = ReadTiffMemory(data, size, picture, reason);
  // Every refusal names its reason for the player's message.
  if (read ? (picture.Width <= 0 || picture.Height <= 0 || !picture.Pixels) : reason.empty()) std::abort();

  static const std::string path = ryn_fuzz::ScratchPath(".tif");
  ryn_fuzz::WithScratch(path, data, size, ryn_fuzz::Play);
  return 0;
}
