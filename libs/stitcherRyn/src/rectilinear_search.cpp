// Lens and orientation search for a row of ordinary photographs from matched
// point pairs, and the levelling of a row aligned by hand.
#include "rectilinear_model.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace stitcherRyn {
namespace {

inline double radToDeg(double rad) { return rad * 180.0 / kPi; }

// Every searched angle lives on a 0.25 degree grid whose sines and cosines
// come from one table of a full turn.
class AngleGrid {
 public:
  static constexpr int kTurn = 1440;

  AngleGrid() : step_(degToRad(0.25)), cos_(kTurn + 1), sin_(kTurn + 1) {
    for (int k = 0; k <= kTurn; ++k) {
      cos_[k] = std::cos(k * step_);
      sin_[k] = std::sin(k * step_);
    }
  }

  double step() const { return step_; }
  double value(int k) const { return k * step_; }
  // Nearest index, halves upwards, negative angles alike.
  int index(double rad) const { return static_cast<int>(std::floor(rad / step_ + 0.5)); }
  int steps(double rad) const { return roundHalfAway(rad / step_); }
  double cosOf(int k) const { return cos_[wrap(k)]; }
  double sinOf(int k) const { return sin_[wrap(k)]; }

  RectRotation rotation(int yaw, int pitch, int roll) const {
    return {cosOf(yaw), sinOf(yaw), cosOf(pitch), sinOf(pitch), cosOf(roll), sinOf(roll)};
  }

 private:
  static int wrap(int k) { return ((k % kTurn) + kTurn) % kTurn; }
  double step_;
  std::vector<double> cos_, sin_;
};

// Index range of one searched angle, both ends included.
struct IndexRange {
  int first, last, step;
};

// Orientation of a picture in the chain, in radians, with the rotation that
// places its rays in the world.
struct ChainEntry {
  double yaw = 0, pitch = 0, roll = 0;
  RectRotation rot{1, 0, 1, 0, 1, 0};
};

struct PairSearch {
  const AngleGrid& grid;
  int width, height;
  double focal;

  // Rays of the picture-i points placed in the world by picture i's entry.
  std::vector<WorldRay> targets(const double* points, int count, const ChainEntry& e) const {
    std::vector<WorldRay> out;
    out.reserve(count > 0 ? count : 0);
    for (int k = 0; k < count; ++k) {
      const CameraRay r = pixelRay(points[2 * k], points[2 * k + 1], width, height, focal);
      out.push_back(cameraToWorld(r.a, r.b, r.c, e.rot));
    }
    return out;
  }

  std::vector<CameraRay> candidates(const double* points, int count) const {
    std::vector<CameraRay> out;
    out.reserve(count > 0 ? count : 0);
    for (int k = 0; k < count; ++k)
      out.push_back(pixelRay(points[2 * k], points[2 * k + 1], width, height, focal));
    return out;
  }

  // Walks roll (outer), pitch and yaw (inner); a strictly smaller summed
  // squared distance wins, so the first of equal errors stays. All yaws of
  // one (roll, pitch) are scored side by side; each keeps its own sum in the
  // order of the points, so the errors are those of one candidate at a time.
  double search(const std::vector<WorldRay>& tgt, const std::vector<CameraRay>& cand,
                const IndexRange& roll, const IndexRange& pitch, const IndexRange& yaw,
                int* bestYaw, int* bestPitch, int* bestRoll) const {
    double best = 10000.0;
    std::vector<double> cy, sy, err;
    std::vector<int> yawIdx;
    for (int k = yaw.first; k <= yaw.last; k += yaw.step) {
      yawIdx.push_back(k);
      cy.push_back(grid.cosOf(k));
      sy.push_back(grid.sinOf(k));
    }
    const size_t ny = yawIdx.size();
    err.resize(ny);
    const size_t np = cand.size();
    std::vector<double> t1(np), t2(np);

    for (int kr = roll.first; kr <= roll.last; kr += roll.step) {
      const double cr = grid.cosOf(kr);
      const double sr = grid.sinOf(kr);
      for (size_t p = 0; p < np; ++p) {
        t1[p] = cand[p].a * cr + cand[p].b * sr;
        t2[p] = cand[p].b * cr - cand[p].a * sr;
      }
      for (int kp = pitch.first; kp <= pitch.last; kp += pitch.step) {
        const double cp = grid.cosOf(kp);
        const double sp = grid.sinOf(kp);
        std::fill(err.begin(), err.end(), 0.0);
        for (size_t p = 0; p < np; ++p) {
          const double u = t2[p] * cp + cand[p].c * sp;
          const double v = cand[p].c * cp - t2[p] * sp;
          const double a = t1[p];
          const WorldRay& T = tgt[p];
          const double du = u - T.u;
          const double du2 = du * du;
          double* e = err.data();
          const double* c = cy.data();
          const double* s = sy.data();
          for (size_t j = 0; j < ny; ++j) {
            const double d1 = (a * c[j] - v * s[j]) - T.w1;
            const double d3 = (v * c[j] + a * s[j]) - T.w2;
            e[j] = e[j] + ((d1 * d1 + du2) + d3 * d3);
          }
        }
        for (size_t j = 0; j < ny; ++j) {
          if (err[j] < best) {
            best = err[j];
            *bestYaw = yawIdx[j];
            *bestPitch = kp;
            *bestRoll = kr;
          }
        }
      }
    }
    return best;
  }
};

struct RowSearch {
  int width, height;
  const RynPicturePairPoints* pairs;
  int pictures;
  bool full360, findPitch, findRoll;
  AngleGrid grid;

  int pairCount() const { return full360 ? pictures : pictures - 1; }

  // One pass of the chain at field of view hf: picture 0 at (0, 0, roll0),
  // every next picture searched against its predecessor. chain receives
  // pictures + 1 entries (the last one is the first picture met again).
  std::vector<double> runChain(double hf, double roll0, std::vector<ChainEntry>& chain) const {
    const PairSearch ps{grid, width, height, width / (2.0 * std::tan(hf / 2.0))};
    chain.assign(static_cast<size_t>(pictures) + 1, ChainEntry{});
    chain[0].roll = roll0;
    chain[0].rot = RectRotation::fromRadians(0.0, 0.0, roll0);

    const int pairsN = pairCount();
    std::vector<double> bests;
    bests.reserve(pairsN > 0 ? pairsN : 0);
    for (int i = 0; i < pairsN; ++i) {
      const RynPicturePairPoints& pp = pairs[i];
      const ChainEntry& from = chain[i];
      const std::vector<WorldRay> tgt = ps.targets(pp.points, pp.count, from);
      const std::vector<CameraRay> cand = ps.candidates(pp.nextPoints, pp.count);
      const IndexRange yaw{grid.index(from.yaw + 0.2 * hf), grid.index(from.yaw + 0.9 * hf),
                           grid.steps(degToRad(0.5))};
      const bool closing = full360 && i == pairsN - 1;
      int ky = 0, kp = 0, kr = 0;
      double best;
      if (closing) {
        best = ps.search(tgt, cand, {0, 0, 1}, {0, 0, 1}, yaw, &ky, &kp, &kr);
      } else {
        best = ps.search(tgt, cand, window(from.roll, findRoll), window(from.pitch, findPitch),
                         yaw, &ky, &kp, &kr);
      }
      ChainEntry& to = chain[static_cast<size_t>(i) + 1];
      to.yaw = grid.value(ky);
      to.pitch = grid.value(kp);
      to.roll = grid.value(kr);
      to.rot = grid.rotation(ky, kp, kr);
      bests.push_back(best);
    }
    return bests;
  }

  // Three degrees either side in half-degree steps, or the predecessor's own
  // grid value when the angle is not searched.
  IndexRange window(double around, bool searched) const {
    if (searched) {
      return {grid.index(around - degToRad(3.0)), grid.index(around + degToRad(3.0)),
              grid.steps(degToRad(0.5))};
    }
    return {grid.index(around), grid.index(around + degToRad(0.01)), 1};
  }
};

double sum(const std::vector<double>& v) {
  double s = 0.0;
  for (double x : v) s += x;
  return s;
}

}  // namespace
}  // namespace stitcherRyn

using namespace stitcherRyn;

extern "C" {

double getBestParametersOR_STCRyn(int W, int H, const RynPicturePairPoints* pairs, int n,
                                  int full360, double* fovOut, RynOrientation* orientationsOut,
                                  int forceLens, double hfov, int findPitch, int findRoll,
                                  double* closingYawOut, ProgressCallback progress, void* user,
                                  const unsigned char* cancel) {
  if (n < 1) return 0.0;
  cancel = cancelOrNever(cancel);
  const RowSearch rs{W, H, pairs, n, flagSet(full360), flagSet(findPitch), flagSet(findRoll), {}};

  const double first = flagSet(forceLens) ? degToRad(hfov) : degToRad(25.0);
  const double last = flagSet(forceLens) ? degToRad(hfov + 0.125) : degToRad(110.0);
  const double step = degToRad(0.25);

  // Partial rows are judged by their best pairs: a few bad matches must not
  // pull the lens away from what most pairs agree on.
  const int pairsN = rs.pairCount();
  const int dropped = pairsN > 1 ? roundHalfAway(0.6 * pairsN) : 0;

  std::vector<ChainEntry> chain;
  double bestScore = 10000.0;
  // Stays at the first field of view if the search is cancelled before any.
  double bestFov = first;
  for (double hf = first; hf <= last; hf += step) {
    if (isCancelled(cancel)) break;
    std::vector<double> bests = rs.runChain(hf, 0.0, chain);
    double total = sum(bests);
    std::sort(bests.begin(), bests.end(), std::greater<double>());
    for (int i = 0; i < dropped && i < static_cast<int>(bests.size()); ++i) total -= bests[i];
    const double score = total / (hf * hf);
    if (score < bestScore) {
      bestScore = score;
      bestFov = hf;
    }
    report(progress, user, truncToInt(95.0 * (hf - first) / (last - first)));
  }

  std::vector<double> bests = rs.runChain(bestFov, 0.0, chain);
  if (!rs.full360) {
    // Turn the whole row about the first picture's axis so that its last
    // picture ends level with the first.
    const ChainEntry& lastPic = chain[static_cast<size_t>(n) - 1];
    double yawLast = lastPic.yaw;
    if (yawLast < 0) yawLast += 2.0 * kPi;
    const double roll0 = -std::atan2(lastPic.pitch, yawLast);
    bests = rs.runChain(bestFov, roll0, chain);
  }
  const double score = sum(bests) / (bestFov * bestFov);
  report(progress, user, 100);

  for (int i = 0; i < n; ++i) {
    orientationsOut[i] = RynOrientation{radToDeg(chain[i].yaw), radToDeg(chain[i].pitch),
                                        radToDeg(chain[i].roll)};
  }
  if (fovOut) *fovOut = radToDeg(bestFov);
  if (closingYawOut) {
    *closingYawOut = radToDeg(rs.full360 ? chain[static_cast<size_t>(n)].yaw
                                         : chain[static_cast<size_t>(n) - 1].yaw);
  }
  return score;
}

void rotateToLink_STCRyn(const RynOrientation* list, int n, RynOrientation* out) {
  if (n < 1 || !list || !out) return;
  const RynOrientation& firstO = list[0];
  const RynOrientation& lastO = list[n - 1];

  // Centre and middle of the right edge of a unit picture placed like the last entry.
  const double probe[4] = {0.5, 0.5, 1.0, 0.5};
  double lonLat[4];
  photoORToUnwrapPoints_STCRyn(1, 1, 90.0, lastO.yaw, lastO.pitch, lastO.roll, probe, 0, lonLat, 2);

  const double yaw = -degToRad(firstO.yaw);
  const double pitch = -degToRad(firstO.pitch);
  const double roll = -degToRad(firstO.roll);
  struct Back {
    double X3, Y3, Z2;
  } v[2];
  for (int i = 0; i < 2; ++i) {
    const double lon = lonLat[2 * i];
    const double lat = lonLat[2 * i + 1];
    const double X = std::sin(lon) * std::cos(lat);
    const double Y = std::sin(lat);
    const double Z = std::cos(lon) * std::cos(lat);
    const double Z1 = Z * std::cos(yaw) - X * std::sin(yaw);
    const double X1 = Z * std::sin(yaw) + X * std::cos(yaw);
    const double Z2 = Z1 * std::cos(pitch) - Y * std::sin(pitch);
    const double Y2 = Y * std::cos(pitch) + Z1 * std::sin(pitch);
    const double Y3 = Y2 * std::cos(roll) + X1 * std::sin(roll);
    const double X3 = X1 * std::cos(roll) - Y2 * std::sin(roll);
    v[i] = {X3, Y3, Z2};
  }

  double bestErr = 6.0;
  double bestA = 0.0, bestB = 0.0;
  for (int ia = 0; ia <= 60; ++ia) {
    const double a = degToRad((ia - 30) * 0.1);
    const double ca = std::cos(a), sa = std::sin(a);
    for (int ib = 0; ib <= 60; ++ib) {
      const double b = degToRad((ib - 30) * 0.1);
      const double cb = std::cos(b), sb = std::sin(b);
      double Xa[2], Yb[2], Zb[2];
      for (int i = 0; i < 2; ++i) {
        Xa[i] = v[i].X3 * ca - v[i].Y3 * sa;
        const double Ya = v[i].Y3 * ca + v[i].X3 * sa;
        Yb[i] = v[i].Z2 * sb + Ya * cb;
        Zb[i] = v[i].Z2 * cb - Ya * sb;
      }
      const double lonC = std::atan2(Xa[0], Zb[0]);
      const double latC = std::asin(std::clamp(Yb[0], -1.0, 1.0));
      const double Zr = std::cos(-lonC) * Zb[1] - std::sin(-lonC) * Xa[1];
      const double Xr = std::sin(-lonC) * Zb[1] + std::cos(-lonC) * Xa[1];
      const double Yr = Zr * std::sin(-latC) + std::cos(-latC) * Yb[1];
      const double rollR = std::atan2(Yr, Xr);
      const double err = std::max(std::fabs(a - rollR), std::fabs(b - latC));
      if (err < bestErr) {
        bestErr = err;
        bestA = a;
        bestB = b;
      }
    }
  }
  *out = RynOrientation{firstO.yaw, radToDeg(bestB), radToDeg(bestA)};
}

}  // extern "C"
