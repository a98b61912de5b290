#include "core/stitching/RowLoop.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

#include "core/stitching/StitchingBuffers.h"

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
// Where a seam the pictures do not show near its yaws is looked for: the
// search's own window of yaw steps, in fractions of the lens, compared at
// kWideScale samples a degree over no narrower a part than kNarrowestWide
// degrees; a peak must stand out from what lies more than kDistinct degrees
// away.
constexpr double kStepWindow[2] = {0.2, 0.9};
constexpr double kWideScale = 2, kNarrowestWide = 5, kDistinct = 2;
// How far up or down the wide look reaches, in degrees: two pictures held
// by hand each up to 2 degrees off level, and the search's pitch a step
// off.
constexpr double kWideReachUp = 5;
// How far around such a place the seam is then compared as usual, in
// degrees: a few of the wide look's steps.
constexpr double kWideRefineReach = 2;
// How much better than anywhere else the pictures must meet at a place
// found that way, in correlation: on rows of field and sky held by hand,
// where furrows repeat and the horizon runs straight, wrong places came
// within 0.055 of the best elsewhere, and right ones stood out by more.
constexpr double kStandsOut = 0.06;
// What a seam counts in a placement's misfit when the pictures do not show
// it within reach, in degrees: as much as the reach itself.
constexpr double kUnseenMisfit = 5;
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

// A grid's grey gradients, across and up, where the grid sees a sample and
// its four neighbours. Pictures are compared by their gradients: grey
// levels differ little from one shift to the next where sky meets ground
// along the whole overlap, and would let the horizon alone decide.
struct Edges {
  int cols = 0, rows = 0;
  std::vector<float> across, up;
  std::vector<unsigned char> seen;
  explicit Edges(const Grid& g) : cols(g.cols), rows(g.rows) {
    const std::size_t size = static_cast<std::size_t>(cols) * rows;
    across.assign(size, 0);
    up.assign(size, 0);
    seen.assign(size, 0);
    for (int r = 1; r + 1 < rows; ++r)
      for (int c = 1; c + 1 < cols; ++c) {
        const float left = g.at(c - 1, r), right = g.at(c + 1, r), above = g.at(c, r - 1), below = g.at(c, r + 1);
        if (left < 0 || right < 0 || above < 0 || below < 0) continue;
        const std::size_t at = static_cast<std::size_t>(r) * cols + c;
        across[at] = right - left;
        up[at] = above - below;
        seen[at] = 1;
      }
  }
};

// How alike the gradients of a and of b are where a's sample (c, r) meets
// b's (c + bx, r + by), over the samples both see (at least `least`): the
// normalised sum of their products, 1 for the same edges; -2 when too few
// are seen or one side is flat.
double Correlation(const Edges& a, const Edges& b, int bx, int by, int least = kLeastSamples) {
  double n = 0, saa = 0, sbb = 0, sab = 0;
  const int r0 = std::max(0, -by), r1 = std::min(a.rows, b.rows - by);
  const int c0 = std::max(0, -bx), c1 = std::min(a.cols, b.cols - bx);
  for (int r = r0; r < r1; ++r) {
    const std::size_t rowA = static_cast<std::size_t>(r) * a.cols, rowB = static_cast<std::size_t>(r + by) * b.cols;
    for (int c = c0; c < c1; ++c) {
      const std::size_t ia = rowA + c, ib = rowB + c + bx;
      if (!a.seen[ia] || !b.seen[ib]) continue;
      n += 1;
      saa += a.across[ia] * a.across[ia] + a.up[ia] * a.up[ia];
      sbb += b.across[ib] * b.across[ib] + b.up[ib] * b.up[ib];
      sab += a.across[ia] * b.across[ib] + a.up[ia] * b.up[ib];
    }
  }
  if (n < least || saa <= 0 || sbb <= 0) return -2;
  return sab / std::sqrt(saa * sbb);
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

// Where picture b meets picture a when the row's yaw step between them may
// be anything a next picture of a row can be at: from 20 to 90 % of the
// lens to the right of a, the window the search itself walks. b is
// compared, turned to each step and up to kWideReachUp higher or lower,
// with what a shows over whatever part of a's frame both see, no narrower
// than kNarrowestWide; the shift of b at ob against a at oa (as
// SeamShift's across and up) with the best correlation, and the best
// correlation found more than kDistinct away from it.
struct WidePeak {
  double across = 0, up = 0, score = -2, elsewhere = -2;
};

WidePeak WideShift(const SeamPicture& a, const SeamPicture& b, double hfov, const Orientation& oa,
                   const Orientation& ob) {
  const double scale = kWideScale;
  const double top = std::atan(a.cy / a.f) / kDegree - kSeamMargin;
  const int rows = static_cast<int>(2 * top * scale), reachUp = static_cast<int>(kWideReachUp * scale);
  const double aLo = oa.yaw + hfov * (kStepWindow[0] - 0.5) + kSeamMargin, aHi = oa.yaw + hfov / 2 - kSeamMargin;
  const double bLo = oa.yaw - hfov / 2 + kSeamMargin, bHi = oa.yaw + hfov / 2 - kSeamMargin;
  const int colsA = static_cast<int>((aHi - aLo) * scale), colsB = static_cast<int>((bHi - bLo) * scale);
  const Grid ga = Render(a, oa, aLo, top, scale, colsA, rows);
  const Grid gb = Render(b, Orientation{oa.yaw, ob.pitch, ob.roll}, bLo, top + reachUp / scale, scale, colsB,
                         rows + 2 * reachUp);
  const int first = static_cast<int>(std::ceil(kStepWindow[0] * hfov * scale));
  const int last = static_cast<int>(std::floor(kStepWindow[1] * hfov * scale));
  const int offset = static_cast<int>(std::lround((aLo - bLo) * scale));
  const int leastSamples = static_cast<int>(kNarrowestWide * scale * rows * 0.5);
  struct Score {
    int k, dy;
    double score;
  };
  const Edges ea(ga), eb(gb);
  std::vector<Score> scores;
  for (int k = first; k <= last; ++k)
    for (int dy = -reachUp; dy <= reachUp; ++dy)
      scores.push_back({k, dy, Correlation(ea, eb, offset - k, reachUp - dy, leastSamples)});
  WidePeak peak;
  int bestK = 0;
  for (const Score& s : scores)
    if (s.score > peak.score) {
      peak.score = s.score;
      bestK = s.k;
      peak.across = ob.yaw - oa.yaw - s.k / scale;
      peak.up = s.dy / scale;
    }
  for (const Score& s : scores)
    if (std::abs(s.k - bestK) > kDistinct * scale) peak.elsewhere = std::max(peak.elsewhere, s.score);
  return peak;
}

// The shifts of picture b against picture a in each part of their overlap
// as the pictures place them; none where they cannot be compared. They are
// looked for within the reaches (degrees) around (across0, up0): by default
// around where the orientations put them, as far as the yaw errors of the
// search and the tuning go.
std::vector<SeamShift> MeasureSeam(const SeamPicture& a, const SeamPicture& b, double hfov, const Orientation& oa,
                                   const Orientation& ob, double across0 = 0, double up0 = 0,
                                   double reachAcross = kCoarseReachAcross, double reachUp = kCoarseReachUp) {
  const double lo = ob.yaw - across0 - hfov / 2 + kSeamMargin, hi = oa.yaw + hfov / 2 - kSeamMargin;
  if (hi - lo < kNarrowestSeam) return {};
  const double top = std::atan(a.cy / a.f) / kDegree - kSeamMargin;

  // Compares a part of a starting at lon0 with b shifted by up to the
  // reaches around (across0, up0), in steps of 1 / scale.
  const auto compare = [&](double lon0, double width, double scale, int reachAcross, int reachUp, double acrossAt,
                           double upAt) {
    const int cols = static_cast<int>(width * scale), rows = static_cast<int>(2 * top * scale);
    const Edges ga(Render(a, oa, lon0, top, scale, cols, rows));
    const Edges gb(Render(b, ob, lon0 + acrossAt - reachAcross / scale, top + upAt + reachUp / scale, scale,
                          cols + 2 * reachAcross, rows + 2 * reachUp));
    const int reach = std::max(reachAcross, reachUp);
    std::vector<double> scores((2 * reach + 1) * (2 * reach + 1), -2);
    for (int dy = -reachUp; dy <= reachUp; ++dy)
      for (int dx = -reachAcross; dx <= reachAcross; ++dx)
        scores[(dy + reach) * (2 * reach + 1) + dx + reach] = Correlation(ga, gb, reachAcross + dx, reachUp - dy);
    Peak peak = BestOf(scores, reach);
    peak.x = acrossAt + peak.x / scale;
    peak.y = upAt + peak.y / scale;
    return std::make_pair(peak, lon0 + (cols - 1) / (2 * scale));
  };

  const Peak coarse = compare(lo, hi - lo, kCoarseScale, static_cast<int>(reachAcross * kCoarseScale),
                              static_cast<int>(reachUp * kCoarseScale), across0, up0)
                          .first;
  // A best at the end of the reach is no place where the pictures meet.
  const double lastStep = 1 / kCoarseScale;
  if (coarse.score < kLeastCorrelation || std::abs(coarse.x - across0) > reachAcross - lastStep ||
      std::abs(coarse.y - up0) > reachUp - lastStep)
    return {};
  std::vector<SeamShift> shifts;
  const int reach = static_cast<int>(std::ceil(kFineReach * kFineScale));
  const double part = (hi - lo) / kSeamParts;
  for (int k = 0; k < kSeamParts; ++k) {
    const auto [fine, lon] = compare(lo + k * part, part, kFineScale, reach, reach, coarse.x, coarse.y);
    if (fine.score >= kLeastCorrelation) shifts.push_back({lon, fine.x, fine.y});
  }
  return shifts;
}

double Across(const std::vector<SeamShift>& shifts) {
  double across = 0;
  for (const SeamShift& s : shifts) across = std::max(across, std::abs(s.across));
  return across;
}

// Where the pictures show a seam, as points of its two pictures in their
// own pixels (W x H, focal length f): at the middle of each part of the
// overlap measured, on the row's level and `spread` degrees above and
// below it.
void SeenPoints(const std::vector<SeamShift>& shifts, const Orientation& oa, const Orientation& ob, double spread,
                int W, int H, double f, MatchPointList& here, MatchPointList& next) {
  const Turn ta(oa), tb(ob);
  for (const SeamShift& s : shifts)
    for (const double lat : {0.0, -spread, spread}) {
      if (spread == 0 && lat != 0) continue;
      const Vector pa = Unplace(Direction(s.lon, lat), ta), pb = Unplace(Direction(s.lon + s.across, lat + s.up), tb);
      if (pa.z <= 0.1 || pb.z <= 0.1) continue;
      here.push_back({W / 2.0 - f * pa.x / pa.z, H / 2.0 - f * pa.y / pa.z});
      next.push_back({W / 2.0 - f * pb.x / pb.z, H / 2.0 - f * pb.y / pb.z});
    }
}

// Seam i's shifts as the pictures show them at orientations oa and ob: near
// where the yaws put it, and where they do not show it there, wherever a
// next picture may lie, when the pictures single out one place. `wide`
// keeps what the wide look found, so that later rounds look there again.
std::vector<SeamShift> ShownSeam(SeamPictures& pictures, int i, int n, double hfov, const Orientation& oa,
                                 const Orientation& ob, std::optional<WidePeak>& wide, bool lookWide) {
  const SeamPicture* a = pictures.Get(i);
  const SeamPicture* b = pictures.Get((i + 1) % n);
  if (!a || !b) return {};
  // The fit moves heights only: where a wide look found the seam along the
  // turn still holds, its height is looked for afresh.
  if (wide) return MeasureSeam(*a, *b, hfov, oa, ob, wide->across, 0, kWideRefineReach);
  std::vector<SeamShift> shifts = MeasureSeam(*a, *b, hfov, oa, ob);
  if (!lookWide || (!shifts.empty() && Across(shifts) <= kYawTolerance)) return shifts;
  const WidePeak peak = WideShift(*a, *b, hfov, oa, ob);
  if (peak.score < kLeastCorrelation || peak.score - peak.elsewhere < kStandsOut) return shifts;
  wide = peak;
  return MeasureSeam(*a, *b, hfov, oa, ob, peak.across, peak.up, kWideRefineReach, kWideRefineReach);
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

RowLoop::Closing RowLoop::Close(const std::vector<Orientation>& o, const Pictures& pictures) const {
  Closing out;
  const int n = static_cast<int>(matched_.size());
  if (n < 2 || static_cast<int>(o.size()) < n + 1) return out;
  out.seenHere.resize(n);
  out.seenNext.resize(n);
  const std::vector<double> start = Pack(o);
  std::vector<Pair> pairs = matched_;
  std::vector<double> x = start;
  if (!Fit(pairs, o, x)) return out;
  const auto fitted = [&] {
    std::vector<Orientation> now(o.begin(), o.begin() + n + 1);
    Unpack(x, now);
    return now;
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
    if (!Fit(pairs, o, x)) return out;
  }

  // Then the seams as the pictures show them. A pair weighed down, filled
  // up by the matching, or whose seam the pictures show out of place, is
  // placed in height where the pictures meet instead; where they cannot be
  // compared it is left out, and what holds its pictures is the rest of the
  // turn and the pull towards level.
  std::vector<bool> doubted(n);
  for (int i = 0; i < n; ++i) doubted[i] = pairs[i].weight < 1 || filledUp_[i];
  // How far across each seam's pictures meet from where the yaws put them,
  // as last measured; infinite where they could not be compared.
  std::vector<double> across(n, HUGE_VAL);
  std::vector<std::vector<SeamShift>> shown(n);
  if (pictures) {
    SeamPictures seamPictures(W_, H_, f_, pictures);
    std::vector<std::optional<WidePeak>> wide(n);
    for (int round = 0; round < kSeamRounds; ++round) {
      const std::vector<Orientation> now = fitted();
      bool changed = false;
      for (int i = 0; i < n; ++i) {
        shown[i] = ShownSeam(seamPictures, i, n, hfov_, now[i], now[i + 1], wide[i], round == 0);
        across[i] = shown[i].empty() ? HUGE_VAL : Across(shown[i]);
        double worst = 0;
        for (const SeamShift& s : shown[i]) worst = std::max(worst, std::abs(s.up));
        if (!doubted[i] && !shown[i].empty() && (worst > kSeamTolerance || across[i] > kYawTolerance)) {
          doubted[i] = true;
          changed = true;
        }
        pairs[i] = matched_[i];
        if (!doubted[i]) continue;
        MatchPointList here, next;
        SeenPoints(shown[i], now[i], now[i + 1], 0, W_, H_, f_, here, next);
        if (here.empty()) {
          pairs[i].weight = 0;
        } else {
          pairs[i] = {Rays(stitching::Coordinates(here), static_cast<int>(here.size())),
                      Rays(stitching::Coordinates(next), static_cast<int>(next.size()))};
        }
      }
      if (std::none_of(doubted.begin(), doubted.end(), [](bool d) { return d; })) break;
      // Fitted again to the seams as just seen: the pictures may meet a
      // little elsewhere at the new heights, or not within reach.
      x = start;
      if (!Fit(pairs, o, x)) return out;
      if (round > 0 && !changed) break;
    }
  }

  for (std::size_t a = 0; a < x.size(); ++a)
    if (!std::isfinite(x[a]) || std::abs(x[a] - start[a]) > kLargestChange) return out;
  out.fitted = true;
  out.o = fitted();
  // The fit moves no yaw: each pair's comes from the search and the tuning,
  // which took a doubted pair's from the same matches as its heights. Unless
  // the pictures meet where those yaws put them, the row lies off along the
  // turn, however level it now is; where they show where else they meet,
  // the caller may place the row again from there.
  out.sound = true;
  const double spread = std::atan(H_ / (2 * f_)) / kDegree / 2;
  for (int i = 0; i < n; ++i) {
    if (doubted[i] && !(across[i] <= kYawTolerance)) {
      out.sound = false;
      out.misplaced = out.misplaced || !shown[i].empty();
      if (shown[i].empty()) out.unheld.push_back(i);
    }
    SeenPoints(shown[i], out.o[i], out.o[i + 1], spread, W_, H_, f_, out.seenHere[i], out.seenNext[i]);
  }
  return out;
}

double RowLoop::Misfit(const std::vector<Orientation>& o, const Pictures& pictures) const {
  const int n = static_cast<int>(matched_.size());
  SeamPictures seamPictures(W_, H_, f_, pictures);
  double sum = 0;
  for (int i = 0; i < n; ++i) {
    std::optional<WidePeak> none;
    const std::vector<SeamShift> shifts = ShownSeam(seamPictures, i, n, hfov_, o[i], o[i + 1], none, false);
    double up = 0;
    for (const SeamShift& s : shifts) up = std::max(up, std::abs(s.up));
    sum += shifts.empty() ? kUnseenMisfit : std::min(Across(shifts) + up, kUnseenMisfit);
  }
  return sum;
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
  for (int i = 0; i < n; ++i) {
    if (pitch_) x.push_back(o[i].pitch);
    if (roll_) x.push_back(o[i].roll);
  }
  return x;
}

void RowLoop::Unpack(const std::vector<double>& x, std::vector<Orientation>& o) const {
  const int n = static_cast<int>(matched_.size());
  std::size_t at = 0;
  for (int i = 0; i < n; ++i) {
    if (pitch_) o[i].pitch = x[at++];
    if (roll_) o[i].roll = x[at++];
  }
  // Picture 0 met again after the turn.
  o[n].pitch = o[0].pitch;
  o[n].roll = o[0].roll;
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
  for (int i = 0; i < n; ++i) {
    if (pitch_) r.push_back(kLevelWeight * o[i].pitch * kDegree);
    if (roll_) r.push_back(kLevelWeight * o[i].roll * kDegree);
  }
  return r;
}

}  // namespace ryn::stitcher
