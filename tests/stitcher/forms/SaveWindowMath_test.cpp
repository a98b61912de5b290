// The save window's arithmetic: the cut into crop and rest and back, the
// cut's angles, the size figures, the sliders and the views' zoom and pan.
#include "SaveWindowMath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace ryn::stitcher;

namespace {

std::vector<unsigned char> Numbered(int width, int height) {
  std::vector<unsigned char> p(static_cast<size_t>(width) * height * 3);
  for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<unsigned char>(i * 7 + i / 251);
  return p;
}

}  // namespace

TEST(SaveWindowSplit, CropAndRestJoinToTheSamePanorama) {
  const int w = 11, h = 7;
  const std::vector<unsigned char> pano = Numbered(w, h);
  const SaveCrop cases[] = {
      {0, 0, 10, 6},  // the whole picture: no rest at all
      {2, 1, 8, 4},   // inside on every side
      {0, 3, 10, 3},  // one full row
      {5, 0, 5, 6},   // one full column
      {10, 6, 10, 6}, // the last pixel
      {0, 0, 0, 0},   // the first pixel
  };
  for (const SaveCrop& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << "," << c.top << " - " << c.right << "," << c.bottom);
    SplitPanorama split = SplitAtCrop(pano.data(), w, h, c);
    ASSERT_EQ(split.crop.Width(), c.Width());
    ASSERT_EQ(split.crop.Height(), c.Height());
    for (int y = 0; y < c.Height(); ++y)
      for (int x = 0; x < c.Width() * 3; ++x)
        ASSERT_EQ(split.crop.Data()[(y * c.Width()) * 3 + x], pano[((c.top + y) * w + c.left) * 3 + x]);
    EXPECT_EQ(split.rest.topBytes, static_cast<size_t>(c.top) * w * 3);
    EXPECT_EQ(split.rest.leftBytes, static_cast<size_t>(c.left) * 3);
    EXPECT_EQ(split.rest.rightBytes, static_cast<size_t>(w - c.right - 1) * 3);
    EXPECT_EQ(split.rest.bottomBytes, static_cast<size_t>(h - c.bottom - 1) * w * 3);
    // The rest starts with the rows above and ends with the rows below.
    if (c.top > 0) { EXPECT_EQ(split.rest.pixels[0], pano[0]); }
    RgbBuffer whole = JoinAtCrop(split.crop.Data(), split.rest, w, h, c);
    ASSERT_EQ(whole.Bytes(), pano.size());
    EXPECT_EQ(std::vector<unsigned char>(whole.Data(), whole.Data() + whole.Bytes()), pano);
  }
}

// Cut and grown back in the panorama's own buffer, whether the buffer came
// from the allocator the buffers use or from new[]: the same crop and rest as
// the copying split, and the same panorama again.
TEST(SaveWindowSplit, CuttingInPlaceGivesTheSameCropAndPanorama) {
  const int w = 11, h = 7;
  const std::vector<unsigned char> pano = Numbered(w, h);
  const SaveCrop cases[] = {{0, 0, 10, 6}, {2, 1, 8, 4}, {0, 3, 10, 3}, {5, 0, 5, 6},
                            {10, 6, 10, 6}, {0, 0, 0, 0}, {1, 0, 10, 5}, {0, 2, 9, 6}};
  for (const bool ownAllocation : {true, false}) {
    for (const SaveCrop& c : cases) {
      SCOPED_TRACE(testing::Message() << (ownAllocation ? "own" : "new[]") << " " << c.left << "," << c.top << " - "
                                      << c.right << "," << c.bottom);
      RgbBuffer whole;
      if (ownAllocation) {
        whole = RgbBuffer(w, h);
      } else {
        whole = RgbBuffer(std::unique_ptr<unsigned char[]>(new unsigned char[pano.size()]), w, h);
      }
      std::copy(pano.begin(), pano.end(), whole.Data());
      const SplitPanorama copied = SplitAtCrop(pano.data(), w, h, c);
      PanoramaRest rest;
      rest.pixels.reset(new unsigned char[std::max<size_t>(RestBytes(w, h, c), 1)]);
      RgbBuffer crop = CutAtCrop(std::move(whole), c, rest);
      ASSERT_EQ(crop.Width(), c.Width());
      ASSERT_EQ(crop.Height(), c.Height());
      EXPECT_EQ(std::vector<unsigned char>(crop.Data(), crop.Data() + crop.Bytes()),
                std::vector<unsigned char>(copied.crop.Data(), copied.crop.Data() + copied.crop.Bytes()));
      const size_t restBytes = RestBytes(w, h, c);
      EXPECT_EQ(restBytes, copied.rest.topBytes + copied.rest.bottomBytes +
                               (copied.rest.leftBytes + copied.rest.rightBytes) * static_cast<size_t>(c.Height()));
      EXPECT_EQ(std::vector<unsigned char>(rest.pixels.get(), rest.pixels.get() + restBytes),
                std::vector<unsigned char>(copied.rest.pixels.get(), copied.rest.pixels.get() + restBytes));
      const RgbBuffer back = GrowAtCrop(std::move(crop), rest, w, h, c);
      ASSERT_EQ(back.Width(), w);
      ASSERT_EQ(back.Height(), h);
      EXPECT_EQ(std::vector<unsigned char>(back.Data(), back.Data() + back.Bytes()), pano);
    }
  }
}

TEST(SaveWindowSplit, StrayRectanglesAreKeptInsideThePicture) {
  const struct {
    SaveCrop in, out;
  } cases[] = {
      {{2, 1, 8, 4}, {2, 1, 8, 4}},
      {{-5, -2, 40, 30}, {0, 0, 10, 6}},
      {{8, 5, 2, 1}, {8, 5, 8, 5}},  // right before left
      {{20, 20, 30, 30}, {10, 6, 10, 6}},
  };
  for (const auto& c : cases) EXPECT_EQ(ClampSaveCrop(c.in, 11, 7), c.out);
}

TEST(SaveWindowAngles, FollowTheCropsShareOfThePanorama) {
  const struct {
    SaveCrop crop;
    double hfov, vfov, pitch;
  } cases[] = {
      {{0, 0, 3599, 1799}, 360, 180, 0},
      // The same 1500 rows taken 300 rows lower: the pitch is lowered by
      // 300 x 180 / 1800 = 30.
      {{0, 0, 3599, 1499}, 360, 150, 15},
      {{0, 300, 3599, 1799}, 360, 150, -15},
      {{900, 450, 2699, 1349}, 180, 90, 0},
  };
  for (const auto& c : cases) {
    const CropAngles a = AnglesOfCrop(3600, 1800, 360, 180, 0, c.crop);
    EXPECT_DOUBLE_EQ(a.hfov, c.hfov);
    EXPECT_DOUBLE_EQ(a.vfov, c.vfov);
    EXPECT_NEAR(a.pitch, c.pitch, 1e-12);
  }
  // A pitched panorama carries its pitch over.
  EXPECT_NEAR(AnglesOfCrop(1000, 500, 200, 100, 12, {0, 100, 999, 499}).pitch, 12 - 10, 1e-12);
}

TEST(SaveWindowSizeText, SwitchesToMegabytesOnTheUnroundedFigure) {
  const struct {
    long long bytes;
    const char* text;
  } cases[] = {{1048576, "1.00 Mb"}, {1048575, "1024.00 Kb"}, {0, "0.00 Kb"},          {1024, "1.00 Kb"},
               {40, "0.04 Kb"},      {1572864, "1.50 Mb"},    {3 * 1048576 + 40, "3.00 Mb"}};
  for (const auto& c : cases) EXPECT_EQ(SizeText(c.bytes), c.text) << c.bytes;
}

TEST(SaveWindowSliders, PositionsGiveHundredthsAndNeutralMeansUntouched) {
  SliderPositions p;
  EXPECT_TRUE(IsNeutral(p));
  AdjustmentValues v = ValuesOf(p);
  EXPECT_DOUBLE_EQ(v.contrast, 0.5);
  EXPECT_DOUBLE_EQ(v.blue, 0.5);
  EXPECT_DOUBLE_EQ(v.amount, 0);
  p.gamma = 100;
  p.threshold = 37;
  v = ValuesOf(p);
  EXPECT_DOUBLE_EQ(v.gamma, 1.0);
  EXPECT_DOUBLE_EQ(v.threshold, 0.37);
  EXPECT_DOUBLE_EQ(v.brightness, 0.5);
  // Any single slider off its start makes the adjustments count.
  int SliderPositions::*const fields[] = {&SliderPositions::contrast, &SliderPositions::brightness,
                                          &SliderPositions::gamma,    &SliderPositions::saturation,
                                          &SliderPositions::red,      &SliderPositions::green,
                                          &SliderPositions::blue,     &SliderPositions::amount,
                                          &SliderPositions::threshold};
  for (auto field : fields) {
    SliderPositions one;
    one.*field += 1;
    EXPECT_FALSE(IsNeutral(one));
  }
}

TEST(SaveWindowViews, ZoomHalvesAndFitStopsAtTheFirstLevelThatFits) {
  EXPECT_EQ(ViewExtent(1000, 0), 1000);
  EXPECT_EQ(ViewExtent(1000, -1), 500);
  EXPECT_EQ(ViewExtent(1001, -3), 125);
  const struct {
    int w, h, boxW, boxH, level;
  } cases[] = {
      {300, 200, 300, 200, 0},    // exactly the box
      {301, 200, 300, 200, -1},   // one pixel wider
      {8000, 4000, 350, 400, -5}, // 250 x 125
      {100, 3000, 350, 400, -3},  // the height decides
      {10, 10, 0, 0, -4},         // no box: down to a point
  };
  for (const auto& c : cases) {
    const int level = FitZoomLevel(c.w, c.h, c.boxW, c.boxH);
    EXPECT_EQ(level, c.level) << c.w << "x" << c.h;
    if (c.boxW > 0) {
      EXPECT_FALSE(ExceedsBox(ViewExtent(c.w, level), ViewExtent(c.h, level), c.boxW, c.boxH));
      if (level < 0) { EXPECT_TRUE(ExceedsBox(ViewExtent(c.w, level + 1), ViewExtent(c.h, level + 1), c.boxW, c.boxH)); }
    }
  }
}

TEST(SaveWindowViews, PanStopsWithThePicturesEdgeAtTheViewsEdge) {
  const struct {
    int offset, delta, bitmap, view, result;
  } cases[] = {
      {0, 30, 100, 400, 0},        // past the left edge
      {-50, 20, 100, 400, -30},    // inside
      {-250, -100, 100, 400, -300},// past the right edge: 400 - 100
      {0, -10, 100, 100, 0},       // a picture no larger than the box does not move
      {0, 10, 80, 80, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(PannedOffset(c.offset, c.delta, c.bitmap, c.view), c.result);
}

TEST(SaveWindowFiles, CubeFacesGoBesideTheChosenFile) {
  EXPECT_EQ(CubeFaceFileName("/pano/hall.bmp", "front_"), "/pano/front_hall.bmp");
  EXPECT_EQ(CubeFaceFileName("hall.bmp", "top_"), "top_hall.bmp");
}
