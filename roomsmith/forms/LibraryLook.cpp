/*
 * Draws the library windows' strips and pictures into new 24-bit bitmaps the caller owns. Strips
 * lay four states side by side in the order of the colour tables below. Frame cells keep a
 * key-coloured inside so the picture drawn behind shows through.
 */
#include "forms/LibraryLook.h"

#include <algorithm>
#include <vector>

namespace ryn::roomsmith {

namespace {

// Normal, highlight, pressed (also shown when selected), disabled.
constexpr TColor kFrameColours[4] = {0xCCCCCC, 0x80D3BD, 0x2B7D69, 0xE4E4E4};
// Glyph colours per state, in the same order as the frames.
constexpr TColor kGlyphColours[4] = {0x2B7D69, 0x4FA58F, 0x1E5A4B, 0xC8C8C8};

}  // namespace

// For cells of 80 x 60 the strip is 320 x 60: each cell has a key inside inset 2 pixels and a
// one-pixel frame inset 1 in its state colour.
std::unique_ptr<TBitmap> LibraryFrameStrip(int cellWidth, int frameHeight) {
  auto b = std::make_unique<TBitmap>(4 * cellWidth, frameHeight, pf24bit);
  TCanvas* c = b->Canvas();
  c->Brush()->SetColor(kLibraryCell);
  c->FillRect(Bounds(0, 0, b->Width(), frameHeight));
  for (int s = 0; s < 4; ++s) {
    const TRect cell = Bounds(s * cellWidth, 0, cellWidth, frameHeight);
    c->Brush()->SetColor(kLibraryKey);
    c->FillRect(Bounds(cell.Left + 2, 2, cellWidth - 4, frameHeight - 4));
    c->Brush()->SetColor(kFrameColours[s]);
    c->FrameRect(Bounds(cell.Left + 1, 1, cellWidth - 2, frameHeight - 2));
    // Highlight and pressed add an outer frame, making their border two pixels thick.
    if (s == 1 || s == 2) c->FrameRect(Bounds(cell.Left, 0, cellWidth, frameHeight));
  }
  return b;
}

std::unique_ptr<TBitmap> LibraryButtonStrip(LibraryGlyph glyph, int width, int height) {
  auto b = std::make_unique<TBitmap>(4 * width, height, pf24bit);
  TCanvas* c = b->Canvas();
  c->Brush()->SetColor(clWhite);
  c->FillRect(Bounds(0, 0, b->Width(), height));
  for (int s = 0; s < 4; ++s) {
    const int x = s * width, cx = x + width / 2, cy = height / 2;
    // r is a third of the smaller side; for 30 x 24 it is 8, so a left arrow has its tip at cx - 4
    // and its base at cx + 4.
    const int r = std::min(width, height) / 3;
    c->Brush()->SetColor(kGlyphColours[s]);
    c->Pen()->SetColor(kGlyphColours[s]);
    auto triangle = [&](int tip, int dir) {
      c->Polygon({TPoint{tip, cy}, TPoint{tip - dir * r, cy - r}, TPoint{tip - dir * r, cy + r}});
    };
    switch (glyph) {
      case LibraryGlyph::Left:
      case LibraryGlyph::Previous: triangle(cx - r / 2, -1); break;
      case LibraryGlyph::Right:
      case LibraryGlyph::Next: triangle(cx + r / 2, 1); break;
      // First and Last add a two-pixel bar just past the arrow's tip.
      case LibraryGlyph::First:
        triangle(cx - r / 2, -1);
        c->FillRect(Bounds(cx - r / 2 - 2, cy - r, 2, 2 * r + 1));
        break;
      case LibraryGlyph::Last:
        triangle(cx + r / 2, 1);
        c->FillRect(Bounds(cx + r / 2, cy - r, 2, 2 * r + 1));
        break;
      // A plus for adding, only its bar for removing; arms are 2r + 1 long and 3 pixels thick.
      case LibraryGlyph::AddFavourite:
        c->FillRect(Bounds(cx - r, cy - 1, 2 * r + 1, 3));
        c->FillRect(Bounds(cx - 1, cy - r, 3, 2 * r + 1));
        break;
      case LibraryGlyph::RemoveFavourite: c->FillRect(Bounds(cx - r, cy - 1, 2 * r + 1, 3)); break;
    }
  }
  return b;
}

std::unique_ptr<TBitmap> DefaultCategoryPicture(int size) {
  auto b = std::make_unique<TBitmap>(size, size, pf24bit);
  TCanvas* c = b->Canvas();
  c->Brush()->SetColor(0xE8E8E8);
  c->FillRect(Bounds(0, 0, size, size));
  // A folder: tab and body.
  c->Brush()->SetColor(0x80D3BD);
  c->FillRect(Bounds(size / 6, size / 4, size / 3, size / 8));
  c->FillRect(Bounds(size / 6, size / 4 + size / 8, size * 2 / 3, size / 2));
  return b;
}

}  // namespace ryn::roomsmith
