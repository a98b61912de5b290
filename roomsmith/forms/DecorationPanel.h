// What the decoration mode's property panels share: a stay-on-top tool
// window in the editor's frame with hide and collapse buttons, a collapsed
// form that is only a 24-pixel header with its caption, and the numeric
// edits that apply on leaving them or on Enter.
#pragma once

#include <functional>
#include <optional>

#include "controls/ImageButtonRyn.h"
#include "controls/SkinnedFormRyn.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

class TDecorationPanel : public TSkinnedFormRyn2 {
 public:
  TDecorationPanel(TComponent* AOwner, const String& name, const String& caption, int width, int height);

  static constexpr int kCollapsedHeight = 24;
  int ExpandedHeight() const { return expandedHeight_; }
  bool IsCollapsed() const { return collapsed_; }
  // The frame's caption and the collapsed header's, together.
  void SetHeaderCaption(const String& caption);
  String HeaderCaption() const { return caption_; }

  // The hide buttons ask the decoration mode to hide its property panels
  // (it marks the main window's "Object properties" button).
  std::function<void()> OnHideRequest;

  void ImageButtonCollapseClick(TObject* Sender);
  void ImageButtonUncollapseClick(TObject* Sender);
  void ImageButtonHideClick(TObject* Sender);

  // The page of properties, hidden while collapsed.
  TPanel* PanelProperties = nullptr;
  TPanel* PanelCollapsed = nullptr;
  TImageButtonRyn* ImageButtonHide = nullptr;
  TImageButtonRyn* ImageButtonCollapse = nullptr;
  TImageButtonRyn* ImageButtonUncollapse = nullptr;
  TImageButtonRyn* ImageButtonHideCollapsed = nullptr;

 protected:
  // Call at the end of the derived constructor: the height it then has is
  // the expanded one.
  void FinishBuilding();
  // Loading shows the frame's own buttons again, also when the application
  // loads the form it made: the close button stays hidden under the panel's.
  void Loaded() override;
  // A panel shows where it stands: where the user put it, or where the
  // program gave it a place, found again for the main window and the tool
  // windows as they stand now.
  void DoShow() override;
  // Builders for the panels' pages.
  TLabel* AddLabel(const String& name, const String& text, int left, int top);
  TEdit* AddEdit(const String& name, const String& hint, int left, int top, TNotifyEvent apply);
  // A two-state picture button used as one half of a radio pair.
  TImageButtonRyn* AddRadio(const String& name, const String& hint, int left, int top, TNotifyEvent click);
  // A picture the user clicks to choose a texture.
  TImage* AddPreview(const String& name, const String& hint, int left, int top, int size);

 private:
  TImageButtonRyn* AddSmallButton(TWinControl* parent, const String& name, int glyph, int left, int top,
                                  const String& hint);

  int expandedHeight_ = 0;
  bool collapsed_ = false;
  String caption_;
};

namespace ryn::roomsmith {

// A value as the panels show it: value x unit factor rounded to hundredths,
// halves away from zero, with two decimals.
String PanelNumber(double value, double unitFactor);
// A typed value in the current unit as centimetres; nothing when the text is
// no number or the unit is unusable.
std::optional<double> PanelCentimetres(const String& text, double unitFactor);
// Whether a typed value differs from the shown one at the 0.01 the panel
// shows in the current unit.
bool DiffersFromShown(double cm, double shownCm, double unitFactor);

}  // namespace ryn::roomsmith
