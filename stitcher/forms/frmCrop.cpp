/*
 * Shows a stitched panorama, lets the user drag a dashed outline to crop it, and moves the wizard
 * on to preview, caps, manual adjustment, the previous step or saving. Execute takes the project
 * and the pixel buffer and may start an in-window stitching thread whose progress panel covers the
 * buttons until RunFinish puts in its result. Zoom makes a scaled view, display_, and a darkened
 * twin, shade_; each SetCrop* call swaps bands between them so that the area outside the crop
 * shows dark, and Redraw copies the visible part of display_ into the Image bitmap at the scroll
 * offsets. crop_ is in panorama pixels and goes into the project as fractions on every change.
 * Before a modal step the three buffers are parked in the working folder and restored afterwards.
 */
#include "frmCrop.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "CapsBand.h"
#include "ParkedPicture.h"
#include "StepMemory.h"
#include "core/project/FEStitchingProject.h"
#include "core/project/MessageTexts.h"
#include "core/project/ORStitchingProject.h"
#include "core/project/OSStitchingProject.h"
#include "core/project/Settings.h"
#include "core/project/StitchingProject.h"
#include "core/stitching/MemoryWatch.h"
#include "core/stitching/StitchingThread.h"
#include "core/stitching/StitchingThreadFactory.h"
#include "dlgCapsSelection.h"
#include "frmCubicMain.h"
#include "frmFEAligning.h"
#include "frmFECircleSelection.h"
#include "frmHelp.h"
#include "frmMessageBox.h"
#include "frmORMain.h"
#include "frmOSCircleSelection.h"
#include "frmPointsSelection.h"
#include "frmPreview.h"
#include "frmSavePanorama.h"
#include "frmSigmaCircleSelection.h"
#include "frmStandardORAligning.h"
#include "frmStitchingSelection.h"
#include "imagefiles/ImageProcessing.h"

using namespace ryn::stitcher;
using namespace ryn::imagefiles;

TfrmCrop* frmCrop = nullptr;

namespace {

constexpr TColor kScrollBarColour = static_cast<TColor>(5718065);
// Fills both the progress bar and the track parts of the scroll bars.
constexpr TColor kTrackColour = static_cast<TColor>(8810588);
// Room that PanelClientResize takes from the view for each scroll bar it shows.
constexpr int kBarThickness = 16;
// How near an edge of the outline the mouse grabs it.
constexpr int kGrip = 8;
// The picture's margin in the view.
constexpr int kMargin = 10;
// Both bottom panels have this height, so they can replace each other in place.
constexpr int kBottomHeight = 100;
// At 75 pixels the Edit button, placed at 90 on PanelLeft, lies outside the panel; at 147 both
// Preview (at 18) and Edit show.
constexpr int kPanelLeftNarrow = 75;
constexpr int kPanelLeftWide = 147;

const char* const kKeptInMemory =
    "The working folder could not take the panorama while the next window is open, so it stays in memory.";
const char* const kLostParkedResult =
    "The panorama could not be read back from the working folder; it is shown again as stitched.";

}  // namespace

TfrmCrop::TfrmCrop(TComponent* AOwner)
    : TSkinnedFormRyn(AOwner, "frmCrop", "  Kelvora Stitcher", Bounds(0, 0, 800, 580),
                      sfMinimize | sfMaximize | sfResizeable | sfMinimizeApp) {
  // The least size equals the starting size of 800 by 580.
  Frame()->SetMinWidthRyn(800);
  Frame()->SetMinHeightRyn(580);
  Client()->SetColor(skins::colour::kPanel);
  OnCloseQuery = Method(this, &TfrmCrop::FormCloseQuery);
  OnHide = Method(this, &TfrmCrop::FormHide);
  // The thread factory is a member, so StartRun uses whichever factory is set on it; it refuses to
  // start when none is.
  ThreadFactory = ryn::stitcher::CreateStitchingThread;
  BuildBottom();
  BuildProgress();
  // The view is built last because it is aligned to the client area and takes what the two bottom
  // panels leave.
  BuildView();
}

TfrmCrop::~TfrmCrop() {
  // A run still going (the program ended under it) stops and is joined
  // before the project it works on goes; it calls nothing of this window.
  if (run_) run_->StopAndJoin();
  run_ = nullptr;
  DeleteStitchingProject(project_);
}

// ---------------------------------------------------------------- building

TImageButtonRyn* TfrmCrop::MakeButton(TPanel* panel, const String& name, const char* picture, const String& hint,
                                      const String& caption, int left, void (TfrmCrop::*click)(TObject*),
                                      TLabel** label) {
  // The caption is 76 wide and starts 16 left of the 44-wide button, so both centres fall at left
  // + 22. Callers that pass label get the caption back to grey it when the button is disabled.
  auto* button = Make<TImageButtonRyn>(this, panel, name, left, 12, 44, 44);
  button->SetAutoSize(true);
  button->SetStateImage(skins::picture(picture).get());
  button->SetHint(hint);
  button->OnClick = Method(this, click);
  TLabel* text = MakeButtonCaption(this, panel, caption, left - 16, 58, 76);
  if (label) *label = text;
  return button;
}

void TfrmCrop::BuildBottom() {
  PanelBottom = Make<TPanel>(this, Client(), "PanelBottom", 0, 0, Client()->Width(), kBottomHeight);
  PanelBottom->SetAlign(alBottom);
  PanelBottom->SetBevelOuter(bvNone);
  PanelBottom->SetColor(skins::colour::kPanel);

  auto panel = [this](const String& name, TAlign align, int width) {
    auto* p = Make<TPanel>(this, PanelBottom, name, 0, 0, width, kBottomHeight);
    p->SetAlign(align);
    p->SetBevelOuter(bvNone);
    p->SetColor(skins::colour::kPanel);
    return p;
  };
  // Made first: a panel being aligned goes before the others of its side,
  // so PanelLeft, made after it, lies at the far left.
  PanelLeft2 = panel("PanelLeft2", alLeft, 288);
  ButtonCaps = MakeButton(PanelLeft2, "ButtonCaps", "button/caps", "Add/Remove tripod and ceiling caps", "Caps", 18,
                          &TfrmCrop::ButtonCapsClick);
  ButtonZoomIn = MakeButton(PanelLeft2, "ButtonZoomIn", "button/zoom-in", "Zoom in", "Zoom in", 90,
                            &TfrmCrop::ButtonZoomInClick, &LabelZoomIn);
  ButtonZoomOut = MakeButton(PanelLeft2, "ButtonZoomOut", "button/zoom-out", "Zoom out", "Zoom out", 162,
                             &TfrmCrop::ButtonZoomOutClick, &LabelZoomOut);
  ButtonFit = MakeButton(PanelLeft2, "ButtonFit", "button/fit", "Fit to window", "Fit", 234,
                         &TfrmCrop::ButtonFitClick, &LabelFit);
  // Its width is switched between narrow and wide in Execute.
  PanelLeft = panel("PanelLeft", alLeft, kPanelLeftWide);
  ButtonPreview = MakeButton(PanelLeft, "ButtonPreview", "button/preview", "Show panorama preview", "Preview", 18,
                             &TfrmCrop::ButtonPreviewClick);
  ButtonEdit = MakeButton(PanelLeft, "ButtonEdit", "button/edit", "Perform manual adjustments", "Edit", 90,
                          &TfrmCrop::ButtonEditClick);
  PanelRight = panel("PanelRight", alRight, 222);
  ButtonBack = MakeButton(PanelRight, "ButtonBack", "button/back", "Go back", "Back", 18, &TfrmCrop::ButtonBackClick);
  ButtonCancel = MakeButton(PanelRight, "ButtonCancel", "button/cancel", "Cancel stitching", "Cancel", 90,
                            &TfrmCrop::ButtonCancelClick, &LabelCancel);
  LabelCancel->SetName("LabelCancel");
  ButtonNext = MakeButton(PanelRight, "ButtonNext", "button/next", "Continue", "Continue", 162,
                          &TfrmCrop::ButtonNextClick);
  // Aligned to the client, it takes the width between the left and right panels; 120 is only a
  // starting width, which is why the help button is anchored to its right edge.
  PanelFOV = panel("PanelFOV", alClient, 120);
  BuildReadouts();
}

// The in-window run's panel lies where the buttons do and covers them while
// the run lasts; its own Edit button stops the run and goes to manual
// adjustment.
void TfrmCrop::BuildProgress() {
  // Starts hidden; Execute and RunFinish show either this panel or PanelBottom, never both.
  PanelBottomProgress = Make<TPanel>(this, Client(), "PanelBottomProgress", 0, 0, Client()->Width(), kBottomHeight);
  PanelBottomProgress->SetAlign(alBottom);
  PanelBottomProgress->SetBevelOuter(bvNone);
  PanelBottomProgress->SetColor(skins::colour::kPanel);
  PanelBottomProgress->SetVisible(false);
  auto text = [this](const String& name, int left, int top, int width) {
    TLabel* l = MakeFixedLabel(this, PanelBottomProgress, name, left, top, width, 18);
    l->SetTransparent(true);
    l->Font()->SetName("Arial");
    l->Font()->SetHeight(-12);
    l->Font()->SetStyle(fsBold);
    l->Font()->SetColor(clWhite);
    return l;
  };
  LabelTask = text("LabelTask", 18, 8, 360);
  auto* bar = Make<TPanel>(this, PanelBottomProgress, "PanelProgressBar", 18, 28, 360, 22);
  bar->SetBevelOuter(bvLowered);
  ProgressBar = Place(new TProgressBar(this), bar, alClient);
  ProgressBar->SetName("ProgressBar");
  ProgressBar->SetBarColor(kTrackColour);
  ProgressBar->SetColor(clWhite);
  Label1 = text("Label1", 18, 58, 360);
  Label1->SetWordWrap(true);
  Label1->SetHeight(36);
  Label1->SetCaption("If the pre-stitch above doesn't look very accurate click on manual adjust");
  // Placed at 400, to the right of the 360-wide bar that starts at 18.
  ButtonEdit2 = MakeButton(PanelBottomProgress, "ButtonEdit2", "button/edit", "Perform manual adjustments", "Edit",
                           400, &TfrmCrop::ButtonEdit2Click);
}

void TfrmCrop::BuildReadouts() {
  auto label = [this](const String& name, const String& caption, int left, int top, int width) {
    TLabel* l = MakeFixedLabel(this, PanelFOV, name, left, top, width, 18);
    l->SetTransparent(true);
    l->SetCaption(caption);
    l->Font()->SetName("Arial");
    l->Font()->SetHeight(-12);
    l->Font()->SetStyle(fsBold);
    l->Font()->SetColor(clWhite);
    return l;
  };
  // At the window's least width the read-outs have 123 pixels: the help
  // button goes below them, where no read-out reaches.
  LabelHFOV = label("LabelHFOV", "HFOV:", 8, 8, 46);
  LabelVFOV = label("LabelVFOV", "VFOV:", 8, 26, 46);
  // PITCH and Lens share the third line; Execute shows PITCH only for annular projects and Lens
  // for all others.
  LabelPITCH = label("LabelPITCH", "PITCH:", 8, 44, 46);
  LabelLens = label("LabelLens", "Lens:", 8, 44, 46);
  LabelHFOVValue = label("LabelHFOVValue", "", 54, 8, 110);
  LabelVFOVValue = label("LabelVFOVValue", "", 54, 26, 110);
  LabelPITCHValue = label("LabelPITCHValue", "", 54, 44, 110);
  LabelLensValue = label("LabelLensValue", "", 54, 44, 110);
  for (TLabel* value : {LabelHFOVValue, LabelVFOVValue, LabelPITCHValue, LabelLensValue})
    value->Font()->SetColor(skins::colour::kLabel);
  // Anchored top-right so that it follows the panel's right edge as the window is resized.
  ButtonHelp = Make<TImageButtonRyn>(this, PanelFOV, "ButtonHelp", PanelFOV->Width() - 38, 64, 32, 32);
  ButtonHelp->SetAutoSize(true);
  ButtonHelp->SetAnchors(akTop | akRight);
  ButtonHelp->SetStateImage(skins::picture("button/help").get());
  ButtonHelp->SetHint("Show help");
  ButtonHelp->OnClick = Method(this, &TfrmCrop::ButtonHelpClick);
}

void TfrmCrop::BuildView() {
  PanelClient = Make<TPanel>(this, Client(), "PanelClient", 0, 0, Client()->Width(), Client()->Height());
  PanelClient->SetAlign(alClient);
  PanelClient->SetBevelOuter(bvNone);
  PanelClient->SetColor(clBlack);

  auto bar = [this](const String& back, const String& name, TScrollBarKind kind, TScrollBar** out) {
    // Each bar sits in a coloured backing panel that PanelClientResize places and sizes.
    auto* panel = Make<TPanel>(this, PanelClient, back, 0, 0, kBarThickness, kBarThickness);
    panel->SetBevelOuter(bvNone);
    panel->SetColor(kScrollBarColour);
    auto* scrollBar = Place(new TScrollBar(this), panel, alClient);
    scrollBar->SetName(name);
    scrollBar->SetKind(kind);
    scrollBar->SetColor(kScrollBarColour);
    scrollBar->SetOwnerDraw(true);
    // The bar positions are the view offsets negated, so a minimum of -kMargin lets the picture
    // sit kMargin pixels in from the edge.
    scrollBar->SetMin(-kMargin);
    scrollBar->SetSmallChange(16);
    scrollBar->SetLargeChange(128);
    // Both bars share these handlers; ScrollBarHChange reads both bars, whichever one moved.
    scrollBar->OnChange = Method(this, &TfrmCrop::ScrollBarHChange);
    scrollBar->OnDrawPart = Method(this, &TfrmCrop::ScrollBarHDrawPart);
    *out = scrollBar;
    return panel;
  };
  PanelScrollBarHBack = bar("PanelScrollBarHBack", "ScrollBarH", sbHorizontal, &ScrollBarH);
  PanelScrollBarVBack = bar("PanelScrollBarVBack", "ScrollBarV", sbVertical, &ScrollBarV);

  // Not aligned: PanelClientResize sizes it to leave room for the bars.
  PanelCrop = Make<TPanel>(this, PanelClient, "PanelCrop", 0, 0, PanelClient->Width(), PanelClient->Height());
  PanelCrop->SetBevelOuter(bvNone);
  PanelCrop->SetColor(clBlack);
  Image = Place(new TImage(this), PanelCrop, alClient);
  Image->SetName("Image");
  Image->SetCenter(true);
  // A 24-bit bitmap has 3 bytes per pixel in each ScanLine row, the layout Redraw copies from
  // display_.
  Image->Picture()->Bitmap()->SetPixelFormat(pf24bit);
  // Starts at size zero; Redraw sets its bounds to the crop outline, and its mouse events drive
  // the edge dragging.
  Shape = Make<TShape>(this, PanelCrop, "Shape", 0, 0, 0, 0);
  Shape->Pen()->SetColor(clRed);
  Shape->Pen()->SetStyle(psDash);
  Shape->Brush()->SetStyle(bsClear);
  Shape->OnMouseDown = Method(this, &TfrmCrop::ShapeMouseDown);
  Shape->OnMouseMove = Method(this, &TfrmCrop::ShapeMouseMove);
  Shape->OnMouseUp = Method(this, &TfrmCrop::ShapeMouseUp);
  PanelClient->OnResize = Method(this, &TfrmCrop::PanelClientResize);
}

void TfrmCrop::SetButton(TImageButtonRyn* button, TLabel* label, bool enabled) {
  button->SetState(enabled ? BSNormal : BSDisabled);
  // The label is optional; its colour follows the button state when given.
  if (label) label->Font()->SetColor(enabled ? clWhite : kDisabledCaption);
}

// ---------------------------------------------------------------- Execute

void TfrmCrop::Execute(StitchingProject* project, RgbBuffer result, double hfov, double vfov, double pitch,
                       bool renderInWindow, bool afterSave) {
  afterSave_ = afterSave;
  // The Cancel caption depends on whether the window opened after a save.
  LabelCancel->SetCaption(LoadMessageText(afterSave ? 50530 : 50531));
  // A different project held from before is deleted; passing the same project again keeps it.
  if (project_ != project) DeleteStitchingProject(project_);
  project_ = project;

  // A null project gives kind 0, which matches none of the kinds tested below.
  const int kind = project ? project->GetKind() : 0;
  const bool annular = kind == ProjectKindOS;
  LabelPITCH->SetVisible(annular);
  LabelPITCHValue->SetVisible(annular);
  LabelLens->SetVisible(!annular);
  LabelLensValue->SetVisible(!annular);
  // Called after the label visibility is set, since ShowLens leaves the value blank when LabelLens
  // is hidden.
  ShowLens();

  Screen->SetCursor(crHourGlass);
  hfov_ = hfov;
  vfov_ = vfov;
  pitch_ = pitch;
  result_ = std::move(result);
  width_ = result_.Width();
  height_ = result_.Height();
  // Old views are dropped here; Zoom makes new ones at the right size.
  display_ = RgbBuffer();
  shade_ = RgbBuffer();
  displayWidth_ = displayHeight_ = 0;
  drag_ = edgeNone;
  partial_ = project && !project->IsFull360();
  // Offsets start at the margin and the bars at minus the margin, keeping offset = -position.
  offsetX_ = offsetY_ = kMargin;
  zoom_ = 1;
  // The bars' positions are the offsets turned round.
  ScrollBarH->SetPosition(-kMargin);
  ScrollBarV->SetPosition(-kMargin);

  // Without a project the crop defaults to the whole panorama.
  double top = 0, bottom = 1, left = 0, right = 1;
  if (project) project->GetCrop(&top, &bottom, &left, &right);
  crop_ = CropFromFractions(width_, height_, top, bottom, left, right);

  // The static cast is reached only when the kind check before it holds, because && stops at the
  // first false.
  const bool oneShot = kind == ProjectKindFE && static_cast<FEStitchingProject*>(project)->GetShotCount() == 1;
  // The narrow panel leaves the Edit button outside, for the kinds that
  // have no manual aligning.
  PanelLeft->SetWidth(annular || oneShot || kind == ProjectKindCubic ? kPanelLeftNarrow : kPanelLeftWide);
  // When the run cannot start, the window falls back to showing the given panorama with the normal
  // buttons.
  const bool running = renderInWindow && StartRun();
  Shape->SetVisible(!running);
  // One of the two bottom panels at a time, in the same place.
  PanelBottom->SetVisible(!running);
  PanelBottomProgress->SetVisible(running);

  if (frmStitchingSelection) frmStitchingSelection->PlaceWizardForm(Frame());
  // The window holds the project and the panorama now, and its caller has
  // let go of them: what showing them throws (a view refused its memory) is
  // said here, and the window stays with them; Fit makes the view again.
  try {
    Show();
    Application->ProcessMessages();
    // Zooming after Show and ProcessMessages lets the fit use the view's real size.
    if (result_) Zoom(0, true);
  } catch (...) {
    Screen->SetCursor(crDefault);
    Application->HandleException(this);
    // A failure before Show leaves the window hidden, so it is shown here to keep the panorama
    // reachable.
    if (!Visible()) Show();
  }
  Screen->SetCursor(crDefault);
}

bool TfrmCrop::StartRun() {
  // At most one run at a time; a missing project or factory also means no run.
  if (run_ || !project_ || !ThreadFactory) return false;
  ryn::stitcher::StitchingThread* thread = ThreadFactory(project_, kInWindowRunSteps);
  if (!thread) return false;
  run_ = thread;
  // Resets the label and bar before the thread's handlers are attached.
  RunProgress("", 0);
  thread->OnProgress = Method(this, &TfrmCrop::RunProgress);
  thread->OnFinish = Method(this, &TfrmCrop::RunFinish);
  // The thread frees itself when it ends; RunFinish clears run_ so the pointer is not used
  // afterwards.
  thread->SetFreeOnTerminate(true);
  // Resumed last, so both handlers are in place before the thread can report anything.
  thread->Resume();
  return true;
}

void TfrmCrop::RunProgress(const String& text, int percent) {
  // Captions are set only when they change; a percent of 42 shows "42%".
  if (LabelTask->Caption() != text) LabelTask->SetCaption(text);
  ProgressBar->SetPosition(percent);
  const String caption = IntToStr(percent) + "%";
  if (ProgressBar->Caption() != caption) ProgressBar->SetCaption(caption);
}

void TfrmCrop::RunFinish(bool cancelled) {
  ryn::stitcher::StitchingThread* thread = run_;
  // Cleared first, because ButtonEditClick and ButtonBackClick refuse to act while run_ is set.
  run_ = nullptr;
  PanelBottomProgress->SetVisible(false);
  PanelBottom->SetVisible(true);
  Shape->SetVisible(true);
  // A run that broke off says why before the window moves on.
  if (!cancelled && thread && !thread->GetErrorText().empty() && frmMessageBox)
    frmMessageBox->ShowMessage(this, thread->GetErrorText());
  // Cancelled means the run was stopped through ButtonEdit2Click.
  if (cancelled || !thread || !thread->GetResult()) {
    // Nothing new to crop: the user asked for manual adjustment, or the run
    // could not make a panorama. Cube faces have nothing to adjust: the
    // window keeps what it shows, and with nothing to show the faces open
    // again.
    if (project_ && project_->GetKind() == ProjectKindCubic) {
      if (!result_) ButtonBackClick(nullptr);
    } else {
      ButtonEditClick(nullptr);
    }
    return;
  }
  // The thread's panorama replaces the one shown; the crop is worked out again from the project's
  // fractions for the new size.
  result_ = thread->TakeResult();
  width_ = result_.Width();
  height_ = result_.Height();
  hfov_ = thread->GetResultHFOV();
  vfov_ = thread->GetResultVFOV();
  pitch_ = thread->GetResultPitch();
  partial_ = project_ && !project_->IsFull360();
  double top = 0, bottom = 1, left = 0, right = 1;
  if (project_) project_->GetCrop(&top, &bottom, &left, &right);
  crop_ = CropFromFractions(width_, height_, top, bottom, left, right);
  ShowLens();
  Zoom(0, true);
}

void TfrmCrop::ButtonEdit2Click(TObject*) {
  // The run's end acts as Edit once it has stopped.
  if (run_) run_->Terminate();
  else ButtonEditClick(nullptr);
}

void TfrmCrop::ShowLens() {
  // No project, or an annular project whose Lens line is hidden, leaves the value blank.
  if (!project_ || !LabelLens->Visible()) {
    LabelLensValue->SetCaption("");
    return;
  }
  const TLensReadout lens = LensReadoutOf(*project_);
  if (!lens.shown || !lens.known) {
    LabelLensValue->SetCaption("");
    return;
  }
  // Each known, shown lens is also written to the settings as whole hundredths, e.g. 1850 as
  // "1850".
  WriteSettingString(kStitcherSettingsKey, lens.settingName, IntToStr(lens.hundredths));
  LabelLensValue->SetCaption(HundredthsText(lens.hundredths, LoadMessageText(lens.millimetres ? 50575 : 50576)));
}

// ---------------------------------------------------------------- view

void TfrmCrop::Zoom(double requested, bool fit) {
  // requested is used only when fit is false.
  if (!result_ || width_ <= 0 || height_ <= 0) return;
  int displayWidth = 0, displayHeight = 0;
  if (fit) {
    // The area the picture has once it fits: the whole view, without bars.
    FitSizeInside(PanelClient->Width() - 2 * kMargin, PanelClient->Height() - 2 * kMargin, width_, height_,
                  displayWidth, displayHeight);
    displayWidth = std::max(1, displayWidth);
    displayHeight = std::max(1, displayHeight);
    // The zoom is the fitted width over the panorama width: 780 fitted pixels of a 4000-wide
    // panorama give 0.195. A 500-wide panorama fitted to 780 would give 1.56, so it is held at 1
    // and shown at full size.
    zoom_ = static_cast<double>(displayWidth) / width_;
    if (zoom_ > 1) {
      zoom_ = 1;
      displayWidth = width_;
      displayHeight = height_;
    }
    SetButton(ButtonZoomIn, LabelZoomIn, true);
    SetButton(ButtonZoomOut, LabelZoomOut, true);
  } else {
    // Asking for the current zoom returns before anything is rebuilt, so a zoom button that does
    // not change the zoom does no work.
    if (requested == zoom_) return;
    zoom_ = PowerOfTwoZoom(requested, width_);
    const TZoomButtons buttons = ZoomButtonsFor(zoom_, width_);
    SetButton(ButtonZoomIn, LabelZoomIn, buttons.zoomIn);
    SetButton(ButtonZoomOut, LabelZoomOut, buttons.zoomOut);
    displayWidth = std::max(1, DisplayedSize(width_, zoom_));
    displayHeight = std::max(1, DisplayedSize(height_, zoom_));
  }

  Screen->SetCursor(crHourGlass);
  // The old views go before the new ones are made; the new ones come as a
  // pair or not at all, so that no band is ever swapped with a view missing.
  display_ = RgbBuffer();
  shade_ = RgbBuffer();
  RgbBuffer display(std::unique_ptr<unsigned char[]>(
                        ResizeRGBNearest(result_.Data(), width_, height_, displayWidth, displayHeight)),
                    displayWidth, displayHeight);
  RgbBuffer shade(displayWidth, displayHeight);
  displayWidth_ = displayWidth;
  displayHeight_ = displayHeight;
  display_ = std::move(display);
  shade_ = std::move(shade);
  ShadeView(display_.Data(), shade_.Data(), display_.Bytes());

  // Both buffers now hold the whole picture bright and dark; each edge set
  // again darkens the band it crosses.
  const TCropRect wanted = crop_;
  // The crop is reset to the whole picture so that each edge set below swaps only the band between
  // the full edge and the wanted one. Left and right go before top and bottom, so the vertical
  // bands span the final columns.
  crop_ = {0, 0, width_ - 1, height_ - 1};
  SetCropLeft(wanted.left);
  SetCropRight(wanted.right);
  SetCropTop(wanted.top);
  SetCropBottom(wanted.bottom);

  // The bars are given the new display's range while their positions are kept; for example, a
  // display 1200 wide gives the horizontal bar -10 to 1210.
  for (TScrollBar* bar : {ScrollBarH, ScrollBarV}) {
    const int position = bar->Position();
    bar->SetMin(-kMargin);
    bar->SetMax((bar == ScrollBarH ? displayWidth : displayHeight) + kMargin);
    bar->SetPosition(position);
  }
  PanelClientResize(PanelClient);
  // PanelClientResize enables Fit, so Fit is disabled after that call to stay disabled once the
  // view fits.
  if (fit) SetButton(ButtonFit, LabelFit, false);
  Redraw();
  Screen->SetCursor(crDefault);
}

void TfrmCrop::SwapBand(int x0, int x1, int y0, int y1) {
  // Skipped while either buffer is missing, e.g. before the first Zoom.
  if (display_ && shade_) SwapViewBand(display_.Data(), shade_.Data(), displayWidth_, x0, x1, y0, y1);
}

// Swaps the band between the old and the new first displayed column over the crop's current rows.
// Swapping twice puts pixels back, so moving the edge right darkens the band and moving it back
// brightens it again. The read-out and the project are updated on each call.
void TfrmCrop::SetCropLeft(int value) {
  value = LimitCropLeft(value, crop_);
  const TDisplayedSpan rows = DisplayedSpan(crop_.top, crop_.bottom, zoom_, displayHeight_);
  const int from = DisplayedSpan(crop_.left, crop_.right, zoom_, displayWidth_).first;
  const int to = DisplayedSpan(value, crop_.right, zoom_, displayWidth_).first;
  SwapBand(std::min(from, to), std::max(from, to), rows.first, rows.end);
  crop_.left = value;
  ShowHorizontalReadout();
  StoreCrop();
}

// As SetCropLeft, but using the span's end column, so the band lies at the right edge.
void TfrmCrop::SetCropRight(int value) {
  value = LimitCropRight(value, crop_, width_);
  const TDisplayedSpan rows = DisplayedSpan(crop_.top, crop_.bottom, zoom_, displayHeight_);
  const int from = DisplayedSpan(crop_.left, crop_.right, zoom_, displayWidth_).end;
  const int to = DisplayedSpan(crop_.left, value, zoom_, displayWidth_).end;
  SwapBand(std::min(from, to), std::max(from, to), rows.first, rows.end);
  crop_.right = value;
  ShowHorizontalReadout();
  StoreCrop();
}

// As SetCropLeft, but over the crop's columns and between the old and new first displayed rows.
void TfrmCrop::SetCropTop(int value) {
  value = LimitCropTop(value, crop_);
  const TDisplayedSpan columns = DisplayedSpan(crop_.left, crop_.right, zoom_, displayWidth_);
  const int from = DisplayedSpan(crop_.top, crop_.bottom, zoom_, displayHeight_).first;
  const int to = DisplayedSpan(value, crop_.bottom, zoom_, displayHeight_).first;
  SwapBand(columns.first, columns.end, std::min(from, to), std::max(from, to));
  crop_.top = value;
  ShowVerticalReadouts();
  StoreCrop();
}

void TfrmCrop::SetCropBottom(int value) {
  value = LimitCropBottom(value, crop_, height_);
  const TDisplayedSpan columns = DisplayedSpan(crop_.left, crop_.right, zoom_, displayWidth_);
  const int from = DisplayedSpan(crop_.top, crop_.bottom, zoom_, displayHeight_).end;
  const int to = DisplayedSpan(crop_.top, value, zoom_, displayHeight_).end;
  SwapBand(columns.first, columns.end, std::min(from, to), std::max(from, to));
  crop_.bottom = value;
  ShowVerticalReadouts();
  StoreCrop();
}

TCropAngles TfrmCrop::CropAngles() const { return CropAnglesOf(crop_, width_, height_, hfov_, vfov_, pitch_); }

void TfrmCrop::ShowHorizontalReadout() { LabelHFOVValue->SetCaption(ReadoutText(CropAngles().hfov, LoadMessageText(50576))); }

void TfrmCrop::ShowVerticalReadouts() {
  const TCropAngles angles = CropAngles();
  const String unit = LoadMessageText(50576);
  LabelVFOVValue->SetCaption(ReadoutText(angles.vfov, unit));
  LabelPITCHValue->SetCaption(ReadoutText(angles.pitch, unit));
}

void TfrmCrop::StoreCrop() {
  // Stores each edge as a fraction of the panorama size: bottom 999 of a 1000-high panorama stores
  // 0.999.
  if (!project_ || width_ <= 0 || height_ <= 0) return;
  project_->SetCrop(static_cast<double>(crop_.top) / height_, static_cast<double>(crop_.bottom) / height_,
                    static_cast<double>(crop_.left) / width_, static_cast<double>(crop_.right) / width_);
}

void TfrmCrop::Redraw() {
  TBitmap* bitmap = Image->Picture()->Bitmap();
  const int bitmapWidth = bitmap->Width();
  const int bitmapHeight = bitmap->Height();
  if (!display_ || bitmapWidth <= 0 || bitmapHeight <= 0) return;
  // Offsets are clamped first so the picture cannot be scrolled out of the bitmap.
  offsetX_ = LimitViewOffset(offsetX_, bitmapWidth, displayWidth_);
  offsetY_ = LimitViewOffset(offsetY_, bitmapHeight, displayHeight_);
  // first and end are bitmap columns; the source column is first - offsetX_. With offsetX_ = -50
  // the copy starts at bitmap column 0 from source column 50; with offsetX_ = 10 it starts at
  // bitmap column 10 from source column 0.
  const int first = std::max(0, offsetX_);
  const int end = std::min(bitmapWidth, offsetX_ + displayWidth_);
  const std::size_t rowBytes = static_cast<std::size_t>(displayWidth_) * 3;
  for (int y = 0; y < bitmapHeight; ++y) {
    std::uint8_t* row = bitmap->ScanLine(y);
    // Each row is cleared to black first, so the margins and the rows outside the picture stay
    // black.
    std::memset(row, 0, static_cast<std::size_t>(bitmapWidth) * 3);
    const int source = y - offsetY_;
    if (source < 0 || source >= displayHeight_ || first >= end) continue;
    std::memcpy(row + first * 3, display_.Data() + source * rowBytes + (first - offsetX_) * 3,
                static_cast<std::size_t>(end - first) * 3);
  }
  // The outline is placed in PanelCrop coordinates, shifted by where the centred image draws its
  // picture.
  const TRect picture = Image->DestRect();
  const TOutline outline = OutlineFor(crop_, zoom_, offsetX_, offsetY_);
  Shape->SetBounds(Image->Left() + picture.Left + outline.left, Image->Top() + picture.Top + outline.top,
                   outline.width, outline.height);
  Image->Invalidate();
}

void TfrmCrop::PanelClientResize(TObject*) {
  if (!display_) return;
  const int needWidth = displayWidth_ + 2 * kMargin;
  const int needHeight = displayHeight_ + 2 * kMargin;
  int width = PanelClient->Width();
  int height = PanelClient->Height();
  // A short side gives up room for the other side's bar, which may make the
  // first side short in turn.
  const bool horizontalBar = needWidth > width;
  // Example: a 1000 × 500 view needs 1020 × 520; in an 800 × 600 panel the horizontal bar leaves a
  // height of 584, which still holds 520, so no vertical bar is shown.
  if (horizontalBar) height -= kBarThickness;
  if (needHeight > height) {
    width -= kBarThickness;
    if (!horizontalBar && needWidth > width) height -= kBarThickness;
  }
  width = std::max(1, width);
  height = std::max(1, height);
  PanelScrollBarHBack->SetBounds(0, height, width, kBarThickness);
  PanelScrollBarVBack->SetBounds(width, 0, kBarThickness, height);
  PanelCrop->SetBounds(0, 0, width, height);
  PanelCrop->BringToFront();
  ScrollBarH->SetPageSize(width);
  ScrollBarV->SetPageSize(height);

  TBitmap* bitmap = Image->Picture()->Bitmap();
  // The bitmap is never larger than the picture plus its margins or the image control.
  const int bitmapWidth = std::min(needWidth, Image->Width());
  const int bitmapHeight = std::min(needHeight, Image->Height());
  // It is resized and redrawn only when its size changes.
  if (bitmap->Width() != bitmapWidth || bitmap->Height() != bitmapHeight) {
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(bitmapWidth, bitmapHeight);
    Redraw();
  }
  // Any resize may make the view no longer fit, so Fit is enabled again.
  SetButton(ButtonFit, LabelFit, true);
}

// Doubles or halves the zoom; Zoom decides which steps are allowed and greys the buttons at the
// limits.
void TfrmCrop::ButtonZoomInClick(TObject*) { Zoom(zoom_ * 2, false); }

void TfrmCrop::ButtonZoomOutClick(TObject*) { Zoom(zoom_ / 2, false); }

void TfrmCrop::ButtonFitClick(TObject*) { Zoom(0, true); }

void TfrmCrop::ScrollBarHChange(TObject*) {
  for (TScrollBar* bar : {ScrollBarH, ScrollBarV}) {
    // The last position that still fills a page is Max + 1 - PageSize: Max 1010 with a page of 800
    // gives 211.
    const int last = bar->Max() + 1 - bar->PageSize();
    if (bar->Position() > last) bar->SetPosition(std::max(bar->Min(), last));
  }
  // Offsets are the positions negated, matching the -kMargin minimum set in BuildView.
  offsetX_ = -ScrollBarH->Position();
  offsetY_ = -ScrollBarV->Position();
  Redraw();
}

void TfrmCrop::ScrollBarHDrawPart(TObject*, TCanvas* Canvas, const TRect& R, TScrollBarPart Part, bool, bool, bool,
                                  bool& DefaultDraw) {
  // Only the track parts are filled with the track colour; all other parts are drawn by default.
  if (Part != sbpTrackLeftTop && Part != sbpTrackRightBottom) return;
  Canvas->Brush()->SetStyle(bsSolid);
  Canvas->Brush()->SetColor(kTrackColour);
  Canvas->FillRect(R);
  DefaultDraw = false;
}

// ---------------------------------------------------------------- dragging

TfrmCrop::TEdge TfrmCrop::EdgeAt(int X, int Y) const {
  // X and Y are relative to the outline; top and bottom are tested first, so the corners grab the
  // horizontal edges.
  if (Y < kGrip) return edgeTop;
  if (Y >= Shape->Height() - kGrip) return edgeBottom;
  // A full turn has no side edges: its crop always keeps the whole width.
  if (!partial_) return edgeNone;
  if (X < kGrip) return edgeLeft;
  if (X >= Shape->Width() - kGrip) return edgeRight;
  return edgeNone;
}

void TfrmCrop::ShapeMouseDown(TObject*, TMouseButton Button, TShiftState, int X, int Y) {
  if (Button != mbLeft) return;
  drag_ = EdgeAt(X, Y);
  // Kept in PanelCrop coordinates, because the outline moves under the mouse while it is dragged.
  press_ = {X + Shape->Left(), Y + Shape->Top()};
}

void TfrmCrop::ShapeMouseMove(TObject*, TShiftState Shift, int X, int Y) {
  // A move without the left button ends any drag whose mouse-up was missed.
  if (!Shift.Contains(ssLeft)) drag_ = edgeNone;
  if (drag_ == edgeNone) {
    const TEdge edge = EdgeAt(X, Y);
    Shape->SetCursor(edge == edgeTop || edge == edgeBottom   ? crSizeNS
                     : edge == edgeLeft || edge == edgeRight ? crSizeWE
                                                             : crDefault);
    return;
  }
  const TPoint at{X + Shape->Left(), Y + Shape->Top()};
  // Moves are scaled to panorama pixels and cut toward zero: at zoom 0.5 a 5-pixel move gives 10.
  const int dx = static_cast<int>((at.X - press_.X) / zoom_);
  const int dy = static_cast<int>((at.Y - press_.Y) / zoom_);
  switch (drag_) {
    case edgeTop: SetCropTop(crop_.top + dy); break;
    case edgeBottom: SetCropBottom(crop_.bottom + dy); break;
    case edgeLeft: SetCropLeft(crop_.left + dx); break;
    case edgeRight: SetCropRight(crop_.right + dx); break;
    case edgeNone: break;
  }
  press_ = at;
  Redraw();
}

void TfrmCrop::ShapeMouseUp(TObject*, TMouseButton, TShiftState, int, int) { drag_ = edgeNone; }

// ---------------------------------------------------------------- parking

void TfrmCrop::ParkBuffers(TParkedPicture parked[3]) {
  // Park is called before || on each line, so all three buffers are parked even after one fails;
  // one message covers any that stayed in memory.
  bool kept = !parked[0].Park(project_, display_);
  kept = !parked[1].Park(project_, shade_) || kept;
  kept = !parked[2].Park(project_, result_, hfov_, vfov_, pitch_) || kept;
  if (kept && frmMessageBox) frmMessageBox->ShowMessage(this, kKeptInMemory);
}

void TfrmCrop::RestoreBuffers(TParkedPicture parked[3]) {
  // The view comes back only when both views do.
  const bool viewBack = parked[0].Restore(project_, display_) && parked[1].Restore(project_, shade_);
  if (!parked[2].Restore(project_, result_, &hfov_, &vfov_, &pitch_)) {
    // Someone took the file away while the modal window ran: the stitched
    // panorama the project keeps is the best there is.
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    if (project_ && project_->LoadResult(pixels, width, height, hfov_, vfov_, pitch_))
      result_ = RgbBuffer(std::unique_ptr<unsigned char[]>(pixels), width, height);
    if (frmMessageBox) frmMessageBox->ShowMessage(this, kLostParkedResult);
  }
  // Compared before width_ and height_ take the restored size.
  const bool sameSize = result_.Width() == width_ && result_.Height() == height_;
  width_ = result_.Width();
  height_ = result_.Height();
  // A view that came back at the expected size needs no rebuild.
  if (viewBack && sameSize && display_.Width() == displayWidth_ && display_.Height() == displayHeight_) return;
  display_ = RgbBuffer();
  shade_ = RgbBuffer();
  // A panorama of another size loses the old crop and gets the whole picture.
  if (!sameSize) crop_ = {0, 0, width_ - 1, height_ - 1};
  Zoom(0, true);
}

bool TfrmCrop::StepFitsOrSay(int message, std::uint64_t needed) {
  if (StepFits(needed)) return true;
  if (frmMessageBox) frmMessageBox->ShowMessage(this, MemoryShortText(message, String(), needed));
  return false;
}

std::uint64_t TfrmCrop::ParkingGivesBack() const {
  // When parked pictures stay in memory, parking frees nothing.
  if (ParkedPicturesStayInMemory()) return 0;
  return static_cast<std::uint64_t>(result_.Bytes()) + display_.Bytes() + shade_.Bytes();
}

void TfrmCrop::ButtonPreviewClick(TObject*) {
  if (!result_) return;
  if (!StepFitsOrSay(50596, PreviewBytes())) return;
  // The views are parked first; the crop is copied out of result_ before result_ itself is parked.
  TParkedPicture parked[3];
  bool kept = !parked[0].Park(project_, display_);
  kept = !parked[1].Park(project_, shade_) || kept;
  // Crop edges are inclusive: left 10 and right 109 give a width of 100.
  const int cropWidth = crop_.right - crop_.left + 1;
  const int cropHeight = crop_.bottom - crop_.top + 1;
  RgbBuffer cropped(cropWidth, cropHeight);
  const std::size_t rowBytes = static_cast<std::size_t>(width_) * 3;
  for (int y = 0; y < cropHeight; ++y)
    std::memcpy(cropped.Data() + static_cast<std::size_t>(y) * cropWidth * 3,
                result_.Data() + (crop_.top + y) * rowBytes + crop_.left * 3, static_cast<std::size_t>(cropWidth) * 3);
  kept = !parked[2].Park(project_, result_, hfov_, vfov_, pitch_) || kept;
  if (kept && frmMessageBox) frmMessageBox->ShowMessage(this, kKeptInMemory);
  const TCropAngles angles = CropAngles();
  if (frmPreview)
    frmPreview->Execute(cropped.Data(), cropWidth, cropHeight, static_cast<float>(angles.hfov),
                        static_cast<float>(angles.vfov), static_cast<float>(angles.pitch), partial_);
  // The copy is released before the restore so that it does not take the room the restore needs.
  cropped = RgbBuffer();
  RestoreBuffers(parked);
}

std::uint64_t TfrmCrop::PreviewBytes() const {
  // The crop's copy is made while the panorama is still here, the viewer's
  // own copy once the panorama is parked.
  const int cropWidth = crop_.right - crop_.left + 1;
  const int cropHeight = crop_.bottom - crop_.top + 1;
  // Negative sizes count as 0.
  const std::uint64_t copy = static_cast<std::uint64_t>(std::max(cropWidth, 0)) * std::max(cropHeight, 0) * 3;
  const std::uint64_t viewer = ViewerBytes(cropWidth, cropHeight);
  const std::uint64_t freed = ParkingGivesBack();
  return copy + (viewer > freed ? viewer - freed : 0);
}

std::uint64_t TfrmCrop::CapsBytes() const {
  // The dialog reads the panorama as stitched from the project's file (no
  // larger than the one shown, which the caps only lengthen) and places it
  // in a panorama of the whole sphere's height.
  std::uint64_t needed = result_.Bytes();
  if (vfov_ > 0 && width_ > 0 && height_ > 0) {
    const TCapsLayout layout = CapsLayoutFor(width_, height_, vfov_, pitch_);
    needed += static_cast<std::uint64_t>(std::max(layout.fullWidth, 0)) * std::max(layout.fullHeight, 0) * 3;
  }
  const std::uint64_t freed = ParkingGivesBack();
  return needed > freed ? needed - freed : 0;
}

void TfrmCrop::ButtonCapsClick(TObject*) {
  if (!result_ || !project_ || !dlgCapsSelection) return;
  if (!StepFitsOrSay(50598, CapsBytes())) return;
  TParkedPicture parked[3];
  ParkBuffers(parked);
  const bool hadCeiling = project_->HasCeilingCap();
  const bool hadTripod = project_->HasTripodCap();
  // Keeps the bottom edge's distance from the panorama's bottom: with a height of 1000 and a
  // bottom of 949 this is 50, so a new height of 1400 without a tripod change gives a bottom of
  // 1349.
  const int fromBottom = height_ - 1 - crop_.bottom;

  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  double hfov = 0, vfov = 0, pitch = 0;
  if (!project_->LoadResult(pixels, width, height, hfov, vfov, pitch) ||
      !dlgCapsSelection->Execute(project_, pixels, width, height, hfov, vfov, pitch)) {
    // On failure or cancel the loaded pixels are deleted and the parked buffers come back.
    delete[] pixels;
    RestoreBuffers(parked);
    return;
  }
  // The pictures before the caps are not needed again.
  for (int i = 0; i < 3; ++i) parked[i].Discard();
  result_ = RgbBuffer(std::unique_ptr<unsigned char[]>(pixels), width, height);
  display_ = RgbBuffer();
  shade_ = RgbBuffer();
  width_ = width;
  height_ = height;
  hfov_ = hfov;
  vfov_ = vfov;
  pitch_ = pitch;
  // A changed ceiling cap resets the top edge to the panorama's top, and a changed tripod cap
  // resets the bottom edge to its last row.
  if (project_->HasCeilingCap() != hadCeiling) crop_.top = 0;
  crop_.bottom = project_->HasTripodCap() != hadTripod ? height - 1 : height - 1 - fromBottom;
  crop_.right = std::min(crop_.right, width - 1);
  // The clamps keep 0 ≤ top ≤ bottom < height after the resize.
  crop_.bottom = std::clamp(crop_.bottom, 0, height - 1);
  crop_.top = std::clamp(crop_.top, 0, crop_.bottom);
  StoreCrop();
  Zoom(0, true);
}

// ---------------------------------------------------------------- wizard

void TfrmCrop::StoreWizardBounds() {
  if (frmStitchingSelection) frmStitchingSelection->StoreWizardBounds(Frame());
}

void TfrmCrop::FreeBuffers() {
  result_ = RgbBuffer();
  display_ = RgbBuffer();
  shade_ = RgbBuffer();
}

void TfrmCrop::LetGoAndClose() {
  // Clearing project_ first makes FormCloseQuery neither ask nor delete, since the project now
  // belongs to the window that was opened.
  project_ = nullptr;
  Close();
}

// Cube faces have nothing to adjust: the project and its pictures stay here.
void TfrmCrop::ButtonEditClick(TObject*) {
  if (!project_ || run_) return;
  const int kind = project_->GetKind();
  // The cube kind, and any other kind, has no manual adjustment.
  if (kind != ProjectKindOR && kind != ProjectKindFE && kind != ProjectKindOS) return;
  // Manual adjustment reads the pictures again, which the panorama and its
  // views leave room for as they go: what it takes beyond them must fit
  // now, or the panorama stays here. A run that left no panorama leaves
  // nothing to stay for.
  if (result_) {
    const std::uint64_t needed =
        ManualAligningBytes(*project_, static_cast<std::uint64_t>(std::max(Screen->Width(), 0)) *
                                           static_cast<std::uint64_t>(std::max(Screen->Height(), 0)));
    const std::uint64_t freed = static_cast<std::uint64_t>(result_.Bytes()) + display_.Bytes() + shade_.Bytes();
    if (!StepFitsOrSay(50597, needed > freed ? needed - freed : 0)) return;
  }
  StoreWizardBounds();
  // The buffers are freed before the next window opens, giving it the memory counted as freed
  // above.
  FreeBuffers();
  StitchingProject* project = project_;
  switch (kind) {
    case ProjectKindOR:
      if (frmStandardORAligning) frmStandardORAligning->Execute(project);
      break;
    case ProjectKindFE:
      if (static_cast<FEStitchingProject*>(project)->GetShotCount() == 1) {
        if (frmFECircleSelection) frmFECircleSelection->Execute(static_cast<FEStitchingProject*>(project));
      } else if (frmFEAligning) {
        frmFEAligning->Execute(project);
      }
      break;
    case ProjectKindOS:
      if (frmOSCircleSelection) frmOSCircleSelection->Execute(static_cast<OSStitchingProject*>(project));
      break;
  }
  LetGoAndClose();
}

void TfrmCrop::ButtonBackClick(TObject*) {
  if (!project_ || run_) return;
  StoreWizardBounds();
  FreeBuffers();
  StitchingProject* project = project_;
  const int kind = project->GetKind();
  // Chooses the previous step in order: the annular circles, the cube faces, manual points, OR
  // (Sigma that is not full-frame returns to its circle selection) and then the fisheye circles.
  if (kind == ProjectKindOS) {
    if (frmOSCircleSelection) frmOSCircleSelection->Execute(static_cast<OSStitchingProject*>(project));
  } else if (kind == ProjectKindCubic) {
    if (frmCubicMain) frmCubicMain->Execute(project);
  } else if (project->IsManualMode()) {
    if (frmPointsSelection) frmPointsSelection->Execute(project, false);
  } else if (kind == ProjectKindOR) {
    auto* sigma = dynamic_cast<SigmaORStitchingProject*>(project);
    if (sigma && !sigma->IsFullFrame()) {
      if (frmSigmaCircleSelection) frmSigmaCircleSelection->Execute(sigma, false);
    } else if (frmORMain) {
      frmORMain->Execute(project);
    }
  } else if (kind == ProjectKindFE) {
    if (frmFECircleSelection) frmFECircleSelection->Execute(static_cast<FEStitchingProject*>(project));
  }
  LetGoAndClose();
}

void TfrmCrop::ButtonNextClick(TObject*) {
  // Refused while a run lasts, or without a panorama, a project or a save window.
  if (!result_ || !project_ || !frmSavePanorama || run_) return;
  StoreWizardBounds();
  // The save window looks at the memory it takes before it takes the
  // panorama: when other programs have taken what it needs since the run,
  // the user is told so here, and the panorama and its view stay.
  if (!frmSavePanorama->Execute(project_, std::move(result_), width_, height_, hfov_, vfov_, pitch_, crop_.left,
                                crop_.top, crop_.right, crop_.bottom))
    return;
  display_ = RgbBuffer();
  shade_ = RgbBuffer();
  LetGoAndClose();
}

void TfrmCrop::ButtonCancelClick(TObject*) {
  // Close goes through FormCloseQuery, which asks before the project is deleted.
  StoreWizardBounds();
  Close();
}

void TfrmCrop::ButtonHelpClick(TObject*) {
  if (frmHelp) frmHelp->ShowTopic(3, 0);
}

void TfrmCrop::FormCloseQuery(TObject*, bool& CanClose) {
  StoreWizardBounds();
  // The window cannot close while a run lasts.
  if (run_) {
    CanClose = false;
    return;
  }
  // After LetGoAndClose there is no project: only the buffers are freed, without asking.
  if (!project_) {
    FreeBuffers();
    return;
  }
  bool endProgram = false;
  if (afterSave_) {
    const int answer = frmMessageBox->Execute(this, LoadMessageText(50521), MB_YESNO, true);
    // After a save the question has two answers; anything else, such as closing the box, keeps the
    // window open.
    if (answer != IDYES && answer != IDNO) {
      CanClose = false;
      return;
    }
    // No ends the program by closing the selection window; Yes goes back to choosing optics.
    endProgram = answer == IDNO;
  } else if (frmMessageBox->Execute(this, LoadMessageText(50501), MB_YESNO, false) != IDYES) {
    CanClose = false;
    return;
  }
  DeleteStitchingProject(project_);
  project_ = nullptr;
  FreeBuffers();
  if (!frmStitchingSelection) return;
  if (endProgram) {
    frmStitchingSelection->Close();
  } else {
    frmStitchingSelection->ShowOpticsSelection();
  }
}

// Empties the bitmap while the window is hidden to release its memory; PanelClientResize sizes it
// again.
void TfrmCrop::FormHide(TObject*) { Image->Picture()->Bitmap()->SetSize(0, 0); }
