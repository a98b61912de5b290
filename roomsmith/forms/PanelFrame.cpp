/*
 * Builds the collapse and hide buttons shared by skinned property panels, and swaps the full frame
 * for a collapsed header bar and back. BuildPanelCollapseBar puts a two-button panel anchored
 * top-right in the frame's header. It also adds a separate collapsed panel, kPanelCollapsedHeight
 * tall across the form, which starts hidden. CollapsePanel and UncollapsePanel switch which of the
 * two shows and set the form's height, using the control pointers in the returned struct.
 */
#include "forms/PanelFrame.h"

#include "forms/SketchLook.h"
#include "vcl/Place.h"

namespace ryn::roomsmith {

namespace {

// Side of each glyph button; each button panel holds two buttons with a 4-pixel gap, so it is 2 *
// 18 + 4 = 40 pixels wide.
constexpr int kSmall = 18;

// A button 3 pixels below the top of `parent`, drawn from a glyph strip of kSmall size.
TImageButtonRyn* Small(TForm* form, TWinControl* parent, const String& name, SketchGlyph glyph, int left,
                       const String& hint) {
  auto* b = Make<TImageButtonRyn>(form, parent, name, left, 3, kSmall, kSmall);
  b->SetAutoSize(true);
  b->SetStateImage(SketchButtonStrip(glyph, kSmall).get());
  b->SetHint(hint);
  b->SetShowHint(true);
  return b;
}

}  // namespace

PanelCollapseBar BuildPanelCollapseBar(TSkinnedFormRyn2* form, const String& collapsedCaption) {
  PanelCollapseBar bar;
  const int w = form->Width();
  // For a form 250 wide the panel's left is 250 - 36 - 22 = 192; the right anchor keeps it at the
  // same distance from the right edge when the form is resized.
  bar.PanelUpButton = Make<TPanel>(form, form->Frame()->PanelHeaderInner(), "PanelUpButton", w - 2 * kSmall - 22, 3,
                                   2 * kSmall + 4, kSmall + 3);
  bar.PanelUpButton->SetBevelOuter(bvNone);
  bar.PanelUpButton->SetParentColor(true);
  bar.PanelUpButton->SetAnchors(akTop | akRight);
  bar.ImageButtonCollapse = Small(form, bar.PanelUpButton, "ImageButtonCollapse", SketchGlyph::Collapse, 0, "Collapse");
  bar.ImageButtonHide = Small(form, bar.PanelUpButton, "ImageButtonHide", SketchGlyph::Hide, kSmall + 4, "Hide");

  bar.FormRynCollapsed = Make<TPanel>(form, form, "FormRynCollapsed", 0, 0, w, kPanelCollapsedHeight);
  bar.FormRynCollapsed->SetBevelOuter(bvNone);
  bar.FormRynCollapsed->SetColor(sketchlook::kHeader);
  bar.FormRynCollapsed->Font()->SetColor(clWhite);
  bar.FormRynCollapsed->SetAlignment(taLeftJustify);
  bar.FormRynCollapsed->SetCaption("  " + collapsedCaption);
  // At w - 44 the 40-pixel panel ends 4 pixels short of the bar's right edge.
  bar.PanelUpButtonCollapsed = Make<TPanel>(form, bar.FormRynCollapsed, "PanelUpButtonCollapsed", w - 2 * kSmall - 8,
                                            0, 2 * kSmall + 4, kPanelCollapsedHeight);
  bar.PanelUpButtonCollapsed->SetBevelOuter(bvNone);
  bar.PanelUpButtonCollapsed->SetColor(sketchlook::kHeader);
  bar.ImageButtonUncollapse =
      Small(form, bar.PanelUpButtonCollapsed, "ImageButtonUncollapse", SketchGlyph::Uncollapse, 0, "Expand");
  bar.ImageButtonHideCollapsed =
      Small(form, bar.PanelUpButtonCollapsed, "ImageButtonHideCollapsed", SketchGlyph::Hide, kSmall + 4, "Hide");
  // The panel starts expanded, so the collapsed bar and its buttons stay hidden until
  // CollapsePanel.
  bar.FormRynCollapsed->Hide();
  bar.PanelUpButtonCollapsed->Hide();
  return bar;
}

void CollapsePanel(TSkinnedFormRyn2* form, const PanelCollapseBar& bar) {
  bar.FormRynCollapsed->Show();
  bar.PanelUpButtonCollapsed->Show();
  form->Frame()->Hide();
  bar.PanelUpButton->Hide();
  // Height is set last; UncollapsePanel needs the caller's saved height because this overwrites it
  // with 24.
  form->SetHeight(kPanelCollapsedHeight);
}

void UncollapsePanel(TSkinnedFormRyn2* form, const PanelCollapseBar& bar, int expandedHeight) {
  form->SetHeight(expandedHeight);
  bar.FormRynCollapsed->Hide();
  bar.PanelUpButtonCollapsed->Hide();
  form->Frame()->Show();
  bar.PanelUpButton->Show();
}

}  // namespace ryn::roomsmith
