// Numbers in files and fields read and written the same in every locale,
// as the C library's conversions do in the "C" locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <optional>
#include <string>

#include "roomsmith/CommaLocale.h"
#include "text/Ascii.h"
#include "text/Numbers.h"

namespace ryn::text {
namespace {

// What the C library writes in the "C" locale, the oracle of the writers.
std::string InCLocale(const char* format, double value, int digits) {
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  std::setlocale(LC_NUMERIC, "C");
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, digits, value);
  std::setlocale(LC_NUMERIC, saved.c_str());
  return buffer;
}

void ExpectFileNumbers() {
  const struct {
    const char* text;
    std::size_t used;  // what "%f" takes; 0: no number
    double value;
  } cases[] = {
      {"0.500000, 0.25", 8, 0.5},  {"-22.5e0 1", 7, -22.5},  {"+7|", 2, 7},      {"1.5e", 3, 1.5},
      {".5", 2, 0.5},              {"5.", 2, 5},              {"12abc", 2, 12},   {"0,5", 1, 0},
      {"", 0, 0},                  {" 1", 0, 0},              {"+-1", 0, 0},      {"-", 0, 0},
      {"1e999", 0, 0},             {"inf", 0, 0},             {"nan", 0, 0},
  };
  for (const auto& c : cases) {
    double d = -1;
    float f = -1;
    EXPECT_EQ(ReadLeadingNumber(c.text, d), c.used) << '"' << c.text << '"';
    EXPECT_EQ(ReadLeadingNumber(c.text, f), c.used) << '"' << c.text << '"';
    if (c.used > 0) {
      EXPECT_EQ(d, c.value) << c.text;
      EXPECT_EQ(f, static_cast<float>(c.value)) << c.text;
    } else {
      EXPECT_EQ(d, -1) << "unchanged without a number: " << c.text;
    }
  }
  EXPECT_EQ(ReadNumber("1.25"), 1.25);
  EXPECT_EQ(ReadNumber("-3e2"), -300);
  for (const char* no : {"1.25 ", " 1", "1,25", "", "1.2.3", "0x10"}) EXPECT_FALSE(ReadNumber(no)) << no;
  for (double v : {0.1, 1.67, -1e-300, 220.0, 1.0 / 3, 123456789.125})
    EXPECT_EQ(ReadNumber(RoundTripNumber(v)), v) << RoundTripNumber(v);
  EXPECT_EQ(RoundTripNumber(1.67), "1.67");
}

void ExpectWritersAsTheCLocale() {
  for (double v : {0.0, -0.0, 0.5, 1.0 / 3, -22.5, 0.125, 1e-7, 12345.678901, 2.5, 3.5, -0.004})
    for (int digits : {0, 1, 2, 6}) {
      EXPECT_EQ(FixedNumber(v, digits), InCLocale("%.*f", v, digits)) << v << " " << digits;
      if (digits > 0) {
        EXPECT_EQ(ShortestNumber(v, digits), InCLocale("%.*g", v, digits)) << v << " " << digits;
      }
    }
}

TEST(LocaleFreeNumbers, FilesReadAsTheCLocaleReads) { ExpectFileNumbers(); }
TEST(LocaleFreeNumbers, WritersWriteAsTheCLocaleWrites) { ExpectWritersAsTheCLocale(); }

TEST(LocaleFreeNumbers, ACommaLocaleChangesNothing) {
  RTEST_IN_COMMA_LOCALE(locale);
  ExpectFileNumbers();
  ExpectWritersAsTheCLocale();
  EXPECT_EQ(ReadTypedNumber("3,82"), 3.82);
  EXPECT_EQ(ReadTypedNumber("3.82"), 3.82);
}

// What people type: a sign and one separator of either kind; nothing else,
// an exponent included, which no field means.
TEST(LocaleFreeNumbers, TypedDecimalsTakeOneSeparatorOfEitherKind) {
  const struct {
    const char* typed;
    std::optional<double> value;
  } cases[] = {
      {"3,82", 3.82},  {" 3.82\t", 3.82}, {"-0,5", -0.5},      {"+2", 2},   {",5", 0.5},
      {"2,400", 2.4},  {"1200,5", 1200.5}, {"1e1", {}},         {"1E1", {}}, {"2.5e-3", {}},
      {"2 400", {}},   {"1,000,000", {}},  {"1.000,5", {}},     {"", {}},    {"-", {}},
      {"+-1", {}},     {"0x10", {}},       {"inf", {}},         {"12mm", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadTypedNumber(c.typed), c.value) << '"' << c.typed << '"';
}

// In a field of whole numbers three digits after a separator make a group of
// thousands, in either notation; a decimal part is read where it cannot be a
// group, and a text that could be either is no number.
TEST(LocaleFreeNumbers, TypedWholeNumbersGroupThousandsInEitherNotation) {
  const struct {
    const char* typed;
    std::optional<double> value;
  } cases[] = {
      // Groups.
      {"2,400", 2400},
      {"2.400", 2400},
      {"2 400", 2400},
      {" +2,400\t", 2400},
      {"-1,000", -1000},
      {"1,000,000", 1e6},
      {"1.000.000", 1e6},
      {"12 345 678", 12345678},
      // Decimal parts where no group can be meant.
      {"1.000,5", 1000.5},
      {"1,000.5", 1000.5},
      {"1 000,25", 1000.25},
      {"1.000.000,5", 1000000.5},
      {"1,000.500", 1000.5},
      {"1200,5", 1200.5},
      {"1200.5", 1200.5},
      {"1024,0", 1024},
      {"0,4", 0.4},
      {"-0.5", -0.5},
      {",5", 0.5},
      {"2400,", 2400},
      {"2400", 2400},
      // A group or a decimal alike, or a grouping that breaks off.
      {"2,40", {}},
      {"2,4000", {}},
      {"12.5", {}},
      {"2,", {}},
      {"0,400", {}},
      {"1234,567", {}},
      {"1,00,000", {}},
      {"1,000,5", {}},
      {"1.000.5", {}},
      {"1,000 000", {}},
      {"1,000.000.5", {}},
      {",000.5", {}},
      {"2  400", {}},
      {"2 40", {}},
      {"2 400 ,5", {}},
      // No number at all.
      {"1e1", {}},
      {"1E3", {}},
      {"2,4e2", {}},
      {"abc", {}},
      {"512px", {}},
      {"", {}},
      {",", {}},
      {"--1", {}},
      {"+", {}},
      {"inf", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadTypedWholeNumber(c.typed), c.value) << '"' << c.typed << '"';
}

TEST(LocaleFreeNumbers, LettersAreAsciiOnly) {
  EXPECT_EQ(ToLower('Q'), 'q');
  EXPECT_EQ(ToLower('\xC3'), '\xC3') << "a byte of a UTF-8 name keeps its value";
  EXPECT_TRUE(IsSpace('\t') && IsSpace('\r') && IsSpace(' '));
  EXPECT_FALSE(IsSpace('\xA0'));
  EXPECT_TRUE(IsDigit('7') && !IsDigit('a') && !IsDigit('\xB2'));
}

}  // namespace
}  // namespace ryn::text
