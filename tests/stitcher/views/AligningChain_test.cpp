// The aligning chain's rules: the anchored first picture, angle and overlap
// limits, the rigid cascade of a locked chain and its closing copy, the
// fisheye chain's mirrored first shot, and the composed view.
#include <gtest/gtest.h>

#include <cmath>

#include "core/project/FEStitchingProject.h"
#include "core/project/ORStitchingProject.h"
#include "support/project_fixture.h"
#include "views/AligningChain.h"

using namespace ryn::stitcher;

namespace {

class AligningChainTest : public rtest::ProjectTest {
 protected:
  // A row of flat grey pictures with a 60-degree lens, 45 degrees apart.
  ORStitchingProject* Row(int pictures, bool full, int width = 64, int height = 48) {
    row_ = std::make_unique<StandardORStitchingProject>();
    const std::string path = Picture("grey", rtest::Image(width, height, 3, 128));
    for (int i = 0; i < pictures; ++i) EXPECT_EQ(row_->SetImage(path, path, i), 0);
    row_->SetFullPanorama(full);
    row_->SetLensHFOV(60);
    for (int i = 0; i < pictures; ++i) row_->SetImageParameters(i, 45.0 * i, 0, 0);
    if (full) row_->SetLoopClosingYaw(360);
    return row_.get();
  }
  AligningSORImage* At(int i) { return static_cast<AligningSORImage*>(chain_.GetChainImage(i)); }
  RynOrientation O(int i) { return chain_.GetChainImage(i)->GetOrientation(); }

  std::unique_ptr<ORStitchingProject> row_;
  AligningChain chain_;
};

TEST_F(AligningChainTest, OpeningAnchorsTheFirstPictureAndKeepsTheOthersAgainstIt) {
  ORStitchingProject* row = Row(8, true);
  row->SetImageParameters(0, 10, 0, 0);  // the first picture 10 degrees on
  chain_.BeginAligningChain(row);
  ASSERT_EQ(chain_.ChainCount(), 9);  // eight pictures and the closing copy
  EXPECT_DOUBLE_EQ(O(0).yaw, 0);
  EXPECT_DOUBLE_EQ(O(0).pitch, 0);
  // Every other picture keeps its place against the one before it.
  EXPECT_NEAR(O(1).yaw, 35, 1e-6);
  EXPECT_NEAR(O(2).yaw, 80, 1e-6);
  EXPECT_NEAR(O(8).yaw, 350, 1e-6);
  EXPECT_TRUE(chain_.GetChainImage(8)->IsClosingCopy());
  EXPECT_FALSE(chain_.GetChainImage(7)->IsClosingCopy());
}

TEST_F(AligningChainTest, AngleAndOverlapRules) {
  chain_.BeginAligningChain(Row(3, false));
  chain_.chainLocked = false;
  const double L = 60;
  // Where a yaw beyond the overlap range lands depends on which half of the
  // range the picture stands in now, so the cases run in this order.
  struct Case {
    double yaw, pitch, roll;
    double wantYaw, wantPitch, wantRoll;
  } cases[] = {
      {90, 60, -60, 90, 45, -45},                  // pitch and roll stop at 45
      {45 + 0.5 * L, 0, 0, 45 + 0.5 * L, 0, 0},    // inside the range
      {45 + 0.1 * L, 0, 0, 45 + 0.2 * L, 0, 0},    // too close: stops at 0.2 L
      {45 + 0.99 * L, 0, 0, 45 + 0.2 * L, 0, 0},   // standing near: the near bound
      {45 + 0.9 * L, 0, 0, 45 + 0.9 * L, 0, 0},
      {45 + 0.99 * L, 0, 0, 45 + 0.95 * L, 0, 0},  // standing far: the far bound
      {45 - 1.0, 0, 0, 45 + 0.95 * L, 0, 0},       // behind its predecessor counts a turn on
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(At(2)->SetOrientation(c.yaw, c.pitch, c.roll, false));
    EXPECT_NEAR(O(2).yaw, c.wantYaw, 1e-9) << c.yaw;
    EXPECT_DOUBLE_EQ(O(2).pitch, c.wantPitch);
    EXPECT_DOUBLE_EQ(O(2).roll, c.wantRoll);
  }
  // The first picture moves only when forced.
  EXPECT_FALSE(At(0)->SetOrientation(20, 0, 0, false));
  EXPECT_DOUBLE_EQ(O(0).yaw, 0);
  EXPECT_TRUE(At(0)->SetOrientation(20, 0, 0, true));
  EXPECT_DOUBLE_EQ(O(0).yaw, 20);
}

TEST_F(AligningChainTest, LockedChainMovesRigidlyOrNotAtAll) {
  chain_.BeginAligningChain(Row(8, true));  // a full turn: 8 x 45 degrees
  constexpr int kCount = 9;
  auto all = [this] {
    std::vector<RynOrientation> o;
    for (int i = 0; i < kCount; ++i) o.push_back(O(i));
    return o;
  };
  const std::vector<RynOrientation> before = all();
  EXPECT_DOUBLE_EQ(before[8].yaw, 360);
  // A small yaw change of picture 6 carries 7 and the closing copy.
  ASSERT_TRUE(At(6)->SetOrientation(before[6].yaw + 3, 0, 0, false));
  for (int i = 6; i < kCount; ++i) EXPECT_NEAR(O(i).yaw, before[i].yaw + 3, 1e-6) << i;
  for (int i = 0; i < 6; ++i) EXPECT_DOUBLE_EQ(O(i).yaw, before[i].yaw) << i;
  // A tilt of picture 2 would tilt the closing copy: nothing moves at all.
  const std::vector<RynOrientation> now = all();
  EXPECT_FALSE(At(2)->SetOrientation(now[2].yaw, 5, 0, false));
  for (int i = 0; i < kCount; ++i) {
    EXPECT_DOUBLE_EQ(O(i).yaw, now[i].yaw) << i;
    EXPECT_DOUBLE_EQ(O(i).pitch, now[i].pitch) << i;
    EXPECT_DOUBLE_EQ(O(i).roll, now[i].roll) << i;
  }
  // Unlocked, the closing copy only slides sideways and the others move alone.
  chain_.chainLocked = false;
  EXPECT_TRUE(At(8)->SetOrientation(now[8].yaw - 2, 10, 10, false));
  EXPECT_NEAR(O(8).yaw, now[8].yaw - 2, 1e-9);
  EXPECT_DOUBLE_EQ(O(8).pitch, now[8].pitch);
  EXPECT_TRUE(At(2)->SetOrientation(now[2].yaw, 5, 0, false));
  EXPECT_DOUBLE_EQ(O(2).pitch, 5);
  EXPECT_DOUBLE_EQ(O(3).pitch, now[3].pitch);
}

TEST_F(AligningChainTest, TwoShotFisheyeChainMirrorsTheFirstShot) {
  TwoFEStitchingProject project;
  const std::string path = Picture("shot", rtest::Image(80, 60, 3, 100));
  ASSERT_EQ(project.SetImage(path, path, 0), 0);
  ASSERT_EQ(project.SetImage(path, path, 1), 0);
  project.SetCircle(40, 30, 28);
  project.SetFisheyeFOV(185);
  project.SetImageParameters(1, 180, 0, 0);
  chain_.BeginAligningChain(&project);
  ASSERT_EQ(chain_.ChainCount(), 3);
  EXPECT_EQ(chain_.GetChainImage(2)->Index(), 2);
  auto* first = static_cast<AligningFEImage*>(chain_.GetChainImage(0));
  EXPECT_DOUBLE_EQ(O(2).yaw, 360);
  first->SetOrientation(30, 7, -3);  // the first shot's yaw stays 0
  EXPECT_DOUBLE_EQ(O(0).yaw, 0);
  EXPECT_DOUBLE_EQ(O(2).pitch, 7);
  EXPECT_DOUBLE_EQ(O(2).roll, -3);
  static_cast<AligningFEImage*>(chain_.GetChainImage(2))->SetOrientation(100, 2, 60);
  EXPECT_DOUBLE_EQ(O(2).yaw, 360);
  EXPECT_DOUBLE_EQ(O(0).pitch, 2);
  EXPECT_DOUBLE_EQ(O(0).roll, 45);
  chain_.EndAligningChain();
}

TEST_F(AligningChainTest, EmptyChainHasNoExtentAndNoHit) {
  EXPECT_EQ(chain_.GetChainImage(0), nullptr);
  const RynRect e = chain_.GetChainExtent();
  EXPECT_EQ(e.left | e.top | e.right | e.bottom, 0);
  EXPECT_EQ(chain_.HitTestChain(10, 10, nullptr), nullptr);
}

TEST_F(AligningChainTest, RowsOfMoreThan255PicturesKeepTheirPlaces) {
  ORStitchingProject* row = Row(300, false, 8, 6);
  chain_.BeginAligningChain(row);
  ASSERT_EQ(chain_.ChainCount(), 300);
  EXPECT_EQ(chain_.GetChainImage(299)->Index(), 299);
  EXPECT_EQ(chain_.IndexOfChainImage(chain_.GetChainImage(260)), 260);
  EXPECT_FALSE(chain_.GetChainImage(299)->IsClosingCopy());
}

TEST_F(AligningChainTest, ViewOverlaysNeighboursAndHitsTheSelectedFirst) {
  chain_.BeginAligningChain(Row(3, false));
  chain_.SetChainPanoramaHeight(200);
  const RynRect e = chain_.GetChainExtent();
  ASSERT_GT(e.right - e.left, 0);
  const RynRect b0 = chain_.GetChainImage(0)->GetBounds(), b1 = chain_.GetChainImage(1)->GetBounds();
  // 45 degrees apart with a 60-degree lens: neighbours overlap.
  ASSERT_LT(b1.left, b0.right);
  const int x = (b1.left + b0.right) / 2, y = (b0.top + b0.bottom) / 2;
  EXPECT_EQ(chain_.HitTestChain(x, y, nullptr), chain_.GetChainImage(1));
  EXPECT_EQ(chain_.HitTestChain(x, y, chain_.GetChainImage(0)), chain_.GetChainImage(0));
  const AligningZones corner = chain_.GetChainImage(0)->TestZones(b0.left + 1, b0.top + 1);
  EXPECT_TRUE(corner.inside && corner.nearLeft && corner.nearTop);

  const int w = e.right - e.left, h = e.bottom - e.top;
  std::vector<unsigned char> view(static_cast<size_t>(w) * h * 3, 7);
  chain_.RenderChain(view.data(), e.left, e.top, e.right, e.bottom, false);
  // Flat grey 128 pictures give 128 wherever covered (the overlap averages
  // 128 with 128) and black elsewhere.
  const unsigned char* centre = &view[(static_cast<size_t>(y - e.top) * w + (x - e.left)) * 3];
  EXPECT_EQ(centre[0], 128);
  EXPECT_EQ(view[0], 0);
  chain_.RenderChain(view.data(), e.left, e.top, e.right, e.bottom, true);
  EXPECT_NEAR(centre[0], 128, 2);
}

}  // namespace
