// GIF pictures, read through their image player.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  ryn_fuzz::LimitPictures();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = ryn_fuzz::ScratchPath(".gif");
  if (ryn_fuzz::WriteScratch(path, data, size)) ryn_fuzz::Play(path);
  return 0;
}
