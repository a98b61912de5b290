/*
 * Estimates how much two pictures overlap horizontally, as a percentage of the width. For each
 * strip width k in a type-dependent range, a k-column strip at the edge of one picture is
 * correlated with the opposite edge of the other, and the best k wins. Sense 0 compares picture
 * 1's left edge with picture 2's right edge; any other sense compares the reverse pair.
 */
#include "kafre_matching.h"
#include "kafre_overlap_aligner.h"

namespace kafre {

OffsetEstimator::OffsetEstimator(int type, bool fourBytes, const unsigned char* picture1,
                                 const unsigned char* picture2, int w, int h)
    : grey1_(picture1, w, h, fourBytes ? 4 : 1),
      grey2_(picture2, w, h, fourBytes ? 4 : 1),
      w_(w),
      h_(h) {
  margin_ = h * 30 / 100;
  switch (type) {
    case 0:
      first_ = w * 3 / 100;
      last_ = w * 7 / 100;
      break;
    case 1:
      first_ = w * 16 / 100;
      last_ = w * 50 / 100;
      break;
    case 2:
      first_ = w * 5 / 100;
      last_ = w * 90 / 100;
      margin_ = h * 10 / 100;
      break;
    default:
      first_ = w * 42 / 100;
      last_ = w * 57 / 100;
      break;
  }
}

double OffsetEstimator::estimateOffset(int sense) {
  const int rows = (h_ - margin_) - margin_ + 1;
  scores_.clear();
  double best = -2.0;
  int winner = first_;
  for (int k = first_; k <= last_; ++k) {
    double r = -1.0;
    // Widths or row counts out of range, and flat strips, score -1 and so can only win when every
    // score is that low.
    if (k >= 1 && rows >= 1 && k <= w_ && rows <= h_) {
      const unsigned char* g1 = grey1_.data();
      const unsigned char* g2 = grey2_.data();
      r = sense == 0 ? truncatedCorrelation(g1, 0, margin_, g2, w_ - k, margin_, w_, k, rows)
                     : truncatedCorrelation(g1, w_ - k, margin_, g2, 0, margin_, w_, k, rows);
      if (r == kFlatStrips) r = -1.0;
    }
    scores_.push_back(r);
    if (r > best) {
      best = r;
      winner = k;
    }
  }
  // For w 1000 and a winning width of 160, the estimate is 16.0.
  return w_ > 0 ? static_cast<double>(winner * 100) / w_ : 0.0;
}

}  // namespace kafre
