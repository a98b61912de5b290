/*
 * Lets the user place the lens ring on an annular picture and previews the unwrapped panorama.
 * Execute takes the project over, copies its first picture's RGB pixels, detects the ring when the
 * project has none, and builds a CircleSelector over those pixels. The selector's circle and angle
 * callbacks write back into the project's donut and call Render. Render unwraps the picture into a
 * strip fitted to the preview image, applies the project's flips, shows it, crops its rows and
 * rebuilds the viewer, whose input is hooked only while a viewer exists. Continue and Back hand
 * the project on; Cancel or closing asks first and then deletes it.
 */
#include "frmOSCircleSelection.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "HoldingProject.h"
#include "ShotViewsForm.h"
#include "core/project/MessageTexts.h"
#include "core/project/OSStitchingProject.h"
#include "frmHelp.h"
#include "frmMessageBox.h"
#include "frmOSMain.h"
#include "frmStitchingProgress.h"
#include "frmStitchingSelection.h"
#include "imagefiles/ImageProcessing.h"
#include "stitcherRyn.h"
#include "views/CircleSelector.h"

using namespace ryn::stitcher;
using namespace ryn::imagefiles;

TfrmOSCircleSelection* frmOSCircleSelection = nullptr;

namespace {

constexpr int kTopHeight = 152;
constexpr int kBottomHeight = 84;
constexpr int kRightWidth = 344;
constexpr int kViewerWidth = 320;
constexpr int kViewerHeight = 240;
constexpr double kDegree = 3.14159265358979323846 / 180.0;

// The viewer is outside code: whatever it throws while it follows the input
// must not end the window.
template <class F>
void Guarded(F call) {
  try {
    call();
  } catch (...) {
  }
}

}  // namespace

AnnularOptic AnnularOpticOf(int opticType) {
  // Indexed by optic type; types out of range take the nearest end of the table, so 9 gives entry
  // 5 and -1 gives entry 0.
  static constexpr AnnularOptic kOptics[] = {{132, -22}, {135, -22.5}, {130, -15}, {69, 14}, {106, -35}, {84, -26.5}};
  return kOptics[std::clamp(opticType, 0, 5)];
}

AnnularView AnnularViewOf(const AnnularOptic& optic, int first, int last, int width, int height, bool flipVertical) {
  AnnularView view;
  // One strip column spans 360/width degrees and rows use the same scale: rows 100 to 199 of a
  // 1800-wide strip cover 100 * 360 / 1800 = 20 degrees.
  view.verticalFov = (last - first + 1) * 360.0 / width;
  const double top = optic.verticalFov * 0.5 + optic.centreElevation;
  // The pitch is the optic's top edge, minus the angle of the rows above the crop, minus half the
  // crop: an optic of 100 degrees centred at -10 has its top at 40, so with the rows above
  // spanning 20 degrees and a 20-degree crop the pitch is 40 - 20 - 10 = 10.
  view.pitch = top - first * 360.0 / width - view.verticalFov * 0.5;
  view.first = first;
  view.last = last;
  // A vertically flipped strip mirrors the row range: in a strip 400 high, rows 100 to 199 become
  // 200 to 299, and the pitch changes sign.
  if (flipVertical) {
    view.pitch = -view.pitch;
    view.first = height - last - 1;
    view.last = height - first - 1;
  }
  return view;
}

PreviewFovLimits AnnularViewerLimits(double verticalFov, int panelWidth, int panelHeight) {
  // A panel with no height falls back to 4:3.
  const double aspect = panelHeight > 0 ? static_cast<double>(panelWidth) / panelHeight : 4.0 / 3.0;
  // Converts a vertical angle into the horizontal one at this aspect by scaling its half-angle
  // tangent: at 4:3, 90 degrees vertical gives 2 * atan(4/3), about 106.3 degrees horizontal.
  auto horizontal = [aspect](double v) { return 2.0 * std::atan(std::tan(v / 2.0 * kDegree) * aspect) / kDegree; };
  const double minimum = horizontal(5);
  double maximum = horizontal(std::fmin(verticalFov - 2.0, 110.0));
  // A strip lower than 7 degrees would give an empty range, which the viewer
  // refuses: the largest view is then the smallest.
  if (!(maximum >= minimum)) maximum = minimum;
  // The viewer opens at the width of a 90-degree vertical view, or at the largest allowed when
  // that is smaller.
  const double start = std::fmin(horizontal(90), maximum);
  return {static_cast<float>(start), static_cast<float>(minimum), static_cast<float>(maximum),
          static_cast<float>(horizontal(1))};
}

TfrmOSCircleSelection::TfrmOSCircleSelection(TComponent* AOwner)
    : TSkinnedFormRyn(AOwner, "frmOSCircleSelection", "  Kelvora Stitcher", Bounds(0, 0, 800, 580),
                      sfMinimize | sfMaximize | sfResizeable | sfMinimizeApp) {
  Frame()->SetMinWidthRyn(800);
  Frame()->SetMinHeightRyn(580);
  Client()->SetColor(clBlack);
  OnCloseQuery = Method(this, &TfrmOSCircleSelection::FormCloseQuery);
  OnClose = Method(this, &TfrmOSCircleSelection::FormClose);
  BuildTop();
  BuildBottom();
  BuildRight();
  // The selector panel takes the space the top, bottom and right panels leave.
  PanelCircleSelector = Place(new TKeyPanel(this), Client(), alClient);
  PanelCircleSelector->SetName("PanelCircleSelector");
  PanelCircleSelector->SetBevelOuter(bvNone);
  PanelCircleSelector->SetColor(clBlack);
}

TfrmOSCircleSelection::~TfrmOSCircleSelection() {
  // The selector goes first because it was built over pixels_, and the viewer is dropped before
  // the project is deleted.
  selector_.reset();
  DropViewer();
  DeleteStitchingProject(project_);
}

void TfrmOSCircleSelection::BuildTop() {
  PanelTop = Place(new TPanel(this), Client(), alTop, kTopHeight);
  PanelTop->SetName("PanelTop");
  PanelTop->SetBevelOuter(bvNone);
  PanelTop->SetColor(clBlack);
  ImagePreview = Make<TImage>(this, PanelTop, "ImagePreview", 0, 4, 779, 144);
  ImagePreview->SetCenter(true);
  PanelTop->OnResize = Method(this, &TfrmOSCircleSelection::PanelTopResize);
  PanelTopResize(PanelTop);
}

// Keeps the preview at its own size and centres it in the top panel.
void TfrmOSCircleSelection::PanelTopResize(TObject*) {
  ImagePreview->SetBounds((PanelTop->Width() - ImagePreview->Width()) / 2,
                          (PanelTop->Height() - ImagePreview->Height()) / 2, ImagePreview->Width(),
                          ImagePreview->Height());
}

void TfrmOSCircleSelection::BuildRight() {
  PanelRight = Place(new TPanel(this), Client(), alRight, kRightWidth);
  PanelRight->SetName("PanelRight");
  PanelRight->SetBevelOuter(bvNone);
  PanelRight->SetColor(clBlack);
  PanelViewerFrame = Make<TPanel>(this, PanelRight, "PanelViewerFrame", 10, 20, kViewerWidth + 4, kViewerHeight + 4);
  PanelViewerFrame->SetBevelOuter(bvNone);
  PanelViewerFrame->SetColor(skins::colour::kAccent);
  PanelViewer = Make<TKeyPanel>(this, PanelViewerFrame, "PanelViewer", 2, 2, kViewerWidth, kViewerHeight);
  PanelViewer->SetBevelOuter(bvNone);
  PanelViewer->SetColor(clBlack);
  PanelViewer->SetCursor(crSizeAll);
  LabelNote = MakeFixedLabel(this, PanelRight, "LabelNote", 10, 272, kViewerWidth + 4, 36);
  LabelNote->SetWordWrap(true);
  LabelNote->SetTransparent(true);
  LabelNote->Font()->SetName("Arial");
  LabelNote->Font()->SetHeight(-11);
  LabelNote->Font()->SetColor(skins::colour::kLabel);
  LabelNote->SetCaption("Note: the image quality shown is not the actual one, this is a preview");
}

void TfrmOSCircleSelection::BuildBottom() {
  PanelBottom = Place(new TPanel(this), Client(), alBottom, kBottomHeight);
  PanelBottom->SetName("PanelBottom");
  PanelBottom->SetBevelOuter(bvNone);
  PanelBottom->SetColor(skins::colour::kPanel);
  auto button = [this](const char* name, const char* picture, const char* caption, const char* hint, int left,
                       bool right) {
    auto* b = Make<TImageButtonRyn>(this, PanelBottom, name, left + 6, 8, 44, 44);
    b->SetAutoSize(true);
    b->SetStateImage(skins::picture(picture).get());
    b->SetHint(hint);
    // A button without a caption, such as Help, gets no label.
    TLabel* label = caption ? MakeButtonCaption(this, PanelBottom, caption, left - 10, 56, 76) : nullptr;
    // The way-on buttons stay at the right edge when the window grows.
    if (right) {
      b->SetAnchors(akTop | akRight);
      if (label) label->SetAnchors(akTop | akRight);
    }
    return std::make_pair(b, label);
  };
  ButtonInvertX = button("ButtonInvertX", "button/flip-horizontal", "Flip Hor.", "Flip panorama horizontally", 14,
                         false).first;
  ButtonInvertX->OnClick = Method(this, &TfrmOSCircleSelection::ButtonInvertXClick);
  ButtonInvertY = button("ButtonInvertY", "button/flip-vertical", "Flip Vert.", "Flip panorama vertically", 84,
                         false).first;
  ButtonInvertY->OnClick = Method(this, &TfrmOSCircleSelection::ButtonInvertYClick);
  auto back = button("ButtonBack", "button/back", "Back", "Go back", 500, true);
  ButtonBack = back.first;
  ButtonBack->OnClick = Method(this, &TfrmOSCircleSelection::ButtonBackClick);
  // The window is shown without Back: the run starts from here or nowhere.
  ButtonBack->Hide();
  back.second->Hide();
  ButtonCancel = button("ButtonCancel", "button/cancel", "Cancel", "Cancel stitching", 570, true).first;
  ButtonCancel->OnClick = Method(this, &TfrmOSCircleSelection::ButtonCancelClick);
  ButtonNext = button("ButtonNext", "button/next", "Continue", "Continue", 640, true).first;
  ButtonNext->OnClick = Method(this, &TfrmOSCircleSelection::ButtonNextClick);
  ButtonHelp = button("ButtonHelp", "button/help", nullptr, "Show help", 720, true).first;
  // Help has no caption beneath it and sits lower in the bar.
  ButtonHelp->SetTop(14);
  ButtonHelp->OnClick = Method(this, &TfrmOSCircleSelection::ButtonHelpClick);
}

// Clears the viewer library's stored states and sets its largest window to the screen size.
void TfrmOSCircleSelection::ResetViewerProcess() {
  CurrentPanoViewerLibrary().clearStates();
  CurrentPanoViewerLibrary().maxWindowSize(Screen->Width(), Screen->Height());
}

void TfrmOSCircleSelection::Execute(OSStitchingProject* project) {
  TBusyCursor busy;
  // A different project held before is deleted; handing in the same one again keeps it.
  if (project_ && project_ != project) DeleteStitchingProject(project_);
  ReleaseWindowState();
  project_ = project;
  // With no project the window is left unshown and empty.
  if (!project_) return;
  width_ = project_->GetWidth();
  height_ = project_->GetHeight();
  opticType_ = project_->GetOpticType();
  optic_ = AnnularOpticOf(opticType_);
  ShowHoldingProject(this, [this] {
    std::unique_ptr<unsigned char[]> pixels(project_->GetImageRGB(0, nullptr));
    // Copies width * height * 3 bytes, then frees the project's buffer at once; a null result
    // leaves pixels_ empty.
    if (pixels) pixels_.assign(pixels.get(), pixels.get() + static_cast<size_t>(width_) * height_ * 3);
    pixels.reset();
    // Without its picture there is nothing to search, show or place.
    if (!project_->HasDonut() && !pixels_.empty()) {
      const SelectorCircle found = DetectLensCircle(pixels_.data(), width_, height_, 300, false);
      // A detected ring starts at angle 0.
      project_->SetDonut(found.centerX, found.centerY, found.radius, 0);
    }
    ResetViewerProcess();
    // The selector before the views of the ring: a view that could not be
    // made is made again by the next move of the ring.
    if (!pixels_.empty()) {
      SelectorCircle circle;
      double angle = 0;
      project_->GetDonut(&circle.centerX, &circle.centerY, &circle.radius, &angle);
      // The selector gets pixels_'s buffer, so pixels_ must not be cleared or reallocated while
      // the selector lives.
      selector_ = std::make_unique<CircleSelector_CS>(PanelCircleSelector, pixels_.data(), width_, height_, &circle,
                                                      angle, true);
      // Static callbacks reach this window through the user pointer.
      selector_->OnCircleChange = &TfrmOSCircleSelection::SelectorCircleChanged;
      selector_->CircleChangeUser = this;
      selector_->OnAngleChange = &TfrmOSCircleSelection::SelectorAngleChanged;
      selector_->AngleChangeUser = this;
    }
    Render();
    if (frmStitchingSelection) frmStitchingSelection->PlaceWizardForm(Frame());
    Show();
  });
}

void TfrmOSCircleSelection::SelectorCircleChanged(void* user, SelectorCircle circle) {
  auto* self = static_cast<TfrmOSCircleSelection*>(user);
  if (!self->project_) return;
  double angle = 0;
  // Only the circle changes; the stored angle is read back and kept.
  self->project_->GetDonut(nullptr, nullptr, nullptr, &angle);
  self->project_->SetDonut(circle.centerX, circle.centerY, circle.radius, angle);
  self->Render();
}

void TfrmOSCircleSelection::SelectorAngleChanged(void* user, double degrees) {
  auto* self = static_cast<TfrmOSCircleSelection*>(user);
  if (!self->project_) return;
  double cx = 0, cy = 0, r = 0;
  // Only the angle changes; the stored centre and radius are kept.
  self->project_->GetDonut(&cx, &cy, &r, nullptr);
  self->project_->SetDonut(cx, cy, r, degrees);
  self->Render();
}

void TfrmOSCircleSelection::Render() {
  if (!project_ || pixels_.empty()) return;
  double cx = 0, cy = 0, r = 0, angle = 0;
  project_->GetDonut(&cx, &cy, &r, &angle);
  TBusyCursor busy;
  int panoW = 0, panoH = 0;
  // This first call has no output buffer and only reports the unwrapped size.
  unwrap_STCRyn(opticType_, pixels_.data(), width_, height_, cx, cy, r, angle, nullptr, &panoW, &panoH, nullptr,
                nullptr, nullptr);
  int w = 0, h = 0;
  // w and h become the panorama size scaled to fit inside the preview image.
  FitSizeInside(ImagePreview->Width(), ImagePreview->Height(), panoW, panoH, w, h);
  // The old viewer is dropped on every render, including when nothing fits.
  DropViewer();
  // A ring giving no size clears the preview, leaving no viewer and no input hooked.
  if (w <= 0 || h <= 0) {
    ImagePreview->Picture()->SetBitmap(nullptr);
    return;
  }
  std::vector<unsigned char> strip(static_cast<size_t>(w) * h * 3, 0);
  // The second call unwraps at the fitted size into the zeroed buffer.
  unwrap_STCRyn(opticType_, pixels_.data(), width_, height_, cx, cy, r, angle, strip.data(), &w, &h, nullptr,
                nullptr, nullptr);
  const size_t rowBytes = static_cast<size_t>(w) * 3;
  if (project_->GetFlipHorizontal())
    for (int y = 0; y < h; ++y) {
      unsigned char* row = &strip[y * rowBytes];
      // Swaps RGB triples from both ends inward: for w = 5 it swaps columns 0 and 4 and 1 and 3,
      // and column 2 stays.
      for (int a = 0, b = w - 1; a < b; ++a, --b) std::swap_ranges(row + 3 * a, row + 3 * a + 3, row + 3 * b);
    }
  if (project_->GetFlipVertical())
    for (int a = 0, b = h - 1; a < b; ++a, --b)
      std::swap_ranges(&strip[a * rowBytes], &strip[a * rowBytes] + rowBytes, &strip[b * rowBytes]);
  std::unique_ptr<TBitmap> bitmap(BitmapFromRGB(strip.data(), w, h));
  ImagePreview->Picture()->SetBitmap(bitmap.get());
  ImagePreview->Refresh();

  // Without a crop from the library the whole strip is used.
  int first = 0, last = h - 1;
  getVerticalCrop_STCRyn(opticType_, strip.data(), w, h, 1, &first, &last);
  // Rows outside the strip would hand the viewer memory that is not there.
  first = std::clamp(first, 0, h - 1);
  last = std::clamp(last, first, h - 1);
  // The crop rows are measured on the flipped strip, so the flag tells AnnularViewOf to mirror
  // them back.
  view_ = AnnularViewOf(optic_, first, last, w, h, project_->GetFlipVertical());
  const PreviewFovLimits limits = AnnularViewerLimits(view_.verticalFov, PanelViewer->Width(), PanelViewer->Height());
  const PanoViewerLibrary& lib = CurrentPanoViewerLibrary();
  // The viewer gets the crop's row count, the strip width, a full 360-degree turn, the strip's
  // vertical angle and pitch, and the strip starting at the crop's first row.
  viewer_ = lib.newViewer(0, 0, view_.last - view_.first + 1, w, 0, 360.0f, static_cast<float>(view_.verticalFov),
                          static_cast<float>(view_.pitch), limits.start, limits.minimum, limits.maximum, limits.unit,
                          &strip[view_.first * rowBytes], 1, PanelViewer->Handle(), viewerBlock_);
  // If no viewer could be made, input stays unhooked, so the handlers never run without one.
  if (!viewer_) return;
  lib.frameRate(viewer_, 40);
  lib.dragH(viewer_, 6.0f);
  lib.dragV(viewer_, 6.0f);
  lib.playH(viewer_, 0.2f);
  lib.playV(viewer_, 0.2f);
  HookViewerInput(true);
}

void TfrmOSCircleSelection::DropViewer() {
  // Input is unhooked first, so no event reaches a viewer being deleted.
  HookViewerInput(false);
  if (!viewer_) return;
  CurrentPanoViewerLibrary().deleteViewer(viewer_);
  viewer_ = nullptr;
}

void TfrmOSCircleSelection::HookViewerInput(bool hook) {
  if (hook) {
    PanelViewer->OnMouseDown = Method(this, &TfrmOSCircleSelection::PanelViewerMouseDown);
    PanelViewer->OnMouseMove = Method(this, &TfrmOSCircleSelection::PanelViewerMouseMove);
    PanelViewer->OnMouseUp = Method(this, &TfrmOSCircleSelection::PanelViewerMouseUp);
    PanelViewer->OnKeyDown = Method(this, &TfrmOSCircleSelection::PanelViewerKeyDown);
    PanelViewer->OnKeyUp = Method(this, &TfrmOSCircleSelection::PanelViewerKeyUp);
  } else {
    PanelViewer->OnMouseDown = nullptr;
    PanelViewer->OnMouseMove = nullptr;
    PanelViewer->OnMouseUp = nullptr;
    PanelViewer->OnKeyDown = nullptr;
    PanelViewer->OnKeyUp = nullptr;
  }
}

void TfrmOSCircleSelection::PanelViewerMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  // Focus on the panel lets its key events reach the viewer; only the left button drags.
  PanelViewer->SetFocus();
  if (Button != mbLeft) return;
  Guarded([&] { CurrentPanoViewerLibrary().mouseDown(viewer_, 1, X, Y); });
}

void TfrmOSCircleSelection::PanelViewerMouseMove(TObject*, TShiftState, int X, int Y) {
  Guarded([&] { CurrentPanoViewerLibrary().mouseMove(viewer_, X, Y); });
}

void TfrmOSCircleSelection::PanelViewerMouseUp(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  if (Button != mbLeft) return;
  Guarded([&] { CurrentPanoViewerLibrary().mouseUp(viewer_, 1, X, Y); });
}

void TfrmOSCircleSelection::PanelViewerKeyDown(TObject*, WORD& Key, TShiftState) {
  Guarded([&] { CurrentPanoViewerLibrary().keyDown(viewer_, Key); });
}

void TfrmOSCircleSelection::PanelViewerKeyUp(TObject*, WORD& Key, TShiftState) {
  Guarded([&] { CurrentPanoViewerLibrary().keyUp(viewer_, Key); });
}

void TfrmOSCircleSelection::ButtonInvertXClick(TObject*) {
  if (!project_) return;
  // The flip is stored in the project, and Render applies it to both the preview and the viewer.
  project_->ToggleFlipHorizontal();
  Render();
}

void TfrmOSCircleSelection::ButtonInvertYClick(TObject*) {
  if (!project_) return;
  project_->ToggleFlipVertical();
  Render();
}

void TfrmOSCircleSelection::StoreBounds() {
  if (frmStitchingSelection) frmStitchingSelection->StoreWizardBounds(Frame());
}

// project_ is cleared before Close, so the close query neither asks nor deletes a project that
// another window now holds.
void TfrmOSCircleSelection::HandOver() {
  project_ = nullptr;
  Close();
}

void TfrmOSCircleSelection::ButtonNextClick(TObject*) {
  StoreBounds();
  // The project is handed on only when the progress window accepts it; otherwise this window stays
  // open with the project.
  if (project_ && frmStitchingProgress->Execute(project_, true, true)) HandOver();
}

void TfrmOSCircleSelection::ButtonBackClick(TObject*) {
  StoreBounds();
  if (!project_) return;
  // Back reopens the main window with this project; Back is hidden when the window is built.
  frmOSMain->Execute(project_);
  HandOver();
}

void TfrmOSCircleSelection::ButtonCancelClick(TObject*) {
  StoreBounds();
  // Closing runs FormCloseQuery, which asks before deleting the project.
  Close();
}

void TfrmOSCircleSelection::ButtonHelpClick(TObject*) { frmHelp->ShowTopic(13, 0); }

void TfrmOSCircleSelection::FormCloseQuery(TObject*, bool& CanClose) {
  StoreBounds();
  // With no project left, the window closes without asking.
  if (!project_) return;
  CanClose = ConfirmCancelStitching(this);
  if (!CanClose) return;
  // The project is deleted only after the user confirmed.
  DeleteStitchingProject(project_);
  project_ = nullptr;
}

void TfrmOSCircleSelection::ReleaseWindowState() {
  // The selector is reset before the pixels it was built over are cleared; shrink_to_fit gives
  // their memory back.
  selector_.reset();
  pixels_.clear();
  pixels_.shrink_to_fit();
  DropViewer();
}

void TfrmOSCircleSelection::FormClose(TObject*, TCloseAction&) {
  // On close the window's state is released and the viewer library is reset for the next run.
  ReleaseWindowState();
  ResetViewerProcess();
}
