#include "stitcherRyn.h"

#include "circle_detection.h"
#include "edge_filter.h"
#include "support/progress_recorder.h"
#include "support/synthetic_images.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using Recorder = rtest::ProgressRecorder;

struct Found {
  double cx = -1, cy = -1, r = -1;
};

Found detect(const rtest::Image& img, int maxW, int maxH, bool mode, Recorder* rec = nullptr,
             const unsigned char* cancel = nullptr) {
  Found f;
  EXPECT_TRUE(detectCircle_STCRyn(img.data(), img.width, img.height, maxW, maxH, mode, &f.cx,
                                  &f.cy, &f.r, rec ? &Recorder::call : nullptr, rec, cancel));
  return f;
}

struct WorkCase {
  int W, H, maxW, maxH, ww, hh;
};

TEST(CircleDetectionWorkSize, KeepsProportionsWithinTheLimits) {
  for (const WorkCase c : {WorkCase{600, 400, 300, 300, 300, 200}, {400, 600, 300, 300, 200, 300},
                           {250, 180, 300, 300, 250, 180}, {4000, 3000, 300, 300, 300, 225},
                           {1000, 3000, 300, 300, 100, 300}, {3000, 1000, 350, 350, 350, 116}}) {
    int ww = 0, hh = 0;
    stitcherRyn::workSize(c.W, c.H, c.maxW, c.maxH, &ww, &hh);
    EXPECT_EQ(ww, c.ww) << c.W << "x" << c.H;
    EXPECT_EQ(hh, c.hh) << c.W << "x" << c.H;
  }
}

struct DiscCase {
  const char* name;
  int W, H;
  double cx, cy, r;
  bool mode;
  double tolerance;  // one work pixel in source pixels, and a little
};

class CircleDetectionDisc : public ::testing::TestWithParam<DiscCase> {};

TEST_P(CircleDetectionDisc, FindsABrightDiscOnADarkPicture) {
  const DiscCase c = GetParam();
  const rtest::Image img = rtest::discImage(c.W, c.H, c.cx, c.cy, c.r);
  const Found f = detect(img, 300, 300, c.mode);
  EXPECT_NEAR(f.cx, c.cx, c.tolerance);
  EXPECT_NEAR(f.cy, c.cy, c.tolerance);
  EXPECT_NEAR(f.r, c.r, c.tolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, CircleDetectionDisc,
    ::testing::Values(DiscCase{"landscape", 600, 400, 312, 193, 171, false, 3},
                      DiscCase{"portrait", 400, 600, 207, 288, 168, false, 3},
                      DiscCase{"smallerThanWorkSize", 260, 200, 128, 104, 83, false, 1.5},
                      DiscCase{"largeFrame", 3000, 2000, 1490, 1010, 905, false, 12},
                      // a circle wider than the frame, as a full-frame lens used in a row gives
                      DiscCase{"beyondTheFrame", 600, 400, 300, 200, 260, true, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CircleDetection, ReadsTheBlueByteOnly) {
  // Green and red show another disc than blue; only the blue one is found.
  rtest::Image img = rtest::discImage(600, 400, 270, 180, 140);
  const rtest::Image blue = rtest::discImage(600, 400, 320, 210, 170);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) img.at(x, y)[0] = blue.at(x, y)[0];
  const Found f = detect(img, 300, 300, false);
  EXPECT_NEAR(f.cx, 320, 3);
  EXPECT_NEAR(f.cy, 210, 3);
  EXPECT_NEAR(f.r, 170, 3);
}

TEST(CircleDetection, WithoutVotesFallsBackToTheMiddleOfTheCentreWindow) {
  // A disc smaller than a quarter of the shorter side leaves no edge in the
  // ring of radii, so no centre gets a vote: the search keeps its start, the
  // middle of the work picture shifted by the window's corner, radius h / 2.
  const rtest::Image img = rtest::discImage(600, 400, 300, 200, 60);
  const Found f = detect(img, 300, 300, false);
  // Work picture 300 x 200: window columns 117..183, rows 66..133.
  EXPECT_EQ(f.cx, (150 + 117) * 600 / 300.0);
  EXPECT_EQ(f.cy, (100 + 66) * 400 / 200.0);
  EXPECT_EQ(f.r, 100 * 600 / 300.0);
}

TEST(CircleDetection, ProgressStartsAtFiveAndTenThenOnePerRadius) {
  const rtest::Image img = rtest::discImage(600, 400, 300, 200, 170);
  Recorder rec;
  detect(img, 300, 300, false, &rec);
  // Radii 50 to 150 on the 300 x 200 work picture.
  std::vector<int> expected = {5, 10};
  for (int rho = 50; rho <= 150; ++rho) {
    expected.push_back(static_cast<int>(10 + 0.9 * ((100 * (rho - 50) + 100) / 100)));
  }
  EXPECT_EQ(rec.percents, expected);
  EXPECT_EQ(rec.percents[2], 10);
  EXPECT_EQ(rec.percents.back(), 100);
}

TEST(CircleDetection, CancelBeforeTheCallReturnsTrueWithoutReportsOrOutputs) {
  const rtest::Image img = rtest::discImage(600, 400, 300, 200, 170);
  const unsigned char cancel = 1;
  Recorder rec;
  const Found f = detect(img, 300, 300, false, &rec, &cancel);
  EXPECT_TRUE(rec.percents.empty());
  EXPECT_EQ(f.cx, -1);
  EXPECT_EQ(f.cy, -1);
  EXPECT_EQ(f.r, -1);
}

TEST(CircleDetection, CancelDuringTheSearchStopsAfterThatRadiusAndWritesTheBestSoFar) {
  const rtest::Image img = rtest::discImage(600, 400, 300, 200, 170);
  unsigned char cancel = 0;
  Recorder rec;
  rec.cancelAt = &cancel;
  rec.cancelAfter = 2 + (72 - 50 + 1);  // 5, 10, then radii 50..72, the first to report 30
  const Found f = detect(img, 300, 300, false, &rec, &cancel);
  // The byte is tested after each radius: radius 73 runs and reports, then
  // the search stops.
  EXPECT_EQ(rec.percents.size(), 2u + (73 - 50 + 1));
  EXPECT_EQ(rec.percents.back(), 31);
  EXPECT_GE(f.r, 50 * 2);
  EXPECT_LE(f.r, 73 * 2);
}

TEST(CircleDetection, WorkPicturesTooSmallForTheFilterFindNothingAndWriteNothing) {
  const rtest::Image img = rtest::discImage(40, 40, 20, 20, 15);
  struct Case {
    int W, H, maxW, maxH;
  };
  for (const Case c : {Case{1, 1, 300, 300}, {2, 2, 300, 300}, {8, 20, 300, 300},
                       {40, 40, 1, 1}, {40, 40, 2, 2}, {40, 40, 300, 5}}) {
    Recorder rec;
    Found f;
    EXPECT_TRUE(detectCircle_STCRyn(img.data(), c.W, c.H, c.maxW, c.maxH, 0, &f.cx, &f.cy, &f.r,
                                    &Recorder::call, &rec, nullptr));
    EXPECT_EQ(f.cx, -1) << c.W << "x" << c.H << " within " << c.maxW << "x" << c.maxH;
    EXPECT_EQ(f.r, -1);
    EXPECT_TRUE(rec.percents.empty());
  }
  // The smallest work picture the filter serves is searched as usual.
  Found f;
  EXPECT_TRUE(detectCircle_STCRyn(img.data(), 40, 40, 9, 9, 1, &f.cx, &f.cy, &f.r, nullptr,
                                  nullptr, nullptr));
  EXPECT_NE(f.r, -1);
}

void* failingAllocator(std::size_t) { return nullptr; }

void detectWithoutMemory() {
  const rtest::Image img = rtest::discImage(60, 40, 30, 20, 15);
  ryn::setEdgeImageAllocator(&failingAllocator);
  double cx, cy, r;
  detectCircle_STCRyn(img.data(), 60, 40, 300, 300, 0, &cx, &cy, &r, nullptr, nullptr, nullptr);
}

TEST(CircleDetectionDeathTest, EdgeImagesThatCannotBeAllocatedEndTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(detectWithoutMemory(), ::testing::ExitedWithCode(255),
              "^ERROR: MEMORIA INSUFICIENTE\n$");
}

}  // namespace
