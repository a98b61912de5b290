// One picture reader behind its image player: the build makes one target per
// file kind, each writing its inputs under that kind's extension
// (RYN_FUZZ_EXTENSION), so the player picks the reader a user's file gets.
#include "fuzz_support.h"

#ifndef RYN_FUZZ_EXTENSION
#error "RYN_FUZZ_EXTENSION names the file extension the inputs are written under"
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = ryn_fuzz::ScratchPath(RYN_FUZZ_EXTENSION);
  ryn_fuzz::WithScratch(path, data, size, ryn_fuzz::Play);
  return 0;
}
