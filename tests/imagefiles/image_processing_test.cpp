#include "imagefiles/ImageProcessing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "support/synthetic_images.h"
#include "vcl/Graphics.h"

using namespace ryn::imagefiles;

namespace {

using Buffer = std::unique_ptr<unsigned char[]>;
using Bytes = std::vector<unsigned char>;

// A picture whose three bytes per pixel are all equal to the given values.
Bytes grey(const std::vector<int>& values) {
  Bytes out;
  for (int v : values) out.insert(out.end(), 3, static_cast<unsigned char>(v));
  return out;
}

std::vector<int> firstBytes(const unsigned char* p, int pixels) {
  std::vector<int> out;
  for (int i = 0; i < pixels; ++i) out.push_back(p[3 * i]);
  return out;
}

TEST(ImageResize, NearestSamplesWithoutHalfPixelOffset) {
  const Bytes row = grey({10, 20, 30});
  Buffer up(ResizeRGBNearest(row.data(), 3, 1, 7, 1));
  EXPECT_EQ(firstBytes(up.get(), 7), (std::vector<int>{10, 10, 10, 20, 20, 30, 30}));

  const rtest::Image src = rtest::noiseImage(8, 6, 3);
  Buffer down(ResizeRGBNearest(src.data(), 8, 6, 4, 3));
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      for (int b = 0; b < 3; ++b) ASSERT_EQ(down[(y * 4 + x) * 3 + b], src.at(2 * x, 2 * y)[b]);
    }
  }
}

TEST(ImageResize, NearestAndBilinearReproduceAnUnchangedSize) {
  const rtest::Image src = rtest::noiseImage(13, 7, 5);
  Buffer nearest(ResizeRGBNearest(src.data(), 13, 7, 13, 7));
  Buffer bilinear(ResizeRGBBilinear(src.data(), 13, 7, 13, 7));
  EXPECT_EQ(Bytes(nearest.get(), nearest.get() + src.pixels.size()), src.pixels);
  EXPECT_EQ(Bytes(bilinear.get(), bilinear.get() + src.pixels.size()), src.pixels);
}

// 2 x 2 source [[0, 200], [100, 50]] to 4 x 4: positions 0, 0.5, 1, 1.5 on
// both axes. Where the right or lower neighbour is missing the sample falls
// back to the pixel itself, and the diagonal neighbour to the pixel too.
TEST(ImageResize, BilinearWeightsAndEdgeFallbacks) {
  const Bytes src = grey({0, 200, 100, 50});
  Buffer out(ResizeRGBBilinear(src.data(), 2, 2, 4, 4));
  const std::vector<int> expected = {
      0,   100, 200, 200,  // row 0: the last column blends toward itself
      50,  87,  125, 162,  // row 0.5: at x = 1.5 the diagonal is the pixel, not the one below
      100, 75,  50,  50,   //
      100, 87,  50,  50,   // row 1.5: at x = 0.5 the diagonal is the pixel, not the right one
  };
  EXPECT_EQ(firstBytes(out.get(), 16), expected);
}

TEST(ImageResize, BilinearTruncatedWeightsTurnWhiteInto254) {
  const Bytes white(2 * 2 * 3, 255);
  Buffer out(ResizeRGBBilinear(white.data(), 2, 2, 3, 3));
  // At 2/3 and 4/3 the weights are 682 and 341 (or 341 and 682), 1023 in all.
  EXPECT_EQ(firstBytes(out.get(), 9), (std::vector<int>{255, 254, 254, 254, 254, 254, 254, 254, 254}));
}

TEST(ImageResize, CubicBSplineWeights) {
  const struct {
    float x;
    double weight;
  } cases[] = {{0.0f, 4.0 / 6}, {1.0f, 1.0 / 6}, {-1.0f, 1.0 / 6}, {2.0f, 0.0}, {-2.0f, 0.0},
               {0.5f, 23.0 / 48}, {-0.5f, 23.0 / 48}, {1.5f, 1.0 / 48}, {3.0f, 0.0}, {-7.5f, 0.0}};
  for (const auto& c : cases) EXPECT_NEAR(CubicBSplineWeight(c.x), c.weight, 1e-6) << "x = " << c.x;
  for (float f = 0.0f; f < 1.0f; f += 0.125f) {
    float sum = 0.0f;
    for (int k = 0; k < 4; ++k) sum += CubicBSplineWeight(static_cast<float>(k - 1) - f);
    EXPECT_NEAR(sum, 1.0f, 1e-6f) << "f = " << f;
  }
}

TEST(ImageResize, BicubicSmoothsAndExtendsTheEdges) {
  // At an unchanged size every output is (left + 4 * centre + right) / 6, the
  // picture continuing with its edge pixels beyond the border.
  const Bytes src = grey({0, 0, 240, 60});
  Buffer out(ResizeRGBBicubic(src.data(), 4, 1, 4, 1));
  const double expected[4] = {0, 40, (0 + 4 * 240 + 60) / 6.0, (240 + 5 * 60) / 6.0};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(out[3 * i], expected[i], 1.0) << "column " << i;

  // A uniform picture stays uniform up to the final truncation, corners included.
  const Bytes flat(5 * 4 * 3, 200);
  Buffer scaled(ResizeRGBBicubic(flat.data(), 5, 4, 11, 9));
  for (int i = 0; i < 11 * 9 * 3; ++i) ASSERT_GE(scaled[i], 199) << "byte " << i;
  for (int i = 0; i < 11 * 9 * 3; ++i) ASSERT_LE(scaled[i], 200) << "byte " << i;
}

TEST(ImageResize, BytesOfAPixelStayInPlace) {
  rtest::Image src(3, 3);
  for (int i = 0; i < 9; ++i) {
    src.pixels[3 * i] = 10;
    src.pixels[3 * i + 1] = 128;
    src.pixels[3 * i + 2] = 240;
  }
  for (auto resize : {ResizeRGBNearest, ResizeRGBBilinear, ResizeRGBBicubic}) {
    Buffer out(resize(src.data(), 3, 3, 2, 5));
    for (int i = 0; i < 10; ++i) {
      EXPECT_NEAR(out[3 * i], 10, 1);
      EXPECT_NEAR(out[3 * i + 1], 128, 1);
      EXPECT_NEAR(out[3 * i + 2], 240, 1);
    }
  }
}

TEST(ImageResize, RefusesSizesItCannotSample) {
  const Bytes src(12, 0);
  for (auto resize : {ResizeRGBNearest, ResizeRGBBilinear, ResizeRGBBicubic}) {
    EXPECT_EQ(resize(src.data(), 2, 2, 0, 5), nullptr);
    EXPECT_EQ(resize(src.data(), 2, 2, 5, -1), nullptr);
    EXPECT_EQ(resize(src.data(), 0, 2, 5, 5), nullptr);
  }
}

TEST(FitSize, KeepsTheAspectAndNeverEnlarges) {
  const struct {
    int boxW, boxH, w, h, outW, outH;
  } cases[] = {
      {130, 130, 4000, 3000, 130, 97}, {130, 130, 100, 50, 100, 50}, {130, 130, 3000, 4000, 97, 130},
      {100, 50, 400, 100, 100, 25},    {100, 50, 100, 400, 12, 50},  {640, 480, 640, 480, 640, 480},
      {130, 130, 0, 50, 0, 0},         {0, 130, 40, 50, 0, 0},
  };
  for (const auto& c : cases) {
    int w = -1, h = -1;
    FitSizeInside(c.boxW, c.boxH, c.w, c.h, w, h);
    EXPECT_EQ(w, c.outW) << c.w << "x" << c.h << " in " << c.boxW << "x" << c.boxH;
    EXPECT_EQ(h, c.outH) << c.w << "x" << c.h << " in " << c.boxW << "x" << c.boxH;
  }
}

TEST(BitmapBuffers, RoundTripThroughAPaddedBitmap) {
  // 5 pixels make 15-byte rows that the bitmap pads to 16.
  const rtest::Image src = rtest::noiseImage(5, 4, 9);
  std::unique_ptr<TBitmap> bitmap(BitmapFromRGB(src.data(), 5, 4));
  ASSERT_EQ(bitmap->Width(), 5);
  ASSERT_EQ(bitmap->Height(), 4);
  EXPECT_EQ(bitmap->PixelFormat(), pf24bit);
  EXPECT_EQ(Bytes(bitmap->ScanLine(2), bitmap->ScanLine(2) + 15), Bytes(src.at(0, 2), src.at(0, 2) + 15));
  Buffer back(RGBFromBitmap(bitmap.get()));
  EXPECT_EQ(Bytes(back.get(), back.get() + src.pixels.size()), src.pixels);

  // A 32-bit bitmap is read as its colours, not as 3-byte slices of its rows.
  bitmap->SetPixelFormat(pf32bit);
  Buffer fromWide(RGBFromBitmap(bitmap.get()));
  EXPECT_EQ(Bytes(fromWide.get(), fromWide.get() + src.pixels.size()), src.pixels);
}

TEST(BitmapBuffers, ResizeBitmapPicksTheFilterByMode) {
  const rtest::Image src = rtest::noiseImage(9, 7, 4);
  std::unique_ptr<TBitmap> bitmap(BitmapFromRGB(src.data(), 9, 7));
  const struct {
    int mode;
    unsigned char* (*resize)(const unsigned char*, int, int, int, int);
  } cases[] = {{0, ResizeRGBBilinear}, {1, ResizeRGBBicubic}, {7, ResizeRGBNearest}, {-1, ResizeRGBNearest}};
  for (const auto& c : cases) {
    std::unique_ptr<TBitmap> resized(ResizeBitmap(c.mode, bitmap.get(), 5, 11));
    ASSERT_EQ(resized->Width(), 5);
    ASSERT_EQ(resized->Height(), 11);
    Buffer got(RGBFromBitmap(resized.get()));
    Buffer want(c.resize(src.data(), 9, 7, 5, 11));
    EXPECT_EQ(Bytes(got.get(), got.get() + 5 * 11 * 3), Bytes(want.get(), want.get() + 5 * 11 * 3))
        << "mode " << c.mode;
  }
  // An unchanged size is a plain copy, not a bicubic smoothing.
  std::unique_ptr<TBitmap> copy(ResizeBitmap(1, bitmap.get(), 9, 7));
  Buffer copied(RGBFromBitmap(copy.get()));
  EXPECT_EQ(Bytes(copied.get(), copied.get() + src.pixels.size()), src.pixels);
}

// Each resampling asks before every output row when it is given a check:
// told to stop, it ends at once and gives nothing; never told, it gives the
// very pixels of ResizeBitmap, also at an unchanged size.
TEST(BitmapBuffers, ResizeBitmapPixelsStopsBetweenRowsWhenTold) {
  const rtest::Image src = rtest::noiseImage(9, 7, 4);
  std::unique_ptr<TBitmap> bitmap(BitmapFromRGB(src.data(), 9, 7));
  for (const int mode : {0, 1, 7}) {
    SCOPED_TRACE(mode);
    int asked = 0;
    Buffer stopped(ResizeBitmapPixels(mode, bitmap.get(), 5, 40, [&asked] { return ++asked <= 12; }));
    EXPECT_EQ(stopped, nullptr);
    EXPECT_EQ(asked, 13);

    asked = 0;
    Buffer whole(ResizeBitmapPixels(mode, bitmap.get(), 5, 40, [&asked] { return ++asked > 0; }));
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(asked, 40);
    std::unique_ptr<TBitmap> resized(ResizeBitmap(mode, bitmap.get(), 5, 40));
    Buffer want(RGBFromBitmap(resized.get()));
    EXPECT_EQ(Bytes(whole.get(), whole.get() + 5 * 40 * 3), Bytes(want.get(), want.get() + 5 * 40 * 3));
  }
  Buffer same(ResizeBitmapPixels(1, bitmap.get(), 9, 7, [] { return true; }));
  EXPECT_EQ(Bytes(same.get(), same.get() + src.pixels.size()), src.pixels);
  // A size no picture may have is still an error, not a stop.
  EXPECT_THROW(ResizeBitmapPixels(1, bitmap.get(), 0, 40, [] { return true; }), EInvalidGraphic);
}

}  // namespace
