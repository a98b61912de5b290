/*
 * A base for the small second-choice windows. It sizes a skinned form to hold a given number of
 * picture-button rows and places each button with a bold white label. It shows itself centred on
 * the optics selection window and, when hidden, brings that selection back unless the subclass
 * says a window it led to is showing. StartFisheyeProject runs the fisheye path: it sets up the
 * picture dialog, starts in the remembered folder, keeps up to count files sorted by name, loads
 * them into a new project, passes that project to open and closes.
 */
#include "FamilyForm.h"

#include "ShotViewsForm.h"
#include "core/project/Settings.h"
#include "core/project/StitchingProject.h"
#include "frmLoadingImages.h"
#include "frmStitchingSelection.h"

using namespace ryn::stitcher;

namespace {
constexpr int kRowHeight = 76;
constexpr int kWidth = 400;
}  // namespace

// Only the first count entries, in the dialog's order, are kept before sorting: with count 2 and
// four files chosen, the first two are sorted by name and the rest are dropped. files is cleared
// first, so a reused list holds only this choice.
void TakeChosenFiles(TStringList* chosen, int count, TStringList& files) {
  files.Clear();
  for (int i = 0; i < chosen->Count() && i < count; ++i) files.Add(chosen->Strings(i));
  files.Sort();
}

// The height gives each button row 76 pixels plus 24 of margin, plus the skin's header and bottom.
// For 3 buttons that is 228 + 24 = 252 pixels inside the skin.
TFamilyForm::TFamilyForm(TComponent* AOwner, const String& name, int buttons)
    : TSkinnedFormRyn(AOwner, name, "  Kelvora Stitcher",
                      Bounds(0, 0, kWidth + 2 * skins::kSideWidth,
                             buttons * kRowHeight + 24 + skins::kHeaderHeight + skins::kBottomHeight),
                      0) {
  SetPosition(poMainFormCenter);
  Client()->SetColor(skins::colour::kPanel);
  OnHide = Method(this, &TFamilyForm::FormHide);
  OpenPictureDialog = new TOpenPictureDialog(this);
  OpenPictureDialog->SetName("OpenPictureDialog");
  OpenPictureDialog->SetFilter(kSourcePictureFilter);
  OpenPictureDialog->SetOptions(ofHideReadOnly | ofPathMustExist | ofFileMustExist);
}

void TFamilyForm::Execute() {
  // Without a selection window, the placement asked by poMainFormCenter stands.
  if (frmStitchingSelection) {
    // Centred on the main form, as the window's position asks.
    SetLeft(frmStitchingSelection->Left() + (frmStitchingSelection->Width() - Width()) / 2);
    SetTop(frmStitchingSelection->Top() + (frmStitchingSelection->Height() - Height()) / 2);
  }
  Show();
}

TImageButtonRyn* TFamilyForm::AddChoice(const String& name, const String& picture, const String& caption, int row,
                                        void (TFamilyForm::*click)(TObject*)) {
  // Row 0 starts at 12 and row 1 at 88. The label sits 22 pixels lower, near the middle of the
  // 64-pixel button.
  const int top = 12 + row * kRowHeight;
  auto* button = Make<TImageButtonRyn>(this, Client(), name, 24, top, 80, 64);
  button->SetAutoSize(true);
  button->SetStateImage(skins::picture(picture).get());
  if (click) button->OnClick = Method(this, click);
  // The label's name is "Label" followed by the button name minus its first six characters.
  auto* label = MakeFixedLabel(this, Client(), "Label" + name.substr(6), 120, top + 22, kWidth - 130, 20);
  label->SetTransparent(true);
  label->SetCaption(caption);
  label->Font()->SetName("Arial");
  label->Font()->SetHeight(-13);
  label->Font()->SetStyle(fsBold);
  label->Font()->SetColor(clWhite);
  return button;
}

void TFamilyForm::FormHide(TObject*) {
  // Hiding leads back to the selection only when LedOn reports no further window showing.
  if (LedOn() || !frmStitchingSelection) return;
  frmStitchingSelection->Show();
}

bool TFamilyForm::StartFisheyeProject(const String& folderSetting, int count, int target, bool searched,
                                      const std::function<StitchingProject*()>& create,
                                      const std::function<void(StitchingProject*)>& open) {
  // For a single shot, multi-select is cleared so the dialog allows only one file.
  if (count == 1) OpenPictureDialog->SetOptions(OpenPictureDialog->Options() & ~ofAllowMultiSelect);
  else OpenPictureDialog->SetOptions(OpenPictureDialog->Options() | ofAllowMultiSelect);
  const String folder = ReadSettingString(kStitcherSettingsKey, folderSetting, "");
  // With no remembered folder, the dialog keeps its previous file name and initial folder.
  if (!folder.empty()) {
    OpenPictureDialog->SetFileName("");
    OpenPictureDialog->Files()->Clear();
    OpenPictureDialog->SetInitialDir(folder);
  }
  if (!OpenPictureDialog->Execute()) return false;
  // The folder is stored as soon as the dialog succeeds, even if loading fails afterwards.
  WriteSettingString(kStitcherSettingsKey, folderSetting, FolderOfFile(OpenPictureDialog->FileName()));

  TStringList files;
  TakeChosenFiles(OpenPictureDialog->Files(), count, files);
  // The dialog's Files list can be empty; then the single FileName is used.
  if (files.Count() == 0) files.Add(OpenPictureDialog->FileName());

  StitchingProject* project = ResizeAndLoad(files, target, searched, create);
  // When loading gives no project, this returns false and the window stays open.
  if (!project) return false;
  open(project);
  // Closing hides this window, so FormHide runs after open has taken the project; LedOn decides
  // whether the selection reappears.
  Close();
  return true;
}
