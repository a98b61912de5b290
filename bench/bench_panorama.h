// The panorama the whole-run benchmarks cut their shots from. Their shot
// sizes need the full 2048 x 1024 moon panorama (moon-apollo17.png, where it
// comes from is in tests/data/README.md): the repository's 1024 x 512 copy is
// too coarse for them, and a row of 2400 x 1800 shots cut from it never
// closes its turn. A benchmark without it names what is missing and stops
// rather than time a run that cannot succeed. A program that needs another
// panorama (the roads' quality tool: a colour one) names that one instead.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace rbench {

constexpr const char* kMoonPanorama =
    "the 2048 x 1024 moon panorama (moon-apollo17.png, see tests/data/README.md)";

// given: a path from the command line, or empty for $RYN_PANORAMA.
// needed: the panorama the program cuts its shots from, as the messages name it.
inline std::string PanoramaPathOrExit(const std::string& given, const char* needed = kMoonPanorama) {
  std::string path = given;
  if (path.empty())
    if (const char* chosen = std::getenv("RYN_PANORAMA")) path = chosen;
  if (path.empty()) {
    std::fprintf(stderr, "no panorama given: set RYN_PANORAMA to %s\n", needed);
    std::exit(2);
  }
  if (!std::filesystem::is_regular_file(path)) {
    std::fprintf(stderr, "panorama %s not found: %s is needed\n", path.c_str(), needed);
    std::exit(2);
  }
  return path;
}

}  // namespace rbench
