// The stitcher's main window: the first page of the wizard, where the user
// picks the optics the pictures were taken with. It owns the update checker,
// answers the updater's close request and keeps the one wizard rectangle
// through which every wizard window takes over the place of the previous one.
#pragma once

#include <functional>
#include <memory>

#include "FormLook.h"
#include "controls/ImageButtonRyn.h"
#include "updater/UpdateDescription.h"
#include "vcl/Dialogs.h"
#include "vcl/StdCtrls.h"

namespace ryn::stitcher {
class StitchingProject;
}
class TCloseRequestListener;
namespace ryn::updater {
class Updater;
}

class TfrmStitchingSelection : public TSkinnedFormRyn {
 public:
  explicit TfrmStitchingSelection(TComponent* AOwner);
  ~TfrmStitchingSelection() override;

  // Remembers the screen rectangle of the form that holds frame; every wizard
  // window calls it just before it hides itself.
  void StoreWizardBounds(TFormRyn* frame);
  // Gives the frame's form, before it shows, the remembered rectangle:
  // maximized by its frame when the rectangle is the work area, otherwise
  // restored to it, fitted into the work area of the monitor it lands on.
  void PlaceWizardForm(TFormRyn* frame);
  TRect WizardBounds() const { return wizard_; }
  // Shows the optics selection again at its own fixed size, wherever the
  // wizard's pages were: it is no page of the wizard's rectangle.
  void ShowOpticsSelection();

  ryn::updater::Updater* Updater() const { return updater_.get(); }

  void ButtonOneRowClick(TObject* Sender);
  void ButtonFisheyeClick(TObject* Sender);
  void ButtonNoHemisphericalFisheyeClick(TObject* Sender);
  void ButtonRectangularFisheyeClick(TObject* Sender);
  void ButtonOneShotClick(TObject* Sender);
  void ButtonCubicClick(TObject* Sender);
  void ButtonHelpClick(TObject* Sender);
  void FormShow(TObject* Sender);
  void StartTimerTimer(TObject* Sender);

  TImage* ImageOptics = nullptr;
  TImageButtonRyn* ButtonHelp = nullptr;
  TImageButtonRyn* ButtonOneRow = nullptr;
  TImageButtonRyn* ButtonFisheye = nullptr;
  TImageButtonRyn* ButtonNoHemisphericalFisheye = nullptr;
  TImageButtonRyn* ButtonRectangularFisheye = nullptr;
  TImageButtonRyn* ButtonOneShot = nullptr;
  TImageButtonRyn* ButtonCubic = nullptr;
  TOpenPictureDialog* OpenPictureDialog = nullptr;
  TTimer* StartTimer = nullptr;

 private:
  void BuildOptics();
  void CentreContent(TObject* Sender);
  void CreateUpdater();
  // One picture dialog with many files, the resize offer and the loading,
  // then the one-row source window; nothing stays behind when any step is
  // cancelled.
  void StartOneRowProject(const String& folderSetting, const std::function<ryn::stitcher::StitchingProject*()>& create);

  // The frame hands its caption to the form when loaded; the task bar
  // shows the program's name instead.
  void DoCreate() override;

  TPanel* content_ = nullptr;
  bool firstShow_ = true;
  TRect wizard_;
  std::unique_ptr<ryn::updater::Updater> updater_;
  ryn::updater::UpdateDescription description_;
  TCloseRequestListener* closeRequest_ = nullptr;
};

extern TfrmStitchingSelection* frmStitchingSelection;

// Asks whether the stitching is to be cancelled; on Yes the optics selection
// window comes back where the wizard stood, and the caller drops its project.
bool ConfirmCancelStitching(TForm* asker);

// The folder of a chosen file as the picture dialogs store it: no trailing
// separator, except for the root itself.
String FolderOfFile(const String& fileName);
