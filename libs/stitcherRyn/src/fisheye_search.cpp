#include "fisheye_search.h"

#include <algorithm>

namespace stitcherRyn {

namespace {

// The yaw loop, written once for any vector width. Each lane sums its own
// yaw's pairs in pair order, so every width gives the same bits; the sums sit
// side by side only to use the processor's width and hide the adds' latency.
typedef double TwoLanes __attribute__((vector_size(16)));
typedef double FourLanes __attribute__((vector_size(32)));

template <class Lanes, int Sums>
struct YawKernel {
  static constexpr int Width = sizeof(Lanes) / sizeof(double);
  static constexpr int kSums = Sums;
  static constexpr int kBlock = kSums * Width;

  [[gnu::always_inline]] static inline void all(Lanes& r, double v) {
    for (int l = 0; l < Width; ++l) r[l] = v;
  }

  [[gnu::always_inline]] static inline void run(const double* cx, const double* cy, const double* cz, const double* rx,
                  const double* ry, const double* rz, size_t from, size_t to, const SinCos* yaws,
                  int yawCount, double start, double* errors) {
    for (int k0 = 0; k0 < yawCount; k0 += kBlock) {
      // Every lane is written below; the zeroes only spare GCC's flow analysis
      // a lane-by-lane build of vectors it cannot follow (-Wmaybe-uninitialized).
      Lanes c[kSums] = {}, s[kSums] = {}, sum[kSums] = {};
      for (int v = 0; v < kSums; ++v) {
        for (int l = 0; l < Width; ++l) {
          const int k = k0 + Width * v + l;
          c[v][l] = k < yawCount ? yaws[k].c : 1.0;
          s[v][l] = k < yawCount ? yaws[k].s : 0.0;
        }
        all(sum[v], start);
      }
      for (size_t i = from; i < to; ++i) {
        Lanes x, z, dy2, tx, tz;
        all(x, cx[i]);
        all(z, cz[i]);
        const double dy = cy[i] - ry[i];
        all(dy2, dy * dy);
        all(tx, rx[i]);
        all(tz, rz[i]);
        for (int v = 0; v < kSums; ++v) {
          const Lanes dx = (x * c[v] + z * s[v]) - tx;
          const Lanes dz = (z * c[v] - x * s[v]) - tz;
          sum[v] += (dx * dx + dy2) + dz * dz;
        }
      }
      const int n = std::min(kBlock, yawCount - k0);
      for (int l = 0; l < n; ++l) errors[k0 + l] = sum[l / Width][l % Width];
    }
  }
};

// Without contraction into fused multiply-adds (the build forbids it) the
// wider registers compute exactly what the two-lane code does.
__attribute__((target("avx2"))) void yawErrorsWide(const double* cx, const double* cy,
                                                   const double* cz, const double* rx,
                                                   const double* ry, const double* rz,
                                                   size_t from, size_t to, const SinCos* yaws,
                                                   int yawCount, double start, double* errors) {
  // Short lists of yaws (the fine windows) take fewer sums side by side.
  if (yawCount <= 4) {
    YawKernel<FourLanes, 1>::run(cx, cy, cz, rx, ry, rz, from, to, yaws, yawCount, start, errors);
  } else if (yawCount <= 8) {
    YawKernel<FourLanes, 2>::run(cx, cy, cz, rx, ry, rz, from, to, yaws, yawCount, start, errors);
  } else {
    YawKernel<FourLanes, 4>::run(cx, cy, cz, rx, ry, rz, from, to, yaws, yawCount, start, errors);
  }
}

void yawErrorsNarrow(const double* cx, const double* cy, const double* cz, const double* rx,
                     const double* ry, const double* rz, size_t from, size_t to,
                     const SinCos* yaws, int yawCount, double start, double* errors) {
  if (yawCount <= 4) {
    YawKernel<TwoLanes, 2>::run(cx, cy, cz, rx, ry, rz, from, to, yaws, yawCount, start, errors);
  } else {
    YawKernel<TwoLanes, 4>::run(cx, cy, cz, rx, ry, rz, from, to, yaws, yawCount, start, errors);
  }
}

const bool kHasAvx2 = __builtin_cpu_supports("avx2");

}  // namespace

void yawErrors(const Rays& candidates, size_t from, size_t to, const Rays& references,
               size_t refFrom, const SinCos* yaws, int yawCount, double start,
               double* errors) {
  const double* rx = references.x.data() + refFrom - from;
  const double* ry = references.y.data() + refFrom - from;
  const double* rz = references.z.data() + refFrom - from;
  (kHasAvx2 ? yawErrorsWide : yawErrorsNarrow)(candidates.x.data(), candidates.y.data(),
                                               candidates.z.data(), rx, ry, rz, from, to, yaws,
                                               yawCount, start, errors);
}

void yawErrorsPortable(const Rays& candidates, size_t from, size_t to, const Rays& references,
                       size_t refFrom, const SinCos* yaws, int yawCount, double start,
                       double* errors) {
  yawErrorsNarrow(candidates.x.data(), candidates.y.data(), candidates.z.data(),
                  references.x.data() + refFrom - from, references.y.data() + refFrom - from,
                  references.z.data() + refFrom - from, from, to, yaws, yawCount, start, errors);
}

}  // namespace stitcherRyn
