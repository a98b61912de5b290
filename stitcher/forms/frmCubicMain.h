// The source window of a cube-face project: the six faces as a cross of
// square thumbnails, one of them current for exchanging its picture and
// correcting its colours, and the focal length of the lens.
#pragma once

#include <array>
#include <optional>

#include "FormLook.h"
#include "controls/TrackBarMouse.h"
#include "vcl/Dialogs.h"

namespace ryn::stitcher {
class StitchingProject;
class CubicStitchingProject;
}


// Where the six face boxes lie in a client panel of that size, in face order
// front, right, back, left, top, bottom.
std::array<TRect, 6> CubeFaceBoxes(int clientWidth, int clientHeight);

// The focal length a typed text gives: rounded to hundredths and limited to
// 10 to 18 mm; nothing when the text is not a number.
std::optional<double> TypedFocalLength(const String& text);

class TfrmCubicMain : public TSkinnedFormRyn {
 public:
  explicit TfrmCubicMain(TComponent* AOwner);
  ~TfrmCubicMain() override;

  // Takes the loaded project over and shows its faces; returns at once.
  void Execute(ryn::stitcher::StitchingProject* project);

  int CurrentFace() const { return current_; }
  ryn::stitcher::StitchingProject* Project() const;

  void FaceClick(TObject* Sender);
  void FaceDblClick(TObject* Sender);
  void ButtonChangeImageClick(TObject* Sender);
  void ButtonResetClick(TObject* Sender);
  void ButtonNextClick(TObject* Sender);
  void ButtonCancelClick(TObject* Sender);
  void ButtonHelpClick(TObject* Sender);
  void SliderMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void SliderKeyUp(TObject* Sender, WORD& Key, TShiftState Shift);
  void EditLensExit(TObject* Sender);
  void EditLensKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void PanelFacesResize(TObject* Sender);
  void PanelBottomResize(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);

  TPanel* PanelFaces = nullptr;
  TPanel* PanelBottom = nullptr;
  std::array<TPanel*, 6> Borders{};
  std::array<TPanel*, 6> Inners{};
  std::array<TImage*, 6> Images{};
  std::array<TLabel*, 6> Names{};
  TImageButtonRyn* ButtonChangeImage = nullptr;
  TImageButtonRyn* ButtonReset = nullptr;
  TImageButtonRyn* ButtonCancel = nullptr;
  TImageButtonRyn* ButtonNext = nullptr;
  TImageButtonRyn* ButtonHelp = nullptr;
  TTrackBarMouse* Sliders[4] = {};
  TEdit* EditLens = nullptr;
  TOpenPictureDialog* OpenPictureDialog = nullptr;

 private:
  void BuildFaces();
  void BuildBottom();
  void DrawFace(int face);
  void SetCurrentFace(int face);
  // Takes the lens field's value; false, with the field left as typed, when
  // it holds no number, which the user is told when `tell`.
  bool ApplyLens(bool tell);
  void SetButton(TImageButtonRyn* button, TLabel* label, bool enabled);
  void StoreBounds();

  ryn::stitcher::CubicStitchingProject* project_ = nullptr;
  int current_ = -1;
  TLabel* changeLabel_ = nullptr;
  TLabel* resetLabel_ = nullptr;
};

extern TfrmCubicMain* frmCubicMain;
