// "Export to Image": renders the floor plan or the 3D view off screen at a
// chosen pixel size and saves it as a BMP or JPEG picture. The main window
// leaves its mode, prepares the dialog with its controllers and shows it
// modally; the dialog stays open after an export.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "controls/ImageButtonRyn.h"
#include "controls/SkinnedFormRyn.h"
#include "forms/ModeControllers.h"
#include "io/ExportSizes.h"
#include "vcl/Bars.h"
#include "vcl/ExtCtrls.h"
#include "vcl/OpenGLControl.h"
#include "vcl/StdCtrls.h"
#include "views/ExportRender.h"
#include "views/ScrollBar.h"

namespace ryn::roomsmith {
class uTextureMode;
class uTexLib;
class uScene3D;
class uSceneRenderer;
}  // namespace ryn::roomsmith

// The 3D pan of the export camera for a slider at v (0 to 1): the plan's
// middle in the picture's middle at 0.5, moved by the main window's pan.
double Export3DPanX(float v, float canvasWidth, float previewWidth, double mainPanX);
double Export3DPanY(float v, float canvasHeight, float previewHeight, double mainPanY);

class TfrmExportDialog : public TSkinnedFormRyn2 {
 public:
  static constexpr int kPreviewWidth = 499, kPreviewHeight = 352;

  explicit TfrmExportDialog(TComponent* AOwner);
  ~TfrmExportDialog() override;

  // Before each showing: the controllers to read (none for 3D: a plan export).
  void Prepare(ryn::roomsmith::DecorationController* decoration, ryn::roomsmith::SketchController* sketch,
               ryn::roomsmith::View3DController* view3D);

  // --- handlers -------------------------------------------------------------
  void FormShow(TObject* Sender);
  void FormHide(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void BtnZoomInClick(TObject* Sender);
  void BtnZoomOutClick(TObject* Sender);
  void BtnZoomCheckClick(TObject* Sender);
  void RadioButtonFitToAreaClick(TObject* Sender);
  void RadioButtonAllCanvasClick(TObject* Sender);
  void BtnOkClick(TObject* Sender);
  void ImageButtonHideClick(TObject* Sender);
  void ScreenMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ScreenMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void ScreenMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void SizeEditExit(TObject* Sender);
  void SizeEditKeyUp(TObject* Sender, WORD& Key, TShiftState Shift);

  // --- what the dialog holds now ---------------------------------------------
  bool Is3DExport() const { return export3D_; }
  bool IsGlobalView() const { return globalView_; }
  const ryn::roomsmith::ExportArea& Area() const { return area_; }
  const ryn::roomsmith::ExportSizes& Sizes() const { return sizes_; }
  float Zoom() const { return zoom_; }
  float CameraDistance() const { return distance_; }
  // Whether an export is being drawn (the click on "Export Image" runs).
  bool Exporting() const { return exporting_; }
  // The least time between two turns of the event loop while an export
  // runs (the first tile's step always turns); beyond any export's length,
  // none turns.
  std::chrono::milliseconds exportTurnInterval{60};
  // The file the last export wrote; empty when none was.
  const std::string& LastExportFile() const { return lastFile_; }
  // The 3D scene the preview and the export draw; none while hidden.
  const ryn::roomsmith::uScene3D* Scene() const { return scene_.get(); }

  // --- controls -------------------------------------------------------------
  TOpenGLControl* Screen = nullptr;
  TPanel* PanelHBar = nullptr;
  TPanel* PanelVBar = nullptr;
  TImageButtonRyn* BtnZoomIn = nullptr;
  TImageButtonRyn* BtnZoomOut = nullptr;
  TImageButtonRyn* BtnZoomCheck = nullptr;
  TImageButtonRyn* RadioButtonFitToArea = nullptr;
  TImageButtonRyn* RadioButtonAllCanvas = nullptr;
  TPanel* GroupScreen = nullptr;
  TPanel* GroupPrint = nullptr;
  TEdit* OutputWidth = nullptr;
  TEdit* OutputHeight = nullptr;
  TEdit* OutputWidthDPI = nullptr;
  TEdit* OutputHeightDPI = nullptr;
  TEdit* OutputDPI = nullptr;
  TComboBox* ComboDPIUnit = nullptr;
  TImageButtonRyn* BtnOk = nullptr;
  TImageButtonRyn* ImageButtonHide = nullptr;
  TPanel* PanelProgress = nullptr;
  TLabel* PercentText = nullptr;
  TProgressBar* ProgressBar = nullptr;
  std::unique_ptr<uScrollBar> HorizontalSlider;
  std::unique_ptr<uScrollBar> VerticalSlider;

 private:
  void BuildPreview();
  void BuildSizeGroups();
  void BuildProgress();
  TLabel* AddLabel(TWinControl* parent, const String& name, const String& text, int left, int top);
  TEdit* AddEdit(TWinControl* parent, const String& name, int left, int top);
  uScrollBar* MakeSlider(TPanel* host, const String& name, bool horizontal);

  void OnHorizontal(float v);
  void OnVertical(float v);
  void ReapplySliders();
  void SelectCustomView();
  void SelectGlobalView();
  void ResetView();
  void FitArea();
  void ShowValues();
  void PaintPreview();
  void OnScreenPaint(TObject* Sender);
  bool RebuildScene();
  void FreeScene();
  void UploadPlanTextures();
  ryn::roomsmith::PlanView PlanLayers() const;
  ryn::roomsmith::Export3DView View3D() const;
  void SaveExport(const std::uint8_t* picture, int width, int height);
  // Between two tiles: the windows paint and answer the window system.
  void TurnWhileExporting();
  void Refuse(const String& text);

  ryn::roomsmith::DecorationController* decoration_ = nullptr;
  ryn::roomsmith::SketchController* sketch_ = nullptr;
  ryn::roomsmith::View3DController* view3D_ = nullptr;
  ryn::roomsmith::uTextureMode* model_ = nullptr;
  std::unique_ptr<ryn::roomsmith::uTexLib> sceneCache_;
  std::unique_ptr<ryn::roomsmith::uScene3D> scene_;
  std::unique_ptr<ryn::roomsmith::uSceneRenderer> renderer_;

  float zoom_ = 0.2f;
  float distance_ = 0;
  float planPanX_ = 0, planPanY_ = 0;
  double pan3DX_ = 0, pan3DY_ = 0;
  float canvasWidth_ = 0, canvasHeight_ = 0;
  float drawingScale_ = 1;
  float mouseX_ = 0, mouseY_ = 0;
  ryn::roomsmith::ExportArea area_;
  ryn::roomsmith::ExportSizes sizes_;
  bool globalView_ = true;
  bool firstHorizontal_ = true, firstVertical_ = true;
  bool preparing_ = false, dragging_ = false, keepScene_ = false;
  bool export3D_ = false;
  bool shown_ = false;
  bool editing_ = false;
  bool exporting_ = false, hiddenWhileExporting_ = false;
  std::chrono::steady_clock::time_point lastTurn_{};
  std::string lastFile_;
};

extern TfrmExportDialog* frmExportDialog;
