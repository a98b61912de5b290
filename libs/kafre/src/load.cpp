/*
 * Load-time hook and storage of the shared match tolerances.
 */
#include "kafre_frame.h"

namespace kafre {

bool DllMain(void* /*module*/, unsigned /*reason*/, void* /*reserved*/) { return true; }

MatchTolerances& matchTolerances() {
  // Created on first call; every caller shares it.
  static MatchTolerances tolerances;
  return tolerances;
}

namespace {
__attribute__((constructor)) void onLibraryLoad() { DllMain(nullptr, kProcessAttach, nullptr); }
}  // namespace

}  // namespace kafre
