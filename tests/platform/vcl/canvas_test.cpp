/*
 * Checks exact pixels drawn on a bitmap's canvas: outlines and fills, lines that stop short of
 * their end point, frames, single pixels and their byte order, inverting pens, scaled and keyed
 * copies, and empty or 8-bit bitmaps. White gives every test a known background, and Mask turns
 * one colour into a text picture that EXPECT_EQ can compare and print. The last two tests draw the
 * same shapes twice, once batched and once with one call each, then compare the bitmaps with
 * SameCanvasPixels row by row over the whole stride.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "vcl/Graphics.h"

namespace {

// A white 24-bit bitmap.
std::unique_ptr<TBitmap> White(int w, int h) {
  // pf24bit fixes three bytes per pixel, which the ScanLine byte checks further down rely on.
  auto b = std::make_unique<TBitmap>(w, h, pf24bit);
  b->Canvas()->Brush()->SetColor(clWhite);
  // Rect(0, 0, w, h) stops before w and h, so it covers exactly the w by h pixels and none past
  // them.
  b->Canvas()->FillRect(Rect(0, 0, w, h));
  return b;
}

// One character per pixel: '#' where the pixel is c, '.' elsewhere.
std::string Mask(TBitmap& b, TColor c) {
  std::string s;
  for (int y = 0; y < b.Height(); ++y) {
    // The loop runs y outside and x inside, so the string reads like the picture, one text line
    // per pixel row.
    for (int x = 0; x < b.Width(); ++x) s += b.Canvas()->Pixels(x, y) == c ? '#' : '.';
    s += '\n';
  }
  return s;
}

}  // namespace

TEST(Canvas, RectangleOutlinesWithThePenAndFillsWithTheBrushStoppingBeforeRightAndBottom) {
  auto b = White(6, 5);
  TCanvas* c = b->Canvas();
  c->Pen()->SetColor(clRed);
  c->Brush()->SetColor(clBlue);
  // Right 5 and bottom 4 are left out, so the outline spans columns 1 to 4 and rows 1 to 3, and
  // only row 2 inside it gets the brush.
  c->Rectangle(1, 1, 5, 4);
  EXPECT_EQ(Mask(*b, clRed),
            "......\n"
            ".####.\n"
            ".#..#.\n"
            ".####.\n"
            "......\n");
  // (2, 2) lies inside the outline, so it takes the brush colour, not the pen's.
  EXPECT_EQ(c->Pixels(2, 2), clBlue);
}

TEST(Canvas, LinesLeaveOutTheirEndPoint) {
  auto b = White(5, 3);
  TCanvas* c = b->Canvas();
  c->Pen()->SetColor(clBlack);
  c->MoveTo(0, 1);
  // From x 0 to x 4 the pixels 0 to 3 are drawn and 4 is not, yet the pen position still moves to
  // the end point.
  c->LineTo(4, 1);
  EXPECT_EQ(Mask(*b, clBlack), ".....\n####.\n.....\n");
  EXPECT_EQ(c->PenPos(), Point(4, 1));
}

TEST(Canvas, FillFrameAndPixels) {
  auto b = White(4, 4);
  TCanvas* c = b->Canvas();
  c->Brush()->SetColor(clLime);
  // FrameRect draws with the brush rather than the pen and stays within the rectangle, so a 4 by 4
  // frame leaves a 2 by 2 hole.
  c->FrameRect(Rect(0, 0, 4, 4));
  EXPECT_EQ(Mask(*b, clLime), "####\n#..#\n#..#\n####\n");
  c->SetPixels(1, 1, clRed);
  EXPECT_EQ(c->Pixels(1, 1), clRed);
  // Reading outside the bitmap gives -1 rather than throwing.
  EXPECT_EQ(c->Pixels(9, 9), -1);
  // The pixel lands in the bitmap's bytes as blue, green, red.
  EXPECT_EQ(b->ScanLine(1)[3 + 2], 255);
  // Byte 3 starts pixel 1 in a 24-bit row, so for clRed the third byte is 255 and the first is 0.
  EXPECT_EQ(b->ScanLine(1)[3 + 0], 0);
}

TEST(Canvas, InvertingDrawingTwiceRestoresThePicture) {
  auto b = White(8, 6);
  b->Canvas()->SetPixels(3, 3, clRed);
  TBitmap before;
  // before holds a copy of the picture taken before any inverting drawing, with the red pixel at
  // (3, 3) included.
  before.Assign(b.get());
  TCanvas* c = b->Canvas();
  c->DrawFocusRect(Rect(1, 1, 7, 5));
  EXPECT_NE(Mask(*b, clBlack), Mask(before, clBlack));
  c->DrawFocusRect(Rect(1, 1, 7, 5));
  // pmNot inverts what lies beneath, so the same line drawn twice cancels out, just as the second
  // DrawFocusRect cancelled the first.
  c->Pen()->SetMode(pmNot);
  c->MoveTo(0, 0);
  c->LineTo(8, 6);
  c->MoveTo(0, 0);
  c->LineTo(8, 6);
  // 24 bytes are the 8 pixels of a 24-bit row, so every pixel is compared but no row padding is.
  for (int y = 0; y < 6; ++y) EXPECT_EQ(std::memcmp(b->ScanLine(y), before.ScanLine(y), 24), 0) << y;
}

TEST(Canvas, CopyRectScalesAndDrawLeavesTheTransparentColourOut) {
  auto src = White(2, 2);
  src->Canvas()->SetPixels(0, 0, clRed);
  auto dst = White(4, 4);
  // A 2 by 2 source copied onto a 4 by 4 destination doubles each pixel, so the red corner becomes
  // the 2 by 2 block at the top left.
  dst->Canvas()->CopyRect(Rect(0, 0, 4, 4), src->Canvas(), Rect(0, 0, 2, 2));
  EXPECT_EQ(Mask(*dst, clRed), "##..\n##..\n....\n....\n");

  auto sprite = White(2, 1);
  sprite->Canvas()->SetPixels(1, 0, clBlue);
  sprite->SetTransparentColor(clWhite);
  sprite->SetTransparent(true);
  auto back = White(2, 1);
  back->Canvas()->SetPixels(0, 0, clLime);
  // With a transparent colour set and transparency on, Draw skips the sprite's white pixel and
  // copies only the blue one.
  back->Canvas()->Draw(0, 0, sprite.get());
  EXPECT_EQ(back->Canvas()->Pixels(0, 0), clLime);  // white of the sprite left out
  EXPECT_EQ(back->Canvas()->Pixels(1, 0), clBlue);

  auto wide = White(4, 2);
  // Stretching the 2 by 1 sprite to 4 by 2 gives each source pixel a 2 by 2 block, so blue fills
  // columns 2 and 3 of both rows while the keyed white leaves columns 0 and 1 untouched.
  wide->Canvas()->StretchDraw(Rect(0, 0, 4, 2), sprite.get());
  EXPECT_EQ(Mask(*wide, clBlue), "..##\n..##\n");
}

TEST(Canvas, DrawingOnAnEmptyOrEightBitBitmap) {
  TBitmap empty;
  // A default bitmap has no pixels, and drawing on it does nothing rather than throwing.
  EXPECT_NO_THROW(empty.Canvas()->Rectangle(0, 0, 5, 5));
  TBitmap grey(2, 2, pf8bit);
  EXPECT_THROW(grey.Canvas()->Rectangle(0, 0, 2, 2), EInvalidGraphic);
}

namespace {

bool SameCanvasPixels(TBitmap& a, TBitmap& b) {
  // The format is compared as well, since equal bytes in different formats hold different
  // pictures.
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat()) return false;
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), static_cast<std::size_t>(a.BytesPerLine())) != 0) return false;
  return true;
}

// One run of the lines test: the bitmap format and the pen width and mode that both bitmaps share.
struct LinesCase {
  const char* name;
  TPixelFormat format;
  int penWidth;
  TPenMode mode;
};

}  // namespace

// A batch of lines gives the very bytes of the same lines drawn one LineTo
// each: steep and shallow diagonals both ways, axis lines both ways, a single
// point, lines that leave the picture or lie wholly outside it, crossings
// where the later line wins, and a colour per line.
TEST(Canvas, LinesDrawTheSameBytesAsOneLineToEach) {
  // {20,20}-{20,20} has no length, and under the end-point rule {21,20}-{22,20} draws only its
  // start pixel.
  const std::vector<TCanvasLine> lines = {
      {{2, 3}, {37, 3}, clRed},     {{37, 5}, {2, 5}, clBlue},      {{4, 1}, {4, 28}, clLime},
      {{9, 28}, {9, 1}, clNavy},    {{0, 0}, {39, 29}, clFuchsia},  {{39, 0}, {0, 29}, clTeal},
      {{3, 25}, {7, 2}, clMaroon},  {{30, 2}, {31, 27}, clOlive},   {{-20, 10}, {60, 12}, clPurple},
      {{15, -40}, {18, 70}, clGray}, {{-9, -9}, {-1, -3}, clBlack}, {{50, 5}, {80, 5}, clBlack},
      {{20, 20}, {20, 20}, clRed},  {{21, 20}, {22, 20}, clAqua},   {{-5, 14}, {45, 14}, RGB(1, 2, 3)}};
  // The cases add 32-bit rows, a pen wider than one pixel, and pmNot, which depends on the bytes
  // beneath.
  const LinesCase cases[] = {{"24-bit", pf24bit, 1, pmCopy},
                             {"32-bit", pf32bit, 1, pmCopy},
                             {"wide pen", pf24bit, 3, pmCopy},
                             {"inverting pen", pf24bit, 1, pmNot}};
  for (const LinesCase& k : cases) {
    SCOPED_TRACE(k.name);
    TBitmap batched(40, 30, k.format), single(40, 30, k.format);
    for (TBitmap* b : {&batched, &single}) {
      // Seeded noise under the lines, so an inverting pen shows its work.
      std::uint32_t seed = 12345;
      for (int y = 0; y < b->Height(); ++y)
        for (int x = 0; x < b->BytesPerLine(); ++x) {
          // A linear congruential step, of which seed >> 24 keeps the top byte of the 32-bit
          // state.
          seed = seed * 1664525u + 1013904223u;
          b->ScanLine(y)[x] = static_cast<std::uint8_t>(seed >> 24);
        }
      b->Canvas()->Pen()->SetWidth(k.penWidth);
      b->Canvas()->Pen()->SetMode(k.mode);
      // White is set before drawing; each batched line brings its own colour, and the end of the
      // test expects Lines to leave the pen white.
      b->Canvas()->Pen()->SetColor(clWhite);
    }
    batched.Canvas()->Lines(lines);
    TCanvas* c = single.Canvas();
    for (const TCanvasLine& l : lines) {
      c->Pen()->SetColor(l.color);
      c->MoveTo(l.a.X, l.a.Y);
      c->LineTo(l.b.X, l.b.Y);
    }
    EXPECT_TRUE(SameCanvasPixels(batched, single));
    // After Lines the pen position is expected at the last line's end point, as it would be after
    // the last LineTo.
    EXPECT_EQ(batched.Canvas()->PenPos().X, lines.back().b.X);
    EXPECT_EQ(batched.Canvas()->Pen()->Color(), clWhite);
  }
}

// A batch of rectangles gives the very bytes of one Rectangle call each,
// overlapping, partly outside, empty, with and without a pen.
TEST(Canvas, RectanglesDrawTheSameBytesAsOneRectangleEach) {
  // {15,15,15,25} has no width, {33,3,34,4} covers one pixel, and {-4,20,6,40} lies partly outside
  // the 40 by 30 bitmap.
  const std::vector<TRect> rects = {{2, 2, 12, 9},   {8, 5, 20, 18},  {-4, 20, 6, 40}, {15, 15, 15, 25},
                                    {30, 1, 45, 12}, {33, 3, 34, 4}, {25, 20, 39, 29}};
  struct PenCase {
    const char* name;
    int width;
    TPenStyle style;
  };
  // psClear draws no outline, so in that case only the brush fills.
  for (const PenCase& k : {PenCase{"thin", 1, psSolid}, PenCase{"wide", 3, psSolid}, PenCase{"no pen", 1, psClear}}) {
    SCOPED_TRACE(k.name);
    auto batched = White(40, 30), single = White(40, 30);
    for (TBitmap* b : {batched.get(), single.get()}) {
      b->Canvas()->Pen()->SetWidth(k.width);
      b->Canvas()->Pen()->SetStyle(k.style);
      b->Canvas()->Pen()->SetColor(clGreen);
      b->Canvas()->Brush()->SetColor(clYellow);
    }
    batched->Canvas()->Rectangles(rects);
    // Rectangles are drawn in list order, so later ones cover earlier ones in both bitmaps.
    for (const TRect& r : rects) single->Canvas()->Rectangle(r);
    EXPECT_TRUE(SameCanvasPixels(*batched, *single));
  }
}
