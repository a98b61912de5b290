// Colour through every view that shows a picture: shots cut from the colour
// field panorama of tests/data, a band below their middle painted pure red, pass
// through the control points views and magnifiers, the aligning window's
// composed view, the thumbnails, the crop, save and preview windows. Each
// view must show red where the shots are red and never pure blue, which is
// what red becomes when a copy swaps the bytes.
#include <cstring>

#include "core/project/ORStitchingProject.h"
#include "core/stitching/RgbBuffer.h"
#include "frmCrop.h"
#include "frmORMain.h"
#include "frmPointsSelection.h"
#include "frmPreview.h"
#include "frmSavePanorama.h"
#include "frmStandardORAligning.h"
#include "stitcher_fixture.h"
#include "support/project_fixture.h"
#include "support/synthetic_shots.h"
#include "views/ORImageList.h"

using namespace vcltest;
using namespace stitchertest;
using namespace ryn::stitcher;

namespace {

// The field panorama of tests/data (512 x 256, blue, green, red bytes), by
// the folder's absolute path: the tests also run from other folders.
const rtest::Image& FieldPanorama() {
  static const rtest::Image pano = rtest::LoadJpeg(std::string(TESTS_DATA_DIR) + "/field_panorama.jpg");
  return pano;
}

// Pure red from the middle row down to three quarters of the height, in the
// bitmaps' byte order: the views that look at the middle see it too.
void PaintRedBand(unsigned char* pixels, int width, int height) {
  for (int y = height / 2; y < height * 3 / 4; ++y)
    for (int x = 0; x < width; ++x) {
      unsigned char* p = pixels + (static_cast<size_t>(y) * width + x) * 3;
      p[0] = 0;
      p[1] = 0;
      p[2] = 255;
    }
}

struct ColourCount {
  int red = 0;
  int blue = 0;
};

// Saturated red and blue pixels of what a control shows.
ColourCount SaturatedPixels(TControl* control) {
  auto grab = GrabBitmap(control);
  ColourCount n;
  for (int y = 0; y < grab->Height(); ++y) {
    const unsigned char* p = grab->ScanLine(y);
    for (int x = 0; x < grab->Width(); ++x, p += 3) {
      n.red += p[2] > 200 && p[1] < 60 && p[0] < 60;
      n.blue += p[0] > 200 && p[1] < 60 && p[2] < 60;
    }
  }
  return n;
}

void ExpectShowsRed(TControl* control, const char* what, int atLeast = 20) {
  const ColourCount n = SaturatedPixels(control);
  EXPECT_GE(n.red, atLeast) << what;
  EXPECT_EQ(n.blue, 0) << what;
}

class ColourViewsTest : public StitcherWindows {
 protected:
  // A full row of eight 160 x 120 shots, 60-degree lens, 45 degrees apart,
  // each with its red band, placed as a run leaves them.
  StandardORStitchingProject* PlacedFieldRow() {
    auto* row = new StandardORStitchingProject();
    for (int i = 0; i < 8; ++i) {
      const String path = PathOf("field" + IntToStr(i) + ".bmp");
      rtest::Image shot = rtest::RectilinearShot(FieldPanorama(), 160, 120, 60, 45.0 * i, 0, 0);
      PaintRedBand(shot.pixels.data(), shot.width, shot.height);
      rtest::WriteBmp(path, shot);
      EXPECT_EQ(row->SetImage(path, path, i), 0);
    }
    row->SetFullPanorama(true);
    row->SetLensHFOV(60);
    for (int i = 0; i < 8; ++i) row->SetImageParameters(i, 45.0 * i, 0, 0);
    row->SetLoopClosingYaw(360);
    return row;
  }

  // The field panorama itself with its red band, as a run hands it on.
  static RgbBuffer FieldResult() {
    const rtest::Image& pano = FieldPanorama();
    RgbBuffer out(pano.width, pano.height);
    std::memcpy(out.Data(), pano.pixels.data(), pano.pixels.size());
    PaintRedBand(out.Data(), pano.width, pano.height);
    return out;
  }
};

}  // namespace

TEST_F(ColourViewsTest, ControlPointsViewsAndMagnifiersShowRedAsRed) {
  ASSERT_GT(FieldPanorama().width, 0);
  ExpectModal("frmPointsSelectionProgress", [](TForm*) {});
  frmPointsSelection->Execute(PlacedFieldRow(), true);
  ASSERT_TRUE(WaitUntil([] { return !frmPointsSelection->View(1).Empty(); }));
  Pump(50);
  ExpectShowsRed(frmPointsSelection->ImageLeft, "left view");
  ExpectShowsRed(frmPointsSelection->ImageRight, "right view");
  ExpectShowsRed(frmPointsSelection->ImageLeftZoom, "left magnifier");
  ExpectShowsRed(frmPointsSelection->ImageRightZoom, "right magnifier");
  Screenshot(frmPointsSelection, "field-row");
}

TEST_F(ColourViewsTest, AligningComposedViewShowsRedAsRed) {
  ASSERT_GT(FieldPanorama().width, 0);
  ExpectModal("frmHelpTip", mrOk);
  frmStandardORAligning->Execute(PlacedFieldRow());
  ASSERT_TRUE(WaitUntil([] { return frmStandardORAligning->Visible(); }));
  Pump(30);
  ExpectShowsRed(frmStandardORAligning->ImageAligning, "composed view");
  Screenshot(frmStandardORAligning, "field-row");
}

TEST_F(ColourViewsTest, ThumbnailsShowRedAsRed) {
  ASSERT_GT(FieldPanorama().width, 0);
  frmORMain->Execute(PlacedFieldRow());
  ASSERT_NE(frmORMain->Strip(), nullptr);
  ASSERT_EQ(frmORMain->Strip()->Count(), 8);
  Pump(30);
  for (int i = 0; i < 2; ++i) ExpectShowsRed(frmORMain->Strip()->Item(i)->Image(), "thumbnail");
  Screenshot(frmORMain, "field-row");
}

TEST_F(ColourViewsTest, CropSaveAndPreviewShowRedAsRed) {
  ASSERT_GT(FieldPanorama().width, 0);
  frmCrop->Execute(PlacedFieldRow(), FieldResult(), 360, 180, 0, false, false);
  ASSERT_TRUE(ShowAndWait(frmCrop));
  ExpectShowsRed(frmCrop->Image, "crop view");
  Screenshot(frmCrop, "field-panorama-crop");

  ExpectModal("frmPreview", [](TForm* form) {
    auto* preview = static_cast<TfrmPreview*>(form);
    Pump(200);
    ExpectShowsRed(preview->PanelInner, "preview");
    Screenshot(form, "field-panorama-preview");
    Click(preview->Frame()->ButtonClose());
  });
  const RgbBuffer pano = FieldResult();
  frmPreview->Execute(pano.Data(), pano.Width(), pano.Height(), 360, 180, 0, false);

  const int w = FieldPanorama().width, h = FieldPanorama().height;
  frmSavePanorama->Execute(new StandardORStitchingProject(), FieldResult(), w, h, 360, 180, 0, 0, 0, w - 1, h - 1);
  ASSERT_TRUE(ShowAndWait(frmSavePanorama));
  Pump(30);
  ExpectShowsRed(frmSavePanorama->ImageOriginal, "save window, before");
  ExpectShowsRed(frmSavePanorama->ImageCompressed, "save window, after");
  Screenshot(frmSavePanorama, "field-panorama-save");
}
