// The grey renders the fine tuning of ordinary photographs compares, and
// their correlation.
#pragma once

#include <cstdint>
#include <vector>

namespace stitcherRyn {

constexpr int kPreviewW = 1000;
constexpr int kPreviewH = 500;

struct Window {
  int x0, y0, x1, y1;
};

// A preview: where the picture lands (1) or not (0), and the picture's first
// byte where it lands (0 elsewhere), as two planes so that comparisons run as
// plain multiply-adds over whole rows. Outside the window both are 0.
struct GreyRender {
  std::vector<uint8_t> covered, grey;
  // Bounding box of the covered pixels; empty when nothing landed.
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The columns (of the unshifted preview) and rows a comparison reads.
struct CompareRange {
  int xFirst, xEnd, yFirst, yEnd;
};
CompareRange compareRange(const GreyRender& a, int shiftA, const GreyRender& b, int shiftB, const Window& win);

// Correlation of n pixel pairs from their sums, mapped to 0..1 (0.5 for no
// correlation); 0 when there is no pair.
double correlationScore(int64_t n, int64_t sumA, int64_t sumB, int64_t sumAB);

// Correlation of two renders over the window, each read with its own column
// shift.
double compareRenders(const GreyRender& a, int shiftA, const GreyRender& b, int shiftB, const Window& win);

// Working memory of compareShifted, kept between calls.
struct ShiftSums {
  std::vector<int32_t> columns;
  std::vector<int64_t> running;
};

// compareRenders(a, shiftsA[i], b, shiftsB[j], win) into scores[i * |shiftsB| + j]
// for every pair of shifts. The pairs with one difference of shifts read the
// same pixel pairs over different runs of columns, so they share one pass
// down the rows per difference.
void compareShifted(const GreyRender& a, const std::vector<int>& shiftsA, const GreyRender& b,
                    const std::vector<int>& shiftsB, const Window& win, ShiftSums& sums, double* scores);

}  // namespace stitcherRyn
