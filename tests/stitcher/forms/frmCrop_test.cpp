// The crop window: its arithmetic as plain functions, then the window with a
// known panorama: the darkened outside, dragging, zoom, read-outs, caps,
// preview, the parking of its pictures and where its buttons lead.
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "CropGeometry.h"
#include "PanoViewerTable.h"
#include "core/project/CubicStitchingProject.h"
#include "core/project/FEStitchingProject.h"
#include "core/project/ORStitchingProject.h"
#include "core/project/OSStitchingProject.h"
#include "core/project/Settings.h"
#include "core/stitching/MemoryWatch.h"
#include "core/stitching/StitchingThread.h"
#include "core/stitching/StitchingThreadFactory.h"
#include "frmCrop.h"
#include "frmCubicMain.h"
#include "frmFEAligning.h"
#include "frmFECircleSelection.h"
#include "frmORMain.h"
#include "frmOSCircleSelection.h"
#include "frmPointsSelection.h"
#include "frmSavePanorama.h"
#include "frmSigmaCircleSelection.h"
#include "frmStandardORAligning.h"
#include "frmStitchingSelection.h"
#include "imagefiles/ImageProcessing.h"
#include "stitcher_fixture.h"

using namespace vcltest;
using namespace stitchertest;
using namespace ryn::stitcher;

namespace {

// ---------------------------------------------------------------- arithmetic

TEST(CropGeometry, StoredFractionsGiveARectangleInsideThePicture) {
  const struct {
    double top, bottom, left, right;
    TCropRect expected;
  } cases[] = {
      {0, 1, 0, 1, {0, 0, 399, 199}},                  // no crop stored: the whole picture
      {0.1, 0.9, 0.25, 0.75, {100, 20, 300, 180}},     // rounded to the nearest pixel
      {0.0, 199.0 / 200, 0, 399.0 / 400, {0, 0, 399, 199}},  // what the window stores for the whole picture
      {-0.5, 1.5, -1, 2, {0, 0, 399, 199}},            // out of range
  };
  for (const auto& c : cases) EXPECT_EQ(CropFromFractions(400, 200, c.top, c.bottom, c.left, c.right), c.expected);
}

TEST(CropGeometry, EdgesStayInsideAndSixteenPixelsFromTheOppositeEdge) {
  const TCropRect crop{100, 50, 300, 150};
  EXPECT_EQ(LimitCropLeft(290, crop), 284);
  EXPECT_EQ(LimitCropLeft(-5, crop), 0);
  EXPECT_EQ(LimitCropLeft(120, crop), 120);
  EXPECT_EQ(LimitCropRight(105, crop, 400), 116);
  EXPECT_EQ(LimitCropRight(500, crop, 400), 399);
  EXPECT_EQ(LimitCropTop(149, crop), 134);
  EXPECT_EQ(LimitCropTop(-1, crop), 0);
  EXPECT_EQ(LimitCropBottom(0, crop, 200), 66);
  EXPECT_EQ(LimitCropBottom(250, crop, 200), 199);
  // A picture narrower than the smallest crop keeps its edges on its pixels.
  const TCropRect tiny{0, 0, 9, 9};
  EXPECT_EQ(LimitCropLeft(3, tiny), 0);
  EXPECT_EQ(LimitCropRight(3, tiny, 10), 9);
}

TEST(CropGeometry, ReadoutsOfTheCrop) {
  const struct {
    TCropRect crop;
    double hfov, vfov, pitch;  // of the whole 400 x 200 result
    TCropAngles expected;
  } cases[] = {
      // The full height reads the result's own field of view.
      {{0, 0, 399, 199}, 360, 100, 10, {360, 100, 10}},
      // Fewer rows are as many degrees as columns: 0.9 degrees a pixel.
      {{100, 20, 299, 179}, 360, 100, 10, {180, 144, 60 - 18 - 72}},
      // Touching the zenith of a picture that reaches past it.
      {{0, 0, 399, 99}, 360, 200, 80, {360, 90, 45}},
      // Touching the nadir likewise.
      {{0, 100, 399, 199}, 360, 200, -80, {360, 90, -45}},
  };
  for (const auto& c : cases) {
    const TCropAngles a = CropAnglesOf(c.crop, 400, 200, c.hfov, c.vfov, c.pitch);
    EXPECT_DOUBLE_EQ(a.hfov, c.expected.hfov);
    EXPECT_DOUBLE_EQ(a.vfov, c.expected.vfov);
    EXPECT_DOUBLE_EQ(a.pitch, c.expected.pitch);
  }
  EXPECT_EQ(ReadoutText(12.349, "deg."), "12.34 deg.");
  EXPECT_EQ(ReadoutText(-3.999, "deg."), "-3.99 deg.");
  EXPECT_EQ(ReadoutText(-0.004, "deg."), "0 deg.");
  EXPECT_EQ(ReadoutText(360, "deg."), "360 deg.");
}

TEST(CropGeometry, EveryLensHundredthReadsOutAsItIs) {
  // A lens kept as whole hundredths must not lose one on the way to the label.
  for (int h = 0; h <= 36000; ++h) {
    String expected = std::to_string(h / 100);
    if (h % 100) {
      expected += '.';
      expected += h % 10 ? std::to_string(h % 100 + 100).substr(1) : std::to_string(h % 100 / 10);
    }
    ASSERT_EQ(HundredthsText(h, "mm"), expected + " mm") << h;
  }
}

TEST(CropGeometry, ZoomIsAPowerOfTwoAndStopsAtEightyPixels) {
  const struct {
    double requested;
    int width;
    double zoom;
  } cases[] = {
      {2, 1000, 1},       // never above real size
      {0.74, 1000, 0.5},  // zooming in from a fit of 0.37
      {0.5, 1000, 0.5},   {0.25, 1000, 0.25}, {0.125, 1000, 0.125},
      {0.3, 1000, 0.25},  // nearer to a quarter than to a half
      {0.45, 1000, 0.5},
      // Halving once more would leave fewer than 80 pixels: kept.
      {0.0625, 1000, 0.125},
      {0.5, 150, 1},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(PowerOfTwoZoom(c.requested, c.width), c.zoom) << c.requested;

  const struct {
    double zoom;
    int width;
    bool in, out;
  } buttons[] = {{1, 1000, false, true}, {0.5, 1000, true, true}, {0.125, 1000, true, false}, {0.25, 600, true, false}};
  for (const auto& b : buttons) {
    const TZoomButtons z = ZoomButtonsFor(b.zoom, b.width);
    EXPECT_EQ(z.zoomIn, b.in) << b.zoom;
    EXPECT_EQ(z.zoomOut, b.out) << b.zoom;
  }
}

TEST(CropGeometry, TheViewShowsNoMoreThanTenPixelsOfBlackBeyondThePicture) {
  EXPECT_EQ(LimitViewOffset(25, 300, 1000), 10);
  EXPECT_EQ(LimitViewOffset(-800, 300, 1000), -710);
  EXPECT_EQ(LimitViewOffset(-300, 300, 1000), -300);
  // A picture with room to spare sits at its margin.
  EXPECT_EQ(LimitViewOffset(0, 120, 100), 10);

  const TOutline o = OutlineFor({100, 20, 299, 179}, 0.5, 10, 10);
  EXPECT_EQ(o.left, 10 + 50 - 1);
  EXPECT_EQ(o.top, 10 + 10 - 1);
  EXPECT_EQ(o.width, 150 - 50 + 3);
  EXPECT_EQ(o.height, 90 - 10 + 3);
}

TEST(CropGeometry, LensReadoutPerKind) {
  // Its own folder: $TMPDIR may name the folder of a window test that has ended.
  char pattern[] = "/tmp/crop-lens-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const String folder = pattern;
  const String picture = folder + "/shot.bmp";
  WriteBmp(picture, 60, 40);

  StandardORStitchingProject standard;
  standard.SetImage(picture, picture, 0);
  standard.SetLensHFOV(FilmFocalLengthToHFOV(60, 40, 24));
  SigmaORStitchingProject sigma(false);
  sigma.SetLensHFOV(150.257);
  OneFEStitchingProject raynox(true);
  raynox.SetFisheyeFOV(185);
  TwoFEStitchingProject two;
  two.SetFisheyeFOV(190);
  ThreeFEStitchingProject three(false);
  CubicStitchingProject cubic;
  cubic.SetFocalLength(14);
  OSStitchingProject annular(0);

  const struct {
    const StitchingProject* project;
    bool shown, known;
    const char* name;
    int hundredths;
    bool millimetres;
  } cases[] = {
      {&standard, true, true, "StandardORLastLensUsed", 2400, true},
      {&sigma, true, true, "SigmaORLastLensUsed", 15025, false},
      {&raynox, true, true, "RaynoxOneFELastLensUsed", 18500, false},
      {&two, true, true, "TwoFELastLensUsed", 19000, false},
      {&three, true, false, "ThreeFELastLensUsed", 0, false},
      {&cubic, true, true, "CubicLastLensUsed", 1400, true},
      {&annular, false, false, "", 0, false},
  };
  for (const auto& c : cases) {
    const TLensReadout r = LensReadoutOf(*c.project);
    EXPECT_EQ(r.shown, c.shown) << c.name;
    EXPECT_EQ(r.known, c.known) << c.name;
    if (!c.shown) continue;
    EXPECT_EQ(r.settingName, c.name);
    EXPECT_EQ(r.hundredths, c.hundredths) << c.name;
    EXPECT_EQ(r.millimetres, c.millimetres) << c.name;
  }
  std::filesystem::remove_all(folder);
}

// ---------------------------------------------------------------- the window

// Every pixel differs from its neighbours, so a misplaced row or column shows.
RgbBuffer Panorama(int width, int height) {
  RgbBuffer p(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      unsigned char* px = p.Data() + (static_cast<size_t>(y) * width + x) * 3;
      px[0] = static_cast<unsigned char>(x * 7 + y);
      px[1] = static_cast<unsigned char>(y * 3 + 40);
      px[2] = static_cast<unsigned char>(200 - x / 4);
    }
  return p;
}

RgbBuffer Copy(const RgbBuffer& b) {
  RgbBuffer c(b.Width(), b.Height());
  std::memcpy(c.Data(), b.Data(), b.Bytes());
  return c;
}

bool SamePixels(const RgbBuffer& a, const RgbBuffer& b) {
  return a.Width() == b.Width() && a.Height() == b.Height() && std::memcmp(a.Data(), b.Data(), a.Bytes()) == 0;
}

// The view must hold the result at the zoom, bright inside the crop and at
// 35 % outside; the shade buffer the other way round.
void ExpectView(const TfrmCrop& crop) {
  const RgbBuffer& display = crop.DisplayBuffer();
  const RgbBuffer& shade = crop.ShadeBuffer();
  ASSERT_TRUE(display);
  ASSERT_TRUE(shade);
  const int w = display.Width(), h = display.Height();
  std::unique_ptr<unsigned char[]> bright(
      ryn::imagefiles::ResizeRGBNearest(crop.Result().Data(), crop.Result().Width(), crop.Result().Height(), w, h));
  const TCropRect& r = crop.Crop();
  const TDisplayedSpan columns = DisplayedSpan(r.left, r.right, crop.ZoomFactor(), w);
  const TDisplayedSpan rows = DisplayedSpan(r.top, r.bottom, crop.ZoomFactor(), h);
  int wrong = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool inside = x >= columns.first && x < columns.end && y >= rows.first && y < rows.end;
      for (int c = 0; c < 3; ++c) {
        const size_t i = (static_cast<size_t>(y) * w + x) * 3 + c;
        const unsigned char dark = static_cast<unsigned char>(bright[i] * 358 / 1024);
        if (display.Data()[i] != (inside ? bright[i] : dark) || shade.Data()[i] != (inside ? dark : bright[i])) ++wrong;
      }
    }
  EXPECT_EQ(wrong, 0) << "bytes of the view that are not what the crop says";
}

class CropWindowTest : public StitcherWindows {
 protected:
  // A one-row project of ordinary pictures (not a full turn unless asked).
  StandardORStitchingProject* OneRow(bool full360 = false) {
    struct Row : StandardORStitchingProject {
      bool full = false;
      bool IsFull360() const override { return full; }
    };
    auto* p = new Row();
    p->full = full360;
    return p;
  }
  void Open(StitchingProject* project, int width = 400, int height = 200, double hfov = 180, double vfov = 90,
            double pitch = 0, bool afterSave = false) {
    original_ = Panorama(width, height);
    frmCrop->Execute(project, Copy(original_), hfov, vfov, pitch, false, afterSave);
    ASSERT_TRUE(WaitUntil([] { return frmCrop->Visible(); }));
  }
  String Caption(const char* name) { return Find<TLabel>(frmCrop, name)->Caption(); }
  // The folder the project keeps its result files in.
  static String WorkingFolder(StitchingProject* project) {
    unsigned char pixel[3] = {};
    const String probe = project->WriteResultFile(pixel, 1, 1, 0, 0, 0, "");
    std::remove(probe.c_str());
    return ExtractFilePath(probe);
  }
  static int FilesIn(const String& folder) {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) n += entry.is_regular_file();
    return n;
  }

  RgbBuffer original_;
};

TEST_F(CropWindowTest, WithoutAStoredCropTheWholePictureIsShownBright) {
  auto* project = OneRow();
  Open(project);
  EXPECT_EQ(frmCrop->Crop(), (TCropRect{0, 0, 399, 199}));
  EXPECT_TRUE(frmCrop->Partial());
  EXPECT_TRUE(SamePixels(frmCrop->Result(), original_));
  ExpectView(*frmCrop);
  EXPECT_EQ(Caption("LabelHFOVValue"), "180 deg.");
  EXPECT_EQ(Caption("LabelVFOVValue"), "90 deg.");
  EXPECT_EQ(Caption("LabelCancel"), "Cancel");
  // The one-row window offers Edit: its panel is wide enough for it.
  EXPECT_EQ(frmCrop->PanelLeft->Width(), 147);
  EXPECT_EQ(frmCrop->PanelLeft2->Left(), 147);
  Screenshot(frmCrop, "whole");
}

TEST_F(CropWindowTest, EdgesDarkenWhatTheyLeaveAndStoreTheCrop) {
  auto* project = OneRow();
  Open(project, 1600, 800);
  frmCrop->SetCropLeft(200);
  frmCrop->SetCropRight(1399);
  frmCrop->SetCropTop(100);
  frmCrop->SetCropBottom(699);
  frmCrop->SetCropLeft(100);  // back out again
  frmCrop->Redraw();
  EXPECT_EQ(frmCrop->Crop(), (TCropRect{100, 100, 1399, 699}));
  ExpectView(*frmCrop);
  Screenshot(frmCrop, "cropped");
  double top, bottom, left, right;
  ASSERT_TRUE(project->GetCrop(&top, &bottom, &left, &right));
  EXPECT_DOUBLE_EQ(top, 100.0 / 800);
  EXPECT_DOUBLE_EQ(right, 1399.0 / 1600);
  // At another zoom the same crop is darkened anew.
  frmCrop->ButtonZoomOutClick(nullptr);
  EXPECT_DOUBLE_EQ(frmCrop->ZoomFactor(), 0.5);
  ExpectView(*frmCrop);
  // 1300 of 1600 columns of 180 degrees; 600 rows of as many degrees each.
  EXPECT_EQ(Caption("LabelHFOVValue"), "146.25 deg.");
  EXPECT_EQ(Caption("LabelVFOVValue"), "67.5 deg.");
  Screenshot(frmCrop, "zoomed");

  // The window opens again on the crop the project keeps.
  frmCrop->Hide();
  frmCrop->Execute(project, Copy(original_), 180, 90, 0, false, false);
  EXPECT_EQ(frmCrop->Crop(), (TCropRect{100, 100, 1399, 699}));
}

// Drags the outline from a point of it by (dx, dy) screen pixels; the
// outline moves under the mouse, so the travel is measured on its panel.
void DragOutline(TPoint from, int dx, int dy) {
  TShape* shape = frmCrop->Shape;
  const TPoint start{shape->Left() + from.X, shape->Top() + from.Y};
  Press(shape, from);
  MoveTo(frmCrop->PanelCrop, {start.X + dx / 2, start.Y + dy / 2});
  MoveTo(frmCrop->PanelCrop, {start.X + dx, start.Y + dy});
  Release(frmCrop->PanelCrop, {start.X + dx, start.Y + dy});
}
TPoint TopMiddle() { return {frmCrop->Shape->Width() / 2, 2}; }
TPoint LeftMiddle() { return {2, frmCrop->Shape->Height() / 2}; }
TPoint RightMiddle() { return {frmCrop->Shape->Width() - 3, frmCrop->Shape->Height() / 2}; }

TEST_F(CropWindowTest, DraggingAnEdgeStopsBeforeTheOppositeEdgeAndAtThePicture) {
  Open(OneRow());
  ASSERT_DOUBLE_EQ(frmCrop->ZoomFactor(), 1);
  DragOutline(TopMiddle(), 0, 30);
  EXPECT_EQ(frmCrop->Crop().top, 30);
  // Far past the bottom edge: 16 pixels before it.
  DragOutline(TopMiddle(), 0, 400);
  EXPECT_EQ(frmCrop->Crop().top, 199 - 16);
  DragOutline(TopMiddle(), 0, -400);
  EXPECT_EQ(frmCrop->Crop().top, 0);
  // The left edge beyond the picture stops at its border.
  DragOutline(LeftMiddle(), 40, 0);
  EXPECT_EQ(frmCrop->Crop().left, 40);
  DragOutline(LeftMiddle(), -300, 0);
  EXPECT_EQ(frmCrop->Crop().left, 0);
  DragOutline(RightMiddle(), -50, 0);
  EXPECT_EQ(frmCrop->Crop().right, 349);
  ExpectView(*frmCrop);

  // At half size every screen pixel is two pixels of the picture.
  frmCrop->ButtonZoomOutClick(nullptr);
  ASSERT_DOUBLE_EQ(frmCrop->ZoomFactor(), 0.5);
  DragOutline(TopMiddle(), 0, 10);
  EXPECT_EQ(frmCrop->Crop().top, 20);
  ExpectView(*frmCrop);

  // Without a drag the mouse shows which edge it would take.
  TShape* shape = frmCrop->Shape;
  Hover(shape, TopMiddle());
  EXPECT_EQ(shape->Cursor(), crSizeNS);
  Hover(shape, LeftMiddle());
  EXPECT_EQ(shape->Cursor(), crSizeWE);
  Hover(shape, {shape->Width() / 2, shape->Height() / 2});
  EXPECT_EQ(shape->Cursor(), crDefault);
}

TEST_F(CropWindowTest, AFullTurnHasNoSideEdges) {
  auto* cube = new CubicStitchingProject();
  cube->SetFocalLength(14.07);
  Open(cube, 400, 200, 360, 180);
  EXPECT_FALSE(frmCrop->Partial());
  // Cube faces have no manual aligning: the narrow panel leaves Edit out.
  EXPECT_EQ(frmCrop->PanelLeft->Width(), 75);
  EXPECT_EQ(frmCrop->PanelLeft2->Left(), 75);
  TShape* shape = frmCrop->Shape;
  const int middleY = shape->Height() / 2;
  Hover(shape, {3, middleY});
  EXPECT_EQ(shape->Cursor(), crDefault);
  DragOutline(LeftMiddle(), 80, 0);
  EXPECT_EQ(frmCrop->Crop().left, 0);
  EXPECT_EQ(Caption("LabelHFOVValue"), "360 deg.");
  // The lens of a cube-face project is its focal length, and is remembered.
  EXPECT_EQ(Caption("LabelLensValue"), "14.07 mm");
  EXPECT_EQ(ReadSettingString(kStitcherSettingsKey, "CubicLastLensUsed", ""), "1407");
  // One of the hundredths that a second cut would lower.
  cube->SetFocalLength(16.06);
  frmCrop->Execute(cube, Panorama(400, 200), 360, 180, 0, false, false);
  EXPECT_EQ(Caption("LabelLensValue"), "16.06 mm");
  EXPECT_TRUE(frmCrop->LabelLens->Visible());
  EXPECT_FALSE(frmCrop->LabelPITCH->Visible());
}

TEST_F(CropWindowTest, AnAnnularPanoramaReadsOutItsPitch) {
  Open(new OSStitchingProject(0), 400, 100, 360, 90, 10);
  EXPECT_TRUE(frmCrop->LabelPITCH->Visible());
  EXPECT_FALSE(frmCrop->LabelLens->Visible());
  EXPECT_EQ(Caption("LabelPITCHValue"), "10 deg.");
  frmCrop->SetCropTop(20);  // 20 rows of 0.9 degrees off the top
  EXPECT_EQ(Caption("LabelPITCHValue"), "1 deg.");
  EXPECT_EQ(Caption("LabelVFOVValue"), "72 deg.");
}

// At the least size, with the widest read-outs: each shows whole and the
// help button covers none of them.
TEST_F(CropWindowTest, AtItsLeastSizeEveryReadOutShowsWholeBesideTheHelpButton) {
  const struct {
    const char* what;
    std::function<StitchingProject*()> project;
    double hfov, vfov, pitch;
  } cases[] = {
      {"a partial row", [this] { return OneRow(); }, 146.25, 67.5, 0},
      {"a sigma row", [] {
         auto* sigma = new SigmaORStitchingProject(false);
         sigma->SetLensHFOV(150.257);
         return sigma;
       }, 359.99, 179.99, 0},
      {"an annular strip", [] { return new OSStitchingProject(0); }, 360, 179.99, -89.99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Open(c.project(), 400, 200, c.hfov, c.vfov, c.pitch);
    frmCrop->Frame()->Restore();
    frmCrop->SetBounds(0, 0, 800, 580);
    Pump();
    const TRect help = frmCrop->ButtonHelp->BoundsRect();
    TBitmap measure(1, 1, pf24bit);
    for (TLabel* label : {frmCrop->LabelHFOV, frmCrop->LabelVFOV, frmCrop->LabelPITCH, frmCrop->LabelLens,
                          frmCrop->LabelHFOVValue, frmCrop->LabelVFOVValue, frmCrop->LabelPITCHValue,
                          frmCrop->LabelLensValue}) {
      if (!label->Visible()) continue;
      measure.Canvas()->Font()->Assign(label->Font());
      const TRect text = Bounds(label->Left(), label->Top(), measure.Canvas()->TextWidth(label->Caption()),
                                label->Height());
      EXPECT_LE(text.Right, frmCrop->PanelFOV->Width()) << label->Caption();
      const bool apart = text.Right <= help.Left || help.Right <= text.Left || text.Bottom <= help.Top ||
                         help.Bottom <= text.Top;
      EXPECT_TRUE(apart) << label->Caption();
    }
    Screenshot(frmCrop, String("least-size-") + std::to_string(&c - cases));
  }
}

TEST_F(CropWindowTest, ZoomButtonsStopAtRealSizeAndAtEightyPixels) {
  Open(OneRow(), 3000, 1500);
  EXPECT_EQ(frmCrop->ButtonFit->GetState(), BSDisabled);
  while (frmCrop->ButtonZoomIn->GetState() != BSDisabled && frmCrop->ZoomFactor() < 1) frmCrop->ButtonZoomInClick(nullptr);
  EXPECT_DOUBLE_EQ(frmCrop->ZoomFactor(), 1);
  EXPECT_EQ(frmCrop->ButtonZoomIn->GetState(), BSDisabled);
  EXPECT_EQ(frmCrop->ButtonFit->GetState(), BSNormal);
  // At real size the picture is larger than the view: both bars show.
  EXPECT_LT(frmCrop->PanelCrop->Width(), frmCrop->PanelClient->Width());
  EXPECT_LT(frmCrop->PanelCrop->Height(), frmCrop->PanelClient->Height());
  ExpectView(*frmCrop);
  Screenshot(frmCrop, "real-size");
  // Scrolled to the end, the view shows the picture's last column and then
  // the 10-pixel margin, not more.
  frmCrop->ScrollBarH->SetPosition(frmCrop->ScrollBarH->Max());
  TBitmap* view = frmCrop->Image->Picture()->Bitmap();
  const int last = view->Width() - 11;
  const std::uint8_t* row = view->ScanLine(view->Height() / 2);
  const RgbBuffer& display = frmCrop->DisplayBuffer();
  const int pictureRow = view->Height() / 2 + frmCrop->ScrollBarV->Position();
  EXPECT_EQ(std::memcmp(row + last * 3, display.Data() + (static_cast<size_t>(pictureRow) * display.Width() + display.Width() - 1) * 3, 3), 0);
  for (int x = last + 1; x < view->Width(); ++x) EXPECT_EQ(row[x * 3] + row[x * 3 + 1] + row[x * 3 + 2], 0) << x;
  for (int zooms = 0; zooms < 10 && frmCrop->ButtonZoomOut->GetState() != BSDisabled; ++zooms)
    frmCrop->ButtonZoomOutClick(nullptr);
  // 3000 x 1/32 is 94 columns; half of them would be fewer than 80.
  EXPECT_DOUBLE_EQ(frmCrop->ZoomFactor(), 1.0 / 32);
  EXPECT_EQ(frmCrop->ButtonZoomOut->GetState(), BSDisabled);
  EXPECT_EQ(frmCrop->ButtonZoomIn->GetState(), BSNormal);
  EXPECT_EQ(frmCrop->DisplayBuffer().Width(), 94);
  ExpectView(*frmCrop);
}

// ---------------------------------------------------------------- preview and caps

struct ViewerRecord {
  int width = 0, height = 0;
  float hfov = 0, vfov = 0, pitch = 0;
  int partial = -1;
};
ViewerRecord viewer;
int viewerHandle;
const PanoViewerLibrary kRecordingViewer = {
    [](int, int, int height, int width, int partial, float hfov, float vfov, float pitch, float, float, float, float,
       const unsigned char*, int, void*, void*) -> void* {
      viewer = {width, height, hfov, vfov, pitch, partial};
      return &viewerHandle;
    },
    [](void*) {}, [](void*, int) {}, [](void*, float) {}, [](void*, float) {}, [](void*, float) {},
    [](void*, float) {}, [](void*, int, int, int) {}, [](void*, int, int, int) {}, [](void*, int, int) {},
    [](void*, int) {}, [](void*, int) {}, [] {}, [](int, int) {}, [](int, int) {}, [](void*) { return 1; },
};

class CropPreviewTest : public CropWindowTest {
 protected:
  void SetUp() override {
    viewer = ViewerRecord();
    SetPanoViewerLibrary(&kRecordingViewer);
    CropWindowTest::SetUp();
  }
  void TearDown() override {
    CropWindowTest::TearDown();
    SetPanoViewerLibrary(nullptr);
  }
};

TEST_F(CropPreviewTest, PreviewShowsTheCropWhileThePicturesWaitInFiles) {
  auto* project = OneRow();
  Open(project);
  frmCrop->SetCropLeft(100);
  frmCrop->SetCropBottom(179);
  const RgbBuffer display = Copy(frmCrop->DisplayBuffer());
  const String folder = WorkingFolder(project);
  ExpectModal("frmPreview", [&](TForm* form) {
    // While the viewer has the picture the window holds none of its own.
    EXPECT_FALSE(frmCrop->Result());
    EXPECT_FALSE(frmCrop->DisplayBuffer());
    EXPECT_EQ(FilesIn(folder), 3);
    form->Close();
  });
  frmCrop->ButtonPreviewClick(nullptr);
  EXPECT_EQ(viewer.width, 300);
  EXPECT_EQ(viewer.height, 180);
  EXPECT_FLOAT_EQ(viewer.hfov, 135);
  EXPECT_FLOAT_EQ(viewer.vfov, 81);
  EXPECT_FLOAT_EQ(viewer.pitch, 45 - 40.5f);
  EXPECT_EQ(viewer.partial, 1);
  EXPECT_TRUE(SamePixels(frmCrop->Result(), original_));
  EXPECT_TRUE(SamePixels(frmCrop->DisplayBuffer(), display));
  EXPECT_EQ(FilesIn(folder), 0);
}

// A working folder that went away (or a full disk) must not cost the picture:
// what cannot be parked stays in memory, and the user is told.
TEST_F(CropPreviewTest, PicturesThatCannotBeParkedStayInMemory) {
  for (const char* button : {"ButtonPreview", "ButtonCaps"}) {
    SCOPED_TRACE(button);
    auto* project = new CubicStitchingProject();
    Open(project, 400, 200, 360, 180);
    project->StoreResult(original_.Data(), 400, 200, 360, 180, 0);
    frmCrop->SetCropTop(10);
    const RgbBuffer display = Copy(frmCrop->DisplayBuffer());
    const TCropRect crop = frmCrop->Crop();
    std::filesystem::remove_all(WorkingFolder(project));

    String told;
    AnswerMessageBox("ButtonOK", &told);
    if (String(button) == "ButtonPreview")
      ExpectModal("frmPreview", [](TForm* form) {
        EXPECT_TRUE(frmCrop->Result());
        form->Close();
      });
    Click(Find<TControl>(frmCrop, button));
    EXPECT_NE(told.find("stays in memory"), String::npos) << told;
    EXPECT_TRUE(SamePixels(frmCrop->Result(), original_));
    EXPECT_TRUE(SamePixels(frmCrop->DisplayBuffer(), display));
    EXPECT_EQ(frmCrop->Crop(), crop);
    EXPECT_DOUBLE_EQ(frmCrop->ResultVFOV(), 180);
    ExpectView(*frmCrop);
    frmCrop->Hide();
  }
}

// Parked files that vanish while the preview is open: the window falls back
// on the panorama the project keeps as stitched, and says so.
TEST_F(CropPreviewTest, ParkedFilesThatVanishGiveBackThePanoramaAsStitched) {
  auto* project = new CubicStitchingProject();
  const RgbBuffer stitched = Panorama(300, 100);
  project->StoreResult(stitched.Data(), 300, 100, 360, 120, 0);
  const String folder = WorkingFolder(project);
  Open(project, 400, 160, 360, 144, -18);
  ExpectModal("frmPreview", [&](TForm* form) {
    for (const auto& entry : std::filesystem::directory_iterator(folder))
      if (entry.path().filename() != "0") std::filesystem::remove(entry.path());
    form->Close();
  });
  String told;
  AnswerMessageBox("ButtonOK", &told);
  Click(frmCrop->ButtonPreview);
  EXPECT_NE(told.find("as stitched"), String::npos) << told;
  EXPECT_TRUE(SamePixels(frmCrop->Result(), stitched));
  EXPECT_DOUBLE_EQ(frmCrop->ResultVFOV(), 120);
  EXPECT_EQ(frmCrop->Crop(), (TCropRect{0, 0, 299, 99}));
  ExpectView(*frmCrop);
}

TEST_F(CropWindowTest, CancelledCapsLeaveEverythingAsItWas) {
  auto* project = new CubicStitchingProject();
  // The crop window may hold a picture other than the stitched one (after a
  // save, say): Cancel must bring back the one it held.
  RgbBuffer stitched = Panorama(400, 100);
  project->StoreResult(stitched.Data(), 400, 100, 360, 90, 0);
  Open(project, 400, 160, 360, 144, -18);
  frmCrop->SetCropTop(12);
  frmCrop->SetCropBottom(150);
  const RgbBuffer display = Copy(frmCrop->DisplayBuffer());
  const String folder = WorkingFolder(project);
  const int filesBefore = FilesIn(folder);
  ExpectModal("dlgCapsSelection", [](TForm* form) {
    Screenshot(form, "caps");
    Click(Find<TControl>(form, "ButtonCancel"));
  });
  Click(frmCrop->ButtonCaps);
  EXPECT_TRUE(SamePixels(frmCrop->Result(), original_));
  EXPECT_TRUE(SamePixels(frmCrop->DisplayBuffer(), display));
  EXPECT_EQ(frmCrop->Crop(), (TCropRect{0, 12, 399, 150}));
  EXPECT_DOUBLE_EQ(frmCrop->ResultHFOV(), 360);
  EXPECT_DOUBLE_EQ(frmCrop->ResultVFOV(), 144);
  EXPECT_DOUBLE_EQ(frmCrop->ResultPitch(), -18);
  EXPECT_EQ(FilesIn(folder), filesBefore);
}

TEST_F(CropWindowTest, ATripodCapTakesTheCropToTheNewLastRow) {
  auto* project = new CubicStitchingProject();
  RgbBuffer stitched = Panorama(400, 100);
  project->StoreResult(stitched.Data(), 400, 100, 360, 90, 0);
  Open(project, 400, 100, 360, 90, 0);
  frmCrop->SetCropTop(10);
  frmCrop->SetCropBottom(94);
  WriteBmp(PathOf("tripod.bmp"), 64, 64);
  const String cap = PathOf("tripod.bmp");
  ExpectModal("dlgCapsSelection", [cap](TForm* form) {
    auto* edit = Find<TEdit>(form, "EditTripod");
    edit->SetText(cap);
    Key(edit, VK_RETURN);
    Click(Find<TControl>(form, "ButtonOk"));
  });
  Click(frmCrop->ButtonCaps);
  // The band of 90 degrees in a sphere of 200 rows, reaching down to the nadir.
  EXPECT_EQ(frmCrop->Result().Height(), 150);
  EXPECT_DOUBLE_EQ(frmCrop->ResultVFOV(), 135);
  EXPECT_EQ(frmCrop->Crop(), (TCropRect{0, 10, 399, 149}));
  EXPECT_TRUE(project->HasTripodCap());
  ExpectView(*frmCrop);
  Screenshot(frmCrop, "tripod");
}

// ---------------------------------------------------------------- memory

// Memory other programs took since the run: each step that takes memory
// says so, naming itself, and the panorama, its crop and the project stay in
// the window untouched, nothing parked; once memory is back the same button
// goes on.
TEST_F(CropPreviewTest, MemoryShortForAStepKeepsThePanoramaHere) {
  const struct {
    const char* button;
    const char* says;
    std::function<void()> goesOn;
  } cases[] = {
      {"ButtonPreview", "Not enough memory to show the panorama preview: it takes ",
       [] { ExpectModal("frmPreview", [](TForm* form) { form->Close(); }); }},
      {"ButtonCaps", "Not enough memory to add tripod and ceiling caps: the caps window takes ",
       [] { ExpectModal("dlgCapsSelection", [](TForm* form) { Click(Find<TControl>(form, "ButtonCancel")); }); }},
      {"ButtonEdit", "Not enough memory to open the manual adjustments: they take ",
       [] { ExpectModal("frmHelpTip", mrOk); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    RoomLeft room(kNoRoom);
    // Large enough that what the caps window and manual adjustment make
    // exceeds what letting the window's pictures go gives back.
    auto* project = PlacedMoonRow("shot", 640, 480);
    Open(project, 1600, 800);
    project->StoreResult(original_.Data(), 1600, 800, 180, 90, 0);
    frmCrop->SetCropTop(10);
    frmCrop->SetCropRight(1350);
    frmCrop->Redraw();
    const RgbBuffer display = Copy(frmCrop->DisplayBuffer());
    const TCropRect crop = frmCrop->Crop();
    const String folder = WorkingFolder(project);
    const int files = FilesIn(folder);

    String told;
    AnswerMessageBox("ButtonOK", &told);
    Click(Find<TControl>(frmCrop, c.button));
    EXPECT_EQ(told.substr(0, std::string(c.says).size()), c.says);
    EXPECT_NE(told.find(" MB more, and the program can take 0 MB now."), String::npos) << told;
    EXPECT_TRUE(frmCrop->Visible());
    EXPECT_EQ(frmCrop->Project(), project);
    EXPECT_TRUE(SamePixels(frmCrop->Result(), original_));
    EXPECT_TRUE(SamePixels(frmCrop->DisplayBuffer(), display));
    EXPECT_EQ(frmCrop->Crop(), crop);
    EXPECT_EQ(FilesIn(folder), files);
    ExpectView(*frmCrop);
    Screenshot(frmCrop, String("memory-short-") + c.button);

    room.Set(kPlenty);
    c.goesOn();
    Click(Find<TControl>(frmCrop, c.button));
    EXPECT_EQ(PendingScripts(), 0);
    if (String(c.button) == "ButtonEdit") {
      EXPECT_FALSE(frmCrop->Visible());
      EXPECT_EQ(frmStandardORAligning->Project(), project);
    } else {
      EXPECT_TRUE(SamePixels(frmCrop->Result(), original_));
      frmCrop->Hide();
    }
  }
}

// In the caps dialog, Preview and Ok take memory of their own: where it is
// short the dialog says so and stays open with its caps, and Ok goes on once
// memory is back.
TEST_F(CropPreviewTest, MemoryShortInTheCapsDialogKeepsItOpen) {
  auto* project = new CubicStitchingProject();
  RgbBuffer stitched = Panorama(400, 100);
  project->StoreResult(stitched.Data(), 400, 100, 360, 90, 0);
  Open(project, 400, 100, 360, 90, 0);
  WriteBmp(PathOf("tripod.bmp"), 64, 64);
  const String cap = PathOf("tripod.bmp");
  RoomLeft room(kPlenty);
  std::vector<String> told;
  ExpectModal("dlgCapsSelection", [&](TForm* form) {
    auto* edit = Find<TEdit>(form, "EditTripod");
    edit->SetText(cap);
    Key(edit, VK_RETURN);
    room.Set(kNoRoom);
    for (const char* button : {"ButtonPreview", "ButtonOk"}) {
      ExpectModal("frmMessageBox", [&](TForm* box) {
        told.push_back(Find<TLabel>(box, "LabelMessage")->Caption());
        Click(Find<TControl>(box, "ButtonOK"));
      });
      Click(Find<TControl>(form, button));
      EXPECT_TRUE(form->Visible()) << button;
      EXPECT_EQ(edit->Text(), cap);
    }
    Screenshot(form, "caps-memory-short");
    room.Set(kPlenty);
    Click(Find<TControl>(form, "ButtonOk"));
  });
  Click(frmCrop->ButtonCaps);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0].substr(0, 47), "Not enough memory to show the panorama preview:");
  EXPECT_EQ(told[1].substr(0, 50), "Not enough memory to add the caps to the panorama:");
  EXPECT_NE(told[1].find("press Ok again, or clear a cap."), String::npos) << told[1];
  EXPECT_EQ(viewer.width, 0) << "the viewer opened";
  EXPECT_EQ(frmCrop->Result().Height(), 150);
  EXPECT_TRUE(project->HasTripodCap());
  ExpectView(*frmCrop);
}

// ---------------------------------------------------------------- the wizard

TEST_F(CropWindowTest, NextHandsThePanoramaToTheSaveWindow) {
  auto* project = OneRow();
  Open(project);
  Click(frmCrop->ButtonNext);
  EXPECT_FALSE(frmCrop->Visible());
  EXPECT_EQ(frmCrop->Project(), nullptr);
  EXPECT_FALSE(frmCrop->Result());
  EXPECT_FALSE(frmCrop->DisplayBuffer());
  EXPECT_TRUE(frmSavePanorama->Visible());
  EXPECT_EQ(frmSavePanorama->Project(), project);
}

// The save window's Back hands the whole panorama back: the same picture and
// crop, and Cancel now offers a new stitching.
TEST_F(CropWindowTest, BackFromTheSaveWindowShowsThePanoramaAgain) {
  auto* project = OneRow();
  Open(project);
  frmCrop->SetCropLeft(30);
  frmCrop->SetCropBottom(170);
  Click(frmCrop->ButtonNext);
  ASSERT_TRUE(frmSavePanorama->Visible());
  Click(Find<TControl>(frmSavePanorama, "ButtonBack"));
  ASSERT_TRUE(WaitUntil([] { return frmCrop->Visible(); }));
  EXPECT_EQ(frmCrop->Project(), project);
  EXPECT_TRUE(SamePixels(frmCrop->Result(), original_));
  EXPECT_EQ(frmCrop->Crop(), (TCropRect{30, 0, 399, 170}));
  EXPECT_TRUE(frmCrop->AfterSave());
  EXPECT_EQ(Caption("LabelCancel"), "New");
  ExpectView(*frmCrop);
  Screenshot(frmCrop, "after-save");
}

TEST_F(CropWindowTest, BackAndEditLeadToTheWindowBeforeWithTheProject) {
  auto manual = [this] {
    auto* p = OneRow();
    p->SetManualMode(true);
    return static_cast<StitchingProject*>(p);
  };
  const struct {
    const char* name;
    std::function<StitchingProject*()> make;
    const char* button;
    std::function<StitchingProject*()> holder;
  } cases[] = {
      {"one row", [this] { return OneRow(); }, "ButtonBack", [] { return frmORMain->Project(); }},
      {"manual one row", manual, "ButtonBack", [] { return frmPointsSelection->Project(); }},
      {"fisheye row", [] { return new SigmaORStitchingProject(false); }, "ButtonBack",
       [] { return frmSigmaCircleSelection->Project(); }},
      {"full-frame row", [] { return new SigmaORStitchingProject(true); }, "ButtonBack",
       [] { return frmORMain->Project(); }},
      {"two fisheyes", [] { return new TwoFEStitchingProject(); }, "ButtonBack",
       [] { return frmFECircleSelection->Project(); }},
      {"annular", [] { return new OSStitchingProject(0); }, "ButtonBack",
       [] { return frmOSCircleSelection->Project(); }},
      {"cube faces", [] { return new CubicStitchingProject(); }, "ButtonBack",
       [] { return frmCubicMain->Project(); }},
      {"one row", [this] { return OneRow(); }, "ButtonEdit", [] { return frmStandardORAligning->Project(); }},
      {"three fisheyes", [] { return new ThreeFEStitchingProject(false); }, "ButtonEdit",
       [] { return frmFEAligning->Project(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(String(c.name) + " " + c.button);
    StitchingProject* project = c.make();
    Open(project);
    // The aligning windows greet with their tip.
    if (String(c.button) == "ButtonEdit") ExpectModal("frmHelpTip", mrOk);
    Click(Find<TControl>(frmCrop, c.button));
    EXPECT_FALSE(frmCrop->Visible());
    EXPECT_EQ(frmCrop->Project(), nullptr);
    EXPECT_FALSE(frmCrop->Result());
    EXPECT_EQ(c.holder(), project);
  }
}

TEST_F(CropWindowTest, ClosingAsksAndAYesDropsTheProject) {
  Open(OneRow());
  AnswerMessageBox("ButtonNo");
  frmCrop->Close();
  EXPECT_TRUE(frmCrop->Visible());
  EXPECT_TRUE(frmCrop->Result());
  String asked;
  AnswerMessageBox("ButtonYes", &asked);
  Click(frmCrop->ButtonCancel);
  EXPECT_EQ(asked, "Cancel stitching?");
  EXPECT_FALSE(frmCrop->Visible());
  EXPECT_EQ(frmCrop->Project(), nullptr);
  EXPECT_FALSE(frmCrop->Result());
  EXPECT_TRUE(frmStitchingSelection->Visible());
}

// Reopened from the save window, Cancel reads "New" and its question offers
// a new stitching (Yes) or the end of the program (No).
TEST_F(CropWindowTest, AfterASaveCancelOffersANewStitching) {
  WriteSettingString(String(kStitcherSettingsKey) + "\\SHOWTIPS", "0", "FALSE");
  Open(OneRow(), 400, 200, 180, 90, 0, true);
  EXPECT_EQ(Caption("LabelCancel"), "New");
  String asked;
  ExpectModal("frmMessageBox", [&asked](TForm* form) {
    asked = Find<TLabel>(form, "LabelMessage")->Caption();
    Click(Find<TControl>(form, "ButtonClose"));
  });
  Click(frmCrop->ButtonCancel);
  EXPECT_EQ(asked, "Do you want to do a new Stitching?");
  EXPECT_TRUE(frmCrop->Visible());
  AnswerMessageBox("ButtonYes");
  Click(frmCrop->ButtonCancel);
  EXPECT_FALSE(frmCrop->Visible());
  EXPECT_TRUE(frmStitchingSelection->Visible());

  Open(OneRow(), 400, 200, 180, 90, 0, true);
  AnswerMessageBox("ButtonNo");
  Click(frmCrop->ButtonCancel);
  EXPECT_FALSE(frmCrop->Visible());
  EXPECT_EQ(frmCrop->Project(), nullptr);
  EXPECT_TRUE(WaitUntil([] { return Application->Terminated() || !frmStitchingSelection->Visible(); }));
}

}  // namespace

// ---------------------------------------------------------------- in-window run

namespace {

// A run whose stages the test writes, with the thread's real events.
class InWindowRun : public StitchingThread {
 public:
  InWindowRun(int steps, std::function<void(InWindowRun&)> stages) : StitchingThread(steps), stages_(std::move(stages)) {}
  void Result(int width, int height) {
    AllocateResult(width, height);
    std::memset(result_.Data(), 90, static_cast<size_t>(width) * height * 3);
    resultHFOV_ = 360;
    resultVFOV_ = 120;
  }

 protected:
  void RunStages() override { stages_(*this); }

 private:
  std::function<void(InWindowRun&)> stages_;
};

class InWindowRunTest : public CropWindowTest {
 protected:
  void TearDown() override {
    frmCrop->ThreadFactory = ryn::stitcher::CreateStitchingThread;
    CropWindowTest::TearDown();
  }
  void Stages(std::function<void(InWindowRun&)> stages) {
    frmCrop->ThreadFactory = [this, stages](StitchingProject*, int steps) {
      requestedSteps_.push_back(steps);
      return new InWindowRun(steps, stages);
    };
  }
  std::vector<int> requestedSteps_;
  std::atomic<bool> release_{false};
};

}  // namespace

TEST_F(InWindowRunTest, ShowsTheRunsProgressThenItsPanorama) {
  Stages([this](InWindowRun& run) {
    run.ReportProgress("Stitching pictures", 40);
    while (!release_ && !run.Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    run.Result(240, 80);
  });
  frmCrop->Execute(OneRow(true), RgbBuffer(), 0, 0, 0, true, false);
  ASSERT_TRUE(WaitUntil([] { return frmCrop->LabelTask->Caption() == "Stitching pictures"; }));
  EXPECT_EQ(requestedSteps_, std::vector<int>{6});
  EXPECT_TRUE(frmCrop->Running());
  EXPECT_TRUE(frmCrop->PanelBottomProgress->Visible());
  EXPECT_FALSE(frmCrop->PanelBottom->Visible());
  EXPECT_FALSE(frmCrop->Shape->Visible());
  EXPECT_EQ(frmCrop->ProgressBar->Position(), 40);
  EXPECT_EQ(frmCrop->Label1->Caption(), "If the pre-stitch above doesn't look very accurate click on manual adjust");
  Screenshot(frmCrop, "in-window-run");
  // While the run lasts the window does not close.
  frmCrop->Close();
  Pump(20);
  EXPECT_TRUE(frmCrop->Visible());

  release_ = true;
  ASSERT_TRUE(WaitUntil([] { return !frmCrop->Running(); }));
  EXPECT_EQ(frmCrop->Result().Width(), 240);
  EXPECT_EQ(frmCrop->Result().Height(), 80);
  EXPECT_DOUBLE_EQ(frmCrop->ResultVFOV(), 120);
  EXPECT_EQ(frmCrop->Crop().right, 239);
  EXPECT_FALSE(frmCrop->PanelBottomProgress->Visible());
  EXPECT_TRUE(frmCrop->PanelBottom->Visible());
  EXPECT_TRUE(frmCrop->Shape->Visible());
  EXPECT_GT(frmCrop->DisplayBuffer().Width(), 0);
  Screenshot(frmCrop, "after-in-window-run");
}

// The second Edit button stops the run and goes on to manual aligning.
TEST_F(InWindowRunTest, EditStopsTheRunAndOpensManualAligning) {
  Stages([](InWindowRun& run) {
    while (!run.Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  StandardORStitchingProject* row = PlacedMoonRow("shot", 160, 120);
  frmCrop->Execute(row, RgbBuffer(), 0, 0, 0, true, false);
  ASSERT_TRUE(frmCrop->Running());
  ExpectModal("frmHelpTip", mrOk);
  Click(frmCrop->ButtonEdit2);
  ASSERT_TRUE(WaitUntil([] { return !frmCrop->Running() && frmStandardORAligning->Visible(); }));
  EXPECT_EQ(frmCrop->Project(), nullptr);
  EXPECT_FALSE(frmCrop->Visible());
  EXPECT_EQ(frmStandardORAligning->Project(), row);
}

TEST_F(InWindowRunTest, ARunThatBreaksOffSaysWhyBeforeManualAligning) {
  Stages([](InWindowRun&) { throw std::runtime_error("Error loading image \"shot2.bmp\""); });
  StandardORStitchingProject* row = PlacedMoonRow("shot", 160, 120);
  String shown;
  AnswerMessageBox("ButtonOK", &shown);
  ExpectModal("frmHelpTip", mrOk);
  frmCrop->Execute(row, RgbBuffer(), 0, 0, 0, true, false);
  ASSERT_TRUE(WaitUntil([] { return !frmCrop->Running() && frmStandardORAligning->Visible(); }));
  EXPECT_EQ(shown, "Error loading image \"shot2.bmp\"");
  EXPECT_EQ(frmStandardORAligning->Project(), row);
}

// Cube faces have no manual aligning: nothing may leave the window empty.
TEST_F(InWindowRunTest, ACubeKeepsItsPanoramaOrGoesBackToItsFaces) {
  auto* cube = new CubicStitchingProject();
  Open(cube, 400, 200, 360, 180);
  frmCrop->ButtonEditClick(frmCrop->ButtonEdit);
  EXPECT_EQ(frmCrop->Project(), cube);
  EXPECT_TRUE(frmCrop->Visible());
  EXPECT_EQ(frmCrop->Result().Width(), 400);
  EXPECT_GT(frmCrop->DisplayBuffer().Width(), 0) << "the picture is still shown";

  // A run of its own that ends without a panorama opens the faces again.
  Stages([](InWindowRun& run) {
    while (!run.Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  auto* other = new CubicStitchingProject();
  frmCrop->Execute(other, RgbBuffer(), 0, 0, 0, true, false);
  ASSERT_TRUE(frmCrop->Running());
  Click(frmCrop->ButtonEdit2);
  ASSERT_TRUE(WaitUntil([] { return !frmCrop->Running() && frmCubicMain->Visible(); }));
  EXPECT_EQ(frmCubicMain->Project(), other);
  EXPECT_EQ(frmCrop->Project(), nullptr);
  EXPECT_FALSE(frmCrop->Visible());
}
