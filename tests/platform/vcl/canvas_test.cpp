#include <gtest/gtest.h>

#include <cstring>

#include "vcl/Graphics.h"

namespace {

// A white 24-bit bitmap.
std::unique_ptr<TBitmap> White(int w, int h) {
  auto b = std::make_unique<TBitmap>(w, h, pf24bit);
  b->Canvas()->Brush()->SetColor(clWhite);
  b->Canvas()->FillRect(Rect(0, 0, w, h));
  return b;
}

// One character per pixel: '#' where the pixel is c, '.' elsewhere.
std::string Mask(TBitmap& b, TColor c) {
  std::string s;
  for (int y = 0; y < b.Height(); ++y) {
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
  c->Rectangle(1, 1, 5, 4);
  EXPECT_EQ(Mask(*b, clRed),
            "......\n"
            ".####.\n"
            ".#..#.\n"
            ".####.\n"
            "......\n");
  EXPECT_EQ(c->Pixels(2, 2), clBlue);
}

TEST(Canvas, LinesLeaveOutTheirEndPoint) {
  auto b = White(5, 3);
  TCanvas* c = b->Canvas();
  c->Pen()->SetColor(clBlack);
  c->MoveTo(0, 1);
  c->LineTo(4, 1);
  EXPECT_EQ(Mask(*b, clBlack), ".....\n####.\n.....\n");
  EXPECT_EQ(c->PenPos(), Point(4, 1));
}

TEST(Canvas, FillFrameAndPixels) {
  auto b = White(4, 4);
  TCanvas* c = b->Canvas();
  c->Brush()->SetColor(clLime);
  c->FrameRect(Rect(0, 0, 4, 4));
  EXPECT_EQ(Mask(*b, clLime), "####\n#..#\n#..#\n####\n");
  c->SetPixels(1, 1, clRed);
  EXPECT_EQ(c->Pixels(1, 1), clRed);
  EXPECT_EQ(c->Pixels(9, 9), -1);
  // The pixel lands in the bitmap's bytes as blue, green, red.
  EXPECT_EQ(b->ScanLine(1)[3 + 2], 255);
  EXPECT_EQ(b->ScanLine(1)[3 + 0], 0);
}

TEST(Canvas, InvertingDrawingTwiceRestoresThePicture) {
  auto b = White(8, 6);
  b->Canvas()->SetPixels(3, 3, clRed);
  TBitmap before;
  before.Assign(b.get());
  TCanvas* c = b->Canvas();
  c->DrawFocusRect(Rect(1, 1, 7, 5));
  EXPECT_NE(Mask(*b, clBlack), Mask(before, clBlack));
  c->DrawFocusRect(Rect(1, 1, 7, 5));
  c->Pen()->SetMode(pmNot);
  c->MoveTo(0, 0);
  c->LineTo(8, 6);
  c->MoveTo(0, 0);
  c->LineTo(8, 6);
  for (int y = 0; y < 6; ++y) EXPECT_EQ(std::memcmp(b->ScanLine(y), before.ScanLine(y), 24), 0) << y;
}

TEST(Canvas, CopyRectScalesAndDrawLeavesTheTransparentColourOut) {
  auto src = White(2, 2);
  src->Canvas()->SetPixels(0, 0, clRed);
  auto dst = White(4, 4);
  dst->Canvas()->CopyRect(Rect(0, 0, 4, 4), src->Canvas(), Rect(0, 0, 2, 2));
  EXPECT_EQ(Mask(*dst, clRed), "##..\n##..\n....\n....\n");

  auto sprite = White(2, 1);
  sprite->Canvas()->SetPixels(1, 0, clBlue);
  sprite->SetTransparentColor(clWhite);
  sprite->SetTransparent(true);
  auto back = White(2, 1);
  back->Canvas()->SetPixels(0, 0, clLime);
  back->Canvas()->Draw(0, 0, sprite.get());
  EXPECT_EQ(back->Canvas()->Pixels(0, 0), clLime);  // white of the sprite left out
  EXPECT_EQ(back->Canvas()->Pixels(1, 0), clBlue);

  auto wide = White(4, 2);
  wide->Canvas()->StretchDraw(Rect(0, 0, 4, 2), sprite.get());
  EXPECT_EQ(Mask(*wide, clBlue), "..##\n..##\n");
}

TEST(Canvas, DrawingOnAnEmptyOrEightBitBitmap) {
  TBitmap empty;
  EXPECT_NO_THROW(empty.Canvas()->Rectangle(0, 0, 5, 5));
  TBitmap grey(2, 2, pf8bit);
  EXPECT_THROW(grey.Canvas()->Rectangle(0, 0, 2, 2), EInvalidGraphic);
}
