// The canvas's pictures drawn without a window: sizes, grid, border, markers,
// guide picture, and a work area far beyond the old fixed blit buffer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "model/SketchRules.h"
#include "sketch/SketchCanvas.h"

using namespace ryn::roomsmith;

namespace {

TColor At(TBitmap* b, int x, int y) { return b->Canvas()->Pixels(x, y); }

// A canvas of the given size on a work area of the given size, scrolled to
// the origin, grid in centimetres.
struct CanvasFixture {
  uDrawing drawing;
  uSetObj model;
  CanvasFixture(float canvasW, float canvasH, int areaW, int areaH, float zoom = 1) {
    drawing.Values().canvasWidth = canvasW;
    drawing.Values().canvasHeight = canvasH;
    drawing.Values().zoom = zoom;
    drawing.UnitIndex = 1;
    drawing.ResizeBuffers(areaW, areaH);
  }
  TBitmap* Redraw() {
    drawing.DrawAll(model);
    drawing.RestoreStatic();
    drawing.CopyToPresented();
    return drawing.Picture();
  }
};

TEST(SketchCanvas, PicturesAreSizedFromTheWorkArea) {
  CanvasFixture f(2048, 1536, 1001, 650);
  for (TBitmap* b : {f.drawing.Picture(), f.drawing.StaticLayer(), f.drawing.Presented()}) {
    EXPECT_EQ(b->Width(), 1008);
    EXPECT_EQ(b->Height(), 656);
  }
}

// 3000 x 2000 pixels need about 17 MiB: far more than the fixed 6 MiB block
// the pictures used to be shown through. Every row must reach the screen.
TEST(SketchCanvas, LargeWorkAreaIsPresentedWhole) {
  CanvasFixture f(4000, 3000, 3000, 2000);
  f.model.AddSegment(2900, 1990, 2990, 1990);
  TBitmap* picture = f.Redraw();
  TBitmap* shown = f.drawing.Presented();
  ASSERT_EQ(shown->Width(), 3008);
  ASSERT_EQ(shown->Height(), 2008);
  EXPECT_EQ(std::memcmp(shown->ScanLine(0), picture->ScanLine(0),
                        static_cast<std::size_t>(picture->BytesPerLine()) * picture->Height()),
            0);
  // The wall near the bottom-right corner is on the presented picture.
  EXPECT_EQ(At(shown, 2950, 1990), LineColor(kindNormal));
}

struct GridCase {
  float zoom;
  TColor major, minor;
};

class SketchCanvasGrid : public ::testing::TestWithParam<GridCase> {};

// Lines every 20 cm (unit "cm."), every 4th darker; lighter below zoom 1.
TEST_P(SketchCanvasGrid, LinesAtTheGridStepInTheirColours) {
  const GridCase c = GetParam();
  CanvasFixture f(2048, 1536, 600, 400, c.zoom);
  TBitmap* b = f.Redraw();
  const double s = GridStepUnits(1);
  ASSERT_NEAR(s, 20 * 0.523222978080121, 1e-12);
  const auto column = [&](int i) { return static_cast<int>(static_cast<int>(s * i) * c.zoom); };
  // A row between two horizontal lines.
  const int y = (static_cast<int>(static_cast<int>(s * 10) * c.zoom) + static_cast<int>(static_cast<int>(s * 11) * c.zoom)) / 2;
  EXPECT_EQ(At(b, column(8), y), c.major);
  EXPECT_EQ(At(b, column(9), y), c.minor);
  EXPECT_EQ(At(b, column(12), y), c.major);
  EXPECT_EQ(At(b, (column(9) + column(10)) / 2, y), clWhite);
}

INSTANTIATE_TEST_SUITE_P(Zooms, SketchCanvasGrid,
                         ::testing::Values(GridCase{1.0f, RGB(0xB0, 0xB0, 0xB0), RGB(0xDD, 0xDD, 0xDD)},
                                           GridCase{0.5f, RGB(0xDD, 0xDD, 0xDD), RGB(0xEE, 0xEE, 0xEE)}),
                         [](const ::testing::TestParamInfo<GridCase>& info) {
                           return info.param.zoom >= 1 ? std::string("ZoomOne") : std::string("ZoomHalf");
                         });

// Zoomed out, the canvas is smaller than the work area: an orange border
// along its edges and white beyond.
TEST(SketchCanvas, SmallCanvasShowsBorderAndWhiteBeyond) {
  CanvasFixture f(400, 300, 400, 300, 0.5f);
  f.drawing.Values().showGrid = false;
  f.drawing.Values().scrollX = ScrollFor(0.5f, 400, 400, 0.5f);
  f.drawing.Values().scrollY = ScrollFor(0.5f, 300, 300, 0.5f);
  ASSERT_EQ(f.drawing.Values().scrollX, -100);
  TBitmap* b = f.Redraw();
  const TColor orange = RGB(0xFF, 0x99, 0x00);
  EXPECT_EQ(At(b, 100, 150), orange);  // left edge
  EXPECT_EQ(At(b, 300, 150), orange);  // right edge at 400 x 0.5 - scroll
  EXPECT_EQ(At(b, 200, 75), orange);   // top edge
  EXPECT_EQ(At(b, 200, 225), orange);  // bottom edge
  EXPECT_EQ(At(b, 50, 150), clWhite);
  EXPECT_EQ(At(b, 350, 150), clWhite);
  EXPECT_EQ(At(b, 200, 150), clWhite);
}

// Each kind's fill inside the marker and its outline on the edge.
TEST(SketchCanvas, MarkerAndLineColoursByKind) {
  const struct {
    int kind;
    TColor fill, outline, line;
  } cases[] = {
      {0, RGB(0x00, 0xFF, 0x00), RGB(0x00, 0x80, 0x00), RGB(0x45, 0xBA, 0xE5)},
      {1, RGB(0xFF, 0xFF, 0x00), RGB(0x00, 0x00, 0xFF), RGB(0xFF, 0x00, 0xFF)},
      {2, RGB(0x00, 0xFF, 0x00), RGB(0xFF, 0x00, 0x00), RGB(0xFF, 0x00, 0x00)},
      {3, RGB(0xFF, 0xFF, 0xFF), RGB(0x00, 0xFF, 0x00), RGB(0x00, 0xFF, 0x00)},
      {4, RGB(0xFF, 0xFF, 0xFF), RGB(0x00, 0xFF, 0x00), RGB(0xFF, 0xFF, 0x00)},
      {5, RGB(0xFF, 0xFF, 0xFF), RGB(0x00, 0xFF, 0x00), RGB(0x00, 0x00, 0x80)},
      {9, RGB(0xFF, 0xFF, 0xFF), RGB(0x00, 0xFF, 0x00), RGB(0x00, 0x00, 0x00)},
  };
  for (const auto& c : cases) {
    CanvasFixture f(800, 600, 200, 100);
    f.drawing.Values().showGrid = false;
    f.Redraw();
    f.drawing.DrawPointMarker(50, 50, true, c.kind);
    f.drawing.DrawLine(100, 20, 180, 20, true, c.kind);
    TBitmap* b = f.drawing.Picture();
    EXPECT_EQ(At(b, 50, 50), c.fill) << "kind " << c.kind;
    EXPECT_EQ(At(b, 45, 50), c.outline) << "kind " << c.kind;
    EXPECT_EQ(At(b, 140, 20), c.line) << "kind " << c.kind;
    // Drawn on the picture only: the static layer stays as it was.
    EXPECT_EQ(At(f.drawing.StaticLayer(), 50, 50), clWhite);
  }
}

// A 2:1 picture on a square canvas fills the width and sits in the middle.
TEST(SketchCanvas, GuidePictureFitsTheCanvasKeepingItsAspect) {
  CanvasFixture f(400, 400, 400, 400);
  f.drawing.Values().showGrid = false;
  TBitmap guide(200, 100, pf24bit);
  guide.Canvas()->Brush()->SetColor(clRed);
  guide.Canvas()->FillRect(TRect{0, 0, 200, 100});
  f.drawing.GuidePicture = &guide;
  f.drawing.GuideOn = true;
  TBitmap* b = f.Redraw();
  EXPECT_EQ(At(b, 200, 90), clWhite);
  EXPECT_EQ(At(b, 200, 110), clRed);
  EXPECT_EQ(At(b, 200, 290), clRed);
  EXPECT_EQ(At(b, 200, 310), clWhite);
  f.drawing.GuideOn = false;
  EXPECT_EQ(At(f.Redraw(), 200, 200), clWhite);
}

}  // namespace

namespace {

struct RedrawCase {
  const char* name;
  float canvasW, canvasH;
  int areaW, areaH;
  float zoom;
  int scrollX, scrollY;
  int unit;
};

std::vector<std::uint8_t> PictureBytes(TBitmap* b) {
  const std::uint8_t* first = b->ScanLine(0);
  return {first, first + static_cast<std::size_t>(b->BytesPerLine()) * b->Height()};
}

}  // namespace

// The batched grid draws the very bytes of the grid drawn line by line, at
// zooms where grid lines fall on neighbouring and on the same pixels, scrolled
// either way, with walls and markers over it.
TEST(SketchCanvas, BatchedRedrawEqualsTheLineByLineOne) {
  const RedrawCase cases[] = {
      {"whole canvas", 2048, 1536, 1280, 900, 1.0f, 0, 0, 1},
      {"zoomed in, scrolled", 2048, 1536, 640, 480, 3.5f, 1234, 777, 1},
      {"zoomed far out", 2048, 1536, 640, 480, 0.07f, 0, 0, 0},
      {"canvas inside the area", 400, 300, 700, 500, 0.6f, -120, -90, 2},
      {"odd zoom in feet", 3000, 2000, 1001, 650, 1.37f, 333, 41, 0},
  };
  for (const RedrawCase& k : cases) {
    SCOPED_TRACE(k.name);
    CanvasFixture f(k.canvasW, k.canvasH, k.areaW, k.areaH, k.zoom);
    f.drawing.UnitIndex = k.unit;
    f.drawing.Values().scrollX = k.scrollX;
    f.drawing.Values().scrollY = k.scrollY;
    for (int i = 0; i < 12; ++i) f.model.AddSegment(30 + 70 * i, 40 + 13 * i, 90 + 60 * i, 400 - 17 * i);
    f.model.AddSegment(100, 100, 100, 260);
    f.model.AddSegment(100, 260, 350, 260);
    f.drawing.OneCallPerShape = true;
    const std::vector<std::uint8_t> old = PictureBytes(f.Redraw());
    f.drawing.OneCallPerShape = false;
    const std::vector<std::uint8_t> batched = PictureBytes(f.Redraw());
    EXPECT_TRUE(old == batched);
  }
}
