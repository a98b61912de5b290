/*
 * The main window of this stitching path: it shows a project's pictures as a thumbnail strip above
 * a large view of the first selected one, lets the user add, remove, sort, flip, rotate and
 * colour-adjust them, and then hands the project on to the next window. Execute takes the project
 * over and builds the strip and a pixel buffer for the view; the strip's selection callback drives
 * OnThumbnailSelection, which sets the sliders from the selection's colour ranges, and a released
 * slider shifts those colours and redraws. The window owns project_ until Continue passes it on or
 * a confirmed close deletes it; the strip borrows it, so the strip always goes first.
 */
#include "frmORMain.h"

#include <algorithm>
#include <cstring>

#include "ShotViewsForm.h"
#include "core/project/MessageTexts.h"
#include "core/project/ORStitchingProject.h"
#include "core/project/Settings.h"
#include "frmAdvancedStitchingSettings.h"
#include "frmHelp.h"
#include "frmLoadingImages.h"
#include "frmMessageBox.h"
#include "frmORStitchingSettings.h"
#include "frmPointsSelection.h"
#include "frmSigmaCircleSelection.h"
#include "frmStitchingModeSelection.h"
#include "frmStitchingProgress.h"
#include "frmStitchingSelection.h"
#include "imagefiles/ImageProcessing.h"

using namespace ryn::stitcher;
using namespace ryn::imagefiles;

TfrmORMain* frmORMain = nullptr;

namespace {

// Heights of the strips stacked from the top (tool row, thumbnails, name bar) and of the bottom
// panel; the view takes what is left between them.
constexpr int kTopHeight = 36;
constexpr int kThumbnailHeight = 150;
constexpr int kNameHeight = 27;
constexpr int kBottomHeight = 112;
// Width of one button column; a button and its caption are centred in it.
constexpr int kButtonStep = 70;
constexpr int kSliderColumn = 150;
// The thumbnail size handed to the strip.
constexpr int kThumbnailSize = 130;

// "All" lists every kind the other filters offer, GIF too: a picture the
// window can add must not be hidden by the filter it opens with.
const char* const kPictureFilter =
    "All (*.jpg;*.jpeg;*.bmp)|*.jpg;*.jpeg;*.bmp;*.tif;*.gif|JPEG Image File (*.jpg)|*.jpg|JPEG Image File "
    "(*.jpeg)|*.jpeg|Bitmaps (*.bmp)|*.bmp|TIFF (*.tif)|*.tif|GIF (*.gif)|*.gif";

// A borderless, captionless panel spanning the parent's width; with several alTop panels, `top`
// decides their order once alignment is enabled again.
TPanel* PlainPanel(TfrmORMain* form, TWinControl* parent, const char* name, TAlign align, int top, int height,
                   TColor colour) {
  auto* panel = Make<TPanel>(form, parent, name, 0, top, parent->Width(), height);
  panel->SetAlign(align);
  panel->SetBevelOuter(bvNone);
  panel->SetCaption("");
  panel->SetColor(colour);
  return panel;
}

}  // namespace

// Percent of the selection's room that lies below it: lowest is the smallest parameter among the
// selected pictures and headroom the smallest gap to 1. Values 0.2 and 0.6 give lowest 0.2,
// headroom min(0.8, 0.4) = 0.4, room 0.6, so position 33 (truncated from 33.3).
int ColorSliderPosition(double lowest, double headroom) {
  const double room = lowest + headroom;
  // The selection spans the whole range (one picture at 0, another at 1):
  // no position says where it lies, so the slider rests in the middle.
  if (room <= 0) return 50;
  return static_cast<int>(lowest * 100 / room);
}

// Places the selection so that its lowest value sits at position percent of the room, keeping each
// picture's offset from that lowest. With the example above, position 0 gives 0 and 0.4, and
// position 100 gives 0.6 and 1.0, so for any position from 0 to 100 every value stays within 0 to
// 1.
double ShiftedColorParameter(int position, double lowest, double headroom, double before) {
  return position * (lowest + headroom) * 0.01 + (before - lowest);
}

TfrmORMain::TfrmORMain(TComponent* AOwner)
    : TSkinnedFormRyn(AOwner, "frmORMain", "  Kelvora Stitcher", Bounds(0, 0, 800, 580),
                      sfMinimize | sfMaximize | sfResizeable | sfMinimizeApp) {
  // The frame never shrinks below the size the window opens with, which the bottom row of ten
  // buttons needs.
  Frame()->SetMinWidthRyn(800);
  Frame()->SetMinHeightRyn(580);
  Client()->SetColor(skins::colour::kPanel);
  OnCloseQuery = Method(this, &TfrmORMain::FormCloseQuery);
  // The strips along the top stack in the order of their tops once aligned
  // together.
  Client()->DisableAlign();
  BuildTop();
  BuildBottom();
  BuildView();
  Client()->EnableAlign();
  OpenPictureDialog = new TOpenPictureDialog(this);
  OpenPictureDialog->SetName("OpenPictureDialog");
  OpenPictureDialog->SetFilter(kPictureFilter);
  OpenPictureDialog->SetOptions(ofHideReadOnly | ofAllowMultiSelect | ofPathMustExist | ofFileMustExist);
  // No picture is selected yet: the normal panel shows, Remove and Reset are greyed and the
  // sliders rest.
  ShowPanel(false);
  SetButton(ButtonRemoveImage, false);
  SetButton(ButtonReset, false);
  SetSlidersIdle();
}

TfrmORMain::~TfrmORMain() {
  // The strip borrows the project: it goes first.
  strip_.reset();
  DeleteStitchingProject(project_);
}

StitchingProject* TfrmORMain::Project() const { return project_; }

void TfrmORMain::BuildTop() {
  PanelTop = PlainPanel(this, Client(), "PanelTop", alTop, 0, kTopHeight, skins::colour::kPanel);
  // Anchored right, the help button follows the window's right edge when it is resized.
  ButtonHelp = Make<TImageButtonRyn>(this, PanelTop, "ButtonHelp", PanelTop->Width() - 38, 2, 32, 32);
  ButtonHelp->SetAutoSize(true);
  ButtonHelp->SetAnchors(akTop | akRight);
  ButtonHelp->SetStateImage(skins::picture("button/help").get());
  ButtonHelp->SetHint("Show help");
  ButtonHelp->OnClick = Method(this, &TfrmORMain::ButtonHelpClick);

  PanelThumbnails = PlainPanel(this, Client(), "PanelThumbnails", alTop, kTopHeight, kThumbnailHeight, clBlack);

  PanelName = PlainPanel(this, Client(), "PanelName", alTop, kTopHeight + kThumbnailHeight, kNameHeight, clBlack);
  ImageNameBar = Make<TImage>(this, PanelName, "ImageNameBar", 0, 0, PanelName->Width(), kNameHeight);
  ImageNameBar->SetAlign(alClient);
  ImageNameBar->SetStretch(true);
  ImageNameBar->Picture()->SetBitmap(skins::illustration(skins::Illustration::NameBar).get());
  LabelName = MakeFixedLabel(this, PanelName, "LabelName", 0, 5, PanelName->Width(), 18);
  LabelName->SetAlign(alClient);
  LabelName->SetTransparent(true);
  LabelName->SetAlignment(taCenter);
  LabelName->SetLayout(tlCenter);
  LabelName->Font()->SetName("Arial");
  LabelName->Font()->SetHeight(-13);
  LabelName->Font()->SetStyle(fsBold);
  LabelName->Font()->SetColor(clWhite);
  // The label lies over the stretched name-bar picture, so it has to be in front of it to be seen.
  LabelName->BringToFront();
}

void TfrmORMain::BuildView() {
  // Made last and aligned alClient, the view fills whatever the top strips and the bottom panel
  // leave.
  PanelView = PlainPanel(this, Client(), "PanelView", alClient, kTopHeight + kThumbnailHeight + kNameHeight,
                         Client()->Height(), clBlack);
  ImageView = Make<TImage>(this, PanelView, "ImageView", 0, 0, PanelView->Width(), PanelView->Height());
  ImageView->SetAlign(alClient);
  ImageView->SetCenter(true);
  // A resized view shows the picture again, fitted to its new size.
  PanelView->OnResize = Method(this, &TfrmORMain::PanelViewResize);
}

void TfrmORMain::BuildBottom() {
  PanelBottom = PlainPanel(this, Client(), "PanelBottom", alBottom, Client()->Height() - kBottomHeight, kBottomHeight,
                           skins::colour::kPanel);
  // A resized bottom panel keeps its two button panels centred.
  PanelBottom->OnResize = Method(this, &TfrmORMain::PanelBottomResize);
  BuildNormalPanel();
  BuildColorPanel();
}

TImageButtonRyn* TfrmORMain::MakeButton(TPanel* parent, const char* name, const char* picture, const char* caption,
                                        const char* hint, int left, void (TfrmORMain::*click)(TObject*)) {
  // The 44-pixel button is centred in a column kButtonStep wide that starts at left; its caption
  // is 4 pixels wider on each side and lies under it. The pair goes into captions_ so that
  // SetButton can grey the caption along with the button.
  auto* button = Make<TImageButtonRyn>(this, parent, name, left + (kButtonStep - 44) / 2, 14, 44, 44);
  button->SetAutoSize(true);
  button->SetStateImage(skins::picture(picture).get());
  button->SetHint(hint);
  button->OnClick = Method(this, click);
  captions_.push_back({button, MakeButtonCaption(this, parent, caption, left - 4, 62, kButtonStep + 8)});
  return button;
}

void TfrmORMain::BuildNormalPanel() {
  const struct {
    TImageButtonRyn* TfrmORMain::*button;
    const char* name;
    const char* picture;
    const char* caption;
    const char* hint;
    void (TfrmORMain::*click)(TObject*);
  } buttons[] = {
      {&TfrmORMain::ButtonAddImage, "ButtonAddImage", "button/add-image", "Add", "Add images",
       &TfrmORMain::ButtonAddImageClick},
      {&TfrmORMain::ButtonRemoveImage, "ButtonRemoveImage", "button/remove-image", "Remove",
       "Remove selected images", &TfrmORMain::ButtonRemoveImageClick},
      {&TfrmORMain::ButtonSort, "ButtonSort", "button/sort", "Sort", "Sort images using file names",
       &TfrmORMain::ButtonSortClick},
      {&TfrmORMain::ButtonChangeSort, "ButtonChangeSort", "button/change-sort", "Invert order", "Invert order",
       &TfrmORMain::ButtonChangeSortClick},
      {&TfrmORMain::ButtonInvertX, "ButtonInvertX", "button/flip-horizontal", "Flip Hor.", "Flip horizontally",
       &TfrmORMain::ButtonInvertX2Click},
      {&TfrmORMain::ButtonRotate, "ButtonRotate", "button/rotate", "Rotate", "Rotate",
       &TfrmORMain::ButtonRotate2Click},
      {&TfrmORMain::ButtonAdjustColors, "ButtonAdjustColors", "button/adjust-colors", "Adjust Colors",
       "Show advanced image adjustments panel", &TfrmORMain::ButtonAdjustColorsClick},
      {&TfrmORMain::ButtonSettings, "ButtonSettings", "button/settings", "Settings", "Set advanced settings",
       &TfrmORMain::ButtonSettingsClick},
      {&TfrmORMain::ButtonCancel, "ButtonCancel", "button/cancel", "Cancel", "Cancel stitching",
       &TfrmORMain::ButtonCancelClick},
      {&TfrmORMain::ButtonNext, "ButtonNext", "button/next", "Continue", "Continue", &TfrmORMain::ButtonNextClick},
  };
  // Ten columns plus a 6-pixel margin on each side, matching the first column's x of 6.
  const int width = static_cast<int>(std::size(buttons)) * kButtonStep + 12;
  PanelNormal = Make<TPanel>(this, PanelBottom, "PanelNormal", 0, 0, width, kBottomHeight);
  PanelNormal->SetBevelOuter(bvNone);
  PanelNormal->SetColor(skins::colour::kPanel);
  int x = 6;
  for (const auto& b : buttons) {
    this->*b.button = MakeButton(PanelNormal, b.name, b.picture, b.caption, b.hint, x, b.click);
    x += kButtonStep;
  }
}

void TfrmORMain::BuildColorPanel() {
  // Two slider columns with their margins, then three button columns.
  const int buttonsLeft = 2 * kSliderColumn + 24;
  const int width = buttonsLeft + 3 * kButtonStep + 6;
  PanelColor = Make<TPanel>(this, PanelBottom, "PanelColor", 0, 0, width, kBottomHeight);
  PanelColor->SetBevelOuter(bvNone);
  PanelColor->SetColor(skins::colour::kPanel);
  PanelColor->OnResize = [this](TObject*) {
    for (auto* slider : Sliders) slider->Invalidate();
  };
  const char* names[4] = {"Brightness", "Contrast", "Saturation", "Gamma"};
  for (int i = 0; i < 4; ++i) {
    // Sliders sit in a two-by-two grid: i % 2 picks the column and i / 2 the row, 50 pixels apart.
    // Slider i drives parameter kSliderParameter[i], not necessarily parameter i.
    const int left = 12 + (i % 2) * kSliderColumn;
    const int top = 6 + (i / 2) * 50;
    auto* label = MakeButtonCaption(this, PanelColor, names[i], left, top, kSliderColumn - 10);
    label->SetAlignment(taLeftJustify);
    auto* slider = Make<TTrackBarMouse>(this, PanelColor, String("TrackBar") + names[i], left, top + 16,
                                        kSliderColumn - 10, 28);
    slider->SetMin(0);
    slider->SetMax(100);
    // The 0 to 100 range is the percent that ColorSliderPosition and ShiftedColorParameter work
    // in; 50 is the resting middle.
    slider->SetPosition(50);
    slider->SetFrequency(10);
    slider->SetCursor(crHandPoint);
    slider->OnMouseUp = Method(this, &TfrmORMain::SliderMouseUp);
    slider->OnKeyUp = Method(this, &TfrmORMain::SliderKeyUp);
    Sliders[i] = slider;
  }
  ButtonReset = MakeButton(PanelColor, "ButtonReset", "button/reset", "Reset adjust",
                           "Reset color adjustments to default", buttonsLeft, &TfrmORMain::ButtonResetClick);
  ButtonCancelColor = MakeButton(PanelColor, "ButtonCancelColor", "button/cancel", "Cancel",
                                 "Cancel color adjustments", buttonsLeft + kButtonStep,
                                 &TfrmORMain::ButtonCancelColorClick);
  ButtonNextColor = MakeButton(PanelColor, "ButtonNextColor", "button/next", "Continue", "Accept color adjustments",
                               buttonsLeft + 2 * kButtonStep, &TfrmORMain::ButtonNextColorClick);
}

// A linear search of the captions MakeButton recorded; null for any other button, whose caption
// SetButton then leaves alone.
TLabel* TfrmORMain::CaptionOf(TImageButtonRyn* button) const {
  for (const auto& [b, label] : captions_)
    if (b == button) return label;
  return nullptr;
}

void TfrmORMain::SetButton(TImageButtonRyn* button, bool enabled) {
  button->SetState(enabled ? BSNormal : BSDisabled);
  if (TLabel* label = CaptionOf(button)) label->Font()->SetColor(enabled ? clWhite : kDisabledCaption);
}

// Resting sliders sit in the middle and cannot be moved until a selection enables them.
void TfrmORMain::SetSlidersIdle() {
  for (auto* slider : Sliders) {
    slider->SetPosition(50);
    slider->SetEnabled(false);
  }
}

// Exactly one of the two bottom panels shows; colorPanelShown_ records which one it is.
void TfrmORMain::ShowPanel(bool color) {
  colorPanelShown_ = color;
  PanelColor->SetVisible(color);
  PanelNormal->SetVisible(!color);
  if (color) {
    PanelNormal->SendToBack();
    PanelColor->BringToFront();
  } else {
    PanelColor->SendToBack();
    PanelNormal->BringToFront();
  }
}

void TfrmORMain::PanelBottomResize(TObject*) {
  // Each panel is centred, or starts at the left edge when it is wider than the bottom panel.
  for (TPanel* panel : {PanelNormal, PanelColor})
    panel->SetLeft(std::max(0, (PanelBottom->Width() - panel->Width()) / 2));
}

void TfrmORMain::PanelViewResize(TObject*) { ShowSelectedPicture(); }

// --- opening and leaving ------------------------------------------------------

void TfrmORMain::Execute(StitchingProject* project) {
  TBusyCursor busy;
  ReleaseStrip();
  // A previous project is deleted unless it is the same one being shown again.
  if (project_ != project) DeleteStitchingProject(project_);
  project_ = dynamic_cast<ORStitchingProject*>(project);
  // A project of another kind is deleted and the window holds none; MakeStripAndView then makes
  // nothing, and every button that needs a strip or project does nothing.
  if (!project_) DeleteStitchingProject(project);
  ascending_ = true;
  selectionColors_.clear();
  cancelColors_.clear();
  // The window holds the project now and its caller has let go of it: a
  // strip or view refused its memory is said here, and the window shows
  // without them; Continue still stitches the project's pictures.
  try {
    MakeStripAndView();
    const bool selected = strip_ && !strip_->GetSelectedItems().empty();
    SetButton(ButtonRemoveImage, selected);
    SetButton(ButtonReset, selected);
    SetSlidersIdle();
    Application->ProcessMessages();
    ShowPanel(false);
    ShowSelectedPicture();
    // The window takes the place and size kept by the selection wizard.
    if (frmStitchingSelection) frmStitchingSelection->PlaceWizardForm(Frame());
    Show();
  } catch (...) {
    Application->HandleException(this);
    if (!Visible()) Show();
  }
}

// The view buffer and strip are built into locals and only moved into the members once both exist,
// so a failed allocation leaves the members as ReleaseStrip left them. Negative sizes count as
// zero; each pixel takes three bytes of RGB.
void TfrmORMain::MakeStripAndView() {
  if (!project_) return;
  const int width = project_->GetSourceWidth(), height = project_->GetSourceHeight();
  std::vector<unsigned char> view(static_cast<size_t>(std::max(0, width)) * std::max(0, height) * 3, 0);
  auto strip = std::make_unique<ORImageList>(project_, kThumbnailSize, true, true, PanelThumbnails, false);
  strip->OnSelectionChanged = [](void* user, const ORImageItems& selected) {
    static_cast<TfrmORMain*>(user)->OnThumbnailSelection(selected);
  };
  strip->SelectionChangedUser = this;
  // Pictures added through the strip keep their own size, and a project with pictures already
  // takes its source size (see frmLoadingImages).
  strip->LoadImages = [](ORStitchingProject* p, TStringList* files) {
    return frmLoadingImages->Execute(p, files, 0, 0);
  };
  strip_ = std::move(strip);
  view_ = std::move(view);
  viewWidth_ = width;
  viewHeight_ = height;
}

void TfrmORMain::ReleaseStrip() {
  strip_.reset();
  view_.clear();
  // clear keeps the buffer's capacity; shrink_to_fit is what hands the memory back.
  view_.shrink_to_fit();
  viewWidth_ = viewHeight_ = 0;
}

void TfrmORMain::StoreBounds() {
  if (frmStitchingSelection) frmStitchingSelection->StoreWizardBounds(Frame());
}

void TfrmORMain::ButtonCancelClick(TObject*) {
  StoreBounds();
  Close();
}

// With no project the window closes without asking; otherwise the user confirms first, and only
// then are the strip and project deleted and the view and name emptied.
void TfrmORMain::FormCloseQuery(TObject*, bool& CanClose) {
  StoreBounds();
  if (!project_) return;
  CanClose = ConfirmCancelStitching(this);
  if (!CanClose) return;
  ReleaseStrip();
  DeleteStitchingProject(project_);
  project_ = nullptr;
  auto empty = std::make_unique<TBitmap>();
  ImageView->Picture()->SetBitmap(empty.get());
  LabelName->SetCaption("");
}

void TfrmORMain::ButtonNextClick(TObject*) {
  StoreBounds();
  if (!project_) return;
  // Stitching needs at least two pictures; message 50509 says so and the window stays.
  if (project_->GetImageCount() < 2) {
    frmMessageBox->ShowMessage(this, LoadMessageText(50509));
    return;
  }
  // A cancelled settings window leaves the project here.
  if (!frmORStitchingSettings->Execute(project_)) return;
  // A fisheye whose circle does not reach the corners needs its circle set
  // first; every other row goes straight on.
  auto* sigma = dynamic_cast<SigmaORStitchingProject*>(project_);
  // Decided before the mode window, so a mode choice cannot change which path follows.
  const bool circleFirst = sigma && !sigma->IsFullFrame();
  const int choice = frmStitchingModeSelection->Execute(project_);
  // Any other answer from the mode window (such as a cancel) stays here.
  if (choice != TfrmStitchingModeSelection::choiceManual && choice != TfrmStitchingModeSelection::choiceAutomatic)
    return;
  const bool manual = choice == TfrmStitchingModeSelection::choiceManual;
  // A project the next window did not take stays here rather than belonging
  // to no window.
  if (circleFirst) {
    frmSigmaCircleSelection->Execute(sigma, manual);
    if (frmSigmaCircleSelection->Project() != sigma) return;
  } else if (manual) {
    frmPointsSelection->Execute(project_, true);
    if (frmPointsSelection->Project() != project_) return;
  } else if (!frmStitchingProgress->Execute(project_, true, true)) {
    return;
  }
  // The next window holds the project now.
  ReleaseStrip();
  project_ = nullptr;
  Close();
}

void TfrmORMain::ButtonHelpClick(TObject*) { frmHelp->ShowTopic(11, 0); }

void TfrmORMain::ButtonSettingsClick(TObject*) {
  if (project_) frmAdvancedStitchingSettings->Execute(project_);
}

// --- pictures -----------------------------------------------------------------

int TfrmORMain::PositionOf(int imageId) const {
  if (!project_) return -1;
  for (int i = 0; i < project_->GetImageCount(); ++i)
    if (project_->GetImageId(i) == imageId) return i;
  return -1;
}

// Reads picture imageId as RGB into view_ at the project's current size, which can differ from the
// source size the buffer was made for. The buffer only ever grows. On failure, or a zero size, the
// view size drops to 0 so that ShowFetchedPicture shows an empty bitmap; the result is the
// picture's position or -1.
int TfrmORMain::FetchPicture(int imageId) {
  const int position = PositionOf(imageId);
  if (position < 0) return -1;
  const int width = project_->GetWidth(), height = project_->GetHeight();
  const size_t size = static_cast<size_t>(std::max(0, width)) * std::max(0, height) * 3;
  // A row whose pictures changed size since the window opened still fits.
  if (view_.size() < size) view_.resize(size);
  if (size == 0 || !project_->GetImageRGB(position, view_.data())) {
    viewWidth_ = viewHeight_ = 0;
    return -1;
  }
  viewWidth_ = width;
  viewHeight_ = height;
  return position;
}

void TfrmORMain::ShowFetchedPicture() {
  const int controlWidth = ImageView->Width(), controlHeight = ImageView->Height();
  std::unique_ptr<TBitmap> bitmap;
  if (viewWidth_ > 0 && viewHeight_ > 0) {
    // Only larger pictures are resized, to a size FitSizeInside finds inside the control; a
    // smaller one is shown at its own size, centred by the control.
    if (controlWidth < viewWidth_ || controlHeight < viewHeight_) {
      int width = 0, height = 0;
      FitSizeInside(controlWidth, controlHeight, viewWidth_, viewHeight_, width, height);
      std::unique_ptr<unsigned char[]> fitted(
          width > 0 && height > 0 ? ResizeRGBBilinear(view_.data(), viewWidth_, viewHeight_, width, height) : nullptr);
      if (fitted) bitmap.reset(BitmapFromRGB(fitted.get(), width, height));
    } else {
      bitmap.reset(BitmapFromRGB(view_.data(), viewWidth_, viewHeight_));
    }
  }
  // A failed resize or conversion, or no picture at all, shows an empty 24-bit bitmap instead.
  if (!bitmap) bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf24bit);
  ImageView->Picture()->SetBitmap(bitmap.get());
  ImageView->Invalidate();
}

// Uses the list given (as OnThumbnailSelection passes on its notification) or else asks the strip;
// only the first selected item is shown and named.
void TfrmORMain::ShowSelectedPicture(const ORImageItems* selected) {
  ORImageItems current;
  if (!selected && strip_) current = strip_->GetSelectedItems();
  const ORImageItems& items = selected ? *selected : current;
  if (!project_ || items.empty()) {
    auto empty = std::make_unique<TBitmap>();
    empty->SetPixelFormat(pf24bit);
    ImageView->Picture()->SetBitmap(empty.get());
    ImageView->Invalidate();
    LabelName->SetCaption("");
    return;
  }
  LabelName->SetCaption(items.front()->GetName());
  // A picture that cannot be read still gets its name, over an empty view.
  if (FetchPicture(items.front()->GetImageId()) < 0) viewWidth_ = viewHeight_ = 0;
  ShowFetchedPicture();
}

// view_ is reused for each picture in turn, so after the loop it holds the last one fetched;
// ShowSelectedPicture then fetches the selected one again. Callers check strip_ first, since it is
// used here unchecked.
void TfrmORMain::RedrawPictures(const std::vector<int>& ids) {
  for (int id : ids)
    if (FetchPicture(id) >= 0) strip_->UpdateThumbnail(id, view_.data(), viewWidth_, viewHeight_);
  ShowSelectedPicture();
  strip_->RepaintThumbnails();
  ImageView->Repaint();
}

void TfrmORMain::ButtonAddImageClick(TObject*) {
  if (!project_ || !strip_) return;
  String setting = "StandardORInitialDir";
  // Each kind of project keeps its own last folder: standard, fisheye full-frame, or other
  // fisheye. An empty setting leaves the dialog's folder as it was.
  if (!dynamic_cast<StandardORStitchingProject*>(project_)) {
    auto* sigma = dynamic_cast<SigmaORStitchingProject*>(project_);
    setting = sigma && sigma->IsFullFrame() ? "SigmaRectangularInitialDir" : "SigmaInitialDir";
  }
  const String folder = ReadSettingString(kStitcherSettingsKey, setting, "");
  if (!folder.empty()) {
    OpenPictureDialog->SetFileName("");
    OpenPictureDialog->Files()->Clear();
    OpenPictureDialog->SetInitialDir(folder);
  }
  if (!OpenPictureDialog->Execute()) return;
  // The folder of the chosen file becomes the one the dialog opens in next time.
  WriteSettingString(kStitcherSettingsKey, setting, FolderOfFile(OpenPictureDialog->FileName()));
  TStringList files;
  for (int i = 0; i < OpenPictureDialog->Files()->Count(); ++i) files.Add(OpenPictureDialog->Files()->Strings(i));
  // The chosen files are sorted before the strip adds them.
  files.Sort();
  strip_->AddImages(&files);
}

void TfrmORMain::ButtonRemoveImageClick(TObject*) {
  if (!project_ || !strip_) return;
  const ORImageItems selected = strip_->GetSelectedItems();
  // Removing every picture is refused with message 50502, so at least one picture always stays; an
  // empty selection passes on an empty list.
  if (static_cast<int>(selected.size()) < project_->GetImageCount())
    strip_->RemoveItems(selected);
  else
    frmMessageBox->ShowMessage(this, LoadMessageText(50502));
  ShowSelectedPicture();
}

void TfrmORMain::ButtonRotate2Click(TObject*) {
  if (!strip_) return;
  strip_->RotateQuarterTurn();
  ShowSelectedPicture();
}

void TfrmORMain::ButtonInvertX2Click(TObject*) {
  if (!strip_) return;
  strip_->FlipHorizontal();
  ShowSelectedPicture();
}

void TfrmORMain::ButtonSortClick(TObject*) {
  if (!strip_) return;
  strip_->SortByName(ascending_);
  ShowSelectedPicture();
}

void TfrmORMain::ButtonChangeSortClick(TObject*) {
  // Inverting the order sorts again at once, in the new direction.
  ascending_ = !ascending_;
  ButtonSortClick(ButtonSort);
}

// --- colours ------------------------------------------------------------------

std::map<int, TfrmORMain::ColorSet> TfrmORMain::TakeColors() const {
  std::map<int, ColorSet> colors;
  if (!project_) return colors;
  for (int i = 0; i < project_->GetImageCount(); ++i) {
    ColorSet& set = colors[project_->GetImageId(i)];
    for (int k = 0; k < 4; ++k) set[k] = project_->GetColorParameter(i, k);
  }
  return colors;
}

void TfrmORMain::OnThumbnailSelection(const ORImageItems& selected) {
  if (!selected.empty() && project_) {
    SetButton(ButtonRemoveImage, true);
    SetButton(ButtonReset, true);
    selectionColors_ = TakeColors();
    // Starting at 1, the minima below give the smallest value and the smallest gap to 1 among the
    // selected pictures; pictures missing from the snapshot are skipped.
    lowest_ = {1, 1, 1, 1};
    headroom_ = {1, 1, 1, 1};
    for (const ORImageItem* item : selected) {
      const auto it = selectionColors_.find(item->GetImageId());
      if (it == selectionColors_.end()) continue;
      for (int k = 0; k < 4; ++k) {
        lowest_[k] = std::min(lowest_[k], it->second[k]);
        headroom_[k] = std::min(headroom_[k], 1 - it->second[k]);
      }
    }
    for (int i = 0; i < 4; ++i) {
      const int k = kSliderParameter[i];
      Sliders[i]->SetEnabled(true);
      Sliders[i]->SetPosition(ColorSliderPosition(lowest_[k], headroom_[k]));
    }
  } else {
    SetButton(ButtonRemoveImage, false);
    SetButton(ButtonReset, false);
    Application->ProcessMessages();
    SetSlidersIdle();
  }
  // Pending messages are handled before the large view is redrawn.
  Application->ProcessMessages();
  ShowSelectedPicture(&selected);
}

// Each selected picture is shifted from its value when the selection was made (selectionColors_),
// not its current one, so repeated slider moves do not add up; a picture missing from that
// snapshot starts from its current value. Parameters outside 0 to 3 are ignored.
void TfrmORMain::ApplySliderPosition(int parameter, int position) {
  if (!strip_ || parameter < 0 || parameter > 3) return;
  const ORImageItems selected = strip_->GetSelectedItems();
  if (selected.empty()) {
    SetSlidersIdle();
    return;
  }
  TBusyCursor busy;
  std::vector<int> ids;
  for (const ORImageItem* item : selected) {
    const int id = item->GetImageId();
    const int at = PositionOf(id);
    if (at < 0) continue;
    const auto it = selectionColors_.find(id);
    const double before =
        it != selectionColors_.end() ? it->second[parameter] : project_->GetColorParameter(at, parameter);
    project_->SetColorParameter(at, parameter,
                                ShiftedColorParameter(position, lowest_[parameter], headroom_[parameter], before));
    ids.push_back(id);
  }
  RedrawPictures(ids);
}

void TfrmORMain::SliderMouseUp(TObject* Sender, TMouseButton, TShiftState, int, int) {
  for (int i = 0; i < 4; ++i)
    if (Sender == Sliders[i]) ApplySliderPosition(kSliderParameter[i], Sliders[i]->Position());
}

void TfrmORMain::SliderKeyUp(TObject* Sender, WORD& Key, TShiftState Shift) {
  // Arrow keys move the slider, so their release counts as a mouse release.
  if (Key == VK_LEFT || Key == VK_RIGHT) SliderMouseUp(Sender, mbLeft, Shift, 0, 0);
}

void TfrmORMain::ButtonAdjustColorsClick(TObject*) {
  if (!strip_) return;
  ShowPanel(true);
  // Dragging in the strip is off while colours are adjusted and comes back with Cancel or
  // Continue.
  strip_->SetDragEnabled(false);
  // Cancel restores this snapshot.
  cancelColors_ = TakeColors();
  OnThumbnailSelection(strip_->GetSelectedItems());
}

void TfrmORMain::ButtonResetClick(TObject*) {
  if (!strip_) return;
  const ORImageItems selected = strip_->GetSelectedItems();
  if (selected.empty()) return;
  TBusyCursor busy;
  std::vector<int> ids;
  for (const ORImageItem* item : selected) {
    const int position = PositionOf(item->GetImageId());
    if (position < 0) continue;
    // Each of the four parameters returns to 0.5, the value whose slider position is the middle.
    for (int k = 0; k < 4; ++k) project_->SetColorParameter(position, k, 0.5);
    ids.push_back(item->GetImageId());
  }
  for (auto* slider : Sliders) slider->SetPosition(50);
  RedrawPictures(ids);
}

void TfrmORMain::ButtonCancelColorClick(TObject*) {
  if (!strip_) return;
  ShowPanel(false);
  strip_->SetDragEnabled(true);
  std::vector<int> ids;
  // Pictures missing from the snapshot keep their values; every picture is still redrawn.
  for (int i = 0; i < project_->GetImageCount(); ++i) {
    const int id = project_->GetImageId(i);
    const auto it = cancelColors_.find(id);
    if (it != cancelColors_.end())
      for (int k = 0; k < 4; ++k) project_->SetColorParameter(i, k, it->second[k]);
    ids.push_back(id);
  }
  RedrawPictures(ids);
}

// Continue keeps the adjusted colours, and only the normal panel and dragging come back.
void TfrmORMain::ButtonNextColorClick(TObject*) {
  if (!strip_) return;
  ShowPanel(false);
  strip_->SetDragEnabled(true);
}
