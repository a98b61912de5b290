/*
 * Checks how stored preference texts are read and written, how a typed canvas side is limited and
 * converted between units, and which camera and view values a new document takes, all against
 * fixed expected numbers.
 */
#include "model/DocumentValues.h"

#include <gtest/gtest.h>

namespace rs = ryn::roomsmith;

TEST(PreferenceSettings, StoredTextsReadAsThePreferencesExpect) {
  // Readings above the wall-height range clamp to 250 and below it to 100, while unreadable text
  // falls back to the default 220, which the clamp then keeps.
  EXPECT_EQ(rs::ClampWallHeight(rs::ReadDoubleSetting("300", 220)), 250);
  EXPECT_EQ(rs::ClampWallHeight(rs::ReadDoubleSetting("40", 220)), 100);
  EXPECT_EQ(rs::ClampWallHeight(rs::ReadDoubleSetting("x", 220)), 220);
  EXPECT_EQ(rs::UnitIndexFromSetting("abc"), 0);
  EXPECT_EQ(rs::UnitIndexFromSetting("3"), 3);
  EXPECT_EQ(rs::UnitIndexFromSetting("7"), 0);
  // Any trailing character makes the whole text unreadable, so the default 5 comes back; a leading
  // minus sign is accepted.
  EXPECT_EQ(rs::ReadIntSetting("12x", 5), 5);
  EXPECT_EQ(rs::ReadIntSetting("-12", 5), -12);
  EXPECT_EQ(rs::ReadBoolSetting("1", false), true);
  EXPECT_EQ(rs::ReadBoolSetting("yes", true), true);
  EXPECT_EQ(rs::ReadBoolSetting("0", true), false);
  // Each value, including 0.1 + 0.2 and a tiny negative, must come back bit for bit, so the
  // written text has to carry full round-trip precision.
  for (const double v : {1.67, 0.1 + 0.2, -3e-7, 220.0})
    EXPECT_EQ(rs::ReadDoubleSetting(rs::WriteDoubleSetting(v), 0), v);
}

TEST(PreferenceSettings, CanvasEditsStayWithinTheLimitsAndTheContent) {
  const double cm = rs::UnitAt(1).factor, m = rs::UnitAt(3).factor;
  const auto side = [](std::optional<double> v) { return v ? rs::CanvasSideForDisplay(*v, 1, 1) : -1.0; };
  // Shown in centimetres at scale 1, a typed 1000 is raised to the 1500 lower limit and 90000
  // lowered to the 20000 upper limit, while 3000 passes unchanged; 30 in unit 3 gives the same
  // 3000 as 3000 in unit 1.
  EXPECT_EQ(side(rs::CanvasSideFromEdit("1000", cm, 1, 1024, 0)), 1500.0);
  EXPECT_EQ(side(rs::CanvasSideFromEdit("90000", cm, 1, 1024, 0)), 20000.0);
  EXPECT_EQ(side(rs::CanvasSideFromEdit("3000", cm, 1, 1024, 0)), 3000.0);
  EXPECT_EQ(side(rs::CanvasSideFromEdit("30", m, 1, 1024, 0)), 3000.0);
  // Wider content wins over the lower limit and over a smaller typed value.
  EXPECT_NEAR(*rs::CanvasSideFromEdit("1000", cm, 1, 1024, 1200), 1200, 1e-9);
  EXPECT_FALSE(rs::CanvasSideFromEdit("abc", cm, 1, 1024, 0));
  // A side equal to the fourth argument, here 3000 cm in canvas units, gives no value.
  EXPECT_FALSE(rs::CanvasSideFromEdit("3000", cm, 1, 3000 * rs::kUnitsPerCentimetre, 0));
  EXPECT_EQ(rs::CanvasSideForDisplay(2048, 1, m), 39.14);
  EXPECT_STREQ(rs::UnitAt(2).name, "in.");
  EXPECT_DOUBLE_EQ(rs::UnitAt(2).gridStepCm, 25.4);
  EXPECT_STREQ(rs::UnitAt(-1).name, "ft.");
}

TEST(ViewValues, NewDocumentSetsTheCameraFromTheCanvas) {
  rs::ViewValues v;
  v.tool3D = 2;
  v.wallHeightMode = 3;
  v.autoRender = 0;
  // tool3D keeps its 2 while the wall-height mode and auto-render are reset; the distance 2252.8
  // is 1.1 times the 2048 width in this case.
  v.NewDocument(2048, 1536);
  EXPECT_DOUBLE_EQ(v.cameraDistance, 2252.8);
  EXPECT_EQ(v.cameraTilt, 40);
  EXPECT_EQ(v.cameraHeading, -70);
  EXPECT_EQ(v.fieldOfView, 40);
  EXPECT_EQ(v.sunIconLeft, 84);
  EXPECT_EQ(v.sunIconTop, 30);
  EXPECT_EQ(v.wallHeightMode, 1);
  EXPECT_EQ(v.autoRender, 1);
  EXPECT_EQ(v.tool3D, 2);
}
