#include "kafre.h"

#include "support/synthetic_images.h"

#include <gtest/gtest.h>

namespace {

// A picture of grey pixels, `count` of each level in the list.
rtest::Image greyLevels(std::initializer_list<std::pair<int, int>> levelCounts, int width = 100) {
  int total = 0;
  for (auto [level, count] : levelCounts) total += count;
  const int height = (total + width - 1) / width;
  rtest::Image img(width, height, 3, 0);
  int i = 0;
  for (auto [level, count] : levelCounts) {
    for (int k = 0; k < count; ++k, ++i) {
      unsigned char* p = img.pixels.data() + static_cast<size_t>(i) * 3;
      p[0] = p[1] = p[2] = static_cast<unsigned char>(level);
    }
  }
  return img;
}

TEST(AutomaticLevels, StretchesWellPopulatedRangeToFullScale) {
  rtest::Image img(181, 20);
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      unsigned char* p = img.at(x, y);
      p[0] = p[1] = p[2] = static_cast<unsigned char>(20 + x);
    }
  }
  automaticLevels(img.data(), img.width, img.height);
  for (int x : {0, 1, 90, 179, 180}) {
    const int expected = static_cast<int>((x / 180.0) * 255);
    EXPECT_EQ(img.at(x, 7)[0], expected) << "level " << 20 + x;
    EXPECT_EQ(img.at(x, 7)[2], expected);
  }
  EXPECT_EQ(img.at(0, 0)[1], 0);
  EXPECT_EQ(img.at(180, 0)[1], 255);
}

TEST(AutomaticLevels, ClipsByTheCountOfEachSingleLevel) {
  // 20000 pixels: a level needs 10 of them. Levels 5 and 250 hold 9 each and
  // are clipped although together with their neighbours they would count.
  rtest::Image img = greyLevels({{0, 5000}, {4, 9}, {5, 9}, {40, 10}, {100, 4954}, {200, 10000},
                                 {249, 9}, {250, 9}});
  ASSERT_EQ(img.width * img.height, 20000);
  automaticLevels(img.data(), img.width, img.height);
  auto levelAt = [&](int index) { return img.pixels[static_cast<size_t>(index) * 3]; };
  EXPECT_EQ(levelAt(0), 0);              // 0 stays black and is never the black point
  EXPECT_EQ(levelAt(5000), 0);           // 4: below the black point
  EXPECT_EQ(levelAt(5009), 0);           // 5
  EXPECT_EQ(levelAt(5018), 0);           // 40, the black point
  EXPECT_EQ(levelAt(5028), static_cast<int>(60.0 / 160.0 * 255));  // 100
  EXPECT_EQ(levelAt(10000), 255);        // 200, the white point
  EXPECT_EQ(levelAt(19982), 255);        // 249
  EXPECT_EQ(levelAt(19995), 255);        // 250
}

TEST(AutomaticLevels, LeavesPicturesWithoutARangeAlone) {
  for (int level : {0, 128}) {
    rtest::Image img(50, 40, 3, static_cast<unsigned char>(level));
    const auto before = img.pixels;
    automaticLevels(img.data(), img.width, img.height);
    EXPECT_EQ(img.pixels, before) << "uniform level " << level;
  }
}

}  // namespace
