// The last page of the wizard: the cropped panorama shown before and after
// the light, colour and sharpening adjustments (and a trial compression for
// JPEG), and saved as JPEG or BMP with the panorama trailer, as six cube
// faces or as a layered Photoshop document.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "FormLook.h"
#include "imagefiles/WriteFailure.h"
#include "SaveWindowMath.h"
#include "controls/TrackBarMouse.h"
#include "core/stitching/RgbBuffer.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"

namespace ryn::stitcher {
class StitchingProject;
class PSDSaver;
}  // namespace ryn::stitcher

class TfrmSavePanorama : public TSkinnedFormRyn {
 public:
  enum TSaveFormat { sfJPEG = 0, sfBMP = 1, sfCubeFaces = 2, sfPSD = 3 };
  // Where Back and a finished save hand the project and the whole panorama
  // again: the crop window unless a test puts a stand-in in its place.
  using TBackRoute = std::function<void(ryn::stitcher::StitchingProject* project, ryn::stitcher::RgbBuffer panorama,
                                        double hfov, double vfov, double pitch)>;

  explicit TfrmSavePanorama(TComponent* AOwner);
  ~TfrmSavePanorama() override;

  // Takes over the project and the whole fullWidth x fullHeight panorama
  // (angles in degrees), keeps the inclusive crop rectangle left..right,
  // top..bottom of it for saving and the rest for going back, and shows the
  // window; returns at once. False, with the memory message shown and the
  // project and the panorama left with the caller, when the window's
  // pictures do not fit in the memory the program may take now.
  bool Execute(ryn::stitcher::StitchingProject* project, ryn::stitcher::RgbBuffer&& panorama, int fullWidth,
               int fullHeight, double hfov, double vfov, double pitch, int left, int top, int right, int bottom);

  ryn::stitcher::StitchingProject* Project() const { return project_; }
  int Format() const { return format_; }
  int ZoomLevel() const { return zoomLevel_; }
  TPoint PanOffset() const { return {panX_, panY_}; }
  bool Busy() const { return busy_; }
  bool SaveWaiting() const { return saveWaiting_; }
  // What the window would save now, and the picture it shows before.
  const unsigned char* AfterPixels() const { return After(); }
  const unsigned char* CurrentPixels() const;
  int CurrentWidth() const { return currentWidth_; }
  int CurrentHeight() const { return currentHeight_; }
  ryn::stitcher::CropAngles CropAnglesNow() const { return cropAngles_; }
  // Layered documents made so far, to see that one is reused.
  int PSDSaversMade() const { return psdSaversMade_; }
  ryn::stitcher::SliderPositions Sliders() const;

  TBackRoute BackRoute;

  void ComboBoxFormatChange(TObject* Sender);
  void ButtonNextClick(TObject* Sender);
  void ButtonBackClick(TObject* Sender);
  void ButtonCancelClick(TObject* Sender);
  void ButtonHelpClick(TObject* Sender);
  void ButtonPreviewClick(TObject* Sender);
  void ButtonAdvancedClick(TObject* Sender);
  void ButtonResetClick(TObject* Sender);
  void ButtonZoomInClick(TObject* Sender);
  void ButtonZoomOutClick(TObject* Sender);
  void ButtonFitClick(TObject* Sender);
  void ButtonRealSizeClick(TObject* Sender);
  void TrackBarBrightnessMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void TrackBarAmountKeyUp(TObject* Sender, WORD& Key, TShiftState Shift);
  void TrackBarJPEGQualityMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void TrackBarJPEGQualityKeyUp(TObject* Sender, WORD& Key, TShiftState Shift);
  void ImageOriginalMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ImageOriginalMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void ImageOriginalMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void PanelAdvancedBackResize(TObject* Sender);
  void PanelImagesResize(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormHide(TObject* Sender);
  void SaveTimerTimer(TObject* Sender);

  // Bottom row.
  TPanel* PanelBottom = nullptr;
  TComboBox* ComboBoxFormat = nullptr;
  TLabel* LabelOutputFormat = nullptr;
  TTrackBarMouse* TrackBarJPEGQuality = nullptr;
  TLabel* LabelQuality = nullptr;
  TLabel* LabelLow = nullptr;
  TLabel* LabelHigh = nullptr;
  TImageButtonRyn* ButtonPreview = nullptr;
  TPanel* PanelButtonAdvanced = nullptr;
  TImageButtonRyn* ButtonAdvanced = nullptr;
  TImageButtonRyn* ButtonReset = nullptr;
  TImageButtonRyn* ButtonBack = nullptr;
  TImageButtonRyn* ButtonCancel = nullptr;
  TImageButtonRyn* ButtonNext = nullptr;
  TImageButtonRyn* ButtonHelp = nullptr;
  TSavePictureDialog* SavePanoramaDialog = nullptr;
  TTimer* SaveTimer = nullptr;  // starts a save clicked while a stage ran

  // Views.
  TPanel* PanelBack = nullptr;
  TPanel* PanelImages = nullptr;
  TPanel* PanelLeft = nullptr;
  TPanel* PanelCenter = nullptr;
  TPanel* PanelRight = nullptr;
  TPanel* PanelImageOriginal = nullptr;
  TImage* ImageOriginal = nullptr;
  TLabel* LabelOriginalImage = nullptr;
  TLabel* LabelOriginalImageSize = nullptr;
  TLabel* LabelOriginalImageSizeValue = nullptr;
  TPanel* PanelImageCompressed = nullptr;
  TImage* ImageCompressed = nullptr;
  TLabel* LabelCompressedImage = nullptr;
  TLabel* LabelCompressedImageSize = nullptr;
  TLabel* LabelCompressedImageSizeValue = nullptr;
  TLabel* LabelStatus = nullptr;
  TImageButtonRyn* ButtonZoomIn = nullptr;
  TImageButtonRyn* ButtonZoomOut = nullptr;
  TImageButtonRyn* ButtonFit = nullptr;
  TImageButtonRyn* ButtonRealSize = nullptr;

  // Sliders.
  TPanel* PanelAdvancedBack = nullptr;
  TPanel* PanelAdvanced = nullptr;
  TTrackBarMouse* TrackBarBrightness = nullptr;
  TTrackBarMouse* TrackBarContrast = nullptr;
  TTrackBarMouse* TrackBarSaturation = nullptr;
  TTrackBarMouse* TrackBarGamma = nullptr;
  TTrackBarMouse* TrackBarRed = nullptr;
  TTrackBarMouse* TrackBarGreen = nullptr;
  TTrackBarMouse* TrackBarBlue = nullptr;
  TTrackBarMouse* TrackBarAmount = nullptr;
  TTrackBarMouse* TrackBarThreshold = nullptr;

 private:
  void BuildBottom();
  void BuildViews();
  void BuildSliders();
  TImageButtonRyn* MakeButton(TWinControl* parent, const char* name, const char* picture, const char* caption,
                              const char* hint, int left, int top, void (TfrmSavePanorama::*click)(TObject*));
  void SetButton(TImageButtonRyn* button, bool enabled);
  void ApplyFormatControls();
  void ShowStatus(int message);
  void StoreBounds();
  void FreeViews();
  void FreePictures();
  // The rest of Execute once the window holds the project and the pictures.
  void ShowTaken();
  bool MakePSDSaver();
  // The after picture: its own buffer for JPEG, the adjusted one otherwise.
  unsigned char* After() const;
  String FormatName(int format) const;
  // What a save in the current format takes beside the window's pictures.
  std::uint64_t SaveBytes() const;
  // Says that memory is short for a step: one of the memory messages,
  // naming the format and what the step takes.
  void MemoryRefusal(int message, const String& format, std::uint64_t needed);
  // The pictures of the format shown again after another was refused.
  void RestoreFormatPictures();

  // The chain every change runs, each stage starting the next. The format
  // stage makes the format's pictures, false when memory is short for them.
  bool FormatStage();
  void AdjustStage();
  void CompressStage();
  void ZoomStage();
  void SizeStage();
  void Draw(int dx, int dy);

  // Each save writes one format; None, or why the writer failed.
  ryn::imagefiles::WriteFailure SavePSD(const String& fileName);
  ryn::imagefiles::WriteFailure SaveSmart(const String& fileName, bool jpeg);
  // All six faces or none; failedFile gets the face that failed.
  ryn::imagefiles::WriteFailure SaveCubeFaces(const String& fileName, String& failedFile);
  // The files a save in the current format writes for the chosen name.
  std::vector<String> SavedFiles(const String& fileName) const;
  // "front_" ... "bottom_" for faces 0 to 5.
  static String CubeFaceName(int index);
  // True when no face of that name exists yet or the user lets them be replaced.
  bool ReplaceCubeFaces(const String& fileName);

  ryn::stitcher::StitchingProject* project_ = nullptr;
  int fullWidth_ = 0, fullHeight_ = 0;
  double hfov_ = 0, vfov_ = 0, pitch_ = 0;
  ryn::stitcher::SaveCrop crop_;
  int cropWidth_ = 0, cropHeight_ = 0;
  ryn::stitcher::CropAngles cropAngles_;
  ryn::stitcher::RgbBuffer cropPicture_;
  ryn::stitcher::PanoramaRest rest_;
  std::unique_ptr<ryn::stitcher::PSDSaver> psdSaver_;
  std::unique_ptr<unsigned char[]> psdComposite_;
  int psdWidth_ = 0, psdHeight_ = 0;
  // The layers took the adjustments of a save: a later save starts from a
  // fresh document, or it would adjust them twice.
  bool psdAdjusted_ = false;
  int psdSaversMade_ = 0;
  int currentWidth_ = 0, currentHeight_ = 0;
  std::unique_ptr<unsigned char[]> adjusted_;
  std::unique_ptr<unsigned char[]> after_;  // JPEG only, where it differs from adjusted_
  std::unique_ptr<unsigned char[]> beforeCopy_;
  std::unique_ptr<unsigned char[]> afterCopy_;
  int viewWidth_ = 0, viewHeight_ = 0;
  int format_ = sfJPEG;
  bool busy_ = false;
  bool saveWaiting_ = false;  // Save was clicked while a stage ran
  int zoomLevel_ = 0;
  int panX_ = 0, panY_ = 0;
  bool dragging_ = false;
  TPoint lastMouse_{0, 0};
  bool advanced_ = false;
  TLabel* previewLabel_ = nullptr;
  TLabel* resetLabel_ = nullptr;
  TLabel* zoomInLabel_ = nullptr;
  TLabel* zoomOutLabel_ = nullptr;
  TLabel* fitLabel_ = nullptr;
  TLabel* realSizeLabel_ = nullptr;
};

extern TfrmSavePanorama* frmSavePanorama;
