// The small modal choice between automatic stitching (the run finds matches
// and parameters itself) and manual stitching (the user places control
// points); the choice becomes the project's manual flag.
#pragma once

#include "FormLook.h"
#include "vcl/ExtCtrls.h"

namespace ryn::stitcher {
class StitchingProject;
}

class TfrmStitchingModeSelection : public TSkinnedFormRyn {
 public:
  enum TChoice { choiceNone = 0, choiceManual = 1, choiceAutomatic = 2 };

  explicit TfrmStitchingModeSelection(TComponent* AOwner);

  // The choice: 1 manual, 2 automatic, 0 when the window was closed without
  // one (the caller then stays where it is).
  int Execute(ryn::stitcher::StitchingProject* project);

  void ButtonAutomaticClick(TObject* Sender);
  void ButtonManualClick(TObject* Sender);
  void ButtonHelpClick(TObject* Sender);

  TImage* ImagePicture = nullptr;
  TImageButtonRyn* ButtonAutomatic = nullptr;
  TImageButtonRyn* ButtonManual = nullptr;
  TLabel* LabelAutomatic = nullptr;
  TLabel* LabelManual = nullptr;
  TImageButtonRyn* ButtonHelp = nullptr;

 private:
  void BuildChoices();
  void Choose(int choice);

  ryn::stitcher::StitchingProject* project_ = nullptr;
  int choice_ = choiceNone;
};

extern TfrmStitchingModeSelection* frmStitchingModeSelection;
