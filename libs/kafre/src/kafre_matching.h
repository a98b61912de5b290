// The matching engine: an overlap estimate, corner features in a band along
// the touching edge of each picture, pairs whose neighbourhoods correlate in
// both directions and agree in displacement with the strongest pair, then
// further pairs placed consistently with the accepted ones in both pictures.
#pragma once

#include "kafre_grey.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kafre {

// ---- Overlap estimate ----

class OffsetEstimator {
 public:
  // type 0: widths 3..7 % of w; 1: 16..50 %; 2: 5..90 % with a 10 % row
  // margin; 3: 42..57 %. The margin is 30 % of the height for all but type 2.
  OffsetEstimator(int type, bool fourBytes, const unsigned char* picture1,
                  const unsigned char* picture2, int w, int h);

  // Overlap in percent of the width. Sense 0 compares the left edge of picture
  // 1 with the right edge of picture 2, sense 1 the right edge of picture 1
  // with the left edge of picture 2.
  double estimateOffset(int sense);

  int firstWidth() const { return first_; }
  int lastWidth() const { return last_; }
  const std::vector<double>& scores() const { return scores_; }

 private:
  GreyPicture grey1_, grey2_;
  int w_, h_;
  int first_, last_, margin_;
  std::vector<double> scores_;
};

// ---- Settings ----

struct MatchSettings {
  double bandTop = 0, bandBottom = 0, bandWidth = 0;
  double candidateThreshold = 0.8;
  double acceptThreshold = 0;
  int maxDx = 0, maxDy = 0;
  int maxFeatures = 0;
  int suppressRadius = 0;
  int duplicateRadius = 0;
  int preset = 0;
  bool fourBytes = false;
  const unsigned char* picture1 = nullptr;
  const unsigned char* picture2 = nullptr;
  int width = 0, height = 0;
  int direction = 0;
  double overlapEstimate = 0;

  // Also writes the module-wide tolerances of the preset.
  explicit MatchSettings(int preset);
};

// ---- Features and pairs ----

struct MatchFeature;

struct MatchPair {
  MatchFeature* first = nullptr;
  MatchFeature* second = nullptr;
  double score = 0;
  double combined = 0;
  double angle = 0;   // atan2 of second minus first, radians
  double length = 0;  // distance of the two features' picture positions
  double lengthDiff = 0;
  double angleDiff = 0;
  int conflicts = 0;

  MatchPair() = default;
  MatchPair(MatchFeature* a, MatchFeature* b, double s);
  // A copy keeps everything but the two differences, which belong to the
  // comparison that wrote them.
  MatchPair copy() const;
};

struct MatchFeature {
  std::vector<MatchPair> candidates;
  std::vector<MatchPair> allPairs;
  std::vector<MatchPair> vectors;
  const unsigned char* grey = nullptr;
  int x = 0, y = 0;          // picture position
  int bandX = 0, bandY = 0;  // position from the band's top-left corner
  // Kept 64 bits wide: the response of a strong corner does not fit 32.
  int64_t response = 0;
};

using FeatureList = std::vector<std::unique_ptr<MatchFeature>>;

struct MatchImage {
  const MatchSettings* settings = nullptr;
  GreyPicture grey;
  int width = 0, height = 0;
  FeatureList left, right;

  // fourBytes converts the picture to grey; otherwise it is taken as grey.
  MatchImage(const MatchSettings& s, const unsigned char* picture);
};

// Fills the left-band (side 0) or right-band (side 1) features of the image.
void detectFeatures(MatchImage& image, int side);

// The corner-response feature test for a w x h band of grey bytes at
// (x0, y0) of a picture of the given stride: positions and responses of the
// features in band order, before any filtering.
struct RawFeature {
  int bandX, bandY;
  int64_t response;
};
std::vector<RawFeature> cornerFeatures(const unsigned char* grey, int stride, int x0, int y0,
                                       int bw, int bh);

// Region filter of preset 0: whether (x, y) lies in the band's rectangle or
// one of the two trapezoids that narrow the band towards the top and bottom.
bool insideRegion(int x, int y, int W, int H, bool rightBand, double bandWidth,
                  double overlapEstimate);

// One corner of a polygon, and the crossing-number test of the region filter.
struct PolygonCorner {
  int x, y;
};
bool insidePolygon(int x, int y, const PolygonCorner* corners, int count);

// ---- Search ----

struct MatchSearchWindows;

class MatchSearch {
 public:
  explicit MatchSearch(MatchSettings& settings);
  ~MatchSearch();
  // Both stages; pairs() then holds (A feature, B feature) pairs.
  void run();
  const std::vector<MatchPair>& pairs() const { return pairs_; }

  // The 3 x 3 jittered 5 x 5 correlation of a with b (a shifted outside).
  double jitteredScore(const MatchFeature& a, const MatchFeature& b) const;

 private:
  void firstStage();
  void secondStage();

  MatchSettings& settings_;
  int width_, height_;
  MatchImage image1_, image2_;
  std::vector<MatchPair> secondStage_;
  std::vector<MatchFeature*> a_, b_;
  std::vector<MatchPair> pairs_;
  // The nine jittered windows of each feature, worked out on first use.
  std::unique_ptr<MatchSearchWindows> windows_;
};

// ---- Helpers of the exports ----

// Column of a rectilinear picture wa wide, for the given horizontal field of
// view in radians, that shows what column X, row Y of a cylindrical strip of
// wa x ha shows.
double cylinderToRectColumn(double X, double Y, int wa, int ha, double fovRad);

// Output arrays of a matching export.
struct PairArrays {
  int* x1;
  int* x2;
  int* y1;
  int* y2;
  int* count;
};
inline constexpr int kMaxPairs = 100;

// Appends (first, second) picture positions of pairs after *count, stopping
// at 100 entries; swapped writes the second feature into x1, y1.
void appendPairs(const std::vector<MatchPair>& pairs, bool swapped, const PairArrays& out);

// Tops the arrays up to 4 pairs for a w x h matching picture and the overlap
// estimate in percent.
void fillUpToFour(int w, int h, double estimate, const PairArrays& out);

}  // namespace kafre
