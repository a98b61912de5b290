// The blend core every member of the blend family runs after its own warp,
// and the blend of two pictures already warped for the aligning windows.
#include "blend.h"
#include "parallel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace stitcherRyn {
namespace {


// Applies the tone curve fully at column 0 and not at all from halfW on.
inline void rampPixel(const uint8_t* from, uint8_t* to, const std::vector<uint8_t>& curve, int t) {
  for (int ch = 0; ch < 3; ++ch) to[ch] = static_cast<uint8_t>((curve[from[ch]] * t + from[ch] * (1024 - t)) >> 10);
}

// Clears the first six set bytes seen from each end of every row, then of
// every column: the ring where the blended overlap meets unblended pixels.
template <class IsSet, class Clear>
void clearBorderRing(int ow, int oh, const unsigned char* cancel, IsSet isSet, Clear clear) {
  for (int y = 0; y < oh && !isCancelled(cancel); ++y) {
    for (int x = 0, n = 0; x < ow && n < 6; ++x)
      if (isSet(x, y)) clear(x, y), ++n;
    for (int x = ow - 1, n = 0; x >= 0 && n < 6; --x)
      if (isSet(x, y)) clear(x, y), ++n;
  }
  for (int x = 0; x < ow && !isCancelled(cancel); ++x) {
    for (int y = 0, n = 0; y < oh && n < 6; ++y)
      if (isSet(x, y)) clear(x, y), ++n;
    for (int y = oh - 1, n = 0; y >= 0 && n < 6; --y)
      if (isSet(x, y)) clear(x, y), ++n;
  }
}

// A picture cut to its footprint: pixels and coverage, w x h, packed into
// the front of the strip it was cut from.
struct Crop {
  int w = 0, h = 0;
  HeapBytes pixels, mask;
  uint8_t* px(int x, int y) { return pixels.get() + (static_cast<size_t>(y) * w + x) * 3; }
  uint8_t& m(int x, int y) { return mask[static_cast<size_t>(y) * w + x]; }
};

// The band, read through its column bounds: columns outside it do not exist.
struct BandView {
  const BlendBand& b;
  bool inside(int col) const { return col >= 0 && col < b.panoW; }
  bool covered(int row, int col) const {
    return inside(col) && b.mask[static_cast<size_t>(row) * b.panoW + col] != 0;
  }
  uint8_t* px(int row, int col) const { return b.pixels + (static_cast<size_t>(row) * b.panoW + col) * 3; }
};

}  // namespace

void BlendRelay::forward(void* relay, int percent) {
  const BlendRelay& r = *static_cast<const BlendRelay*>(relay);
  if (r.callback) r.callback(r.user, r.first + (r.last - r.first) * percent / 100);
}

namespace {

// findWarpBounds over the columns [origin, origin + width) of the strip, the
// columns outside them being empty.
WarpBounds warpBoundsInWindow(const uint8_t* mask, int origin, int width, int rows, int sw,
                              double fovDeg) {
  WarpBounds b;
  const size_t n = static_cast<size_t>(width) * rows;
  size_t firstSet = n, lastSet = n;
  for (size_t i = 0; i < n; ++i) {
    if (mask[i]) {
      firstSet = i;
      break;
    }
  }
  if (firstSet == n) return b;  // nothing warped: an empty footprint
  for (size_t i = n; i-- > 0;) {
    if (mask[i]) {
      lastSet = i;
      break;
    }
  }
  b.top = static_cast<int>(firstSet / width);
  b.bottom = static_cast<int>(lastSet / width) + 1;

  const int halfSpan = roundHalfAway(sw * fovDeg / 720.0);
  const int cx = sw / 2;
  const auto columnEmpty = [&](int c) {
    if (c < 0 || c >= sw || c < origin || c >= origin + width) return true;
    for (int r = b.top; r < b.bottom; ++r)
      if (mask[static_cast<size_t>(r) * width + (c - origin)]) return false;
    return true;
  };
  b.left = cx - halfSpan;
  for (int i = 0; i < halfSpan; ++i) {
    if (columnEmpty(cx - i)) {
      b.left = cx - i + 1;
      break;
    }
  }
  b.right = cx + halfSpan;
  for (int i = 0; i < halfSpan; ++i) {
    if (columnEmpty(cx + i)) {
      b.right = cx + i;
      break;
    }
  }
  b.left = std::clamp(b.left, 0, sw);
  b.right = std::clamp(b.right, b.left, sw);
  return b;
}

}  // namespace

WarpBounds findWarpBounds(const uint8_t* mask, int sw, int rows, double fovDeg) {
  return warpBoundsInWindow(mask, 0, sw, rows, sw, fovDeg);
}

WarpBounds findWarpBounds(const StripWindow& strip, int sw, double fovDeg) {
  if (strip.width <= 0) return WarpBounds{};
  return warpBoundsInWindow(strip.mask.get(), strip.origin, strip.width, strip.rows, sw, fovDeg);
}

void blendStripIntoBand(StripWindow&& strip, int sw, double fovDeg, double yawDeg,
                        const BlendBand& band, bool colourCorrection, ProgressCallback progress,
                        void* user, const unsigned char* cancel) {
  cancel = cancelOrNever(cancel);
  const BandView bv{band};

  // Footprint of the warp, cut out of the strip: its rows move to the front
  // of the strip's own memory, each to a place no later row is read from.
  const WarpBounds fp = findWarpBounds(strip, sw, fovDeg);
  if (fp.empty()) {
    report(progress, user, 100);
    return;
  }
  Crop crop;
  crop.w = fp.right - fp.left;
  crop.h = fp.bottom - fp.top;
  for (int r = 0; r < crop.h; ++r) {
    const size_t from = static_cast<size_t>(fp.top + r) * strip.width + (fp.left - strip.origin);
    const size_t to = static_cast<size_t>(r) * crop.w;
    std::memmove(strip.pixels.get() + to * 3, strip.pixels.get() + from * 3, static_cast<size_t>(crop.w) * 3);
    std::memmove(strip.mask.get() + to, strip.mask.get() + from, crop.w);
  }
  crop.pixels = std::move(strip.pixels);
  crop.mask = std::move(strip.mask);
  // The rest of the strip is not needed while the overlap is blended.
  shrinkBytes(crop.pixels, static_cast<size_t>(crop.w) * crop.h * 3);
  shrinkBytes(crop.mask, static_cast<size_t>(crop.w) * crop.h);

  const int top = fp.top;
  const int placeX = roundHalfAway(fp.left - sw / 2.0 + (fovDeg / 2.0 + yawDeg) * sw / 360.0);
  const int halfW = std::min(roundHalfAway(crop.w / 2.0), crop.w);

  // The newcomer meets the panorama on its left: look for the overlap there only.
  const auto overlapAt = [&](int r, int c) { return crop.m(c, r) && bv.covered(top + r, placeX + c); };
  // Each row's first and last overlapping column, found in parallel and
  // gathered in row order.
  std::vector<std::pair<int, int>> rowSpan(crop.h, {-1, -1});
  parallelRanges(crop.h, std::max(1, (1 << 16) / std::max(halfW, 1)), [&](int rFirst, int rEnd) {
    for (int r = rFirst; r < rEnd; ++r) {
      const uint8_t* m = &crop.m(0, r);
      for (int c = 0; c < halfW; ++c) {
        if (!m[c] || !bv.covered(top + r, placeX + c)) continue;
        if (rowSpan[r].first < 0) rowSpan[r].first = c;
        rowSpan[r].second = c + 1;
      }
    }
  });
  int oT = -1, oB = -1, oL = INT_MAX, oR = -1;
  for (int r = 0; r < crop.h; ++r) {
    if (rowSpan[r].first < 0) continue;
    if (oT < 0) oT = r;
    oB = r + 1;
    oL = std::min(oL, rowSpan[r].first);
    oR = std::max(oR, rowSpan[r].second);
  }
  std::vector<std::pair<int, int>>().swap(rowSpan);
  const int ow = oR - oL;
  const int oh = oB - oT;

  if (oT >= 0 && ow >= 1 && oh >= 1) {
    OverlapRuns runs{std::vector<int>(oh, 0), std::vector<int>(oh, 0)};
    const int runGrain = std::max(1, (1 << 16) / std::max(oR - oL, 1));
    parallelRanges(oh, runGrain, [&](int iFirst, int iEnd) {
      for (int i = iFirst; i < iEnd; ++i) {
        const int r = oT + i;
        int c = oL;
        while (c < oR && !overlapAt(r, c)) ++c;
        if (c == oR) continue;
        const int start = c;
        while (c < oR && overlapAt(r, c)) ++c;
        runs.start[i] = start - oL;
        runs.length[i] = c - start;
      }
    });
    // The runs' pixels one after the other, in row order.
    std::vector<size_t> runAt(oh + 1, 0);
    for (int i = 0; i < oh; ++i) runAt[i + 1] = runAt[i] + static_cast<size_t>(runs.length[i]) * 3;
    std::vector<uint8_t, UnsetAllocator<uint8_t>> runN(runAt[oh]), runP(runAt[oh]);
    parallelRanges(oh, runGrain, [&](int iFirst, int iEnd) {
      for (int i = iFirst; i < iEnd; ++i) {
        if (!runs.length[i]) continue;
        const int r = oT + i;
        const int start = oL + runs.start[i];
        const size_t bytes = static_cast<size_t>(runs.length[i]) * 3;
        std::memcpy(runN.data() + runAt[i], crop.px(start, r), bytes);
        std::memcpy(runP.data() + runAt[i], bv.px(top + r, placeX + start), bytes);
      }
    });
    const std::vector<uint8_t> curve = fitToneCurve(runN.data(), runP.data(), runN.size() / 3);
    decltype(runN)().swap(runN);
    decltype(runP)().swap(runP);

    // With colour correction the crop itself is toned and merged; without,
    // the toned pixels only guide the seam, and only those of the runs are
    // ever looked at.
    const auto rampWeight = [&](int c) { return ((halfW - c) * 1024) / halfW; };
    if (colourCorrection) {
      parallelRanges(crop.h, std::max(1, (1 << 16) / std::max(halfW, 1)), [&](int rFirst, int rEnd) {
        for (int r = rFirst; r < rEnd; ++r) {
          for (int c = 0; c < halfW; ++c) {
            if (!crop.m(c, r)) continue;
            rampPixel(crop.px(c, r), crop.px(c, r), curve, rampWeight(c));
          }
        }
      });
    }

    const size_t on = static_cast<size_t>(ow) * oh;
    using Buffer = std::vector<uint8_t, UnsetAllocator<uint8_t>>;
    // Each row: zero, then its run, copied as one block where it is a copy.
    Buffer overlapMask(on), newcomer(on * 3), corrected(on * 3), panorama(on * 3);
    parallelRanges(oh, runGrain, [&](int iFirst, int iEnd) {
      for (int i = iFirst; i < iEnd; ++i) {
        const int r = oT + i;
        const size_t row = static_cast<size_t>(i) * ow;
        std::memset(&overlapMask[row], 0, static_cast<size_t>(ow));
        std::memset(&newcomer[row * 3], 0, static_cast<size_t>(ow) * 3);
        std::memset(&corrected[row * 3], 0, static_cast<size_t>(ow) * 3);
        std::memset(&panorama[row * 3], 0, static_cast<size_t>(ow) * 3);
        const int n = runs.length[i];
        if (!n) continue;
        const int x = runs.start[i];
        const int c = oL + x;
        const size_t o = row + x;
        std::memcpy(&overlapMask[o], band.mask + static_cast<size_t>(top + r) * band.panoW + placeX + c,
                    static_cast<size_t>(n));
        std::memcpy(&newcomer[o * 3], crop.px(c, r), static_cast<size_t>(n) * 3);
        if (colourCorrection) {
          std::memcpy(&corrected[o * 3], crop.px(c, r), static_cast<size_t>(n) * 3);
        } else {
          for (int k = 0; k < n; ++k) rampPixel(crop.px(c + k, r), &corrected[(o + k) * 3], curve, rampWeight(c + k));
        }
        std::memcpy(&panorama[o * 3], bv.px(top + r, placeX + c), static_cast<size_t>(n) * 3);
      }
    });
    report(progress, user, 70);

    Buffer blended(on * 3, 0);
    if (!isCancelled(cancel)) {
      blendOverlap(panorama.data(), corrected.data(), newcomer.data(), overlapMask.data(), ow, oh,
                   runs, blended.data());
      clearBorderRing(
          ow, oh, cancel, [&](int x, int y) { return overlapMask[static_cast<size_t>(y) * ow + x] != 0; },
          [&](int x, int y) { overlapMask[static_cast<size_t>(y) * ow + x] = 0; });
    }

    // The blended part is what the ring leaves of each run.
    for (int i = 0; i < oh; ++i) {
      runs.start[i] += runs.length[i] / 2;
      const uint8_t* m = overlapMask.data() + static_cast<size_t>(i) * ow;
      int x = 0;
      while (x < ow && !m[x]) ++x;
      if (x == ow) {
        runs.length[i] = 0;
        continue;
      }
      int e = x;
      while (e < ow && m[e]) ++e;
      runs.start[i] = x;
      runs.length[i] = e - x;
      std::memcpy(crop.px(oL + x, oT + i), &blended[(static_cast<size_t>(i) * ow + x) * 3],
                  static_cast<size_t>(e - x) * 3);
    }

    // Above and below the overlap a straight line through the seam's ends
    // decides: the panorama keeps its pixels left of it.
    const int sxTop = roundHalfAway(runs.length[0] / 2.0 + runs.start[0]) + oL + placeX;
    const int syTop = top + oT;
    const int sxBot = roundHalfAway(runs.length[oh - 1] / 2.0 + runs.start[oh - 1]) + oL + placeX;
    const int syBot = top + oB - 1;
    for (int r = 0; r < crop.h; ++r) {
      if (r >= oT && r < oB) continue;
      // A one-row overlap gives the line no slope: it stands upright.
      const int x = syBot == syTop ? sxTop : (sxBot - sxTop) * (top + r - syTop) / (syBot - syTop) + sxTop;
      if (!(placeX < x && x < placeX + halfW)) continue;
      for (int c = placeX; c < x; ++c)
        if (bv.covered(top + r, c)) crop.m(c - placeX, r) = 0;
    }
    for (int i = 0; i < oh; ++i) {
      const int last = std::min(oL + runs.start[i], crop.w - 1);
      for (int c = 0; c <= last; ++c)
        if (bv.covered(top + oT + i, placeX + c)) crop.m(c, oT + i) = 0;
    }
  }

  // Rows are independent, and a covered run moves as one block: most of the
  // band's memory is first written here.
  const int rowsIn = std::clamp(band.rows - top, 0, crop.h);
  const int cFirst = std::max(0, -placeX);
  const int cEnd = std::min(crop.w, band.panoW - placeX);
  parallelRanges(rowsIn, std::max(1, (1 << 16) / std::max(crop.w, 1)), [&](int rFirst, int rEnd) {
    for (int r = rFirst; r < rEnd; ++r) {
      const uint8_t* m = &crop.m(0, r);
      uint8_t* bandMask = band.mask + static_cast<size_t>(top + r) * band.panoW + placeX;
      for (int c = cFirst; c < cEnd;) {
        if (!m[c]) {
          ++c;
          continue;
        }
        int e = c + 1;
        while (e < cEnd && m[e]) ++e;
        std::memset(bandMask + c, 255, static_cast<size_t>(e - c));
        std::memcpy(bv.px(top + r, placeX + c), crop.px(c, r), static_cast<size_t>(e - c) * 3);
        c = e;
      }
    }
  });
  report(progress, user, 100);
}

}  // namespace stitcherRyn

using namespace stitcherRyn;

extern "C" {

void getBlendedRegion(const unsigned char* A, const unsigned char* maskA, const unsigned char* B,
                      const unsigned char* maskB, int leftA, int topA, int rightA, int bottomA,
                      int leftB, int topB, int rightB, int bottomB, unsigned char* out,
                      unsigned char* outMask, RynRect* resultRect, unsigned char* colourOut) {
  const int wA = rightA - leftA;
  const int wB = rightB - leftB;
  const int hB = bottomB - topB;
  const size_t bBytes = wB > 0 && hB > 0 ? static_cast<size_t>(wB) * hB * 3 : 0;
  const int iL = std::max(leftA, leftB), iT = std::max(topA, topB);
  const int iR = std::min(rightA, rightB), iB = std::min(bottomA, bottomB);

  const auto coveredA = [&](int x, int y) { return maskA[static_cast<size_t>(y - topA) * wA + (x - leftA)] != 0; };
  const auto coveredB = [&](int x, int y) { return maskB[static_cast<size_t>(y - topB) * wB + (x - leftB)] != 0; };
  const auto pxA = [&](int x, int y) { return A + (static_cast<size_t>(y - topA) * wA + (x - leftA)) * 3; };
  const auto pxB = [&](int x, int y) { return B + (static_cast<size_t>(y - topB) * wB + (x - leftB)) * 3; };

  const auto nothingToBlend = [&] {
    *resultRect = RynRect{0, 0, 0, 0};
    if (colourOut && bBytes) std::memcpy(colourOut, B, bBytes);
  };
  if (iR <= iL || iB <= iT) return nothingToBlend();

  // Runs of pixels both pictures cover, one per row of the intersection.
  std::vector<int> start, length;
  RynRect r{iR, iB, iL, iT};
  bool anyRun = false;
  for (int y = iT; y < iB; ++y) {
    int x = iL;
    while (x < iR && !(coveredA(x, y) && coveredB(x, y))) ++x;
    int e = x;
    while (e < iR && coveredA(e, y) && coveredB(e, y)) ++e;
    start.push_back(x);
    length.push_back(e - x);
    if (e == x) continue;
    anyRun = true;
    r.top = std::min(r.top, y);
    r.bottom = std::max(r.bottom, y + 1);
    r.left = std::min(r.left, x);
    r.right = std::max(r.right, e);
  }
  // Rectangles that overlap where the pictures share no pixel get the answer
  // of rectangles that only touch, never the inverted starting rectangle.
  if (!anyRun) return nothingToBlend();
  *resultRect = r;
  const int ow = r.right - r.left;
  const int oh = r.bottom - r.top;

  OverlapRuns runs{std::vector<int>(oh), std::vector<int>(oh)};
  std::vector<uint8_t> runN, runP;
  for (int i = 0; i < oh; ++i) {
    const int y = r.top + i;
    const int s = start[y - iT];
    const int n = length[y - iT];
    runs.start[i] = n ? s - r.left : 0;
    runs.length[i] = n;
    if (!n) continue;
    runN.insert(runN.end(), pxB(s, y), pxB(s, y) + n * 3);
    runP.insert(runP.end(), pxA(s, y), pxA(s, y) + n * 3);
  }
  const std::vector<uint8_t> curve = fitToneCurve(runN.data(), runP.data(), runN.size() / 3);

  std::vector<uint8_t> correctedCopy;
  uint8_t* corrected = colourOut;
  if (!corrected) {
    correctedCopy.resize(bBytes);
    corrected = correctedCopy.data();
  }
  std::memcpy(corrected, B, bBytes);
  const int halfW = wB / 2;
  for (int y = 0; y < hB; ++y) {
    for (int c = 0; c < halfW; ++c) {
      if (!maskB[static_cast<size_t>(y) * wB + c]) continue;
      const size_t o = (static_cast<size_t>(y) * wB + c) * 3;
      rampPixel(B + o, corrected + o, curve, ((halfW - c) * 1024) / halfW);
    }
  }
  const auto pxCorrected = [&](int x, int y) {
    return corrected + (static_cast<size_t>(y - topB) * wB + (x - leftB)) * 3;
  };

  const size_t on = static_cast<size_t>(ow) * oh;
  std::vector<uint8_t> imgA(on * 3, 0), imgB(on * 3, 0), imgC(on * 3, 0);
  std::memset(outMask, 0, on);
  for (int i = 0; i < oh; ++i) {
    const int y = r.top + i;
    for (int k = 0; k < runs.length[i]; ++k) {
      const int x = r.left + runs.start[i] + k;
      const size_t o = static_cast<size_t>(i) * ow + runs.start[i] + k;
      outMask[o] = 255;
      std::memcpy(&imgA[o * 3], pxA(x, y), 3);
      std::memcpy(&imgB[o * 3], pxB(x, y), 3);
      std::memcpy(&imgC[o * 3], pxCorrected(x, y), 3);
    }
  }

  blendOverlap(imgA.data(), imgC.data(), colourOut ? imgC.data() : imgB.data(), outMask, ow, oh,
               runs, out);

  // The ring is marked 1 and filled from one picture or the other by a
  // straight seam line.
  clearBorderRing(
      ow, oh, cancelOrNever(nullptr), [&](int x, int y) { return outMask[static_cast<size_t>(y) * ow + x] == 255; },
      [&](int x, int y) { outMask[static_cast<size_t>(y) * ow + x] = 1; });
  const int sxTop = roundHalfAway(runs.length[0] / 2.0 + runs.start[0]);
  const int sxBot = roundHalfAway(runs.length[oh - 1] / 2.0 + runs.start[oh - 1]);
  for (int i = 0; i < oh; ++i) {
    const int xr = (i * (sxBot - sxTop)) / oh + sxTop;
    for (int x = 0; x < ow; ++x) {
      const size_t o = static_cast<size_t>(i) * ow + x;
      if (outMask[o] != 1) continue;
      const int px = r.left + x, py = r.top + i;
      std::memcpy(out + o * 3, x < xr ? pxA(px, py) : colourOut ? pxCorrected(px, py) : pxB(px, py), 3);
      outMask[o] = 255;
    }
  }
}

}  // extern "C"
