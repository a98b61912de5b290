// The blend family's shared core: a picture warped into a strip of the
// panorama's scale is cropped, toned towards the panorama, blended across a
// seam in its overlap and merged into the band under construction.
#pragma once

#include "frame.h"
#include "large_pages.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace stitcherRyn {

// ---- progress relay ----

// The caller's callback and the share of the whole blend its warp takes.
// Each blend keeps its own on the stack, so two blends never share one.
struct BlendRelay {
  ProgressCallback callback = nullptr;
  void* user = nullptr;
  int first = 0;
  int last = 0;

  // Passed to the warp with the relay as its user value: maps the warp's
  // 0..100 into the relay's share.
  static void forward(void* relay, int percent);
};

// ---- seam and multi-band blend ----

// Per overlap row: where the first run of pixels both pictures cover starts
// (from the overlap's left column) and how long it is; 0 for a row without one.
struct OverlapRuns {
  std::vector<int> start, length;
};

// An allocator whose elements start out unset when none is given: for
// storage that its one writer fills wholly before anyone reads it, where
// clearing it first would only cost a pass over fresh memory.
// Large ones are backed by large pages where the system has them: their
// first write is most of what making them costs.
template <class T>
struct UnsetAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UnsetAllocator<U>;
  };
  UnsetAllocator() = default;
  template <class U>
  UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    T* p = std::allocator<T>::allocate(n);
    ryn::adviseLargePages(p, n * sizeof(T));
    return p;
  }
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

// C ints per pixel: three for Y, Cb, Cr, one for the newcomer's weight.
// A level is w x h pixels, of which only the first `cols` columns of the
// first `rows` rows are held: the passes read a pixel only where the overlap
// mask is set, and past the mask's last set column and row no pixel is ever
// read, so a level padded up to its pyramid side need not exist there.
template <int C>
struct PlaneC {
  // A level made with Unset is not cleared: its maker writes every held
  // pixel itself. The other sizes start at zero.
  struct Unset {};

  int w = 0, h = 0;
  int cols = 0, rows = 0;
  std::vector<int, UnsetAllocator<int>> v;
  PlaneC() = default;
  PlaneC(int width, int height) : PlaneC(width, height, width, height) {}
  PlaneC(int width, int height, int heldCols, int heldRows)
      : w(width), h(height), cols(heldCols), rows(heldRows), v(static_cast<size_t>(heldCols) * heldRows * C, 0) {}
  PlaneC(int width, int height, int heldCols, int heldRows, Unset)
      : w(width), h(height), cols(heldCols), rows(heldRows), v(static_cast<size_t>(heldCols) * heldRows * C) {}
  int* at(int x, int y) { return v.data() + (static_cast<size_t>(y) * cols + x) * C; }
  const int* at(int x, int y) const { return v.data() + (static_cast<size_t>(y) * cols + x) * C; }
};
using Plane3 = PlaneC<3>;
using Plane1 = PlaneC<1>;

// The columns [0, cols) and rows [0, rows) of a full-size mask that hold all
// of its set bytes.
struct MaskExtent {
  int cols = 0, rows = 0;
};
MaskExtent maskExtent(const std::vector<uint8_t>& fullMask, int Wp, int Hp);

struct LaplacianPyramid {
  std::vector<Plane3> levels;  // full size first, the Gaussian top last
  int Wp = 0, Hp = 0;
  std::vector<uint8_t> mask;   // Wp x Hp
  MaskExtent extent;           // of the mask: what the levels hold
};

// Side of a pyramid for an overlap of n pixels: 2^k + 1, never below the overlap.
int pyramidSide(int n);

// Where two pictures agree best in each overlap row, from the smoothed
// similarity of their luminance deviations.
std::vector<int> findSeamColumns(const std::vector<int>& sim, const OverlapRuns& runs, int ow,
                                 int oh);
std::vector<int> findSeamColumns(const int* sim, const OverlapRuns& runs, int ow, int oh);

LaplacianPyramid buildLaplacianPyramid(const uint8_t* rgb, const uint8_t* mask, int ow, int oh);
// One pass down or up the pyramid, every pixel of the level.
Plane3 reducePyramidLevel(const Plane3& src, const std::vector<uint8_t>& fullMask, int Wp, int Hp);
Plane3 expandPyramidLevel(const Plane3& src, const std::vector<uint8_t>& fullMask, int Wp, int Hp);
// The same passes holding only what lies within the mask's extent; src must
// hold at least that much of its own level.
template <int C>
PlaneC<C> reducePyramidLevel(const PlaneC<C>& src, const std::vector<uint8_t>& fullMask, int Wp, int Hp,
                             MaskExtent extent);
template <int C>
PlaneC<C> expandPyramidLevel(const PlaneC<C>& src, const std::vector<uint8_t>& fullMask, int Wp, int Hp,
                             MaskExtent extent);

// Blends the overlap of the panorama A with the newcomer B (Bc, its toned
// copy, only guides the seam). O receives the result where M is set and zero
// elsewhere, moved down one row.
void blendOverlap(const uint8_t* A, const uint8_t* Bc, const uint8_t* B, const uint8_t* M, int ow,
                  int oh, const OverlapRuns& runs, uint8_t* O);

// ---- core ----

struct WarpBounds {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
};

// Footprint of a picture warped at yaw 0 into a strip sw columns wide.
WarpBounds findWarpBounds(const uint8_t* mask, int sw, int rows, double fovDeg);

// Working images that can give back what they no longer need (realloc).
struct FreeBytes {
  void operator()(uint8_t* p) const { std::free(p); }
};
using HeapBytes = std::unique_ptr<uint8_t[], FreeBytes>;

inline HeapBytes allocateBytes(size_t n) {
  auto* p = static_cast<uint8_t*>(std::malloc(n ? n : 1));
  if (!p) throw std::bad_alloc();
  ryn::adviseLargePages(p, n);
  return HeapBytes(p);
}

// Keeps the first n bytes only; the rest goes back to the system.
inline void shrinkBytes(HeapBytes& bytes, size_t n) {
  if (auto* p = static_cast<uint8_t*>(std::realloc(bytes.get(), n ? n : 1))) {
    bytes.release();
    bytes.reset(p);
  }
}

// The columns [origin, origin + width) of a strip one turn (sw columns) wide,
// all of its rows: a warp at yaw 0 reaches no column outside the lens's own
// field of view, so the rest of the turn need not exist. Pixels whose mask
// byte is 0 are never read and may hold anything.
struct StripWindow {
  int origin = 0, width = 0, rows = 0;
  HeapBytes pixels, mask;

  StripWindow(int firstColumn, int columns, int rowCount)
      : origin(firstColumn),
        width(columns),
        rows(rowCount),
        pixels(allocateBytes(static_cast<size_t>(columns) * rowCount * 3)),
        mask(allocateBytes(static_cast<size_t>(columns) * rowCount)) {}
};

// The footprint of findWarpBounds on the whole strip, found in a window of
// it whose outside columns are empty.
WarpBounds findWarpBounds(const StripWindow& strip, int sw, double fovDeg);

// A tone curve (one table for all three channels) bringing the pixels of N
// towards those of P, chosen among gamma and contrast curves.
std::vector<uint8_t> fitToneCurve(const uint8_t* N, const uint8_t* P, size_t n);
// The same, choosing how: with wide false always the portable way, with it
// 64 pixels at a time where the processor can. Both give the same curve.
std::vector<uint8_t> fitToneCurve(const uint8_t* N, const uint8_t* P, size_t n, bool wide);
// Whether this processor takes the 64-pixel way.
bool toneFitHasWidePath();

// The band of panorama rows a blend adds its picture to.
struct BlendBand {
  uint8_t* pixels;  // rows x panoW x 3
  uint8_t* mask;    // rows x panoW
  int panoW;
  int rows;
};

// Steps after the warp, shared by every member of the family: the strip
// window holds the picture warped at yaw 0 into a strip sw columns wide; it
// is released once the footprint is cut out of it.
void blendStripIntoBand(StripWindow&& strip, int sw, double fovDeg, double yawDeg,
                        const BlendBand& band, bool colourCorrection, ProgressCallback progress,
                        void* user, const unsigned char* cancel);

// A whole blend: the member's warp draws its picture at yaw 0 into a strip one
// turn wide at the panorama's scale, then the core adds it to rows [y0, y1).
// warp(strip, &stripW, &stripH, x0, x1, y0, y1, cancel, relay) fills the
// columns [x0, x1) the lens reaches around the strip's middle, clears the
// mask wherever it draws nothing, and reports through BlendRelay::forward with
// `relay` as the user value, which gives it the first 70 % of the progress.
// The strip window holds just those columns, or with wholeTurn all sw of them
// (for a warp that writes whole panorama rows).
template <class Warp>
void blendPicture(const Warp& warp, bool wholeTurn, double fovDeg, double yawDeg,
                  unsigned char* panorama, unsigned char* panoramaMask, int panoW, int panoH,
                  int y0, int y1, int colourCorrection, ProgressCallback progress, void* user,
                  const unsigned char* cancel) {
  cancel = cancelOrNever(cancel);
  const int sw = 2 * panoH;
  const int rows = y1 > y0 ? y1 - y0 : 0;

  BlendRelay relay{progress, user, 0, 70};
  const int x0 = std::clamp(roundHalfAway((180.0 - fovDeg / 2.0) * sw / 360.0), 0, sw);
  const int x1 = std::clamp(roundHalfAway((180.0 + fovDeg / 2.0) * sw / 360.0), x0, sw);
  StripWindow strip = wholeTurn ? StripWindow(0, sw, rows) : StripWindow(x0, x1 - x0, rows);
  int stripW = sw, stripH = panoH;
  warp(strip, &stripW, &stripH, x0, x1, y0, y0 + rows, cancel, &relay);

  const BlendBand band{panorama, panoramaMask, panoW, rows};
  blendStripIntoBand(std::move(strip), sw, fovDeg, yawDeg, band, flagSet(colourCorrection),
                     progress, user, cancel);
}

}  // namespace stitcherRyn
