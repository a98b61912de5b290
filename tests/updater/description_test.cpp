/*
 * Tests the line reader StringTokenizer and the update description reader LastUpdateInfo. TextFile
 * turns a string into a read-only FILE stream for the tokenizer, and ErrorText turns an
 * EInOutError into its message so each failure's exact text can be compared. LastUpdateInfo is
 * read from real files in a temporary folder, and its CountNewer is checked against a fixed remote
 * description.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "ftp_fixture.h"
#include "temp_folder.h"
#include "updater/LastUpdateInfo.h"
#include "updater/StringTokenizer.h"

using ryn::updater::EInOutError;
using ryn::updater::LastUpdateInfo;
using ryn::updater::StringTokenizer;

namespace {

// A read-only stream over `text`, closed with the object.
class TextFile {
 public:
  // fmemopen is not given a size of 0: empty text is opened with a null buffer and a size of 1
  // instead.
  explicit TextFile(std::string text) : text_(std::move(text)) {
    file_ = fmemopen(text_.empty() ? nullptr : text_.data(), text_.empty() ? 1 : text_.size(), "r");
  }
  ~TextFile() { std::fclose(file_); }
  std::FILE* get() const { return file_; }

 private:
  // Declared before file_ so it already holds the text when the constructor body hands its buffer
  // to fmemopen.
  std::string text_;
  std::FILE* file_;
};

// Returns the message of an EInOutError thrown by f, or "<no error>" if f returns; other
// exceptions pass through.
template <typename F>
std::string ErrorText(F&& f) {
  try {
    f();
  } catch (const EInOutError& e) {
    return e.what();
  }
  return "<no error>";
}

TEST(StringTokenizer, SkipsCommentsAndBlankLinesAndReadsWordsAndIntegers) {
  TextFile file("/* a comment line\n\n   \nword 12\n");
  StringTokenizer tokens(file.get());
  tokens.NextLine();
  EXPECT_EQ(tokens.NextToken(), "word");
  EXPECT_EQ(tokens.NextInteger(), 12);
  EXPECT_EQ(ErrorText([&] { tokens.NextInteger(); }), "Error");
  EXPECT_EQ(ErrorText([&] { tokens.NextToken(); }), "Error");
  EXPECT_EQ(ErrorText([&] { tokens.NextLine(); }), "StringTokenizer: Unexpected end of file");
}

TEST(StringTokenizer, ErrorTextsAndKeptState) {
  EXPECT_EQ(ErrorText([] { StringTokenizer(nullptr).NextLine(); }), "StringTokenizer: Not File Handle");
  TextFile empty("");
  EXPECT_EQ(ErrorText([&] { StringTokenizer(empty.get()).NextLine(); }),
            "StringTokenizer: Unexpected end of file");
  // A file of only comments and blank lines ends just as an empty one does.
  TextFile onlyComments("/* one\n/*two\n\n");
  EXPECT_EQ(ErrorText([&] { StringTokenizer(onlyComments.get()).NextLine(); }),
            "StringTokenizer: Unexpected end of file");

  // A failed read leaves the line and its unread rest as they were.
  TextFile file("word x9\n");
  StringTokenizer tokens(file.get());
  tokens.NextLine();
  EXPECT_EQ(tokens.NextToken(), "word");
  // "x9" does not start with a digit, so nothing is taken; NextToken still finds it below.
  EXPECT_EQ(ErrorText([&] { tokens.NextInteger(); }), "Error");
  EXPECT_EQ(ErrorText([&] { tokens.NextLine(); }), "StringTokenizer: Unexpected end of file");
  EXPECT_EQ(tokens.Line(), "word x9");
  EXPECT_EQ(tokens.NextToken(), "x9");
}

// For example, "12abc" yields 12 and leaves "abc ". "2147483648" exceeds the int range while
// "-2147483648" fits, and a leading '+' or a lone '-' is refused.
TEST(StringTokenizer, IntegersStopAtTheFirstNonDigit) {
  struct Case {
    std::string line;
    std::optional<int> value;  // nothing: "Error"
    std::string rest;          // after a successful read
  };
  const Case cases[] = {
      {"-7 word", -7, "word "},
      {"12abc", 12, "abc "},
      {"007\tnext", 7, "next "},
      {"2147483647", 2147483647, " "},
      {"-2147483648", -2147483647 - 1, " "},
      {"2147483648", std::nullopt, ""},
      {"99999999999999999999", std::nullopt, ""},
      {"-word", std::nullopt, ""},
      {"-", std::nullopt, ""},
      {"+5", std::nullopt, ""},
      {"x1", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    TextFile file(c.line + "\n");
    StringTokenizer tokens(file.get());
    tokens.NextLine();
    if (c.value) {
      EXPECT_EQ(tokens.NextInteger(), *c.value) << c.line;
      EXPECT_EQ(tokens.Rest(), c.rest) << c.line;
    } else {
      EXPECT_EQ(ErrorText([&] { tokens.NextInteger(); }), "Error") << c.line;
      // A failed read takes nothing: the rest is the whole line with the trailing blank the
      // tokenizer adds.
      EXPECT_EQ(tokens.Rest(), c.line + " ") << c.line;
    }
  }
}

TEST(StringTokenizer, CrlfLinesAndOneCharacterLines) {
  TextFile file("/* made on another system\r\n\r\nfirst\t1\r\n/\r\nx\r\nlast -2\r\n");
  StringTokenizer tokens(file.get());
  tokens.NextLine();
  EXPECT_EQ(tokens.NextToken(), "first");
  EXPECT_EQ(tokens.NextInteger(), 1);
  // The \r of the CRLF ending is dropped, leaving only the added blank.
  EXPECT_EQ(tokens.Rest(), " ");
  // A lone slash is a line of its own, not the start of a comment.
  tokens.NextLine();
  // The \r is gone here too, so the line is exactly "/".
  EXPECT_EQ(tokens.Line(), "/");
  tokens.NextLine();
  EXPECT_EQ(tokens.Line(), "x");
  tokens.NextLine();
  EXPECT_EQ(tokens.NextToken(), "last");
  EXPECT_EQ(tokens.NextInteger(), -2);
}

TEST(StringTokenizer, LongLinesArriveInPiecesOf998Characters) {
  const std::string longWord(1000, 'a');
  // The second piece of a long comment is no comment any more.
  const std::string longComment = "/*" + std::string(996, '-') + "tail";
  TextFile file(longWord + "\n" + longComment + "\r\nnext 5\n");
  StringTokenizer tokens(file.get());
  tokens.NextLine();
  EXPECT_EQ(tokens.Line(), std::string(998, 'a'));
  tokens.NextLine();
  EXPECT_EQ(tokens.Line(), "aa");
  tokens.NextLine();
  EXPECT_EQ(tokens.Line(), "tail");
  tokens.NextLine();
  EXPECT_EQ(tokens.NextToken(), "next");
  EXPECT_EQ(tokens.NextInteger(), 5);
}

// Digits 1 to 9 then 0, repeating, each followed by a blank. Numbers(499) is 998 characters, which
// fits one piece, while Numbers(500) is 1000 and does not.
std::string Numbers(int count) {
  std::string out;
  for (int i = 1; i <= count; ++i) out += std::to_string(i % 10) + " ";
  return out;
}

std::vector<int> NumberList(int count) {
  std::vector<int> out;
  for (int i = 1; i <= count; ++i) out.push_back(i % 10);
  return out;
}

// A description is a word and a number, then a word and a count, then a line of at least that many
// numbers, which may be left out when the count is 0. Every case that fails must leave both fields
// exactly as they were.
TEST(LastUpdateInfo, ReadsWholeDescriptionsAndRefusesTheRest) {
  struct Case {
    const char* name;
    std::string text;
    bool readable;
    int current = 0;
    std::vector<int> numbers = {};
  };
  const Case cases[] = {
      {"plain", "Update 7\nCount 3\n4 5 6\n", true, 7, {4, 5, 6}},
      {"no list when the count is 0", "Update 3\nCount 0\n", true, 3, {}},
      {"crlf, comments, blank lines", "/* st\r\n\r\nUpdate 7\r\n/* earlier\r\nCount 2\r\n\r\n5 6\r\n", true, 7, {5, 6}},
      {"trailing text ignored", "Update 7 beta\nCount 1 one\n6 and more\n", true, 7, {6}},
      {"extra numbers ignored", "Update 7\nCount 2\n4 5 6\n", true, 7, {4, 5}},
      {"499 numbers fit one piece", "U 9\nC 499\n" + Numbers(499) + "\n", true, 9, NumberList(499)},
      {"empty", "", false},
      {"missing second line", "Update 7\n", false},
      {"missing list", "Update 7\nCount 2\n", false},
      {"short list", "Update 7\nCount 3\n4 5\n", false},
      {"list over two lines", "Update 7\nCount 2\n4\n5\n", false},
      {"no word", "7\nCount 0\n", false},
      {"word without number", "Update\nCount 0\n", false},
      {"non-numeric number", "Update seven\nCount 0\n", false},
      {"number above 32 bits", "Update 4294967296\nCount 0\n", false},
      {"count above 32 bits", "Update 7\nCount 4294967296\n1\n", false},
      {"count larger than the file", "Update 7\nCount 2147483647\n1 2 3\n", false},
      {"count larger than one piece", "U 9\nC 500\n" + Numbers(500) + "\n", false},
      {"negative count", "Update 7\nCount -1\n", false},
      {"binary", std::string("\0\x01\xff\n\0", 5), false},
  };
  rtest::TempFolder folder;
  for (const Case& c : cases) {
    const std::string path = folder / "update-st.upd";
    rtest::WriteFile(path, c.text);
    LastUpdateInfo info;
    // The -5 values show whether a failed Read wrote anything.
    info.current = -5;
    info.numbers = {-5};
    ASSERT_EQ(info.Read(path), c.readable) << c.name;
    if (!c.readable) {
      // Nothing half read is left behind.
      EXPECT_EQ(info.current, -5) << c.name;
      EXPECT_EQ(info.numbers, std::vector<int>{-5}) << c.name;
      continue;
    }
    EXPECT_EQ(info.current, c.current) << c.name;
    EXPECT_EQ(info.numbers, c.numbers) << c.name;
  }
  LastUpdateInfo info;
  EXPECT_FALSE(info.Read(folder / "missing.upd"));
  // A file that does not exist and a folder path are both refused.
  EXPECT_FALSE(info.Read(folder.path()));
}

// CountNewer counts the entries of numbers plus current that lie above local. With {4, 5, 6} and
// 7, local 5 leaves 6 and 7, so 2; local 2 leaves all four.
TEST(LastUpdateInfo, CountsTheUpdatesAboveTheLocalNumber) {
  LastUpdateInfo remote;
  remote.current = 7;
  remote.numbers = {4, 5, 6};
  const std::pair<int, int> cases[] = {{6, 1}, {5, 2}, {4, 3}, {2, 4}, {0, 4}, {7, 0}, {9, 0}};
  for (const auto& [local, newer] : cases) EXPECT_EQ(remote.CountNewer(local), newer) << "local " << local;

  LastUpdateInfo first;
  first.current = 1;
  EXPECT_EQ(first.CountNewer(0), 1);
  EXPECT_EQ(first.CountNewer(1), 0);
}

}  // namespace
