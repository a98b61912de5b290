// Image-circle detection: edges of a reduced copy of the picture, kept within
// a ring of plausible radii, vote for circle centres radius by radius.
#include "circle_detection.h"

#include "edge_filter.h"
#include "frame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace stitcherRyn {

namespace {

// The Hough search's 0..100 as the last 90 % of the whole detection.
void reportSearchProgress(ProgressCallback cb, void* user, int percent) {
  if (cb) cb(user, truncToInt(10 + 0.9 * percent));
}

constexpr float kSigma = 2.0f;
constexpr float kLowFraction = 0.1f;
constexpr float kHighFraction = 0.5f;
// The filter reaches 8 pixels either side (17 taps for sigma 2); a smaller
// work picture has no room for its reflection at the ends, nor for a range of
// radii to search.
constexpr int kSmallestWorkSide = 9;

// Blue byte of every pixel of the picture reduced to ww x hh by 1/1024
// bilinear weights, sampled at x * W / ww without a half-pixel offset.
std::vector<unsigned char> reducedBlue(const unsigned char* src, int W, int H, int ww, int hh) {
  std::vector<int> xLeft(ww), xRight(ww), wLeft(ww), wRight(ww);
  for (int x = 0; x < ww; ++x) {
    const double sx = static_cast<double>(x) * W / ww;
    const int ix = truncToInt(sx);
    const double fx = sx - ix;
    xLeft[x] = ix;
    xRight[x] = ix + 1 < W ? ix + 1 : ix;
    wLeft[x] = truncToInt(1024 * (1 - fx));
    wRight[x] = truncToInt(1024 * fx);
  }
  std::vector<unsigned char> grey(static_cast<size_t>(ww) * hh);
  for (int y = 0; y < hh; ++y) {
    const double sy = static_cast<double>(y) * H / hh;
    const int iy = truncToInt(sy);
    const double fy = sy - iy;
    const int wTop = truncToInt(1024 * (1 - fy));
    const int wBottom = truncToInt(1024 * fy);
    const bool hasBelow = iy + 1 < H;
    const unsigned char* top = src + static_cast<size_t>(iy) * W * 3;
    const unsigned char* below = hasBelow ? top + static_cast<size_t>(W) * 3 : top;
    unsigned char* out = grey.data() + static_cast<size_t>(y) * ww;
    for (int x = 0; x < ww; ++x) {
      const int l = xLeft[x];
      const int r = xRight[x];
      const bool hasRight = r != l;
      const int tl = top[l * 3];
      const int tr = top[r * 3];
      const int bl = below[l * 3];
      // The lower-right neighbour is the pixel itself when either neighbour is missing.
      const int br = hasBelow && hasRight ? below[r * 3] : tl;
      out[x] = static_cast<unsigned char>(
          ((tl * wLeft[x] + tr * wRight[x]) * wTop + (bl * wLeft[x] + br * wRight[x]) * wBottom) >>
          20);
    }
  }
  return grey;
}

// dst[i] += src[i] for i below count, a multiple of 16, sixteen bytes at a time.
inline void addRow(unsigned char* __restrict dst, const unsigned char* __restrict src, int count) {
  typedef unsigned char Bytes16 __attribute__((vector_size(16)));
  for (int i = 0; i < count; i += 16) {
    Bytes16 a, b;
    std::memcpy(&a, dst + i, 16);
    std::memcpy(&b, src + i, 16);
    a += b;
    std::memcpy(dst + i, &a, 16);
  }
}

struct Circle {
  int x, y, radius;
};

// Vote offsets of one radius: the four axis points, then eight points per k
// while the rounded partner coordinate is at least k. Points that coincide
// (where the partner equals k) vote twice, as the pattern is defined.
void circleOffsets(int rho, std::vector<int>& dx, std::vector<int>& dy) {
  dx.clear();
  dy.clear();
  auto add = [&](int a, int b) {
    dx.push_back(a);
    dy.push_back(b);
  };
  add(rho, 0);
  add(-rho, 0);
  add(0, rho);
  add(0, -rho);
  for (int k = 1;; ++k) {
    const int rk = static_cast<int>(std::floor(std::sqrt(static_cast<double>(rho) * rho -
                                                         static_cast<double>(k) * k) +
                                               0.5));
    if (rk < k) break;
    add(rk, k);
    add(-rk, k);
    add(rk, -k);
    add(-rk, -k);
    add(k, rk);
    add(-k, rk);
    add(k, -rk);
    add(-k, -rk);
  }
}

// Circular Hough search over a window of candidate centres around the middle
// of the work picture; the first maximum in the order radius, row, column wins.
Circle houghSearch(const std::vector<unsigned char>& edges, int w, int h, int rMin, int rMax,
                   ProgressCallback cb, void* user, const unsigned char* cancel) {
  int x0, x1, y0, y1;
  if (h > w) {
    x0 = w / 3;
    x1 = 2 * w / 3;
    y0 = truncToInt(0.5 * (h - w / 3));
    y1 = truncToInt(h - 0.5 * (h - w / 3));
  } else {
    y0 = h / 3;
    y1 = 2 * h / 3;
    x0 = truncToInt(0.5 * (w - h / 3));
    x1 = truncToInt(w - 0.5 * (w - h / 3));
  }
  const int aw = std::max(0, x1 - x0);
  const int ah = std::max(0, y1 - y0);

  // Each candidate centre gathers the votes of the edge pixels that lie at
  // one of the radius's offsets from it, instead of each edge pixel
  // scattering its votes: the count of every cell is the same, but the work
  // no longer grows with the number of edges and runs along whole rows. The
  // edge picture is padded with empty pixels by the largest radius on every
  // side (and a vector's width on the right) so no read needs a bounds test.
  const int pad = rMax;
  const int stride = ((aw + 15) / 16) * 16;
  const int pw = w + 2 * pad + 16;
  const int ph = h + 2 * pad;
  std::vector<unsigned char> padded(static_cast<size_t>(pw) * ph, 0);
  for (int py = 0; py < h; ++py) {
    const unsigned char* src = edges.data() + static_cast<size_t>(py) * w;
    unsigned char* dst = padded.data() + static_cast<size_t>(py + pad) * pw + pad;
    for (int px = 0; px < w; ++px) dst[px] = src[px] == 255 ? 1 : 0;
  }

  // Byte counters take up to 255 offsets at a time before they are added to
  // the full counts.
  std::vector<unsigned char> partial(static_cast<size_t>(stride) * ah);
  std::vector<int> acc(static_cast<size_t>(aw) * ah);

  struct Candidate {
    float score;
    int x, y, radius;
  };
  Candidate best{0.0f, w / 2, h / 2, h / 2};
  Candidate runnerUp = best;

  std::vector<int> dx, dy;
  bool stop = false;
  for (int rho = rMin; rho <= rMax && !stop; ++rho) {
    std::fill(acc.begin(), acc.end(), 0);
    circleOffsets(rho, dx, dy);

    for (size_t from = 0; from < dx.size(); from += 255) {
      const size_t to = std::min(dx.size(), from + 255);
      std::fill(partial.begin(), partial.end(), 0);
      for (size_t o = from; o < to; ++o) {
        // Cell (c, r) of the window counts the edge at (c - dx + x0, r - dy + y0).
        const unsigned char* base =
            padded.data() + static_cast<ptrdiff_t>(y0 - dy[o] + pad) * pw + (x0 - dx[o] + pad);
        // A vote counts only strictly inside the window: row 0 and column 0
        // receive none (column 0 is gathered along and left out below).
        for (int r = 1; r < ah; ++r) addRow(partial.data() + static_cast<size_t>(r) * stride,
                                            base + static_cast<ptrdiff_t>(r) * pw, stride);
      }
      for (int r = 1; r < ah; ++r) {
        const unsigned char* src = partial.data() + static_cast<size_t>(r) * stride;
        int* dst = acc.data() + static_cast<size_t>(r) * aw;
        for (int c = 1; c < aw; ++c) dst[c] += src[c];
      }
    }

    const float fr = static_cast<float>(rho);
    for (int r = 1; r < ah; ++r) {
      const int* row = acc.data() + static_cast<size_t>(r) * aw;
      for (int c = 1; c < aw; ++c) {
        if (row[c] == 0) continue;
        const float score = static_cast<float>(row[c]) / fr;
        if (score > best.score) {
          runnerUp = best;
          best = {score, c, r, rho};
        }
      }
    }

    if (isCancelled(cancel)) stop = true;
    reportSearchProgress(cb, user, (100 * (rho - rMin) + 100) / (rMax - rMin));
  }

  if (best.score > runnerUp.score) return {best.x + x0, best.y + y0, best.radius};
  return {runnerUp.x + x0, runnerUp.y + y0, runnerUp.radius};
}

}  // namespace

void workSize(int W, int H, int maxW, int maxH, int* ww, int* hh) {
  long w = W;
  long h = H;
  if (W > maxW) {
    w = maxW;
    h = static_cast<long>(H) * maxW / W;
  }
  if (h > maxH) {
    h = maxH;
    w = static_cast<long>(W) * maxH / H;
  }
  *ww = static_cast<int>(w);
  *hh = static_cast<int>(h);
}

}  // namespace stitcherRyn

using namespace stitcherRyn;

extern "C" bool detectCircle_STCRyn(const unsigned char* src, int W, int H, int maxW, int maxH,
                                    int mode, double* cx, double* cy, double* r,
                                    ProgressCallback cb, void* user,
                                    const unsigned char* cancel) {
  cancel = cancelOrNever(cancel);
  int ww, hh;
  workSize(W, H, maxW, maxH, &ww, &hh);
  // Too small to filter or to hold a range of radii: nothing is found and
  // nothing written, rather than reading outside the picture or dividing by
  // an empty range.
  if (ww < kSmallestWorkSide || hh < kSmallestWorkSide) return true;

  std::vector<unsigned char> grey = reducedBlue(src, W, H, ww, hh);
  if (isCancelled(cancel)) return true;
  report(cb, user, 5);

  std::vector<unsigned char> edges =
      ryn::buildEdgeImage(grey.data(), ww, hh, kSigma, kLowFraction, kHighFraction);
  grey = {};
  if (isCancelled(cancel)) return true;
  report(cb, user, 10);

  const bool portrait = W < H;
  const int smaller = portrait ? ww : hh;
  const int larger = portrait ? hh : ww;
  int rMin, rMax;
  if (flagSet(mode)) {
    rMin = smaller / 2;
    rMax = truncToInt(0.5 * std::sqrt(static_cast<double>(ww) * ww + static_cast<double>(hh) * hh));
  } else {
    rMin = smaller / 4;
    rMax = larger / 2;
  }

  // Only edges in the ring of plausible radii around the middle can vote.
  const long mx = ww / 2;
  const long my = hh / 2;
  const long inner = static_cast<long>(rMin) * rMin;
  const long outer = static_cast<long>(rMax) * rMax;
  for (int y = 0; y < hh; ++y) {
    for (int x = 0; x < ww; ++x) {
      const long d2 = (x - mx) * (x - mx) + (y - my) * (y - my);
      if (d2 < inner || d2 > outer) edges[static_cast<size_t>(y) * ww + x] = 0;
    }
  }

  const Circle found = houghSearch(edges, ww, hh, rMin, rMax, cb, user, cancel);

  *cx = static_cast<double>(static_cast<long>(found.x) * W) / ww;
  *cy = static_cast<double>(static_cast<long>(found.y) * H) / hh;
  *r = static_cast<double>(static_cast<long>(found.radius) * W) / ww;
  return true;
}
