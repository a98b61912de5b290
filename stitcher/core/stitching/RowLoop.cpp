#include "core/stitching/RowLoop.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace ryn::stitcher {

namespace {

constexpr double kDegree = 3.141592653589793 / 180;

struct PlacedRay {
  double x, y, z;
};

// A camera ray (left, up, forward; unit length) turned into the world by an
// orientation in degrees: roll, then pitch, then yaw, as the projection
// library turns a picture's rays.
PlacedRay Place(const double* ray, const Orientation& o) {
  const double cr = std::cos(o.roll * kDegree), sr = std::sin(o.roll * kDegree);
  const double cp = std::cos(o.pitch * kDegree), sp = std::sin(o.pitch * kDegree);
  const double cy = std::cos(o.yaw * kDegree), sy = std::sin(o.yaw * kDegree);
  const double t1 = ray[0] * cr + ray[1] * sr, t2 = ray[1] * cr - ray[0] * sr;
  const double u = t2 * cp + ray[2] * sp, v = ray[2] * cp - t2 * sp;
  return {t1 * cy - v * sy, u, v * cy + t1 * sy};
}

// The fit only mends what the search left: an answer far from the
// search's is a fit that slid along what the matches cannot tell apart.
constexpr double kLargestChange = 10;

double SumOfSquares(const std::vector<double>& r) {
  double sum = 0;
  for (double v : r) sum += v * v;
  return sum;
}

// Gaussian elimination with partial pivoting.
bool Solve(std::vector<std::vector<double>> A, std::vector<double> b, std::vector<double>& x) {
  const std::size_t m = b.size();
  for (std::size_t c = 0; c < m; ++c) {
    std::size_t pivot = c;
    for (std::size_t r = c + 1; r < m; ++r)
      if (std::abs(A[r][c]) > std::abs(A[pivot][c])) pivot = r;
    if (std::abs(A[pivot][c]) < 1e-300) return false;
    std::swap(A[c], A[pivot]);
    std::swap(b[c], b[pivot]);
    for (std::size_t r = c + 1; r < m; ++r) {
      const double factor = A[r][c] / A[c][c];
      for (std::size_t k = c; k < m; ++k) A[r][k] -= factor * A[c][k];
      b[r] -= factor * b[c];
    }
  }
  x.assign(m, 0);
  for (std::size_t c = m; c-- > 0;) {
    double sum = b[c];
    for (std::size_t k = c + 1; k < m; ++k) sum -= A[c][k] * x[k];
    x[c] = sum / A[c][c];
  }
  return true;
}

}  // namespace

RowLoop::RowLoop(int W, int H, double hfov, const std::vector<RynPicturePairPoints>& records, bool pitch, bool roll)
    : pitch_(pitch), roll_(roll) {
  const double f = W / (2 * std::tan(hfov * kDegree / 2));
  const auto rays = [&](const double* points, int count) {
    std::vector<double> out;
    for (int k = 0; k < count; ++k) {
      const double a = W / 2.0 - points[2 * k], b = H / 2.0 - points[2 * k + 1];
      const double length = std::sqrt(a * a + b * b + f * f);
      out.insert(out.end(), {a / length, b / length, f / length});
    }
    return out;
  };
  for (const RynPicturePairPoints& r : records) {
    here_.push_back(rays(r.points, r.count));
    next_.push_back(rays(r.nextPoints, r.count));
  }
}

bool RowLoop::Close(std::vector<Orientation>& o) const {
  const int n = static_cast<int>(here_.size());
  if (n < 2 || static_cast<int>(o.size()) < n + 1) return false;
  std::vector<double> x = Pack(o), start = x;
  std::vector<double> r = Residuals(x, o);
  double cost = SumOfSquares(r);
  double damping = 1e-3;
  const std::size_t m = x.size();
  for (int iteration = 0; iteration < 50; ++iteration) {
    // Central differences: a thousandth of a degree is far below what the
    // matches tell apart and far above the rounding of the rays.
    std::vector<std::vector<double>> J(m);
    for (std::size_t j = 0; j < m; ++j) {
      std::vector<double> up = x, down = x;
      up[j] += 1e-3;
      down[j] -= 1e-3;
      const std::vector<double> ru = Residuals(up, o), rd = Residuals(down, o);
      J[j].resize(r.size());
      for (std::size_t k = 0; k < r.size(); ++k) J[j][k] = (ru[k] - rd[k]) / 2e-3;
    }
    std::vector<std::vector<double>> A(m, std::vector<double>(m, 0));
    std::vector<double> g(m, 0);
    for (std::size_t a = 0; a < m; ++a) {
      for (std::size_t k = 0; k < r.size(); ++k) g[a] -= J[a][k] * r[k];
      for (std::size_t b = 0; b <= a; ++b) {
        double sum = 0;
        for (std::size_t k = 0; k < r.size(); ++k) sum += J[a][k] * J[b][k];
        A[a][b] = A[b][a] = sum;
      }
    }
    bool improved = false;
    double largestStep = 0;
    while (damping < 1e6) {
      std::vector<std::vector<double>> D = A;
      for (std::size_t a = 0; a < m; ++a) D[a][a] += damping * (A[a][a] + 1e-12);
      std::vector<double> step;
      if (!Solve(D, g, step)) return false;
      std::vector<double> trial = x;
      for (std::size_t a = 0; a < m; ++a) trial[a] += step[a];
      const std::vector<double> rt = Residuals(trial, o);
      const double trialCost = SumOfSquares(rt);
      if (trialCost < cost) {
        largestStep = 0;
        for (double s : step) largestStep = std::max(largestStep, std::abs(s));
        x = trial;
        r = rt;
        cost = trialCost;
        damping = std::max(damping / 3, 1e-9);
        improved = true;
        break;
      }
      damping *= 4;
    }
    if (!improved || largestStep < 1e-5) break;
  }
  for (std::size_t a = 0; a < m; ++a)
    if (!std::isfinite(x[a]) || std::abs(x[a] - start[a]) > kLargestChange) return false;
  Unpack(x, o);
  return true;
}

std::vector<double> RowLoop::Pack(const std::vector<Orientation>& o) const {
  std::vector<double> x;
  const int n = static_cast<int>(here_.size());
  for (int i = 1; i < n; ++i) {
    if (pitch_) x.push_back(o[i].pitch);
    if (roll_) x.push_back(o[i].roll);
  }
  return x;
}

void RowLoop::Unpack(const std::vector<double>& x, std::vector<Orientation>& o) const {
  const int n = static_cast<int>(here_.size());
  std::size_t at = 0;
  for (int i = 1; i < n; ++i) {
    if (pitch_) o[i].pitch = x[at++];
    if (roll_) o[i].roll = x[at++];
  }
}

// The pair errors of the orientations in x; angles left unsearched keep
// the search's values in `searched`.
std::vector<double> RowLoop::Residuals(const std::vector<double>& x,
                                       const std::vector<Orientation>& searched) const {
  const int n = static_cast<int>(here_.size());
  std::vector<Orientation> o(searched.begin(), searched.begin() + n + 1);
  Unpack(x, o);
  std::vector<double> r;
  for (int i = 0; i < n; ++i) {
    const std::size_t count = here_[i].size() / 3;
    for (std::size_t k = 0; k < count; ++k) {
      const PlacedRay a = Place(&here_[i][3 * k], o[i]);
      const PlacedRay b = Place(&next_[i][3 * k], o[i + 1]);
      // Only the heights: a turn about the vertical changes none of them,
      // so a yaw a little off (the tuning's steps are half a degree) is
      // not answered by a twisted roll.
      r.push_back(a.y - b.y);
    }
  }
  // What the matches cannot tell apart is settled by how a row is shot,
  // turning about a nearly vertical axis: each searched degree of tilt
  // away from level weighs as much as a degree of height misfit at one
  // match.
  for (int i = 1; i < n; ++i) {
    if (pitch_) r.push_back(o[i].pitch * kDegree);
    if (roll_) r.push_back(o[i].roll * kDegree);
  }
  return r;
}

}  // namespace ryn::stitcher
