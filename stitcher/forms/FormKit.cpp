/*
 * Builds fixed-size labels and the skinned form, a borderless form holding a skinned frame with a
 * client panel that fills it. It also turns skin pictures and text button strips into bitmaps.
 */
#include "FormKit.h"

#include "FrameSkins.h"
#include "Skins.h"

// AutoSize is turned off before Place, so the given box is not replaced by the text's size.
TLabel* MakeFixedLabel(TComponent* owner, TWinControl* parent, const String& name, int left, int top, int width,
                       int height) {
  auto* label = new TLabel(owner);
  label->SetName(name);
  label->SetAutoSize(false);
  return Place(label, parent, left, top, width, height);
}

namespace stitcherforms {

TSkinnedFormRyn::TSkinnedFormRyn(TComponent* AOwner, const String& Name, const String& Caption, const TRect& Bounds,
                                 TSkinnedFrameFlags Flags)
    : TForm(AOwner) {
  SetName(Name);
  // With no border of its own, the caption comes from the frame's SetCaptionRyn.
  SetBorderStyle(bsNone);
  SetBoundsRect(Bounds);

  frame_ = new TFormRyn(this);
  frame_->SetName(Name + "Ryn");
  frame_->SetParent(this);
  frame_->SetCaptionMarginRyn(2);
  // Each flag bit is tested on its own. For example, Flags 5 gives a minimize button and resizable
  // edges, but no maximize button and no program-wide minimize.
  frame_->SetResizeableRyn((Flags & sfResizeable) != 0);
  frame_->SetMinimizeAppRyn((Flags & sfMinimizeApp) != 0);
  SkinFrameRyn(frame_, (Flags & sfMinimize) != 0, (Flags & sfMaximize) != 0);
  frame_->SetCaptionRyn(Caption);

  client_ = new TPanel(this);
  client_->SetName("PanelClientRyn");
  client_->SetParent(frame_);
  // alClient makes the panel fill the frame, so a window's controls go on Client().
  client_->SetAlign(alClient);
  client_->SetBevelOuter(bvNone);
  client_->SetColor(kPanelColour);
}

}  // namespace stitcherforms

std::unique_ptr<TBitmap> SkinPicture(const String& name) { return SkinBitmap(skins::picture(name)); }

std::unique_ptr<TBitmap> SkinTextButton(const String& text, int width, int height) {
  // The text and size are converted to a QString and a QSize for the skin's strip builder.
  return SkinBitmap(skins::textButtonStrip(QString::fromStdString(text), QSize(width, height)));
}
