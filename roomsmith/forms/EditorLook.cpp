/*
 * Draws the editor's pictures in code, each returned as a new bitmap the caller owns. Button and
 * text strips come from the skins library, the button ones through a picture-to-glyph map. The
 * check box, slider parts, sun, wall heights, placing pointer and splash are painted here with
 * fills, pens and ellipses on 24-bit bitmaps. Four-state strips put their parts side by side, left
 * to right: normal, highlight, pressed, disabled.
 */
#include "forms/EditorLook.h"

#include <algorithm>
#include <cmath>

#include "controls/FrameSkins.h"
#include "skins/Skins.h"

namespace ryn::roomsmith {

namespace {

// Gives each editor picture its skins glyph; the return after the switch catches values outside
// the enumeration and falls back to Help.
skins::Glyph GlyphOf(EditorPicture p) {
  using G = skins::Glyph;
  switch (p) {
    case EditorPicture::New: return G::AddImage;
    case EditorPicture::Open: return G::OpenFile;
    case EditorPicture::Save: return G::Save;
    case EditorPicture::Export: return G::ChangeImage;
    case EditorPicture::Sketch: return G::Edit;
    case EditorPicture::Decoration: return G::AdjustColors;
    case EditorPicture::View3D: return G::Cubic;
    case EditorPicture::Toolbar: return G::Advanced;
    case EditorPicture::Preferences: return G::Settings;
    case EditorPicture::Help: return G::Help;
    case EditorPicture::Properties: return G::FineTuning;
    case EditorPicture::Rotate: return G::Rotate;
    case EditorPicture::Pan: return G::Align;
    case EditorPicture::Zoom: return G::ZoomIn;
    case EditorPicture::Check: return G::Ok;
    case EditorPicture::SunCast: return G::ShowMerge;
    case EditorPicture::AutoRender: return G::Automatic;
    case EditorPicture::DoRender: return G::Preview;
    case EditorPicture::RenderPilot: return G::Detect;
    case EditorPicture::Cancel: return G::Cancel;
    case EditorPicture::Continue: return G::Next;
  }
  return G::Help;
}

// Leaves the brush in that colour, so later drawing on the same canvas inherits it unless it sets
// its own.
void Fill(TBitmap& b, const TRect& r, TColor c) {
  b.Canvas()->Brush()->SetColor(c);
  b.Canvas()->FillRect(r);
}

}  // namespace

// Each state is a square of `size` pixels on `background`.
std::unique_ptr<TBitmap> ButtonStrip(EditorPicture picture, int size, TColor background) {
  return skins::buttonStrip(GlyphOf(picture), TSize{size, size}, background);
}

std::unique_ptr<TBitmap> TextButtonStrip(const String& text, int width, int height, TColor background) {
  return skins::textButtonStrip(text, TSize{width, height}, background);
}

// The strip is four parts `size` wide; for size 16 it is 64 x 16, and each box is inset 2 pixels,
// e.g. part 1 spans 18,2 to 30,14.
std::unique_ptr<TBitmap> CheckStrip(int size, TColor background) {
  auto b = std::make_unique<TBitmap>(size * 4, size, pf24bit);
  Fill(*b, Bounds(0, 0, size * 4, size), background);
  TCanvas* c = b->Canvas();
  const TColor edges[4] = {RGB(70, 90, 115), RGB(255, 154, 64), RGB(70, 90, 115), RGB(170, 176, 186)};
  for (int k = 0; k < 4; ++k) {
    const int x = k * size;
    c->Pen()->SetColor(edges[k]);
    c->Pen()->SetWidth(1);
    // Only the disabled part gets a grey face; the others are white.
    c->Brush()->SetColor(k == 3 ? RGB(226, 228, 232) : clWhite);
    c->Rectangle(x + 2, 2, x + size - 2, size - 2);
    // Only the pressed part is ticked; for size 16 the tick runs 37,8 to 39,11 to 44,5.
    if (k == 2) {
      c->Pen()->SetColor(RGB(40, 120, 60));
      c->Pen()->SetWidth(2);
      c->MoveTo(x + size / 4 + 1, size / 2);
      c->LineTo(x + size / 2 - 1, size - size / 4 - 1);
      c->LineTo(x + size - size / 4, size / 4 + 1);
      // Back to a thin pen so the next part's outline is not drawn two pixels wide.
      c->Pen()->SetWidth(1);
    }
  }
  return b;
}

// A fixed 32 x 16 or 16 x 32 tile, stretched over the bar; the groove is 4 pixels centred, e.g.
// rows 6 to 9 when horizontal.
std::unique_ptr<TBitmap> SliderTrack(bool horizontal) {
  const int w = horizontal ? 32 : 16;
  const int h = horizontal ? 16 : 32;
  auto b = std::make_unique<TBitmap>(w, h, pf24bit);
  Fill(*b, Bounds(0, 0, w, h), look::kWindow);
  // A groove along the middle.
  const TRect groove = horizontal ? Bounds(0, h / 2 - 2, w, 4) : Bounds(w / 2 - 2, 0, 4, h);
  Fill(*b, groove, RGB(160, 172, 188));
  return b;
}

// Each part is filled with the see-through colour first, so only its ellipse, inset one pixel,
// shows.
std::unique_ptr<TBitmap> SliderIndicatorStrip(int width, int height) {
  auto b = std::make_unique<TBitmap>(width * 4, height, pf24bit);
  Fill(*b, Bounds(0, 0, width * 4, height), look::kIndicatorKey);
  const TColor faces[4] = {RGB(96, 120, 150), RGB(255, 154, 64), RGB(220, 120, 30), RGB(190, 196, 204)};
  for (int k = 0; k < 4; ++k) {
    TCanvas* c = b->Canvas();
    c->Brush()->SetColor(faces[k]);
    c->Pen()->SetColor(RGB(40, 52, 68));
    c->Ellipse(k * width + 1, 1, (k + 1) * width - 1, height - 1);
  }
  return b;
}

std::unique_ptr<TBitmap> SunPanelPicture(int width, int height) {
  auto b = std::make_unique<TBitmap>(width, height, pf24bit);
  // Sky darkening upwards, as the sun stands higher towards the top.
  for (int y = 0; y < height; ++y) {
    // t runs 0 on the top row to 255 on the bottom, from 70,110,170 to 190,220,240; a one-row
    // picture keeps t at 0 rather than dividing by zero.
    const int t = height > 1 ? y * 255 / (height - 1) : 0;
    Fill(*b, Bounds(0, y, width, 1), RGB(70 + t * 120 / 255, 110 + t * 110 / 255, 170 + t * 70 / 255));
  }
  // A 6-pixel ground band drawn over the last sky rows.
  Fill(*b, Bounds(0, height - 6, width, 6), RGB(110, 140, 90));
  return b;
}

std::unique_ptr<TBitmap> SunIconPicture(int size) {
  auto b = std::make_unique<TBitmap>(size, size, pf24bit);
  Fill(*b, Bounds(0, 0, size, size), look::kIndicatorKey);
  TCanvas* c = b->Canvas();
  c->Brush()->SetColor(RGB(255, 214, 60));
  c->Pen()->SetColor(RGB(230, 150, 20));
  c->Ellipse(2, 2, size - 2, size - 2);
  b->SetTransparentColor(look::kIndicatorKey);
  return b;
}

// Mode 1 stands the wall height minus 4 (the 3-pixel floor and a pixel spare), mode 2 half that,
// any other mode a quarter: for height 40 that is 36, 18 or 9.
std::unique_ptr<TBitmap> WallHeightPicture(int mode, int width, int height) {
  auto b = std::make_unique<TBitmap>(width, height, pf24bit);
  Fill(*b, Bounds(0, 0, width, height), look::kToolPanel);
  Fill(*b, Bounds(0, height - 3, width, 3), RGB(140, 120, 100));  // the floor
  const int wallHeight = mode == 1 ? height - 4 : mode == 2 ? (height - 4) / 2 : (height - 4) / 4;
  Fill(*b, Bounds(width / 2 - 4, height - 3 - wallHeight, 8, wallHeight), RGB(200, 90, 60));
  return b;
}

// A white 5-pixel bar under each 3-pixel dark bar leaves a one-pixel light edge; fuchsia becomes
// see-through, and the hot spot is written only when `hot` is given.
std::unique_ptr<TBitmap> PlacingCursorPicture(TPoint* hot) {
  auto b = std::make_unique<TBitmap>(32, 32, pf24bit);
  Fill(*b, Bounds(0, 0, 32, 32), clFuchsia);
  // Dark strokes with a light edge read on light and dark plans alike.
  Fill(*b, Bounds(14, 2, 5, 29), clWhite);
  Fill(*b, Bounds(2, 14, 29, 5), clWhite);
  Fill(*b, Bounds(15, 3, 3, 27), RGB(30, 30, 30));
  Fill(*b, Bounds(3, 15, 27, 3), RGB(30, 30, 30));
  Fill(*b, Bounds(20, 20, 8, 8), RGB(30, 30, 30));
  b->SetTransparentColor(clFuchsia);
  b->SetTransparent(true);
  if (hot) *hot = {16, 16};
  return b;
}

std::unique_ptr<TBitmap> SplashPicture(int width, int height) {
  auto b = std::make_unique<TBitmap>(width, height, pf24bit);
  Fill(*b, Bounds(0, 0, width, height), RGB(246, 248, 251));
  TCanvas* c = b->Canvas();
  // A small floor plan: outer walls and two inner ones.
  c->Pen()->SetColor(RGB(52, 64, 80));
  c->Pen()->SetWidth(6);
  // For 400 x 300 the outer walls span 50,50 to 350,200; the inner ones run down x 200 from 50 to
  // 160 and across y 125 from 200 to 350.
  const int l = width / 8, t = height / 6, r = width - width / 8, btm = height - height / 3;
  c->Brush()->SetColor(RGB(232, 222, 204));
  c->Rectangle(l, t, r, btm);
  c->MoveTo((l + r) / 2, t);
  // Stopping 40 pixels short of the bottom wall leaves a doorway.
  c->LineTo((l + r) / 2, btm - 40);
  c->MoveTo((l + r) / 2, (t + btm) / 2);
  c->LineTo(r, (t + btm) / 2);
  c->Pen()->SetWidth(1);
  return b;
}

}  // namespace ryn::roomsmith
