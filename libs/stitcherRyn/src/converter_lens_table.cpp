#include "converter_lens_table.h"

#include "converter_lens.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace stitcherRyn {

namespace {

constexpr double kEmpty = 1000000.0;
// The law is sampled from 0 every 2e-6 degrees while the angle stays below
// 92.5 degrees, a little past the law's maximum near 92.15 degrees, each angle
// the previous one plus the step.
constexpr double kStep = 3.490658503988659e-08;
constexpr double kEnd = 1.6144295580947547;

double g_angle[kConverterLensTableSize];
double g_residual[kConverterLensTableSize];
bool g_built = false;

// The sampled angles, each the rounded sum of the previous one and the step.
// Inside one binade the rounding adds the same amount at every sum once the
// sequence has settled, so the samples form a few dozen arithmetic runs and
// any sample can be had without adding up the ones before it.
class SampleAngles {
 public:
  SampleAngles() {
    runs_.push_back({0, 0.0, 0.0});
    long k = 0;
    double theta = 0.0;
    for (;;) {
      const double a = theta + kStep;
      if (!(a < kEnd)) break;
      const double b = a + kStep;
      const double c = b + kStep;
      int e = 0;
      std::frexp(a, &e);
      const double binadeEnd = std::ldexp(1.0, e);
      long n = 1;
      double d = 0.0;
      if (b - a == c - b && c < binadeEnd) {
        d = b - a;
        // Sample j of the run is a + j d while its predecessor's sum stays in
        // the binade; a + j d itself is exact there.
        auto valid = [&](long count) {
          const double last = a + static_cast<double>(count - 1) * d;
          const double beforeLast = a + static_cast<double>(count - 2) * d;
          return last < kEnd && (count < 2 || beforeLast + kStep < binadeEnd);
        };
        n = std::max(1L, static_cast<long>((std::min(binadeEnd, kEnd) - a) / d));
        while (n > 1 && !valid(n)) --n;
        while (valid(n + 1)) ++n;
      }
      runs_.push_back({k + 1, a, d});
      k += n;
      theta = a + static_cast<double>(n - 1) * d;
    }
    total_ = k + 1;
  }

  long total() const { return total_; }

  double at(long k) const {
    const auto it = std::upper_bound(runs_.begin(), runs_.end(), k,
                                     [](long key, const Run& r) { return key < r.k0; });
    const Run& r = *(it - 1);
    return r.theta0 + static_cast<double>(k - r.k0) * r.d;
  }

 private:
  struct Run {
    long k0;
    double theta0;
    double d;
  };
  std::vector<Run> runs_;
  long total_ = 0;
};

// Entry i keeps the angle whose scaled radius x lies nearest to i, the first
// of equal residuals staying.
inline void keepIfNearer(int i, double x, double theta) {
  const double e = std::fabs(x - i);
  if (e < g_residual[i]) {
    g_residual[i] = e;
    g_angle[i] = theta;
  }
}

// The literal rule for a sample whose radius rounds to onlyFrom or beyond.
inline void offer(double theta, int onlyFrom) {
  const double x = kConverterLens(theta) * kConverterLensTableScale;
  const int i = roundHalfAway(x);
  if (i >= onlyFrom) keepIfNearer(i, x, theta);
}

}  // namespace

void buildConverterLensTable() {
  if (g_built) return;
  g_built = true;

  for (double& r : g_residual) r = kEmpty;
  const ConverterLensPolynomial law = kConverterLens;
  const SampleAngles samples;

  // Up to index kSweepFrom the law climbs, so the samples that round to one
  // index form a single run in which the residual falls and rises again: only
  // the few samples around the index's own angle can win. Beyond it the law
  // flattens, passes its maximum and falls back over indices it has reached
  // once (from about 98,530 on), so there every sample is offered in order,
  // as a full sweep would.
  constexpr int kSweepFrom = 98500;
  double target = 0.0;  // the angle whose radius is index i, by Newton steps from the last one
  long sweepStart = 0;
  for (int i = 0; i < kSweepFrom; ++i) {
    const double q = i / kConverterLensTableScale;
    for (int n = 0; n < 3; ++n) {
      const double slope = law.c1 + (2.0 * law.c2 + 3.0 * law.c3 * target) * target;
      target -= (law(target) - q) / slope;
    }
    const long centre = std::lround(target / kStep);
    for (long k = std::max(0L, centre - 3); k <= centre + 3 && k < samples.total(); ++k) {
      const double theta = samples.at(k);
      const double x = law(theta) * kConverterLensTableScale;
      if (roundHalfAway(x) == i) keepIfNearer(i, x, theta);
    }
    // Samples before the last index's own angle lie below index kSweepFrom.
    sweepStart = std::max(0L, centre - 3);
  }

  for (double theta = samples.at(sweepStart); theta < kEnd; theta += kStep) {
    offer(theta, kSweepFrom);
  }

  // Radii no sample reached take the angle of the nearest filled entry below.
  double previous = 0.0;
  for (int i = 0; i < kConverterLensTableSize; ++i) {
    if (g_residual[i] == kEmpty) {
      g_angle[i] = previous;
    } else {
      previous = g_angle[i];
    }
  }
}

double converterLensAngle(double q) {
  const double index = q * kConverterLensTableScale + 0.5;
  if (!(index < kConverterLensTableSize)) return g_angle[kConverterLensTableSize - 1];
  return g_angle[static_cast<int>(index)];
}

const double* converterLensAngles() { return g_angle; }
bool converterLensTableBuilt() { return g_built; }

void clearConverterLensTableForTest() {
  std::memset(g_angle, 0, sizeof g_angle);
  std::memset(g_residual, 0, sizeof g_residual);
  g_built = false;
}

}  // namespace stitcherRyn
