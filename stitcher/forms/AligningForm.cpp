/*
 * Wizard window in which the user drags the pictures of a stitching project into place over a
 * rendered chain, sets the lens angle, and adjusts each picture's colours before the run. The
 * constructor builds the panels and controls. Open takes the project, starts the chain and derives
 * the zoom range. Every layout or view change ends in PanelAligningResize or RedrawView: these
 * size the offscreen buffer view_, have the chain render into it at the scroll offset, and copy it
 * into the image. Mouse and key handlers change the selected picture or the lens and redraw
 * quickly, while the timer gives one merged redraw after the edits stop. The form owns project_
 * until Continue hands it over or a confirmed close deletes it.
 */
#include "AligningForm.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "TypedNumbers.h"
#include "core/project/MessageTexts.h"
#include "core/project/StitchingProject.h"
#include "frmAdvancedStitchingSettings.h"
#include "frmHelp.h"
#include "frmHelpTip.h"
#include "frmMessageBox.h"
#include "frmStitchingProgress.h"
#include "frmStitchingSelection.h"
#include "text/Ascii.h"

using namespace ryn::stitcher;

namespace {

constexpr int kTopHeight = 110;
constexpr int kBottomHeight = 112;
constexpr int kBarSize = 16;
// kStep is the width of each button column and kEndStep the tighter spacing of the three end
// buttons. The tools panels start just after the two mode buttons.
constexpr int kStep = 72;
constexpr int kEndStep = 62;
constexpr int kToolsLeft = 2 * kStep + 4;
constexpr int kToolsWidth = 460;
constexpr TColor kBarColor = static_cast<TColor>(5718065);
constexpr TColor kBarTrackColor = static_cast<TColor>(8810588);
constexpr TColor kSelectionColor = static_cast<TColor>(4233727);
constexpr TColor kCaptionColor = static_cast<TColor>(13421772);
// These are the arm length and thickness, in pixels, of each L-shaped corner drawn around the
// selection.
constexpr int kBracketArm = 20;
constexpr int kBracketThickness = 5;
constexpr double kPi = 3.14159265358979323846;

// Colour parameter of each slider, in the order Brightness, Contrast,
// Saturation, Gamma, Red, Green, Blue.
constexpr int kSliderParameter[7] = {1, 0, 2, 3, 4, 5, 6};
// The names serve both as slider captions and as suffixes of the track bars' component names.
constexpr const char* kSliderNames[7] = {"Brightness", "Contrast", "Saturation", "Gamma", "Red", "Green", "Blue"};

}  // namespace

// Truncates toward zero to a tenth: 52.37 gives 52.3 and −1.25 gives −1.2.
double LensTenths(double value) { return std::trunc(value * 10) * 0.1; }

// Angles are taken with y flipped to screen coordinates, so counter-clockwise is positive. A
// difference that jumps across the ±180 seam is corrected: going from 170° to −170° gives a raw
// −340, and after adding 360 it is 20 degrees.
double RollDragDegrees(double centreX, double centreY, int fromX, int fromY, int toX, int toY) {
  const double before = std::atan2(centreY - fromY, fromX - centreX) * 180 / kPi;
  double after = std::atan2(centreY - toY, toX - centreX) * 180 / kPi;
  if (std::abs(std::trunc(before - after)) > 180) after += before > 0 ? 360 : -360;
  return after - before;
}

TAligningForm::TAligningForm(TComponent* AOwner, const String& name, bool lockButton)
    : TSkinnedFormRyn(AOwner, name, "  Kelvora Stitcher", Bounds(0, 0, 800, 580),
                      sfMinimize | sfMaximize | sfResizeable | sfMinimizeApp) {
  Frame()->SetMinWidthRyn(800);
  Frame()->SetMinHeightRyn(580);
  Client()->SetColor(clBlack);
  OnCloseQuery = Method(this, &TAligningForm::FormCloseQuery);
  TPoint hot;
  auto cursor = skins::rotationCursor(&hot);
  // Registers the rotation cursor under kRotationCursor; the mouse-move handler shows it in a
  // picture's corners.
  Screen->SetCursors(kRotationCursor, cursor.get(), hot.X, hot.Y);

  PanelTop = Make<TPanel>(this, Client(), "PanelTop", 0, 0, Client()->Width(), kTopHeight);
  PanelTop->SetAlign(alTop);
  PanelTop->SetBevelOuter(bvNone);
  PanelTop->SetColor(skins::colour::kPanel);
  PanelThumbnails = Make<TPanel>(this, PanelTop, "PanelThumbnails", 6, 4, PanelTop->Width() - 52, kTopHeight - 8);
  PanelThumbnails->SetAnchors(akLeft | akTop | akRight);
  PanelThumbnails->SetBevelOuter(bvNone);
  PanelThumbnails->SetColor(skins::colour::kPanel);
  ButtonHelp = Make<TImageButtonRyn>(this, PanelTop, "ButtonHelp", PanelTop->Width() - 38, 2, 32, 32);
  ButtonHelp->SetAutoSize(true);
  ButtonHelp->SetAnchors(akTop | akRight);
  ButtonHelp->SetStateImage(skins::picture("button/help").get());
  ButtonHelp->SetHint("Show help");
  ButtonHelp->OnClick = Method(this, &TAligningForm::ButtonHelpClick);

  BuildBottom(lockButton);

  PanelClient = Make<TPanel>(this, Client(), "PanelClient", 0, 0, Client()->Width(), 200);
  PanelClient->SetAlign(alClient);
  PanelClient->SetBevelOuter(bvNone);
  PanelClient->SetColor(clBlack);
  PanelClient->OnResize = Method(this, &TAligningForm::PanelAligningResize);
  // Both bars share one draw handler and one change handler, and ScrollBarHChange reads both bars.
  for (bool vertical : {false, true}) {
    auto* bar = Make<TScrollBar>(this, PanelClient, vertical ? "ScrollBarV" : "ScrollBarH", 0, 0, kBarSize, kBarSize);
    bar->SetKind(vertical ? sbVertical : sbHorizontal);
    bar->SetColor(kBarColor);
    bar->SetOwnerDraw(true);
    bar->OnDrawPart = Method(this, &TAligningForm::ScrollBarHDrawPart);
    bar->OnChange = Method(this, &TAligningForm::ScrollBarHChange);
    (vertical ? ScrollBarV : ScrollBarH) = bar;
  }
  PanelAligning = Make<TKeyPanel>(this, PanelClient, "PanelAligning", 0, 0, 200, 200);
  PanelAligning->SetBevelOuter(bvNone);
  PanelAligning->SetColor(clBlack);
  PanelAligning->OnKeyDown = Method(this, &TAligningForm::PanelAligningKeyDown);
  ImageAligning = Make<TImage>(this, PanelAligning, "ImageAligning", 0, 0, 200, 200);
  ImageAligning->SetAlign(alClient);
  ImageAligning->OnMouseDown = Method(this, &TAligningForm::PanelAligningMouseDown);
  ImageAligning->OnMouseMove = Method(this, &TAligningForm::PanelAligningMouseMove);
  ImageAligning->OnMouseUp = Method(this, &TAligningForm::PanelAligningMouseUp);

  // The timer starts off. DelayedRedraw restarts it and TimerTimer turns it off again, so it fires
  // once, 700 ms after the last edit.
  Timer = new TTimer(this);
  Timer->SetName("Timer");
  Timer->SetEnabled(false);
  Timer->SetInterval(700);
  Timer->OnTimer = Method(this, &TAligningForm::TimerTimer);
}

// Deletes whatever project is still held. HandOver and a confirmed close set project_ to null
// first.
TAligningForm::~TAligningForm() { DeleteStitchingProject(project_); }

void TAligningForm::BuildBottom(bool lockButton) {
  PanelBottom = Make<TPanel>(this, Client(), "PanelBottom", 0, 0, Client()->Width(), kBottomHeight);
  PanelBottom->SetAlign(alBottom);
  PanelBottom->SetBevelOuter(bvNone);
  PanelBottom->SetColor(skins::colour::kPanel);
  PanelBottom->OnResize = Method(this, &TAligningForm::PanelBottomResize);

  auto button = [this](TWinControl* parent, const char* name, const char* picture, const char* caption,
                       const char* hint, int left, int top) {
    // The 44-pixel button is centred in its kStep column, 14 pixels in, and the caption spans the
    // column plus 4 pixels on each side.
    auto* b = Make<TImageButtonRyn>(this, parent, name, left + (kStep - 44) / 2, top, 44, 44);
    b->SetAutoSize(true);
    b->SetStateImage(skins::picture(picture).get());
    b->SetHint(hint);
    TLabel* label = MakeButtonCaption(this, parent, caption, left - 4, top + 46, kStep + 8);
    return std::make_pair(b, label);
  };
  ButtonAlign = button(PanelBottom, "ButtonAlign", "button/align", "Align pictures", "Change to aligning mode", 4, 8)
                    .first;
  ButtonAlign->OnClick = Method(this, &TAligningForm::ButtonAlignClick);
  ButtonAdjustColors = button(PanelBottom, "ButtonAdjustColors", "button/adjust-colors", "Adjust Colors",
                              "Show color adjusments panel", 4 + kStep, 8)
                           .first;
  ButtonAdjustColors->OnClick = Method(this, &TAligningForm::ButtonAdjustColorsClick);

  PanelAligningSettings = Make<TPanel>(this, PanelBottom, "PanelAligningSettings", kToolsLeft, 0, kToolsWidth,
                                       kBottomHeight);
  PanelColor = Make<TPanel>(this, PanelBottom, "PanelColor", kToolsLeft, 0, kToolsWidth, kBottomHeight);
  for (TPanel* p : {PanelAligningSettings, PanelColor}) {
    p->SetBevelOuter(bvNone);
    p->SetColor(skins::colour::kPanel);
  }
  BuildAligningSettings(lockButton);
  BuildColorPanel();

  // Table of the three end buttons, each with the member it fills and its click handler. They are
  // laid out left to right from 3 × kEndStep + 4 pixels short of the right edge, and anchored
  // right so they follow that edge.
  const struct {
    TImageButtonRyn* TAligningForm::*button;
    const char* name;
    const char* picture;
    const char* caption;
    const char* hint;
    void (TAligningForm::*click)(TObject*);
  } ends[] = {{&TAligningForm::ButtonBack, "ButtonBack", "button/back", "Back", "Go back",
               &TAligningForm::ButtonBackClick},
              {&TAligningForm::ButtonCancel, "ButtonCancel", "button/cancel", "Cancel", "Discard changes",
               &TAligningForm::ButtonCancelClick},
              {&TAligningForm::ButtonNext, "ButtonNext", "button/next", "Continue", "Continue",
               &TAligningForm::ButtonNextClick}};
  int left = PanelBottom->Width() - 3 * kEndStep - 4;
  for (const auto& e : ends) {
    auto [b, label] = button(PanelBottom, e.name, e.picture, e.caption, e.hint, left, 8);
    b->SetAnchors(akTop | akRight);
    label->SetAnchors(akTop | akRight);
    b->OnClick = Method(this, e.click);
    this->*e.button = b;
    left += kEndStep;
  }
}

void TAligningForm::BuildAligningSettings(bool lockButton) {
  TPanel* p = PanelAligningSettings;
  auto button = [this, p](const char* name, const char* picture, const char* caption, const char* hint, int left) {
    auto* b = Make<TImageButtonRyn>(this, p, name, left + (kStep - 44) / 2, 8, 44, 44);
    b->SetAutoSize(true);
    b->SetStateImage(skins::picture(picture).get());
    b->SetHint(hint);
    return std::make_pair(b, MakeButtonCaption(this, p, caption, left - 4, 54, kStep + 8));
  };
  int x = 0;
  std::tie(ButtonZoomIn, LabelZoomIn) = button("ButtonZoomIn", "button/zoom-in", "Zoom in", "Zoom in", x);
  ButtonZoomIn->OnClick = Method(this, &TAligningForm::ButtonZoomInClick);
  x += kStep;
  std::tie(ButtonZoomOut, LabelZoomOut) = button("ButtonZoomOut", "button/zoom-out", "Zoom out", "Zoom out", x);
  ButtonZoomOut->OnClick = Method(this, &TAligningForm::ButtonZoomOutClick);
  x += kStep;
  ButtonResetAligning =
      button("ButtonResetAligning", "button/reset", "Reset aligning", "Reset alignment", x).first;
  ButtonResetAligning->OnClick = Method(this, &TAligningForm::ButtonResetAligningClick);
  x += kStep;
  std::tie(ButtonShowMerge, LabelShowMerge) = button("ButtonShowMerge", "button/show-merge", "Show merge",
                                                     "Show or hide merge and color correction", x);
  ButtonShowMerge->OnClick = Method(this, &TAligningForm::ButtonShowMergeClick);
  x += kStep;
  // Without lockButton, ButtonUnlock and LabelUnlock stay unset and the HFOV controls sit one
  // column further left. Open checks ButtonUnlock before calling ShowLock.
  if (lockButton) {
    std::tie(ButtonUnlock, LabelUnlock) =
        button("ButtonUnlock", "button/lock", "Locked", "Lock or unlock subsequent pictures", x);
    // A click runs before the button settles its own state, so the toggle's
    // selected look stays.
    ButtonUnlock->OnClick = Method(this, &TAligningForm::ButtonUnlockClick);
    x += kStep;
  }
  LabelHFOV = MakeButtonCaption(this, p, "HFOV (deg.)", x + 4, 12, 96);
  EditHFOV = Make<TEdit>(this, p, "EditHFOV", x + 12, 32, 56, 22);
  EditHFOV->SetMaxLength(5);
  EditHFOV->OnExit = Method(this, &TAligningForm::EditHFOVExit);
  EditHFOV->OnKeyDown = Method(this, &TAligningForm::EditHFOVKeyDown);
  // The up-down counts in tenths of a degree; Open sets its limits and position as the value times
  // 10.
  UpDownHFOV = Make<TUpDown>(this, p, "UpDownHFOV", x + 68, 32, 16, 22);
  UpDownHFOV->OnChanging = Method(this, &TAligningForm::UpDownHFOVChanging);
  UpDownHFOV->OnClick = Method(this, &TAligningForm::UpDownHFOVClick);
}

void TAligningForm::BuildColorPanel() {
  TPanel* p = PanelColor;
  for (int i = 0; i < 7; ++i) {
    // The sliders fill a four-column grid 90 pixels apart: indices 0–3 form the first row, and 4–6
    // (Red, Green, Blue) form the second row at top 56.
    const int left = 4 + (i % 4) * 90, top = 4 + (i / 4) * 52;
    auto* label = MakeButtonCaption(this, p, kSliderNames[i], left, top, 84);
    label->SetAlignment(taLeftJustify);
    auto* bar = Make<TTrackBarMouse>(this, p, String("TrackBar") + kSliderNames[i], left, top + 16, 84, 28);
    bar->SetMin(0);
    bar->SetMax(100);
    // 50 is the neutral middle of the 0–100 range. TrackBarMouseUp stores Position × 0.01, and the
    // sliders stay disabled until a picture is selected.
    bar->SetPosition(50);
    bar->SetFrequency(10);
    bar->SetEnabled(false);
    bar->OnMouseUp = Method(this, &TAligningForm::TrackBarMouseUp);
    bar->OnKeyUp = Method(this, &TAligningForm::TrackBarKeyUp);
    TrackBars[i] = bar;
  }
  // Below the Gamma slider's ticks, its caption under it as under every button.
  ButtonReset = Make<TImageButtonRyn>(this, p, "ButtonReset", 4 + 3 * 90 + 20, 52, 44, 44);
  ButtonReset->SetAutoSize(true);
  ButtonReset->SetStateImage(skins::picture("button/reset").get());
  ButtonReset->SetHint("Reset color adjustments to default");
  ButtonReset->OnClick = Method(this, &TAligningForm::ButtonResetClick);
  MakeButtonCaption(this, p, "Reset adjust", 4 + 3 * 90 + 2, 96, 84)->SetName("LabelReset");
}

// ---- opening and closing -----------------------------------------------------

void TAligningForm::Open(StitchingProject* project) {
  Screen->SetCursor(crHourGlass);
  // The old project is deleted only when a different one comes in, so reopening with the same
  // pointer keeps it.
  if (project_ != project) DeleteStitchingProject(project_);
  project_ = project;
  // With view_ empty, RedrawView does nothing until the next resize allocates the buffer.
  view_.clear();
  dibWidth_ = dibHeight_ = 0;
  selection_ = nullptr;
  mouseDown_ = false;
  if (ButtonUnlock) ShowLock(true);
  mergeShown_ = false;
  LabelShowMerge->SetCaption(LoadMessageText(50567));
  // Every open starts in aligning mode, with the aligning tools in front.
  ButtonAlignClick(nullptr);

  // SetLensRange must run first, because the up-down's limits are read from lowest_ and highest_.
  SetLensRange();
  const double v = ProjectLensValue();
  UpDownHFOV->SetMin(static_cast<int>(std::trunc(lowest_ * 10)));
  UpDownHFOV->SetMax(static_cast<int>(std::trunc(highest_ * 10)));
  UpDownHFOV->SetPosition(static_cast<int>(std::trunc(v * 10)));
  EditHFOV->SetText(GeneralText(LensTenths(v)));

  chain_.BeginAligningChain(project);
  BuildThumbnails();
  SelectImage(nullptr);

  if (frmStitchingSelection) frmStitchingSelection->PlaceWizardForm(Frame());
  Show();

  // A strip height of 200 is set first so the first picture's bounds can be measured, and the zoom
  // limits are then derived from those bounds.
  chain_.SetChainPanoramaHeight(200);
  AligningImage* first = chain_.GetChainImage(0);
  RynRect b{0, 0, 0, 0};
  if (first) {
    first->UpdateBounds();
    b = first->GetBounds();
  }
  // The first picture opens 400 pixels wide.
  maximumZoom_ = b.right > b.left ? 80000 / (b.right - b.left) : 200;
  // The zoom runs from an eighth of the maximum up to the maximum. A first picture 250 pixels wide
  // gives a maximum of 320 and a minimum of 40, and the zoom buttons double or halve within that
  // range.
  minimumZoom_ = std::max(1, maximumZoom_ / 8);
  ScrollBarH->SetPosition(0);
  // The vertical bar starts at the first picture's centre row.
  ScrollBarV->SetPosition(static_cast<int>(std::trunc((b.top + b.bottom) * 0.5)));
  SetZoom(maximumZoom_);
  Screen->SetCursor(crDefault);
  if (PanelAligning->CanFocus()) PanelAligning->SetFocus();
  if (frmHelpTip) frmHelpTip->ShowTip(this, 1);
}

void TAligningForm::ReleaseAligning() {
  Timer->SetEnabled(false);
  view_.clear();
  // shrink_to_fit frees the render buffer, and the image gets an empty bitmap so no frame of the
  // ended chain stays on screen.
  view_.shrink_to_fit();
  selection_ = nullptr;
  chain_.EndAligningChain();
  TBitmap empty;
  ImageAligning->Picture()->SetBitmap(&empty);
}

void TAligningForm::HandOver() {
  // project_ is cleared before Close, so FormCloseQuery lets the window go without the cancel
  // question and without deleting the project.
  project_ = nullptr;
  Close();
  ReleaseAligning();
}

void TAligningForm::FormCloseQuery(TObject*, bool& CanClose) {
  if (frmStitchingSelection) frmStitchingSelection->StoreWizardBounds(Frame());
  // With no project the window closes without asking. After a confirmed cancel, the project is
  // deleted, the chain is released and the optics selection is shown.
  if (!project_) return;
  CanClose = frmMessageBox->Execute(this, LoadMessageText(50501), MB_YESNO, false) == IDYES;
  if (!CanClose) return;
  DeleteStitchingProject(project_);
  project_ = nullptr;
  ReleaseAligning();
  if (frmStitchingSelection) {
    frmStitchingSelection->ShowOpticsSelection();
  }
}

// ---- zoom, layout and drawing ---------------------------------------------------

void TAligningForm::SetZoom(int a) {
  auto enable = [](TImageButtonRyn* button, TLabel* label, bool on) {
    button->SetState(on ? BSNormal : BSDisabled);
    label->Font()->SetColor(on ? kCaptionColor : kDisabledCaption);
  };
  // A request at or above maximumZoom_ is clamped to it and disables Zoom in. A lower request is
  // raised to minimumZoom_, and Zoom out is disabled once the minimum is reached: from 320 the
  // steps are 160, 80, then 40.
  if (a < maximumZoom_) {
    chain_.SetChainPanoramaHeight(std::max(a, minimumZoom_));
    enable(ButtonZoomOut, LabelZoomOut, minimumZoom_ < a);
    enable(ButtonZoomIn, LabelZoomIn, true);
  } else {
    chain_.SetChainPanoramaHeight(maximumZoom_);
    enable(ButtonZoomIn, LabelZoomIn, false);
    enable(ButtonZoomOut, LabelZoomOut, true);
  }
  PanelAligningResize(nullptr);
}

// The sliders draw their track from the panel's size.
void TAligningForm::PanelBottomResize(TObject*) {
  for (TTrackBarMouse* bar : TrackBars)
    if (bar) bar->Invalidate();
}

void TAligningForm::ButtonZoomInClick(TObject*) { SetZoom(chain_.GetChainPanoramaHeight() * 2); }
void TAligningForm::ButtonZoomOutClick(TObject*) { SetZoom(chain_.GetChainPanoramaHeight() / 2); }

void TAligningForm::PanelAligningResize(TObject*) {
  // Nothing is laid out until the chain has a height and a non-empty extent.
  if (chain_.GetChainPanoramaHeight() <= 0) return;
  const RynRect e = chain_.GetChainExtent();
  const int ew = e.right - e.left, eh = e.bottom - e.top;
  if (ew <= 0 || eh <= 0) return;
  ScrollBarH->SetMin(e.left);
  ScrollBarH->SetMax(e.right);
  ScrollBarV->SetMin(e.top);
  ScrollBarV->SetMax(e.bottom);
  const int cw = PanelClient->Width(), ch = PanelClient->Height();
  int pw = cw, ph = ch;
  // Each bar costs kBarSize of the other dimension, so one bar can make the other one necessary.
  // When the strip is taller than the client, the vertical bar narrows the width, and a horizontal
  // bar follows if the strip is then also wider.
  if (ch < eh) {
    pw = cw - kBarSize;
    ph = pw < ew ? ch - kBarSize : ch;
  } else if (cw < ew) {
    ph = ch - kBarSize;
    pw = ph < eh ? cw - kBarSize : cw;
  }
  pw = std::max(1, pw);
  ph = std::max(1, ph);
  ScrollBarH->SetBounds(0, ch - kBarSize, cw - kBarSize, kBarSize);
  ScrollBarV->SetBounds(cw - kBarSize, 0, kBarSize, ch - kBarSize);
  PanelAligning->SetBounds(0, 0, pw, ph);
  // The panel covers the bars that are not needed.
  PanelAligning->BringToFront();
  // The row length is rounded up to a multiple of 4 pixels, so 801 becomes 804, which keeps each
  // row's byte count (3 per pixel) a multiple of four.
  dibWidth_ = (pw + 3) / 4 * 4;
  dibHeight_ = ph;
  view_.assign(static_cast<std::size_t>(dibWidth_) * dibHeight_ * 3, 0);
  ScrollBarV->SetPageSize(ph);
  ScrollBarH->SetPageSize(pw);
  // The buffer is reallocated on every resize and zoom. ScrollBarHChange then clamps the positions
  // to the new range and renders.
  ScrollBarHChange(nullptr);
}

void TAligningForm::ScrollBarHChange(TObject*) {
  // The position is clamped so the page stays inside the range: with Max 2000 and a page of 600,
  // the largest allowed position is 1401.
  for (TScrollBar* bar : {ScrollBarH, ScrollBarV})
    if (bar->Position() > bar->Max() + 1 - bar->PageSize()) bar->SetPosition(bar->Max() + 1 - bar->PageSize());
  const RynRect e = chain_.GetChainExtent();
  const int ph = PanelAligning->Height(), pw = PanelAligning->Width();
  // A strip smaller than the panel is centred.
  scrollY_ = ph < e.bottom - e.top ? ScrollBarV->Position()
                                   : static_cast<int>(std::trunc((e.top + e.bottom - ph) * 0.5));
  scrollX_ = pw < e.right - e.left ? ScrollBarH->Position()
                                   : static_cast<int>(std::trunc((e.left + e.right - pw) * 0.5));
  RedrawView(true);
}

void TAligningForm::ScrollBarHDrawPart(TObject*, TCanvas* Canvas, const TRect& R, TScrollBarPart Part, bool, bool,
                                       bool, bool& DefaultDraw) {
  if (Part != sbpTrackLeftTop && Part != sbpTrackRightBottom) return;
  Canvas->Brush()->SetStyle(bsSolid);
  Canvas->Brush()->SetColor(kBarTrackColor);
  Canvas->FillRect(R);
  DefaultDraw = false;
}

void TAligningForm::RedrawView(bool merge) {
  merge = merge && mergeShown_;
  if (view_.empty()) return;
  const TCursor previous = Screen->Cursor();
  if (merge) Screen->SetCursor(crHourGlass);
  // The chain fills view_ with a dibWidth_ by dibHeight_ window taken from the scroll offset. The
  // merged render is the slow one, so only it shows the hourglass.
  chain_.RenderChain(view_.data(), scrollX_, scrollY_, scrollX_ + dibWidth_, scrollY_ + dibHeight_, merge);
  if (merge) Screen->SetCursor(previous);

  const int w = PanelAligning->Width(), h = dibHeight_;
  // The bitmap takes the panel's width rather than the padded width, so the padding columns are
  // not copied; it is at least 1 by 1.
  TBitmap bitmap(std::max(1, std::min(w, dibWidth_)), std::max(1, h), pf24bit);
  for (int y = 0; y < bitmap.Height(); ++y) {
    // The chain composes in the bitmap's own byte order.
    std::memcpy(bitmap.ScanLine(y), view_.data() + static_cast<std::size_t>(y) * dibWidth_ * 3,
                static_cast<std::size_t>(bitmap.Width()) * 3);
  }
  // The selection is drawn as four L-shaped corners at the picture's bounds, shifted into view
  // coordinates.
  if (selection_) {
    const RynRect b = selection_->GetBounds();
    const int L = b.left - scrollX_, T = b.top - scrollY_, R = b.right - scrollX_, B = b.bottom - scrollY_;
    TCanvas* c = bitmap.Canvas();
    c->Pen()->SetStyle(psSolid);
    c->Pen()->SetWidth(1);
    c->Pen()->SetColor(kSelectionColor);
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(kSelectionColor);
    const int a = kBracketArm, t = kBracketThickness;
    c->Polygon({{L, T}, {L + a, T}, {L + a, T + t}, {L + t, T + t}, {L + t, T + a}, {L, T + a}});
    c->Polygon({{L, B}, {L + a, B}, {L + a, B - t}, {L + t, B - t}, {L + t, B - a}, {L, B - a}});
    c->Polygon({{R, T}, {R - a, T}, {R - a, T + t}, {R - t, T + t}, {R - t, T + a}, {R, T + a}});
    c->Polygon({{R, B}, {R - a, B}, {R - a, B - t}, {R - t, B - t}, {R - t, B - a}, {R, B - a}});
  }
  ImageAligning->Picture()->SetBitmap(&bitmap);
}

// ---- selection ----------------------------------------------------------------------

void TAligningForm::SelectImage(AligningImage* record) {
  selection_ = record;
  for (int i = 0; i < 7; ++i) {
    // With no selection, every slider goes back to 50 and is disabled. A selected picture loads
    // its colour parameters through kSliderParameter.
    TrackBars[i]->SetPosition(record ? Hundredths(record->GetColorParameter(kSliderParameter[i])) : 50);
    TrackBars[i]->SetEnabled(record != nullptr);
  }
  MarkThumbnail(record);
}

// ---- mouse and keys ----------------------------------------------------------------------

void TAligningForm::PanelAligningMouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
  mouseDown_ = true;
  AligningImage* hit = chain_.HitTestChain(X + scrollX_, Y + scrollY_, selection_);
  // Pressing on a picture other than the selected one, or on none, clears the selection and
  // redraws fully; the new selection is made only on mouse up. Pressing on the selection itself
  // redraws without the merge, so the drag starts from the fast view.
  if (hit != selection_) {
    SelectImage(nullptr);
    RedrawView(true);
  } else if (selection_) {
    RedrawView(false);
  }
  // last_ is the drag anchor that each move measures from.
  last_ = {X, Y};
  if (PanelAligning->CanFocus()) PanelAligning->SetFocus();
}

void TAligningForm::PanelAligningMouseMove(TObject*, TShiftState, int X, int Y) {
  if (!selection_) {
    ImageAligning->SetCursor(crDefault);
    return;
  }
  // Drags change a picture only in aligning mode. rotateZone_ comes from the last move before the
  // press, so a drag that starts in a corner rotates the picture.
  if (mouseDown_ && aligningMode_) {
    RynOrientation o = selection_->GetOrientation();
    if (rotateZone_) {
      const RynRect b = selection_->GetBounds();
      const double cx = (b.left + b.right) * 0.5 - scrollX_, cy = (b.top + b.bottom) * 0.5 - scrollY_;
      o.roll += RollDragDegrees(cx, cy, last_.X, last_.Y, X, Y);
    } else {
      const double H = chain_.GetChainPanoramaHeight();
      // The strip height counts as 180 degrees, so at height 400 a 20-pixel move is 9 degrees.
      // Pitch is subtracted because screen y grows downward.
      o.yaw += (X - last_.X) * 180.0 / H;
      o.pitch -= (Y - last_.Y) * 180.0 / H;
    }
    last_ = {X, Y};
    MoveSelection(o);
    RedrawView(false);
    return;
  }
  const AligningZones z = selection_->TestZones(X + scrollX_, Y + scrollY_);
  cursorInside_ = z.inside;
  // The rotate zone is a corner: inside the picture and near both a vertical and a horizontal
  // edge.
  rotateZone_ = z.inside && (z.nearLeft || z.nearRight) && (z.nearTop || z.nearBottom);
  ImageAligning->SetCursor(!cursorInside_ ? crDefault : rotateZone_ ? kRotationCursor : crSizeAll);
}

void TAligningForm::PanelAligningMouseUp(TObject*, TMouseButton, TShiftState, int X, int Y) {
  // The selection is made from the hit on release. In aligning mode a full relayout follows, which
  // re-reads the chain's extent after the move.
  SelectImage(chain_.HitTestChain(X + scrollX_, Y + scrollY_, selection_));
  mouseDown_ = false;
  if (aligningMode_) PanelAligningResize(nullptr);
  else RedrawView(true);
}

void TAligningForm::DelayedRedraw() {
  // Renders quickly now without the merge; restarting the timer puts off the merged render while
  // edits keep coming.
  Timer->SetEnabled(false);
  RedrawView(false);
  Timer->SetEnabled(true);
}

double TAligningForm::LensValue() const {
  // With a project, the chain's angle is what counts; without one, the up-down's tenths are used.
  return project_ ? LensValueOf(chain_.GetChainLensAngle()) : UpDownHFOV->Position() * 0.1;
}

void TAligningForm::SetLensValue(double value) {
  // The up-down, the edit and the chain are set together so they agree, and the edit shows the
  // value truncated to a tenth.
  UpDownHFOV->SetPosition(static_cast<int>(std::trunc(value * 10)));
  EditHFOV->SetText(GeneralText(LensTenths(value)));
  chain_.SetChainLensAngle(LensAngleOf(value));
}

void TAligningForm::PanelAligningKeyDown(TObject*, WORD& Key, TShiftState Shift) {
  if (!aligningMode_) return;
  const double step = Shift.Contains(ssShift) ? 0.5 : 0.1;
  // A and Z step the lens by 0.1, or 0.5 with Shift, within [lowest_, highest_]. The view is
  // redrawn only when the value changed, so at highest_ pressing A does nothing.
  if (Key == 'A' || Key == 'Z') {
    double v = LensValue();
    const double changed = Key == 'A' ? std::min(highest_, v + step) : std::max(lowest_, v - step);
    if (changed != v) {
      SetLensValue(changed);
      DelayedRedraw();
    }
    return;
  }
  if (!selection_) return;
  RynOrientation o = selection_->GetOrientation();
  const RynOrientation before = o;
  // Ctrl with the left or right arrow rolls the picture, and plain arrows move yaw and pitch. Any
  // other key changes nothing and returns before the move.
  if (Shift.Contains(ssCtrl)) {
    if (Key == VK_LEFT) o.roll += step;
    else if (Key == VK_RIGHT) o.roll -= step;
    if (o.roll == before.roll) return;
  } else {
    if (Key == VK_LEFT) o.yaw -= step;
    else if (Key == VK_RIGHT) o.yaw += step;
    else if (Key == VK_UP) o.pitch += step;
    else if (Key == VK_DOWN) o.pitch -= step;
    if (o.yaw == before.yaw && o.pitch == before.pitch) return;
  }
  MoveSelection(o);
  DelayedRedraw();
}

void TAligningForm::TimerTimer(TObject*) {
  RedrawView(true);
  // Turns itself off, so each DelayedRedraw gives one merged render.
  Timer->SetEnabled(false);
}

// ---- lens ------------------------------------------------------------------------------------

bool TAligningForm::ApplyTypedLens(bool tell) {
  // The field can lose the focus after the window gave its project back
  // (a Cancel the user confirmed): no lens is left to set.
  if (!project_) return true;
  const String typed = EditHFOV->Text();
  const std::optional<double> value = TypedLensValue(typed, lowest_, highest_);
  // When there is no value, the lens is left unchanged and false tells ButtonNextClick to stop.
  if (!value) {
    // Named as the label over the edit names it: "Lens (mm)" is the lens.
    String field = LabelHFOV->Caption().substr(0, LabelHFOV->Caption().find(" ("));
    // The first letter is lowered only when the second is lowercase, so "Lens" becomes "lens"
    // while an all-capital "HFOV" keeps its case.
    if (field.size() > 1 && field[1] >= 'a' && field[1] <= 'z') field[0] = ryn::text::ToLower(field[0]);
    if (tell) TellNotANumber(this, field, typed);
    return false;
  }
  // The value is stored truncated to a tenth, as the edit shows it.
  SetLensValue(LensTenths(*value));
  DelayedRedraw();
  return true;
}

// Leaving the edit is no answer yet: the focus also leaves it for the
// "Cancel stitching?" question, so only Enter and Continue speak up.
void TAligningForm::EditHFOVExit(TObject*) { ApplyTypedLens(false); }

void TAligningForm::EditHFOVKeyDown(TObject*, WORD& Key, TShiftState) {
  if (Key == VK_RETURN) ApplyTypedLens(true);
}

void TAligningForm::UpDownHFOVChanging(TObject*, bool&) {}

void TAligningForm::UpDownHFOVClick(TObject*, TUDBtnType) {
  // Position is in tenths, so 525 means 52.5 degrees. The 1e-9 margin keeps a value lying exactly
  // on a bound from being refused because of rounding.
  const double v = UpDownHFOV->Position() * 0.1;
  // A step beyond the range is refused: the arrows stay at the lens shown.
  if (v < lowest_ - 1e-9 || v > highest_ + 1e-9) {
    UpDownHFOV->SetPosition(static_cast<int>(std::trunc(LensValue() * 10)));
    return;
  }
  SetLensValue(v);
  DelayedRedraw();
}

// ---- colours and toggles ---------------------------------------------------------------------

int TAligningForm::SliderParameter(TObject* sender) const {
  for (int i = 0; i < 7; ++i)
    if (sender == TrackBars[i]) return i;
  // Returns −1 for a sender that is no slider, and the handlers ignore it.
  return -1;
}

void TAligningForm::TrackBarMouseUp(TObject* Sender, TMouseButton, TShiftState, int, int) {
  const int i = SliderParameter(Sender);
  if (i < 0) return;
  // Without a selection, the slider snaps back to 50 and nothing is stored.
  if (selection_) selection_->SetColorParameter(kSliderParameter[i], TrackBars[i]->Position() * 0.01);
  else TrackBars[i]->SetPosition(50);
  RedrawView(true);
}

void TAligningForm::TrackBarKeyUp(TObject* Sender, WORD& Key, TShiftState Shift) {
  // Only the arrow keys commit the slider's value.
  if (Key == VK_LEFT || Key == VK_RIGHT) TrackBarMouseUp(Sender, mbLeft, Shift, 0, 0);
}

void TAligningForm::ButtonResetClick(TObject*) {
  if (selection_) {
    selection_->ResetColorParameters();
    // Sliders return to 50 only when a picture is selected.
    for (TTrackBarMouse* bar : TrackBars) bar->SetPosition(50);
  }
  RedrawView(true);
}

void TAligningForm::ButtonAlignClick(TObject*) {
  PanelColor->SendToBack();
  PanelAligningSettings->BringToFront();
  // aligningMode_ gates drags and keys, so in colour mode the pictures stay where they are.
  aligningMode_ = true;
}

void TAligningForm::ButtonAdjustColorsClick(TObject*) {
  PanelAligningSettings->SendToBack();
  PanelColor->BringToFront();
  aligningMode_ = false;
}

void TAligningForm::ButtonShowMergeClick(TObject*) {
  mergeShown_ = !mergeShown_;
  // The caption switches between two message texts as the merge view is turned on or off.
  LabelShowMerge->SetCaption(LoadMessageText(mergeShown_ ? 50571 : 50567));
  RedrawView(true);
}

void TAligningForm::ButtonUnlockClick(TObject*) {
  // The lock state lives in the chain; the form only shows it.
  chain_.chainLocked = !chain_.chainLocked;
  ShowLock(chain_.chainLocked);
}

// The padlock shows what the caption says: closed while locked, open and
// held down while unlocked.
void TAligningForm::ShowLock(bool locked) {
  LabelUnlock->SetCaption(LoadMessageText(locked ? 50566 : 50570));
  ButtonUnlock->SetStateImage(skins::picture(locked ? "button/lock" : "button/unlock").get());
  ButtonUnlock->SetState(locked ? BSNormal : BSSelected);
}

void TAligningForm::ButtonResetAligningClick(TObject*) {
  const double v = ProjectLensValue();
  chain_.SetChainLensAngle(LensAngleOf(v));
  UpDownHFOV->SetPosition(static_cast<int>(std::trunc(v * 10)));
  EditHFOV->SetText(GeneralText(LensTenths(v)));
  // The project's lens is restored to the chain, the up-down and the edit before ResetAligning
  // runs.
  ResetAligning();
  RedrawView(true);
}

// ---- the ways out ---------------------------------------------------------------------------

void TAligningForm::ButtonNextClick(TObject*) {
  // A lens typed and not confirmed counts; one that is no number stops here.
  if (project_ && EditHFOV->Text() != GeneralText(LensTenths(LensValue())) && !ApplyTypedLens(true)) return;
  if (frmStitchingSelection) frmStitchingSelection->StoreWizardBounds(Frame());
  // Without a project, nothing is run.
  if (!project_) return;
  // WriteBack runs before the progress window is given the project.
  WriteBack();
  // A successful run hands the project over. A failed run, or a missing progress window, keeps the
  // project here for another try.
  if (frmStitchingProgress && frmStitchingProgress->Execute(project_, true, true)) {
    HandOver();
    return;
  }
  AfterFailedRun();
  RedrawView(true);
}

void TAligningForm::ButtonBackClick(TObject*) {
  if (frmStitchingSelection) frmStitchingSelection->StoreWizardBounds(Frame());
  if (!project_) return;
  GoBack();
}

void TAligningForm::ButtonCancelClick(TObject*) {
  if (frmStitchingSelection) frmStitchingSelection->StoreWizardBounds(Frame());
  // Close goes through FormCloseQuery, which asks before the project is discarded.
  Close();
}

void TAligningForm::ButtonHelpClick(TObject*) {
  if (frmHelp) frmHelp->ShowTopic(HelpTopic(), 0);
}
