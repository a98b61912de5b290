// Fisheye row chain search: for each field of view the pictures of a row are
// placed one after another, each in a window one way from the previous one;
// a second pass repeats the chain at the best field of view after levelling.
#include "fisheye_search.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace stitcherRyn {

namespace {

// The numbers that set the two row searches apart: angle grid, fov range, yaw window, pitch and
// roll widths and how progress is split.
struct RowGrid {
  double step;                      // degrees per grid index
  // step times stepsPerTurn is 360 degrees in both grids (0.25 × 1440, 0.125 × 2880), so the sine
  // table spans one turn.
  int stepsPerTurn;
  double fovFirst, fovBound, fovStep;
  bool yawWindowFromFov;            // window as fractions of the field of view, else degrees
  // With yawWindowFromFov the window is yawFrom·fov to yawTo·fov past the previous yaw; e.g. fov
  // 180 degrees gives 36 to 162 degrees. Otherwise it is yawFrom to yawTo degrees.
  double yawFrom, yawTo;
  double pitchHalf, rollHalf;       // degrees either side when searched
  int pass1Progress;                // pass 1 reports 0 up to this
  // Pass 2 reports only when set; the equidistant grid reports 0 to 95 in pass 1, then 100.
  bool pass2Progress;               // pass 2 reports 50 up to 100
};

constexpr RowGrid kEquidistantRow{0.25, 1440, 130, 190, 0.25, true, 0.2, 0.9, 1, 1, 95, false};
constexpr RowGrid kConverterRow{0.125, 2880, 175, 185, 0.125, false, 100, 140, 2, 2, 50, true};

// One picture of the chain: its angles (radians) and their sines and cosines,
// from the one-turn tables where the angle lies on the grid.
struct ChainEntry {
  double yaw = 0, pitch = 0, roll = 0;
  SinCos yawSc{1, 0}, pitchSc{1, 0}, rollSc{1, 0};

  // Computes sines and cosines directly, for angles off the grid such as the levelling roll.
  static ChainEntry direct(double yaw, double pitch, double roll) {
    return {yaw, pitch, roll, sinCosOf(yaw), sinCosOf(pitch), sinCosOf(roll)};
  }
};

// Holds a one-turn sine table, the chain of pairCount + 1 pictures and each pair's best error.
// searchChain walks the pairs in order; each placement starts from the previous chain entry, so
// chain_[0] must be set before a call. grid_ is a reference, so the grid must outlive the search.
template <class RayLaw>
class RowSearch {
 public:
  RowSearch(const RowGrid& grid, double cx, double cy, double radius,
            const RynPicturePairPoints* pairs, int pairCount, bool full360, bool findPitch,
            bool findRoll, ProgressCallback progress, void* user)
      : grid_(grid), cx_(cx), cy_(cy), radius_(radius), pairs_(pairs), pairCount_(pairCount),
        full360_(full360), findPitch_(findPitch), findRoll_(findRoll), progress_(progress),
        user_(user), g_(grid.step * kDegToRadSearch), table_(grid.stepsPerTurn),
        chain_(static_cast<size_t>(pairCount) + 1), pairErrors_(pairCount) {
    // table_[k] holds the angle k·g; sinCos wraps any index into it.
    for (int k = 0; k < grid.stepsPerTurn; ++k) table_[k] = sinCosOf(k * g_);
  }

  // Returned by reference so searchRow can reset chain_[0] between passes.
  std::vector<ChainEntry>& chain() { return chain_; }
  const std::vector<double>& pairErrors() const { return pairErrors_; }

  // Places every picture after the first for one field of view; returns the
  // sum of the pairs' best errors. reportPass2 asks for the second pass's reports.
  double searchChain(double fov, bool reportPass2) {
    const RayLaw law(cx_, cy_, radius_, fov);
    double total = 0.0;
    // Order matters: pair i's reference rays are placed with chain_[i], which pair i - 1 wrote.
    for (int i = 0; i < pairCount_; ++i) {
      const RynPicturePairPoints& pair = pairs_[i];
      const size_t n = static_cast<size_t>(std::max(pair.count, 0));
      // Buffers are resized per pair because pairs may have different counts.
      for (Rays* r : {&reference_, &candidate_, &rolled_, &pitched_}) r->resize(n);
      raysOf(law, pair.points, static_cast<int>(n), reference_);
      const ChainEntry& from = chain_[i];
      // The reference rays are turned in place into picture i's found orientation.
      placeRays(reference_, from.yawSc, from.pitchSc, from.rollSc, reference_);
      raysOf(law, pair.nextPoints, static_cast<int>(n), candidate_);

      const double yawLow = from.yaw + (grid_.yawWindowFromFov ? grid_.yawFrom * fov
                                                               : grid_.yawFrom * kDegToRadSearch);
      const double yawHigh = from.yaw + (grid_.yawWindowFromFov ? grid_.yawTo * fov
                                                                : grid_.yawTo * kDegToRadSearch);
      // Angles become grid indices; e.g. equidistant at fov 180 degrees from yaw 0: 36 / 0.25 →
      // 144 up to 162 / 0.25 → 648.
      const int yawFirst = index(yawLow), yawLast = index(yawHigh);
      yaws_.clear();
      // Indices past one turn or below zero reuse the table through sinCos.
      for (int k = yawFirst; k <= yawLast; ++k) yaws_.push_back(sinCos(k));
      errors_.resize(yaws_.size());

      // If no error falls below 10000, chain_[i + 1] is left as it was.
      double best = 10000.0;
      // With full360 the last pair leads back to picture 0, stored as entry pairCount.
      const bool closing = full360_ && i == pairCount_ - 1;
      if (closing) {
        // Picture 0 met again: only its yaw is searched.
        yawErrors(candidate_, 0, n, reference_, 0, yaws_.data(), static_cast<int>(yaws_.size()),
                  0.0, errors_.data());
        for (int k = yawFirst; k <= yawLast; ++k) {
          if (errors_[k - yawFirst] < best) {
            best = errors_[k - yawFirst];
            chain_[i + 1] = entryAt(k, 0, 0);
          }
          if (reportPass2) reportChainStep(i, k, yawFirst, yawLast);
        }
      } else {
        const double pitchHalf = grid_.pitchHalf * kDegToRadSearch;
        const double rollHalf = grid_.rollHalf * kDegToRadSearch;
        // When not searched, the window is one grid step at most, because 0.01 degrees is below g.
        const double unsearched = 0.01 * kDegToRadSearch;
        const int pitchFirst = index(findPitch_ ? from.pitch - pitchHalf : from.pitch);
        const int pitchLast = index(findPitch_ ? from.pitch + pitchHalf : from.pitch + unsearched);
        const int rollFirst = index(findRoll_ ? from.roll - rollHalf : from.roll);
        const int rollLast = index(findRoll_ ? from.roll + rollHalf : from.roll + unsearched);
        // Roll is the outer loop, so each rolled set is reused for every pitch.
        for (int kr = rollFirst; kr <= rollLast; ++kr) {
          rollRays(candidate_, sinCos(kr), rolled_);
          for (int kp = pitchFirst; kp <= pitchLast; ++kp) {
            pitchRays(rolled_, sinCos(kp), pitched_);
            yawErrors(pitched_, 0, n, reference_, 0, yaws_.data(),
                      static_cast<int>(yaws_.size()), 0.0, errors_.data());
            for (int k = yawFirst; k <= yawLast; ++k) {
              if (errors_[k - yawFirst] < best) {
                best = errors_[k - yawFirst];
                chain_[i + 1] = entryAt(k, kp, kr);
              }
            }
          }
          if (reportPass2) reportChainStep(i, kr, rollFirst, rollLast);
        }
      }
      // Kept per pair so searchRow can drop the worst.
      pairErrors_[i] = best;
      total += best;
    }
    return total;
  }

 private:
  // An angle to its grid index: truncate(a / g + 0.5), negative angles alike.
  int index(double a) const { return truncToInt(a / g_ + 0.5); }

  SinCos sinCos(int k) const {
    // Negative indices wrap forward; e.g. k = -4 with 1440 steps gives m = -4, so entry 1436.
    const int m = k % grid_.stepsPerTurn;
    return table_[m < 0 ? m + grid_.stepsPerTurn : m];
  }

  ChainEntry entryAt(int ky, int kp, int kr) const {
    // The angles are k·g without wrapping, so a yaw may pass 2π or be negative.
    return {ky * g_, kp * g_, kr * g_, sinCos(ky), sinCos(kp), sinCos(kr)};
  }

  // Each pair gets 50 / pairCount points; e.g. 4 pairs, pair 1, halfway: share 12, within 6,
  // report 50 + 12 + 6 = 68.
  void reportChainStep(int pair, int k, int first, int last) {
    const int share = 50 / pairCount_;
    const int within = last == first ? 0 : share * (k - first) / (last - first);
    report(progress_, user_, 50 + 50 * pair / pairCount_ + within);
  }

  const RowGrid& grid_;
  double cx_, cy_, radius_;
  const RynPicturePairPoints* pairs_;
  int pairCount_;
  bool full360_, findPitch_, findRoll_;
  ProgressCallback progress_;
  void* user_;
  double g_;
  std::vector<SinCos> table_;
  std::vector<ChainEntry> chain_;
  std::vector<double> pairErrors_;
  Rays reference_, candidate_, rolled_, pitched_;
  std::vector<SinCos> yaws_;
  std::vector<double> errors_;
};

// Pass 1 runs the chain at each field of view and keeps the fov with the lowest trimmed score.
// Pass 2 levels picture 0 and reruns the chain at that fov. Outputs are in degrees: fovOut, n
// orientations and the closing yaw. They are written only when pass 1 recorded a score.
template <class RayLaw>
double searchRow(const RowGrid& grid, double cx, double cy, double radius,
                 const RynPicturePairPoints* pairs, int n, bool full360, double* fovOut,
                 RynOrientation* orientationsOut, bool forceLens, double lensFov, bool findPitch,
                 bool findRoll, double* closingYawOut, ProgressCallback progress, void* user,
                 const unsigned char* cancel) {
  cancel = cancelOrNever(cancel);
  // With full360 there are n pairs, the last closing the loop; otherwise n - 1.
  const int pairCount = full360 ? n : n - 1;
  // A row needs two pictures; with no pair there is nothing to search or level.
  if (pairCount < 1) return 10000.0;
  RowSearch<RayLaw> search(grid, cx, cy, radius, pairs, pairCount, full360, findPitch, findRoll,
                           progress, user);
  std::vector<ChainEntry>& chain = search.chain();

  // A forced lens searches lensFov to lensFov + 0.125 with step 0.25, narrower than one step.
  const RynSearchRange fovRange =
      forceLens ? rangeInRadians(lensFov, lensFov + 0.125, 0.25)
                : rangeInRadians(grid.fovFirst, grid.fovBound, grid.fovStep);
  double kept = 10000.0;
  double keptFov = 0.0;
  bool recorded = false;
  // e.g. 5 pairs drop the 3 worst and keep 2; 2 pairs drop 1; a single pair drops none because of
  // the pairCount check.
  const int dropped = roundHalfAway(0.6 * pairCount);
  std::vector<double> sorted;
  for (const double fov : fovValues(fovRange, true)) {
    if (isCancelled(cancel)) break;
    double total = search.searchChain(fov, false);
    // The worst pairs are left out, so that a few bad matches cannot steer
    // the field of view.
    if (pairCount > 1) {
      sorted = search.pairErrors();
      std::sort(sorted.begin(), sorted.end(), std::greater<double>());
      for (int d = 0; d < dropped; ++d) total -= sorted[d];
    }
    // Dividing by fov squared lets different fields of view be compared.
    const double score = total / (fov * fov);
    if (score < kept) {
      kept = score;
      keptFov = fov;
      recorded = true;
    }
    report(progress, user,
           truncToInt(grid.pass1Progress * (fov - fovRange.first) /
                      (fovRange.bound - fovRange.first)));
  }
  // Reached after a cancel before the first fov, or when no trimmed score fell below 10000;
  // nothing is written.
  if (!recorded) return kept;

  // Levelling: tilt the row so that the pitch it drifted into by the
  // next-to-last picture is taken out.
  if (!full360) {
    // Uses the next-to-last picture's entry, chain[n - 2]; a negative yaw is moved up one turn.
    const ChainEntry& m = chain[pairCount - 1];
    const double y = m.yaw < 0 ? m.yaw + 2 * kPi : m.yaw;
    // e.g. pitch 0.05 rad at yaw π gives roll -atan2(0.05, π) ≈ -0.0159 rad for picture 0.
    chain[0] = ChainEntry::direct(0, 0, -std::atan2(m.pitch, y));
  } else {
    chain[0] = ChainEntry::direct(0, 0, 0);
  }

  // Rebuilds every later entry from the new chain[0]; this score keeps all pairs, with none
  // dropped.
  const double total = search.searchChain(keptFov, grid.pass2Progress);
  const double score = total / (keptFov * keptFov);
  report(progress, user, 100);

  *fovOut = keptFov * kRadToDegSearch;
  // orientationsOut must hold n entries.
  for (int i = 0; i < n; ++i) {
    orientationsOut[i] = {chain[i].yaw * kRadToDegSearch, chain[i].pitch * kRadToDegSearch,
                          chain[i].roll * kRadToDegSearch};
  }
  *closingYawOut = (full360 ? chain[n].yaw : chain[n - 1].yaw) * kRadToDegSearch;
  return score;
}

}  // namespace

}  // namespace stitcherRyn

using namespace stitcherRyn;

extern "C" {

// Equidistant law with its row grid.
double getBestParametersFEOneSense_STCRyn(double cx, double cy, double radius, int /*W*/,
                                          int /*H*/, const RynPicturePairPoints* pairs, int n,
                                          int full360, double* fovOut,
                                          RynOrientation* orientationsOut, int forceLens,
                                          double lensFov, int findPitch, int findRoll,
                                          double* closingYawOut, ProgressCallback progress,
                                          void* user, const unsigned char* cancel) {
  return searchRow<EquidistantRays>(kEquidistantRow, cx, cy, radius, pairs, n, flagSet(full360),
                                    fovOut, orientationsOut, flagSet(forceLens), lensFov,
                                    flagSet(findPitch), flagSet(findRoll), closingYawOut,
                                    progress, user, cancel);
}

// Converter law with its finer row grid.
double getBestParametersFEROneSense_STCRyn(double cx, double cy, double radius, int /*W*/,
                                           int /*H*/, const RynPicturePairPoints* pairs, int n,
                                           int full360, double* fovOut,
                                           RynOrientation* orientationsOut, int forceLens,
                                           double lensFov, int findPitch, int findRoll,
                                           double* closingYawOut, ProgressCallback progress,
                                           void* user, const unsigned char* cancel) {
  return searchRow<ConverterRays>(kConverterRow, cx, cy, radius, pairs, n, flagSet(full360),
                                  fovOut, orientationsOut, flagSet(forceLens), lensFov,
                                  flagSet(findPitch), flagSet(findRoll), closingYawOut, progress,
                                  user, cancel);
}

}  // extern "C"
