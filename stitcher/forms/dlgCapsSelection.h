// Pastes a ceiling cap (over the zenith) and a tripod cap (over the nadir)
// into the stitched panorama: a picture, a size, a rotation and a colour-key
// transparency for each. The caps are kept in the project so that the dialog
// shows them again next time.
#pragma once

#include <cstdint>
#include <memory>

#include "CapsBand.h"
#include "FormLook.h"
#include "vcl/Bars.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"

namespace ryn::stitcher {
class StitchingProject;
}

class TdlgCapsSelection : public TSkinnedFormRyn {
 public:
  explicit TdlgCapsSelection(TComponent* AOwner);
  ~TdlgCapsSelection() override;

  // pixels: the stitched band (3 bytes per pixel, blue first) with its size
  // and angles in degrees. On true the dialog has freed the caller's buffer
  // and put the capped band with its size and angles in the six values; on
  // false nothing the caller gave is changed.
  bool Execute(ryn::stitcher::StitchingProject* project, unsigned char*& pixels, int& width, int& height, double& horizontalFov,
               double& verticalFov, double& pitch);

  void ButtonFileClick(TObject* Sender);
  void EditFileExit(TObject* Sender);
  void EditKeyDown(TObject* Sender, WORD& Key, TShiftState Shift);
  void ButtonResetClick(TObject* Sender);
  void EditNumberExit(TObject* Sender);
  void TrackBarChange(TObject* Sender);
  void CheckBoxTransparencyClick(TObject* Sender);
  void LabelTransparencyClick(TObject* Sender);
  void ButtonPreviewClick(TObject* Sender);
  void ButtonOkClick(TObject* Sender);
  void ButtonCancelClick(TObject* Sender);
  void ButtonHelpClick(TObject* Sender);

  TEdit* EditCeiling = nullptr;
  TEdit* EditTripod = nullptr;
  TImageButtonRyn* ButtonCeilingFile = nullptr;
  TImageButtonRyn* ButtonTripodFile = nullptr;
  TTrackBar* TrackBarCeilingDegrees = nullptr;
  TEdit* EditCeilingDegrees = nullptr;
  TTrackBar* TrackBarTripodDegrees = nullptr;
  TEdit* EditTripodDegrees = nullptr;
  TTrackBar* TrackBarCeilingRotation = nullptr;
  TEdit* EditCeilingRotation = nullptr;
  TTrackBar* TrackBarTripodRotation = nullptr;
  TEdit* EditTripodRotation = nullptr;
  TCheckBox* CheckBoxCeilingTransparency = nullptr;
  TCheckBox* CheckBoxTripodTransparency = nullptr;
  TLabel* LabelCeilingTransparency = nullptr;
  TLabel* LabelTripodTransparency = nullptr;
  TImageButtonRyn* ButtonResetCeiling = nullptr;
  TImageButtonRyn* ButtonResetTripod = nullptr;
  TLabel* LabelResetCeiling = nullptr;
  TLabel* LabelResetTripod = nullptr;
  TImage* ImageCeiling = nullptr;
  TImage* ImageTripod = nullptr;
  TImage* ImagePreview = nullptr;
  TImageButtonRyn* ButtonPreview = nullptr;
  TImageButtonRyn* ButtonOk = nullptr;
  TImageButtonRyn* ButtonCancel = nullptr;
  TImageButtonRyn* ButtonHelp = nullptr;
  TOpenPictureDialog* OpenPictureDialog = nullptr;

  // One cap's picture and where it came from.
  struct TCap {
    std::unique_ptr<unsigned char[]> pixels;
    int width = 0;
    int height = 0;
    String acceptedFile;
  };
  const TCap& Ceiling() const { return caps_[0]; }
  const TCap& Tripod() const { return caps_[1]; }

 private:
  // Takes a size or position edit's value into its bar; false, with the
  // edit left as typed, when it holds no number, which the user is told
  // when `tell`.
  bool ApplyNumberEdit(TEdit* edit, bool tell);
  // The controls of one cap, ceiling (0) or tripod (1).
  struct TCapControls {
    TEdit* edit;
    TImageButtonRyn* fileButton;
    TTrackBar* size;
    TEdit* sizeEdit;
    TTrackBar* rotation;
    TEdit* rotationEdit;
    TCheckBox* transparency;
    TLabel* transparencyLabel;
    TImageButtonRyn* reset;
    TLabel* resetLabel;
    TImage* thumbnail;
  };
  void BuildCap(int side, int top);
  void BuildPreviewAndButtons();
  int SideOf(TObject* control) const;
  TCapControls Controls(int side) const;
  void OpenCap(int side);
  bool LoadCap(int side, const String& file, String* reason = nullptr);
  void ApplyFileEdit(int side);
  void ClearCap(int side);
  void UpdateResetState(int side);
  void DrawThumbnail(int side);
  void DrawPreview();
  // Renders cap side at the full panorama's width into pixels and weights;
  // false when there is no cap or the library refuses it.
  bool RenderCap(int side, int width, int height, std::unique_ptr<unsigned char[]>& pixels,
                 std::unique_ptr<unsigned char[]>& weights, int& rows);
  // Blends the caps into the full panorama; when saved is given it receives
  // the rows each cap covered (ceiling, tripod), where they start and how many;
  // pasted, when given, tells which caps rendered and are in the picture.
  TCapsResultBand PasteCaps(std::unique_ptr<unsigned char[]>* saved, int* savedFirst, int* savedRows,
                            bool* pasted = nullptr);

  // What rendering a cap at the full panorama's width takes; 0 without one.
  std::uint64_t CapRenderBytes(int side) const;
  // Whether a step of the dialog taking `needed` bytes more fits now; where
  // not, the step's memory message says so.
  bool StepFitsOrSay(int message, std::uint64_t needed);

  ryn::stitcher::StitchingProject* project_ = nullptr;
  TCapsLayout layout_;
  std::unique_ptr<unsigned char[]> full_;
  double horizontalFov_ = 0;
  TCap caps_[2];
  bool opening_ = false;
};

extern TdlgCapsSelection* dlgCapsSelection;
