/*
 * Offers six optic buttons, each tied to an optic type through kOptics. A click asks for one
 * picture, remembers its folder and loads it into a new annular project of that type. The project
 * then passes to the circle selection window, and this window closes. If the load fails, the
 * project is deleted.
 */
#include "frmOSStitchingSelection.h"

#include "core/project/OSStitchingProject.h"
#include "core/project/Settings.h"
#include "frmLoadingImages.h"
#include "frmOSCircleSelection.h"
#include "frmStitchingSelection.h"

using namespace ryn::stitcher;

TfrmOSStitchingSelection* frmOSStitchingSelection = nullptr;

namespace {
// button is a pointer to member, so the constructor can store each created button in its field and
// OpticTypeOf can compare senders against the same fields; Button03602 and Button0360 both give
// type 0.
struct Optic {
  TImageButtonRyn* TfrmOSStitchingSelection::*button;
  const char* name;
  const char* picture;
  const char* caption;
  int type;
};
// Type 1 is never chosen here.
const Optic kOptics[] = {
    {&TfrmOSStitchingSelection::ButtonEgg, "ButtonEgg", "mirror/egg", "EGG360°", 5},
    {&TfrmOSStitchingSelection::ButtonPal50, "ButtonPal50", "mirror/pal", "PAL lens (#50)", 3},
    {&TfrmOSStitchingSelection::Button03602, "Button03602", "mirror/panomaxx", "PanoMAXX", 0},
    {&TfrmOSStitchingSelection::ButtonKaidan, "ButtonKaidan", "mirror/kaidan", "Kaidan", 2},
    {&TfrmOSStitchingSelection::Button0360, "Button0360", "mirror/0-360", "0-360", 0},
    {&TfrmOSStitchingSelection::ButtonRR, "ButtonRR", "mirror/oneshot360", "OneShot360°", 4},
};
}  // namespace

TfrmOSStitchingSelection::TfrmOSStitchingSelection(TComponent* AOwner)
    : TFamilyForm(AOwner, "frmOSStitchingSelection", 6) {
  // Runs over all six entries of kOptics, creating each button and wiring it to the one shared
  // click handler.
  for (int i = 0; i < 6; ++i) {
    auto* button = AddChoice(kOptics[i].name, kOptics[i].picture, kOptics[i].caption, i);
    button->OnClick = Method(this, &TfrmOSStitchingSelection::ButtonOpticClick);
    this->*kOptics[i].button = button;
  }
}

int TfrmOSStitchingSelection::OpticTypeOf(TObject* sender) const {
  for (const auto& optic : kOptics)
    if (sender == this->*optic.button) return optic.type;
  return -1;
}

bool TfrmOSStitchingSelection::LedOn() const { return frmOSCircleSelection && frmOSCircleSelection->Visible(); }

void TfrmOSStitchingSelection::ButtonOpticClick(TObject* Sender) {
  const int type = OpticTypeOf(Sender);
  // A sender that is none of the optic buttons does nothing.
  if (type < 0) return;
  OpenPictureDialog->SetOptions(OpenPictureDialog->Options() & ~ofAllowMultiSelect);
  // The same "OSInitialDir" setting is the folder setting of the annular source window.
  const String folder = ReadSettingString(kStitcherSettingsKey, "OSInitialDir", "");
  if (!folder.empty()) OpenPictureDialog->SetInitialDir(folder);
  if (!OpenPictureDialog->Execute()) return;
  // Stored only once a picture was chosen, so cancelling the dialog keeps the previous folder.
  WriteSettingString(kStitcherSettingsKey, "OSInitialDir", FolderOfFile(OpenPictureDialog->FileName()));
  TStringList files;
  files.Add(OpenPictureDialog->FileName());
  files.Sort();
  auto* project = new OSStitchingProject(type);
  // On a failed load the project is freed here; on success the circle selection window takes it
  // over and returns at once, so this window closes behind it.
  if (!frmLoadingImages->Execute(project, &files, 0, 0)) {
    DeleteStitchingProject(project);
    return;
  }
  frmOSCircleSelection->Execute(project);
  Close();
}
