// Pixels of frames read back from the work area, compared as a user's eye
// would: colour by colour.
#pragma once

#include <cstdlib>
#include <ostream>

#include "vcl/Graphics.h"

namespace rtest {

struct Rgb {
  int r, g, b;
};

inline Rgb At(const TBitmap& picture, int x, int y) {
  const TColor c = const_cast<TBitmap&>(picture).Canvas()->Pixels(x, y);
  return {c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF};
}

inline bool Same(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

inline bool Near(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

inline std::ostream& operator<<(std::ostream& o, Rgb c) { return o << "(" << c.r << "," << c.g << "," << c.b << ")"; }

// Pixels that differ between two frames within a box, corners included.
inline int Changed(const TBitmap& before, const TBitmap& after, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) n += Same(At(before, x, y), At(after, x, y)) ? 0 : 1;
  return n;
}

}  // namespace rtest
