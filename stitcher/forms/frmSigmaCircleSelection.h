// The lens circle of a one-row project shot with a circular or semi-circular
// fisheye: the pictures are picked in the thumbnail strip, the project's one
// circle lies over the picture shown. The project keeps the radius at 98 %
// of the circle the user sees and places, so that the run stays clear of the
// soft rim of the image circle.
#pragma once

#include <memory>

#include "FormLook.h"
#include "views/ORImageList.h"

namespace ryn::stitcher {
class SigmaORStitchingProject;
class CircleSelector_CS;
struct SelectorCircle;
}  // namespace ryn::stitcher

// The project's radius for a radius the user sees, and back.
constexpr double kSigmaRadiusShare = 0.98;
inline double SigmaStoredRadius(double shown) { return shown * kSigmaRadiusShare; }
inline double SigmaShownRadius(double stored) { return stored * (1.0 / kSigmaRadiusShare); }

class TfrmSigmaCircleSelection : public TSkinnedFormRyn {
 public:
  explicit TfrmSigmaCircleSelection(TComponent* AOwner);
  ~TfrmSigmaCircleSelection() override;

  // Takes the project over and shows the window; returns at once. manual
  // decides whether Continue leads to the control points or to the run.
  void Execute(ryn::stitcher::SigmaORStitchingProject* project, bool manual);

  ryn::stitcher::SigmaORStitchingProject* Project() const { return project_; }
  int ShownPicture() const { return shown_; }
  ryn::stitcher::CircleSelector_CS* Selector() const { return selector_.get(); }
  ryn::stitcher::ORImageList* Strip() const { return strip_.get(); }

  void ButtonDetectMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ButtonBackClick(TObject* Sender);
  void ButtonCancelClick(TObject* Sender);
  void ButtonNextClick(TObject* Sender);
  void ButtonHelpClick(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormClose(TObject* Sender, TCloseAction& Action);

  TPanel* PanelBack = nullptr;
  TPanel* PanelTop = nullptr;
  TPanel* PanelBorder = nullptr;
  TPanel* PanelCircleSelectorBack = nullptr;
  TPanel* PanelCircleSelector = nullptr;
  TPanel* PanelBottom = nullptr;
  TImageButtonRyn* ButtonDetect = nullptr;
  TImageButtonRyn* ButtonBack = nullptr;
  TImageButtonRyn* ButtonCancel = nullptr;
  TImageButtonRyn* ButtonNext = nullptr;
  TImageButtonRyn* ButtonHelp = nullptr;

 private:
  void BuildBottom();
  void SelectionChanged(const ryn::stitcher::ORImageItems& selected);
  static void StripSelectionChanged(void* user, const ryn::stitcher::ORImageItems& selected);
  void ShowPicture(int index);
  static void SelectorCircleChanged(void* user, ryn::stitcher::SelectorCircle circle);
  void StoreBounds();
  void HandOver();
  void ReleaseViews();

  ryn::stitcher::SigmaORStitchingProject* project_ = nullptr;
  bool manual_ = false;
  int shown_ = -1;
  std::unique_ptr<ryn::stitcher::CircleSelector_CS> selector_;
  std::unique_ptr<ryn::stitcher::ORImageList> strip_;
};

extern TfrmSigmaCircleSelection* frmSigmaCircleSelection;
