#include "kafre_grey.h"

#include <gtest/gtest.h>

namespace {

// The doubles nearest 0.6 and 0.15 lie just below them; carried at the full
// 64-bit mantissa that shortfall survives the sum and the truncation drops a
// whole level where a plain double would round up to the exact integer.
struct GreyCase {
  unsigned char first, second, third;  // blue, green, red
  unsigned char grey;
};

TEST(GreyConversion, ExtendedPrecisionWhereDoubleDiffers) {
  const GreyCase cases[] = {
      {0, 5, 0, 2},        // 0.6 x 5 just under 3
      {20, 0, 0, 2},       // 0.15 x 20 just under 3
      {101, 1, 5, 16},     // the three terms together just under 17
      {100, 100, 100, 99},
      {255, 255, 255, 254},
  };
  for (const GreyCase& c : cases) {
    EXPECT_EQ(kafre::greyOfExtended(c.first, c.second, c.third), c.grey)
        << int(c.first) << "," << int(c.second) << "," << int(c.third);
    EXPECT_EQ(kafre::greyOf(c.first, c.second, c.third), c.grey);
    const double plain = 0.6 * c.second + 0.15 * c.first + 0.25 * c.third;
    EXPECT_EQ(static_cast<int>(plain), c.grey + 1) << "case no longer tells the precisions apart";
  }
}

TEST(GreyConversion, IntegerPathGivesTheExtendedPrecisionBytesForEveryColour) {
  int differences = 0;
  for (int b = 0; b < 256; ++b) {
    for (int g = 0; g < 256; ++g) {
      for (int r = 0; r < 256; ++r) {
        const auto B = static_cast<unsigned char>(b), G = static_cast<unsigned char>(g),
                   R = static_cast<unsigned char>(r);
        differences += kafre::greyOf(B, G, R) != kafre::greyOfExtended(B, G, R);
      }
    }
  }
  EXPECT_EQ(differences, 0);
}

TEST(GreyConversion, WeightsGoByBytePosition) {
  EXPECT_EQ(kafre::greyOf(0, 0, 4), 1);   // third byte weighs 0.25, exactly
  EXPECT_EQ(kafre::greyOf(3, 7, 11), 7);  // 7.4
  EXPECT_EQ(kafre::greyOf(0, 200, 0), 119);
  EXPECT_EQ(kafre::greyOf(200, 0, 0), 29);
  EXPECT_EQ(kafre::greyOf(0, 0, 200), 50);
}

TEST(GreyConversion, FourByteFormSkipsTheCoverageByte) {
  const unsigned char four[] = {255, 0, 5, 0, 0, 0, 0, 4};
  const unsigned char three[] = {0, 5, 0, 0, 0, 4};
  EXPECT_EQ(kafre::toGrey(four, 2, 1, 4), std::vector<unsigned char>({2, 1}));
  EXPECT_EQ(kafre::toGrey(three, 2, 1, 3), std::vector<unsigned char>({2, 1}));
}

}  // namespace
