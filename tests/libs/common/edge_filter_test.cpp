#include "edge_filter.h"

#include "support/synthetic_images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using ryn::buildEdgeImage;

std::vector<unsigned char> blueChannel(const rtest::Image& img) {
  std::vector<unsigned char> grey(static_cast<size_t>(img.width) * img.height);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) grey[static_cast<size_t>(y) * img.width + x] = img.at(x, y)[0];
  return grey;
}

std::vector<unsigned char> edgesOf(const std::vector<unsigned char>& grey, int w, int h) {
  return buildEdgeImage(grey.data(), w, h, 2.0f, 0.1f, 0.5f);
}

// 40 on one side of a line, 200 on the other, with pixels on the line half
// way. A step that falls exactly between two pixels gives both the same
// magnitude, and the strict suppression then keeps neither.
unsigned char softStep(double signedDistance) {
  const double t = std::clamp(signedDistance + 0.5, 0.0, 1.0);
  return static_cast<unsigned char>(40 + 160 * t);
}

std::vector<unsigned char> stepPicture(int w, int h, double nx, double ny) {
  const double len = std::hypot(nx, ny);
  std::vector<unsigned char> grey(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      grey[static_cast<size_t>(y) * w + x] = softStep(((x - w / 2) * nx + (y - h / 2) * ny) / len);
  return grey;
}

std::vector<unsigned char> discPicture(int w, int h, double cx, double cy, double r) {
  std::vector<unsigned char> grey(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      grey[static_cast<size_t>(y) * w + x] = softStep(r - std::hypot(x - cx, y - cy));
  return grey;
}

struct StepCase {
  const char* name;
  double nx, ny;
};

class EdgeFilterStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(EdgeFilterStep, MarksAThinLineAlongTheStepAndNothingElse) {
  const StepCase c = GetParam();
  const int w = 64, h = 48;
  const auto edges = edgesOf(stepPicture(w, h, c.nx, c.ny), w, h);
  ASSERT_EQ(edges.size(), static_cast<size_t>(w) * h);
  const double len = std::hypot(c.nx, c.ny);
  int onLine = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const unsigned char e = edges[static_cast<size_t>(y) * w + x];
      ASSERT_TRUE(e == 0 || e == 255);
      const double dist = std::fabs((x - w / 2) * c.nx + (y - h / 2) * c.ny) / len;
      if (dist > 2.0) {
        EXPECT_EQ(e, 0) << x << "," << y;
      } else if (e == 255) {
        ++onLine;
      }
    }
  }
  // One pixel thick: about one edge pixel per picture line crossed.
  const int crossed = c.ny == 0 ? h : (c.nx == 0 ? w : std::min(w, h));
  EXPECT_GE(onLine, crossed * 8 / 10);
  EXPECT_LE(onLine, crossed * 2);
}

INSTANTIATE_TEST_SUITE_P(Orientations, EdgeFilterStep,
                         ::testing::Values(StepCase{"vertical", 1, 0}, StepCase{"horizontal", 0, 1},
                                           StepCase{"diagonal", 1, 1}, StepCase{"antidiagonal", 1, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EdgeFilter, UniformPictureMakesEveryPixelAnEdge) {
  const std::vector<unsigned char> grey(40 * 30, 117);
  const auto edges = edgesOf(grey, 40, 30);
  for (unsigned char e : edges) ASSERT_EQ(e, 255);
}

TEST(EdgeFilter, DiscRimBecomesARingOfEdges) {
  const auto edges = edgesOf(discPicture(120, 100, 60, 50, 30), 120, 100);
  int ring = 0;
  int perOctant[8] = {};
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 120; ++x) {
      if (edges[static_cast<size_t>(y) * 120 + x] == 0) continue;
      EXPECT_NEAR(std::hypot(x - 60, y - 50), 30, 2.0) << x << "," << y;
      ++ring;
      const double a = std::atan2(y - 50, x - 60) + 3.14159265358979;
      ++perOctant[std::min(7, static_cast<int>(a / (3.14159265358979 / 4)))];
    }
  }
  // A one-pixel ring of radius 30 has about 170 pixels; ties of equal
  // neighbours leave a few gaps, but every part of the rim is found.
  EXPECT_GT(ring, 120);
  for (int o = 0; o < 8; ++o) EXPECT_GT(perOctant[o], 10) << o;
}

TEST(EdgeFilter, HighFractionTakesNoPart) {
  const rtest::Image noise = rtest::noiseImage(50, 40, 3, 2);
  const auto grey = blueChannel(noise);
  EXPECT_EQ(buildEdgeImage(grey.data(), 50, 40, 2.0f, 0.1f, 0.5f),
            buildEdgeImage(grey.data(), 50, 40, 2.0f, 0.1f, 0.95f));
  // The low fraction does move the threshold.
  EXPECT_NE(buildEdgeImage(grey.data(), 50, 40, 2.0f, 0.1f, 0.5f),
            buildEdgeImage(grey.data(), 50, 40, 2.0f, 0.9f, 0.5f));
}

TEST(EdgeFilter, PicturesNarrowerThanTheKernelStayInside) {
  // The kernel reaches 8 pixels either side; smaller pictures reflect again.
  for (auto [w, h] : {std::pair{1, 1}, {2, 2}, {3, 1}, {1, 9}, {5, 12}}) {
    std::vector<unsigned char> grey(static_cast<size_t>(w) * h);
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<unsigned char>(i * 37);
    const auto edges = edgesOf(grey, w, h);
    EXPECT_EQ(edges.size(), grey.size()) << w << "x" << h;
  }
  EXPECT_TRUE(edgesOf({}, 0, 5).empty());
}

TEST(EdgeImageRecord, StartsZeroedWithRowsIntoOneBlock) {
  struct Case {
    int kind, channels;
  };
  for (const Case c : {Case{0, 1}, Case{1, 1}, Case{3, 3}, Case{6, 3}}) {
    ryn::EdgeImagePtr img(ryn::allocEdgeImage(7, 5, 255, c.kind));
    EXPECT_EQ(img->width, 7);
    EXPECT_EQ(img->height, 5);
    EXPECT_EQ(img->maxValue, 255);
    EXPECT_EQ(img->kind, c.kind);
    EXPECT_EQ(img->reserved[0] | img->reserved[1] | img->reserved[2], 0);
    for (int y = 0; y < 5; ++y) {
      EXPECT_EQ(img->rows[y], img->rows[0] + y * 7 * c.channels);
      for (int x = 0; x < 7 * c.channels; ++x) EXPECT_EQ(img->rows[y][x], 0.0f);
    }
  }
}

// Fails the n-th allocation from now on, counting from 1.
int g_failAt = 0;
void* failingAllocator(std::size_t bytes) { return --g_failAt == 0 ? nullptr : std::malloc(bytes); }

void allocateWithFailureAt(int n) {
  g_failAt = n;
  ryn::setEdgeImageAllocator(&failingAllocator);
  ryn::EdgeImagePtr img(ryn::allocEdgeImage(300, 300, 255, 0));
}

void filterWithFailureAt(int n) {
  const std::vector<unsigned char> grey(20 * 20, 9);
  g_failAt = n;
  ryn::setEdgeImageAllocator(&failingAllocator);
  buildEdgeImage(grey.data(), 20, 20, 2.0f, 0.1f, 0.5f);
}

TEST(EdgeImageRecordDeathTest, RecordOrDataThatCannotBeAllocatedEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The record, its row pointers and its data block each fail in turn.
  for (int n = 1; n <= 3; ++n) {
    EXPECT_EXIT(allocateWithFailureAt(n), ::testing::ExitedWithCode(255),
                "^ERROR: MEMORIA INSUFICIENTE\n$")
        << n;
  }
  // Deep inside the filter (a correlation's output) the same happens.
  EXPECT_EXIT(filterWithFailureAt(20), ::testing::ExitedWithCode(255), "ERROR: MEMORIA INSUFICIENTE");
}

TEST(EdgeImageRecord, AllocatorHookRestoresTheHeap) {
  const ryn::EdgeImageAllocator before = ryn::setEdgeImageAllocator(&failingAllocator);
  EXPECT_EQ(ryn::setEdgeImageAllocator(nullptr), &failingAllocator);
  g_failAt = 1;  // would fail at once if the hook were still in force
  ryn::EdgeImagePtr img(ryn::allocEdgeImage(3, 3, 255, 0));
  EXPECT_NE(img, nullptr);
  ryn::setEdgeImageAllocator(before);
}

}  // namespace
