// The lens circle of a fisheye project of one, two or three shots: the
// project's one circle over one shot at a time, which the user corrects with
// the circle selector or finds again automatically. Leads to the field of
// view (one shot), the control points (manual) or the stitching run.
#pragma once

#include <memory>

#include "FormLook.h"
#include "controls/KeyPanel.h"

namespace ryn::stitcher {
class FEStitchingProject;
class CircleSelector_CS;
struct SelectorCircle;
}  // namespace ryn::stitcher

class TfrmFECircleSelection : public TSkinnedFormRyn {
 public:
  explicit TfrmFECircleSelection(TComponent* AOwner);
  ~TfrmFECircleSelection() override;

  // Takes the project over and shows the window; returns at once.
  void Execute(ryn::stitcher::FEStitchingProject* project);

  // The project the window holds, null once handed on.
  ryn::stitcher::FEStitchingProject* Project() const { return project_; }
  int ShownShot() const { return shownShot_; }
  ryn::stitcher::CircleSelector_CS* Selector() const { return selector_.get(); }

  void ThumbnailClick(TObject* Sender);
  void PanelThumbnailsKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void PanelTopResize(TObject* Sender);
  void ButtonDetectMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ButtonBackClick(TObject* Sender);
  void ButtonCancelClick(TObject* Sender);
  void ButtonNextClick(TObject* Sender);
  void ButtonHelpClick(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormClose(TObject* Sender, TCloseAction& Action);

  TPanel* PanelBack = nullptr;
  TPanel* PanelTop = nullptr;
  TKeyPanel* PanelThumbnails = nullptr;
  TPanel* PanelThumbBorder[3] = {};
  TImage* ImageThumb[3] = {};
  TPanel* PanelCircleSelectorBack = nullptr;
  TPanel* PanelCircleSelector = nullptr;
  TPanel* PanelBottom = nullptr;
  TImageButtonRyn* ButtonDetect = nullptr;
  TLabel* LabelRaynox = nullptr;
  TImageButtonRyn* ButtonBack = nullptr;
  TImageButtonRyn* ButtonCancel = nullptr;
  TImageButtonRyn* ButtonNext = nullptr;
  TImageButtonRyn* ButtonHelp = nullptr;

 private:
  void BuildTop();
  void BuildBottom();
  void LayOut(int shots);
  void ShowThumbnails();
  void SelectShot(int shot);
  void ShowShot(int shot);
  void StoreCircle(const ryn::stitcher::SelectorCircle& circle);
  static void SelectorCircleChanged(void* user, ryn::stitcher::SelectorCircle circle);
  void StoreBounds();
  // The project went to another window: close without asking.
  void HandOver();

  ryn::stitcher::FEStitchingProject* project_ = nullptr;
  std::unique_ptr<ryn::stitcher::CircleSelector_CS> selector_;
  int shownShot_ = -1;
  bool raynoxNote_ = false;
  int stripWidth_ = 54;
};

extern TfrmFECircleSelection* frmFECircleSelection;
