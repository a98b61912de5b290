// "Sketch image guide menu": the picture the user traces over in sketch
// mode, whether it shows and how far it fades toward white.
#pragma once

#include <cstdint>
#include <memory>

#include "controls/ImageButtonRyn.h"
#include "imagefiles/PictureFault.h"
#include "controls/SkinnedFormRyn.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"
#include "views/ScrollBar.h"

class TfrmSketchImageGuide : public TSkinnedFormRyn2 {
 public:
  explicit TfrmSketchImageGuide(TComponent* AOwner);
  ~TfrmSketchImageGuide() override;

  float Fade = 0.7f;
  std::uint8_t Shown = 1;
  String ImageFileName;
  std::unique_ptr<TBitmap> Picture;

  // False, with picture and name kept, when the file is no readable JPEG;
  // `why` says why not.
  bool LoadImageFile(const String& name, ryn::imagefiles::PictureFault* why = nullptr);
  static float FadeOf(float position) { return 0.9f + (0.5f - 0.9f) * position; }

  void ButtonLoadImageClick(TObject* Sender);
  void ButtonShowHideImageClick(TObject* Sender);
  void ButtonOkClick(TObject* Sender);

  TImageButtonRyn* ButtonLoadImage = nullptr;
  TImageButtonRyn* ButtonShowHideImage = nullptr;
  TImageButtonRyn* ButtonOk = nullptr;
  TLabel* LabelImageName = nullptr;
  TPanel* PanelSBar = nullptr;
  TOpenDialog* OpenPictureDialog = nullptr;
  std::unique_ptr<uScrollBar> OpacitySlider;
};

extern TfrmSketchImageGuide* frmSketchImageGuide;
