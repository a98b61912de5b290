// Asks whether the pictures of a row close a full turn or cover only part of
// one; the stitching of a row depends on it.
#pragma once

#include "FormLook.h"

namespace ryn::stitcher {
class StitchingProject;
}

class TfrmORStitchingSettings : public TSkinnedFormRyn {
 public:
  explicit TfrmORStitchingSettings(TComponent* AOwner);

  // Shows the choice for a one-row project; true once the user chose, which
  // the project then holds. Closing the window by its frame, or a project of
  // another kind, leaves the project as it was and gives false.
  bool Execute(ryn::stitcher::StitchingProject* project);

  void ButtonFullClick(TObject* Sender);
  void ButtonPartialClick(TObject* Sender);
  void ButtonHelpClick(TObject* Sender);

  TImageButtonRyn* ButtonFull = nullptr;
  TImageButtonRyn* ButtonPartial = nullptr;
  TImageButtonRyn* ButtonHelp = nullptr;

 private:
  void BuildButtons();
  void Choose(bool full);

  ryn::stitcher::StitchingProject* project_ = nullptr;
};

extern TfrmORStitchingSettings* frmORStitchingSettings;
