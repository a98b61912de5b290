/*
 * Checks integer parsing (a whole 32-bit integer with surrounding spaces, otherwise EConvertError
 * or the default), ASCII case-insensitive comparison, and splitting a path into folder, name and
 * extension.
 */
#include <gtest/gtest.h>

#include "vcl/SysUtils.h"

TEST(SysUtils, StrToIntAcceptsOnlyWholeIntegers) {
  EXPECT_EQ(StrToInt(" 42 "), 42);
  EXPECT_EQ(StrToInt("-2147483648"), -2147483647 - 1);
  for (const char* bad : {"", "4x", "x", "2147483648", "1.5"}) EXPECT_THROW(StrToInt(bad), EConvertError) << bad;
  EXPECT_EQ(StrToIntDef("nope", 7), 7);
}

TEST(SysUtils, TextComparisonIgnoresAsciiCase) {
  EXPECT_EQ(CompareText("abc", "ABC"), 0);
  EXPECT_LT(CompareText("abc", "ABD"), 0);
  EXPECT_LT(CompareText("ab", "ABC"), 0);
  EXPECT_GT(CompareText("b", "A"), 0);
  EXPECT_TRUE(SameText("Kelvora", "kELVORA"));
}

TEST(SysUtils, FileNameParts) {
  EXPECT_EQ(ExtractFilePath("/a/b/c.bmp"), "/a/b/");
  EXPECT_EQ(ExtractFileName("/a/b/c.bmp"), "c.bmp");
  // A dot in a folder name is no extension, and the extension keeps its case.
  EXPECT_EQ(ExtractFileExt("/a/b.d/c"), "");
  EXPECT_EQ(ExtractFileExt("/a/b/c.tar.JPG"), ".JPG");
}
