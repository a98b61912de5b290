// The modal settings window of the one-row and the two- and three-fisheye
// source windows: a forced lens value instead of the detected one, the roll
// and pitch searches, fine tuning and automatic colour correction.
#pragma once

#include <optional>

#include "FormLook.h"

namespace ryn::stitcher {
class StitchingProject;
}


// What the window offers a family of optics.
struct LensFamily {
  String name;         // prefix of the "...LastLensUsed" setting
  bool millimetres;    // focal length in mm, else field of view in degrees
  double lower, upper; // allowed lens values
  double lastLensDefault;
  bool allOptions;     // roll and fine-tuning rows shown
};

// The family of a project; the one-shot fisheye kinds count as "OneFE".
LensFamily LensFamilyOf(const ryn::stitcher::StitchingProject& project);

// A number in the shortest general decimal form: 18, 12.5.
String GeneralText(double value);
// A lens value cut to hundredths in the shortest general form: 17.5, 185, 10.25.
String LensText(double value);
// The lens a typed text gives, limited to the family's range; nothing when
// the text is not a number.
std::optional<double> TypedLensValue(const String& text, double lower, double upper);

class TfrmAdvancedStitchingSettings : public TSkinnedFormRyn {
 public:
  explicit TfrmAdvancedStitchingSettings(TComponent* AOwner);

  // Shows the project's settings modally; on Ok writes them into the project
  // and saves them. True on Ok.
  bool Execute(ryn::stitcher::StitchingProject* project);

  void EditLensDegreesExit(TObject* Sender);
  void EditLensDegreesKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void LabelForceLensClick(TObject* Sender);
  void CheckBoxForceLensMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void RowLabelClick(TObject* Sender);
  void ButtonOKClick(TObject* Sender);
  void ButtonCancelClick(TObject* Sender);
  void ButtonHelpClick(TObject* Sender);

  TCheckBox* CheckBoxForceLens = nullptr;
  TEdit* EditLensDegrees = nullptr;
  TLabel* LabelMM = nullptr;
  TLabel* LabelDegrees = nullptr;
  TLabel* LabelLastLens = nullptr;
  TCheckBox* CheckBoxFindRoll = nullptr;
  TCheckBox* CheckBoxFindPitch = nullptr;
  TCheckBox* CheckBoxApplyFineTunning = nullptr;
  TCheckBox* CheckBoxAutoColorCorrection = nullptr;
  TPanel* PanelFindRoll = nullptr;
  TPanel* PanelFineTunning = nullptr;
  TImageButtonRyn* ButtonOK = nullptr;
  TImageButtonRyn* ButtonCancel = nullptr;
  TImageButtonRyn* ButtonHelp = nullptr;

  double LensValue() const { return lens_; }

 private:
  void BuildRows();
  void BuildButtons();
  // Takes the edit's lens; false, with the edit left as typed, when it holds
  // no number, which the user is told when `tell`.
  bool ApplyTypedLens(bool tell);
  void ShowForceState();
  void UseLayout(bool allOptions);

  double lens_ = 0;
  bool ok_ = false;
  double lower_ = 0, upper_ = 0;
  bool millimetres_ = false;
  TPanel* rows_[5] = {};
  TPanel* buttons_ = nullptr;
};

extern TfrmAdvancedStitchingSettings* frmAdvancedStitchingSettings;
