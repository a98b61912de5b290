// The source window of a one-row project: its pictures as a strip of
// thumbnails in stitching order, the first selected one large, the tools that
// add, remove, order, turn and mirror them, a colour panel that shifts the
// selected pictures' colours together, and Continue on to a full or partial
// panorama, automatic or manual.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <vector>

#include "FormLook.h"
#include "controls/TrackBarMouse.h"
#include "vcl/Dialogs.h"
#include "views/ORImageList.h"

namespace ryn::stitcher {
class StitchingProject;
class ORStitchingProject;
}  // namespace ryn::stitcher

// The colour sliders move the selected pictures by one amount. Over the
// selection, lowest is the smallest value of a parameter and headroom the
// smallest distance of one to 1; the slider shows where the values lie in
// the room they can move in.
int ColorSliderPosition(double lowest, double headroom);
// The value of a picture that had `before` when the slider is let go at
// position (0 to 100): position 0 brings the lowest to 0, 100 the highest to
// 1, and the position ColorSliderPosition gave leaves it as it was.
double ShiftedColorParameter(int position, double lowest, double headroom, double before);

class TfrmORMain : public TSkinnedFormRyn {
 public:
  explicit TfrmORMain(TComponent* AOwner);
  ~TfrmORMain() override;

  // Takes the project over and shows its pictures; returns at once.
  void Execute(ryn::stitcher::StitchingProject* project);

  // The project the window holds, null when none.
  ryn::stitcher::StitchingProject* Project() const;
  ryn::stitcher::ORImageList* Strip() const { return strip_.get(); }
  bool SortAscending() const { return ascending_; }
  // Whether the colour panel is the one in front.
  bool ColorPanelShown() const { return colorPanelShown_; }

  // The strip reports every change of its selected set here.
  void OnThumbnailSelection(const ryn::stitcher::ORImageItems& selected);
  // The first selected picture, colour-corrected, in the view; null uses the
  // strip's selection.
  void ShowSelectedPicture(const ryn::stitcher::ORImageItems* selected = nullptr);
  // Shifts parameter (0 contrast, 1 brightness, 2 saturation, 3 gamma) of
  // every selected picture for a slider let go at position.
  void ApplySliderPosition(int parameter, int position);

  void ButtonAddImageClick(TObject* Sender);
  void ButtonRemoveImageClick(TObject* Sender);
  void ButtonSortClick(TObject* Sender);
  void ButtonChangeSortClick(TObject* Sender);
  void ButtonInvertX2Click(TObject* Sender);
  void ButtonRotate2Click(TObject* Sender);
  void ButtonAdjustColorsClick(TObject* Sender);
  void ButtonSettingsClick(TObject* Sender);
  void ButtonCancelClick(TObject* Sender);
  void ButtonNextClick(TObject* Sender);
  void ButtonResetClick(TObject* Sender);
  void ButtonCancelColorClick(TObject* Sender);
  void ButtonNextColorClick(TObject* Sender);
  void ButtonHelpClick(TObject* Sender);
  void SliderMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void SliderKeyUp(TObject* Sender, WORD& Key, TShiftState Shift);
  void PanelViewResize(TObject* Sender);
  void PanelBottomResize(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);

  TPanel* PanelTop = nullptr;
  TPanel* PanelThumbnails = nullptr;
  TPanel* PanelName = nullptr;
  TImage* ImageNameBar = nullptr;
  TLabel* LabelName = nullptr;
  TPanel* PanelView = nullptr;
  TImage* ImageView = nullptr;
  TPanel* PanelBottom = nullptr;
  TPanel* PanelNormal = nullptr;
  TPanel* PanelColor = nullptr;
  TImageButtonRyn* ButtonHelp = nullptr;
  TImageButtonRyn* ButtonAddImage = nullptr;
  TImageButtonRyn* ButtonRemoveImage = nullptr;
  TImageButtonRyn* ButtonSort = nullptr;
  TImageButtonRyn* ButtonChangeSort = nullptr;
  TImageButtonRyn* ButtonInvertX = nullptr;
  TImageButtonRyn* ButtonRotate = nullptr;
  TImageButtonRyn* ButtonAdjustColors = nullptr;
  TImageButtonRyn* ButtonSettings = nullptr;
  TImageButtonRyn* ButtonCancel = nullptr;
  TImageButtonRyn* ButtonNext = nullptr;
  TImageButtonRyn* ButtonReset = nullptr;
  TImageButtonRyn* ButtonCancelColor = nullptr;
  TImageButtonRyn* ButtonNextColor = nullptr;
  // Brightness, Contrast, Saturation, Gamma.
  TTrackBarMouse* Sliders[4] = {};
  TOpenPictureDialog* OpenPictureDialog = nullptr;

  // Labels under the buttons, by button.
  TLabel* CaptionOf(TImageButtonRyn* button) const;

 private:
  // Parameters 0 to 3 of a picture.
  using ColorSet = std::array<double, 4>;

  void BuildTop();
  void BuildBottom();
  void BuildNormalPanel();
  void BuildColorPanel();
  void BuildView();
  TImageButtonRyn* MakeButton(TPanel* parent, const char* name, const char* picture, const char* caption,
                              const char* hint, int left, void (TfrmORMain::*click)(TObject*));
  void SetButton(TImageButtonRyn* button, bool enabled);
  void SetSlidersIdle();
  void ShowPanel(bool color);
  // The picture with this id, colour-corrected, into the view buffer; its
  // position, or -1 when the project has no such picture.
  int FetchPicture(int imageId);
  void ShowFetchedPicture();
  // Redraws the thumbnail of every picture in ids from the project, and the
  // view from the first selected one.
  void RedrawPictures(const std::vector<int>& ids);
  std::map<int, ColorSet> TakeColors() const;
  int PositionOf(int imageId) const;
  // The thumbnail strip and the view's buffer of the project held.
  void MakeStripAndView();
  void ReleaseStrip();
  void StoreBounds();

  ryn::stitcher::ORStitchingProject* project_ = nullptr;
  std::unique_ptr<ryn::stitcher::ORImageList> strip_;
  bool ascending_ = true;
  bool colorPanelShown_ = false;
  std::vector<unsigned char> view_;
  int viewWidth_ = 0, viewHeight_ = 0;
  // m and m′ of each parameter over the selection.
  ColorSet lowest_{1, 1, 1, 1};
  ColorSet headroom_{1, 1, 1, 1};
  // Every picture's parameters by image id, so that rows of any length and
  // any later order find theirs: when the selection changed last (the basis
  // of slider moves) and when the colour panel opened (what its Cancel
  // brings back).
  std::map<int, ColorSet> selectionColors_;
  std::map<int, ColorSet> cancelColors_;
  std::vector<std::pair<TImageButtonRyn*, TLabel*>> captions_;
};

extern TfrmORMain* frmORMain;
