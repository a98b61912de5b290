/*
 * Skins a frame: it hands over the style's twelve frame pieces, then lays the wanted header
 * buttons right to left from the frame's right edge, and finally sets each program's caption font
 * and, for the editor, the frame colour. Button places are worked out in frame coordinates and
 * turned into the inner header panel's by subtracting that panel's offset.
 */
#include "controls/FrameSkins.h"

#include "skins/Skins.h"

namespace {

// Right to left from the caption bar's end: close, maximize, minimize, each
// centred on the bar, which is how the pictures of the buttons were cut.
constexpr int kRightGap = 12;
constexpr int kButtonGap = 3;

void ApplySkin(TWindowFrameRyn* frame, skins::FrameStyle style, bool minimizeButton, bool maximizeButton) {
  for (int i = 0; i < 12; ++i) frame->SetImageRyn(i, skins::framePiece(style, i).get());
  struct Wanted {
    int index;
    skins::HeaderButton which;
    bool shown;
  };
  const Wanted order[] = {{TWindowFrameRyn::CloseButton, skins::HeaderButton::Close, true},
                          {TWindowFrameRyn::MaximizeButton, skins::HeaderButton::Maximize, maximizeButton},
                          {TWindowFrameRyn::MinimizeButton, skins::HeaderButton::Minimize, minimizeButton}};
  TPanel* inner = frame->PanelHeaderInner();
  int right = frame->Width() - kRightGap;
  for (const Wanted& w : order) {
    // A hidden button gets no strip and takes no room, so the buttons after it sit further right.
    if (!w.shown) {
      frame->SetButtonRyn(w.index, nullptr);
      continue;
    }
    const auto strip = skins::headerButtonStrip(style, w.which);
    frame->SetButtonRyn(w.index, strip.get());
    // Each strip holds four state pictures side by side; e.g. frame width 800 and a 96 wide close
    // strip give width 24 and x 764 in frame terms, and the next button ends at 761.
    const int width = strip->Width() / 4;
    right -= width;
    frame->SetButtonPosXRyn(w.index, right - inner->Left());
    // Centred on the whole header's height, then shifted into the inner panel.
    frame->SetButtonPosYRyn(w.index, (frame->PanelHeader()->Height() - strip->Height()) / 2 - inner->Top());
    right -= kButtonGap;
  }
}

}  // namespace

void SkinFrameRyn(TFormRyn* frame, bool minimizeButton, bool maximizeButton) {
  ApplySkin(frame, skins::FrameStyle::Stitcher, minimizeButton, maximizeButton);
  TFont* font = frame->GetFontRyn();
  font->SetName("Arial");
  font->SetHeight(-16);
  font->SetStyle(fsBold);
  font->SetColor(clWhite);
}

void SkinFrameRyn(TFormRyn2* frame, bool minimizeButton, bool maximizeButton) {
  ApplySkin(frame, skins::FrameStyle::Editor, minimizeButton, maximizeButton);
  frame->SetColor(clWhite);
  TFont* font = frame->GetFontRyn();
  font->SetName("Arial");
  font->SetHeight(-16);
  font->SetStyle(0);
  font->SetColor(RGB(60, 72, 86));
}
