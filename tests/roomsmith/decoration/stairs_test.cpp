/*
 * Tests the staircase drawing: step lines built from a walking line, the rules for placing its
 * points, hit testing, and reading and writing stair records. A uStair2D gets its points by
 * AddPoint, then BuildStepLines derives one line per step with a height z running from 0 to 1.
 * CanAddPoint is asked before each click and may move the point it is given. A uSetStair2D holds
 * the stairs, writes them through a ByteWriter and reads them back with a ByteReader, refusing
 * broken input without keeping partial stairs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "decoration/Light2D.h"
#include "decoration/Stairs2D.h"

namespace ryn::roomsmith {
namespace {

// Gathers each step line's z in build order, so a run's climb can be checked line by line.
std::vector<float> Heights(const uStair2D& s) {
  std::vector<float> z;
  for (const auto& l : s.GetStepLines()) z.push_back(l.z);
  return z;
}

TEST(Stairs, AStraightRunClimbsOneStepPerDepth) {
  uStair2D s;
  s.AddPoint(0, 0);
  s.AddPoint(100, 0);
  s.BuildStepLines();
  // 35 cm deep steps: 18.31 plan units, five of them on 100 units.
  EXPECT_FLOAT_EQ(s.GetStepFraction(), 0.2f);
  EXPECT_EQ(s.GetSteps(), 5);
  const std::vector<float> up = Heights(s);
  // Five steps give six lines at 0, 0.2, … 1.0, plus an end line, so indexes 5 and 6 both sit at
  // 1.0.
  ASSERT_EQ(up.size(), 7u);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_NEAR(up[i], 0.2f * static_cast<float>(i), 1e-5) << i;
  EXPECT_NEAR(up[6], 1.0f, 1e-5) << "the end line shares the last step";
  const auto& first = s.GetStepLines().front();
  // A step line runs across the walking line, 120 cm long once converted to plan units.
  EXPECT_NEAR(std::hypot(first.x2 - first.x1, first.y2 - first.y1), 120 * kPlanUnitsPerCm, 1e-3);

  // Reversed, the same lines count down from 1.
  const auto before = s.GetStepLines();
  // Turning the direction rebuilds the same geometry with each height mirrored: z becomes 1 minus
  // the forward z, and x1 stays put.
  s.SetBeginToEnd(false);
  s.BuildStepLines();
  const std::vector<float> down = Heights(s);
  for (std::size_t i = 0; i < down.size(); ++i) {
    EXPECT_NEAR(down[i], 1.0f - up[i], 1e-5) << i;
    EXPECT_FLOAT_EQ(s.GetStepLines()[i].x1, before[i].x1);
  }
}

TEST(Stairs, AShortRunIsOneStep) {
  uStair2D s;
  s.AddPoint(0, 0);
  s.AddPoint(30, 0);
  s.BuildStepLines();
  // 30 units hold one whole 18.31-unit step, so that step takes the full height.
  EXPECT_EQ(s.GetStepFraction(), 1.0f);
  EXPECT_EQ(s.GetSteps(), 1);
}

TEST(Stairs, ARightAngleTurnFansIntoThreeWinderLinesAtTheInnerCorner) {
  uStair2D s;
  s.AddPoint(0, 0);
  s.AddPoint(100, 0);
  s.AddPoint(100, -100);  // a right turn: the inner corner lies below and left
  s.BuildStepLines();
  const float w = s.GetHalfWidth();
  // The inner corner lies a half width in from the turn on both axes, at (100 - w, -w).
  const float cx = 100 - w, cy = -w;
  int atCorner = 0;
  float z = -1;
  for (const auto& l : s.GetStepLines())
    if (std::fabs(l.x2 - cx) < 1e-3f && std::fabs(l.y2 - cy) < 1e-3f) {
      if (atCorner == 0) z = l.z;
      EXPECT_FLOAT_EQ(l.z, z) << "the fan lies at one height";
      ++atCorner;
    }
  EXPECT_EQ(atCorner, 3);
  EXPECT_EQ(s.GetSteps(), 6) << "the fan is one step, not three";
}

TEST(Stairs, ClicksKeepTheWidthAwayAndSharpTurnsAreSquared) {
  uStair2D s;
  float x = 0, y = 0;
  // CanAddPoint takes x and y by reference and may change them; the later checks read them back.
  ASSERT_TRUE(s.CanAddPoint(x, y));
  s.AddPoint(x, y);
  const float width = 2 * s.GetHalfWidth();
  x = width - 0.5f;
  EXPECT_FALSE(s.CanAddPoint(x, y)) << "closer than the stair width";
  x = 100;
  ASSERT_TRUE(s.CanAddPoint(x, y));
  s.AddPoint(x, y);
  // Doubling back at 45 degrees becomes a right angle.
  x = 50, y = 80;
  ASSERT_TRUE(s.CanAddPoint(x, y));
  // Squaring moves the click to x 100, straight above the last point, and keeps its y of 80.
  EXPECT_NEAR(x, 100, 1e-4);
  EXPECT_NEAR(y, 80, 1e-4);
  // A gentle turn is taken as it is.
  x = 180, y = 20;
  ASSERT_TRUE(s.CanAddPoint(x, y));
  EXPECT_FLOAT_EQ(x, 180);
  // Squared too close to the last point.
  x = 0, y = 20;
  EXPECT_FALSE(s.CanAddPoint(x, y));
}

TEST(Stairs, RecordsRoundTripAndBrokenOnesAreRefused) {
  uSetStair2D set;
  auto stair = std::make_unique<uStair2D>();
  stair->AddPoint(0, 0);
  stair->AddPoint(100, 0);
  // Downwards and a texture path are set so the round trip has more than defaults to restore.
  stair->SetUpwards(false);
  stair->SetTexturePath("/p/data/Floors/Textures/Marble-Granite/Marble04.jpg");
  stair->BuildStepLines();
  set.Add(std::move(stair));
  EXPECT_FALSE(set.GetItem(0)->IsInConstruction());
  ByteWriter out;
  set.Write(out, "/p/");
  uSetStair2D back;
  {
    ByteReader in(out.Bytes().data(), out.Bytes().size());
    ASSERT_TRUE(back.Read(in, "/p/")) << in.Error();
  }
  ASSERT_EQ(back.GetCount(), 1);
  EXPECT_FALSE(back.GetItem(0)->IsUpwards());
  EXPECT_EQ(back.GetItem(0)->GetSteps(), 5);
  EXPECT_EQ(back.GetItem(0)->GetTexturePath(), "/p/data/Floors/Textures/Marble-Granite/Marble04.jpg");

  std::vector<std::uint8_t> manyPoints = out.Bytes();
  manyPoints[manyPoints.size() - 17] = 0x7F;  // the point count's high byte
  // Dropping the last four bytes leaves the reader short partway through the record.
  std::vector<std::uint8_t> shortFile(out.Bytes().begin(), out.Bytes().end() - 4);
  for (const auto& b : {manyPoints, shortFile}) {
    uSetStair2D target;
    ByteReader in(b.data(), b.size());
    // A failed Read keeps no part of the stairs it had begun.
    EXPECT_FALSE(target.Read(in, "/p/"));
    EXPECT_EQ(target.GetCount(), 0);
  }
}

TEST(Stairs, AHairThinStepDepthFromAFileStaysBounded) {
  ByteWriter w;
  // A record built by hand, field by field, with one near-zero float among its values.
  w.I32(1);
  w.I32(0);
  for (float v : {31.0f, 0.2f, 1e-30f, 130.0f}) w.F32(v);
  for (std::int32_t v : {5, 1, 1, 2}) w.I32(v);
  for (float v : {0.0f, 0.0f, 1e6f, 0.0f}) w.F32(v);
  uSetStair2D set;
  ByteReader in(w.Bytes().data(), w.Bytes().size());
  ASSERT_TRUE(set.Read(in, "/p/"));
  const auto& lines = set.GetItem(0)->GetStepLines();
  // Read must accept the record yet keep the count of step lines and the last height bounded.
  EXPECT_LE(lines.size(), 20001u);
  EXPECT_GE(lines.back().z, 0.0f);
  EXPECT_LE(lines.back().z, 1.0f);
}

TEST(Stairs, HitsLieWithinTheHalfWidthOfTheWalkingLine) {
  uSetStair2D set;
  auto stair = std::make_unique<uStair2D>();
  stair->AddPoint(0, 0);
  stair->AddPoint(100, 0);
  const float w = stair->GetHalfWidth();
  set.Add(std::move(stair));
  // A point 0.1 inside the half width both hits and selects; the checks below show just outside,
  // or before the start, misses.
  EXPECT_TRUE(set.SelectAt(50, w - 0.1f));
  EXPECT_TRUE(set.GetItem(0)->IsSelected());
  EXPECT_FALSE(set.HitTest(50, w + 0.1f));
  EXPECT_FALSE(set.HitTest(-1, 0));
  // After this move a point at x 105, past the old end at 100, hits the stair.
  set.GetItem(0)->MoveBy(0, 0, 10, 0);
  EXPECT_TRUE(set.HitTest(105, 0));
}

}  // namespace
}  // namespace ryn::roomsmith
