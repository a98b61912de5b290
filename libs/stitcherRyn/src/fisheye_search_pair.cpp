// Two-picture fisheye search: one exhaustive grid over the field of view and
// the second picture's yaw, pitch and roll, keeping the candidate whose matched
// pairs land closest together on the unit sphere.
#include "fisheye_search.h"
#include "fisheye_search_pair.h"

#include <algorithm>
#include <vector>

namespace stitcherRyn {

// Gets its result by exhaustive search: for each field of view it places list1's rays with o1 and
// list2's with o2 as fixed references, then turns the candidate rays by every roll, pitch and yaw.
// A score is the error over fov squared, in radians. fovOut and anglesOut are written only when a
// score beats the kept one, so if none does they keep the caller's values.
double searchPairParameters(double cx, double cy, double radius, const double* list1, int count1,
                            const RynOrientation& o1, const double* list2, int count2,
                            const RynOrientation& o2, const RynSearchRange& fovRange,
                            const RynSearchRange& yawRange, const RynSearchRange& pitchRange,
                            const RynSearchRange& rollRange, const double* candidates,
                            double* fovOut, double* anglesOut, ProgressCallback progress,
                            void* user, const unsigned char* cancel) {
  cancel = cancelOrNever(cancel);
  // Negative counts count as zero; e.g. count1 = 5 and count2 = -1 give n = 5 candidate points.
  const int n1 = std::max(count1, 0);
  const int n2 = std::max(count2, 0);
  const size_t n = static_cast<size_t>(n1) + n2;

  // The angle tables do not depend on the field of view, so they are built once outside the fov
  // loop.
  const AngleValues rolls = angleRangeByAddition(rollRange);
  const AngleValues pitches = angleRangeByAddition(pitchRange);
  const AngleValues yaws = angleRangeByAddition(yawRange);
  const SinCos yaw1 = sinCosOf(o1.yaw), pitch1 = sinCosOf(o1.pitch), roll1 = sinCosOf(o1.roll);
  const SinCos yaw2 = sinCosOf(o2.yaw), pitch2 = sinCosOf(o2.pitch), roll2 = sinCosOf(o2.roll);

  Rays raw, references, unplaced, rolled, pitched;
  // Every buffer holds n rays; references keeps list1's rays in [0, n1) and list2's in [n1, n),
  // the same split the candidate list uses.
  for (Rays* r : {&raw, &references, &unplaced, &rolled, &pitched}) r->resize(n);
  std::vector<double> errors(static_cast<size_t>(yaws.size()));

  // The starting score is 4 n squared; with n = 0 it is 0, which only a negative score could
  // replace.
  double kept = 4.0 * static_cast<double>(n) * static_cast<double>(n);
  for (const double fov : fovValues(fovRange)) {
    if (isCancelled(cancel)) break;
    const EquidistantRays law(cx, cy, radius, fov);
    // Both lists share raw: list2's rays start at offset n1, so each slice can be placed with its
    // own orientation.
    raysOf(law, list1, n1, raw, 0);
    raysOf(law, list2, n2, raw, n1);
    placeRays(raw, yaw1, pitch1, roll1, references, 0, n1);
    placeRays(raw, yaw2, pitch2, roll2, references, n1, n);
    // The candidates are read as n points, so that list must hold at least count1 + count2 points.
    raysOf(law, candidates, static_cast<int>(n), unplaced);

    // Scores are compared across fields of view as error over fov squared; e.g. error 0.5 at fov
    // 3.0 rad scores 0.5 / 9 ≈ 0.056.
    const double fov2 = fov * fov;
    for (int r = 0; r < rolls.size(); ++r) {
      // Roll is applied once per roll value and reused for every pitch; pitch once per pair and
      // reused for every yaw, which yawErrors scores in one batch.
      rollRays(unplaced, rolls.sc[r], rolled);
      for (int p = 0; p < pitches.size(); ++p) {
        pitchRays(rolled, pitches.sc[p], pitched);
        yawErrors(pitched, 0, n, references, 0, yaws.sc.data(), yaws.size(), 0.0,
                  errors.data());
        // Of equal scores the first in loop order stays.
        for (int y = 0; y < yaws.size(); ++y) {
          const double score = errors[y] / fov2;
          if (score < kept) {
            kept = score;
            *fovOut = fov;
            // Angles are written in radians from the tables' values.
            anglesOut[0] = yaws.value[y];
            anglesOut[1] = pitches.value[p];
            anglesOut[2] = rolls.value[r];
          }
        }
      }
    }
    // Percent of the fov range done; e.g. range 175 to 200 degrees at fov 187.5 gives 50,
    // truncated toward zero.
    report(progress, user,
           truncToInt(100 * (fov - fovRange.first) / (fovRange.bound - fovRange.first)));
  }
  // Sent even when a cancel stopped the loop early.
  report(progress, user, 100);
  // If no candidate won, this is still 4 n squared.
  return kept;
}

}  // namespace stitcherRyn

using namespace stitcherRyn;

extern "C" {

// Fixed references: the first picture's A1 and B1 lists, both at the origin. Candidates: the
// second picture's A2 then B2 points. The incoming orientationOut angles are kept if nothing beats
// the start score. Ranges are given in degrees, and results come back in degrees. W and H are not
// read.
double getBestParameters2FE_STCRyn(double cx, double cy, double radius, int /*W*/, int /*H*/,
                                   const double* pointsA1, int countA, const double* pointsA2,
                                   int countA2, const double* pointsB2, int countB2,
                                   const double* pointsB1, int countB, int forceLens,
                                   double lensFov, int findPitch, int findRoll, double* fovOut,
                                   RynOrientation* orientationOut, ProgressCallback progress,
                                   void* user, const unsigned char* cancel) {
  // The second picture's points of both sets in one list. The search reads as
  // many entries as the first picture's two counts make; a shorter list is
  // padded rather than read past its end.
  const size_t a2 = static_cast<size_t>(std::max(countA2, 0));
  const size_t b2 = static_cast<size_t>(std::max(countB2, 0));
  const size_t searched = static_cast<size_t>(std::max(countA, 0)) + std::max(countB, 0);
  // Zero-filled and sized for whichever is larger; e.g. countA 10 and countB 8 with countA2 10 and
  // countB2 6 give 36 doubles, the last four 0.
  std::vector<double> picture2(2 * std::max(a2 + b2, searched), 0.0);
  std::copy(pointsA2, pointsA2 + 2 * a2, picture2.begin());
  // B2 follows A2 at offset 2 * a2, two doubles per point.
  std::copy(pointsB2, pointsB2 + 2 * b2, picture2.begin() + 2 * a2);

  // With a forced lens the range runs from lensFov to lensFov + 0.1 with step 1, narrower than one
  // step; otherwise 175 to 200 degrees by 0.25.
  const RynSearchRange fov = flagSet(forceLens) ? rangeInRadians(lensFov, lensFov + 0.1, 1)
                                                : rangeInRadians(175, 200, 0.25);
  // Yaw is searched from 160 to 200 degrees, about 180 degrees either way by 20.
  const RynSearchRange yaw = rangeInRadians(160, 200, 0.5);
  // An unsearched angle gets the range 0 to 0.1 with step 1, narrower than one step.
  const RynSearchRange pitch =
      flagSet(findPitch) ? rangeInRadians(-3, 3, 0.5) : rangeInRadians(0, 0.1, 1);
  const RynSearchRange roll =
      flagSet(findRoll) ? rangeInRadians(-5, 5, 0.5) : rangeInRadians(0, 0.1, 1);

  const RynOrientation origin{0, 0, 0};
  double angles[3] = {orientationOut->yaw, orientationOut->pitch, orientationOut->roll};
  const double score = searchPairParameters(cx, cy, radius, pointsA1, countA, origin, pointsB1,
                                            countB, origin, fov, yaw, pitch, roll,
                                            picture2.data(), fovOut, angles, progress, user,
                                            cancel);
  // The search works in radians; the outputs are scaled to degrees here.
  orientationOut->yaw = angles[0] * kRadToDegSearch;
  orientationOut->pitch = angles[1] * kRadToDegSearch;
  orientationOut->roll = angles[2] * kRadToDegSearch;
  *fovOut *= kRadToDegSearch;
  return score;
}

// Runs the pair search with list1 only (list2 empty). It covers wide fixed ranges, with no
// progress or cancel. Only the score per point is returned; the found fov and angles are dropped.
double getScoreTwoFEOneSense_STCRyn(double cx, double cy, double radius, int /*W*/, int /*H*/,
                                    double /*unusedFov*/, const double* points1, int count,
                                    const double* points2, int /*unused*/) {
  const RynOrientation origin{0, 0, 0};
  double fov = 0;
  double angles[3] = {0, 0, 0};
  const double kept = searchPairParameters(
      cx, cy, radius, points1, count, origin, nullptr, 0, origin, rangeInRadians(110, 190, 1),
      rangeInRadians(20, 150, 1), rangeInRadians(-10, 10, 1), rangeInRadians(-6, 6, 1), points2,
      &fov, angles, nullptr, nullptr, nullptr);
  // Mean per point; e.g. a kept score of 2.4 over 12 points gives 0.2.
  return kept / count;
}

}  // extern "C"
