// The panorama the whole-run benchmarks cut their shots from. Their shot
// sizes need the full 2048 x 1024 moon panorama (moon-apollo17.png, where it
// comes from is in tests/data/README.md): the repository's 1024 x 512 copy is
// too coarse for them, and a row of 2400 x 1800 shots cut from it never
// closes its turn. A benchmark without it names what is missing and stops
// rather than time a run that cannot succeed.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace rbench {

// given: a path from the command line, or empty for $RYN_PANORAMA.
inline std::string PanoramaPathOrExit(const std::string& given) {
  std::string path = given;
  if (path.empty())
    if (const char* chosen = std::getenv("RYN_PANORAMA")) path = chosen;
  if (path.empty()) {
    std::fprintf(stderr,
                 "no panorama given: set RYN_PANORAMA to the 2048 x 1024 moon panorama "
                 "(moon-apollo17.png, see tests/data/README.md)\n");
    std::exit(2);
  }
  if (!std::filesystem::is_regular_file(path)) {
    std::fprintf(stderr, "panorama %s not found: the 2048 x 1024 moon panorama is needed "
                 "(moon-apollo17.png, see tests/data/README.md)\n", path.c_str());
    std::exit(2);
  }
  return path;
}

}  // namespace rbench
