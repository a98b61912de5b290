// Numbers typed into and shown by the editor's fields, the same in every
// locale.
#include <gtest/gtest.h>

#include "../CommaLocale.h"
#include "model/NumberText.h"

using ryn::roomsmith::FixedNumber;
using ryn::roomsmith::ReadTypedNumber;
using ryn::roomsmith::ShortestNumber;

namespace {

// Shared by both tests, so the same expectations must hold in the default locale and in one whose
// decimal separator is a comma.
void ExpectReadsAndWritesAsTyped() {
  const struct {
    const char* typed;
    bool number;
    double value;
  } cases[] = {
      {"3.82", true, 3.82}, {"3,82", true, 3.82}, {" 4,5\t", true, 4.5}, {"+2", true, 2},  {"-0.5", true, -0.5},
      {"1500", true, 1500}, {"", false, 0},       {"  ", false, 0},      {"abc", false, 0}, {"3.8.2", false, 0},
      {"1,5.2", false, 0},  {"3 82", false, 0},   {"inf", false, 0},     {"nan", false, 0}, {"1e999", false, 0},
      {"1e1", false, 0},
  };
  // Either '.' or ',' serves as the decimal point and surrounding blanks are ignored, but a second
  // separator, an inner space, an exponent, infinity, NaN or an out-of-range value makes the text
  // no number.
  for (const auto& c : cases) {
    const auto v = ReadTypedNumber(c.typed);
    EXPECT_EQ(v.has_value(), c.number) << '"' << c.typed << '"';
    if (v && c.number) {
      EXPECT_DOUBLE_EQ(*v, c.value) << c.typed;
    }
  }
  // Fixed output writes a point and pads to the requested places, while the shortest form drops
  // trailing zeros.
  EXPECT_EQ(FixedNumber(3.8, 2), "3.80");
  EXPECT_EQ(FixedNumber(7828.4, 2), "7828.40");
  EXPECT_EQ(FixedNumber(-0.125, 1), "-0.1");
  EXPECT_EQ(ShortestNumber(3.80), "3.8");
  EXPECT_EQ(ShortestNumber(4), "4");
  EXPECT_EQ(ShortestNumber(72.5, 6), "72.5");
}

TEST(NumberText, ReadsEitherSeparatorAndWritesAPoint) { ExpectReadsAndWritesAsTyped(); }

TEST(NumberText, IgnoresACommaDecimalLocale) {
  RTEST_IN_COMMA_LOCALE(locale);
  ExpectReadsAndWritesAsTyped();
}

}  // namespace
