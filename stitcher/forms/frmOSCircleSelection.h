// The circle of an annular (mirror or panoramic optic) picture: the user
// places the ring's outer circle and, with the selector's mark, the
// direction the panorama starts from; the window shows the unwrapped
// panorama as a strip and in the immersive viewer after every change.
#pragma once

#include <memory>
#include <vector>

#include "FormLook.h"
#include "PanoViewerTable.h"
#include "controls/KeyPanel.h"

namespace ryn::stitcher {
class StitchingProject;
class OSStitchingProject;
class CircleSelector_CS;
struct SelectorCircle;
}  // namespace ryn::stitcher

// What an optic shows of the sphere: its vertical field of view and the
// elevation of its middle, in degrees.
struct AnnularOptic {
  double verticalFov;
  double centreElevation;
};
AnnularOptic AnnularOpticOf(int opticType);

// The rows of the unwrapped strip the viewer shows and the angles it is told.
struct AnnularView {
  int first, last;  // rows of the strip as shown (after a vertical flip)
  double verticalFov, pitch;
};
// first and last as the library gives them for the unflipped strip of
// width x height.
AnnularView AnnularViewOf(const AnnularOptic& optic, int first, int last, int width, int height, bool flipVertical);

// The viewer's fields of view for a panel of that size, as horizontal fields
// of view of the panel, never an empty range.
PreviewFovLimits AnnularViewerLimits(double verticalFov, int panelWidth, int panelHeight);

class TfrmOSCircleSelection : public TSkinnedFormRyn {
 public:
  explicit TfrmOSCircleSelection(TComponent* AOwner);
  ~TfrmOSCircleSelection() override;

  // Takes the annular project over and shows the window; returns at once.
  void Execute(ryn::stitcher::OSStitchingProject* project);

  ryn::stitcher::OSStitchingProject* Project() const { return project_; }
  ryn::stitcher::CircleSelector_CS* Selector() const { return selector_.get(); }
  void* Viewer() const { return viewer_; }
  // What the viewer was last given, for the window's tests.
  const AnnularView& LastView() const { return view_; }

  void ButtonInvertXClick(TObject* Sender);
  void ButtonInvertYClick(TObject* Sender);
  void ButtonBackClick(TObject* Sender);
  void ButtonCancelClick(TObject* Sender);
  void ButtonNextClick(TObject* Sender);
  void ButtonHelpClick(TObject* Sender);
  void PanelTopResize(TObject* Sender);
  void PanelViewerMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void PanelViewerMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void PanelViewerMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void PanelViewerKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void PanelViewerKeyUp(TObject* Sender, WORD& Key, TShiftState Shift);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormClose(TObject* Sender, TCloseAction& Action);

  TPanel* PanelTop = nullptr;
  TImage* ImagePreview = nullptr;
  TKeyPanel* PanelCircleSelector = nullptr;
  TPanel* PanelRight = nullptr;
  TPanel* PanelViewerFrame = nullptr;
  TKeyPanel* PanelViewer = nullptr;
  TLabel* LabelNote = nullptr;
  TPanel* PanelBottom = nullptr;
  TImageButtonRyn* ButtonInvertX = nullptr;
  TImageButtonRyn* ButtonInvertY = nullptr;
  TImageButtonRyn* ButtonBack = nullptr;
  TImageButtonRyn* ButtonCancel = nullptr;
  TImageButtonRyn* ButtonNext = nullptr;
  TImageButtonRyn* ButtonHelp = nullptr;

 private:
  void BuildTop();
  void BuildRight();
  void BuildBottom();
  void Render();
  void DropViewer();
  void HookViewerInput(bool hook);
  void ResetViewerProcess();
  void StoreBounds();
  void HandOver();
  void ReleaseWindowState();
  static void SelectorCircleChanged(void* user, ryn::stitcher::SelectorCircle circle);
  static void SelectorAngleChanged(void* user, double degrees);

  ryn::stitcher::OSStitchingProject* project_ = nullptr;
  std::vector<unsigned char> pixels_;
  int width_ = 0, height_ = 0;
  int opticType_ = 0;
  AnnularOptic optic_{132, -22};
  std::unique_ptr<ryn::stitcher::CircleSelector_CS> selector_;
  void* viewer_ = nullptr;
  AnnularView view_{0, 0, 0, 0};
  // Handed to the viewer, which may use it as it likes while it lives.
  unsigned char viewerBlock_[256] = {};
};

extern TfrmOSCircleSelection* frmOSCircleSelection;
