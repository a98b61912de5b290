// The road of six cube faces: chosen one by one in the picture dialogs,
// stitched into a full panorama and saved as six cube faces again.
#include <cmath>

#include "core/project/CubicStitchingProject.h"
#include "frmCrop.h"
#include "frmCubicMain.h"
#include "frmSavePanorama.h"
#include "frmStitchingSelection.h"
#include "row_road.h"
#include "support/project_fixture.h"
#include "support/synthetic_shots.h"
#include "vcl/Graphics.h"
#include "vcl/StdCtrls.h"

using namespace vcltest;
using namespace stitchertest;
using namespace ryn::stitcher;
using namespace rowroads;

namespace {

constexpr int kFace = 256;
const char* const kNames[6] = {"front", "right", "back", "left", "top", "bottom"};

// Where the faces of a cube look: four round the horizon, then the zenith
// and the nadir.
rtest::Image Face(int face) {
  const double yaw[6] = {0, 90, 180, 270, 0, 0};
  const double pitch[6] = {0, 0, 0, 0, 90, -90};
  return rtest::RectilinearShot(rtest::MoonPanorama(), kFace, kFace, 90, yaw[face], pitch[face], 0);
}

// Mean difference per byte of two pictures of one size, leaving out a
// margin where a face's samples reach past its neighbours' edges.
double MeanDifference(const rtest::Image& a, const TBitmap& b, int margin) {
  double sum = 0;
  long n = 0;
  for (int y = margin; y < a.height - margin; ++y) {
    const unsigned char* row = static_cast<const unsigned char*>(const_cast<TBitmap&>(b).ScanLine(y));
    for (int x = margin; x < a.width - margin; ++x)
      for (int c = 0; c < 3; ++c, ++n) sum += std::abs(a.at(x, y)[c] - row[x * 3 + c]);
  }
  return n ? sum / n : 255;
}

class CubeRoad : public RoadTest {};

TEST_F(CubeRoad, SixFacesStitchAndAreSavedAsSixFacesAgain) {
  SetRoad(11);
  StartProgram();
  // The faces chosen in the order the dialogs ask for them.
  {
    MultiFileDialogs dialogs;
    for (int f = 0; f < 6; ++f) {
      const String path = PathOf(String("face_") + kNames[f] + ".bmp");
      rtest::WriteBmp(path, Face(f));
      dialogs.Choose({path});
    }
    ExpectModal("frmResize", [this](TForm* form) {
      Shot(form, "frmResize");
      Click(Find<TControl>(form, "ButtonOk"));
    });
    ExpectModal("frmLoadingImages", [this](TForm* form) { Shot(form, "frmLoadingImages"); });
    Click(frmStitchingSelection->ButtonCubic);
    EXPECT_EQ(dialogs.Titles(), (std::vector<String>{"Select front image", "Select right image", "Select back image",
                                                     "Select left image", "Select top image", "Select bottom image"}));
  }
  ASSERT_TRUE(frmCubicMain->Visible());
  auto* cube = dynamic_cast<CubicStitchingProject*>(frmCubicMain->Project());
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->GetWidth(), kFace);

  // The faces were taken with a 90 degree lens: 18 mm on the 36 mm film.
  frmCubicMain->EditLens->SetText("18");
  Key(frmCubicMain->EditLens, VK_RETURN);
  EXPECT_DOUBLE_EQ(cube->GetFocalLength(), 18);
  EXPECT_NEAR(cube->FocalLengthToHFOV(cube->GetFocalLength()), 90, 1e-9);
  Pump(30);
  Shot(frmCubicMain, "frmCubicMain");

  ExpectRun();
  Click(frmCubicMain->ButtonNext);
  ASSERT_TRUE(frmCrop->Visible());
  EXPECT_FALSE(frmCubicMain->Visible());
  Pump(30);
  Shot(frmCrop, "frmCrop");
  // A cube gives the whole sphere, uncropped.
  EXPECT_DOUBLE_EQ(frmCrop->ResultHFOV(), 360);
  EXPECT_DOUBLE_EQ(frmCrop->ResultVFOV(), 180);
  EXPECT_EQ(frmCrop->Result().Width(), 2 * frmCrop->Result().Height());
  const TCropRect crop = frmCrop->Crop();
  EXPECT_EQ(crop, (TCropRect{0, 0, frmCrop->Result().Width() - 1, frmCrop->Result().Height() - 1}));

  SaveFromCrop(TfrmSavePanorama::sfCubeFaces, PathOf("moon.bmp"));
  for (int f = 0; f < 6; ++f) {
    SCOPED_TRACE(kNames[f]);
    const String path = PathOf(String(kNames[f]) + "_moon.bmp");
    TBitmap saved;
    ASSERT_NO_THROW(saved.LoadFromFile(path));
    // 90 degrees of the panorama, at its scale: the faces' own size again.
    EXPECT_EQ(saved.Width(), kFace);
    EXPECT_EQ(saved.Height(), kFace);
    // Plain pictures: no panorama data behind them.
    ryn::imagefiles::SmartPanoramaData data;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(ryn::imagefiles::ReadSmartTrailer(file, false, data), ryn::imagefiles::SmartTrailerResult::Missing);
    std::fclose(file);
    // The face looks where the chosen face looked and shows what it showed.
    EXPECT_LT(MeanDifference(Face(f), saved, 4), 4.0);
  }
}

}  // namespace
