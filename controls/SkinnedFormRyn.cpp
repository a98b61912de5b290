/*
 * Builds a skinned window: a borderless form at the given bounds, the program's frame inside it,
 * then a client panel filling the frame. Overloads chosen by frame type supply each program's
 * caption place and client colour; the frame's margins and flags are set before SkinFrameRyn,
 * which expects them.
 */
#include "controls/SkinnedFormRyn.h"

#include "controls/FrameSkins.h"
#include "skins/Skins.h"

namespace {

// Where each program's caption sits in its header.
void PlaceCaption(TFormRyn* frame) { frame->SetCaptionMarginRyn(2); }
void PlaceCaption(TFormRyn2* frame) {
  frame->SetCaptionMarginRyn(12);
  frame->SetCaptionTopMarginRyn(8);
}

TColor ClientColour(TFormRyn*) { return skins::colour::kPanel; }
TColor ClientColour(TFormRyn2*) { return clWhite; }

}  // namespace

template <class TFrame>
TSkinnedForm<TFrame>::TSkinnedForm(TComponent* AOwner, const String& Name, const String& Caption, const TRect& Bounds,
                                   TSkinnedFrameFlags Flags)
    : TForm(AOwner) {
  SetName(Name);
  SetBorderStyle(bsNone);
  // Bounds come before the frame, whose header buttons are placed for the size the form has now.
  SetBoundsRect(Bounds);

  frame_ = new TFrame(this);
  frame_->SetName(Name + "Ryn");
  frame_->SetParent(this);
  PlaceCaption(frame_);
  frame_->SetResizeableRyn((Flags & sfResizeable) != 0);
  frame_->SetMinimizeAppRyn((Flags & sfMinimizeApp) != 0);
  SkinFrameRyn(frame_, (Flags & sfMinimize) != 0, (Flags & sfMaximize) != 0);
  frame_->SetCaptionRyn(Caption);

  client_ = new TPanel(this);
  client_->SetName("PanelClientRyn");
  client_->SetParent(frame_);
  client_->SetAlign(alClient);
  client_->SetBevelOuter(bvNone);
  client_->SetColor(ClientColour(frame_));
}

// Instantiating both frame types here backs the extern template declarations other files see.
template class TSkinnedForm<TFormRyn>;
template class TSkinnedForm<TFormRyn2>;
