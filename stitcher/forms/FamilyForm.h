// The small windows that ask the second question of an optics choice (which
// fisheye, how many shots, which mirror optic): a column of picture buttons
// with their labels, a picture dialog, and the way back to the optics
// selection when the window is closed without a choice.
#pragma once

#include <functional>
#include <vector>

#include "FormLook.h"
#include "vcl/Dialogs.h"

namespace ryn::stitcher {
class StitchingProject;
}

class TStringList;

class TFamilyForm : public TSkinnedFormRyn {
 public:
  TFamilyForm(TComponent* AOwner, const String& name, int buttons);

  // Shows the window centred on the optics selection.
  void Execute();

  void FormHide(TObject* Sender);

  TOpenPictureDialog* OpenPictureDialog = nullptr;

 protected:
  // A picture button at row, with its label beside it.
  TImageButtonRyn* AddChoice(const String& name, const String& picture, const String& caption, int row,
                             void (TFamilyForm::*click)(TObject*) = nullptr);
  // Whether a window this one leads to is showing: then hiding this one is
  // not a way back.
  virtual bool LedOn() const = 0;

  // The fisheye road: the dialog for count shots under folderSetting, the
  // resize offer for target (searched: the run may search the shots'
  // parameters by itself), a new project loaded with the files, and the
  // source window. True when the source window took the project.
  bool StartFisheyeProject(const String& folderSetting, int count, int target, bool searched,
                           const std::function<ryn::stitcher::StitchingProject*()>& create,
                           const std::function<void(ryn::stitcher::StitchingProject*)>& open);
};

// The files a picture dialog gives for count shots: the first count in the
// dialog's order, then sorted by name.
void TakeChosenFiles(TStringList* chosen, int count, TStringList& files);
