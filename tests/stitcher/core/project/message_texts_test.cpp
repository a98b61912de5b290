#include "core/project/MessageTexts.h"

#include <gtest/gtest.h>

#include <set>

using namespace ryn::stitcher;

namespace {

TEST(MessageTexts, PlaceholdersAreFilledInTurn) {
  const struct {
    int number;
    const char *p1, *t1, *p2, *t2;
    const char* expected;
  } cases[] = {
      {50553, "$STEP$", "2", "$NUM_STEPS$", "5", "Step 2 of 5"},
      {50553, "$NUM_STEPS$", "5", "$STEP$", "2", "Step 2 of 5"},
      {50001, "$FILE$", "\"C:/pano/a.jpg\"", "", "", "Error loading image \"C:/pano/a.jpg\""},
      // "image" stands twice in this message (once inside "images"): both go.
      {50000, "$FILE$", "\"a.jpg\"", "image", "picture",
       "Error loading picture \"a.jpg\". All pictures must have the same size."},
      // The second placeholder is looked for after the first was filled in.
      {50001, "$FILE$", "$X$", "$X$", "b.jpg", "Error loading image b.jpg"},
      // A replacement that holds its own placeholder is not filled again.
      {50001, "$FILE$", "$FILE$$FILE$", "", "", "Error loading image $FILE$$FILE$"},
      {50001, "$file$", "x", "", "ignored", "Error loading image $FILE$"},
      {50572, "$LENS$", "10.5", "", "", "Last lens automatically detected was 10.5 mm"},
      {50517, "$NUMBER$", "4", "", "", "You must select a matching point for point 4"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(LoadMessageText(c.number, c.p1, c.t1, c.p2, c.t2), c.expected) << c.number << " " << c.p1;
}

TEST(MessageTexts, PlainMessagesAndUnknownNumbers) {
  EXPECT_EQ(LoadMessageText(50501), "Cancel stitching?");
  EXPECT_EQ(LoadMessageText(50516),
            "Sorry, no pictures parameters were detected.\nDo you want to manually insert control points?");
  EXPECT_EQ(LoadMessageText(50523), "");
  EXPECT_EQ(LoadMessageText(0), "");
  EXPECT_EQ(LoadMessageText(-1), "");
}

TEST(MessageTexts, BuiltInTableIsWellFormed) {
  // Every message line must parse, once, inside the stitcher's number range;
  // a slip in the table file would otherwise lose a message silently.
  const std::string_view text = StitcherMessageTable();
  std::set<int> numbers;
  size_t messageLines = 0;
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.empty() || line[0] == '#') continue;
    ++messageLines;
    const int number = std::stoi(std::string(line.substr(0, 5)));
    EXPECT_TRUE(numbers.insert(number).second) << "twice: " << number;
    EXPECT_TRUE(number >= 50000 && number <= 50599) << number;
    EXPECT_EQ(line.substr(5, 1), " ") << line;
  }
  EXPECT_EQ(ParseMessageTable(text).size(), messageLines);
  EXPECT_FALSE(numbers.empty());
}

std::string Repeat(const std::string& piece, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += piece;
  return out;
}

TEST(MessageTexts, TableLinesParseAsDocumented) {
  const auto table = ParseMessageTable(
      "# comment 50000 x\n"
      "\n"
      "50001 one\\ntwo \\\\ end\r\n"
      "50002  leading blank kept\n"
      "5x003 not a message\n"
      "50004\n"
      "50005 " + std::string(1200, 'a') + "\n"
      "50006 " + Repeat("\u00e9", 1000) + "\n");
  EXPECT_EQ(table.size(), 4u);
  EXPECT_EQ(table.at(50001), "one\ntwo \\ end");
  EXPECT_EQ(table.at(50002), " leading blank kept");
  EXPECT_EQ(table.at(50005), std::string(kMaxMessageLength, 'a'));
  // Long messages are cut by characters, never inside one.
  EXPECT_EQ(table.at(50006), Repeat("\u00e9", kMaxMessageLength));
  EXPECT_EQ(table.count(50004), 0u);
}

}  // namespace
