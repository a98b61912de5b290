/*
 * Shows a cubic project as six face tiles laid out in a cross, with colour sliders, a lens field
 * and buttons in a bottom panel. The window owns the project it holds: Execute drops any other
 * one, and the destructor and an accepted close delete it. Clicking a tile makes it the current
 * face, which enables the four sliders and the Change and Reset buttons; those write the face's
 * colour parameters or picture into the project and redraw that face's thumbnail. Continue first
 * applies the lens field and then hands the project to the stitching progress window.
 */
#include "frmCubicMain.h"

#include <cmath>
#include <memory>

#include "HoldingProject.h"
#include "ShotViewsForm.h"
#include "TypedNumbers.h"
#include "core/project/CubicStitchingProject.h"
#include "imagefiles/ImageProcessing.h"
#include "core/project/MessageTexts.h"
#include "core/project/Settings.h"
#include "frmAdvancedStitchingSettings.h"
#include "frmHelp.h"
#include "frmLoadingImages.h"
#include "frmMessageBox.h"
#include "frmStitchingProgress.h"
#include "frmStitchingSelection.h"

using namespace ryn::stitcher;
using namespace ryn::imagefiles;

TfrmCubicMain* frmCubicMain = nullptr;

namespace {

constexpr TColor kInnerColour = static_cast<TColor>(8414790);
constexpr int kGap = 10;
constexpr int kBottomHeight = 112;
// The index of a name here is the face number passed to the project, so the order also sets which
// cross position CubeFaceBoxes gives each face.
const char* const kFaceNames[6] = {"Front", "Right", "Back", "Left", "Top", "Bottom"};

}  // namespace

std::array<TRect, 6> CubeFaceBoxes(int W, int H) {
  // b is the largest square side that fits 4 boxes plus 3 gaps plus a 20-pixel margin across, and
  // 3 boxes plus 2 gaps plus 20 down. For example, with W=800 and H=430, b = min(187, 130) = 130.
  // Panels too small for any box give 0.
  const int b = std::max(0, std::min((W - 50) / 4, (H - 40) / 3));
  const int x0 = (W - 4 * b - 30) / 2;
  const int y0 = (H - 3 * b - 20) / 2;
  const int step = b + kGap;
  auto box = [b](int x, int y) { return Rect(x, y, x + b, y + b); };
  // The middle row runs Left, Front, Right, Back, with Top above Front and Bottom below it. With
  // W=800 and H=430: x0=125, y0=10 and step=140, so Left is at (125,150), Front at (265,150) and
  // Top at (265,10).
  const int middle = y0 + step;
  return {box(x0 + step, middle), box(x0 + 2 * step, middle), box(x0 + 3 * step, middle), box(x0, middle),
          box(x0 + step, y0), box(x0 + step, y0 + 2 * step)};
}

std::optional<double> TypedFocalLength(const String& text) {
  const std::optional<double> typed = ReadTypedValue(text);
  if (!typed) return std::nullopt;
  // Rounds to hundredths and clamps to 10..18. For example, 12.345 becomes trunc(1234.5+0.5)*0.01
  // = 12.35, 25 becomes 18 and any negative value becomes 10. Text that cannot be read gives
  // nullopt.
  double value = std::trunc(*typed * 100 + 0.5) * 0.01;
  if (value > 18) value = 18;
  if (value < 10) value = 10;
  return value;
}

TfrmCubicMain::TfrmCubicMain(TComponent* AOwner)
    : TSkinnedFormRyn(AOwner, "frmCubicMain", "  Kelvora Stitcher", Bounds(0, 0, 800, 580),
                      sfMinimize | sfMaximize | sfResizeable | sfMinimizeApp) {
  Frame()->SetMinWidthRyn(800);
  Frame()->SetMinHeightRyn(580);
  Client()->SetColor(skins::colour::kPanel);
  OnCloseQuery = Method(this, &TfrmCubicMain::FormCloseQuery);
  BuildBottom();
  OpenPictureDialog = new TOpenPictureDialog(this);
  OpenPictureDialog->SetName("OpenPictureDialog");
  OpenPictureDialog->SetFilter(kSourcePictureFilter);
  OpenPictureDialog->SetOptions(ofHideReadOnly | ofPathMustExist | ofFileMustExist);
  auto* top = Make<TPanel>(this, Client(), "PanelTop", 0, 0, Client()->Width(), 36);
  top->SetAlign(alTop);
  top->SetBevelOuter(bvNone);
  top->SetColor(skins::colour::kPanel);
  ButtonHelp = Make<TImageButtonRyn>(this, top, "ButtonHelp", top->Width() - 38, 2, 32, 32);
  ButtonHelp->SetAutoSize(true);
  ButtonHelp->SetAnchors(akTop | akRight);
  ButtonHelp->SetStateImage(skins::picture("button/help").get());
  ButtonHelp->SetHint("Show help");
  ButtonHelp->OnClick = Method(this, &TfrmCubicMain::ButtonHelpClick);
  // BuildFaces must come before SetCurrentFace, which colours Borders and sets Sliders, both built
  // by the Build calls.
  BuildFaces();
  SetCurrentFace(-1);
}

// The window owns project_, so it is deleted here unless FormCloseQuery has already deleted it and
// set it to null.
TfrmCubicMain::~TfrmCubicMain() { DeleteStitchingProject(project_); }

StitchingProject* TfrmCubicMain::Project() const { return project_; }

void TfrmCubicMain::BuildFaces() {
  PanelFaces = Make<TPanel>(this, Client(), "PanelFaces", 0, 0, Client()->Width(), Client()->Height());
  PanelFaces->SetAlign(alClient);
  PanelFaces->SetBevelOuter(bvNone);
  PanelFaces->SetColor(clBlack);
  for (int i = 0; i < 6; ++i) {
    auto* border = Make<TPanel>(this, PanelFaces, String("PanelBorder") + kFaceNames[i], 0, 0, 100, 100);
    border->SetBevelOuter(bvNone);
    border->SetColor(clWhite);
    border->SetBorderWidth(2);
    // The border panel's 2-pixel border stays white, or takes the current-face colour, around this
    // inner panel, so the outline marks the selected face.
    auto* inner = Make<TPanel>(this, border, String("PanelFace") + kFaceNames[i], 0, 0, 96, 96);
    inner->SetAlign(alClient);
    inner->SetBevelOuter(bvNone);
    inner->SetColor(kInnerColour);
    auto* image = Make<TImage>(this, inner, String("Image") + kFaceNames[i], 0, 0, 96, 96);
    image->SetAlign(alClient);
    image->SetCenter(true);
    auto* name = MakeFixedLabel(this, inner, String("Label") + kFaceNames[i], 4, 2, 80, 18);
    name->SetTransparent(true);
    name->SetCaption(kFaceNames[i]);
    name->Font()->SetName("Arial");
    name->Font()->SetHeight(-12);
    name->Font()->SetStyle(fsBold);
    name->Font()->SetColor(clWhite);
    name->BringToFront();
    // All three controls of a tile route clicks to the same handlers, so a click anywhere on the
    // tile selects its face.
    for (TControl* c : {static_cast<TControl*>(inner), static_cast<TControl*>(image), static_cast<TControl*>(name)}) {
      c->OnClick = Method(this, &TfrmCubicMain::FaceClick);
      c->OnDblClick = Method(this, &TfrmCubicMain::FaceDblClick);
    }
    Borders[i] = border;
    Inners[i] = inner;
    Images[i] = image;
    Names[i] = name;
  }
  PanelFaces->OnResize = Method(this, &TfrmCubicMain::PanelFacesResize);
}

void TfrmCubicMain::BuildBottom() {
  PanelBottom = Make<TPanel>(this, Client(), "PanelBottom", 0, 0, Client()->Width(), kBottomHeight);
  PanelBottom->SetAlign(alBottom);
  PanelBottom->SetBevelOuter(bvNone);
  PanelBottom->SetColor(skins::colour::kPanel);
  PanelBottom->OnResize = Method(this, &TfrmCubicMain::PanelBottomResize);

  auto button = [this](const char* name, const char* picture, const char* caption, const char* hint, int left,
                       void (TfrmCubicMain::*click)(TObject*), TLabel** label) {
    // The 44-pixel button sits at left+6, and its 76-pixel caption starts at left-10. Both are
    // centred on left+28, so the caption lines up under the button.
    auto* b = Make<TImageButtonRyn>(this, PanelBottom, name, left + 6, 8, 44, 44);
    b->SetAutoSize(true);
    b->SetStateImage(skins::picture(picture).get());
    b->SetHint(hint);
    b->OnClick = Method(this, click);
    TLabel* l = MakeButtonCaption(this, PanelBottom, caption, left - 10, 54, 76);
    if (label) *label = l;
    return b;
  };
  ButtonChangeImage = button("ButtonChangeImage", "button/change-image", "Change", "Change image", 6,
                             &TfrmCubicMain::ButtonChangeImageClick, &changeLabel_);
  const char* names[4] = {"Brightness", "Contrast", "Saturation", "Gamma"};
  for (int i = 0; i < 4; ++i) {
    // The four sliders form a 2x2 grid: columns at 66 and 206, rows at 4 and 54. Each caption sits
    // 16 pixels above its slider.
    const int left = 66 + (i % 2) * 140;
    const int top = 4 + (i / 2) * 50;
    auto* label = MakeButtonCaption(this, PanelBottom, names[i], left, top, 130);
    label->SetAlignment(taLeftJustify);
    auto* slider = Make<TTrackBarMouse>(this, PanelBottom, String("TrackBar") + names[i], left, top + 16, 130, 28);
    slider->SetMin(0);
    slider->SetMax(100);
    // 50 is the middle of the 0..100 range. SliderMouseUp stores Position*0.01, so 50 corresponds
    // to the 0.5 that Reset writes.
    slider->SetPosition(50);
    slider->SetTickStyle(tsNone);
    slider->OnMouseUp = Method(this, &TfrmCubicMain::SliderMouseUp);
    slider->OnKeyUp = Method(this, &TfrmCubicMain::SliderKeyUp);
    Sliders[i] = slider;
  }
  ButtonReset = button("ButtonReset", "button/reset", "Reset adjust", "Reset color adjustments to default", 350,
                       &TfrmCubicMain::ButtonResetClick, &resetLabel_);
  auto* lens = MakeButtonCaption(this, PanelBottom, "Lens", 420, 24, 40);
  lens->SetAlignment(taLeftJustify);
  EditLens = Make<TEdit>(this, PanelBottom, "EditLens", 458, 20, 64, 22);
  EditLens->SetMaxLength(6);
  EditLens->SetText("100.00");
  EditLens->OnExit = Method(this, &TfrmCubicMain::EditLensExit);
  EditLens->OnKeyDown = Method(this, &TfrmCubicMain::EditLensKeyDown);
  MakeButtonCaption(this, PanelBottom, "mm", 524, 24, 30)->SetAlignment(taLeftJustify);
  ButtonCancel = button("ButtonCancel", "button/cancel", "Cancel", "Cancel stitching", 600,
                        &TfrmCubicMain::ButtonCancelClick, nullptr);
  ButtonNext = button("ButtonNext", "button/next", "Continue", "Continue", 670, &TfrmCubicMain::ButtonNextClick,
                      nullptr);
}

void TfrmCubicMain::PanelFacesResize(TObject*) {
  // Thumbnails are drawn at the image's current width, so each face is redrawn after its box
  // changes size.
  const auto boxes = CubeFaceBoxes(PanelFaces->Width(), PanelFaces->Height());
  for (int i = 0; i < 6; ++i)
    Borders[i]->SetBounds(boxes[i].Left, boxes[i].Top, boxes[i].Width(), boxes[i].Height());
  for (int i = 0; i < 6; ++i) DrawFace(i);
}

void TfrmCubicMain::PanelBottomResize(TObject*) {
  for (auto* slider : Sliders) slider->Invalidate();
}

void TfrmCubicMain::DrawFace(int face) {
  // An empty 24-bit bitmap clears the tile when there is no project, no images, no picture for
  // this face or no width to draw in.
  auto empty = std::make_unique<TBitmap>();
  empty->SetPixelFormat(pf24bit);
  if (!project_ || project_->GetImageCount() == 0) {
    Images[face]->Picture()->SetBitmap(empty.get());
    return;
  }
  // The returned buffer is taken over and freed here. The thumbnail is a nearest-neighbour resize
  // of the project-sized picture into a side-by-side square.
  std::unique_ptr<unsigned char[]> picture(project_->GetImageRGB(face, nullptr));
  const int side = Images[face]->Width();
  std::unique_ptr<unsigned char[]> thumb;
  if (picture && side > 0)
    thumb.reset(ResizeRGBNearest(picture.get(), project_->GetWidth(), project_->GetHeight(), side, side));
  if (!thumb) {
    Images[face]->Picture()->SetBitmap(empty.get());
    return;
  }
  std::unique_ptr<TBitmap> bitmap(BitmapFromRGB(thumb.get(), side, side));
  Images[face]->Picture()->SetBitmap(bitmap.get());
}

void TfrmCubicMain::SetButton(TImageButtonRyn* button, TLabel* label, bool enabled) {
  button->SetState(enabled ? BSNormal : BSDisabled);
  label->Font()->SetColor(enabled ? clWhite : kDisabledCaption);
}

void TfrmCubicMain::SetCurrentFace(int face) {
  current_ = face;
  for (int i = 0; i < 6; ++i) Borders[i]->SetColor(i == face ? kCurrentPictureBorder : clWhite);
  // Face -1 means no face is chosen. Then the sliders are disabled and shown at 50, and Change and
  // Reset appear disabled.
  const bool chosen = face >= 0 && project_;
  for (int i = 0; i < 4; ++i) {
    Sliders[i]->SetEnabled(chosen);
    Sliders[i]->SetPosition(chosen ? Hundredths(project_->GetColorParameter(face, kSliderParameter[i])) : 50);
  }
  SetButton(ButtonChangeImage, changeLabel_, chosen);
  SetButton(ButtonReset, resetLabel_, chosen);
}

void TfrmCubicMain::Execute(StitchingProject* project) {
  // Passing the project already held keeps it. Any other project held before is deleted first.
  if (project_ != project) DeleteStitchingProject(project_);
  project_ = dynamic_cast<CubicStitchingProject*>(project);
  // A project that is not cubic is deleted rather than kept, so whatever is passed in becomes this
  // window's to free.
  if (!project_) DeleteStitchingProject(project);
  ShowHoldingProject(this, [this] {
    if (project_) EditLens->SetText(GeneralText(project_->GetFocalLength()));
    SetCurrentFace(-1);
    if (frmStitchingSelection) frmStitchingSelection->PlaceWizardForm(Frame());
    Show();
    // The faces are laid out after Show so the thumbnails are drawn at the panel's shown size.
    PanelFacesResize(PanelFaces);
  });
}

void TfrmCubicMain::FaceClick(TObject* Sender) {
  for (int i = 0; i < 6; ++i)
    if (Sender == Inners[i] || Sender == Images[i] || Sender == Names[i]) SetCurrentFace(i);
}

void TfrmCubicMain::FaceDblClick(TObject* Sender) {
  FaceClick(Sender);
  // A double-click selects the tile first, so the picture dialog opens for that face.
  ButtonChangeImageClick(ButtonChangeImage);
}

void TfrmCubicMain::ButtonChangeImageClick(TObject*) {
  if (!project_ || current_ < 0) return;
  // Only one file may be chosen, since it replaces a single face.
  OpenPictureDialog->SetOptions(OpenPictureDialog->Options() & ~ofAllowMultiSelect);
  // A name left from an earlier choice may belong to another folder or
  // project: Open must never take it for this face without the user's word.
  OpenPictureDialog->SetFileName("");
  OpenPictureDialog->Files()->Clear();
  const String folder = ReadSettingString(kStitcherSettingsKey, "CubicInitialDir", "");
  if (!folder.empty()) OpenPictureDialog->SetInitialDir(folder);
  if (!OpenPictureDialog->Execute()) return;
  // The folder of the chosen file is remembered as the starting folder for the next choice.
  WriteSettingString(kStitcherSettingsKey, "CubicInitialDir", FolderOfFile(OpenPictureDialog->FileName()));
  TBusyCursor busy;
  // The face is redrawn only when the load reports success.
  if (frmLoadingImages->LoadSingleImage(project_, OpenPictureDialog->FileName(), current_)) DrawFace(current_);
}

void TfrmCubicMain::SliderMouseUp(TObject* Sender, TMouseButton, TShiftState, int, int) {
  if (!project_ || current_ < 0) return;
  for (int i = 0; i < 4; ++i) {
    if (Sender != Sliders[i]) continue;
    // Values are applied on release rather than on every move, so a drag redraws the face once.
    // For example, position 75 is stored as 0.75.
    project_->SetColorParameter(current_, kSliderParameter[i], Sliders[i]->Position() * 0.01);
    TBusyCursor busy;
    DrawFace(current_);
  }
}

void TfrmCubicMain::SliderKeyUp(TObject* Sender, WORD& Key, TShiftState Shift) {
  // Arrow keys move the slider, so releasing one applies its value the same way a mouse release
  // does. Other keys are ignored.
  if (Key == VK_LEFT || Key == VK_RIGHT) SliderMouseUp(Sender, mbLeft, Shift, 0, 0);
}

void TfrmCubicMain::ButtonResetClick(TObject*) {
  if (!project_ || current_ < 0) return;
  // Each of the four colour parameters is set back to the 0.5 midpoint. The SetCurrentFace call
  // below then moves the sliders back to 50.
  for (int index : {1, 3, 0, 2}) project_->SetColorParameter(current_, index, 0.5);
  TBusyCursor busy;
  DrawFace(current_);
  SetCurrentFace(current_);
}

bool TfrmCubicMain::ApplyLens(bool tell) {
  // With no project there is nothing to apply, so the check passes and Continue may go on.
  if (!project_) return true;
  const String typed = EditLens->Text();
  const std::optional<double> value = TypedFocalLength(typed);
  if (!value) {
    // The message appears only when tell is set, so a quiet exit from the field still rejects
    // unreadable text without saying so.
    if (tell) TellNotANumber(this, "lens", typed);
    return false;
  }
  project_->SetFocalLength(*value);
  // The field shows what the project stored after clamping. For example, typing 25 leaves the
  // field showing GeneralText of 18.
  EditLens->SetText(GeneralText(project_->GetFocalLength()));
  return true;
}

// Leaving the field is no answer yet: the focus also leaves it for the
// "Cancel stitching?" question, so only Enter and Continue speak up.
void TfrmCubicMain::EditLensExit(TObject*) { ApplyLens(false); }

void TfrmCubicMain::EditLensKeyDown(TObject*, WORD& Key, TShiftState) {
  if (Key == VK_RETURN) ApplyLens(true);
}

void TfrmCubicMain::StoreBounds() {
  if (frmStitchingSelection) frmStitchingSelection->StoreWizardBounds(Frame());
}

void TfrmCubicMain::ButtonNextClick(TObject*) {
  // An unreadable lens stops Continue before the bounds are stored or stitching begins.
  if (!ApplyLens(true)) return;
  StoreBounds();
  // The window closes only when the progress window's Execute reports true.
  if (!project_ || !frmStitchingProgress->Execute(project_, true, true)) return;
  Close();
}

void TfrmCubicMain::ButtonCancelClick(TObject*) {
  StoreBounds();
  // Close goes through FormCloseQuery, which asks before dropping a held project.
  Close();
}

void TfrmCubicMain::ButtonHelpClick(TObject*) { frmHelp->ShowTopic(24, 0); }

void TfrmCubicMain::FormCloseQuery(TObject*, bool& CanClose) {
  StoreBounds();
  // With no project, the window closes without asking.
  if (!project_) return;
  CanClose = ConfirmCancelStitching(this);
  if (!CanClose) return;
  auto empty = std::make_unique<TBitmap>();
  // The thumbnails are cleared before the project they show is deleted.
  for (auto* image : Images) image->Picture()->SetBitmap(empty.get());
  DeleteStitchingProject(project_);
  project_ = nullptr;
}
