/*
 * Builds the shared tool window behind each decoration property panel and converts the numbers its
 * edits show. The constructor puts hide and collapse buttons in the frame's header, and adds a
 * hidden collapsed strip with expand and hide buttons. A derived panel fills PanelProperties
 * through the Add* builders and then calls FinishBuilding, which records the expanded height that
 * uncollapsing returns to. Collapsing swaps the frame and the properties page for the strip at
 * kCollapsedHeight. The free functions turn centimetres into the shown text and back, at
 * hundredths of the current unit.
 */
#include "forms/DecorationPanel.h"

#include <cmath>
#include <cstdio>

#include "forms/EditorLook.h"
#include "forms/SketchLook.h"
#include "forms/ToolWindowPlace.h"
#include "model/DocumentValues.h"
#include "model/Helpers.h"
#include "model/NumberText.h"
#include "vcl/Method.h"
#include "vcl/Place.h"

using namespace ryn::roomsmith;

namespace {

// Side in pixels of every header button; the buttons are placed from the right edge by subtracting
// multiples of it.
constexpr int kSmallButton = 18;
constexpr int kRadio = 18;

}  // namespace

TDecorationPanel::TDecorationPanel(TComponent* AOwner, const String& name, const String& caption, int width,
                                   int height)
    : TSkinnedFormRyn2(AOwner, name, caption, Bounds(0, 145, width, height), 0), caption_(caption) {
  SetFormStyle(fsStayOnTop);
  // Shown with the selection it edits: the plan keeps the keyboard.
  SetActivateOnShow(false);
  SetColor(sketchlook::kWindow);
  PanelProperties = Client();
  PanelProperties->SetColor(sketchlook::kWindow);
  TPanel* header = Frame()->PanelHeaderInner();
  // Hide sits rightmost and Collapse to its left: for a 200-pixel form, Hide is at 168 and
  // Collapse at 146.
  ImageButtonHide = AddSmallButton(header, "ImageButtonHide", static_cast<int>(SketchGlyph::Hide),
                                   Width() - kSmallButton - 14, 6, "Hide");
  ImageButtonHide->OnClick = Method(this, &TDecorationPanel::ImageButtonHideClick);
  ImageButtonCollapse = AddSmallButton(header, "ImageButtonCollapse", static_cast<int>(SketchGlyph::Collapse),
                                       Width() - 2 * kSmallButton - 18, 6, "Collapse");
  ImageButtonCollapse->OnClick = Method(this, &TDecorationPanel::ImageButtonCollapseClick);

  // The strip belongs to the form, not the header, so it stays visible when the frame is hidden on
  // collapse.
  PanelCollapsed = Make<TPanel>(this, this, "PanelCollapsed", 0, 0, Width(), kCollapsedHeight);
  PanelCollapsed->SetBevelOuter(bvNone);
  PanelCollapsed->SetColor(sketchlook::kHeader);
  PanelCollapsed->Font()->SetColor(clWhite);
  PanelCollapsed->SetAlignment(taLeftJustify);
  PanelCollapsed->SetCaption("  " + caption);
  // Same right-to-left order as the header buttons, but 3 pixels from the top to fit the 24-pixel
  // strip.
  ImageButtonUncollapse = AddSmallButton(PanelCollapsed, "ImageButtonUncollapse",
                                         static_cast<int>(SketchGlyph::Uncollapse), Width() - 2 * kSmallButton - 8,
                                         3, "Expand");
  ImageButtonUncollapse->OnClick = Method(this, &TDecorationPanel::ImageButtonUncollapseClick);
  ImageButtonHideCollapsed = AddSmallButton(PanelCollapsed, "ImageButtonHideCollapsed",
                                            static_cast<int>(SketchGlyph::Hide), Width() - kSmallButton - 4, 3, "Hide");
  ImageButtonHideCollapsed->OnClick = Method(this, &TDecorationPanel::ImageButtonHideClick);
  PanelCollapsed->Hide();
}

void TDecorationPanel::FinishBuilding() {
  // Taken here because the derived constructor has finished sizing the form; collapsing later
  // changes Height().
  expandedHeight_ = Height();
  // The frame's own close button would close the window: a panel only hides,
  // through its own button in the same place.
  if (TImageButtonRyn* close = Frame()->ButtonClose())
    close->OnClick = Method(this, &TDecorationPanel::ImageButtonHideClick);
  AfterConstruction();
}

void TDecorationPanel::Loaded() {
  TSkinnedFormRyn2::Loaded();
  // After the base class has loaded, which shows the frame's buttons again.
  if (TImageButtonRyn* close = Frame()->ButtonClose()) close->Hide();
}

void TDecorationPanel::DoShow() {
  KeepToolWindowInside(*this);
  TSkinnedFormRyn2::DoShow();
}

TImageButtonRyn* TDecorationPanel::AddSmallButton(TWinControl* parent, const String& name, int glyph, int left,
                                                  int top, const String& hint) {
  auto* b = Make<TImageButtonRyn>(this, parent, name, left, top, kSmallButton, kSmallButton);
  b->SetAutoSize(true);
  // At the bar's right end, wherever that is: the door and window panel
  // changes its width with what it shows.
  b->SetAnchors(akTop | akRight);
  // The glyph arrives as an int and is cast back to SketchGlyph for the button strip.
  b->SetStateImage(SketchButtonStrip(static_cast<SketchGlyph>(glyph), kSmallButton).get());
  b->SetHint(hint);
  b->SetShowHint(true);
  return b;
}

void TDecorationPanel::SetHeaderCaption(const String& caption) {
  caption_ = caption;
  SetCaption(caption);
  Frame()->SetCaptionRyn(caption);
  PanelCollapsed->SetCaption("  " + caption);
}

void TDecorationPanel::ImageButtonCollapseClick(TObject*) {
  collapsed_ = true;
  // The strip takes the form's current width, which may differ from the width it was built with.
  PanelCollapsed->SetWidth(Width());
  PanelCollapsed->Show();
  // Keeps the strip above any client controls that share its area.
  PanelCollapsed->BringToFront();
  Frame()->Hide();
  PanelProperties->Hide();
  SetHeight(kCollapsedHeight);
}

void TDecorationPanel::ImageButtonUncollapseClick(TObject*) {
  collapsed_ = false;
  Frame()->Show();
  PanelProperties->Show();
  PanelCollapsed->Hide();
  // Returns to the height recorded by FinishBuilding, not to the height the form had before
  // collapsing.
  SetHeight(expandedHeight_);
  // Collapsed near the screen's bottom, it would grow past it; a place the
  // user chose stays as near as the screen allows.
  KeepToolWindowInside(*this);
}

void TDecorationPanel::ImageButtonHideClick(TObject*) {
  // With no handler set, the panel simply hides itself.
  if (OnHideRequest)
    OnHideRequest();
  else
    Hide();
}

TLabel* TDecorationPanel::AddLabel(const String& name, const String& text, int left, int top) {
  auto* l = Make<TLabel>(this, PanelProperties, name, left, top, 0, 0);
  l->SetAutoSize(true);
  l->SetCaption(text);
  l->SetTransparent(true);
  l->Font()->SetName("Arial");
  l->Font()->SetHeight(-11);
  l->Font()->SetColor(sketchlook::kLabel);
  return l;
}

TEdit* TDecorationPanel::AddEdit(const String& name, const String& hint, int left, int top, TNotifyEvent apply) {
  auto* e = Make<TEdit>(this, PanelProperties, name, left, top, 64, 21);
  e->SetHint(hint);
  e->SetShowHint(true);
  e->OnExit = apply;
  // Enter applies the value just as leaving the edit does; the key is not cleared.
  e->OnKeyDown = [apply](TObject* sender, WORD& key, TShiftState) {
    if (key == VK_RETURN && apply) apply(sender);
  };
  return e;
}

TImageButtonRyn* TDecorationPanel::AddRadio(const String& name, const String& hint, int left, int top,
                                            TNotifyEvent click) {
  auto* b = Make<TImageButtonRyn>(this, PanelProperties, name, left, top, kRadio, kRadio);
  b->SetAutoSize(true);
  b->SetStateImage(CheckStrip(kRadio, sketchlook::kWindow).get());
  b->SetHint(hint);
  b->SetShowHint(true);
  b->OnClick = click;
  return b;
}

TImage* TDecorationPanel::AddPreview(const String& name, const String& hint, int left, int top, int size) {
  auto* i = Make<TImage>(this, PanelProperties, name, left, top, size, size);
  i->SetStretch(true);
  i->SetHint(hint);
  i->SetShowHint(true);
  return i;
}

namespace ryn::roomsmith {

// The product is cast to float before rounding. With value 150 cm and factor 0.01 (metres): 150 x
// 0.01 x 100 = 150, which rounds to 150, then x 0.01 = 1.5, shown as "1.50".
String PanelNumber(double value, double unitFactor) {
  return FixedNumber(RoundToInt(static_cast<float>(value * unitFactor * 100)) * 0.01, 2);
}

std::optional<double> PanelCentimetres(const String& text, double unitFactor) {
  std::string t = text;
  const auto first = t.find_first_not_of(" \t"), last = t.find_last_not_of(" \t");
  // A blank text gives nothing. !(unitFactor > 0) also rejects a NaN factor as well as zero and
  // negative ones.
  if (first == std::string::npos || !(unitFactor > 0)) return std::nullopt;
  // last is found whenever first is, so the length last - first + 1 is never negative.
  t = t.substr(first, last - first + 1);
  // Either decimal separator: the number may be typed as the locale writes it.
  if (const auto comma = t.find(','); comma != std::string::npos && t.find('.') == std::string::npos) t[comma] = '.';
  const double value = ReadDoubleSetting(t, std::nan(""));
  if (std::isnan(value)) return std::nullopt;
  // Divides by the factor to undo PanelNumber: "1.5" with factor 0.01 gives 150 cm.
  return value / unitFactor;
}

bool DiffersFromShown(double cm, double shownCm, double unitFactor) {
  // Both values are compared as the rounded hundredths that PanelNumber would show. At factor 1,
  // 100.004 and 100 both give 10000, so retyping the shown value counts as no change.
  return RoundToInt(static_cast<float>(cm * unitFactor * 100)) != RoundToInt(static_cast<float>(shownCm * unitFactor * 100));
}

}  // namespace ryn::roomsmith
