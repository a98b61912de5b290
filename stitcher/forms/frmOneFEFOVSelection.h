// The field of view of the lens of a single fisheye shot. One shot overlaps
// nothing from which the run could find it, so the user picks it while
// watching the front half of the shot unwrapped with it; every value shown
// is stored in the project at once.
#pragma once

#include <vector>

#include "FormLook.h"
#include "vcl/Bars.h"

namespace ryn::stitcher {
class StitchingProject;
class FEStitchingProject;
}  // namespace ryn::stitcher

// The fields of view the lens model allows, in degrees.
struct FisheyeFovRange {
  double minimum;
  double maximum;
};
FisheyeFovRange FisheyeFovRangeFor(bool converterLens);

class TfrmOneFEFOVSelection : public TSkinnedFormRyn {
 public:
  explicit TfrmOneFEFOVSelection(TComponent* AOwner);

  // Shows the window modally for a one-shot fisheye project; true when the
  // user left with OK. The project stays the caller's.
  bool Execute(ryn::stitcher::StitchingProject* project);

  void TrackBarFOVChange(TObject* Sender);
  void EditFOVExit(TObject* Sender);
  void EditFOVKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void ButtonOKClick(TObject* Sender);
  void ButtonCancelClick(TObject* Sender);
  void ButtonHelpClick(TObject* Sender);

  const FisheyeFovRange& Range() const { return range_; }

  TImage* Image = nullptr;
  TTrackBar* TrackBarFOV = nullptr;
  TEdit* EditFOV = nullptr;
  TImageButtonRyn* ButtonOK = nullptr;
  TImageButtonRyn* ButtonCancel = nullptr;
  TImageButtonRyn* ButtonHelp = nullptr;

 private:
  void Preview(double value);
  // Previews the edit's value; false, with the edit left as typed, when it
  // holds no number, which the user is told when `tell`.
  bool ApplyTypedValue(bool tell);

  ryn::stitcher::FEStitchingProject* project_ = nullptr;
  bool converterLens_ = false;
  FisheyeFovRange range_{150, 200};
  // The value the last preview showed, as the edit then showed it.
  String shownText_;
  std::vector<unsigned char> pixels_;
  int width_ = 0, height_ = 0;
  // The bar and the edit are set from a preview; their own events must not
  // start another one meanwhile.
  bool previewing_ = false;
  bool applying_ = false;
};

extern TfrmOneFEFOVSelection* frmOneFEFOVSelection;
