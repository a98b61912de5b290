// The tone fit: which of 81 gamma and contrast curves brings the newcomer's
// pixels closest to the panorama's where the two share structure.
#include "blend.h"
#include "parallel.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
// The compiler's own vector headers start some values undefined on purpose.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#define STITCHERRYN_WIDE_TONE_FIT 1
#endif

namespace stitcherRyn {
namespace {

// Luminance weights of the tone fit, in 1/1024.
int toneLuma(const uint8_t* p) { return (117 * p[0] + 601 * p[1] + 306 * p[2]) >> 10; }

// A pixel is judged where both sets deviate from their means the same way,
// so the curve follows the structure and not a flat patch:
// (lumT - meanT) * devP > 16. For a given deviation devP of P that is a bound
// on lumT - meanT: at least 16 / devP + 1 above the mean for a positive one,
// as far below it for a negative one, never for none. Eight bounds (1, 2, 3,
// 4, 5, 6, 9, 17) and two signs cover every deviation, so each pixel falls in
// one of 17 classes known before any curve is tried.
constexpr int kClasses = 17;
int classOf(int dev) {
  if (dev == 0) return 0;
  const int t = 16 / std::abs(dev) + 1;
  const int bound = t <= 6 ? t - 1 : t == 9 ? 6 : 7;
  return 1 + bound + (dev < 0 ? 8 : 0);
}
int classBound(int c) {
  const int b = (c - 1) % 8;
  return b < 6 ? b + 1 : b == 6 ? 9 : 17;
}
int classSign(int c) { return c == 0 ? 0 : c <= 8 ? 1 : -1; }

// Whether a pixel of class c and toned luminance lum is judged against a
// toned mean meanT.
bool judged(int c, int lum, int meanT) { return c != 0 && classSign(c) * (lum - meanT) >= classBound(c); }

// body(from, to) over consecutive ranges of [0, n) spread over the
// processors; small sets stay on the calling thread.
template <class Body>
void forPixelRanges(size_t n, const Body& body) {
  constexpr size_t kPiece = size_t{1} << 16;
  if (n < 4 * kPiece) {
    body(size_t{0}, n);
    return;
  }
  parallelFor(static_cast<int>((n + kPiece - 1) / kPiece), [&](int piece) {
    const size_t from = static_cast<size_t>(piece) * kPiece;
    body(from, std::min(n, from + kPiece));
  });
}

struct Judgement {
  long long diff = 0, count = 0;
};

// Each curve in one pass: every pixel is filed under its toned luminance
// and class, and the mean, once known, says which entries are judged.
void judgePortable(const uint8_t* N, const uint8_t* P, const uint8_t* cls, size_t n, const uint8_t (*luts)[256],
                   Judgement* judgements) {
  // Small sets (the aligning windows' overlaps) are quicker judged alone.
  const int lanes = n < 20000 ? 1 : laneCount(81);
  parallelForLanes(81, lanes, [&](int candidate, int) {
    const uint8_t* lut = luts[candidate];
    // Per entry the summed differences in the low 40 bits and the count
    // above them; a chunk of 2^22 pixels can fill neither. Neighbouring
    // pixels often land on one entry: four copies of the table, taken in
    // turn, keep each addition from waiting for the one before.
    constexpr int kCountShift = 40;
    constexpr size_t kChunk = size_t{1} << 22;
    constexpr size_t kEntries = 256 * kClasses;
    std::vector<long long> diffs(kEntries, 0), counts(kEntries, 0);
    std::vector<uint64_t> tables(4 * kEntries);
    for (size_t from = 0; from < n; from += kChunk) {
      std::fill(tables.begin(), tables.end(), 0);
      const size_t to = std::min(n, from + kChunk);
      const auto file = [&](size_t i, uint64_t* table) {
        const uint8_t* p = N + i * 3;
        const uint8_t* q = P + i * 3;
        const int b = lut[p[0]], g = lut[p[1]], r = lut[p[2]];
        const int lum = (117 * b + 601 * g + 306 * r) >> 10;
        const int diff = std::abs(b - q[0]) + std::abs(g - q[1]) + std::abs(r - q[2]);
        table[cls[i] * 256 + lum] += static_cast<uint64_t>(diff) | (uint64_t{1} << kCountShift);
      };
      size_t i = from;
      for (; i + 4 <= to; i += 4) {
        file(i, tables.data());
        file(i + 1, tables.data() + kEntries);
        file(i + 2, tables.data() + 2 * kEntries);
        file(i + 3, tables.data() + 3 * kEntries);
      }
      for (; i < to; ++i) file(i, tables.data());
      for (size_t e = 0; e < kEntries; ++e) {
        for (int t = 0; t < 4; ++t) {
          const uint64_t entry = tables[t * kEntries + e];
          diffs[e] += static_cast<long long>(entry & ((uint64_t{1} << kCountShift) - 1));
          counts[e] += static_cast<long long>(entry >> kCountShift);
        }
      }
    }
    long long sumT = 0;
    for (int c = 0; c < kClasses; ++c)
      for (int lum = 0; lum < 256; ++lum) sumT += lum * counts[c * 256 + lum];
    const int meanT = roundHalfAway(static_cast<double>(sumT) / static_cast<double>(n));
    Judgement j;
    for (int c = 1; c < kClasses; ++c) {
      for (int lum = 0; lum < 256; ++lum) {
        if (!judged(c, lum, meanT)) continue;
        j.diff += diffs[c * 256 + lum];
        j.count += counts[c * 256 + lum];
      }
    }
    judgements[candidate] = j;
  });
}

#ifdef STITCHERRYN_WIDE_TONE_FIT

#define WIDE __attribute__((target("avx512f,avx512bw,avx512vbmi")))

bool wideAvailable() {
  static const bool available = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                __builtin_cpu_supports("avx512vbmi");
  return available;
}

// The curve's value of 64 bytes at once: the table in four quarters.
WIDE inline __m512i lookup(__m512i v, const __m512i (&q)[4]) {
  const __m512i low = _mm512_permutex2var_epi8(q[0], v, q[1]);
  const __m512i high = _mm512_permutex2var_epi8(q[2], v, q[3]);
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(v), low, high);
}

// (117 b + 601 g + 306 r) >> 10 of 64 pixels in 16-bit lanes: with
// x = 117 b + 89 g + 50 r (below 2^16) the sum is 256 (x >> 8) + (x & 255)
// + 256 (2 g + r), and the low byte of x never carries into the quotient
// by 1024, so the luminance is ((x >> 8) + 2 g + r) >> 2.
WIDE inline __m512i lumaHalf(__m512i b16, __m512i g16, __m512i r16) {
  const __m512i x = _mm512_add_epi16(_mm512_add_epi16(_mm512_mullo_epi16(b16, _mm512_set1_epi16(117)),
                                                      _mm512_mullo_epi16(g16, _mm512_set1_epi16(89))),
                                     _mm512_mullo_epi16(r16, _mm512_set1_epi16(50)));
  const __m512i s = _mm512_add_epi16(_mm512_add_epi16(_mm512_srli_epi16(x, 8), _mm512_add_epi16(g16, g16)), r16);
  return _mm512_srli_epi16(s, 2);
}

WIDE inline __m512i luma(__m512i b, __m512i g, __m512i r) {
  const __m512i zero = _mm512_setzero_si512();
  const __m512i lo =
      lumaHalf(_mm512_unpacklo_epi8(b, zero), _mm512_unpacklo_epi8(g, zero), _mm512_unpacklo_epi8(r, zero));
  const __m512i hi =
      lumaHalf(_mm512_unpackhi_epi8(b, zero), _mm512_unpackhi_epi8(g, zero), _mm512_unpackhi_epi8(r, zero));
  return _mm512_packus_epi16(lo, hi);
}

// The pixels taken apart into planes, once for all curves.
struct Planes {
  const uint8_t *nb, *ng, *nr, *qb, *qg, *qr, *cls;
  size_t n;
};

// Per class of deviation, the luminances a judged pixel reaches under one
// curve: at least `lower` for the positive classes, at most `upper` for the
// negative ones, as tables the class bytes index.
struct Bounds {
  alignas(64) uint8_t lower[64], upper[64], useLower[64], useUpper[64];
};

inline __mmask64 tailMask(size_t i, size_t n) { return n - i >= 64 ? ~__mmask64{0} : (__mmask64{1} << (n - i)) - 1; }

WIDE inline void loadCurve(const uint8_t* lut, __m512i (&q)[4]) {
  for (int k = 0; k < 4; ++k) q[k] = _mm512_loadu_si512(lut + 64 * k);
}

// Pass 1 over the pixels [from, to): every curve's sum of toned luminance.
WIDE void sumLumaBlock(const Planes& p, size_t from, size_t to, const uint8_t (*luts)[256], uint64_t* sums) {
  for (int candidate = 0; candidate < 81; ++candidate) {
    __m512i q[4];
    loadCurve(luts[candidate], q);
    __m512i acc = _mm512_setzero_si512();
    for (size_t i = from; i < to; i += 64) {
      const __mmask64 k = tailMask(i, p.n);
      const __m512i lum = _mm512_maskz_mov_epi8(
          k, luma(lookup(_mm512_maskz_loadu_epi8(k, p.nb + i), q), lookup(_mm512_maskz_loadu_epi8(k, p.ng + i), q),
                  lookup(_mm512_maskz_loadu_epi8(k, p.nr + i), q)));
      acc = _mm512_add_epi64(acc, _mm512_sad_epu8(lum, _mm512_setzero_si512()));
    }
    sums[candidate] += static_cast<uint64_t>(_mm512_reduce_add_epi64(acc));
  }
}

// Pass 2 over the pixels [from, to): every curve's judged differences.
WIDE void judgeBlock(const Planes& p, size_t from, size_t to, const uint8_t (*luts)[256], const Bounds* bounds,
                     Judgement* out) {
  for (int candidate = 0; candidate < 81; ++candidate) {
    __m512i q[4];
    loadCurve(luts[candidate], q);
    const Bounds& b = bounds[candidate];
    const __m512i lower = _mm512_load_si512(b.lower), upper = _mm512_load_si512(b.upper);
    const __m512i useLower = _mm512_load_si512(b.useLower), useUpper = _mm512_load_si512(b.useUpper);
    __m512i acc = _mm512_setzero_si512();
    uint64_t count = 0;
    for (size_t i = from; i < to; i += 64) {
      const __mmask64 k = tailMask(i, p.n);
      const __m512i tb = lookup(_mm512_maskz_loadu_epi8(k, p.nb + i), q);
      const __m512i tg = lookup(_mm512_maskz_loadu_epi8(k, p.ng + i), q);
      const __m512i tr = lookup(_mm512_maskz_loadu_epi8(k, p.nr + i), q);
      const __m512i lum = luma(tb, tg, tr);
      const __m512i c = _mm512_maskz_loadu_epi8(k, p.cls + i);
      const __m512i aboveUsed = _mm512_permutexvar_epi8(c, useLower);
      const __m512i belowUsed = _mm512_permutexvar_epi8(c, useUpper);
      const __mmask64 aboveOn = _mm512_test_epi8_mask(aboveUsed, aboveUsed);
      const __mmask64 belowOn = _mm512_test_epi8_mask(belowUsed, belowUsed);
      const __mmask64 above = _mm512_mask_cmpge_epu8_mask(aboveOn, lum, _mm512_permutexvar_epi8(c, lower));
      const __mmask64 below = _mm512_mask_cmple_epu8_mask(belowOn, lum, _mm512_permutexvar_epi8(c, upper));
      const __mmask64 sel = (above | below) & k;
      acc = _mm512_add_epi64(acc, _mm512_sad_epu8(_mm512_maskz_mov_epi8(sel, tb), _mm512_maskz_loadu_epi8(sel, p.qb + i)));
      acc = _mm512_add_epi64(acc, _mm512_sad_epu8(_mm512_maskz_mov_epi8(sel, tg), _mm512_maskz_loadu_epi8(sel, p.qg + i)));
      acc = _mm512_add_epi64(acc, _mm512_sad_epu8(_mm512_maskz_mov_epi8(sel, tr), _mm512_maskz_loadu_epi8(sel, p.qr + i)));
      count += static_cast<uint64_t>(__builtin_popcountll(sel));
    }
    out[candidate].diff += static_cast<long long>(_mm512_reduce_add_epi64(acc));
    out[candidate].count += static_cast<long long>(count);
  }
}

// The same judgement 64 pixels at a time, in two passes over blocks of
// pixels small enough to stay in the cache while all 81 curves read them:
// the toned means first, then the judged differences.
void judgeWide(const uint8_t* N, const uint8_t* P, const uint8_t* cls, size_t n, const uint8_t (*luts)[256],
               Judgement* judgements) {
  std::vector<uint8_t, UnsetAllocator<uint8_t>> planes(n * 6);
  uint8_t* nb = planes.data();
  uint8_t* ng = nb + n;
  uint8_t* nr = ng + n;
  uint8_t* qb = nr + n;
  uint8_t* qg = qb + n;
  uint8_t* qr = qg + n;
  forPixelRanges(n, [&](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) {
      nb[i] = N[i * 3];
      ng[i] = N[i * 3 + 1];
      nr[i] = N[i * 3 + 2];
      qb[i] = P[i * 3];
      qg[i] = P[i * 3 + 1];
      qr[i] = P[i * 3 + 2];
    }
  });
  const Planes p{nb, ng, nr, qb, qg, qr, cls, n};

  constexpr size_t kBlock = 8192;
  const int blocks = static_cast<int>((n + kBlock - 1) / kBlock);
  const int lanes = n < 20000 ? 1 : laneCount(blocks);

  std::vector<uint64_t> sums(static_cast<size_t>(lanes) * 81, 0);
  parallelForLanes(blocks, lanes, [&](int block, int lane) {
    const size_t from = block * kBlock;
    sumLumaBlock(p, from, std::min(n, from + kBlock), luts, &sums[static_cast<size_t>(lane) * 81]);
  });
  std::vector<Bounds> bounds(81);
  for (int candidate = 0; candidate < 81; ++candidate) {
    uint64_t sumT = 0;
    for (int lane = 0; lane < lanes; ++lane) sumT += sums[static_cast<size_t>(lane) * 81 + candidate];
    const int m = roundHalfAway(static_cast<double>(sumT) / static_cast<double>(n));
    Bounds& b = bounds[candidate];
    std::memset(&b, 0, sizeof b);
    for (int c = 1; c < kClasses; ++c) {
      if (classSign(c) > 0 && m + classBound(c) <= 255) {
        b.lower[c] = static_cast<uint8_t>(m + classBound(c));
        b.useLower[c] = 0xFF;
      }
      if (classSign(c) < 0 && m - classBound(c) >= 0) {
        b.upper[c] = static_cast<uint8_t>(m - classBound(c));
        b.useUpper[c] = 0xFF;
      }
    }
  }

  std::vector<Judgement> partial(static_cast<size_t>(lanes) * 81);
  parallelForLanes(blocks, lanes, [&](int block, int lane) {
    const size_t from = block * kBlock;
    judgeBlock(p, from, std::min(n, from + kBlock), luts, bounds.data(), &partial[static_cast<size_t>(lane) * 81]);
  });
  for (int candidate = 0; candidate < 81; ++candidate) {
    Judgement j;
    for (int lane = 0; lane < lanes; ++lane) {
      j.diff += partial[static_cast<size_t>(lane) * 81 + candidate].diff;
      j.count += partial[static_cast<size_t>(lane) * 81 + candidate].count;
    }
    judgements[candidate] = j;
  }
}

#endif

}  // namespace

bool toneFitHasWidePath() {
#ifdef STITCHERRYN_WIDE_TONE_FIT
  return wideAvailable();
#else
  return false;
#endif
}

std::vector<uint8_t> fitToneCurve(const uint8_t* N, const uint8_t* P, size_t n) {
  return fitToneCurve(N, P, n, true);
}

std::vector<uint8_t> fitToneCurve(const uint8_t* N, const uint8_t* P, size_t n, bool wide) {
  uint8_t gamma[9][256], contrast[9][256];
  const auto clampByte = [](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
  for (int j = 0; j < 9; ++j) {
    const double g = 0.5 + 0.125 * j;
    gamma[j][0] = 0;
    for (int i = 1; i < 256; ++i) gamma[j][i] = clampByte(roundHalfAway(255.0 * std::pow(i / 255.0, g)));
  }
  for (int k = 0; k < 9; ++k) {
    const double s = 0.5 + 0.125 * k;
    const int offset = roundHalfAway(127.5 - 127.5 * s);
    for (int i = 0; i < 256; ++i) contrast[k][i] = clampByte(roundHalfAway(i * s + offset));
  }

  int chosenK = 4, chosenJ = 4;
  if (n > 0) {
    // Integer sums: the pieces add up to the same total in any order.
    std::vector<uint8_t, UnsetAllocator<uint8_t>> cls(n);
    std::atomic<long long> sumP{0};
    forPixelRanges(n, [&](size_t from, size_t to) {
      long long s = 0;
      for (size_t i = from; i < to; ++i) {
        const int lum = toneLuma(P + i * 3);
        cls[i] = static_cast<uint8_t>(lum);
        s += lum;
      }
      sumP += s;
    });
    const int meanP = roundHalfAway(static_cast<double>(sumP.load()) / static_cast<double>(n));
    forPixelRanges(n, [&](size_t from, size_t to) {
      for (size_t i = from; i < to; ++i) cls[i] = static_cast<uint8_t>(classOf(cls[i] - meanP));
    });

    // Candidate k * 9 + j is gamma j after contrast k.
    uint8_t luts[81][256];
    for (int candidate = 0; candidate < 81; ++candidate)
      for (int v = 0; v < 256; ++v) luts[candidate][v] = gamma[candidate % 9][contrast[candidate / 9][v]];

    // The 81 candidate curves are judged independently of each other; the
    // choice among them is made afterwards in their fixed order.
    Judgement judgements[81];
#ifdef STITCHERRYN_WIDE_TONE_FIT
    if (wide && wideAvailable())
      judgeWide(N, P, cls.data(), n, luts, judgements);
    else
#endif
      judgePortable(N, P, cls.data(), n, luts, judgements);
    (void)wide;

    double best = 1000000000.0;
    for (int candidate = 0; candidate < 81; ++candidate) {
      const Judgement& j = judgements[candidate];
      if (j.count == 0) continue;
      const double e = static_cast<double>(j.diff) / static_cast<double>(j.count);
      if (e < best) {
        best = e;
        chosenK = candidate / 9;
        chosenJ = candidate % 9;
      }
    }
  }
  std::vector<uint8_t> curve(256);
  for (int v = 0; v < 256; ++v) curve[v] = gamma[chosenJ][contrast[chosenK][v]];
  return curve;
}

}  // namespace stitcherRyn
