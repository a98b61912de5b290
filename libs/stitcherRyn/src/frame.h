// Conventions every export of the projection library shares: rounding, the
// cancel byte, progress reporting and degree conversion.
#pragma once

#include "stitcherRyn.h"

#include <cmath>

namespace stitcherRyn {

inline constexpr double kPi = 3.14159265358979323846;

// Half away from zero, then the fraction dropped.
inline int roundHalfAway(double v) { return static_cast<int>(v >= 0 ? v + 0.5 : v - 0.5); }
inline int truncToInt(double v) { return static_cast<int>(v); }

inline double degToRad(double deg) { return deg * kPi / 180.0; }

// The caller's window thread may set the byte while we run; an atomic load keeps
// the read race-free and stops the compiler from hoisting it out of the loop.
inline bool isCancelled(const unsigned char* cancel) {
  return __atomic_load_n(cancel, __ATOMIC_RELAXED) != 0;
}

// A null cancel pointer means "cannot be cancelled": read a zero byte of our own.
inline const unsigned char* cancelOrNever(const unsigned char* cancel) {
  static const unsigned char never = 0;
  return cancel ? cancel : &never;
}

// Only the low byte of a flag slot counts.
inline bool flagSet(int flag) { return (flag & 0xFF) != 0; }

inline void report(ProgressCallback progress, void* user, int percent) {
  if (progress) progress(user, percent);
}

// Load handler reasons, as the loader passes them.
inline constexpr unsigned kProcessDetach = 0;
inline constexpr unsigned kProcessAttach = 1;
inline constexpr unsigned kThreadAttach = 2;
inline constexpr unsigned kThreadDetach = 3;

// Runs from the ELF constructor with kProcessAttach; tests call it with other reasons.
bool DllMain(void* module, unsigned reason, void* reserved);

}  // namespace stitcherRyn
