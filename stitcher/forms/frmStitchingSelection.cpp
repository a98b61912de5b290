/*
 * Starts the stitching wizard with a window where the user picks the kind of optics they shot
 * with. Each choice leads to a next window. The one-row and cubic kinds open file dialogs,
 * remember the chosen folder in the settings, resize and load the pictures into a new project, and
 * hand that project to their main window before this one hides. The fisheye and single-shot kinds
 * open their own selection windows. wizard_ is the rectangle the wizard pages share: a page stores
 * its bounds when it leaves and takes them when it shows. ConfirmCancelStitching lets a page
 * abandon the work and come back here.
 */
#include "frmStitchingSelection.h"

#include "SmallerSizeRoad.h"
#include "closerequest/CloseRequestForm.h"
#include "controls/FrameGeometry.h"
#include "core/project/CubicStitchingProject.h"
#include "core/project/MessageTexts.h"
#include "core/project/ORStitchingProject.h"
#include "core/project/Settings.h"
#include "frmCubicMain.h"
#include "frmFEStitchingSelection.h"
#include "frmHelp.h"
#include "frmHelpTip.h"
#include "frmLoadingImages.h"
#include "frmMessageBox.h"
#include "frmORMain.h"
#include "frmOSStitchingSelection.h"
#include "frmSplash.h"
#include "updater/Updater.h"

using namespace ryn::stitcher;

TfrmStitchingSelection* frmStitchingSelection = nullptr;

namespace {

constexpr int kFormWidth = 640;
constexpr int kFormHeight = 573;
constexpr int kContentWidth = 620;
constexpr int kContentHeight = 523;
constexpr int kSourceTarget = kResizeTarget;

// Headings are bold white at 14 px; body text is the skin's label colour at 12 px. Each label runs
// to 4 px short of the content's right edge, so a label at left 288 is 620 - 288 - 4 = 328 px
// wide.
TLabel* AddText(TComponent* owner, TWinControl* parent, const String& text, int left, int top, bool heading) {
  auto* label = MakeFixedLabel(owner, parent, "", left, top, kContentWidth - left - 4, heading ? 20 : 18);
  label->SetTransparent(true);
  label->SetCaption(text);
  label->Font()->SetName("Arial");
  label->Font()->SetHeight(heading ? -14 : -12);
  label->Font()->SetStyle(heading ? TFontStyles(fsBold) : TFontStyles(0));
  label->Font()->SetColor(heading ? clWhite : skins::colour::kLabel);
  return label;
}

}  // namespace

// The trailing '/' is dropped only when something comes before it, so a folder that is the root
// alone keeps its '/'. An empty path stays empty.
String FolderOfFile(const String& fileName) {
  String folder = ExtractFilePath(fileName);
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

TfrmStitchingSelection::TfrmStitchingSelection(TComponent* AOwner)
    : TSkinnedFormRyn(AOwner, "frmStitchingSelection", "  Kelvora Stitcher - " + LoadMessageText(50522),
                      Bounds(0, 0, kFormWidth, kFormHeight), sfMinimize | sfMinimizeApp) {
  // Until a page stores its bounds, the shared rectangle is the whole work area. PlaceWizardForm
  // maximizes a page when this rectangle equals the work area of the screen it lies on.
  wizard_ = Screen->WorkAreaRect();
  OnShow = Method(this, &TfrmStitchingSelection::FormShow);
  BuildOptics();

  OpenPictureDialog = new TOpenPictureDialog(this);
  OpenPictureDialog->SetName("OpenPictureDialog");
  OpenPictureDialog->SetFilter(
      "All (*.jpg;*.jpeg;*.bmp,*.tif;*.gif)|*.jpg;*.jpeg;*.bmp;*.tif;*.gif|JPEG Image File (*.jpg)|*.jpg|"
      "JPEG Image File (*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp|TIFF (*.tif)|*.tif|GIF (*.gif)|*.gif");
  // Multi-select is switched per button: the one-row kinds turn it on and the cubic kind turns it
  // off.
  OpenPictureDialog->SetOptions(ofHideReadOnly | ofAllowMultiSelect | ofPathMustExist | ofFileMustExist);

  StartTimer = new TTimer(this);
  StartTimer->SetName("StartTimer");
  StartTimer->SetEnabled(false);
  StartTimer->SetInterval(10);
  StartTimer->OnTimer = Method(this, &TfrmStitchingSelection::StartTimerTimer);

  // Registers under this form's class name for close requests, so the program can be asked to end
  // while this window is up.
  closeRequest_ = new TCloseRequestListener(this);
  closeRequest_->Listen("TfrmStitchingSelection");
  CreateUpdater();
}

TfrmStitchingSelection::~TfrmStitchingSelection() = default;

void TfrmStitchingSelection::DoCreate() {
  // Replaces the caption built in the constructor, which carries a message text, with the bare
  // program name before the base creation runs.
  SetCaption("Kelvora Stitcher");
  TSkinnedFormRyn::DoCreate();
}

void TfrmStitchingSelection::BuildOptics() {
  content_ = Make<TPanel>(this, Client(), "PanelOptics", 0, 0, kContentWidth, kContentHeight);
  content_->SetBevelOuter(bvNone);
  content_->SetColor(skins::colour::kPanel);
  // Keeps the fixed-size content panel centred whenever the client area changes size.
  Client()->OnResize = Method(this, &TfrmStitchingSelection::CentreContent);

  ImageOptics = Make<TImage>(this, content_, "ImageOptics", 0, 0, 176, kContentHeight);
  ImageOptics->SetCenter(true);
  ImageOptics->Picture()->Assign(skins::picture("illustration/optics-selection").get());
  ButtonHelp = Make<TImageButtonRyn>(this, content_, "ButtonHelp", kContentWidth - 40, 6, 32, 32);
  ButtonHelp->SetAutoSize(true);
  ButtonHelp->SetStateImage(skins::picture("button/help").get());
  ButtonHelp->SetHint("Show help");
  ButtonHelp->OnClick = Method(this, &TfrmStitchingSelection::ButtonHelpClick);

  const struct {
    TImageButtonRyn* TfrmStitchingSelection::*button;
    const char* name;
    const char* picture;
    const char* heading;
    const char* examples;
    void (TfrmStitchingSelection::*click)(TObject*);
  } optics[] = {
      {&TfrmStitchingSelection::ButtonOneRow, "ButtonOneRow", "optics/one-row", "Multi-shot Single-row",
       "Wide-angle, standard and telephoto lenses", &TfrmStitchingSelection::ButtonOneRowClick},
      {&TfrmStitchingSelection::ButtonFisheye, "ButtonFisheye", "optics/circular-fisheye", "Circular Fisheyes",
       "One, two or three shots, converter lenses too", &TfrmStitchingSelection::ButtonFisheyeClick},
      {&TfrmStitchingSelection::ButtonNoHemisphericalFisheye, "ButtonNoHemisphericalFisheye",
       "optics/cropped-fisheye", "Semi-circular (cropped) Fisheye", "Fisheyes whose circle the frame cuts",
       &TfrmStitchingSelection::ButtonNoHemisphericalFisheyeClick},
      {&TfrmStitchingSelection::ButtonRectangularFisheye, "ButtonRectangularFisheye", "optics/full-frame-fisheye",
       "Full-frame diagonal Fisheye && Ultra Wide-Angle", "Fisheyes that fill the frame, very wide lenses",
       &TfrmStitchingSelection::ButtonRectangularFisheyeClick},
      {&TfrmStitchingSelection::ButtonOneShot, "ButtonOneShot", "optics/donut", "Single-shot 'Donuts'",
       "Panoramic mirrors and annular lenses", &TfrmStitchingSelection::ButtonOneShotClick},
      {&TfrmStitchingSelection::ButtonCubic, "ButtonCubic", "optics/cubic", "Cubic panorama faces",
       "Six square faces of a cube", &TfrmStitchingSelection::ButtonCubicClick},
  };
  // One row per table entry, six in all. The rows sit at tops 34, 114, 194, 274, 354 and 434, each
  // 80 px apart, matching the 80 px button height.
  for (int i = 0; i < 6; ++i) {
    // The welcome tip opens centred over this window and ends just below the
    // fifth row's heading: the rows sit so that its edge cuts no text.
    const int top = 34 + i * 80;
    auto* button = Make<TImageButtonRyn>(this, content_, optics[i].name, 184, top, 96, 80);
    button->SetAutoSize(true);
    button->SetStateImage(skins::picture(optics[i].picture).get());
    button->OnClick = Method(this, optics[i].click);
    // Stores the new button in the member that the table's member pointer names, such as
    // ButtonOneRow.
    this->*optics[i].button = button;
    // A long heading takes two lines above its examples.
    auto* heading = AddText(this, content_, optics[i].heading, 288, top + 2, true);
    // Clear of the help button above the first row.
    heading->SetBounds(288, top + 2, kContentWidth - 40 - 288 - 4, 40);
    // The heading box is 620 - 40 - 288 - 4 = 288 px wide and 40 px tall. Bottom layout keeps a
    // one-line heading right above the examples at top + 44, while a two-line heading grows
    // upward.
    heading->SetWordWrap(true);
    heading->SetLayout(tlBottom);
    AddText(this, content_, optics[i].examples, 288, top + 44, false);
  }
}

// Each offset is clamped at 0, so a client smaller than the panel pins it to the top-left. A 640 x
// 550 client gives a left of 10 and a top of (550 - 523) / 2 = 13.
void TfrmStitchingSelection::CentreContent(TObject*) {
  content_->SetBounds(std::max(0, (Client()->Width() - kContentWidth) / 2),
                      std::max(0, (Client()->Height() - kContentHeight) / 2), kContentWidth, kContentHeight);
}

void TfrmStitchingSelection::CreateUpdater() {
  ryn::updater::UpdaterOptions options;
  // The updater is given a hook that pumps the application's messages while it works.
  options.processMessages = [] { Application->ProcessMessages(); };
  updater_ = std::make_unique<ryn::updater::Updater>(std::move(options));
  description_ = ryn::updater::StitcherUpdateDescription();
  try {
    updater_->SetAutomaticCheck(description_, true, 1);
  } catch (const std::exception&) {
    // A settings store that cannot be written only loses the schedule.
  }
  // The splash shows the last update number, but makes the label visible only when that number is
  // above zero.
  const int number = updater_->GetLastUpdateNumber(description_);
  if (frmSplash) {
    frmSplash->LabelUpdate->SetCaption("Update: " + IntToStr(number));
    if (number > 0) {
      frmSplash->LabelUpdate->Show();
      Application->ProcessMessages();
    }
  }
}

void TfrmStitchingSelection::StoreWizardBounds(TFormRyn* frame) {
  // Does nothing when the frame's owner is not a form. Otherwise it keeps the form's outer
  // rectangle for the next page.
  auto* form = dynamic_cast<TForm*>(frame->Owner());
  if (!form) return;
  wizard_ = Rect(form->Left(), form->Top(), form->Left() + form->Width(), form->Top() + form->Height());
}

void TfrmStitchingSelection::PlaceWizardForm(TFormRyn* frame) {
  auto* form = dynamic_cast<TForm*>(frame->Owner());
  if (!form) return;
  // The pages call this before they show: a window manager answers the
  // requests of a window it shows in its own time, so a page sized again
  // once shown would come back at the old size or the new one as the timing
  // fell.
  if (wizard_ == Screen->WorkAreaRectFor(wizard_)) {
    // Restored first: a page left maximized but sized by its edges since
    // would otherwise keep that size.
    if (frame->WindowStateRyn() != wsMaximized || form->BoundsRect() != wizard_) {
      frame->Restore();
      frame->Maximize();
    }
    return;
  }
  // The non-maximized case: the page is restored before its bounds are set, so a maximized state
  // does not override them.
  frame->Restore();
  // Exactly the rectangle where the screen it lands on holds it, fitted
  // into that screen where not: a window manager shrinks a window larger
  // than the screen when it maps it.
  form->SetBoundsRect(frameryn::RestoredBounds(wizard_, Screen->WorkAreaRectFor(wizard_), 0, 0));
}

void TfrmStitchingSelection::ShowOpticsSelection() {
  // Brings the window back to its fixed 640 x 573 size at its current position, undoing any state
  // or size it was left in.
  Frame()->Restore();
  SetBounds(Left(), Top(), kFormWidth, kFormHeight);
  Show();
}

void TfrmStitchingSelection::FormShow(TObject*) {
  // Only the first show starts the timer. The 10 ms delay lets the update check and welcome tip
  // come after the window is on screen.
  if (!firstShow_) return;
  firstShow_ = false;
  StartTimer->SetEnabled(true);
}

void TfrmStitchingSelection::StartTimerTimer(TObject*) {
  // Disabled first, so the check runs once.
  StartTimer->SetEnabled(false);
  bool pending = false;
  try {
    pending = updater_->CheckForUpdates(description_);
  } catch (const std::exception&) {
    // The check is a courtesy: a settings store it cannot use ends it quietly.
  }
  // The question is asked only when an update is pending. The failure message appears only when
  // the user said yes and the install returned false. The tip shows in every case.
  if (pending && frmMessageBox->Execute(this, LoadMessageText(50578), MB_YESNO, false) == IDYES &&
      !updater_->InstallUpdates(description_))
    frmMessageBox->ShowMessage(this, LoadMessageText(50004));
  frmHelpTip->ShowTip(this, 0);
}

void TfrmStitchingSelection::StartOneRowProject(const String& folderSetting,
                                                const std::function<StitchingProject*()>& create) {
  // The remembered folder, when there is one, empties the dialog's file name and list so the
  // dialog opens there rather than at the last pick.
  OpenPictureDialog->SetOptions(OpenPictureDialog->Options() | ofAllowMultiSelect);
  const String folder = ReadSettingString(kStitcherSettingsKey, folderSetting, "");
  if (!folder.empty()) {
    OpenPictureDialog->SetFileName("");
    OpenPictureDialog->Files()->Clear();
    OpenPictureDialog->SetInitialDir(folder);
  }
  if (!OpenPictureDialog->Execute()) return;
  // The folder is saved as soon as the dialog is accepted, from the first selected file's path.
  WriteSettingString(kStitcherSettingsKey, folderSetting, FolderOfFile(OpenPictureDialog->FileName()));

  TStringList files;
  for (int i = 0; i < OpenPictureDialog->Files()->Count(); ++i) files.Add(OpenPictureDialog->Files()->Strings(i));
  // Sorting by name sets the order in which the pictures go into the project, whatever order the
  // dialog returned them in.
  files.Sort();
  if (files.Count() == 0) return;

  // Every row is matched and searched by the run unless the user places
  // control points, which the mode window offers only later.
  StitchingProject* project = ResizeAndLoad(files, kSourceTarget, true, create);
  // A null project (loading failed or was abandoned) leaves the user on this window.
  if (!project) return;
  frmORMain->Execute(project);
  Hide();
}

void TfrmStitchingSelection::ButtonOneRowClick(TObject*) {
  StartOneRowProject("StandardORInitialDir", [] { return new StandardORStitchingProject(); });
}

void TfrmStitchingSelection::ButtonNoHemisphericalFisheyeClick(TObject*) {
  StartOneRowProject("SigmaInitialDir", [] { return new SigmaORStitchingProject(false); });
}

void TfrmStitchingSelection::ButtonRectangularFisheyeClick(TObject*) {
  StartOneRowProject("SigmaRectangularInitialDir", [] { return new SigmaORStitchingProject(true); });
}

void TfrmStitchingSelection::ButtonCubicClick(TObject*) {
  // Single selection: each face comes from its own dialog.
  OpenPictureDialog->SetOptions(OpenPictureDialog->Options() & ~ofAllowMultiSelect);
  const String folder = ReadSettingString(kStitcherSettingsKey, "CubicInitialDir", "");
  if (!folder.empty()) {
    OpenPictureDialog->SetFileName("");
    OpenPictureDialog->Files()->Clear();
    OpenPictureDialog->SetInitialDir(folder);
  }
  // Front, right, back, left, top, bottom: the order the cube project keeps.
  const int titles[] = {50525, 50524, 50526, 50527, 50528, 50529};
  TStringList faces;
  for (int title : titles) {
    OpenPictureDialog->SetTitle(LoadMessageText(title));
    // Cancelling any dialog stops the sequence. With fewer than the cube's face count collected,
    // the method returns without saving a folder.
    if (!OpenPictureDialog->Execute()) break;
    faces.Add(OpenPictureDialog->FileName());
  }
  // Clears the face title so later dialogs opened here do not show it.
  OpenPictureDialog->SetTitle("");
  if (faces.Count() < CubicStitchingProject::kFaceCount) return;
  // Remembers the folder of the last face picked.
  WriteSettingString(kStitcherSettingsKey, "CubicInitialDir", FolderOfFile(faces[faces.Count() - 1]));

  StitchingProject* project = ResizeAndLoad(faces, kSourceTarget, false, [] { return new CubicStitchingProject(); });
  if (!project) return;
  frmCubicMain->Execute(project);
  Hide();
}

void TfrmStitchingSelection::ButtonFisheyeClick(TObject*) {
  frmFEStitchingSelection->Execute();
  Hide();
}

void TfrmStitchingSelection::ButtonOneShotClick(TObject*) {
  frmOSStitchingSelection->Execute();
  Hide();
}

void TfrmStitchingSelection::ButtonHelpClick(TObject*) { frmHelp->ShowTopic(18, 0); }

bool ConfirmCancelStitching(TForm* asker) {
  // Returns true only when the user answers yes. In that case the optics selection is shown again
  // before returning.
  if (frmMessageBox->Execute(asker, LoadMessageText(50501), MB_YESNO, false) != IDYES) return false;
  if (frmStitchingSelection) frmStitchingSelection->ShowOpticsSelection();
  return true;
}
