#include "stitcherRyn.h"
#include "case_names.h"

#include "rectilinear_fixtures.h"
#include "support/progress_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

using rtest::kPiD;

using Recorder = rtest::ProgressRecorder;

// A row of pictures with known orientations and the matched points of each
// neighbouring pair; for a full row the closing pair links the last picture
// with the first met again after a full turn.
struct Row {
  int W = 640, H = 480;
  double hfov;
  std::vector<RynOrientation> truth;
  std::vector<rtest::PairPoints> points;
  std::vector<RynPicturePairPoints> pairs;

  Row(double fov, std::vector<RynOrientation> orientations, bool full360)
      : hfov(fov), truth(std::move(orientations)) {
    const int n = static_cast<int>(truth.size());
    const int pairsN = full360 ? n : n - 1;
    for (int i = 0; i < pairsN; ++i) {
      RynOrientation next = truth[(i + 1) % n];
      if (i + 1 == n) next.yaw += 360;
      points.push_back(rtest::makePairPoints(W, H, hfov, truth[i], next));
    }
    link();
  }
  void link() {
    pairs.clear();
    for (const auto& pp : points)
      pairs.push_back({pp.first.data(), pp.count(), pp.second.data(), pp.count()});
  }

  struct Result {
    double score, fov, closingYaw;
    std::vector<RynOrientation> orientations;
  };
  Result search(bool full360, bool findPitch, bool findRoll, bool forceLens = false,
                double lens = 0, Recorder* rec = nullptr, const unsigned char* cancel = nullptr) {
    const int n = static_cast<int>(truth.size());
    Result r{};
    r.orientations.assign(n + 1, RynOrientation{-999, -999, -999});
    r.score = getBestParametersOR_STCRyn(W, H, pairs.data(), n, full360, &r.fov,
                                         r.orientations.data(), forceLens, lens, findPitch,
                                         findRoll, &r.closingYaw, rec ? &Recorder::call : nullptr,
                                         rec, cancel);
    return r;
  }
};

std::vector<RynOrientation> openRowOrientations() {
  // Picture 0 at the origin and the last picture level again, so that the
  // levelling leaves the chain as it is.
  const double pitches[8] = {0, 1, 2, 1.5, 0.5, -1, -0.5, 0};
  std::vector<RynOrientation> o;
  for (int i = 0; i < 8; ++i) o.push_back({40.0 * i, pitches[i], 0});
  return o;
}

TEST(RectilinearSearch, RecoversAnOpenRowOfEight) {
  Row row(50, openRowOrientations(), false);
  const Row::Result r = row.search(false, true, false);
  EXPECT_NEAR(r.fov, 50, 0.25);
  for (int i = 0; i < 8; ++i) {
    EXPECT_NEAR(r.orientations[i].yaw, row.truth[i].yaw, 0.5) << i;
    EXPECT_NEAR(r.orientations[i].pitch, row.truth[i].pitch, 0.25) << i;
    EXPECT_NEAR(r.orientations[i].roll, 0, 0.25) << i;
  }
  EXPECT_DOUBLE_EQ(r.closingYaw, r.orientations[7].yaw);
  EXPECT_EQ(r.orientations[8].yaw, -999) << "only n entries are written";
  EXPECT_LT(r.score, 1e-3);
}

TEST(RectilinearSearch, RecoversAClosedRowAndItsClosingYaw) {
  std::vector<RynOrientation> o;
  const double pitches[8] = {0, 0.5, 1, 0.5, 0, -0.5, -1, -0.5};
  for (int i = 0; i < 8; ++i) o.push_back({45.0 * i, pitches[i], 0});
  Row row(60, o, true);
  Recorder rec;
  const Row::Result r = row.search(true, true, false, false, 0, &rec);
  EXPECT_NEAR(r.fov, 60, 0.25);
  for (int i = 0; i < 8; ++i) {
    EXPECT_NEAR(r.orientations[i].yaw, 45.0 * i, 0.5) << i;
    EXPECT_NEAR(r.orientations[i].pitch, pitches[i], 0.25) << i;
  }
  EXPECT_NEAR(r.closingYaw, 360, 0.5);
  ASSERT_FALSE(rec.percents.empty());
  EXPECT_EQ(rec.percents.front(), 0);
  EXPECT_EQ(rec.percents.back(), 100);
  EXPECT_TRUE(std::is_sorted(rec.percents.begin(), rec.percents.end()));
}

TEST(RectilinearSearch, WorstPairsDoNotPullTheLens) {
  // Five of eight pairs carry nonsense matches; the lens must still come
  // from the three that agree.
  std::vector<RynOrientation> o;
  for (int i = 0; i < 9; ++i) o.push_back({35.0 * i, 0, 0});
  Row row(45, o, false);
  std::mt19937 rng(5);
  std::uniform_real_distribution<double> x(0, 640), y(0, 480);
  for (int i : {0, 2, 3, 5, 7}) {
    for (double& v : row.points[i].second) v = (&v - row.points[i].second.data()) % 2 ? y(rng) : x(rng);
  }
  row.link();
  const Row::Result r = row.search(false, false, false);
  EXPECT_NEAR(r.fov, 45, 0.25);
  for (int i : {1, 4, 6}) {
    EXPECT_NEAR(r.orientations[i + 1].yaw - r.orientations[i].yaw, 35, 0.5) << i;
  }
}

struct FlagCase {
  bool findPitch, findRoll;
  double pitch1, roll1;          // truth of the middle picture
  double wantPitch, wantRoll;    // what the search reports for it
};

class RectilinearSearchFlags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(RectilinearSearchFlags, OnlySearchedAnglesMoveAwayFromThePredecessor) {
  const FlagCase c = GetParam();
  // The last picture is level with the first, so the levelling changes nothing.
  Row row(60, {{0, 0, 0}, {40, c.pitch1, c.roll1}, {80, 0, 0}}, false);
  const Row::Result r = row.search(false, c.findPitch, c.findRoll, true, 60);
  EXPECT_NEAR(r.orientations[1].yaw, 40, 0.5);
  EXPECT_NEAR(r.orientations[1].pitch, c.wantPitch, 0.25);
  EXPECT_NEAR(r.orientations[1].roll, c.wantRoll, 0.25);
  EXPECT_NEAR(r.orientations[2].yaw, 80, 0.5);
}

INSTANTIATE_TEST_SUITE_P(
    Flags, RectilinearSearchFlags,
    ::testing::Values(FlagCase{true, false, 2.5, 0, 2.5, 0},
                      // The pitch window ends three degrees from the predecessor.
                      FlagCase{true, false, 4.5, 0, 3.0, 0},
                      FlagCase{false, false, 2.0, 0, 0.0, 0},
                      FlagCase{false, true, 0, 2.0, 0.0, 2.0}),
                         [](const auto& info) {
                           const auto& c = info.param;
                           return rtest::CaseName({{"findPitch", c.findPitch}, {"findRoll", c.findRoll}, {"pitch", c.pitch1}, {"roll", c.roll1}});
                         });

TEST(RectilinearSearch, OpenRowIsTurnedUntilItsLastPictureIsLevel) {
  Row row(60, {{0, 0, 0}, {40, 2, 0}}, false);
  const Row::Result r = row.search(false, true, false, true, 60);
  // Picture 0 takes the roll that brings the rising row down to level.
  EXPECT_NEAR(r.orientations[0].roll, -std::atan2(2.0, 40.0) * 180 / kPiD, 0.3);
  EXPECT_NEAR(r.orientations[1].pitch, 0, 0.25);
  // Unsearched, the roll of picture 1 is the grid value next to picture 0's.
  EXPECT_NEAR(r.orientations[1].roll, r.orientations[0].roll, 0.125);
  EXPECT_NEAR(r.orientations[1].roll / 0.25, std::round(r.orientations[1].roll / 0.25), 1e-9);
}

TEST(RectilinearSearch, ForcedLensEvaluatesOneFieldOfView) {
  Row row(50, openRowOrientations(), false);
  Recorder rec;
  const Row::Result r = row.search(false, true, false, true, 52.3, &rec);
  EXPECT_DOUBLE_EQ(r.fov, 52.3);
  EXPECT_EQ(rec.percents, (std::vector<int>{0, 100}));
}

TEST(RectilinearSearch, CancelledSearchStillWritesEveryOutput) {
  Row row(50, openRowOrientations(), false);
  const unsigned char cancel = 1;
  Recorder rec;
  const Row::Result r = row.search(false, true, false, false, 0, &rec, &cancel);
  EXPECT_EQ(rec.percents, std::vector<int>{100});
  EXPECT_DOUBLE_EQ(r.fov, 25);
  for (int i = 0; i < 8; ++i) EXPECT_NE(r.orientations[i].yaw, -999) << i;
}

// ---- loop closing ----

TEST(RectilinearRotateToLink, LevelListStaysLevel) {
  const RynOrientation list[3] = {{0, 0, 0}, {60, 0, 0}, {120, 0, 0}};
  RynOrientation out{9, 9, 9};
  rotateToLink_STCRyn(list, 3, &out);
  EXPECT_NEAR(out.yaw, 0, 1e-12);
  EXPECT_NEAR(out.pitch, 0, 1e-9);
  EXPECT_NEAR(out.roll, 0, 1e-9);
}

// Latitude (degrees) of the centre of the last picture after the whole row
// is turned rigidly so that its first picture takes the orientation `first`.
double levelledLastPitch(const RynOrientation& last, const RynOrientation& first) {
  const double centre[2] = {0.5, 0.5};
  double lonLat[2];
  photoORToUnwrapPoints_STCRyn(1, 1, 90, last.yaw, last.pitch, last.roll, centre, 0, lonLat, 1);
  // The world direction as a camera ray of a unit picture with a focal length of 0.5.
  const double w1 = -std::sin(lonLat[0]) * std::cos(lonLat[1]);
  const double u = std::sin(lonLat[1]);
  const double w2 = std::cos(lonLat[0]) * std::cos(lonLat[1]);
  const double px[2] = {0.5 - 0.5 * w1 / w2, 0.5 - 0.5 * u / w2};
  double turned[2];
  photoORToUnwrapPoints_STCRyn(1, 1, 90, first.yaw, first.pitch, first.roll, px, 0, turned, 1);
  return turned[1] * 180 / kPiD;
}

TEST(RectilinearRotateToLink, RisingRowEndsLevelWithItsFirstPicture) {
  const RynOrientation list[4] = {{0, 0, 0}, {30, 0.5, 0}, {60, 1.0, 0}, {90, 1.5, 0}};
  RynOrientation out{};
  rotateToLink_STCRyn(list, 4, &out);
  EXPECT_EQ(out.yaw, 0);
  EXPECT_GT(std::fabs(out.roll) + std::fabs(out.pitch), 0.3);
  EXPECT_NEAR(levelledLastPitch(list[3], out), out.pitch, 0.15);
}

}  // namespace

// ---- the search as its rules read, on matches of a real run ----

namespace literal {

// The search written out as its rules read, loop by loop, with nothing of
// the library's own: the rays, the rotation, the grid and its table, the
// windows, the three passes.
struct Result {
  double fov, closingYaw, score;
  std::vector<RynOrientation> orientations;
};

constexpr double kPi = 3.14159265358979323846;
double rad(double deg) { return deg * kPi / 180.0; }
const double g = rad(0.25);
int index(double a) { return static_cast<int>(std::floor(a / g + 0.5)); }
int steps(double a) { return static_cast<int>(a / g >= 0 ? a / g + 0.5 : a / g - 0.5); }
// One table of a full turn, as the rules ask.
struct Table {
  double c[1440], s[1440];
  Table() {
    for (int k = 0; k < 1440; ++k) {
      c[k] = std::cos(k * g);
      s[k] = std::sin(k * g);
    }
  }
};
const Table& table() {
  static const Table t;
  return t;
}
double cosOf(int k) { return table().c[((k % 1440) + 1440) % 1440]; }
double sinOf(int k) { return table().s[((k % 1440) + 1440) % 1440]; }

struct Entry {
  int yaw = 0, pitch = 0, roll = 0;  // grid indices
  double roll0 = 0;                  // picture 0's roll, radians, off the grid
  bool first = false;
  double y() const { return yaw * g; }
  double p() const { return pitch * g; }
  double r() const { return first ? roll0 : roll * g; }
};

struct V3 {
  double x, y, z;
};

V3 place(V3 c, double cy, double sy, double cp, double sp, double cr, double sr) {
  const double t1 = c.x * cr + c.y * sr, t2 = c.y * cr - c.x * sr;
  const double u = t2 * cp + c.z * sp, v = c.z * cp - t2 * sp;
  return {t1 * cy - v * sy, u, v * cy + t1 * sy};
}

V3 ray(double x, double y, int W, int H, double f) {
  const double a = W / 2.0 - x, b = H / 2.0 - y, n = std::sqrt(a * a + b * b + f * f);
  return {a / n, b / n, f / n};
}

std::vector<double> chain(const std::vector<RynPicturePairPoints>& pairs, int W, int H, int n, bool full,
                          bool findPitch, bool findRoll, double hf, double roll0, std::vector<Entry>& e) {
  const double f = W / (2 * std::tan(hf / 2));
  e.assign(n + 1, Entry{});
  e[0].first = true;
  e[0].roll0 = roll0;
  const int pairsN = full ? n : n - 1;
  std::vector<double> bests;
  for (int i = 0; i < pairsN; ++i) {
    const Entry& from = e[i];
    std::vector<V3> target, cand;
    for (int k = 0; k < pairs[i].count; ++k) {
      const V3 r = ray(pairs[i].points[2 * k], pairs[i].points[2 * k + 1], W, H, f);
      target.push_back(i == 0 ? place(r, 1, 0, 1, 0, std::cos(from.r()), std::sin(from.r()))
                              : place(r, cosOf(from.yaw), sinOf(from.yaw), cosOf(from.pitch), sinOf(from.pitch),
                                      cosOf(from.roll), sinOf(from.roll)));
      cand.push_back(ray(pairs[i].nextPoints[2 * k], pairs[i].nextPoints[2 * k + 1], W, H, f));
    }
    const bool closing = full && i == pairsN - 1;
    auto window = [&](double around, bool searched, int* a, int* b, int* s) {
      if (closing) {
        *a = *b = 0;
        *s = 1;
      } else if (searched) {
        *a = index(around - rad(3.0));
        *b = index(around + rad(3.0));
        *s = steps(rad(0.5));
      } else {
        *a = index(around);
        *b = index(around + rad(0.01));
        *s = 1;
      }
    };
    int r0, r1, rs, p0, p1, ps;
    window(from.r(), findRoll, &r0, &r1, &rs);
    window(from.p(), findPitch, &p0, &p1, &ps);
    const int y0 = index(from.y() + 0.2 * hf), y1 = index(from.y() + 0.9 * hf), ys = steps(rad(0.5));
    double best = 10000.0;
    Entry found;
    for (int kr = r0; kr <= r1; kr += rs)
      for (int kp = p0; kp <= p1; kp += ps)
        for (int ky = y0; ky <= y1; ky += ys) {
          double err = 0;
          for (size_t k = 0; k < cand.size(); ++k) {
            const V3 c = place(cand[k], cosOf(ky), sinOf(ky), cosOf(kp), sinOf(kp), cosOf(kr), sinOf(kr));
            const double dx = c.x - target[k].x, dy = c.y - target[k].y, dz = c.z - target[k].z;
            err = err + ((dx * dx + dy * dy) + dz * dz);
          }
          if (err < best) {
            best = err;
            found.yaw = ky;
            found.pitch = kp;
            found.roll = kr;
          }
        }
    e[i + 1] = found;
    bests.push_back(best);
  }
  return bests;
}

// lens: the forced field of view in degrees, or 0 to search it.
Result search(const std::vector<RynPicturePairPoints>& pairs, int W, int H, int n, bool full, bool findPitch,
              bool findRoll, double lens) {
  const int pairsN = full ? n : n - 1;
  const int dropped = pairsN > 1 ? static_cast<int>(0.6 * pairsN + 0.5) : 0;
  std::vector<Entry> e;
  const double first = lens ? rad(lens) : rad(25.0), last = lens ? rad(lens + 0.125) : rad(110.0);
  double bestScore = 10000.0, bestFov = first;
  for (double hf = first; hf <= last; hf += rad(0.25)) {
    std::vector<double> bests = chain(pairs, W, H, n, full, findPitch, findRoll, hf, 0, e);
    double total = 0;
    for (double b : bests) total += b;
    std::sort(bests.begin(), bests.end(), std::greater<double>());
    for (int i = 0; i < dropped; ++i) total -= bests[i];
    if (total / (hf * hf) < bestScore) {
      bestScore = total / (hf * hf);
      bestFov = hf;
    }
  }
  std::vector<double> bests = chain(pairs, W, H, n, full, findPitch, findRoll, bestFov, 0, e);
  if (!full) {
    const double yaw = e[n - 1].y() < 0 ? e[n - 1].y() + 2 * kPi : e[n - 1].y();
    bests = chain(pairs, W, H, n, full, findPitch, findRoll, bestFov, -std::atan2(e[n - 1].p(), yaw), e);
  }
  Result r;
  double total = 0;
  for (double b : bests) total += b;
  r.score = total / (bestFov * bestFov);
  r.fov = bestFov * 180 / kPi;
  for (int i = 0; i < n; ++i)
    r.orientations.push_back({e[i].y() * 180 / kPi, e[i].p() * 180 / kPi, e[i].r() * 180 / kPi});
  r.closingYaw = (full ? e[n].y() : e[n - 1].y()) * 180 / kPi;
  return r;
}

}  // namespace literal

// The six pairs per overlap the one-row run kept from a level row of eight
// 2400 x 1800 pictures of a 60 degree lens, 45 degrees apart, cut from the
// moon panorama (matched on 500-pixel copies, so each pixel of theirs is
// 4.8 of these). Searched with the pitch, this row climbs and falls by
// degrees from picture to picture although it was shot level: one pair's
// few points hardly tell a pitch from a roll, a tilt found there carries on
// down the chain, and the closing pair, searched in yaw alone, cannot pull
// it back. The rules themselves do that; the library must do no more and no
// less than they do, on this row and on exact matches of a level one.
TEST(RectilinearSearch, SearchesAsItsRulesReadOnMatchesOfARealRow) {
  const std::vector<std::vector<double>> matched[8] = {
      {{1924, 1238, 2203, 1190, 1982, 1536, 2078, 1531, 1848, 1152, 1819, 1473},
       {196, 1252, 475, 1176, 259, 1555, 355, 1526, 110, 1171, 76, 1526}},
      {{1996, 916, 1992, 1094, 2020, 1252, 2169, 1056, 2193, 1195, 2006, 364},
       {273, 916, 268, 1099, 297, 1257, 441, 1051, 465, 1180, 312, 350}},
      {{2006, 921, 2251, 1056, 2016, 1238, 2241, 1147, 1992, 1108, 1896, 1555},
       {283, 921, 518, 1046, 292, 1243, 508, 1132, 268, 1113, 163, 1593}},
      {{1848, 657, 2102, 1176, 2284, 1094, 2126, 1080, 2088, 897, 2001, 945},
       {110, 638, 379, 1171, 547, 1080, 403, 1075, 364, 897, 278, 945}},
      {{2126, 1147, 2064, 1315, 2140, 600, 1924, 1300, 2030, 1425, 1896, 1377},
       {403, 1142, 340, 1315, 393, 600, 196, 1320, 307, 1430, 163, 1406}},
      {{1905, 465, 1982, 936, 1977, 1065, 2064, 1632, 2126, 1540, 2289, 849},
       {172, 441, 259, 936, 254, 1070, 345, 1632, 403, 1526, 552, 854}},
      {{2116, 849, 2131, 672, 2136, 912, 1944, 897, 2011, 1473, 2241, 638},
       {393, 849, 408, 676, 412, 912, 216, 897, 288, 1483, 537, 648}},
      {{2011, 1454, 2131, 1296, 2107, 1147, 2256, 1075, 1944, 1137, 2371, 950},
       {288, 1464, 408, 1286, 384, 1142, 523, 1065, 216, 1147, 619, 945}},
  };
  std::vector<RynPicturePairPoints> real;
  for (const auto& m : matched) real.push_back({m[0].data(), 6, m[1].data(), 6});
  Row level(60, {{0, 0, 0}, {45, 0, 0}, {90, 0, 0}, {135, 0, 0}, {180, 0, 0}, {225, 0, 0}, {270, 0, 0}, {315, 0, 0}},
            true);
  level.W = 2400;
  level.H = 1800;
  level.points.clear();
  for (int i = 0; i < 8; ++i) {
    RynOrientation next = level.truth[(i + 1) % 8];
    if (i == 7) next.yaw += 360;
    level.points.push_back(rtest::makePairPoints(2400, 1800, 60, level.truth[i], next));
  }
  level.link();

  // The lens is searched in the first case only: the others look at the
  // chain, at the lens of the shots.
  struct Case {
    const char* matches;
    const std::vector<RynPicturePairPoints>* pairs;
    bool full, findPitch, findRoll;
    double lens;
  };
  const Case cases[] = {
      {"real, full row", &real, true, false, true, 0},   {"real, full row", &real, true, true, true, 60},
      {"real, full row", &real, true, true, false, 60},  {"real, open row", &real, false, true, true, 60},
      {"exact, level row", &level.pairs, true, true, true, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.matches) + (c.findPitch ? ", pitch searched" : "") +
                 (c.findRoll ? ", roll searched" : "") + (c.lens ? ", lens forced" : ""));
    const int n = 8;
    const literal::Result want = literal::search(*c.pairs, 2400, 1800, n, c.full, c.findPitch, c.findRoll, c.lens);
    std::vector<RynOrientation> got(n + 1);
    double fov = 0, closing = 0;
    const double score =
        getBestParametersOR_STCRyn(2400, 1800, c.pairs->data(), n, c.full, &fov, got.data(), c.lens != 0, c.lens,
                                   c.findPitch, c.findRoll, &closing, nullptr, nullptr, nullptr);
    EXPECT_DOUBLE_EQ(fov, want.fov);
    EXPECT_DOUBLE_EQ(closing, want.closingYaw);
    EXPECT_NEAR(score, want.score, 1e-12 * std::max(1.0, want.score));
    for (int i = 0; i < n; ++i) {
      EXPECT_DOUBLE_EQ(got[i].yaw, want.orientations[i].yaw) << "picture " << i;
      EXPECT_DOUBLE_EQ(got[i].pitch, want.orientations[i].pitch) << "picture " << i;
      EXPECT_DOUBLE_EQ(got[i].roll, want.orientations[i].roll) << "picture " << i;
    }
    if (c.pairs == &real && c.full && c.findPitch && c.findRoll) {
      // The row these matches came from was shot level.
      double worst = 0;
      for (const RynOrientation& o : want.orientations) worst = std::max(worst, std::abs(o.pitch));
      EXPECT_GT(worst, 1.0) << "the rules place this row level: it no longer shows their drift";
    }
    if (c.pairs == &level.pairs) {
      // Exact matches of a level row: level it stays, the pitch searched or not.
      for (int i = 0; i < n; ++i) {
        EXPECT_EQ(got[i].pitch, 0) << "picture " << i;
        EXPECT_EQ(got[i].roll, 0) << "picture " << i;
      }
    }
  }
}
