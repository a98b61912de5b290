/*
 * Tests loading and drawing of GLF fonts. Each test writes a font file byte by byte into a
 * temporary folder, loads it, and draws through a recording painter that takes the place of the GL
 * calls. SetUp resets the font table and installs the recorder. TearDown unloads fonts until
 * UnloadFont stops returning 0, resets the table again and puts the previous painter back, so
 * every test starts with all slots free. The tests check the advance between symbols, outline
 * contours, the refusal of malformed files with their printed messages, and the limit on slots.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "decoration/GlfText.h"
#include "support/temp_folder.h"

namespace ryn::roomsmith {
namespace {

// Builds font files symbol by symbol.
struct FontBytes {
  std::vector<std::uint8_t> bytes;
  // The header is 128 zero bytes holding the "GLF" magic at offset 0, a name from offset 3 and the
  // symbol count at offset 99 (3 + 96); symbol records follow it. The count is one byte, so values
  // above 255 wrap.
  explicit FontBytes(int count) {
    bytes.assign(128, 0);
    std::memcpy(&bytes[0], "GLF", 3);
    std::memcpy(&bytes[3], "test", 4);
    bytes[3 + 96] = static_cast<std::uint8_t>(count);
  }
  // Appends one symbol record: its code, vertex count (xy pairs), triangle count and contour-end
  // count, each one byte, then every float as 4 raw bytes in native order, then the triangle
  // indices and the contour ends at one byte each.
  FontBytes& Symbol(int code, const std::vector<float>& xy, const std::vector<std::uint8_t>& tris,
                    const std::vector<std::uint8_t>& ends) {
    bytes.push_back(static_cast<std::uint8_t>(code));
    bytes.push_back(static_cast<std::uint8_t>(xy.size() / 2));
    bytes.push_back(static_cast<std::uint8_t>(tris.size() / 3));
    bytes.push_back(static_cast<std::uint8_t>(ends.size()));
    for (float f : xy) {
      std::uint8_t b[4];
      std::memcpy(b, &f, 4);
      bytes.insert(bytes.end(), b, b + 4);
    }
    bytes.insert(bytes.end(), tris.begin(), tris.end());
    bytes.insert(bytes.end(), ends.begin(), ends.end());
    return *this;
  }
  // Builds a unit-high square from left to right as triangles (0,1,2) and (0,2,3), with one
  // contour ending at vertex 3; left and right become the symbol's edges used in advances.
  FontBytes& Square(int code, float left, float right) {
    return Symbol(code, {left, 0, right, 0, right, 1, left, 1}, {0, 1, 2, 0, 2, 3}, {3});
  }
  // The temporary ofstream is flushed and closed at the end of its statement, so the file is
  // complete before the path is returned.
  std::string Write(const rtest::TempFolder& dir, const std::string& name) const {
    const std::string path = dir / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
    return path;
  }
};

// Records what would go to OpenGL.
struct Recorder : GlyphPainter {
  // Holds the names of push/pop, primitive-begin and colour calls in order; vertices and
  // translations are not listed.
  std::vector<std::string> calls;
  // Pen position: the running sum of every TranslateX.
  float x = 0;
  std::vector<float> symbolOrigins;  // x of each filled symbol
  std::vector<int> loopSizes;
  // -1 outside a line loop; inside one it counts vertices since BeginLineLoop, and End moves that
  // count into loopSizes.
  int inLoop = -1;
  void PushMatrix() override { calls.push_back("push"); }
  void PopMatrix() override { calls.push_back("pop"); }
  void TranslateX(float dx) override { x += dx; }
  void BeginTriangles() override { symbolOrigins.push_back(x); calls.push_back("triangles"); }
  void BeginLineLoop() override { inLoop = 0; calls.push_back("loop"); }
  void End() override {
    if (inLoop >= 0) loopSizes.push_back(inLoop);
    inLoop = -1;
  }
  void TexCoord(float, float) override {}
  void Vertex(float, float) override {
    if (inLoop >= 0) ++inLoop;
  }
  void SaveColor() override { calls.push_back("save"); }
  void SetColor(float, float, float, float) override { calls.push_back("colour"); }
  void RestoreColor() override { calls.push_back("restore"); }
};

class GlfFontTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitFonts();
    previous_ = SetGlyphPainter(&rec_);
  }
  void TearDown() override {
    // UnloadFont gives -1 once no font is current, which ends the loop.
    while (UnloadFont() == 0) {
    }
    InitFonts();
    SetGlyphPainter(previous_);
  }
  rtest::TempFolder dir_;
  Recorder rec_;
  GlyphPainter* previous_ = nullptr;
};

TEST_F(GlfFontTest, EmptyFontAdvancesEveryCharacterByTheSpaceSize) {
  // With no symbols every character, space included, advances 2.0, so "ab c" ends at 4 * 2.0 = 8
  // and no triangles are drawn.
  ASSERT_GE(LoadFont(FontBytes(0).Write(dir_, "empty.glf")), 0);
  DrawFilledString("ab c");
  EXPECT_FLOAT_EQ(rec_.x, 8.0f);
  EXPECT_TRUE(rec_.symbolOrigins.empty());
}

TEST_F(GlfFontTest, AdvanceIsRightOfOneMinusLeftOfTheNextPlusTheSymbolSpace) {
  FontBytes f(3);
  f.Square('1', -0.25f, 0.5f).Square('2', -0.5f, 0.25f).Square('.', 0.0f, 0.1f);
  ASSERT_GE(LoadFont(f.Write(dir_, "digits.glf")), 0);
  SetSymbolSpace(0.7f);
  DrawFilledString("12 .x1");
  // '1'->'2': 0.5 + 0.5 + 0.7; '2'->' ': 0.7; ' ': 2.0; '.'->'x' (lacking): 0; 'x': 2.0.
  const float two = 1.7f, dot = two + 0.7f + 2.0f, one = dot + 0.0f + 2.0f;
  // Only '1', '2', '.' and the last '1' have symbols; the space and 'x' draw no triangles.
  ASSERT_EQ(rec_.symbolOrigins.size(), 4u);
  EXPECT_FLOAT_EQ(rec_.symbolOrigins[0], 0);
  EXPECT_FLOAT_EQ(rec_.symbolOrigins[1], two);
  EXPECT_FLOAT_EQ(rec_.symbolOrigins[2], dot);
  EXPECT_FLOAT_EQ(rec_.symbolOrigins[3], one);
  // One push/pop pair wraps the whole string.
  EXPECT_EQ(rec_.calls.front(), "push");
  EXPECT_EQ(rec_.calls.back(), "pop");
}

TEST_F(GlfFontTest, OutlineClosesOneLoopPerContourInItsOwnColour) {
  FontBytes f(2);
  // Two contours (0..2, 3..6) and a vertex belonging to none.
  f.Symbol('o', {0, 0, 1, 0, 1, 1, 0, 0, 2, 0, 2, 2, 0, 2, 9, 9}, {0, 1, 2}, {2, 6});
  f.Symbol('n', {0, 0, 1, 0, 1, 1}, {0, 1, 2}, {});
  ASSERT_GE(LoadFont(f.Write(dir_, "outline.glf")), 0);
  // With kFontOutline on, a filled symbol also gets its contours drawn after the triangles,
  // between a saved and a restored colour.
  EnableFontOption(kFontOutline);
  DrawFilledSymbol('o');
  // Ends 2 and 6 give loops of 3 (vertices 0..2) and 4 (3..6); vertex 7 at (9, 9) joins none.
  EXPECT_EQ(rec_.loopSizes, (std::vector<int>{3, 4}));
  EXPECT_EQ(rec_.calls, (std::vector<std::string>{"triangles", "save", "colour", "loop", "loop", "restore"}));
  rec_.loopSizes.clear();
  // 'n' has no contour ends, so even an outline draw makes no loop.
  DrawOutlineSymbol('n');
  EXPECT_TRUE(rec_.loopSizes.empty());
}

TEST_F(GlfFontTest, UnsoundFontsAreRefusedWithTheirMessage) {
  struct Case {
    const char* name;
    FontBytes font;
    const char* message;
  };
  std::vector<Case> cases;
  // Each case breaks one thing; the load must return -1, print the given message and leave no font
  // current.
  cases.push_back({"duplicate", FontBytes(2), "encountered symbols in font"});
  cases.back().font.Square('A', 0, 1).Square('A', 0, 1);
  cases.push_back({"index", FontBytes(1), "triangle names a vertex"});
  // Index 7 with only 3 vertices.
  cases.back().font.Symbol('A', {0, 0, 1, 0, 1, 1}, {0, 1, 7}, {2});
  cases.push_back({"contour past vertices", FontBytes(1), "contour ends"});
  // End 3 equals the vertex count.
  cases.back().font.Symbol('A', {0, 0, 1, 0, 1, 1}, {0, 1, 2}, {3});
  cases.push_back({"contours falling", FontBytes(1), "contour ends"});
  // Contour ends must not fall: 2, then 1.
  cases.back().font.Symbol('A', {0, 0, 1, 0, 1, 1}, {0, 1, 2}, {2, 1});
  cases.push_back({"not a number", FontBytes(1), "finite"});
  cases.back().font.Symbol('A', {0, 0, 1, 0, 1, std::numeric_limits<float>::quiet_NaN()}, {0, 1, 2}, {2});
  cases.push_back({"short", FontBytes(2), "file ends"});
  // The count says 2, but one symbol and a stray byte follow.
  cases.back().font.Square('A', 0, 1).bytes.push_back('B');
  cases.push_back({"magic", FontBytes(0), "incorrect file format"});
  cases.back().font.bytes[2] = 'X';
  cases.push_back({"header only half there", FontBytes(0), "file ends"});
  // Cut inside the 128-byte header.
  cases.back().font.bytes.resize(60);
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.font.Write(dir_, std::string(c.name) + ".glf");
    testing::internal::CaptureStdout();
    EXPECT_EQ(LoadFont(path), -1);
    EXPECT_NE(testing::internal::GetCapturedStdout().find(c.message), std::string::npos);
    EXPECT_EQ(CurrentFont(), nullptr);
  }
  // The refused loads left their slots free.
  EXPECT_EQ(LoadFont(FontBytes(0).Write(dir_, "ok.glf")), 0);
}

TEST_F(GlfFontTest, BrokenFontsOfTheBadDataFolderAreRefused) {
  const std::string fonts = std::string(ROOMSMITH_BAD_DATA_DIR) + "/fonts/";
  for (const char* name : {"bad_magic.glf", "duplicate.glf", "truncated.glf", "bad_index.glf", "short_header.glf"}) {
    SCOPED_TRACE(name);
    testing::internal::CaptureStdout();
    EXPECT_EQ(LoadFont(fonts + name), -1);
    EXPECT_FALSE(testing::internal::GetCapturedStdout().empty());
  }
  EXPECT_EQ(LoadFont(fonts + "no_such.glf"), -1);
  // A folder path must fail to load like a missing file.
  EXPECT_EQ(LoadFont(fonts), -1) << "a folder is no font";
  EXPECT_EQ(LoadFont(fonts + "empty.glf"), 0);
}

TEST_F(GlfFontTest, The257thLoadFindsNoSlot) {
  const std::string path = FontBytes(0).Write(dir_, "empty.glf");
  // There are 256 slots; each load takes the lowest free one and becomes current.
  for (int i = 0; i < 256; ++i) ASSERT_EQ(LoadFont(path), i);
  EXPECT_EQ(LoadFont(path), -1);
  EXPECT_EQ(UnloadFont(), 0);  // frees slot 255, the current one
  EXPECT_EQ(UnloadFont(), -1);
  // The reload lands in the freed slot 255.
  EXPECT_EQ(LoadFont(path), 255);
}

TEST_F(GlfFontTest, GeneratedFontDrawsAWallLabelWithItsOwnAdvances) {
  ASSERT_GE(LoadFont(std::string(ROOMSMITH_PROGRAM_DIR) + "/fonts/arial1.glf"), 0);
  const GlfFont* font = CurrentFont();
  const std::string label = "3.25m.";
  for (char c : label) ASSERT_TRUE(font->symbols[static_cast<unsigned char>(c)]) << c;
  SetSymbolSpace(0.7f);
  DrawFilledString(label);
  ASSERT_EQ(rec_.symbolOrigins.size(), label.size());
  float x = 0;
  // The expected origins add up the same advance from the font's own edges; the 1e-5 tolerance
  // allows for float sums.
  for (std::size_t i = 0; i + 1 < label.size(); ++i) {
    const GlfSymbol& a = *font->symbols[static_cast<unsigned char>(label[i])];
    const GlfSymbol& b = *font->symbols[static_cast<unsigned char>(label[i + 1])];
    x += a.rightX - b.leftX + 0.7f;
    EXPECT_NEAR(rec_.symbolOrigins[i + 1], x, 1e-5) << label[i + 1];
  }
}

}  // namespace
}  // namespace ryn::roomsmith
