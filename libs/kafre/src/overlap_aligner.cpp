/*
 * Measures the overlap of two pictures from their grey and edge versions. A first pass correlates
 * right-edge strips of picture 1 with left-edge strips of picture 2 over a range of widths at the
 * middle vertical shift, optionally smoothed, to find peak widths. A second pass tries every
 * vertical shift for those widths, scoring grey and edge correlation equally, and the widest
 * near-best width wins.
 */
#include "kafre_overlap_aligner.h"

#include "edge_filter.h"

#include <cmath>
#include <cstdint>
#include <utility>

namespace kafre {

namespace {

// The edge filter's parameters, the same the image-circle detection uses.
constexpr float kEdgeSigma = 2.0f;
constexpr float kEdgeLowFraction = 0.1f;
constexpr float kEdgeHighFraction = 0.5f;

}  // namespace

AlignerPicture prepareAlignerPicture(const unsigned char* picture, int w, int h,
                                     int bytesPerPixel) {
  GreyPicture grey(picture, w, h, bytesPerPixel);
  std::vector<unsigned char> edge =
      ryn::buildEdgeImage(grey.data(), w, h, kEdgeSigma, kEdgeLowFraction, kEdgeHighFraction);
  return {std::move(grey), std::move(edge)};
}

// Pearson correlation of two equal-size rectangles in buffers that share a stride. It returns
// kFlatStrips when either rectangle has no variation. columns and rows must both be positive,
// because count divides the sums.
double truncatedCorrelation(const unsigned char* a, int aLeft, int aTop, const unsigned char* b,
                            int bLeft, int bTop, int stride, int columns, int rows) {
  const size_t s = static_cast<size_t>(stride);
  int64_t sumA = 0, sumB = 0;
  for (int r = 0; r < rows; ++r) {
    const unsigned char* pa = a + (static_cast<size_t>(aTop) + r) * s + aLeft;
    const unsigned char* pb = b + (static_cast<size_t>(bTop) + r) * s + bLeft;
    for (int c = 0; c < columns; ++c) {
      sumA += pa[c];
      sumB += pb[c];
    }
  }
  const double count = static_cast<double>(columns) * static_cast<double>(rows);
  const double meanA = static_cast<double>(sumA) / count;
  const double meanB = static_cast<double>(sumB) / count;
  // A deviation depends on the byte only, so each rectangle needs 256 of them.
  int devA[256], devB[256];
  for (int v = 0; v < 256; ++v) {
    // The cast truncates toward zero: a byte of 3 with a mean of 5.6 gives a deviation of -2.
    devA[v] = static_cast<int>(v - meanA);
    devB[v] = static_cast<int>(v - meanB);
  }
  // Integer sums are exact; so are the floating-point sums they stand for,
  // which stay far below 2^53.
  int64_t sumAB = 0, sumAA = 0, sumBB = 0;
  for (int r = 0; r < rows; ++r) {
    const unsigned char* pa = a + (static_cast<size_t>(aTop) + r) * s + aLeft;
    const unsigned char* pb = b + (static_cast<size_t>(bTop) + r) * s + bLeft;
    for (int c = 0; c < columns; ++c) {
      const int da = devA[pa[c]];
      const int db = devB[pb[c]];
      sumAB += da * db;
      sumAA += da * da;
      sumBB += db * db;
    }
  }
  const double denominator = std::sqrt(static_cast<double>(sumBB) * static_cast<double>(sumAA));
  if (denominator == 0.0) return kFlatStrips;
  return static_cast<double>(sumAB) / denominator;
}

std::vector<double> smoothScores(const std::vector<double>& scores) {
  double taps[6];
  double sum = 0.0;
  for (int j = 0; j < 6; ++j) {
    // Gaussian weights with sigma 1 centred on j 2: about 0.135, 0.607, 1, 0.607, 0.135, plus
    // 0.011 for j 5.
    taps[j] = std::exp(-static_cast<double>((2 - j) * (2 - j)) / 2.0);
    sum += taps[j];
  }
  for (double& t : taps) t /= sum;
  // The sixth tap only takes part in the normalisation, and the last three
  // scores stay as they are.
  const int n = static_cast<int>(scores.size());
  std::vector<double> smoothed = scores;
  // Only indices 2 to n-4 are smoothed; the first two scores stay as they are, and lists shorter
  // than six come back unchanged.
  for (int i = 2; i <= n - 4; ++i) {
    double v = 0.0;
    for (int j = 0; j < 5; ++j) v += taps[j] * scores[i - 2 + j];
    smoothed[i] = v;
  }
  return smoothed;
}

std::vector<int> peakPositions(const std::vector<double>& scores) {
  const int n = static_cast<int>(scores.size());
  std::vector<int> peaks;
  // Strict local maxima only, searched from index 3 to n-5, so plateaus and maxima near either end
  // are not peaks.
  for (int i = 3; i <= n - 5; ++i) {
    if (scores[i] > scores[i - 1] && scores[i] > scores[i + 1]) peaks.push_back(i);
  }
  return peaks;
}

size_t chooseCandidate(const std::vector<double>& scores, double tolerance) {
  // Needs a non-empty list. measure always passes at least one candidate.
  double top = scores[0];
  for (double s : scores) {
    if (s > top) top = s;
  }
  // Among near-equal widths the widest overlap wins.
  size_t chosen = 0;
  for (size_t c = 0; c < scores.size(); ++c) {
    // Because candidates are in ascending width order, the last score within tolerance of the top
    // belongs to the widest overlap.
    if (scores[c] >= top - tolerance) chosen = c;
  }
  return chosen;
}

OverlapAligner::OverlapAligner(int mode, const AlignerPicture& picture1,
                               const AlignerPicture& picture2, int w, int h)
    : mode_(mode), p1_(picture1), p2_(picture2), w_(w), h_(h) {}

// y is a vertical shift measured around H. With H 100 and margin 10, a y of 105 compares rows 10
// to 84 of picture 1 with rows 15 to 89 of picture 2, which is 75 rows; a y of 95 compares rows 15
// to 89 with rows 10 to 84.
double OverlapAligner::stripScore(int x, int y, int margin, bool edges) const {
  const int H = h_;
  int top1, top2, rows;
  if (y > H) {
    top1 = margin;
    top2 = y - H + margin;
    rows = (2 * H - y - margin - 1) - margin + 1;
  } else {
    top1 = H - y + margin;
    top2 = margin;
    rows = (H - margin - 1) - top1 + 1;
  }
  // An impossible geometry scores -1, below any real correlation.
  if (x < 1 || rows < 1 || x > w_ || rows > H) return -1.0;
  const unsigned char* a = edges ? p1_.edge.data() : p1_.grey.data();
  const unsigned char* b = edges ? p2_.edge.data() : p2_.grey.data();
  const double r = truncatedCorrelation(a, w_ - x, top1, b, 0, top2, w_, x, rows);
  // Here flat strips score 0, not -1, so they rank above impossible geometries.
  return r == kFlatStrips ? 0.0 : r;
}

AlignerResult OverlapAligner::measure(const AlignerBand& band) const {
  AlignerResult result;
  const int n = band.xTo - band.xFrom + 1;
  // An empty or reversed band returns the default result.
  if (n < 1) return result;

  // First pass: the middle vertical candidate only, to find promising widths.
  const int yMiddle = band.yFrom + (band.yTo - band.yFrom) / 2;
  std::vector<double> scores(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) scores[i] = stripScore(band.xFrom + i, yMiddle, band.margin, false);
  // Mode 1 smooths the first-pass scores before peaks are picked, so single noisy spikes count
  // less.
  if (mode_ == 1) scores = smoothScores(scores);
  std::vector<int> candidates;
  for (int i : peakPositions(scores)) candidates.push_back(band.xFrom + i);
  if (candidates.empty()) {
    // With no peak, every width in the band goes to the second pass.
    for (int i = 0; i < n; ++i) candidates.push_back(band.xFrom + i);
  }

  // Second pass: every vertical candidate for the promising widths.
  std::vector<double> best(candidates.size(), -1.0);
  std::vector<int> bestY(candidates.size(), -1);
  for (size_t c = 0; c < candidates.size(); ++c) {
    for (int y = band.yFrom; y <= band.yTo; ++y) {
      const double s = 0.5 * stripScore(candidates[c], y, band.margin, false) +
                       0.5 * stripScore(candidates[c], y, band.margin, true);
      if (s > best[c]) {
        best[c] = s;
        bestY[c] = y;
      }
    }
  }

  // Mode 0 takes the widest width that ties the exact best score; other modes accept widths up to
  // 0.02 below the best.
  const size_t chosen = chooseCandidate(best, mode_ != 0 ? 0.02 : 0.0);
  result.width = candidates[chosen];
  result.y = bestY[chosen];
  result.score = best[chosen];
  return result;
}

}  // namespace kafre
