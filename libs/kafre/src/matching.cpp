// The four matching exports: an overlap estimate, then one or two matching
// passes whose pairs go to the caller's arrays.
#include "kafre.h"
#include "kafre_grey.h"
#include "kafre_matching.h"
#include "kafre_overlap_aligner.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kafre {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The matching pictures as grey bytes, converted once for the estimate and
// every pass.
struct GreyPair {
  GreyPicture grey1, grey2;

  GreyPair(const unsigned char* p1, const unsigned char* p2, int w, int h, int fourBytes)
      : grey1(p1, w, h, fourBytes != 0 ? 4 : 1), grey2(p2, w, h, fourBytes != 0 ? 4 : 1) {}
};

// One matching pass; its pairs go to the arrays while the search still holds
// the features they point at.
void runPass(int preset, const GreyPair& grey, int w, int h, int direction, double estimate,
             bool swapped, const PairArrays& out) {
  MatchSettings settings(preset);
  settings.fourBytes = false;  // converted above
  settings.picture1 = grey.grey1.data();
  settings.picture2 = grey.grey2.data();
  settings.width = w;
  settings.height = h;
  settings.direction = direction;
  settings.overlapEstimate = estimate;
  MatchSearch search(settings);
  search.run();
  appendPairs(search.pairs(), swapped, out);
}

// Overlap width of the aligner pictures (four-byte form, wa x ha) for the
// given vertical reach in percent of ha; the margin comes from the matching
// height h.
int alignerWidth(const unsigned char* a1, const unsigned char* a2, int wa, int ha, int h,
                 int reachPercent) {
  const AlignerPicture p1 = prepareAlignerPicture(a1, wa, ha, 4);
  const AlignerPicture p2 = prepareAlignerPicture(a2, wa, ha, 4);
  const OverlapAligner aligner(1, p1, p2, wa, ha);
  const AlignerBand band{h * 10 / 100, wa * 5 / 100, wa * 90 / 100,
                         ha - ha * reachPercent / 100, ha + ha * reachPercent / 100};
  return aligner.measure(band).width;
}

}  // namespace

void appendPairs(const std::vector<MatchPair>& pairs, bool swapped, const PairArrays& out) {
  for (const MatchPair& p : pairs) {
    if (*out.count >= kMaxPairs) return;
    const MatchFeature* one = swapped ? p.second : p.first;
    const MatchFeature* two = swapped ? p.first : p.second;
    const int i = *out.count;
    out.x1[i] = one->x;
    out.y1[i] = one->y;
    out.x2[i] = two->x;
    out.y2[i] = two->y;
    ++*out.count;
  }
}

void fillUpToFour(int w, int h, double estimate, const PairArrays& out) {
  const int count = *out.count;
  if (count >= 4) return;
  if (count == 0) {
    // An estimate that is not a number would make every position undefined.
    const double P = std::isfinite(estimate) ? w * estimate / 100 : 0.0;
    for (int k = 0; k < 4; ++k) {
      out.x1[k] = static_cast<int>((P - 10) * k / 4 + 5);
      out.x2[k] = static_cast<int>(w - (P - out.x1[k]));
      out.y1[k] = out.y2[k] = 5 + k * ((h - 10) / 4);
    }
  } else {
    for (int i = count; i < 4; ++i) {
      out.x1[i] = out.x1[i % count];
      out.x2[i] = out.x2[i % count];
      out.y1[i] = out.y1[i % count];
      out.y2[i] = out.y2[i % count];
    }
  }
  *out.count = 4;
}

double cylinderToRectColumn(double X, double Y, int wa, int ha, double F) {
  const double R = wa / F;
  const double u = (wa - 1) / 2.0;
  const double f = wa / (2 * std::tan(F / 2));
  double phi = (X - u) / R;
  double theta = kPi / 2 - (Y - (ha - 1) / 2.0) / R;
  if (theta < 0) {
    theta = -theta;
    phi += kPi;
  }
  if (theta > kPi) {
    theta = 2 * kPi - theta;
    phi += kPi;
  }
  const double c = std::cos(theta), s = std::sin(theta);
  const double A = s * std::sin(phi);
  const double rho = std::sqrt(c * c + A * A);
  const double alpha = std::atan2(rho, s * std::cos(phi));
  if (alpha == 0 || rho == 0) return u;
  const double G = alpha <= kPi / 2 ? std::tan(alpha) : std::tan(kPi / 2) * alpha / (kPi / 2);
  return u + f * G * A / rho;
}

}  // namespace kafre

using kafre::GreyPair;
using kafre::PairArrays;

extern "C" int matches(const unsigned char* picture1, const unsigned char* picture2, int w, int h,
                       int fourBytes, int* x1, int* x2, int* y1, int* y2, int* count) {
  const PairArrays out{x1, x2, y1, y2, count};
  *count = 0;
  const GreyPair grey(picture1, picture2, w, h, fourBytes);
  kafre::OffsetEstimator estimator(0, false, grey.grey1.data(), grey.grey2.data(), w, h);
  const double e0 = estimator.estimateOffset(0);
  const double e1 = estimator.estimateOffset(1);
  // Pass 1 looks for picture 2 to the left of picture 1, pass 2 to its right;
  // pass 2's pairs start in picture 2 and are swapped back.
  kafre::runPass(0, grey, w, h, 0, e0, false, out);
  kafre::runPass(0, grey, w, h, 1, e1, true, out);
  return 1;
}

extern "C" int matchesOneSense(int mode, const unsigned char* picture1,
                               const unsigned char* picture2, int w, int h, int fourBytes, int* x1,
                               int* x2, int* y1, int* y2, int* count) {
  const PairArrays out{x1, x2, y1, y2, count};
  *count = 0;
  const GreyPair grey(picture1, picture2, w, h, fourBytes);
  kafre::OffsetEstimator estimator(mode == 0 ? 1 : 3, false, grey.grey1.data(), grey.grey2.data(), w, h);
  const double estimate = estimator.estimateOffset(1);
  kafre::runPass(mode == 0 ? 1 : 2, grey, w, h, 1, estimate, false, out);
  return 1;
}

extern "C" int matchesSigma(const unsigned char* picture1, const unsigned char* picture2,
                            const unsigned char* aligner1, const unsigned char* aligner2, int w,
                            int h, int alignerW, int alignerH, int fourBytes, int* x1, int* x2,
                            int* y1, int* y2, int* count, double /*fov*/) {
  const PairArrays out{x1, x2, y1, y2, count};
  *count = 0;
  const int measured = kafre::alignerWidth(aligner1, aligner2, alignerW, alignerH, h, 5);
  const double estimate = alignerW > 0 ? measured * 100 / alignerW : 0;
  const GreyPair grey(picture1, picture2, w, h, fourBytes);
  kafre::runPass(3, grey, w, h, 1, estimate, false, out);
  return *count > 0 ? 1 : 0;
}

extern "C" int matchesOneRow(const unsigned char* picture1, const unsigned char* picture2,
                             const unsigned char* aligner1, const unsigned char* aligner2, int w,
                             int h, int alignerW, int alignerH, int fourBytes, int* x1, int* x2,
                             int* y1, int* y2, int* count, double hfov) {
  const PairArrays out{x1, x2, y1, y2, count};
  *count = 0;
  const int measured = kafre::alignerWidth(aligner1, aligner2, alignerW, alignerH, h, 10);
  // The aligner measured a column of the cylindrical strip; the matching
  // pictures are rectilinear.
  const double column = kafre::cylinderToRectColumn(measured, alignerH / 2, alignerW, alignerH,
                                                    hfov * kafre::kPi / 180);
  double estimate = alignerW > 0 ? column * 100 / alignerW : 0;
  // A lens of 180 degrees or more (or none) has no rectilinear picture, and
  // its column can lie anywhere; an overlap is never more than the picture.
  if (!std::isfinite(estimate)) estimate = 0;
  estimate = std::clamp(estimate, 0.0, 100.0);
  const GreyPair grey(picture1, picture2, w, h, fourBytes);
  kafre::runPass(2, grey, w, h, 1, estimate, false, out);
  kafre::fillUpToFour(w, h, estimate, out);
  return 1;
}
