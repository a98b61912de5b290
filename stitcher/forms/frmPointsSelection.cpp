/*
 * Lets the user pair control points between neighbouring pictures, one overlap ("step") at a time,
 * and then hands the pairs to the project for stitching. Execute reads a PointsGeometry from the
 * project, makes one stored pair list per step and attaches step 0 as the current pair set.
 * BuildView renders a strip of the unwrapped panorama for each side, in both normal and zoomed
 * form. ShowSide and ShowMagnifier draw from those views. Next and Back detach the current pairs
 * into stepLists_ and attach another step's list. The syncing_ flag marks scroll-bar changes made
 * by code, so the OnChange handlers skip them, and offsets_ always hold the negated bar positions.
 */
#include "frmPointsSelection.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "core/project/FEStitchingProject.h"
#include "core/project/MessageTexts.h"
#include "core/project/ORStitchingProject.h"
#include "core/project/Settings.h"
#include "HoldingProject.h"
#include "ShotViewsForm.h"
#include "frmFECircleSelection.h"
#include "frmHelp.h"
#include "frmMessageBox.h"
#include "frmORMain.h"
#include "frmPointsSelectionProgress.h"
#include "frmSigmaCircleSelection.h"
#include "frmStitchingProgress.h"
#include "frmStitchingSelection.h"
#include "stitcherRyn.h"

using namespace ryn::stitcher;

TfrmPointsSelection* frmPointsSelection = nullptr;

namespace {

constexpr int kTopHeight = 36;
constexpr int kBottomHeight = 96;
constexpr int kBarSize = 17;
constexpr int kMagnifierWidth = 150;
constexpr int kMagnifierHeight = 100;
constexpr int kMagnifierFrame = 3;
constexpr int kMagnifierTop = 6;
// Views start below the framed magnifier with a 6-pixel gap: 6 + 100 + 2 * 3 + 6 = 118.
constexpr int kViewsTop = kMagnifierTop + kMagnifierHeight + 2 * kMagnifierFrame + 6;
constexpr TColor kMagnifierFrameColor = static_cast<TColor>(4233727);
constexpr TColor kDefaultMarkerColor = static_cast<TColor>(4233727);
constexpr TColor kBarTrackColor = static_cast<TColor>(8810588);
// Key read in Execute and written in PanelColorClick; the value is the colour as a decimal
// integer.
constexpr const char* kMarkerColorSetting = "ControlPointsColor";

// Where a library percentage lands in the share of the bar one view takes.
struct ProgressShare {
  // Percentages of the whole progress bar between which this view's 0–100 is spread.
  int start, end;
  // Starts at -1 so the first report is always shown, since mapped values are never negative.
  int shown = -1;
};

void RelayProgress(void* user, int percent) {
  auto* share = static_cast<ProgressShare*>(user);
  // Integer arithmetic: with start 10, end 20 and percent 50, value is 10 + 50 * 10 / 100 = 15.
  const int value = share->start + percent * (share->end - share->start) / 100;
  // A report that would show the same bar again costs a repaint and nothing more.
  if (value == share->shown || !frmPointsSelectionProgress) return;
  share->shown = value;
  frmPointsSelectionProgress->SetProgress(value);
}

}  // namespace

// Chooses the projection model, lens field of view, view span and panorama size from the project
// kind. g is reset first so no value from an earlier call survives. It returns false for no
// project, an unknown kind, fewer than two shots, or a fisheye model without a lens circle. span
// is the part of the panorama's 360 degrees that each view shows: with two shots, 2000 * 86.76 /
// 360 gives views 482 columns wide.
bool PointsGeometryOf(StitchingProject* project, PointsGeometry& g) {
  g = PointsGeometry();
  if (!project) return false;
  if (project->GetKind() == ProjectKindFE) {
    auto* fe = static_cast<FEStitchingProject*>(project);
    const int shots = fe->GetShotCount();
    if (shots < 2) return false;
    g.hasCircle = fe->GetCircle(&g.circle[0], &g.circle[1], &g.circle[2]);
    // The converter question is asked only for three shots, where the project is cast to the
    // three-shot type.
    const bool converter = shots == 3 && static_cast<ThreeFEStitchingProject*>(fe)->IsRaynox();
    if (converter) {
      g.model = PointsGeometry::ConverterLens;
      g.lensFov = 170;
      g.span = 80;
      g.panoWidth = 3000;
      g.panoHeight = 1500;
    } else {
      g.model = PointsGeometry::Fisheye;
      g.lensFov = 185;
      g.span = shots == 2 ? 86.76 : 100;
      g.panoWidth = 2000;
      g.panoHeight = 1000;
    }
    // Fisheye views cannot be unwrapped without a circle, so a missing circle makes Execute give
    // up.
    return g.hasCircle;
  }
  if (project->GetKind() == ProjectKindOR) {
    auto* row = static_cast<ORStitchingProject*>(project);
    // Subkind 1 is treated as a fisheye row and needs its circle; every other row uses the
    // rectilinear model, which needs no circle and so succeeds.
    if (row->GetSubkind() == 1) {
      g.model = PointsGeometry::Fisheye;
      g.lensFov = 180;
      g.span = 90;
      g.panoWidth = 2000;
      g.panoHeight = 1000;
      g.hasCircle = static_cast<SigmaORStitchingProject*>(row)->GetCircle(&g.circle[0], &g.circle[1], &g.circle[2]);
      return g.hasCircle;
    }
    g.model = PointsGeometry::Rectilinear;
    g.lensFov = 60;
    g.span = 45;
    g.panoWidth = 4000;
    g.panoHeight = 2000;
    return true;
  }
  return false;
}

// Gives the first panorama column of one side's view. For two fisheye shots p is 2000, coverage is
// 2000 * 185 / 360 ≈ 1027.8 and viewWidth is 482. The left view starts at trunc(1513.9 - 482) =
// 1031 and the right view at trunc(486.1) = 486. For the converter lens both views meet at the
// panorama's middle: with p 3000 and width 666, the left view starts at 1500 and the right at 834.
int PointsViewFirstColumn(const PointsGeometry& g, int panoWidth, int viewWidth, int side) {
  const double p = panoWidth;
  if (g.model == PointsGeometry::ConverterLens)
    return side == 0 ? static_cast<int>(std::trunc(p * 0.5)) : static_cast<int>(std::trunc(p * 0.5 - viewWidth));
  // The left view ends where the left picture's coverage ends and the right
  // view starts where the right picture's begins, so the seam lies between.
  const double coverage = p * g.lensFov / 360;
  return side == 0 ? static_cast<int>(std::trunc((p + coverage) * 0.5 - viewWidth))
                   : static_cast<int>(std::trunc((p - coverage) * 0.5));
}

// Fisheye models use the panorama's full height. For the rectilinear model the library's row range
// is treated as percentages of panoHeight: first 20 and last 80 with panoHeight 2000 give y0 400
// and rows 1200. The 60 passed matches the rectilinear lensFov.
void PointsViewRows(const PointsGeometry& g, int W, int H, int panoHeight, int& y0, int& rows) {
  y0 = 0;
  rows = panoHeight;
  if (g.model != PointsGeometry::Rectilinear) return;
  int first = 0, last = 0;
  getUnwrapYRange_STCRyn(W, H, 60, 0, 0, 0, &first, &last);
  y0 = first * panoHeight / 100;
  rows = (last - first) * panoHeight / 100;
}

// Parses a base-10 integer. Empty text, no digits, trailing characters ("12abc"), overflow
// reported through errno, and values outside 32 bits all give the default colour.
TColor MarkerColorOf(const String& setting) {
  if (setting.empty()) return kDefaultMarkerColor;
  char* end = nullptr;
  errno = 0;
  const long long value = std::strtoll(setting.c_str(), &end, 10);
  if (errno != 0 || end == setting.c_str() || *end != '\0' || value < INT32_MIN || value > INT32_MAX)
    return kDefaultMarkerColor;
  return static_cast<TColor>(value);
}

// Moves each channel halfway toward the grey average, with red in the low byte. Pure red 255,0,0
// has avg trunc(255 * 0.333) = 84 and becomes 169,42,42. The result is the label colour on the
// inactive side.
TColor DesaturatedColor(TColor color) {
  const int value = static_cast<int>(color);
  const int r = value & 0xFF, g = (value >> 8) & 0xFF, b = (value >> 16) & 0xFF;
  const int avg = static_cast<int>(std::trunc((r + g + b) * 0.333));
  auto half = [avg](int channel) { return static_cast<int>(std::trunc((channel + avg) * 0.5)); };
  return static_cast<TColor>(half(r) | (half(g) << 8) | (half(b) << 16));
}

// Builds the top bar, bottom bar and two-sided view area, and wires their handlers. Every control
// is owned by this form.
TfrmPointsSelection::TfrmPointsSelection(TComponent* AOwner)
    : TSkinnedFormRyn(AOwner, "frmPointsSelection", "  Kelvora Stitcher", Bounds(0, 0, 800, 580),
                      sfMinimize | sfMaximize | sfResizeable | sfMinimizeApp) {
  // The minimum size equals the starting size, so the layout arithmetic never works on a smaller
  // client.
  Frame()->SetMinWidthRyn(800);
  Frame()->SetMinHeightRyn(580);
  Client()->SetColor(skins::colour::kPanel);
  OnCloseQuery = Method(this, &TfrmPointsSelection::FormCloseQuery);
  OnClose = Method(this, &TfrmPointsSelection::FormClose);

  PanelTop = Make<TPanel>(this, Client(), "PanelTop", 0, 0, Client()->Width(), kTopHeight);
  PanelTop->SetAlign(alTop);
  PanelTop->SetBevelOuter(bvNone);
  PanelTop->SetColor(skins::colour::kPanel);
  LabelStep = MakeFixedLabel(this, PanelTop, "LabelStep", 12, 8, 300, 20);
  LabelStep->SetTransparent(true);
  LabelStep->SetCaption("Step 1 of 2");
  LabelStep->Font()->SetName("Arial");
  LabelStep->Font()->SetHeight(-15);
  LabelStep->Font()->SetStyle(fsBold);
  LabelStep->Font()->SetColor(clWhite);
  // Anchored to the right, so it follows the top panel's right edge when the window is resized.
  ButtonHelp = Make<TImageButtonRyn>(this, PanelTop, "ButtonHelp", PanelTop->Width() - 38, 2, 32, 32);
  ButtonHelp->SetAutoSize(true);
  ButtonHelp->SetAnchors(akTop | akRight);
  ButtonHelp->SetStateImage(skins::picture("button/help").get());
  ButtonHelp->SetHint("Show help");
  ButtonHelp->OnClick = Method(this, &TfrmPointsSelection::ButtonHelpClick);

  BuildBottom();

  // This panel fills the space left between the top and bottom panels; its OnResize does all
  // placement of the two sides and the central bar.
  PanelViews = Make<TPanel>(this, Client(), "PanelViews", 0, 0, Client()->Width(), 300);
  PanelViews->SetAlign(alClient);
  PanelViews->SetBevelOuter(bvNone);
  PanelViews->SetColor(skins::colour::kPanel);
  PanelViews->OnResize = Method(this, &TfrmPointsSelection::PanelViewsResize);
  BuildSide(0);
  BuildSide(1);
  // Placeholder bounds; PanelViewsResize places the central bar between the two sides.
  ScrollBarVCentral = Make<TScrollBar>(this, PanelViews, "ScrollBarVCentral", 0, 0, kBarSize, 100);
  ScrollBarVCentral->SetKind(sbVertical);
  ScrollBarVCentral->SetOwnerDraw(true);
  ScrollBarVCentral->OnDrawPart = Method(this, &TfrmPointsSelection::ScrollBarDrawPart);
  ScrollBarVCentral->OnChange = Method(this, &TfrmPointsSelection::CentralScroll);

  // The colour picker is owned by the form; its starting colour is replaced by Execute's colour
  // only in the panel, not in the dialog.
  ColorDialog = new TColorDialog(this);
  ColorDialog->SetName("ColorDialog");
  ColorDialog->SetColor(clLime);
}

// Frees the stored per-step lists, then the pairs of the current step, then the project.
TfrmPointsSelection::~TfrmPointsSelection() {
  for (PairList*& list : stepLists_) {
    DeletePairList(list);
    list = nullptr;
  }
  DeleteAllPairs();
  DeleteStitchingProject(project_);
}

// Side 0 is left and side 1 is right. Each side gets a framed magnifier image, a key-receiving
// black area holding the view image, and two scroll bars. The member set for the chosen side is
// filled in through the conditional assignments.
void TfrmPointsSelection::BuildSide(int side) {
  const char* name = side == 0 ? "Left" : "Right";
  auto* panel = Make<TPanel>(this, PanelViews, String("Panel") + name, 0, 0, 300, 300);
  panel->SetBevelOuter(bvNone);
  panel->SetColor(skins::colour::kPanel);
  (side == 0 ? PanelLeft : PanelRight) = panel;

  // The magnifier sits in an orange frame over its view.
  auto* frame = Make<TPanel>(this, panel, String("Panel") + name + "Zoom", 0, kMagnifierTop,
                             kMagnifierWidth + 2 * kMagnifierFrame, kMagnifierHeight + 2 * kMagnifierFrame);
  frame->SetBevelOuter(bvNone);
  frame->SetColor(kMagnifierFrameColor);
  auto* magnifier = Make<TImage>(this, frame, String("Image") + name + "Zoom", kMagnifierFrame, kMagnifierFrame,
                                 kMagnifierWidth, kMagnifierHeight);
  (side == 0 ? PanelLeftZoom : PanelRightZoom) = frame;
  (side == 0 ? ImageLeftZoom : ImageRightZoom) = magnifier;

  // A TKeyPanel, so arrow and Delete keys reach ViewKeyDown once a click has focused it.
  auto* area = Make<TKeyPanel>(this, panel, String("Panel") + name + "Image", 0, kViewsTop, 300, 200);
  area->SetBevelOuter(bvNone);
  area->SetColor(clBlack);
  area->OnKeyDown = Method(this, &TfrmPointsSelection::ViewKeyDown);
  auto* image = Make<TImage>(this, area, String("Image") + name, 0, 0, 300, 200);
  image->SetAlign(alClient);
  // Centring puts a bitmap smaller than the area in its middle; BitmapOrigin reads where it ended
  // up.
  image->SetCenter(true);
  image->SetCursor(crCross);
  image->OnMouseDown = Method(this, &TfrmPointsSelection::ImageMouseDown);
  image->OnMouseMove = Method(this, &TfrmPointsSelection::ImageMouseMove);
  (side == 0 ? PanelLeftImage : PanelRightImage) = area;
  (side == 0 ? ImageLeft : ImageRight) = image;

  for (bool vertical : {false, true}) {
    auto* bar = Make<TScrollBar>(this, panel, String("ScrollBar") + name + (vertical ? "V" : "H"), 0, 0, kBarSize,
                                 kBarSize);
    bar->SetKind(vertical ? sbVertical : sbHorizontal);
    bar->SetOwnerDraw(true);
    bar->OnDrawPart = Method(this, &TfrmPointsSelection::ScrollBarDrawPart);
    bar->OnChange = Method(this, &TfrmPointsSelection::SideScroll);
    // Hidden until LayoutSide finds a view larger than its area.
    bar->SetVisible(false);
    if (side == 0) (vertical ? ScrollBarLeftV : ScrollBarLeftH) = bar;
    else (vertical ? ScrollBarRightV : ScrollBarRightH) = bar;
  }
}

// Builds the colour swatch and the Back, Cancel and Continue buttons, each with its caption below.
void TfrmPointsSelection::BuildBottom() {
  PanelBottom = Make<TPanel>(this, Client(), "PanelBottom", 0, 0, Client()->Width(), kBottomHeight);
  PanelBottom->SetAlign(alBottom);
  PanelBottom->SetBevelOuter(bvNone);
  PanelBottom->SetColor(skins::colour::kPanel);

  PanelColor = Make<TPanel>(this, PanelBottom, "PanelColor", 50, 14, 44, 32);
  PanelColor->SetBevelOuter(bvNone);
  PanelColor->SetColor(kDefaultMarkerColor);
  PanelColor->SetHint("Click here to change control points color");
  PanelColor->SetShowHint(true);
  PanelColor->SetCursor(crHandPoint);
  PanelColor->OnClick = Method(this, &TfrmPointsSelection::PanelColorClick);
  MakeButtonCaption(this, PanelBottom, "Control points color", 2, 52, 140);

  struct Button {
    // Pointer to the member that receives the created button, so one loop fills all three fields.
    TImageButtonRyn* TfrmPointsSelection::*button;
    const char* name;
    const char* picture;
    const char* caption;
    const char* hint;
    void (TfrmPointsSelection::*click)(TObject*);
  };
  const Button buttons[] = {
      {&TfrmPointsSelection::ButtonBack, "ButtonBack", "button/back", "Back", "Go back",
       &TfrmPointsSelection::ButtonBackClick},
      {&TfrmPointsSelection::ButtonCancel, "ButtonCancel", "button/cancel", "Cancel", "Cancel stitching",
       &TfrmPointsSelection::ButtonCancelClick},
      {&TfrmPointsSelection::ButtonNext, "ButtonNext", "button/next", "Continue", "Continue",
       &TfrmPointsSelection::ButtonNextClick}};
  const int step = 64;
  // Three 64-pixel slots with a 12-pixel right margin. With an 800-wide panel, slots start at 596,
  // 660 and 724, and the 44-pixel buttons sit at 606, 670 and 734.
  int left = PanelBottom->Width() - 3 * step - 12;
  for (const Button& b : buttons) {
    auto* button = Make<TImageButtonRyn>(this, PanelBottom, b.name, left + (step - 44) / 2, 8, 44, 44);
    button->SetAutoSize(true);
    button->SetStateImage(skins::picture(b.picture).get());
    button->SetHint(b.hint);
    button->SetAnchors(akTop | akRight);
    button->OnClick = Method(this, b.click);
    // Stores the new button through the member pointer from the table.
    this->*b.button = button;
    MakeButtonCaption(this, PanelBottom, b.caption, left, 54, step)->SetAnchors(akTop | akRight);
    left += step;
  }
}

// ---- layout and scrolling ---------------------------------------------------

void TfrmPointsSelection::PanelViewsResize(TObject*) {
  const int w = PanelViews->Width(), h = PanelViews->Height();
  // With w 801: middle is (801 - 17) / 2 = 392, the bar covers 392–409, and the right side is 801
  // - 392 - 17 = 392 wide.
  const int middle = (w - kBarSize) / 2;
  PanelLeft->SetBounds(0, 0, middle, h);
  // The central bar starts at the view row and stops kBarSize short of the bottom, level with the
  // horizontal bars.
  ScrollBarVCentral->SetBounds(middle, kViewsTop, kBarSize, std::max(0, h - kViewsTop - kBarSize));
  PanelRight->SetBounds(middle + kBarSize, 0, w - middle - kBarSize, h);
  LayoutSide(0);
  LayoutSide(1);
  RecomputeCentral();
  ShowBoth();
}

void TfrmPointsSelection::LayoutSide(int side) {
  TPanel* panel = Side(side);
  const int w = panel->Width(), h = std::max(0, panel->Height() - kViewsTop);
  // Centres the magnifier frame over its side.
  Magnifier(side)->Parent()->SetLeft(std::max(0, (w - Magnifier(side)->Parent()->Width()) / 2));
  const PointsView& view = views_[side];
  // A view larger than its side keeps room for its bars: the vertical one on
  // the far side from the seam, the horizontal one below.
  const bool bars = !view.Empty() && (view.width > w || view.height > h);
  const int areaWidth = std::max(0, bars ? w - kBarSize : w);
  const int areaHeight = std::max(0, bars ? h - kBarSize : h);
  // On the left side the vertical bar is at x 0, so the area moves right by one bar width.
  const int areaLeft = bars && side == 0 ? kBarSize : 0;
  Area(side)->SetBounds(areaLeft, kViewsTop, areaWidth, areaHeight);
  TScrollBar* horizontal = BarH(side);
  TScrollBar* vertical = BarV(side);
  horizontal->SetVisible(bars);
  vertical->SetVisible(bars);
  horizontal->SetBounds(areaLeft, kViewsTop + areaHeight, areaWidth, kBarSize);
  vertical->SetBounds(side == 0 ? 0 : areaWidth, kViewsTop, kBarSize, areaHeight);
  // Changing Max or PageSize can move the position and fire OnChange; syncing_ keeps SideScroll
  // from running on that change.
  syncing_ = true;
  // Max is width - 1 and the page is the area width, so positions run from 0 to width - areaWidth:
  // a 482-wide view in a 375-wide area scrolls 0..107.
  horizontal->SetMax(std::max(0, view.width - 1));
  horizontal->SetPageSize(std::max(1, areaWidth));
  vertical->SetMax(std::max(0, view.height - 1));
  vertical->SetPageSize(std::max(1, areaHeight));
  syncing_ = false;
  // Offsets are the negated bar positions: a bitmap scrolled 107 columns is drawn from view column
  // 107.
  offsets_[side] = {-horizontal->Position(), -vertical->Position()};
}

// Moves a bar without running its handler, clamped to what the user could reach: with Max 481 and
// PageSize 375, the highest position is 107.
void TfrmPointsSelection::SetBar(TScrollBar* bar, int position) {
  syncing_ = true;
  const int highest = std::max(bar->Min(), bar->Max() - bar->PageSize() + 1);
  bar->SetPosition(std::clamp(position, bar->Min(), highest));
  syncing_ = false;
}

// Both views come from one geometry and have the same row count, so views_[0].height serves both.
// The central range is that height minus the gap between the side positions, and its position is
// the smaller side position: height 1000 with positions 100 and 140 gives Max 960 and position
// 100.
void TfrmPointsSelection::RecomputeCentral() {
  const int pL = ScrollBarLeftV->Position(), pR = ScrollBarRightV->Position();
  syncing_ = true;
  ScrollBarVCentral->SetMin(0);
  ScrollBarVCentral->SetMax(std::max(0, views_[0].height - std::abs(pL - pR)));
  ScrollBarVCentral->SetPageSize(std::max(1, PanelLeftImage->Height()));
  ScrollBarVCentral->SetPosition(std::min(pL, pR));
  syncing_ = false;
}

void TfrmPointsSelection::SideScroll(TObject* Sender) {
  if (syncing_) return;
  // Any bar that is not one of the left bars is taken as the right side.
  const int side = (Sender == ScrollBarLeftH || Sender == ScrollBarLeftV) ? 0 : 1;
  offsets_[side] = {-BarH(side)->Position(), -BarV(side)->Position()};
  ShowSide(side);
  RecomputeCentral();
}

void TfrmPointsSelection::CentralScroll(TObject*) {
  if (syncing_) return;
  // Both views move together and keep the distance the user gave them.
  const int c = ScrollBarVCentral->Position();
  const int pL = ScrollBarLeftV->Position(), pR = ScrollBarRightV->Position();
  const int distance = std::abs(pL - pR);
  // Ties count side 1 as the lower side, and with a zero gap both sides end up at c.
  const int lower = pL < pR ? 0 : 1;
  // With pL 100, pR 140 and c 120, the left goes to 120 and the right to 160. SetBar clamps, so
  // near the ends the gap can shrink.
  SetBar(BarV(lower), c);
  SetBar(BarV(1 - lower), c + distance);
  for (int side = 0; side < 2; ++side) offsets_[side].Y = -BarV(side)->Position();
  ShowBoth();
  syncing_ = true;
  // Clamping may have moved the bars, so the central bar is set again from where they ended up.
  ScrollBarVCentral->SetPosition(std::min(ScrollBarLeftV->Position(), ScrollBarRightV->Position()));
  syncing_ = false;
}

void TfrmPointsSelection::ScrollBarDrawPart(TObject*, TCanvas* Canvas, const TRect& R, TScrollBarPart Part, bool,
                                            bool, bool, bool& DefaultDraw) {
  // Only the track is painted here; arrows and thumb keep their default drawing.
  if (Part != sbpTrackLeftTop && Part != sbpTrackRightBottom) return;
  Canvas->Brush()->SetStyle(bsSolid);
  Canvas->Brush()->SetColor(kBarTrackColor);
  Canvas->FillRect(R);
  DefaultDraw = false;
}

// ---- drawing ------------------------------------------------------------------

TPoint TfrmPointsSelection::BitmapOrigin(int side) const {
  const TRect r = Image(side)->DestRect();
  return {r.Left, r.Top};
}

void TfrmPointsSelection::ShowBoth() {
  ShowSide(0);
  ShowSide(1);
}

void TfrmPointsSelection::ShowSide(int side) {
  TImage* image = Image(side);
  const PointsView& view = views_[side];
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf24bit);
  // An empty view shows an empty bitmap, which clears whatever the side showed before.
  if (view.Empty()) {
    image->Picture()->SetBitmap(&bitmap);
    ShowMagnifier(side);
    return;
  }
  // The bitmap covers only the visible part of the view, no larger than the control.
  const int bw = std::min(view.width, image->Width());
  const int bh = std::min(view.height, image->Height());
  TPoint& offset = offsets_[side];
  // Keeps the offset within [bw - width, 0]: for a 482-wide view in a 375-wide bitmap, offset.X
  // stays between -107 and 0.
  if (offset.X >= 1) offset.X = 0;
  if (offset.X + view.width < bw) offset.X = bw - view.width;
  if (offset.Y >= 1) offset.Y = 0;
  if (offset.Y + view.height < bh) offset.Y = bh - view.height;
  bitmap.SetSize(bw, bh);
  for (int y = 0; y < bh; ++y) {
    // Row y of the bitmap shows view row y - offset.Y, starting at column -offset.X; three bytes
    // per pixel.
    const unsigned char* src =
        view.pixels.data() + (static_cast<std::size_t>(y - offset.Y) * view.width - offset.X) * 3;
    // The views hold their pixels in the bitmap's own byte order.
    std::memcpy(bitmap.ScanLine(y), src, static_cast<std::size_t>(bw) * 3);
  }
  // Pairs are labelled from 1 in list order. The final argument marks the side not last clicked,
  // which draws with the inactive label colour.
  for (int i = 0; i < PairCount(); ++i)
    PairAt(i)->Draw(offset.X, offset.Y, bw, bh, i + 1, bitmap.Canvas(), side, side != activeSide_);
  image->Picture()->SetBitmap(&bitmap);
  ShowMagnifier(side);
}

// Copies a window of the zoomed view centred on magnifier_[side], in zoomed coordinates, and fills
// pixels outside the view, or all pixels when there is no view, with black. With 150×100 and a
// centre of (300, 200), the window starts at (225, 150).
void TfrmPointsSelection::ShowMagnifier(int side) {
  TImage* image = Magnifier(side);
  const PointsView& zoom = zoomViews_[side];
  const int w = image->Width(), h = image->Height();
  TBitmap bitmap(w, h, pf24bit);
  const int left = magnifier_[side].X - w / 2, top = magnifier_[side].Y - h / 2;
  for (int y = 0; y < h; ++y) {
    unsigned char* dst = bitmap.ScanLine(y);
    const int sy = top + y;
    for (int x = 0; x < w; ++x, dst += 3) {
      const int sx = left + x;
      if (zoom.Empty() || sx < 0 || sy < 0 || sx >= zoom.width || sy >= zoom.height) {
        dst[0] = dst[1] = dst[2] = 0;
        continue;
      }
      const unsigned char* src = zoom.pixels.data() + (static_cast<std::size_t>(sy) * zoom.width + sx) * 3;
      dst[0] = src[0];
      dst[1] = src[1];
      dst[2] = src[2];
    }
  }
  // The crossing pixel is inverted twice and so keeps its own colour.
  for (int y = 0; y < h; ++y) {
    // Inverts column w / 2 (75 for width 150) to draw the vertical hair.
    unsigned char* p = bitmap.ScanLine(y) + (w / 2) * 3;
    for (int c = 0; c < 3; ++c) p[c] = static_cast<unsigned char>(~p[c]);
  }
  // Inverts row h / 2 to draw the horizontal hair.
  unsigned char* row = bitmap.ScanLine(h / 2);
  for (int i = 0; i < w * 3; ++i) row[i] = static_cast<unsigned char>(~row[i]);
  image->Picture()->SetBitmap(&bitmap);
}

// ---- views ----------------------------------------------------------------------

bool TfrmPointsSelection::BuildView(int side, bool zoomed, int start, int end) {
  PointsView& view = zoomed ? zoomViews_[side] : views_[side];
  view = PointsView();
  const int count = project_->GetImageCount();
  if (count < 2) return false;
  // Wraps to picture 0: with three pictures, step 2 pairs picture 2 with picture 0.
  const int picture = side == 0 ? step_ : (step_ + 1) % count;
  // unique_ptr<unsigned char[]> frees the returned buffer with delete[] when source leaves scope.
  std::unique_ptr<unsigned char[]> source(project_->GetImageRGB(picture, nullptr));
  if (!source) return false;
  const int W = project_->GetWidth(), H = project_->GetHeight();
  const int factor = zoomed ? kZoom : 1;
  // Passed by pointer to the library, and stored in the view afterwards as the library left them.
  int panoW = geometry_.panoWidth * factor, panoH = geometry_.panoHeight * factor;
  const int width = static_cast<int>(std::trunc(panoW * geometry_.span / 360));
  const int x0 = PointsViewFirstColumn(geometry_, panoW, width, side);
  int y0 = 0, rows = 0;
  PointsViewRows(geometry_, W, H, panoH, y0, rows);
  // A zero span or row range gives no view.
  if (width <= 0 || rows <= 0) return false;

  // The library writes into a buffer as wide as the whole panorama; a failed allocation throws
  // std::bad_alloc out of this method.
  std::vector<unsigned char> rendered(static_cast<std::size_t>(panoW) * rows * 3);
  ProgressShare share{start, end};
  bool ok = false;
  switch (geometry_.model) {
    case PointsGeometry::Fisheye:
      ok = unwrapFEPart_STCRyn(source.get(), geometry_.circle[0], geometry_.circle[1], geometry_.circle[2], W, H,
                               geometry_.lensFov, 0, 0, 0, rendered.data(), &panoW, &panoH, x0, x0 + width, y0,
                               y0 + rows, nullptr, 0, RelayProgress, &share, nullptr);
      break;
    case PointsGeometry::ConverterLens:
      ok = unwrapFERPart_STCRyn(source.get(), geometry_.circle[0], geometry_.circle[1], geometry_.circle[2], W, H,
                                geometry_.lensFov, 0, 0, 0, rendered.data(), &panoW, &panoH, x0, x0 + width, y0,
                                y0 + rows, nullptr, 0, RelayProgress, &share, nullptr);
      break;
    case PointsGeometry::Rectilinear:
      ok = unwrapORPart_STCRyn(source.get(), W, H, geometry_.lensFov, 0, 0, 0, rendered.data(), &panoW, &panoH,
                               nullptr, 0, x0, x0 + width, y0, y0 + rows, RelayProgress, &share, nullptr);
      break;
  }
  if (!ok) return false;
  view.width = width;
  view.height = rows;
  view.x0 = x0;
  view.y0 = y0;
  view.panoWidth = panoW;
  view.panoHeight = panoH;
  view.pixels.resize(static_cast<std::size_t>(width) * rows * 3);
  // Copies each row's columns from x0 into the compact width-wide view.
  for (int y = 0; y < rows; ++y)
    std::copy_n(rendered.data() + (static_cast<std::size_t>(y) * panoW + x0) * 3, static_cast<std::size_t>(width) * 3,
                view.pixels.data() + static_cast<std::size_t>(y) * width * 3);
  return true;
}

void TfrmPointsSelection::BuildStepViews() {
  if (!project_) return;
  // Each zoom view has four times the pixels of a normal one.
  const int share = 100 / (kZoom * kZoom + kZoom * kZoom + 2);
  // The four views come together or not at all: a point is placed on a
  // view and kept in its zoomed view's pixels.
  try {
    BuildView(0, false, 0, share);
    BuildView(1, false, share, 2 * share);
    BuildView(0, true, 2 * share, 60);
    BuildView(1, true, 60, 100);
  } catch (...) {
    FreeViews();
    throw;
  }
  for (int side = 0; side < 2; ++side) {
    // Each magnifier starts at the centre of its zoomed view.
    magnifier_[side] = {static_cast<int>(std::trunc(zoomViews_[side].width * 0.5)),
                        static_cast<int>(std::trunc(zoomViews_[side].height * 0.5))};
    LayoutSide(side);
  }
  // The two sides of the seam face each other: the left view scrolled to its
  // right end, the right view to its start.
  SetBar(ScrollBarLeftH, ScrollBarLeftH->Max() - ScrollBarLeftH->PageSize() + 1);
  SetBar(ScrollBarLeftV, 0);
  SetBar(ScrollBarRightH, 0);
  SetBar(ScrollBarRightV, 0);
  for (int side = 0; side < 2; ++side) offsets_[side] = {-BarH(side)->Position(), -BarV(side)->Position()};
  syncing_ = true;
  ScrollBarVCentral->SetMin(0);
  // Right after the reset both vertical bars are at 0, so the gap is 0 and the full height is the
  // range.
  ScrollBarVCentral->SetMax(views_[0].height);
  ScrollBarVCentral->SetPageSize(std::max(1, PanelLeftImage->Height()));
  // Centres the central bar: Max 1000 and PageSize 400 give trunc(601 * 0.5) = 300.
  const int c = static_cast<int>(std::trunc(
      (ScrollBarVCentral->Max() + ScrollBarVCentral->Min() - ScrollBarVCentral->PageSize() + 1) * 0.5));
  ScrollBarVCentral->SetPosition(c);
  syncing_ = false;
  try {
    // Moves both vertical bars to the central position and draws both sides.
    CentralScroll(ScrollBarVCentral);
  } catch (...) {
    FreeViews();
    throw;
  }
}

// Clears views, scroll offsets and magnifier centres; the pairs and the scroll bars are left as
// they are.
void TfrmPointsSelection::FreeViews() {
  for (int side = 0; side < 2; ++side) {
    views_[side] = PointsView();
    zoomViews_[side] = PointsView();
    offsets_[side] = {};
    magnifier_[side] = {};
  }
}

// ---- editing ----------------------------------------------------------------------

int TfrmPointsSelection::SideOf(TObject* sender) const {
  // Both the image and its enclosing area map to a side, since clicks come from the image and keys
  // from the area.
  if (sender == ImageLeft || sender == PanelLeftImage) return 0;
  if (sender == ImageRight || sender == PanelRightImage) return 1;
  return -1;
}

// Turns a click into edits of the current pairs, then redraws one or both sides.
void TfrmPointsSelection::ImageMouseDown(TObject* Sender, TMouseButton Button, TShiftState, int X, int Y) {
  const int side = SideOf(Sender);
  if (side < 0 || views_[side].Empty()) return;
  const TPoint origin = BitmapOrigin(side);
  const TGraphic* shown = Image(side)->Picture()->Graphic();
  const int bx = X - origin.X, by = Y - origin.Y;
  // Clicks on the black margin around a centred bitmap are ignored.
  if (!shown || bx < 0 || by < 0 || bx >= shown->Width() || by >= shown->Height()) return;
  Area(side)->SetFocus();
  // View coordinates add back the scroll: bitmap x 10 with offset.X -107 is view column 117.
  const int vx = bx - offsets_[side].X, vy = by - offsets_[side].Y;
  auto newPoint = [&] {
    // A point knows the sizes of both its normal and its zoomed view; SetPosition with true takes
    // normal-view coordinates.
    auto* point = new ControlPoint(views_[side].width, views_[side].height, zoomViews_[side].width,
                                   zoomViews_[side].height);
    point->SetPosition(vx, vy, true);
    return point;
  };

  bool redrawBoth = false;
  // A right click on a pair's label deletes that pair.
  if (Button == mbRight) {
    if (ControlPointsPair* pair = PairAtLabel(bx, by, side)) {
      delete pair;
      redrawBoth = true;
    }
  } else if (Button == mbLeft) {
    // An incomplete pair takes the next left click: on the right side it gains its right point,
    // and on the left side its left point moves.
    if (ControlPointsPair* open = FirstIncompletePair()) {
      if (side == 1) open->SetRight(newPoint());
      else open->GetPoint(0)->SetPosition(vx, vy, true);
      redrawBoth = true;
    } else if (ControlPointsPair* hit = PairAtLabel(bx, by, side)) {
      // A click on a label toggles selection; a label on the inactive side is selected, not
      // deselected.
      if (hit->IsSelected() && side == activeSide_) hit->Deselect();
      else hit->Select();
      redrawBoth = true;
    } else if (ControlPointsPair* selected = SelectedPair()) {
      // Selecting on the right and then clicking on the left starts a new pair instead of moving
      // the old one.
      if (activeSide_ == 1 && side == 0) {
        selected->Deselect();
        new ControlPointsPair(newPoint());
      } else if (ControlPoint* point = selected->GetPoint(side)) {
        point->SetPosition(vx, vy, true);
      } else {
        selected->SetRight(newPoint());
      }
    } else if (side == 0) {
      new ControlPointsPair(newPoint());
    }
  }
  // The active side changes how labels are drawn on both sides, so switching redraws both.
  if (activeSide_ != side) redrawBoth = true;
  activeSide_ = side;
  if (redrawBoth) ShowBoth();
  else ShowSide(side);
}

void TfrmPointsSelection::ImageMouseMove(TObject* Sender, TShiftState, int X, int Y) {
  const int side = SideOf(Sender);
  if (side < 0 || views_[side].Empty()) return;
  TImage* image = Image(side);
  const TGraphic* shown = image->Picture()->Graphic();
  const int bw = shown ? shown->Width() : 0, bh = shown ? shown->Height() : 0;
  // Subtracts the centring margin and the scroll offset, then scales by kZoom. With a 400-wide
  // control, a 375-wide bitmap (margin 12.5), X 100 and offset.X -107, the view column is 194.5;
  // with kZoom 2 the zoomed column is trunc(389).
  magnifier_[side] = {static_cast<int>(std::trunc((X - (image->Width() - bw) * 0.5 - offsets_[side].X) * kZoom)),
                      static_cast<int>(std::trunc((Y - (image->Height() - bh) * 0.5 - offsets_[side].Y) * kZoom))};
  ShowMagnifier(side);
  if (ControlPointsPair* selected = SelectedPair()) {
    if (ControlPoint* other = selected->GetPoint(1 - side)) {
      // The other magnifier follows the selected pair's point there; GetX(false) and GetY(false)
      // are read in zoomed-view coordinates, as magnifier_ holds.
      magnifier_[1 - side] = {other->GetX(false), other->GetY(false)};
      ShowMagnifier(1 - side);
    }
  }
  const TPoint origin = BitmapOrigin(side);
  // The hand cursor shows that a click here hits a pair's label.
  image->SetCursor(PairAtLabel(X - origin.X, Y - origin.Y, side) ? crHandPoint : crCross);
}

void TfrmPointsSelection::ViewKeyDown(TObject* Sender, WORD& Key, TShiftState Shift) {
  const int side = SideOf(Sender);
  if (side < 0) return;
  ControlPointsPair* selected = SelectedPair();
  // Delete removes the selected pair whichever side has focus.
  if (Key == VK_DELETE) {
    if (!selected) return;
    delete selected;
    ShowBoth();
    return;
  }
  ControlPoint* point = selected ? selected->GetPoint(side) : nullptr;
  if (!point) return;
  // Arrows nudge the selected pair's point on this side in zoomed-view units: 1 step, or 4 with
  // Ctrl held.
  const int step = Shift.Contains(ssCtrl) ? 4 : 1;
  int dx = 0, dy = 0;
  switch (Key) {
    case VK_LEFT: dx = -step; break;
    case VK_RIGHT: dx = step; break;
    case VK_UP: dy = -step; break;
    case VK_DOWN: dy = step; break;
    default: return;
  }
  point->SetPosition(point->GetX(false) + dx, point->GetY(false) + dy, false);
  // The magnifier recentres on the moved point so the nudge can be seen.
  magnifier_[side] = {point->GetX(false), point->GetY(false)};
  ShowSide(side);
}

// ---- colour ---------------------------------------------------------------------------

void TfrmPointsSelection::ApplyMarkerColor(TColor color) {
  PanelColor->SetColor(color);
  ControlPointCrossColor = color;
  ControlPointLabelColor = color;
  ControlPointInactiveLabelColor = DesaturatedColor(color);
}

void TfrmPointsSelection::PanelColorClick(TObject*) {
  if (!ColorDialog->Execute()) return;
  const TColor color = ColorDialog->Color();
  ApplyMarkerColor(color);
  // Saved as a decimal integer, the form MarkerColorOf reads back.
  WriteSettingString(kStitcherSettingsKey, kMarkerColorSetting, IntToStr(static_cast<int>(color)));
  ShowBoth();
}

// ---- steps ----------------------------------------------------------------------------

int TfrmPointsSelection::StoredPairCount(int step) const {
  // The attached step's slot is null, so it reads 0 until DetachStep stores it again.
  if (step < 0 || step >= StepCount() || !stepLists_[step]) return 0;
  return static_cast<int>(stepLists_[step]->size());
}

// Moves the stored list into the current pair set; its slot stays null while attached.
void TfrmPointsSelection::AttachStep(int step) {
  step_ = step;
  AttachPairList(stepLists_[step]);
  stepLists_[step] = nullptr;
}

void TfrmPointsSelection::DetachStep() {
  if (step_ >= 0 && step_ < StepCount()) {
    // Clears whatever the slot still holds, then stores the current pairs as this step's list.
    DeletePairList(stepLists_[step_]);
    stepLists_[step_] = DetachPairList();
  }
}

void TfrmPointsSelection::UpdateStepLabel() {
  // Fills message 50553 with the one-based step and the step count.
  LabelStep->SetCaption(LoadMessageText(50553, "$STEP$", IntToStr(step_ + 1), "$NUM_STEPS$", IntToStr(StepCount())));
}

// Takes over the project and starts at step 0. A project without usable geometry returns before
// anything changes. With fresh, or when the step count differs from the stored lists, all points
// are dropped.
void TfrmPointsSelection::Execute(StitchingProject* project, bool fresh) {
  PointsGeometry geometry;
  if (!PointsGeometryOf(project, geometry)) return;
  // A different old project is deleted here; the same one is kept.
  if (project_ != project) DeleteStitchingProject(project_);
  project_ = project;
  geometry_ = geometry;
  activeSide_ = 0;

  const int count = project->GetImageCount();
  // A full 360 project also pairs the last picture with the first: three pictures give three
  // steps, otherwise two.
  const int steps = project->IsFull360() ? count : count - 1;
  // Points kept for another row of pictures would pair the wrong overlaps.
  if (!fresh && StepCount() != steps) fresh = true;
  if (fresh) {
    for (PairList*& list : stepLists_) DeletePairList(list);
    DeleteAllPairs();
    // Every step starts with no stored list.
    stepLists_.assign(std::max(0, steps), nullptr);
  } else {
    // Whatever was left current belongs to no step any more.
    DeleteAllPairs();
  }
  FreeViews();
  ApplyMarkerColor(MarkerColorOf(ReadSettingString(kStitcherSettingsKey, kMarkerColorSetting, "")));
  // A project with no overlap to pair is taken over but the window is not shown.
  if (StepCount() == 0) return;
  AttachStep(0);

  // Placement, showing, labelling and building the views happen inside ShowHoldingProject's
  // callback.
  ShowHoldingProject(this, [this] {
    if (frmStitchingSelection) frmStitchingSelection->PlaceWizardForm(Frame());
    Show();
    UpdateStepLabel();
    MakeStepViews();
  });
}

void TfrmPointsSelection::MakeStepViews() {
  {
    // The busy cursor lasts only while the progress window runs.
    TBusyCursor busy;
    if (frmPointsSelectionProgress) frmPointsSelectionProgress->Run();
  }
  // Views the user cannot see are no views to place points on: Continue
  // makes them again.
  try {
    ShowBoth();
  } catch (...) {
    FreeViews();
    throw;
  }
}

bool TfrmPointsSelection::HasViews() const { return !views_[0].Empty() && !views_[1].Empty(); }

// Checks in order: missing views are made again; any incomplete pair or fewer than 3 pairs stops
// with a message. Otherwise the pairs are stored and the next step is opened, or stitching starts
// after the last step.
void TfrmPointsSelection::ButtonNextClick(TObject*) {
  if (frmStitchingSelection) frmStitchingSelection->StoreWizardBounds(Frame());
  if (!project_) return;
  // A step whose views could not be made (memory ran out) has no points to
  // look at yet: Continue makes its views again.
  if (!HasViews()) {
    MakeStepViews();
    return;
  }
  if (FirstIncompletePair()) {
    // Message 50517 is given the current pair count.
    frmMessageBox->ShowMessage(this, LoadMessageText(50517, "$NUMBER$", IntToStr(PairCount())));
    return;
  }
  if (PairCount() < 3) {
    frmMessageBox->ShowMessage(this, LoadMessageText(50518));
    return;
  }
  DetachStep();
  if (step_ + 1 < StepCount()) {
    // The old views go before attaching the next step, so the new step's views are built from its
    // own pictures.
    FreeViews();
    AttachStep(step_ + 1);
    UpdateStepLabel();
    ShowBoth();
    MakeStepViews();
    return;
  }
  Stitch();
}

void TfrmPointsSelection::Stitch() {
  const int steps = StepCount();
  // Points that could not be handed over (memory ran out) stay on the last
  // step, where Continue hands them over again.
  try {
    // The last step was stored by DetachStep, so every list is in stepLists_ here.
    HandPointsToProject();
  } catch (...) {
    // Moves the last step's stored pairs back into the current set.
    AttachStep(steps - 1);
    ShowBoth();
    throw;
  }
  if (frmStitchingProgress && frmStitchingProgress->Execute(project_, true, true)) {
    // Control points asked for once more: this window took the project again.
    if (project_) return;
    FreeViews();
    Close();
    return;
  }
  // The run did not take the project: the user stays on the last step.
  AttachStep(steps - 1);
  ShowBoth();
}

// Converts every step's pairs to picture positions and gives them to the project.
void TfrmPointsSelection::HandPointsToProject() {
  const int steps = StepCount();
  int n = INT32_MAX;
  // n is the smallest pair count over all steps, so every step hands over n pairs and later pairs
  // on longer steps are left out.
  for (int s = 0; s < steps; ++s) n = std::min(n, StoredPairCount(s));

  const int W = project_->GetWidth(), H = project_->GetHeight();
  // Every point as yaw and pitch of the zoomed panorama its view was cut
  // from; every step's views share one geometry.
  const int panoW = geometry_.panoWidth * kZoom, panoH = geometry_.panoHeight * kZoom;
  const int width = static_cast<int>(std::trunc(panoW * geometry_.span / 360));
  int y0 = 0, rows = 0;
  PointsViewRows(geometry_, W, H, panoH, y0, rows);
  std::vector<std::vector<MatchPoint>> left(steps), right(steps);
  for (int s = 0; s < steps; ++s) {
    for (int i = 0; i < n; ++i) {
      ControlPointsPair* pair = (*stepLists_[s])[i];
      for (int side = 0; side < 2; ++side) {
        const int x0 = PointsViewFirstColumn(geometry_, panoW, width, side);
        const ControlPoint* point = pair->GetPoint(side);
        // Column to yaw and row to pitch in degrees: with panoW 4000, x + x0 = 3000 gives 3000 *
        // 360 / 4000 - 180 = 90; with panoH 2000, y + y0 = 500 gives 90 - 45 = 45.
        MatchPoint m{(point->GetX(false) + x0) * 360.0 / panoW - 180,
                     90 - (point->GetY(false) + y0) * 180.0 / panoH};
        (side == 0 ? left : right)[s].push_back(m);
      }
    }
  }

  const double* c = geometry_.circle;
  for (int s = 0; s < steps; ++s) {
    for (auto* list : {&left[s], &right[s]}) {
      // Each MatchPoint is read as two doubles, and the library writes the picture positions back
      // over the same array.
      double* points = reinterpret_cast<double*>(list->data());
      switch (geometry_.model) {
        case PointsGeometry::Rectilinear:
          // 60 and 170 below are the same lens fields of view that PointsGeometryOf chose for
          // these models.
          unwrapORToPhotoPoints_STCRyn(60, 0, 0, 0, points, n, W, H, points, n);
          break;
        case PointsGeometry::ConverterLens:
          panoToPhotoPointsFER_STCRyn(c[0], c[1], c[2], W, H, 170, 0, 0, 0, points, n, points, n);
          break;
        case PointsGeometry::Fisheye:
          panoToPhotoPoints_STCRyn(c[0], c[1], c[2], W, H, geometry_.lensFov, 0, 0, 0, points, n, points, n);
          break;
      }
    }
  }

  if (project_->GetKind() == ProjectKindFE) {
    auto* fe = static_cast<FEStitchingProject*>(project_);
    // One left and right list per step is read: steps 0–1 for two shots and 0–2 otherwise.
    if (fe->GetShotCount() == 2)
      static_cast<TwoFEStitchingProject*>(fe)->SetControlPoints(left[0].data(), n, right[0].data(), n,
                                                                left[1].data(), n, right[1].data(), n);
    else
      static_cast<ThreeFEStitchingProject*>(fe)->SetControlPoints(left[0].data(), n, right[0].data(), n,
                                                                  left[1].data(), n, right[1].data(), n,
                                                                  left[2].data(), n, right[2].data(), n);
  } else {
    auto* row = static_cast<ORStitchingProject*>(project_);
    // Old matches are cleared first so only these hand-placed ones remain.
    row->ClearMatches();
    for (int s = 0; s < steps; ++s) row->SetMatches(s, left[s].data(), n, right[s].data(), n);
    row->SetMatchesPlacedByHand();
  }
}

// Stores the current pairs and goes one step back, or from the first step to the window that came
// before.
void TfrmPointsSelection::ButtonBackClick(TObject*) {
  if (frmStitchingSelection) frmStitchingSelection->StoreWizardBounds(Frame());
  if (!project_) return;
  DetachStep();
  FreeViews();
  if (step_ > 0) {
    AttachStep(step_ - 1);
    UpdateStepLabel();
    ShowBoth();
    MakeStepViews();
    return;
  }
  ReturnToPreviousWindow();
}

void TfrmPointsSelection::ReturnToPreviousWindow() {
  // project_ is cleared before Close, so FormCloseQuery neither asks nor deletes the project that
  // is passed on.
  StitchingProject* project = project_;
  project_ = nullptr;
  Close();
  if (project->GetKind() == ProjectKindFE) {
    if (frmFECircleSelection) frmFECircleSelection->Execute(static_cast<FEStitchingProject*>(project));
    return;
  }
  auto* row = static_cast<ORStitchingProject*>(project);
  // Subkind 1 that is not full frame goes back to its circle window; every other row goes to
  // frmORMain.
  if (row->GetSubkind() == 1 && !static_cast<SigmaORStitchingProject*>(row)->IsFullFrame()) {
    if (frmSigmaCircleSelection) frmSigmaCircleSelection->Execute(static_cast<SigmaORStitchingProject*>(row), true);
    return;
  }
  if (frmORMain) frmORMain->Execute(project);
}

void TfrmPointsSelection::ButtonCancelClick(TObject*) {
  if (frmStitchingSelection) frmStitchingSelection->StoreWizardBounds(Frame());
  // Close asks for confirmation in FormCloseQuery; if the user declines, the window stays visible
  // and the pairs are kept.
  Close();
  // The step's points go only once the user has said Yes.
  if (!Visible()) DeleteAllPairs();
}

void TfrmPointsSelection::ButtonHelpClick(TObject*) {
  if (frmHelp) frmHelp->ShowTopic(5, 0);
}

// Without a project the window closes without asking. Once confirmed, the project is deleted.
void TfrmPointsSelection::FormCloseQuery(TObject*, bool& CanClose) {
  if (frmStitchingSelection) frmStitchingSelection->StoreWizardBounds(Frame());
  if (!project_) return;
  CanClose = ConfirmCancelStitching(this);
  if (!CanClose) return;
  DeleteStitchingProject(project_);
  project_ = nullptr;
}

void TfrmPointsSelection::FormClose(TObject*, TCloseAction&) {
  FreeViews();
  TBitmap empty;
  // Clears all four images so the next opening does not show old pictures.
  for (TImage* image : {ImageLeft, ImageRight, ImageLeftZoom, ImageRightZoom}) image->Picture()->SetBitmap(&empty);
}
