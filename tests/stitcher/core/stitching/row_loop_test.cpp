// The loop fit of a full turn, on a row of shots with known aims cut from
// the moon panorama and matches made to order: true ones where the pictures
// overlap, and one pair whose matches agree with each other and put its
// second picture 12 degrees short along the turn, as matches locked onto
// the wrong stretch of skyline do. The search would chain the rest of the
// row that far off; the pictures show where the pair truly meets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "core/stitching/RowLoop.h"
#include "support/row_horizon.h"
#include "support/synthetic_shots.h"

using namespace ryn::stitcher;

namespace {

constexpr int kLoopShots = 8, kLoopWidth = 400, kLoopHeight = 300;
constexpr double kLoopLens = 60, kFalseStep = 12;
constexpr int kFalsePair = 3;
constexpr double kToRadians = 3.141592653589793 / 180;

// The direction of a panorama longitude and latitude in degrees.
void LoopDirection(double lon, double lat, double out[3]) {
  out[0] = -std::sin(lon * kToRadians) * std::cos(lat * kToRadians);
  out[1] = std::sin(lat * kToRadians);
  out[2] = std::cos(lon * kToRadians) * std::cos(lat * kToRadians);
}

double LoopFocal() { return kLoopWidth / (2 * std::tan(kLoopLens * kToRadians / 2)); }

// Where a picture at orientation o shows the direction d, in its pixels.
MatchPoint InPicture(const Orientation& o, const double d[3]) {
  double c[3];
  rtest::RayTurn(o).ToCamera(d, c);
  return {kLoopWidth / 2.0 - LoopFocal() * c[0] / c[2], kLoopHeight / 2.0 - LoopFocal() * c[1] / c[2]};
}

// The angle between where two pictures' points look, in degrees.
double Apart(const Orientation& a, const MatchPoint& pa, const Orientation& b, const MatchPoint& pb) {
  const double f = LoopFocal();
  const double ra[3] = {kLoopWidth / 2.0 - pa.x, kLoopHeight / 2.0 - pa.y, f};
  const double rb[3] = {kLoopWidth / 2.0 - pb.x, kLoopHeight / 2.0 - pb.y, f};
  double wa[3], wb[3];
  rtest::RayTurn(a).ToWorld(ra, wa);
  rtest::RayTurn(b).ToWorld(rb, wb);
  const double dot = wa[0] * wb[0] + wa[1] * wb[1] + wa[2] * wb[2];
  const double la = std::sqrt(wa[0] * wa[0] + wa[1] * wa[1] + wa[2] * wa[2]);
  const double lb = std::sqrt(wb[0] * wb[0] + wb[1] * wb[1] + wb[2] * wb[2]);
  return std::acos(std::fmin(1.0, dot / (la * lb))) / kToRadians;
}

class RowLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(rtest::MoonPanorama().width, 0) << "tests/data/moon_panorama.jpg";
    const double jitter[kLoopShots][3] = {{0, 1.5, -1.2},    {0.8, -0.5, 0.6},  {-0.6, 0.2, 0.9},  {1.1, 0.7, -0.4},
                                          {-0.9, -0.6, 0.3}, {0.5, 0.9, -0.8}, {-1.2, -0.2, 0.5}, {0.7, 0.3, -0.6}};
    for (int i = 0; i < kLoopShots; ++i) {
      aims_.push_back({45.0 * i + jitter[i][0], jitter[i][1], jitter[i][2]});
      shots_.push_back(rtest::RectilinearShot(rtest::MoonPanorama(), kLoopWidth, kLoopHeight, kLoopLens,
                                              aims_[i].yaw, aims_[i].pitch, aims_[i].roll));
    }
    aims_.push_back({360, aims_[0].pitch, aims_[0].roll});
    // As the search places the row after the false pair: every picture
    // after it, and picture 0 met again, that much short along the turn.
    placed_ = aims_;
    for (int i = kFalsePair + 1; i <= kLoopShots; ++i) placed_[i].yaw -= kFalseStep;
    // Six matches a pair in the middle of its overlap, above, on and below
    // the horizon; the false pair's as its placement would have them.
    for (int i = 0; i < kLoopShots; ++i) {
      const double seam = (aims_[i].yaw + aims_[i + 1].yaw) / 2;
      for (const double lon : {seam - 5, seam + 5})
        for (const double lat : {-12.0, 0.0, 12.0}) {
          double d[3];
          LoopDirection(lon, lat, d);
          here_[i].push_back(InPicture(aims_[i], d));
          const Orientation& next = i == kFalsePair ? placed_[i + 1] : aims_[i + 1];
          next_[i].push_back(InPicture(next, d));
        }
      records_.push_back({reinterpret_cast<const double*>(here_[i].data()), static_cast<int>(here_[i].size()),
                          reinterpret_cast<const double*>(next_[i].data()), static_cast<int>(next_[i].size())});
    }
  }

  RowLoop::Pictures Pictures() const {
    return [this](int i) { return i >= 0 && i < kLoopShots ? shots_[i].data() : nullptr; };
  }

  std::vector<rtest::Image> shots_;
  std::vector<Orientation> aims_, placed_;
  MatchPointList here_[kLoopShots], next_[kLoopShots];
  std::vector<RynPicturePairPoints> records_;
};

// The pictures show the false pair meeting 12 degrees further along the
// turn than its matches put it, far beyond where a seam is looked for near
// its yaws: the row is not soundly closed, and the points where the
// pictures meet, which a search places the pair by, look the same way in
// the two pictures at their true aims. The other seams' points, which
// confirm their pairs, do so too. A placement with the false step is
// further from where the pictures meet than the true one.
TEST_F(RowLoopTest, APairTheMatchesPutFarOffAlongTheTurnIsShownWhereItsPicturesMeet) {
  const RowLoop loop(kLoopWidth, kLoopHeight, kLoopLens, records_, true, true);
  const RowLoop::Closing closing = loop.Close(placed_, Pictures());
  ASSERT_TRUE(closing.fitted);
  EXPECT_FALSE(closing.sound);
  EXPECT_TRUE(closing.misplaced);
  EXPECT_TRUE(closing.unheld.empty());
  for (int i = 0; i < kLoopShots; ++i) {
    SCOPED_TRACE("pair " + std::to_string(i));
    ASSERT_EQ(closing.seenHere[i].size(), closing.seenNext[i].size());
    ASSERT_FALSE(closing.seenHere[i].empty());
    for (std::size_t k = 0; k < closing.seenHere[i].size(); ++k)
      EXPECT_LT(Apart(aims_[i], closing.seenHere[i][k], aims_[i + 1], closing.seenNext[i][k]), 0.4);
  }
  EXPECT_LT(loop.Misfit(aims_, Pictures()) + 4, loop.Misfit(placed_, Pictures()));
}

// Where every pair is placed where its pictures meet, the fit closes the
// turn soundly, moving no yaw, and the ring comes out level: what the
// matches leave loose is the lean of the whole ring, which the pull towards
// level settles for picture 0 as for every other one. Picture 0 was held
// 1.5 degrees up and 1.2 rolled; kept where the search puts it, level, the
// whole ring would lean with it, the horizon up to 1.8 degrees off.
TEST_F(RowLoopTest, ATurnPlacedWhereItsPicturesMeetClosesLevel) {
  for (int i = kFalsePair + 1; i <= kLoopShots; ++i) placed_[i].yaw += kFalseStep;
  next_[kFalsePair].clear();
  const double seam = (aims_[kFalsePair].yaw + aims_[kFalsePair + 1].yaw) / 2;
  for (const double lon : {seam - 5, seam + 5})
    for (const double lat : {-12.0, 0.0, 12.0}) {
      double d[3];
      LoopDirection(lon, lat, d);
      next_[kFalsePair].push_back(InPicture(aims_[kFalsePair + 1], d));
    }
  records_[kFalsePair].nextPoints = reinterpret_cast<const double*>(next_[kFalsePair].data());
  // The search's level start: every picture at pitch and roll 0.
  for (Orientation& o : placed_) o.pitch = o.roll = 0;
  const RowLoop::Closing closing =
      RowLoop(kLoopWidth, kLoopHeight, kLoopLens, records_, true, true).Close(placed_, Pictures());
  ASSERT_TRUE(closing.fitted);
  EXPECT_TRUE(closing.sound);
  EXPECT_FALSE(closing.misplaced);
  for (int i = 0; i <= kLoopShots; ++i) EXPECT_EQ(closing.o[i].yaw, placed_[i].yaw) << "picture " << i;
  const std::vector<Orientation> found(closing.o.begin(), closing.o.begin() + kLoopShots);
  const std::vector<Orientation> aims(aims_.begin(), aims_.begin() + kLoopShots);
  const rtest::HorizonFigures horizon =
      rtest::Figures(rtest::HorizonPerBin(found, kLoopLens, kLoopWidth, aims, kLoopLens));
  std::printf("turn closed where its pictures meet: horizon %.2f to %.2f, largest step %.2f\n", horizon.lowest,
              horizon.highest, horizon.largestStep);
  EXPECT_LT(horizon.Worst(), 0.6);
  EXPECT_LT(horizon.largestStep, 0.2);
}

}  // namespace
