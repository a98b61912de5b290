// Three-shot fisheye search: a coarse pass over the field of view and the two
// yaws, then a fine pass around its result in which pitch and roll may vary.
#include "fisheye_search.h"

#include <algorithm>
#include <vector>

namespace stitcherRyn {

namespace {

struct PointList {
  const double* points;
  int count;
};

// The numbers that tell the equidistant search from the converter-lens one.
struct ThreeShotGrid {
  double coarseFovFirst, coarseFovBound, coarseFovStep;
  double yawStep;                  // of the coarse yaw table, degrees
  // 361 entries of 1 degree or 3601 of 0.1 degree, both covering 0 to 360 degrees inclusive.
  int yawEntries;                  // 0 to 360 degrees inclusive
  // Converter entries 1100 to 1299 are 110 to 129.9 degrees; picture 3's 2300 to 2499 are 230 to
  // 249.9 degrees.
  int yaw2From, yaw2To;            // table entries for picture 2, both included
  int yaw3From, yaw3To;            // for picture 3; yaw3From < 0 means "from picture 2's entry"
  bool cancelPerPicture3Yaw;       // test the cancel byte in the innermost coarse loop too
  double fineFovHalf, fineFovStep;
  double rollHalf, rollStep;
};

// yaw3From -1 makes picture 3's yaw start at picture 2's, never below it.
constexpr ThreeShotGrid kEquidistantGrid{160, 200, 0.5, 1, 361, 0, 360, -1, 360,
                                         false, 2, 1, 6, 0.5};
constexpr ThreeShotGrid kConverterGrid{175, 185, 0.1, 0.1, 3601, 1100, 1299, 2300, 2499,
                                       true, 1, 0.1, 4, 0.25};

// The pictures' rays of the three sets for one field of view: set 1 pairs
// pictures 1 and 2, set 2 pictures 2 and 3, set 3 pictures 3 and 1.
struct ThreeShotRays {
  int n1, n2, n3;
  Rays set1Picture1;
  Rays picture2;     // set 1 then set 2, as the rays of picture 2 are turned together
  Rays picture3;     // set 2 then set 3
  Rays references3;  // what picture 3's rays meet: picture 2's of set 2 (turned), picture 1's of set 3

  // picture2 and picture3 each hold both their sets back to back, so one turn moves all of a
  // picture's rays.
  ThreeShotRays(int c1, int c2, int c3) : n1(c1), n2(c2), n3(c3) {
    set1Picture1.resize(n1);
    picture2.resize(static_cast<size_t>(n1) + n2);
    picture3.resize(static_cast<size_t>(n2) + n3);
    references3.resize(static_cast<size_t>(n2) + n3);
  }

  template <class RayLaw>
  void compute(const RayLaw& law, const PointList lists[6]) {
    raysOf(law, lists[0].points, n1, set1Picture1);
    raysOf(law, lists[1].points, n1, picture2, 0);
    raysOf(law, lists[2].points, n2, picture2, n1);
    raysOf(law, lists[3].points, n2, picture3, 0);
    raysOf(law, lists[4].points, n3, picture3, n2);
    raysOf(law, lists[5].points, n3, references3, n2);
  }

  // Picture 3's set-2 rays meet picture 2's as the current yaw has turned them.
  void meetTurnedPicture2(const Rays& turned2) {
    // Picture 2's set-2 rays sit after its n1 set-1 rays; copying them in lets one yawErrors call
    // over n2 + n3 rays score sets 2 and 3 together.
    for (int i = 0; i < n2; ++i) {
      references3.x[i] = turned2.x[n1 + i];
      references3.y[i] = turned2.y[n1 + i];
      references3.z[i] = turned2.z[n1 + i];
    }
  }
};

// Picture 1 stays unturned as the reference. A coarse pass sets all outputs, then a fine pass
// searches around them with the same kept score, so it can only replace them with something lower.
// The search works in radians; the outputs are converted to degrees at the end, even after a
// cancel.
template <class RayLaw>
void searchThreeShots(const ThreeShotGrid& grid, double cx, double cy, double radius,
                      const PointList lists[6], bool forceLens, double lensFov, bool findPitch,
                      bool findRoll, double* fovOut, RynOrientation* o2, RynOrientation* o3,
                      ProgressCallback progress, void* user, const unsigned char* cancel) {
  cancel = cancelOrNever(cancel);
  // The two counts of a set are equal; should they differ, neither list is
  // read past its own count.
  const int n1 = std::max(std::min(lists[0].count, lists[1].count), 0);
  const int n2 = std::max(std::min(lists[2].count, lists[3].count), 0);
  const int n3 = std::max(std::min(lists[4].count, lists[5].count), 0);
  const size_t m2 = static_cast<size_t>(n1) + n2;  // picture 2's rays
  const size_t m3 = static_cast<size_t>(n2) + n3;  // picture 3's rays
  ThreeShotRays rays(n1, n2, n3);
  Rays turned2, rolled2, pitched2, rolled3, pitched3;
  for (Rays* r : {&turned2, &rolled2, &pitched2}) r->resize(m2);
  for (Rays* r : {&rolled3, &pitched3}) r->resize(m3);

  // If nothing beats this start, the outputs keep the caller's values and are still scaled at the
  // end.
  double kept = 1000000.0;

  // Coarse: field of view and the two yaws, pitch and roll 0.
  {
    const RynSearchRange fovRange =
        forceLens ? rangeInRadians(lensFov, lensFov + 0.1, 1)
                  : rangeInRadians(grid.coarseFovFirst, grid.coarseFovBound, grid.coarseFovStep);
    const double step = grid.yawStep * kDegToRadSearch;
    std::vector<SinCos> yawTable(static_cast<size_t>(grid.yawEntries));
    // Built once: entry j is the angle j·step.
    for (int j = 0; j < grid.yawEntries; ++j) yawTable[j] = sinCosOf(j * step);
    std::vector<double> errors(static_cast<size_t>(grid.yawEntries));

    for (const double fov : fovValues(fovRange)) {
      if (isCancelled(cancel)) break;
      rays.compute(RayLaw(cx, cy, radius, fov), lists);
      for (int j = grid.yaw2From; j <= grid.yaw2To; ++j) {
        if (isCancelled(cancel)) break;
        yawRays(rays.picture2, yawTable[j], turned2);
        // Set 1's error for this yaw of picture 2, handed to yawErrors with picture 3's yaw batch;
        // that batch is then compared as one total.
        const double e1 = sumPairErrors(rays.set1Picture1, turned2, 0, n1);
        rays.meetTurnedPicture2(turned2);
        const int from = grid.yaw3From < 0 ? j : grid.yaw3From;
        // Equidistant: j = 100 gives from 100 and count 261; converter: always from 2300, count
        // 200.
        const int count = grid.yaw3To - from + 1;
        yawErrors(rays.picture3, 0, m3, rays.references3, 0, yawTable.data() + from, count, e1,
                  errors.data());
        for (int k = 0; k < count; ++k) {
          // This break leaves only the innermost loop; the outer loops test the cancel byte again.
          if (grid.cancelPerPicture3Yaw && isCancelled(cancel)) break;
          if (errors[k] < kept) {
            kept = errors[k];
            *fovOut = fov;
            *o2 = {j * step, 0, 0};
            *o3 = {(from + k) * step, 0, 0};
          }
        }
      }
      // The coarse pass reports 0 to 25.
      report(progress, user,
             truncToInt(25 * (fov - fovRange.first) / (fovRange.bound - fovRange.first)));
    }
  }

  // Fine: small windows around the coarse result; a candidate must beat it.
  if (!isCancelled(cancel)) {
    const double f = *fovOut * kRadToDegSearch;
    const double y2 = o2->yaw * kRadToDegSearch;
    const double y3 = o3->yaw * kRadToDegSearch;
    const RynSearchRange fovRange =
        forceLens ? rangeInRadians(lensFov, lensFov + 0.1, 1)
                  : rangeInRadians(f - grid.fineFovHalf, f + grid.fineFovHalf, grid.fineFovStep);
    // The fine yaws run 2 degrees either side of the coarse result by 1 degree.
    const AngleValues yaws2 = angleRangeByIndex(rangeInRadians(y2 - 2, y2 + 2, 1));
    const AngleValues yaws3 = angleRangeByIndex(rangeInRadians(y3 - 2, y3 + 2, 1));
    const AngleValues rolls = angleRangeByIndex(
        findRoll ? rangeInRadians(-grid.rollHalf, grid.rollHalf, grid.rollStep)
                 : rangeInRadians(0, 0.1, 1));
    const AngleValues pitches = angleRangeByIndex(
        findPitch ? rangeInRadians(-3, 3, 0.5) : rangeInRadians(0, 0.1, 1));
    std::vector<double> errors(static_cast<size_t>(yaws3.size()));
    const int nRoll = rolls.size();

    int fi = 0;
    for (const double fov : fovValues(fovRange)) {
      if (isCancelled(cancel)) break;
      rays.compute(RayLaw(cx, cy, radius, fov), lists);
      // The last fov step may end short of the bound; span is the width left, used to share
      // progress among the rolls.
      const double span = fov + fovRange.step > fovRange.bound ? fovRange.bound - fov
                                                                : fovRange.step;
      // Rolls are the outer loops so each rolled set is reused. The work per fov grows as rolls² ×
      // pitches² × yaws2, with yaws3 scored in batches.
      for (int r2 = 0; r2 < nRoll; ++r2) {
        rollRays(rays.picture2, rolls.sc[r2], rolled2);
        for (int r3 = 0; r3 < nRoll; ++r3) {
          if (isCancelled(cancel)) break;
          rollRays(rays.picture3, rolls.sc[r3], rolled3);
          for (int p2 = 0; p2 < pitches.size(); ++p2) {
            pitchRays(rolled2, pitches.sc[p2], pitched2);
            for (int p3 = 0; p3 < pitches.size(); ++p3) {
              pitchRays(rolled3, pitches.sc[p3], pitched3);
              for (int k2 = 0; k2 < yaws2.size(); ++k2) {
                yawRays(pitched2, yaws2.sc[k2], turned2);
                const double e1 = sumPairErrors(rays.set1Picture1, turned2, 0, n1);
                rays.meetTurnedPicture2(turned2);
                yawErrors(pitched3, 0, m3, rays.references3, 0, yaws3.sc.data(), yaws3.size(),
                          e1, errors.data());
                for (int k3 = 0; k3 < yaws3.size(); ++k3) {
                  if (errors[k3] < kept) {
                    kept = errors[k3];
                    *fovOut = fovRange.first + fi * fovRange.step;
                    *o2 = {yaws2.value[k2], pitches.value[p2], rolls.value[r2]};
                    *o3 = {yaws3.value[k3], pitches.value[p3], rolls.value[r3]};
                  }
                }
              }
            }
          }
        }
        // Reports 25 to 100, advancing with each roll of picture 2 within the current fov step.
        report(progress, user,
               truncToInt(25 + 75 * ((fov - fovRange.first) + r2 * span / nRoll) /
                                   (fovRange.bound - fovRange.first)));
      }
      ++fi;
    }
  }

  for (RynOrientation* o : {o2, o3}) {
    o->yaw *= kRadToDegSearch;
    o->pitch *= kRadToDegSearch;
    o->roll *= kRadToDegSearch;
  }
  *fovOut *= kRadToDegSearch;
}

}  // namespace

}  // namespace stitcherRyn

using namespace stitcherRyn;

extern "C" {

// Equidistant law with the one-degree coarse yaw grid.
void getBestParameters3FE_STCRyn(double cx, double cy, double radius, int /*W*/, int /*H*/,
                                 const double* set1Picture1, int set1Count,
                                 const double* set1Picture2, int set1Count2,
                                 const double* set2Picture2, int set2Count,
                                 const double* set2Picture3, int set2Count2,
                                 const double* set3Picture3, int set3Count,
                                 const double* set3Picture1, int set3Count2, int forceLens,
                                 double lensFov, int findPitch, int findRoll, double* fovOut,
                                 RynOrientation* orientation2Out, RynOrientation* orientation3Out,
                                 ProgressCallback progress, void* user,
                                 const unsigned char* cancel) {
  const PointList lists[6] = {{set1Picture1, set1Count}, {set1Picture2, set1Count2},
                              {set2Picture2, set2Count}, {set2Picture3, set2Count2},
                              {set3Picture3, set3Count}, {set3Picture1, set3Count2}};
  searchThreeShots<EquidistantRays>(kEquidistantGrid, cx, cy, radius, lists, flagSet(forceLens),
                                    lensFov, flagSet(findPitch), flagSet(findRoll), fovOut,
                                    orientation2Out, orientation3Out, progress, user, cancel);
}

// Converter law with the 0.1-degree grid and fixed yaw windows for pictures 2 and 3.
void getBestParameters3FER_STCRyn(double cx, double cy, double radius, int /*W*/, int /*H*/,
                                  const double* set1Picture1, int set1Count,
                                  const double* set1Picture2, int set1Count2,
                                  const double* set2Picture2, int set2Count,
                                  const double* set2Picture3, int set2Count2,
                                  const double* set3Picture3, int set3Count,
                                  const double* set3Picture1, int set3Count2, int forceLens,
                                  double lensFov, int findPitch, int findRoll, double* fovOut,
                                  RynOrientation* orientation2Out,
                                  RynOrientation* orientation3Out, ProgressCallback progress,
                                  void* user, const unsigned char* cancel) {
  const PointList lists[6] = {{set1Picture1, set1Count}, {set1Picture2, set1Count2},
                              {set2Picture2, set2Count}, {set2Picture3, set2Count2},
                              {set3Picture3, set3Count}, {set3Picture1, set3Count2}};
  searchThreeShots<ConverterRays>(kConverterGrid, cx, cy, radius, lists, flagSet(forceLens),
                                  lensFov, flagSet(findPitch), flagSet(findRoll), fovOut,
                                  orientation2Out, orientation3Out, progress, user, cancel);
}

}  // extern "C"
