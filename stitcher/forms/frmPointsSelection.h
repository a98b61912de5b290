// The manual road of the stitcher: for every overlap of neighbouring
// pictures the two pictures are shown side by side, unwrapped around their
// seam, with a magnifier over each, and the user clicks the same features
// into pairs of control points. One overlap is one step; once every step has
// three complete pairs the points become picture positions and the run starts.
#pragma once

#include <vector>

#include "FormLook.h"
#include "controls/KeyPanel.h"
#include "vcl/Bars.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "views/ControlPoints.h"

namespace ryn::stitcher {
class StitchingProject;
}

// One unwrapped view of a step: rows of 3-byte pixels, cut from a panorama
// of panoWidth x panoHeight at column x0 and row y0.
struct PointsView {
  std::vector<unsigned char> pixels;
  int width = 0, height = 0;
  int x0 = 0, y0 = 0;
  int panoWidth = 0, panoHeight = 0;
  bool Empty() const { return pixels.empty(); }
};

// How the views of a project are unwrapped.
struct PointsGeometry {
  enum Model { Fisheye, ConverterLens, Rectilinear };
  Model model = Fisheye;
  double lensFov = 0;      // degrees
  double span = 0;         // degrees of panorama each view shows
  int panoWidth = 0, panoHeight = 0;
  bool hasCircle = false;
  double circle[3] = {};   // centre x, centre y, radius in picture pixels
};

// The geometry of project's kind; false for a kind without control points.
bool PointsGeometryOf(ryn::stitcher::StitchingProject* project, PointsGeometry& geometry);
// The first column of a side's view in a panorama panoWidth wide.
int PointsViewFirstColumn(const PointsGeometry& geometry, int panoWidth, int viewWidth, int side);
// The panorama rows a view keeps: all of them for the fisheye kinds, the
// rows an ordinary picture covers otherwise.
void PointsViewRows(const PointsGeometry& geometry, int W, int H, int panoHeight, int& y0, int& rows);
// The marker colour of the stored setting text: decimal, else the default.
TColor MarkerColorOf(const String& setting);
// The colour the labels of the view not being edited are framed in.
TColor DesaturatedColor(TColor color);

class TfrmPointsSelection : public TSkinnedFormRyn {
 public:
  explicit TfrmPointsSelection(TComponent* AOwner);
  ~TfrmPointsSelection() override;

  // Shows the window for a one-row or fisheye project; fresh drops the
  // points of an earlier visit, otherwise the user finds them again.
  void Execute(ryn::stitcher::StitchingProject* project, bool fresh);
  // Renders the four views of the current step (from the progress window).
  void BuildStepViews();

  ryn::stitcher::StitchingProject* Project() const { return project_; }
  int Step() const { return step_; }
  int StepCount() const { return static_cast<int>(stepLists_.size()); }
  int ActiveSide() const { return activeSide_; }
  const PointsView& View(int side) const { return views_[side]; }
  const PointsView& ZoomView(int side) const { return zoomViews_[side]; }
  TPoint Offset(int side) const { return offsets_[side]; }
  TPoint MagnifierCentre(int side) const { return magnifier_[side]; }
  // The pairs stored for step (not the current step's, which are current).
  int StoredPairCount(int step) const;
  // Where the bitmap of a side lies in its image control.
  TPoint BitmapOrigin(int side) const;

  void ButtonNextClick(TObject* Sender);
  void ButtonBackClick(TObject* Sender);
  void ButtonCancelClick(TObject* Sender);
  void ButtonHelpClick(TObject* Sender);
  void PanelColorClick(TObject* Sender);
  void ImageMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ImageMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void ViewKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void SideScroll(TObject* Sender);
  void CentralScroll(TObject* Sender);
  void PanelViewsResize(TObject* Sender);
  void ScrollBarDrawPart(TObject* Sender, TCanvas* Canvas, const TRect& R, TScrollBarPart Part, bool Enabled,
                         bool Focused, bool Pressed, bool& DefaultDraw);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormClose(TObject* Sender, TCloseAction& Action);

  TPanel* PanelTop = nullptr;
  TLabel* LabelStep = nullptr;
  TPanel* PanelViews = nullptr;
  TPanel* PanelLeft = nullptr;
  TPanel* PanelRight = nullptr;
  TPanel* PanelLeftZoom = nullptr;
  TPanel* PanelRightZoom = nullptr;
  TImage* ImageLeftZoom = nullptr;
  TImage* ImageRightZoom = nullptr;
  TKeyPanel* PanelLeftImage = nullptr;
  TKeyPanel* PanelRightImage = nullptr;
  TImage* ImageLeft = nullptr;
  TImage* ImageRight = nullptr;
  TScrollBar* ScrollBarLeftH = nullptr;
  TScrollBar* ScrollBarLeftV = nullptr;
  TScrollBar* ScrollBarRightH = nullptr;
  TScrollBar* ScrollBarRightV = nullptr;
  TScrollBar* ScrollBarVCentral = nullptr;
  TPanel* PanelBottom = nullptr;
  TPanel* PanelColor = nullptr;
  TImageButtonRyn* ButtonBack = nullptr;
  TImageButtonRyn* ButtonCancel = nullptr;
  TImageButtonRyn* ButtonNext = nullptr;
  TImageButtonRyn* ButtonHelp = nullptr;
  TColorDialog* ColorDialog = nullptr;

 private:
  void BuildSide(int side);
  void BuildBottom();
  void LayoutSide(int side);
  void ShowSide(int side);
  void ShowMagnifier(int side);
  void ShowBoth();
  void RecomputeCentral();
  void SetBar(TScrollBar* bar, int position);
  void ApplyMarkerColor(TColor color);
  void UpdateStepLabel();
  void FreeViews();
  void AttachStep(int step);
  void DetachStep();
  void Stitch();
  // Every step's pairs as points of the pictures, into the project.
  void HandPointsToProject();
  // The current step's views made in the progress window, then shown.
  void MakeStepViews();
  bool HasViews() const;
  void ReturnToPreviousWindow();
  bool BuildView(int side, bool zoomed, int start, int end);
  int SideOf(TObject* sender) const;

  TImage* Image(int side) const { return side == 0 ? ImageLeft : ImageRight; }
  TImage* Magnifier(int side) const { return side == 0 ? ImageLeftZoom : ImageRightZoom; }
  TScrollBar* BarH(int side) const { return side == 0 ? ScrollBarLeftH : ScrollBarRightH; }
  TScrollBar* BarV(int side) const { return side == 0 ? ScrollBarLeftV : ScrollBarRightV; }
  TKeyPanel* Area(int side) const { return side == 0 ? PanelLeftImage : PanelRightImage; }
  TPanel* Side(int side) const { return side == 0 ? PanelLeft : PanelRight; }

  ryn::stitcher::StitchingProject* project_ = nullptr;
  PointsGeometry geometry_;
  static constexpr int kZoom = 2;
  int step_ = 0;
  int activeSide_ = 0;
  PointsView views_[2];
  PointsView zoomViews_[2];
  TPoint offsets_[2] = {};
  TPoint magnifier_[2] = {};
  // The pairs of every step; the current step's slot is empty while its
  // list is the current one. Kept when the window closes, so that a user
  // coming back finds the points again.
  std::vector<ryn::stitcher::PairList*> stepLists_;
  bool syncing_ = false;
};

extern TfrmPointsSelection* frmPointsSelection;
