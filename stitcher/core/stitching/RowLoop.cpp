#include "core/stitching/RowLoop.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <utility>

namespace ryn::stitcher {

namespace {

constexpr double kDegree = 3.141592653589793 / 180;

// What the matches cannot tell apart is settled by how a row is shot,
// turning about a nearly vertical axis: each searched degree of tilt away
// from level weighs as much as a third of a degree of height misfit at one
// match. That holds what the matches leave loose on a level row; any more,
// and a row shot a degree off level is bent at seams its own matches place
// to a tenth of a degree.
constexpr double kLevelWeight = 0.3;

// The fit only mends what the search left: an answer further than this
// from the search's, in degrees, is a fit that slid along what the matches
// cannot tell apart.
constexpr double kLargestChange = 10;

// How far apart the heights of a true pair's matches may stay, in degrees:
// about a pixel of the matching pictures of an ordinary lens. Pairs are
// judged against the typical pair of the turn, but never against less.
constexpr double kMatchPrecision = 0.1;
// A pair whose matches miss by more than this many times the typical pair
// is weighed down, the more the further it misses.
constexpr double kFarAbove = 3;
constexpr int kReweighings = 20;

// A seam the pictures show out of place by more than this, in degrees, is
// not placed by its matches.
constexpr double kSeamTolerance = 0.3;
// How far across a doubted pair's pictures may meet from where the row's
// yaws put them, in degrees: two of the yaw steps of the search and of the
// tuning.
constexpr double kYawTolerance = 1;
constexpr int kSeamRounds = 4;

// How the pictures are compared at a seam: first the whole overlap at a
// coarse scale over a wide reach, for the tuning's yaws may be a few
// degrees off; then each half of the overlap finely around that. Scales in
// samples a degree, reaches in degrees.
constexpr double kCoarseScale = 3, kCoarseReachAcross = 5, kCoarseReachUp = 3;
constexpr double kFineScale = 8, kFineReach = 0.5;
constexpr int kSeamParts = 2;
// Kept clear of the pictures' edges, in degrees; an overlap narrower than
// kNarrowestSeam is not compared.
constexpr double kSeamMargin = 1, kNarrowestSeam = 3;
// Below this correlation the two pictures are not taken to show the same
// thing; comparisons over fewer samples than kLeastSamples are not made.
constexpr double kLeastCorrelation = 0.5;
constexpr int kLeastSamples = 100;

// A rotation by an orientation in degrees: roll, then pitch, then yaw, as
// the projection library turns a picture's rays.
struct Turn {
  double cr, sr, cp, sp, cy, sy;
  explicit Turn(const Orientation& o)
      : cr(std::cos(o.roll * kDegree)),
        sr(std::sin(o.roll * kDegree)),
        cp(std::cos(o.pitch * kDegree)),
        sp(std::sin(o.pitch * kDegree)),
        cy(std::cos(o.yaw * kDegree)),
        sy(std::sin(o.yaw * kDegree)) {}
};

struct Vector {
  double x, y, z;
};

// A camera ray (left, up, forward) turned into the world.
Vector Place(const double* ray, const Turn& t) {
  const double t1 = ray[0] * t.cr + ray[1] * t.sr, t2 = ray[1] * t.cr - ray[0] * t.sr;
  const double u = t2 * t.cp + ray[2] * t.sp, v = ray[2] * t.cp - t2 * t.sp;
  return {t1 * t.cy - v * t.sy, u, v * t.cy + t1 * t.sy};
}

// A world direction turned into the camera: the inverse of Place.
Vector Unplace(const Vector& d, const Turn& t) {
  const double t1 = d.x * t.cy + d.z * t.sy, v = d.z * t.cy - d.x * t.sy;
  const double t2 = d.y * t.cp - v * t.sp, forward = v * t.cp + d.y * t.sp;
  return {t1 * t.cr - t2 * t.sr, t1 * t.sr + t2 * t.cr, forward};
}

// The direction of a panorama longitude and latitude in degrees; larger
// longitudes lie where larger yaws look.
Vector Direction(double lon, double lat) {
  const double cl = std::cos(lat * kDegree);
  return {-std::sin(lon * kDegree) * cl, std::sin(lat * kDegree), std::cos(lon * kDegree) * cl};
}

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

// ---- seams as the pictures show them ----

// A picture as the seams are compared on: grey, one byte a pixel, averaged
// over blocks of pixels down to no fewer than twice the samples a degree of
// the finest comparison (a picture loaded at full size has four or five
// times as many), with its lens centre and focal length in its own pixels.
struct SeamPicture {
  std::vector<unsigned char> grey;
  int width = 0, height = 0;
  double cx = 0, cy = 0, f = 0;
};

// The seam pictures of a row, made when first asked for.
class SeamPictures {
 public:
  SeamPictures(int W, int H, double f, const RowLoop::Pictures& pictures)
      : W_(W),
        H_(H),
        f_(f),
        block_(std::max(1, static_cast<int>(f * kDegree / (2 * kFineScale)))),
        pictures_(pictures) {}

  const SeamPicture* Get(int index) {
    for (const auto& [i, made] : made_)
      if (i == index) return made->grey.empty() ? nullptr : made.get();
    auto made = std::make_unique<SeamPicture>();
    SeamPicture& picture = *made;
    if (const unsigned char* rgb = pictures_(index)) {
      const int k = block_;
      picture.width = W_ / k;
      picture.height = H_ / k;
      // Block j covers pixels jk to jk + k - 1, centred on jk + (k - 1) / 2.
      picture.cx = (W_ / 2.0 - (k - 1) / 2.0) / k;
      picture.cy = (H_ / 2.0 - (k - 1) / 2.0) / k;
      picture.f = f_ / k;
      picture.grey.resize(static_cast<std::size_t>(picture.width) * picture.height);
      for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
          int sum = 0;
          for (int dy = 0; dy < k; ++dy) {
            const std::size_t row = static_cast<std::size_t>(y * k + dy) * W_;
            const unsigned char* p = rgb + 3 * (row + static_cast<std::size_t>(x) * k);
            for (int dx = 0; dx < k; ++dx, p += 3) sum += 114 * p[0] + 587 * p[1] + 299 * p[2];
          }
          const std::size_t at = static_cast<std::size_t>(y) * picture.width + x;
          picture.grey[at] = static_cast<unsigned char>(sum / (1000 * k * k));
        }
      }
    }
    made_.emplace_back(index, std::move(made));
    return picture.grey.empty() ? nullptr : &picture;
  }

 private:
  int W_, H_;
  double f_;
  int block_;
  const RowLoop::Pictures& pictures_;
  std::vector<std::pair<int, std::unique_ptr<SeamPicture>>> made_;
};

// Grey values seen in a grid of directions, row by row; -1 where the
// picture does not see.
struct Grid {
  int cols = 0, rows = 0;
  std::vector<float> values;
  float at(int c, int r) const { return values[static_cast<std::size_t>(r) * cols + c]; }
};

// What a picture at an orientation shows at `cols` longitudes lon0 + c /
// scale and `rows` latitudes lat0 - r / scale (degrees).
Grid Render(const SeamPicture& picture, const Orientation& o, double lon0, double lat0, double scale, int cols,
            int rows) {
  Grid grid;
  grid.cols = cols;
  grid.rows = rows;
  grid.values.assign(static_cast<std::size_t>(cols) * rows, -1.0f);
  const Turn turn(o);
  std::vector<double> across(2 * static_cast<std::size_t>(cols));
  for (int c = 0; c < cols; ++c) {
    across[2 * c] = -std::sin((lon0 + c / scale) * kDegree);
    across[2 * c + 1] = std::cos((lon0 + c / scale) * kDegree);
  }
  for (int r = 0; r < rows; ++r) {
    const double cl = std::cos((lat0 - r / scale) * kDegree), sl = std::sin((lat0 - r / scale) * kDegree);
    for (int c = 0; c < cols; ++c) {
      const Vector camera = Unplace({across[2 * c] * cl, sl, across[2 * c + 1] * cl}, turn);
      if (camera.z <= 0.1) continue;
      const double px = picture.cx - picture.f * camera.x / camera.z;
      const double py = picture.cy - picture.f * camera.y / camera.z;
      if (!(px >= 0 && py >= 0 && px < picture.width - 1 && py < picture.height - 1)) continue;
      const int x0 = static_cast<int>(px), y0 = static_cast<int>(py), W = picture.width;
      const double fx = px - x0, fy = py - y0;
      const unsigned char* p = picture.grey.data() + static_cast<std::size_t>(y0) * W + x0;
      const double top = p[0] * (1 - fx) + p[1] * fx, bottom = p[W] * (1 - fx) + p[W + 1] * fx;
      grid.values[static_cast<std::size_t>(r) * cols + c] = static_cast<float>(top * (1 - fy) + bottom * fy);
    }
  }
  return grid;
}

// Normalised cross-correlation of grid a with the part of the larger grid b
// whose top left corner is at (bx, by), over the samples both see; -2 when
// there are too few of them or one side is flat.
double Correlation(const Grid& a, const Grid& b, int bx, int by) {
  double n = 0, sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
  for (int r = 0; r < a.rows; ++r) {
    for (int c = 0; c < a.cols; ++c) {
      const double va = a.at(c, r), vb = b.at(c + bx, r + by);
      if (va < 0 || vb < 0) continue;
      n += 1;
      sa += va;
      sb += vb;
      saa += va * va;
      sbb += vb * vb;
      sab += va * vb;
    }
  }
  if (n < kLeastSamples) return -2;
  const double varA = saa - sa * sa / n, varB = sbb - sb * sb / n;
  if (varA <= 0 || varB <= 0) return -2;
  return (sab - sa * sb / n) / std::sqrt(varA * varB);
}

// The best of a square table of correlations, a row for each vertical
// shift and a column for each horizontal one, `reach` either side of the
// middle; its offset from the middle refined by a parabola through its
// neighbours in each direction.
struct Peak {
  double score = -2, x = 0, y = 0;
};

Peak BestOf(const std::vector<double>& scores, int reach) {
  const int side = 2 * reach + 1;
  Peak peak;
  int bx = 0, by = 0;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x)
      if (scores[y * side + x] > peak.score) {
        peak.score = scores[y * side + x];
        bx = x;
        by = y;
      }
  const auto refine = [](double before, double best, double after) {
    const double curve = before - 2 * best + after;
    return before > -2 && after > -2 && curve < 0 ? 0.5 * (before - after) / curve : 0.0;
  };
  peak.x = bx - reach;
  peak.y = by - reach;
  if (bx > 0 && bx < side - 1)
    peak.x += refine(scores[by * side + bx - 1], peak.score, scores[by * side + bx + 1]);
  if (by > 0 && by < side - 1)
    peak.y += refine(scores[(by - 1) * side + bx], peak.score, scores[(by + 1) * side + bx]);
  return peak;
}

// How far the second picture shows, at one longitude of an overlap, what
// the first shows there: `across` degrees towards larger longitudes and
// `up` degrees higher.
struct SeamShift {
  double lon, across, up;
};

// The shifts of picture b against picture a in each part of their overlap
// as the pictures place them; none where they cannot be compared.
std::vector<SeamShift> MeasureSeam(const SeamPicture& a, const SeamPicture& b, double hfov, const Orientation& oa,
                                   const Orientation& ob) {
  const double lo = ob.yaw - hfov / 2 + kSeamMargin, hi = oa.yaw + hfov / 2 - kSeamMargin;
  if (hi - lo < kNarrowestSeam) return {};
  const double top = std::atan(a.cy / a.f) / kDegree - kSeamMargin;

  // Compares a part of a starting at lon0 with b shifted by up to the
  // reaches around (across0, up0), in steps of 1 / scale.
  const auto compare = [&](double lon0, double width, double scale, int reachAcross, int reachUp, double across0,
                           double up0) {
    const int cols = static_cast<int>(width * scale), rows = static_cast<int>(2 * top * scale);
    const Grid ga = Render(a, oa, lon0, top, scale, cols, rows);
    const Grid gb = Render(b, ob, lon0 + across0 - reachAcross / scale, top + up0 + reachUp / scale, scale,
                           cols + 2 * reachAcross, rows + 2 * reachUp);
    const int reach = std::max(reachAcross, reachUp);
    std::vector<double> scores((2 * reach + 1) * (2 * reach + 1), -2);
    for (int dy = -reachUp; dy <= reachUp; ++dy)
      for (int dx = -reachAcross; dx <= reachAcross; ++dx)
        scores[(dy + reach) * (2 * reach + 1) + dx + reach] = Correlation(ga, gb, reachAcross + dx, reachUp - dy);
    Peak peak = BestOf(scores, reach);
    peak.x = across0 + peak.x / scale;
    peak.y = up0 + peak.y / scale;
    return std::make_pair(peak, lon0 + (cols - 1) / (2 * scale));
  };

  const Peak coarse = compare(lo, hi - lo, kCoarseScale, static_cast<int>(kCoarseReachAcross * kCoarseScale),
                              static_cast<int>(kCoarseReachUp * kCoarseScale), 0, 0)
                          .first;
  if (coarse.score < kLeastCorrelation) return {};
  std::vector<SeamShift> shifts;
  const int reach = static_cast<int>(std::ceil(kFineReach * kFineScale));
  const double part = (hi - lo) / kSeamParts;
  for (int k = 0; k < kSeamParts; ++k) {
    const auto [fine, lon] = compare(lo + k * part, part, kFineScale, reach, reach, coarse.x, coarse.y);
    if (fine.score >= kLeastCorrelation) shifts.push_back({lon, fine.x, fine.y});
  }
  return shifts;
}

}  // namespace

RowLoop::RowLoop(int W, int H, double hfov, const std::vector<RynPicturePairPoints>& records, bool pitch, bool roll)
    : W_(W), H_(H), hfov_(hfov), f_(W / (2 * std::tan(hfov * kDegree / 2))), pitch_(pitch), roll_(roll) {
  for (const RynPicturePairPoints& r : records) {
    matched_.push_back({Rays(r.points, r.count), Rays(r.nextPoints, r.count)});
    filledUp_.push_back(Repeats(r));
  }
}

// The matching reports at least four pairs an overlap and makes up the
// missing ones by repeating those it found: a pair whose points repeat
// rests on one to three finds, and on a row of field and sky those few are
// as often false as not.
bool RowLoop::Repeats(const RynPicturePairPoints& r) {
  for (int k = 1; k < r.count; ++k)
    for (int j = 0; j < k; ++j)
      if (r.points[2 * k] == r.points[2 * j] && r.points[2 * k + 1] == r.points[2 * j + 1] &&
          r.nextPoints[2 * k] == r.nextPoints[2 * j] && r.nextPoints[2 * k + 1] == r.nextPoints[2 * j + 1])
        return true;
  return false;
}

std::vector<double> RowLoop::Rays(const double* points, int count) const {
  std::vector<double> out;
  for (int k = 0; k < count; ++k) {
    const double a = W_ / 2.0 - points[2 * k], b = H_ / 2.0 - points[2 * k + 1];
    const double length = std::sqrt(a * a + b * b + f_ * f_);
    out.insert(out.end(), {a / length, b / length, f_ / length});
  }
  return out;
}

bool RowLoop::Close(std::vector<Orientation>& o, const Pictures& pictures) const {
  const int n = static_cast<int>(matched_.size());
  if (n < 2 || static_cast<int>(o.size()) < n + 1) return false;
  const std::vector<double> start = Pack(o);
  std::vector<Pair> pairs = matched_;
  std::vector<double> x = start;
  if (!Fit(pairs, o, x)) return false;
  const auto fitted = [&] {
    std::vector<Orientation> out(o);
    Unpack(x, out);
    return out;
  };

  // Pairs whose matches stay far above the rest of the turn's are weighed
  // down, judged again after each fit until the weights settle.
  for (int round = 0; round < kReweighings; ++round) {
    const std::vector<Orientation> now = fitted();
    std::vector<double> rms(n);
    for (int i = 0; i < n; ++i) rms[i] = PairRms(matched_[i], i, now);
    std::vector<double> sorted = rms;
    std::sort(sorted.begin(), sorted.end());
    const double limit = kFarAbove * std::max(sorted[(n - 1) / 2], kMatchPrecision * kDegree);
    bool changed = false;
    for (int i = 0; i < n; ++i) {
      const double weight = rms[i] <= limit ? 1 : std::pow(limit / rms[i], 4);
      changed = changed || std::abs(weight - pairs[i].weight) > 1e-6;
      pairs[i].weight = weight;
    }
    if (!changed) break;
    x = start;
    if (!Fit(pairs, o, x)) return false;
  }

  // Then the seams as the pictures show them. A pair weighed down, filled
  // up by the matching, or whose seam the pictures show out of place, is
  // placed where the pictures meet instead; where they cannot be compared
  // it is left out, and what holds its pictures is the rest of the turn and
  // the pull towards level.
  std::vector<bool> doubted(n);
  for (int i = 0; i < n; ++i) doubted[i] = pairs[i].weight < 1 || filledUp_[i];
  // How far across each seam's pictures meet from where the yaws put them,
  // as last measured; infinite where they could not be compared.
  std::vector<double> across(n, HUGE_VAL);
  if (pictures) {
    SeamPictures seamPictures(W_, H_, f_, pictures);
    for (int round = 0; round < kSeamRounds; ++round) {
      const std::vector<Orientation> now = fitted();
      bool changed = false;
      for (int i = 0; i < n; ++i) {
        const SeamPicture* a = seamPictures.Get(i);
        const SeamPicture* b = seamPictures.Get((i + 1) % n);
        const std::vector<SeamShift> shifts =
            a && b ? MeasureSeam(*a, *b, hfov_, now[i], now[i + 1]) : std::vector<SeamShift>();
        double worst = 0;
        across[i] = shifts.empty() ? HUGE_VAL : 0;
        for (const SeamShift& s : shifts) {
          worst = std::max(worst, std::abs(s.up));
          across[i] = std::max(across[i], std::abs(s.across));
        }
        if (!doubted[i] && worst > kSeamTolerance) {
          doubted[i] = true;
          changed = true;
        }
        pairs[i] = matched_[i];
        if (!doubted[i]) continue;
        // Where the pictures meet, as points of the two pictures.
        Pair seen;
        const Turn ta(now[i]), tb(now[i + 1]);
        for (const SeamShift& s : shifts) {
          const Vector pa = Unplace(Direction(s.lon, 0), ta), pb = Unplace(Direction(s.lon + s.across, s.up), tb);
          if (pa.z <= 0.1 || pb.z <= 0.1) continue;
          const double points[4] = {W_ / 2.0 - f_ * pa.x / pa.z, H_ / 2.0 - f_ * pa.y / pa.z,
                                    W_ / 2.0 - f_ * pb.x / pb.z, H_ / 2.0 - f_ * pb.y / pb.z};
          const std::vector<double> here = Rays(points, 1), next = Rays(points + 2, 1);
          seen.here.insert(seen.here.end(), here.begin(), here.end());
          seen.next.insert(seen.next.end(), next.begin(), next.end());
        }
        if (seen.here.empty()) pairs[i].weight = 0;
        else pairs[i] = std::move(seen);
      }
      if (std::none_of(doubted.begin(), doubted.end(), [](bool d) { return d; })) break;
      if (round > 0 && !changed) break;
      x = start;
      if (!Fit(pairs, o, x)) return false;
    }
  }

  // The fit moves no yaw: each pair's comes from the search and the tuning,
  // which took a doubted pair's from the same matches as its heights. Unless
  // the pictures meet where those yaws put them, the row lies off along the
  // turn, however level it now is.
  for (int i = 0; i < n; ++i)
    if (doubted[i] && !(across[i] <= kYawTolerance)) return false;
  for (std::size_t a = 0; a < x.size(); ++a)
    if (!std::isfinite(x[a]) || std::abs(x[a] - start[a]) > kLargestChange) return false;
  Unpack(x, o);
  return true;
}

bool RowLoop::Fit(const std::vector<Pair>& pairs, const std::vector<Orientation>& searched,
                  std::vector<double>& x) const {
  std::vector<double> r = Residuals(pairs, x, searched);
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
      const std::vector<double> ru = Residuals(pairs, up, searched), rd = Residuals(pairs, down, searched);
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
      const std::vector<double> rt = Residuals(pairs, trial, searched);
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
  return true;
}

std::vector<double> RowLoop::Pack(const std::vector<Orientation>& o) const {
  std::vector<double> x;
  const int n = static_cast<int>(matched_.size());
  for (int i = 1; i < n; ++i) {
    if (pitch_) x.push_back(o[i].pitch);
    if (roll_) x.push_back(o[i].roll);
  }
  return x;
}

void RowLoop::Unpack(const std::vector<double>& x, std::vector<Orientation>& o) const {
  const int n = static_cast<int>(matched_.size());
  std::size_t at = 0;
  for (int i = 1; i < n; ++i) {
    if (pitch_) o[i].pitch = x[at++];
    if (roll_) o[i].roll = x[at++];
  }
}

double RowLoop::PairRms(const Pair& pair, int i, const std::vector<Orientation>& o) const {
  const Turn ta(o[i]), tb(o[i + 1]);
  const std::size_t count = pair.here.size() / 3;
  double sum = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const double d = Place(&pair.here[3 * k], ta).y - Place(&pair.next[3 * k], tb).y;
    sum += d * d;
  }
  return count ? std::sqrt(sum / count) : 0;
}

// The pair errors of the orientations in x; angles left unsearched keep
// the search's values in `searched`.
std::vector<double> RowLoop::Residuals(const std::vector<Pair>& pairs, const std::vector<double>& x,
                                       const std::vector<Orientation>& searched) const {
  const int n = static_cast<int>(pairs.size());
  std::vector<Orientation> o(searched.begin(), searched.begin() + n + 1);
  Unpack(x, o);
  std::vector<double> r;
  for (int i = 0; i < n; ++i) {
    const Turn ta(o[i]), tb(o[i + 1]);
    const double weight = std::sqrt(pairs[i].weight);
    const std::size_t count = pairs[i].here.size() / 3;
    for (std::size_t k = 0; k < count; ++k) {
      // Only the heights: a turn about the vertical changes none of them,
      // so a yaw a little off (the tuning's steps are half a degree) is
      // not answered by a twisted roll.
      r.push_back(weight * (Place(&pairs[i].here[3 * k], ta).y - Place(&pairs[i].next[3 * k], tb).y));
    }
  }
  for (int i = 1; i < n; ++i) {
    if (pitch_) r.push_back(kLevelWeight * o[i].pitch * kDegree);
    if (roll_) r.push_back(kLevelWeight * o[i].roll * kDegree);
  }
  return r;
}

}  // namespace ryn::stitcher
