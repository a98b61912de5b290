// Seam search and multi-band blend of an overlap: the two pictures meet where
// their luminance agrees best, and Laplacian pyramids in YCbCr blend low
// frequencies over a wide zone and fine detail over a narrow one.
#include "blend.h"
#include "parallel.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace stitcherRyn {
namespace {

constexpr int kKernel[5] = {1, 5, 8, 5, 1};

constexpr uint8_t kUndecided = 0, kPanoramaSide = 1, kNewcomerSide = 2, kWaiting = 3;

// Every division of the pyramids rounds half away from zero. Truncated, each
// pass lowers the positive Y, Cb and Cr alike by half a level on average, and
// where two flat pictures meet the collapse keeps that loss; back in RGB a
// common fall of Y, Cb and Cr lowers red (1.402 Cr) and blue (1.772 Cb) while
// green's terms cancel: a green band at every seam of a sky, outside both
// pictures' colours.
inline int divideRounded(int sum, int divisor) {
  return (sum >= 0 ? sum + divisor / 2 : sum - divisor / 2) / divisor;
}

int lumaOf(const uint8_t* p) { return truncToInt(0.587 * p[1] + 0.299 * p[2] + 0.114 * p[0]); }

// Rows of a level w pixels wide handed to one processor at a time: enough
// work to be worth a thread, so that small levels stay on the calling one.
int rowGrain(int w) { return std::max(16, (1 << 16) / std::max(w, 1)); }

// The similarity is smoothed along rows, then along columns, with
// (13, 64, 102, 64, 13) / 256; the outer two columns and rows keep their
// values. The row pass, over one row in place:
void smoothRow(int* d, int ow, std::vector<int>& scratch) {
  if (ow <= 4) return;
  scratch.assign(d, d + ow);
  const int* s = scratch.data();
  for (int x = 2; x < ow - 2; ++x)
    d[x] = (13 * s[x - 2] + 64 * s[x - 1] + 102 * s[x] + 64 * s[x + 1] + 13 * s[x + 2]) >> 8;
}

// and the column pass, over rows the row pass is done with.
using Similarity = std::vector<int, UnsetAllocator<int>>;

Similarity smoothColumns(const Similarity& rowPass, int ow, int oh) {
  const size_t n = static_cast<size_t>(ow) * oh;
  Similarity colPass(n);
  parallelRanges(oh, rowGrain(ow), [&](int yFirst, int yEnd) {
    for (int y = yFirst; y < yEnd; ++y) {
      int* d = colPass.data() + static_cast<size_t>(y) * ow;
      const auto row = [&](int yy) { return rowPass.data() + static_cast<size_t>(yy) * ow; };
      if (oh <= 4 || y < 2 || y >= oh - 2) {
        std::copy_n(row(y), ow, d);
        continue;
      }
      const int *s0 = row(y - 2), *s1 = row(y - 1), *s2 = row(y), *s3 = row(y + 1), *s4 = row(y + 2);
      for (int x = 0; x < ow; ++x) d[x] = (13 * s0[x] + 64 * s1[x] + 102 * s2[x] + 64 * s3[x] + 13 * s4[x]) >> 8;
    }
  });
  return colPass;
}

struct BandEntry {
  int value, x, y;
};

// In-place heap sort, ascending by value. The order of equal values is the
// heap's, which fixes where equally good seam pixels are decided.
void heapSortByValue(std::vector<BandEntry>& e) {
  const auto siftDown = [&](size_t root, size_t end) {
    while (true) {
      size_t child = 2 * root + 1;
      if (child >= end) return;
      if (child + 1 < end && e[child].value < e[child + 1].value) ++child;
      if (!(e[root].value < e[child].value)) return;
      std::swap(e[root], e[child]);
      root = child;
    }
  };
  const size_t n = e.size();
  if (n < 2) return;
  for (size_t i = n / 2; i-- > 0;) siftDown(i, n);
  for (size_t end = n - 1; end > 0; --end) {
    std::swap(e[0], e[end]);
    siftDown(0, end);
  }
}

// Hands a decided label on to every waiting pixel connected to (x, y).
void propagateSeamLabel(std::vector<uint8_t>& labels, int ow, int oh, int x, int y, uint8_t label,
                        std::vector<int>& stack) {
  stack.clear();
  stack.push_back(y * ow + x);
  while (!stack.empty()) {
    const int i = stack.back();
    stack.pop_back();
    const int px = i % ow;
    const int py = i / ow;
    const int next[4][2] = {{px - 1, py}, {px + 1, py}, {px, py - 1}, {px, py + 1}};
    for (const auto& n : next) {
      if (n[0] < 0 || n[0] >= ow || n[1] < 0 || n[1] >= oh) continue;
      const int j = n[1] * ow + n[0];
      if (labels[j] != kWaiting) continue;
      labels[j] = label;
      stack.push_back(j);
    }
  }
}

// How many of the n positions of a level side map into the first `extent`
// of the full-size side `full` (position i reads the mask at i * full / n).
int heldCount(int n, int full, int extent) {
  if (extent >= full) return n;
  if (extent <= 0 || n <= 0) return 0;
  long long i = static_cast<long long>(extent) * n / full;
  while (i > 0 && (i - 1) * full / n >= extent) --i;
  while (i < n && i * full / n < extent) ++i;
  return static_cast<int>(i);
}

Plane3 toYCbCr(const uint8_t* rgb, int ow, int oh, int Wp, int Hp, MaskExtent held) {
  Plane3 img(Wp, Hp, held.cols, held.rows, Plane3::Unset{});
  parallelRanges(img.rows, rowGrain(img.cols), [&](int yFirst, int yEnd) {
  for (int y = yFirst; y < yEnd; ++y) {
    for (int x = 0; x < img.cols; ++x) {
      double b = 0, g = 0, r = 0;
      if (x < ow && y < oh) {
        const uint8_t* p = rgb + (static_cast<size_t>(y) * ow + x) * 3;
        b = p[0];
        g = p[1];
        r = p[2];
      }
      int* d = img.at(x, y);
      d[0] = truncToInt(0.587 * g + 0.299 * r + 0.114 * b + 0.5);
      d[1] = truncToInt(0.5 * b - (0.1687 * r + 0.3313 * g) + 128.5);
      d[2] = truncToInt(0.5 * r - 0.4187 * g - 0.0813 * b + 128.5);
    }
  }
  });
  return img;
}

std::vector<uint8_t> fullSizeMask(const uint8_t* M, int ow, int oh, int Wp, int Hp) {
  std::vector<uint8_t> mask(static_cast<size_t>(Wp) * Hp, 0);
  for (int y = 0; y < oh; ++y)
    std::memcpy(mask.data() + static_cast<size_t>(y) * Wp, M + static_cast<size_t>(y) * ow, ow);
  return mask;
}

MaskExtent extentOf(const uint8_t* mask, int w, int h) {
  MaskExtent e;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = mask + static_cast<size_t>(y) * w;
    int x = w;
    while (x > 0 && !row[x - 1]) --x;
    if (x == 0) continue;
    e.rows = y + 1;
    e.cols = std::max(e.cols, x);
  }
  return e;
}

// The top of every pyramid of one overlap lies where this stops, so the
// image and weight pyramids always have the same number of levels.
bool reducesFurther(const Plane3& level) { return level.w > 17 && level.h >= 18; }

// newcomer * weight + panorama * (64 - weight), in 64ths, into the panorama's level.
void blendLevelInto(Plane3& a, const Plane3& b, const Plane1& weight) {
  parallelRanges(a.rows, rowGrain(a.cols), [&](int yFirst, int yEnd) {
    const size_t first = static_cast<size_t>(yFirst) * a.cols, end = static_cast<size_t>(yEnd) * a.cols;
    for (size_t i = first; i < end; ++i) {
      const int w = weight.v[i];
      for (int c = 0; c < 3; ++c)
        a.v[i * 3 + c] = divideRounded(b.v[i * 3 + c] * w + a.v[i * 3 + c] * (64 - w), 64);
    }
  });
}

// level += up, both of one size.
void addLevel(Plane3& level, const Plane3& up, int sign) {
  parallelRanges(level.rows, rowGrain(level.cols), [&](int yFirst, int yEnd) {
    const size_t first = static_cast<size_t>(yFirst) * level.cols * 3, end = static_cast<size_t>(yEnd) * level.cols * 3;
    for (size_t k = first; k < end; ++k) level.v[k] += sign * up.v[k];
  });
}

// level += sign * the expand of src, the next coarser level.
void addExpanded(Plane3& level, const Plane3& src, const std::vector<uint8_t>& fullMask, int Wp, int Hp,
                 MaskExtent extent, int sign);

// Both pyramids are used up: each level is blended into the panorama's and
// let go as soon as the collapse has passed it, so that no more than one
// full-size level is made on top of the pyramids.
void blendPyramids(LaplacianPyramid&& pa, LaplacianPyramid&& pb, const std::vector<int>& seam, int ow,
                   int oh, uint8_t* O) {
  const int Wp = pa.Wp, Hp = pa.Hp;
  const std::vector<uint8_t>& mask = pa.mask;
  const MaskExtent held = pa.extent;

  // Only the newcomer's share is blended by; it is the same in all three channels.
  Plane1 weight(Wp, Hp, held.cols, held.rows, Plane1::Unset{});
  for (int y = 0; y < weight.rows; ++y) {
    int c, e;
    if (y < oh) {
      c = std::max(seam[y] - 2, 0);
      e = std::min(c + 4, ow);
    } else {
      c = e = seam[oh - 1];
    }
    for (int x = 0; x < weight.cols; ++x) {
      int w;
      if (x < c) {
        w = 0;
      } else if (x < e) {
        w = ((x - c + 1) * 64) / (e - c);
      } else {
        w = 64;
      }
      weight.at(x, y)[0] = w;
    }
  }

  const size_t levels = pa.levels.size();
  std::vector<Plane1> weights;
  weights.reserve(levels);
  weights.push_back(std::move(weight));
  while (weights.size() < levels) weights.push_back(reducePyramidLevel(weights.back(), mask, Wp, Hp, held));

  const auto blendAt = [&](size_t i) {
    blendLevelInto(pa.levels[i], pb.levels[i], weights[i]);
    Plane3().v.swap(pb.levels[i].v);
    Plane1().v.swap(weights[i].v);
    return std::move(pa.levels[i]);
  };
  Plane3 result = blendAt(levels - 1);
  for (size_t i = levels - 1; i-- > 0;) {
    Plane3 finer = blendAt(i);
    addExpanded(finer, result, mask, Wp, Hp, held, 1);
    result = std::move(finer);
  }

  std::memset(O, 0, static_cast<size_t>(ow) * oh * 3);
  const auto clamp255 = [](int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  parallelRanges(oh, rowGrain(ow), [&](int yFirst, int yEnd) {
  for (int y = yFirst; y < yEnd; ++y) {
    for (int x = 0; x < ow; ++x) {
      if (!mask[static_cast<size_t>(y) * Wp + x]) continue;
      const int* p = result.at(x, y);
      const double Y = p[0];
      const double cb = p[1] - 128;
      const double cr = p[2] - 128;
      uint8_t* o = O + (static_cast<size_t>(y) * ow + x) * 3;
      o[0] = clamp255(truncToInt(1.772 * cb + Y + 0.5));
      o[1] = clamp255(truncToInt(Y - 0.34414 * cb - 0.71414 * cr + 0.5));
      o[2] = clamp255(truncToInt(1.402 * cr + Y + 0.5));
    }
  }
  });
}

}  // namespace

int pyramidSide(int n) {
  // Three pixels are the smallest level that reduces and expands onto
  // itself; from four on the sides are 2^k + 1 with k >= 2.
  if (n <= 3) return 3;
  int side = 5;
  while (side < n) side = 2 * (side - 1) + 1;
  return side;
}

std::vector<int> findSeamColumns(const std::vector<int>& sim, const OverlapRuns& runs, int ow,
                                 int oh) {
  return findSeamColumns(sim.data(), runs, ow, oh);
}

std::vector<int> findSeamColumns(const int* sim, const OverlapRuns& runs, int ow, int oh) {
  std::vector<int> a(oh), b(oh);
  int bMax = 0;
  for (int y = 0; y < oh; ++y) {
    a[y] = roundHalfAway(runs.start[y] + 0.3 * runs.length[y]);
    b[y] = roundHalfAway(0.4 * runs.length[y]);
    bMax = std::max(bMax, b[y]);
  }
  const int shifts = std::max(bMax / 20, 2);

  // The band of a row for shift q, kept inside the overlap.
  const auto band = [&](int y, int q, int* first, int* end) {
    int f, e;
    if (b[y] <= 20) {
      f = a[y];
      e = a[y] + b[y];
    } else {
      f = a[y] + (b[y] - 20) * q / (shifts - 1);
      e = f + 20;
    }
    *first = std::clamp(f, 0, ow);
    *end = std::clamp(e, *first, ow);
  };

  int chosen = 0;
  int64_t bestScore = 0;
  for (int q = 0; q < shifts; ++q) {
    int64_t score = 0;
    for (int y = 0; y < oh; ++y) {
      int f, e;
      band(y, q, &f, &e);
      for (int x = f; x < e; ++x) score += sim[static_cast<size_t>(y) * ow + x];
    }
    if (score > bestScore) {
      bestScore = score;
      chosen = q;
    }
  }

  std::vector<uint8_t> labels(static_cast<size_t>(ow) * oh);
  std::vector<BandEntry> entries;
  for (int y = 0; y < oh; ++y) {
    int f, e;
    band(y, chosen, &f, &e);
    uint8_t* row = labels.data() + static_cast<size_t>(y) * ow;
    for (int x = 0; x < ow; ++x) row[x] = x < f ? kPanoramaSide : x >= e ? kNewcomerSide : kUndecided;
    for (int x = f; x < e; ++x) entries.push_back({sim[static_cast<size_t>(y) * ow + x], x, y});
  }
  heapSortByValue(entries);

  // Both sides grow into the band from its edges, least similar pixels
  // first, and meet where the pictures agree best.
  std::vector<int> stack;
  const auto decided = [&](int x, int y) -> uint8_t {
    if (x < 0 || x >= ow || y < 0 || y >= oh) return kUndecided;
    const uint8_t l = labels[static_cast<size_t>(y) * ow + x];
    return l == kPanoramaSide || l == kNewcomerSide ? l : kUndecided;
  };
  for (const BandEntry& en : entries) {
    uint8_t label = decided(en.x - 1, en.y);
    if (!label) label = decided(en.x + 1, en.y);
    if (!label) label = decided(en.x, en.y - 1);
    if (!label) label = decided(en.x, en.y + 1);
    uint8_t& own = labels[static_cast<size_t>(en.y) * ow + en.x];
    if (label) {
      own = label;
      propagateSeamLabel(labels, ow, oh, en.x, en.y, label, stack);
    } else {
      own = kWaiting;
    }
  }

  std::vector<int> seam(oh);
  for (int y = 0; y < oh; ++y) {
    seam[y] = a[y];
    for (int x = std::max(a[y], 0); x < ow; ++x) {
      if (labels[static_cast<size_t>(y) * ow + x] != kPanoramaSide) {
        seam[y] = x;
        break;
      }
    }
  }
  return seam;
}

// The kernel taps that fall on covered pixels; uncovered taps drop out and
// the rest are renormalised, so the empty part of a picture does not bleed
// into its edge.
template <int C>
struct MaskedTaps {
  int sum[C] = {};
  int weights = 0;

  void add(int k, const int* s) {
    for (int c = 0; c < C; ++c) sum[c] += kKernel[k] * s[c];
    weights += kKernel[k];
  }
  void store(int* d, const int (&empty)[3]) const {
    for (int c = 0; c < C; ++c) d[c] = weights ? divideRounded(sum[c], weights) : empty[c];
  }
};

// What a pixel with no covered tap gets: zero between the passes, black
// without colour cast once the level is done.
constexpr int kNothing[3] = {0, 0, 0};
constexpr int kNoColour[3] = {0, 128, 128};

// Where every tap is covered the weights are the whole kernel's, a constant
// divisor: the common case inside an overlap, taken without the tap tests.
// Five taps 1 5 8 5 1 (a reduce) weigh 20; the even taps 1 8 1 or the odd
// taps 5 5 of an expand weigh 10.
template <int C>
void storeFive(int* d, const int* s0, const int* s1, const int* s2, const int* s3, const int* s4) {
  for (int c = 0; c < C; ++c) d[c] = divideRounded(s0[c] + 5 * s1[c] + 8 * s2[c] + 5 * s3[c] + s4[c], 20);
}
template <int C>
void storeEven(int* d, const int* s0, const int* s1, const int* s2) {
  for (int c = 0; c < C; ++c) d[c] = divideRounded(s0[c] + 8 * s1[c] + s2[c], 10);
}
template <int C>
void storeOdd(int* d, const int* s0, const int* s1) {
  for (int c = 0; c < C; ++c) d[c] = divideRounded(5 * s0[c] + 5 * s1[c], 10);
}

// Where the full-size mask is read for the samples of a level: the offset of
// the mask row of each level row, and the mask column of each level column.
std::vector<size_t> maskRowOffsets(int levelRows, int Hp, int Wp) {
  std::vector<size_t> off(levelRows);
  for (int r = 0; r < levelRows; ++r) off[r] = static_cast<size_t>(r * Hp / levelRows) * Wp;
  return off;
}
std::vector<int> maskColumns(int levelColumns, int Wp) {
  std::vector<int> col(levelColumns);
  for (int c = 0; c < levelColumns; ++c) col[c] = c * Wp / levelColumns;
  return col;
}

MaskExtent maskExtent(const std::vector<uint8_t>& fullMask, int Wp, int Hp) {
  return extentOf(fullMask.data(), Wp, Hp);
}

template <int C>
PlaneC<C> reducePyramidLevel(const PlaneC<C>& src, const std::vector<uint8_t>& fullMask, int Wp, int Hp,
                             MaskExtent extent) {
  const int w = src.w, h = src.h;
  const int nw = w / 2 + 1, nh = h / 2 + 1;
  const int heldW = heldCount(nw, Wp, extent.cols);
  const int heldRowsIn = heldCount(h, Hp, extent.rows);
  const int heldH = heldCount(nh, Hp, extent.rows);
  const std::vector<size_t> srcRowMask = maskRowOffsets(h, Hp, Wp);
  const std::vector<int> srcColMask = maskColumns(w, Wp);

  PlaneC<C> rows(nw, h, heldW, heldRowsIn, typename PlaneC<C>::Unset{});
  parallelRanges(heldRowsIn, rowGrain(heldW), [&](int rFirst, int rEnd) {
    for (int r = rFirst; r < rEnd; ++r) {
      const uint8_t* maskRow = fullMask.data() + srcRowMask[r];
      for (int X = 0; X < heldW; ++X) {
        const int first = 2 * X - 2;
        if (first >= 0 && first + 4 < w && maskRow[srcColMask[first]] && maskRow[srcColMask[first + 1]] &&
            maskRow[srcColMask[first + 2]] && maskRow[srcColMask[first + 3]] && maskRow[srcColMask[first + 4]]) {
          const int* s = src.at(first, r);
          storeFive<C>(rows.at(X, r), s, s + C, s + 2 * C, s + 3 * C, s + 4 * C);
          continue;
        }
        MaskedTaps<C> taps;
        for (int k = 0; k < 5; ++k) {
          const int col = first + k;
          if (col < 0 || col >= w || !maskRow[srcColMask[col]]) continue;
          taps.add(k, src.at(col, r));
        }
        taps.store(rows.at(X, r), kNothing);
      }
    }
  });

  // The column pass reads the mask at the output column's own position.
  const std::vector<int> outColMask = maskColumns(nw, Wp);
  PlaneC<C> out(nw, nh, heldW, heldH, typename PlaneC<C>::Unset{});
  parallelRanges(heldH, rowGrain(heldW), [&](int yFirst, int yEnd) {
    for (int Y = yFirst; Y < yEnd; ++Y) {
      const int first = 2 * Y - 2;
      const bool inside = first >= 0 && first + 4 < h;
      for (int X = 0; X < heldW; ++X) {
        const int maskCol = outColMask[X];
        if (inside && fullMask[srcRowMask[first] + maskCol] && fullMask[srcRowMask[first + 1] + maskCol] &&
            fullMask[srcRowMask[first + 2] + maskCol] && fullMask[srcRowMask[first + 3] + maskCol] &&
            fullMask[srcRowMask[first + 4] + maskCol]) {
          storeFive<C>(out.at(X, Y), rows.at(X, first), rows.at(X, first + 1), rows.at(X, first + 2),
                       rows.at(X, first + 3), rows.at(X, first + 4));
          continue;
        }
        MaskedTaps<C> taps;
        for (int k = 0; k < 5; ++k) {
          const int row = first + k;
          if (row < 0 || row >= h || !fullMask[srcRowMask[row] + maskCol]) continue;
          taps.add(k, rows.at(X, row));
        }
        taps.store(out.at(X, Y), kNoColour);
      }
    }
  });
  return out;
}

// The expand of src, stored into out (Sign 0) or added to what out holds
// (Sign +1 or -1); out holds heldW x heldH of the expanded level.
template <int C, int Sign>
void expandOnto(const PlaneC<C>& src, const std::vector<uint8_t>& fullMask, int Wp, int Hp, MaskExtent extent,
                PlaneC<C>& out) {
  const int w = src.w, h = src.h;
  const int nh = 2 * h - 1;
  const int heldW = out.cols;
  const int heldH = out.rows;
  const int heldColsIn = heldCount(w, Wp, extent.cols);
  const auto put = [](int* d, const int* v) {
    for (int c = 0; c < C; ++c) {
      if constexpr (Sign == 0)
        d[c] = v[c];
      else
        d[c] += Sign * v[c];
    }
  };
  const std::vector<size_t> srcRowMask = maskRowOffsets(h, Hp, Wp);
  const std::vector<int> srcColMask = maskColumns(w, Wp);

  PlaneC<C> cols(w, nh, heldColsIn, heldH, typename PlaneC<C>::Unset{});
  parallelRanges(heldH, rowGrain(heldColsIn), [&](int yFirst, int yEnd) {
    for (int Y = yFirst; Y < yEnd; ++Y) {
      // Even rows take the source rows Y/2 - 1, Y/2, Y/2 + 1; odd rows the
      // two around them.
      const bool even = (Y & 1) == 0;
      const int lo = even ? Y / 2 - 1 : (Y - 1) / 2;
      const int hi = even ? Y / 2 + 1 : (Y + 1) / 2;
      const bool inside = lo >= 0 && hi < h;
      for (int x = 0; x < heldColsIn; ++x) {
        const int maskCol = srcColMask[x];
        if (inside) {
          if (even && fullMask[srcRowMask[lo] + maskCol] && fullMask[srcRowMask[lo + 1] + maskCol] &&
              fullMask[srcRowMask[hi] + maskCol]) {
            storeEven<C>(cols.at(x, Y), src.at(x, lo), src.at(x, lo + 1), src.at(x, hi));
            continue;
          }
          if (!even && fullMask[srcRowMask[lo] + maskCol] && fullMask[srcRowMask[hi] + maskCol]) {
            storeOdd<C>(cols.at(x, Y), src.at(x, lo), src.at(x, hi));
            continue;
          }
        }
        MaskedTaps<C> taps;
        for (int k = 0; k < 5; ++k) {
          const int t = Y - 2 + k;
          if (t & 1) continue;
          const int row = t / 2;
          if (row < 0 || row >= h || !fullMask[srcRowMask[row] + maskCol]) continue;
          taps.add(k, src.at(x, row));
        }
        taps.store(cols.at(x, Y), kNothing);
      }
    }
  });

  // The row pass reads the mask at the output row's own position.
  const std::vector<size_t> outRowMask = maskRowOffsets(nh, Hp, Wp);
  parallelRanges(heldH, rowGrain(heldW), [&](int yFirst, int yEnd) {
    for (int Y = yFirst; Y < yEnd; ++Y) {
      const uint8_t* maskRow = fullMask.data() + outRowMask[Y];
      for (int X = 0; X < heldW; ++X) {
        const bool even = (X & 1) == 0;
        const int lo = even ? X / 2 - 1 : (X - 1) / 2;
        const int hi = even ? X / 2 + 1 : (X + 1) / 2;
        int v[C];
        if (lo >= 0 && hi < w) {
          if (even && maskRow[srcColMask[lo]] && maskRow[srcColMask[lo + 1]] && maskRow[srcColMask[hi]]) {
            storeEven<C>(v, cols.at(lo, Y), cols.at(lo + 1, Y), cols.at(hi, Y));
            put(out.at(X, Y), v);
            continue;
          }
          if (!even && maskRow[srcColMask[lo]] && maskRow[srcColMask[hi]]) {
            storeOdd<C>(v, cols.at(lo, Y), cols.at(hi, Y));
            put(out.at(X, Y), v);
            continue;
          }
        }
        MaskedTaps<C> taps;
        for (int k = 0; k < 5; ++k) {
          const int t = X - 2 + k;
          if (t & 1) continue;
          const int col = t / 2;
          if (col < 0 || col >= w || !maskRow[srcColMask[col]]) continue;
          taps.add(k, cols.at(col, Y));
        }
        taps.store(v, kNoColour);
        put(out.at(X, Y), v);
      }
    }
  });
}

template <int C>
PlaneC<C> expandPyramidLevel(const PlaneC<C>& src, const std::vector<uint8_t>& fullMask, int Wp, int Hp,
                             MaskExtent extent) {
  const int nw = 2 * src.w - 1, nh = 2 * src.h - 1;
  PlaneC<C> out(nw, nh, heldCount(nw, Wp, extent.cols), heldCount(nh, Hp, extent.rows),
                typename PlaneC<C>::Unset{});
  expandOnto<C, 0>(src, fullMask, Wp, Hp, extent, out);
  return out;
}

template Plane3 reducePyramidLevel<3>(const Plane3&, const std::vector<uint8_t>&, int, int, MaskExtent);
template Plane1 reducePyramidLevel<1>(const Plane1&, const std::vector<uint8_t>&, int, int, MaskExtent);
template Plane3 expandPyramidLevel<3>(const Plane3&, const std::vector<uint8_t>&, int, int, MaskExtent);
template Plane1 expandPyramidLevel<1>(const Plane1&, const std::vector<uint8_t>&, int, int, MaskExtent);

Plane3 reducePyramidLevel(const Plane3& src, const std::vector<uint8_t>& fullMask, int Wp, int Hp) {
  return reducePyramidLevel(src, fullMask, Wp, Hp, MaskExtent{Wp, Hp});
}

Plane3 expandPyramidLevel(const Plane3& src, const std::vector<uint8_t>& fullMask, int Wp, int Hp) {
  return expandPyramidLevel(src, fullMask, Wp, Hp, MaskExtent{Wp, Hp});
}

namespace {

void addExpanded(Plane3& level, const Plane3& src, const std::vector<uint8_t>& fullMask, int Wp, int Hp,
                 MaskExtent extent, int sign) {
  const int nw = 2 * src.w - 1, nh = 2 * src.h - 1;
  // Added straight into the level: the expanded level is never made whole.
  if (level.w == nw && level.h == nh && level.cols == heldCount(nw, Wp, extent.cols) &&
      level.rows == heldCount(nh, Hp, extent.rows)) {
    if (sign > 0)
      expandOnto<3, 1>(src, fullMask, Wp, Hp, extent, level);
    else
      expandOnto<3, -1>(src, fullMask, Wp, Hp, extent, level);
    return;
  }
  addLevel(level, expandPyramidLevel(src, fullMask, Wp, Hp, extent), sign);
}

}  // namespace

LaplacianPyramid buildLaplacianPyramid(const uint8_t* rgb, const uint8_t* mask, int ow, int oh) {
  LaplacianPyramid p;
  p.Wp = pyramidSide(ow);
  p.Hp = pyramidSide(oh);
  p.mask = fullSizeMask(mask, ow, oh, p.Wp, p.Hp);
  p.extent = extentOf(mask, ow, oh);

  std::vector<Plane3> gauss;
  gauss.push_back(toYCbCr(rgb, ow, oh, p.Wp, p.Hp, p.extent));
  while (reducesFurther(gauss.back()))
    gauss.push_back(reducePyramidLevel(gauss.back(), p.mask, p.Wp, p.Hp, p.extent));

  p.levels.resize(gauss.size());
  p.levels.back() = gauss.back();
  for (size_t i = 0; i + 1 < gauss.size(); ++i) {
    Plane3& lap = p.levels[i];
    lap = std::move(gauss[i]);
    addExpanded(lap, gauss[i + 1], p.mask, p.Wp, p.Hp, p.extent, -1);
  }
  return p;
}

void blendOverlap(const uint8_t* A, const uint8_t* Bc, const uint8_t* B, const uint8_t* M, int ow,
                  int oh, const OverlapRuns& runs, uint8_t* O) {
  if (ow < 1 || oh < 1) return;
  const size_t n = static_cast<size_t>(ow) * oh;

  // Rows in pieces over the processors; the integer sums of the pieces add
  // up to the same totals in any order.
  const int grain = rowGrain(ow);
  const int pieces = (oh + grain - 1) / grain;
  struct Sums {
    long long a = 0, b = 0, count = 0;
  };
  std::vector<Sums> sums(pieces);
  parallelFor(pieces, [&](int piece) {
    Sums s;
    const size_t first = static_cast<size_t>(piece) * grain * ow;
    const size_t end = static_cast<size_t>(std::min(oh, (piece + 1) * grain)) * ow;
    for (size_t i = first; i < end; ++i) {
      if (!M[i]) continue;
      s.a += lumaOf(A + i * 3);
      s.b += lumaOf(Bc + i * 3);
      ++s.count;
    }
    sums[piece] = s;
  });
  long long sumA = 0, sumB = 0, count = 0;
  for (const Sums& s : sums) {
    sumA += s.a;
    sumB += s.b;
    count += s.count;
  }
  const int meanA = count ? roundHalfAway(static_cast<double>(sumA) / count) : 0;
  const int meanB = count ? roundHalfAway(static_cast<double>(sumB) / count) : 0;

  // The similarity, smoothed along its rows as soon as a row is known.
  Similarity sim(n);
  parallelRanges(oh, grain, [&](int yFirst, int yEnd) {
    std::vector<int> scratch;
    for (int y = yFirst; y < yEnd; ++y) {
      int* row = sim.data() + static_cast<size_t>(y) * ow;
      const size_t at = static_cast<size_t>(y) * ow;
      for (int x = 0; x < ow; ++x) {
        const size_t i = at + x;
        row[x] = M[i] ? 255 - std::abs((lumaOf(A + i * 3) - meanA) - (lumaOf(Bc + i * 3) - meanB)) : 0;
      }
      smoothRow(row, ow, scratch);
    }
  });
  sim = smoothColumns(sim, ow, oh);

  const std::vector<int> seam = findSeamColumns(sim.data(), runs, ow, oh);
  LaplacianPyramid pa = buildLaplacianPyramid(A, M, ow, oh);
  LaplacianPyramid pb = buildLaplacianPyramid(B, M, ow, oh);
  blendPyramids(std::move(pa), std::move(pb), seam, ow, oh, O);

  // The blended overlap is handed on one row low; the merge places it so.
  const size_t rowBytes = static_cast<size_t>(ow) * 3;
  for (int r = oh - 1; r >= 1; --r) std::memcpy(O + r * rowBytes, O + (r - 1) * rowBytes, rowBytes);
}

}  // namespace stitcherRyn
