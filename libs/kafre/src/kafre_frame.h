// What every part of the matching library shares: the load handler, the
// module-wide matching tolerances, the cancel value and the step callback.
#pragma once

#include "kafre.h"

namespace kafre {

// Load handler reasons, as the loader passes them.
inline constexpr unsigned kProcessDetach = 0;
inline constexpr unsigned kProcessAttach = 1;
inline constexpr unsigned kThreadAttach = 2;
inline constexpr unsigned kThreadDetach = 3;

// Runs from the ELF constructor with kProcessAttach; the library needs no
// load-time work, so every reason reports success.
bool DllMain(void* module, unsigned reason, void* reserved);

// Tolerances of the pair-vector comparison. Every matching call rewrites them
// when it builds its settings; they are zero until the first one.
struct MatchTolerances {
  double angle = 0.0;
  double length = 0.0;
};
MatchTolerances& matchTolerances();

// The caller's relay refreshes the value from another thread's stop request
// while we run; an atomic load keeps the read race-free.
inline bool stopRequested(const int* cancel) {
  return cancel != nullptr && __atomic_load_n(cancel, __ATOMIC_RELAXED) != 0;
}

inline void reportStep(StepProgressCallback progress, void* user, int step, int total) {
  if (progress) progress(user, step, total);
}

}  // namespace kafre
