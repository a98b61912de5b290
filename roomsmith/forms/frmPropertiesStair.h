// "Stair properties": the property panel of the selected stair, with its
// width, step depth and total height, whether it goes up or down, which end
// is its bottom, and its texture. The step height and the number of steps
// follow from them and are only shown.
#pragma once

#include <functional>

#include "decoration/Stairs2D.h"
#include "forms/DecorationPanel.h"
#include "forms/EditedDecoration.h"

class TfrmPropertiesStair : public TDecorationPanel {
 public:
  explicit TfrmPropertiesStair(TComponent* AOwner);

  // The plan whose stairs the panel edits; none while there is no plan.
  void SetDecoration(ryn::roomsmith::EditedDecoration* decoration);
  // The given stair, or the plan's hit stair when none is given; nothing
  // when there is neither.
  void ShowSelection(ryn::roomsmith::uStair2D* stair = nullptr);
  void ShowValues();
  void ApplyValues();
  // The stair the panel edits while it still stands; null once it went.
  ryn::roomsmith::uStair2D* EditedStair() const;
  // The stair went (deleted, or the document was replaced).
  void ForgetStair() { stair_ = nullptr; }
  // The panel's own values, in cm.
  float WidthCm() const { return width_; }
  float DepthCm() const { return depth_; }
  float HeightCm() const { return height_; }

  // The texture library window on a folder; the picked picture goes to the
  // decoration mode, which gives it to the selected stair.
  std::function<void(const String& folder, int left, int top)> OpenTextureLibrary;
  // The stair's texture shown again (after a texture was picked).
  void ShowTexture();

  void EditWidthExit(TObject* Sender);
  void EditDepthExit(TObject* Sender);
  void EditHeightExit(TObject* Sender);
  void RadioUpwardsClick(TObject* Sender);
  void RadioDownwardsClick(TObject* Sender);
  void RadioBeginEndClick(TObject* Sender);
  void RadioEndBeginClick(TObject* Sender);
  void ImageTextureClick(TObject* Sender);

  TImage* ImageTexture = nullptr;
  TEdit* EditWidth = nullptr;
  TEdit* EditDepth = nullptr;
  TEdit* EditHeight = nullptr;
  TLabel* LabelStepHeightValue = nullptr;
  TLabel* LabelStepsValue = nullptr;
  TLabel* LabelUnitWidth = nullptr;
  TLabel* LabelUnitDepth = nullptr;
  TLabel* LabelUnitHeight = nullptr;
  TLabel* LabelUnitStepHeight = nullptr;
  TImageButtonRyn* RadioUpwards = nullptr;
  TImageButtonRyn* RadioDownwards = nullptr;
  TImageButtonRyn* RadioBeginEnd = nullptr;
  TImageButtonRyn* RadioEndBegin = nullptr;

 private:
  void BuildControls();
  // A typed length taken when above 0 and not the shown value.
  void TakeLength(TEdit* edit, float& value);
  double Unit() const;

  ryn::roomsmith::EditedDecoration* decoration_ = nullptr;
  ryn::roomsmith::uStair2D* stair_ = nullptr;
  float width_ = 120, depth_ = 35, height_ = 250;
  bool upwards_ = true, beginToEnd_ = true;
};

// The form for a kind of stair that the editor makes at start-up and never
// shows: no stair kind exists in the plan.
class TfrmKindStair : public TSkinnedFormRyn2 {
 public:
  explicit TfrmKindStair(TComponent* AOwner);
};
