/*
 * Provides the Export to Image dialog. An OpenGL preview shows either the 2D plan or a 3D scene,
 * with sliders, zoom buttons, two view choices and size edits. The export button renders the
 * picture in tiles into a memory buffer and hands it to the main form's save dialog. Prepare
 * supplies the controllers and the starting camera before a showing; FormShow fits the area and
 * sizes, and FormHide frees the scene and drops the controllers. The exporting_ flag is read by
 * nearly every handler, which returns early while it is set; a hide during an export is deferred
 * through hiddenWhileExporting_. PaintPreview rebuilds the 3D scene on each paint, except while a
 * slider pans an existing one.
 */
#include "forms/frmExportDialog.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <new>
#include <vector>

#include "app/ProgramFolder.h"
#include "decoration/Light2D.h"
#include "decoration/TextureMode.h"
#include "forms/DecorationController.h"
#include "forms/EditorLook.h"
#include "forms/View3DMode.h"
#include "forms/frmMain.h"
#include "forms/frmMessage.h"
#include "forms/frmProperties.h"
#include "forms/frmSaveFileError.h"
#include "forms/SmallWindow.h"
#include "picture/PictureFiles.h"
#include "returning_heap.h"
#include "scene/GlWorkers.h"
#include "scene/Scene3D.h"
#include "scene/SceneRenderer.h"
#include "vcl/EventLoop.h"
#include "vcl/Forms.h"
#include "vcl/Method.h"
#include "vcl/Place.h"

using namespace ryn::roomsmith;

TfrmExportDialog* frmExportDialog = nullptr;

namespace {

constexpr TColor kLabelColour = 0x404040;
// Side in pixels of the check images used as view radio buttons.
constexpr int kCheck = 20;
// Plan zoom of the custom and global views. The global 3D view sets the camera this much farther
// than the main view's distance.
constexpr float kCustomZoom = 0.6666667f, kGlobalZoom = 0.2f;
constexpr float kGlobalDistance = 1800;
// Distance in canvas units, measured after division by zoom, that the mouse must move from the
// first corner before the second follows.
constexpr float kDragThreshold = 50;
const char* const kExportFilter =
    "Windows Bitmap File (*.bmp)|*.bmp|JPEG Image File (*.jpg)|*.jpg|All files (*.bmp; *.jpg)|*.bmp;*.jpg";

// Texture uploads while the preview's context is current.
class PreviewGL {
 public:
  // Makes the preview's context current and, only if that worked, swaps in the OpenGL texture
  // calls, keeping the ones they replace.
  explicit PreviewGL(TOpenGLControl* view) : view_(view) {
    current_ = view_ && view_->MakeCurrent();
    if (current_) previous_ = SetTextureGlCalls(OpenGlTextureCalls());
  }
  // Restores the earlier texture calls and releases the context only when the constructor made it
  // current.
  ~PreviewGL() {
    if (!current_) return;
    SetTextureGlCalls(previous_);
    view_->DoneCurrent();
  }
  // A copy would restore the calls and release the context a second time.
  PreviewGL(const PreviewGL&) = delete;
  PreviewGL& operator=(const PreviewGL&) = delete;
  bool Current() const { return current_; }

 private:
  TOpenGLControl* view_;
  bool current_ = false;
  TextureGlCalls previous_;
};

String SizeRefusal() {
  return "The picture must be at least 1 pixel and at most " + std::to_string(kMaxExportSide) +
         " pixels wide and high.";
}

// Without a main form, callers get default view values and need no null check of their own.
const ViewValues& MainView() {
  static const ViewValues none;
  return frmMain ? frmMain->View : none;
}

}  // namespace

// Spreads the slider over the part of the canvas wider than the preview. For example, canvas 1000
// and preview 600 leave 400: v 0.5 gives -200 + pan + 200, the main pan itself; v 0 gives pan +
// 200; v 1 gives pan - 200.
double Export3DPanX(float v, float canvasWidth, float previewWidth, double mainPanX) {
  return -static_cast<double>(v) * (canvasWidth - previewWidth) + mainPanX + (canvasWidth - previewWidth) / 2.0;
}

// Same spread as X but running the other way. With a surplus of 400: v 0.5 gives pan; v 0 gives
// -400 + 200, so pan - 200; v 1 gives pan + 200.
double Export3DPanY(float v, float canvasHeight, float previewHeight, double mainPanY) {
  return (static_cast<double>(v) - 1) * (canvasHeight - previewHeight) + mainPanY + (canvasHeight - previewHeight) / 2.0;
}

TfrmExportDialog::TfrmExportDialog(TComponent* AOwner)
    : TSkinnedFormRyn2(AOwner, "frmExportDialog", "Export to Image", Bounds(0, 0, 800, 470), 0) {
  SetPosition(poScreenCenter);
  Client()->SetColor(look::kWindow);
  // BuildPreview must come first, because the sliders below are placed on PanelHBar and PanelVBar,
  // which it creates.
  BuildPreview();
  BuildSizeGroups();
  BuildProgress();
  ImageButtonHide = Make<TImageButtonRyn>(this, Frame(), "ImageButtonHide", Width() - 30, 8, 18, 18);
  ImageButtonHide->SetAutoSize(true);
  ImageButtonHide->SetStateImage(ButtonStrip(EditorPicture::Cancel, 18).get());
  ImageButtonHide->SetHint("Hide");
  ImageButtonHide->OnClick = Method(this, &TfrmExportDialog::ImageButtonHideClick);
  // The sliders are owned here through unique_ptr; MakeSlider hands them over as raw new objects.
  HorizontalSlider.reset(MakeSlider(PanelHBar, "HBar", true));
  VerticalSlider.reset(MakeSlider(PanelVBar, "VBar", false));
  OnShow = Method(this, &TfrmExportDialog::FormShow);
  OnHide = Method(this, &TfrmExportDialog::FormHide);
  OnCloseQuery = Method(this, &TfrmExportDialog::FormCloseQuery);
  AfterConstruction();
}

TfrmExportDialog::~TfrmExportDialog() {
  // Runs in the body, before the members and the base form are destroyed, so Screen can still be
  // made current to free GL names.
  FreeScene();
  HorizontalSlider.reset();
  VerticalSlider.reset();
}

// --- building ----------------------------------------------------------------

TLabel* TfrmExportDialog::AddLabel(TWinControl* parent, const String& name, const String& text, int left, int top) {
  // Every label shares one small Arial grey look and sizes itself to its caption.
  auto* l = Make<TLabel>(this, parent, name, left, top, 0, 0);
  l->SetAutoSize(true);
  l->SetTransparent(true);
  l->Font()->SetName("Arial");
  l->Font()->SetHeight(-11);
  l->Font()->SetColor(kLabelColour);
  l->SetCaption(text);
  return l;
}

TEdit* TfrmExportDialog::AddEdit(TWinControl* parent, const String& name, int left, int top) {
  // Each size edit commits on leaving it or on Return, through the same handler.
  auto* e = Make<TEdit>(this, parent, name, left, top, 80, 22);
  e->OnExit = Method(this, &TfrmExportDialog::SizeEditExit);
  e->OnKeyUp = Method(this, &TfrmExportDialog::SizeEditKeyUp);
  return e;
}

uScrollBar* TfrmExportDialog::MakeSlider(TPanel* host, const String& name, bool horizontal) {
  host->SetBevelOuter(bvNone);
  // The track image fills the host and stretches with it.
  auto* track = Make<TImage>(this, host, "Image" + name, 0, 0, host->Width(), host->Height());
  track->SetAlign(alClient);
  track->SetStretch(true);
  track->Picture()->Assign(SliderTrack(horizontal).get());
  // The indicator is a square as thick as the bar: the host's height when horizontal, its width
  // when vertical.
  const int side = horizontal ? host->Height() : host->Width();
  auto* indicator = Make<TImageButtonRyn>(this, host, "ImageButton" + name, 0, 0, side, side);
  indicator->SetAutoSize(true);
  indicator->SetStateImage(SliderIndicatorStrip(side, side).get());
  auto* bar = new uScrollBar(host, track, indicator);
  bar->SetHorizontal(horizontal);
  return bar;
}

void TfrmExportDialog::BuildPreview() {
  Screen = Make<TOpenGLControl>(this, Client(), "Screen", 12, 12, kPreviewWidth, kPreviewHeight);
  Screen->OnPaint = Method(this, &TfrmExportDialog::OnScreenPaint);
  Screen->OnMouseDown = Method(this, &TfrmExportDialog::ScreenMouseDown);
  Screen->OnMouseMove = Method(this, &TfrmExportDialog::ScreenMouseMove);
  Screen->OnMouseUp = Method(this, &TfrmExportDialog::ScreenMouseUp);
  // The bars sit 2 pixels past the preview's bottom and right edges, 16 pixels thick.
  PanelHBar = Make<TPanel>(this, Client(), "PanelHBar", 12, 12 + kPreviewHeight + 2, kPreviewWidth, 16);
  PanelVBar = Make<TPanel>(this, Client(), "PanelVBar", 12 + kPreviewWidth + 2, 12, 16, kPreviewHeight);
  // The button row is 8 pixels below the horizontal bar.
  const int row = 12 + kPreviewHeight + 26;
  const auto button = [this](const String& name, const String& text, const String& hint, int left, int width,
                             void (TfrmExportDialog::*click)(TObject*)) {
    auto* b = Make<TImageButtonRyn>(this, Client(), name, left, row, width, 24);
    b->SetAutoSize(true);
    b->SetStateImage(TextButtonStrip(text, width, 24).get());
    b->SetHint(hint);
    b->SetShowHint(true);
    b->OnClick = Method(this, click);
    return b;
  };
  BtnZoomIn = button("BtnZoomIn", "+", "Zoom in", 12, 28, &TfrmExportDialog::BtnZoomInClick);
  BtnZoomOut = button("BtnZoomOut", "-", "Zoom out", 44, 28, &TfrmExportDialog::BtnZoomOutClick);
  BtnZoomCheck = button("BtnZoomCheck", "Reset", "Reset the view", 76, 56, &TfrmExportDialog::BtnZoomCheckClick);
  // Only the check image takes clicks; the caption beside it is a plain label.
  const auto radio = [this](const String& name, const String& caption, int left,
                            void (TfrmExportDialog::*click)(TObject*)) {
    auto* b = Make<TImageButtonRyn>(this, Client(), name, left, row + 2, kCheck, kCheck);
    b->SetAutoSize(true);
    b->SetStateImage(CheckStrip(kCheck, look::kWindow).get());
    b->OnClick = Method(this, click);
    AddLabel(Client(), "Label" + name, caption, left + kCheck + 6, row + 5);
    return b;
  };
  RadioButtonFitToArea = radio("RadioButtonFitToArea", "Custom view", 180, &TfrmExportDialog::RadioButtonFitToAreaClick);
  RadioButtonAllCanvas = radio("RadioButtonAllCanvas", "Global view", 300, &TfrmExportDialog::RadioButtonAllCanvasClick);
}

void TfrmExportDialog::BuildSizeGroups() {
  const int left = 12 + kPreviewWidth + 30, width = 230;
  // Each group is a lowered panel with a bold caption at its top left.
  const auto group = [&](const String& name, const String& caption, int top, int height) {
    auto* g = Make<TPanel>(this, Client(), name, left, top, width, height);
    g->SetBevelOuter(bvLowered);
    g->SetColor(look::kWindow);
    AddLabel(g, "Label" + name, caption, 8, 4)->Font()->SetStyle(fsBold);
    return g;
  };
  GroupScreen = group("GroupScreen", "Image size on screen", 12, 90);
  AddLabel(GroupScreen, "LabelOutputWidth", "Width", 12, 30);
  OutputWidth = AddEdit(GroupScreen, "OutputWidth", 70, 26);
  AddLabel(GroupScreen, "LabelOutputWidthUnit", "pixels", 158, 30);
  AddLabel(GroupScreen, "LabelOutputHeight", "Height", 12, 58);
  OutputHeight = AddEdit(GroupScreen, "OutputHeight", 70, 54);
  AddLabel(GroupScreen, "LabelOutputHeightUnit", "pixels", 158, 58);

  GroupPrint = group("GroupPrint", "Image size for printing", 112, 120);
  AddLabel(GroupPrint, "LabelPrintWidth", "Width", 12, 30);
  OutputWidthDPI = AddEdit(GroupPrint, "OutputWidthDPI", 70, 26);
  AddLabel(GroupPrint, "LabelPrintHeight", "Height", 12, 58);
  OutputHeightDPI = AddEdit(GroupPrint, "OutputHeightDPI", 70, 54);
  ComboDPIUnit = Make<TComboBox>(this, GroupPrint, "ComboDPIUnit", 158, 40, 60, 22);
  ComboDPIUnit->SetStyle(csDropDownList);
  ComboDPIUnit->Items()->Add("in.");
  ComboDPIUnit->Items()->Add("cm.");
  // Starts in inches.
  ComboDPIUnit->SetItemIndex(0);
  AddLabel(GroupPrint, "LabelDPI", "DPI", 12, 88);
  OutputDPI = AddEdit(GroupPrint, "OutputDPI", 70, 84);

  // Centred under the groups: (230 - 130) / 2 = 50 pixels in.
  BtnOk = Make<TImageButtonRyn>(this, Client(), "BtnOk", left + (width - 130) / 2, 250, 130, 30);
  BtnOk->SetAutoSize(true);
  BtnOk->SetStateImage(TextButtonStrip("Export Image", 130, 30).get());
  BtnOk->OnClick = Method(this, &TfrmExportDialog::BtnOkClick);
}

void TfrmExportDialog::BuildProgress() {
  const int left = 12 + kPreviewWidth + 30;
  PanelProgress = Make<TPanel>(this, Client(), "PanelProgress", left, 296, 230, 80);
  PanelProgress->SetBevelOuter(bvLowered);
  PanelProgress->SetColor(look::kWindow);
  AddLabel(PanelProgress, "LabelProgress", "Exporting image, please wait...", 12, 10);
  PercentText = AddLabel(PanelProgress, "PercentText", "0%", 12, 30);
  ProgressBar = Make<TProgressBar>(this, PanelProgress, "ProgressBar", 12, 50, 206, 16);
  // Hidden until an export starts.
  PanelProgress->SetVisible(false);
}

// --- preparing and showing ---------------------------------------------------------

void TfrmExportDialog::Prepare(DecorationController* decoration, SketchController* sketch, View3DController* view3D) {
  // These pointers last until FormHide, which drops them again.
  decoration_ = decoration;
  sketch_ = sketch;
  view3D_ = view3D;
  // The export is 3D exactly when a 3D view controller is given.
  export3D_ = view3D != nullptr;
  drawingScale_ = sketch ? sketch->DrawingScale() : 1.0f;
  // The canvas size is scaled by the drawing scale. Without a sketch, the new-canvas size is used
  // at scale 1.
  canvasWidth_ = (sketch ? sketch->CanvasWidth() : kNewCanvasWidth) * drawingScale_;
  canvasHeight_ = (sketch ? sketch->CanvasHeight() : kNewCanvasHeight) * drawingScale_;
  area_ = {0, 0, canvasWidth_, canvasHeight_, canvasWidth_, canvasHeight_};
  // A decoration mode controller lends its own model; any other controller builds one from the
  // sketch.
  if (auto* d = dynamic_cast<DecorationModeController*>(decoration))
    model_ = &d->Model();
  else
    model_ = decoration ? decoration->BuildModelFromSketch() : nullptr;
  // The first change of each slider after this does not set keepScene_, so the 3D scene is built
  // then.
  firstHorizontal_ = firstVertical_ = true;
  // While preparing_ is set, ResetView keeps the global zoom and distance set here and selects the
  // global view.
  preparing_ = true;
  globalView_ = true;
  const ViewValues& main = MainView();
  pan3DX_ = main.cameraPan[0];
  pan3DY_ = main.cameraPan[1];
  distance_ = static_cast<float>(main.cameraDistance) + kGlobalDistance;
  zoom_ = kGlobalZoom;
  RadioButtonAllCanvas->SetState(BSSelected);
  RadioButtonFitToArea->SetState(BSNormal);
  // The sliders are connected only when the model has rooms; otherwise they keep the handlers
  // FormHide left, which are none.
  if (model_ && model_->GetRooms()) {
    HorizontalSlider->OnChange = [this](float v) { OnHorizontal(v); };
    VerticalSlider->OnChange = [this](float v) { OnVertical(v); };
    // A centred slider gives the main view's own pan through Export3DPanX and Export3DPanY.
    HorizontalSlider->SetPosition(0.5f);
    VerticalSlider->SetPosition(0.5f);
    ResetView();
  }
  preparing_ = false;
}

void TfrmExportDialog::FormShow(TObject*) {
  sizes_.dpi = kDefaultDpi;
  ComboDPIUnit->SetItemIndex(0);
  // The sizes are derived from the area, so the area is fitted first.
  FitArea();
  sizes_ = InitialSizes(area_);
  ShowValues();
  // PaintPreview draws nothing until shown_ is set, so this comes before the first paint.
  shown_ = true;
  UploadPlanTextures();
  // Selections are cleared only for a plan export.
  if (!export3D_ && model_) {
    if (model_->GetOpenings()) model_->GetOpenings()->DeselectAll();
    if (model_->GetRooms()) model_->GetRooms()->DeselectAll();
    if (model_->GetFurniture()) model_->GetFurniture()->DeselectAll();
  }
  dragging_ = false;
  PanelProgress->SetVisible(false);
  // Forces the next paint to rebuild the 3D scene.
  keepScene_ = false;
  PaintPreview();
}

void TfrmExportDialog::FormHide(TObject*) {
  // The export under way still draws with the scene and reads the models:
  // they go once it has ended.
  if (exporting_) {
    hiddenWhileExporting_ = true;
    return;
  }
  // Clearing shown_ stops PaintPreview before the scene and models go.
  shown_ = false;
  FreeScene();
  model_ = nullptr;
  decoration_ = nullptr;
  sketch_ = nullptr;
  view3D_ = nullptr;
  // The slider handlers read the models just dropped, so they are disconnected too.
  HorizontalSlider->OnChange = nullptr;
  VerticalSlider->OnChange = nullptr;
}

void TfrmExportDialog::FormCloseQuery(TObject*, bool& CanClose) {
  // The export runs to its end; the dialog stays until then.
  if (exporting_) CanClose = false;
}

void TfrmExportDialog::UploadPlanTextures() {
  if (!model_) return;
  PreviewGL gl(Screen);
  // Without a current context nothing is uploaded; PreviewGL releases on scope exit either way.
  if (!gl.Current()) return;
  model_->GetRoomTextures().UploadAll();
  model_->GetFurnitureTextures().UploadAll();
  if (auto lamps = LampTextureCache()) lamps->UploadAll();
}

// --- the view ----------------------------------------------------------------

void TfrmExportDialog::OnHorizontal(float v) {
  if (exporting_) return;
  // keepScene_ is set only around this one paint, so panning redraws the scene already built
  // instead of rebuilding it.
  if (firstHorizontal_)
    firstHorizontal_ = false;
  else
    keepScene_ = true;
  // Both the 3D pan and the plan scroll follow the slider, whichever kind of export this is.
  pan3DX_ = Export3DPanX(v, canvasWidth_, kPreviewWidth, MainView().cameraPan[0]);
  planPanX_ = PlanScrollOffsetX(canvasWidth_, kPreviewWidth, zoom_, v);
  PaintPreview();
  keepScene_ = false;
}

void TfrmExportDialog::OnVertical(float v) {
  if (exporting_) return;
  if (firstVertical_)
    firstVertical_ = false;
  else
    keepScene_ = true;
  pan3DY_ = Export3DPanY(v, canvasHeight_, kPreviewHeight, MainView().cameraPan[1]);
  planPanY_ = PlanScrollOffsetY(canvasHeight_, kPreviewHeight, zoom_, v);
  PaintPreview();
  keepScene_ = false;
}

void TfrmExportDialog::ReapplySliders() {
  // Re-sets each slider to its own position, so that the pans derived from zoom_ are brought up to
  // date.
  HorizontalSlider->SetPosition(HorizontalSlider->GetPosition());
  VerticalSlider->SetPosition(VerticalSlider->GetPosition());
}

void TfrmExportDialog::SelectCustomView() {
  RadioButtonFitToArea->SetState(BSSelected);
  RadioButtonAllCanvas->SetState(BSNormal);
  globalView_ = false;
}

void TfrmExportDialog::SelectGlobalView() {
  RadioButtonFitToArea->SetState(BSNormal);
  RadioButtonAllCanvas->SetState(BSSelected);
  globalView_ = true;
}

void TfrmExportDialog::ResetView() {
  // During Prepare, the global zoom and distance that Prepare set stay; otherwise the custom zoom
  // and the main view's distance apply.
  if (!preparing_) {
    zoom_ = kCustomZoom;
    distance_ = static_cast<float>(MainView().cameraDistance);
  }
  ReapplySliders();
  if (preparing_)
    SelectGlobalView();
  else
    SelectCustomView();
  PaintPreview();
}

void TfrmExportDialog::BtnZoomInClick(TObject*) {
  if (exporting_) return;
  if (export3D_) {
    // The distance is reduced only while above 500, so it never drops below 300 (for example 600,
    // then 400, then no further).
    if (distance_ > 500) distance_ -= 200;
  } else {
    // Multiplies by 1.5, which zoom out's factor of 2/3 undoes.
    zoom_ *= 1.5f;
  }
  ReapplySliders();
  SelectCustomView();
  PaintPreview();
}

void TfrmExportDialog::BtnZoomOutClick(TObject*) {
  if (exporting_) return;
  if (export3D_)
    distance_ += 200;
  else
    zoom_ *= 2.0f / 3.0f;
  ReapplySliders();
  SelectCustomView();
  PaintPreview();
}

void TfrmExportDialog::BtnZoomCheckClick(TObject*) {
  if (exporting_) return;
  ResetView();
}

void TfrmExportDialog::RadioButtonFitToAreaClick(TObject*) {
  if (exporting_) return;
  SelectCustomView();
  distance_ = static_cast<float>(MainView().cameraDistance);
  zoom_ = kCustomZoom;
  ReapplySliders();
  PaintPreview();
}

void TfrmExportDialog::RadioButtonAllCanvasClick(TObject*) {
  if (exporting_) return;
  SelectGlobalView();
  distance_ = static_cast<float>(MainView().cameraDistance) + kGlobalDistance;
  zoom_ = kGlobalZoom;
  ReapplySliders();
  PaintPreview();
}

// --- the area ----------------------------------------------------------------

void TfrmExportDialog::FitArea() {
  // Each box starts with its minimum at the canvas size and its maximum at zero; a missing walls
  // or furniture part leaves it so.
  PlanBox walls{canvasWidth_, 0, canvasHeight_, 0};
  PlanBox furniture{canvasWidth_ * drawingScale_, 0, canvasHeight_ * drawingScale_, 0};
  if (model_ && model_->GetWalls()) model_->GetWalls()->GetBounds(walls.minX, walls.maxX, walls.minY, walls.maxY);
  if (model_ && model_->GetFurniture())
    model_->GetFurniture()->GetBounds(furniture.minX, furniture.maxX, furniture.minY, furniture.maxY);
  // Replaces any drawn area with the fitted one.
  area_ = ryn::roomsmith::FitArea(export3D_, canvasWidth_, canvasHeight_, walls, furniture);
}

void TfrmExportDialog::ScreenMouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
  // Drawing an area exists only for plan export, one drag at a time.
  if (export3D_ || dragging_ || exporting_) return;
  // Converts preview pixels to canvas units: divide by zoom, then subtract the scroll. For
  // example, X 200 at zoom 0.5 with pan 100 gives 400 - 100 = 300.
  mouseX_ = X / zoom_ - planPanX_;
  // The preview's Y grows downward and the canvas's upward, hence the flip against the preview
  // height.
  mouseY_ = (kPreviewHeight - Y) / zoom_ - planPanY_;
  // The area starts as a single point at the press.
  area_.x1 = area_.x2 = mouseX_;
  area_.y1 = area_.y2 = mouseY_;
  dragging_ = true;
  SelectCustomView();
  PaintPreview();
}

void TfrmExportDialog::ScreenMouseMove(TObject*, TShiftState, int X, int Y) {
  if (export3D_ || exporting_) return;
  // The mouse position is tracked even when no drag is under way.
  mouseX_ = X / zoom_ - planPanX_;
  mouseY_ = (kPreviewHeight - Y) / zoom_ - planPanY_;
  if (!dragging_) return;
  // A corner moves only once it is well away from the first one, so a
  // click makes no sliver of an area.
  const auto corner = [](float first, float mouse, float canvas, float& second) {
    // The difference is truncated before the test: with the first corner at 100, a mouse at 150.9
    // counts as 50 and is ignored, while 151 moves the corner.
    if (static_cast<int>(std::abs(mouse - first)) <= kDragThreshold) return;
    // Past the canvas the corner stops at canvas - 1, and below zero it stops at 0.
    second = mouse > canvas ? canvas - 1 : std::max(0.0f, mouse);
  };
  corner(area_.x1, mouseX_, canvasWidth_, area_.x2);
  corner(area_.y1, mouseY_, canvasHeight_, area_.y2);
  SelectCustomView();
  PaintPreview();
}

void TfrmExportDialog::ScreenMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
  if (export3D_ || !dragging_ || exporting_) return;
  dragging_ = false;
  NormaliseArea(area_, canvasWidth_, canvasHeight_);
  // A click with no drag leaves an empty area, which falls back to the fitted one.
  if (area_.width <= 0 || area_.height <= 0) {
    FitArea();
    SelectCustomView();
    PaintPreview();
  }
  // The size fields follow the area's proportions in both cases.
  ApplySizeMode(sizes_, SizeMode::FromArea, area_.width, area_.height);
  ShowValues();
  PaintPreview();
}

// --- the size edits ----------------------------------------------------------

void TfrmExportDialog::ShowValues() {
  // Every edit is rewritten from sizes_, so text left by a refused entry is replaced.
  OutputWidth->SetText(ShownPixels(sizes_.outputWidth));
  OutputHeight->SetText(ShownPixels(sizes_.outputHeight));
  OutputWidthDPI->SetText(ShownInches(sizes_.printWidth));
  OutputHeightDPI->SetText(ShownInches(sizes_.printHeight));
  OutputDPI->SetText(ShownResolution(sizes_.dpi));
}

void TfrmExportDialog::Refuse(const String& text) {
  if (frmMessage) frmMessage->ShowMessage("Export to Image", text);
}

void TfrmExportDialog::SizeEditExit(TObject* Sender) {
  // The message a refusal shows takes the focus: that exit is not a new entry.
  if (editing_ || exporting_) return;
  auto* edit = dynamic_cast<TEdit*>(Sender);
  if (!edit) return;
  // Picks the field behind the edit and the text it would show for the current size.
  SizeField field;
  String shown;
  if (edit == OutputWidth) {
    field = SizeField::OutputWidth;
    shown = ShownPixels(sizes_.outputWidth);
  } else if (edit == OutputHeight) {
    field = SizeField::OutputHeight;
    shown = ShownPixels(sizes_.outputHeight);
  } else if (edit == OutputWidthDPI) {
    field = SizeField::PrintWidth;
    shown = ShownInches(sizes_.printWidth);
  } else if (edit == OutputHeightDPI) {
    field = SizeField::PrintHeight;
    shown = ShownInches(sizes_.printHeight);
  } else if (edit == OutputDPI) {
    field = SizeField::Resolution;
    shown = ShownResolution(sizes_.dpi);
  } else {
    return;
  }
  // Leaving an edit untouched keeps the exact size, not its rounded text.
  if (edit->Text() == shown) return;
  // Stays set across TypeSize, the refresh and the refusal, so the exit caused by the message
  // taking focus returns early.
  editing_ = true;
  const EditOutcome outcome = TypeSize(sizes_, field, edit->Text(), area_);
  ShowValues();
  if (outcome == EditOutcome::Refused)
    Refuse(SizeRefusal());
  editing_ = false;
}

void TfrmExportDialog::SizeEditKeyUp(TObject* Sender, WORD& Key, TShiftState) {
  // Return commits like leaving the edit; the key itself is not cleared.
  if (Key == VK_RETURN) SizeEditExit(Sender);
}

// --- painting ----------------------------------------------------------------

PlanView TfrmExportDialog::PlanLayers() const {
  PlanView v;
  // Layer settings come from the decoration mode's current view when there is one; the size is
  // always the preview's.
  if (auto* d = dynamic_cast<DecorationModeController*>(decoration_)) v = d->CurrentView();
  v.width = kPreviewWidth;
  v.height = kPreviewHeight;
  if (v.programFolder.empty()) v.programFolder = ProgramFolder();
  return v;
}

Export3DView TfrmExportDialog::View3D() const {
  const ViewValues& main = MainView();
  Export3DView v;
  v.view.width = kPreviewWidth;
  v.view.height = kPreviewHeight;
  // The wall height mode is held to 1 to 3: 0 gives 1, and 5 gives 3.
  v.view.wallLevel = std::clamp(static_cast<int>(main.wallHeightMode), 1, 3);
  v.camera.panX = pan3DX_;
  v.camera.panY = pan3DY_;
  v.camera.panZ = main.cameraPan[2];
  v.camera.distance = distance_;
  v.camera.tilt = main.cameraTilt;
  v.camera.heading = main.cameraHeading;
  v.camera.canvasWidth = canvasWidth_;
  v.camera.canvasHeight = canvasHeight_;
  v.fieldOfView = main.fieldOfView;
  v.nearClip = main.nearClip;
  v.farClip = main.farClip;
  return v;
}

void TfrmExportDialog::PaintPreview() {
  if (!shown_ || exporting_) return;
  // The scene is rebuilt on every 3D paint, except while a slider pans one that already exists.
  if (export3D_ && (!keepScene_ || !scene_)) RebuildScene();
  Screen->Render();
}

void TfrmExportDialog::OnScreenPaint(TObject*) {
  // The export owns the context's state and the renderer until it ends:
  // the preview keeps its last picture meanwhile.
  if (exporting_) return;
  if (export3D_) {
    if (renderer_) Paint3DPreview(*renderer_, View3D(), kPreviewWidth, kPreviewHeight);
    else ClearWorkArea(clWhite);
    return;
  }
  if (!model_) {
    ClearWorkArea(clWhite);
    return;
  }
  // The area is outlined only in the custom view; the global view passes none.
  PaintPlanPreview(*model_, PlanLayers(), zoom_, planPanX_, planPanY_, globalView_ ? nullptr : &area_);
}

bool TfrmExportDialog::RebuildScene() {
  // The old scene is freed first, and model_ is replaced by the rebuilt model.
  FreeScene();
  uTextureMode* model = nullptr;
  if (auto* d = dynamic_cast<DecorationModeController*>(decoration_)) {
    d->BuildFromSketch(sketch_);
    model = &d->Model();
  } else if (decoration_) {
    model = decoration_->BuildModelFromSketch();
  }
  model_ = model;
  const uSetObj* sketch = sketch_ ? sketch_->Model() : nullptr;
  // Without a model or a sketch, no scene is left and the result is false.
  if (!model || !sketch) return false;
  SceneSettings settings;
  // Wall height comes from the properties form, then from the decoration controller, and otherwise
  // is 220.
  settings.wallHeightCm = frmProperties ? static_cast<float>(frmProperties->WallHeight)
                                        : (decoration_ ? decoration_->WallHeightCm() : 220.0f);
  settings.programFolder = ProgramFolder();
  // The scene's textures are made as it is built: the preview's context
  // is current from here on (the rebuild above makes its own current).
  PreviewGL gl(Screen);
  sceneCache_ = std::make_unique<uTexLib>();
  scene_ = std::make_unique<uScene3D>(*model, *sketch, settings, sceneCache_.get());
  renderer_ = std::make_unique<uSceneRenderer>(*scene_);
  if (auto* view = dynamic_cast<uVis3DMode*>(view3D_)) renderer_->lighting = view->GetLighting();
  // Textures are uploaded only if the preview's context could be made current.
  if (gl.Current()) {
    model->GetRoomTextures().UploadAll();
    sceneCache_->UploadAll();
    scene_->GetFurnitureTable().UploadTextures();
    scene_->GetOpeningTable().UploadTextures();
  }
  return true;
}

void TfrmExportDialog::FreeScene() {
  // Nothing is made current when there is nothing to free.
  if (!renderer_ && !scene_ && !sceneCache_) return;
  // GL names go while the context that made them is current, the scene's
  // textures among them: without the calls set for the caches their rows
  // would go and their pictures stay in the GL, a scene's worth each time
  // the preview is drawn afresh.
  PreviewGL gl(Screen);
  if (gl.Current() && renderer_) renderer_->FreeTarget();
  renderer_.reset();
  scene_.reset();
  sceneCache_.reset();
}

// --- export ------------------------------------------------------------------

void TfrmExportDialog::TurnWhileExporting() {
  const auto now = std::chrono::steady_clock::now();
  // Often enough to look alive, rarely enough to cost nothing; the first
  // step turns at once, and an interval beyond any export never.
  if (exportTurnInterval == std::chrono::milliseconds::max() || now - lastTurn_ < exportTurnInterval) return;
  ProcessMessagesWithoutInput();
  // Whatever painted meanwhile drew with the shared context and may have
  // given it up.
  Screen->MakeCurrent();
  // Timed after the messages are handled, so the interval counts from the end of this turn.
  lastTurn_ = std::chrono::steady_clock::now();
}

void TfrmExportDialog::BtnOkClick(TObject*) {
  if (exporting_) return;
  // The size is checked before any memory is taken for it.
  if (!ExportableSize(sizes_.outputWidth, sizes_.outputHeight)) {
    Refuse(SizeRefusal());
    return;
  }
  const int a = ExportPixels(sizes_.outputWidth), b = ExportPixels(sizes_.outputHeight);
  // However it ends, the picture goes back once the program is quiet again.
  struct HandBackAfterwards {
    ~HandBackAfterwards() { ryn::handFreePagesBackOnceQuiet(); }
  } handBack;
  std::vector<std::uint8_t> picture;
  try {
    // A failed allocation is refused as a message; handBack still runs on that return.
    picture.assign(static_cast<std::size_t>(ExportBufferBytes(a, b)), 0);
  } catch (const std::bad_alloc&) {
    Refuse("There is not enough memory for a picture of this size.");
    return;
  }
  // The scene may fail to build, which leaves renderer_ empty and drawn false.
  if (export3D_ && !scene_) RebuildScene();
  PanelProgress->SetVisible(true);
  PercentText->SetCaption("0%");
  ProgressBar->SetMin(0);
  ProgressBar->SetPosition(0);
  PercentText->Repaint();
  const ExportProgress progress = [this](int index, int count) {
    // The maximum is at least 1. The position is index + 1, so the last tile fills the bar, while
    // the text shows index * 100 / count: tile 149 of 300 reads 49%.
    if (ProgressBar->Max() != std::max(1, count)) ProgressBar->SetMax(std::max(1, count));
    ProgressBar->SetPosition(index + 1);
    const String percent = std::to_string(count > 0 ? index * 100 / count : 0) + "%";
    // Painted at once only when it reads otherwise: each paint waits for
    // the window system, and a 3000 x 3000 picture has 300 tiles for its
    // hundred percentages.
    if (percent != PercentText->Caption()) {
      PercentText->SetCaption(percent);
      PercentText->Repaint();
    }
    TurnWhileExporting();
  };
  // Stays false unless a renderer or the plan tiles actually ran.
  bool drawn = false;
  // The export cannot be stopped, yet the windows keep painting between its
  // tiles: no input reaches the program meanwhile, and the dialog's own
  // controls, its preview and its closing wait for the end.
  exporting_ = true;
  hiddenWhileExporting_ = false;
  // The progress panel just shown appears at the first step.
  lastTurn_ = {};
  // Clears exporting_ on every way out of this function, an exception included.
  struct Exporting {
    bool& flag;
    ~Exporting() { flag = false; }
  } exporting{exporting_};
  // If the context cannot be made current, nothing is drawn and the refusal below follows.
  if (Screen->MakeCurrent()) {
    if (model_) {
      // The OpenGL texture calls are in place only for these uploads and then restored.
      const TextureGlCalls previous = SetTextureGlCalls(OpenGlTextureCalls());
      model_->GetRoomTextures().UploadAll();
      model_->GetFurnitureTextures().UploadAll();
      SetTextureGlCalls(previous);
    }
    if (export3D_) {
      if (renderer_) {
        if (auto* view = dynamic_cast<uVis3DMode*>(view3D_)) renderer_->lighting = view->GetLighting();
        const auto* view = dynamic_cast<uVis3DMode*>(view3D_);
        // When the 3D view or the sun slider is missing, fixed fallbacks stand in.
        const int samples = view ? view->GetSampleCount() : 3;
        const float outdoor = frmMain && frmMain->SunSlider ? frmMain->SunSlider->GetPosition() : 0.8f;
        drawn = Render3DExport(*renderer_, View3D(),
                               ExportShadowSamples(*scene_, renderer_->lighting.sun, samples, outdoor), a, b,
                               picture.data(), progress, GlWorkerPool::DefaultCount());
      }
    } else if (model_) {
      // The plan region is the whole canvas in the global view, or the drawn area otherwise,
      // scaled to the output size.
      const ExportArea region = ExportRegion(globalView_, area_, canvasWidth_, canvasHeight_, a, b);
      RenderPlanTiles(*model_, PlanLayers(), region, a, b, picture.data(), progress);
      drawn = true;
    }
    // The context is released before the save dialog opens.
    Screen->DoneCurrent();
  }
  // What the workers drew with goes while the save dialog waits for a name.
  ryn::handFreePagesBackOnceQuiet();
  // Cleared here as well as by the guard, because FormHide below does nothing while exporting_ is
  // set.
  exporting_ = false;
  PanelProgress->SetVisible(false);
  if (hiddenWhileExporting_) {
    // Hidden from code meanwhile: what the hiding would have let go goes now,
    // and no save dialog opens for a window that is gone.
    FormHide(this);
    return;
  }
  // A close asked while the export ran is refused, as the export was not
  // to be interrupted: the dialog stays open for the picture's save.
  if (Modal() && Visible() && ModalResult() != mrNone && !Application->Terminated()) SetModalResult(mrNone);
  if (!export3D_) {
    // A drawn area is used once: the next export starts from the fitted one.
    FitArea();
  }
  // The buffer is dropped on this return, as at every exit.
  if (!drawn) {
    Refuse("The picture could not be drawn.");
    return;
  }
  SaveExport(picture.data(), a, b);
  // The picture, and what the export's workers drew with, go back before
  // the preview is drawn again.
  std::vector<std::uint8_t>().swap(picture);
  PaintPreview();
}

void TfrmExportDialog::SaveExport(const std::uint8_t* picture, int width, int height) {
  // Without the main form's save dialog, the picture is not saved.
  if (!frmMain || !frmMain->SaveDialog) return;
  TSaveDialog* dialog = frmMain->SaveDialog;
  dialog->SetTitle("Save Roomsmith render");
  dialog->SetFilter(kExportFilter);
  // Index 1 is the bitmap filter; ExportAsJpeg and ExportFileName read the index the user leaves
  // selected.
  dialog->SetFilterIndex(1);
  dialog->SetFileName("export");
  dialog->SetDefaultExt("bmp");
  ryn::imagefiles::ReadOnlyReplaceConsent consent;
  if (dialog->Execute()) {
    const std::string path = ExportFileName(dialog->FileName(), dialog->FilterIndex());
    // The read-only consent covers the single chosen path.
    if (AgreeToReplaceReadOnly(consent, {path}, dialog->Title())) {
      Screen->SetCursor(crHourGlass);
      // Both writers go through a temporary file: a failed save leaves any
      // earlier picture of that name as it was.
      ryn::imagefiles::WriteFailure why = ryn::imagefiles::WriteFailure::None;
      const bool saved = ExportAsJpeg(dialog->FilterIndex()) ? SaveRgbaAsJpeg(picture, width, height, path, &why)
                                                             : SaveRgbaAsBmp(picture, width, height, path, &why);
      Screen->SetCursor(crDefault);
      // lastFile_ changes only on a successful save.
      if (saved)
        lastFile_ = path;
      else if (frmSaveFileError)
        frmSaveFileError->ShowWithReason(path, ryn::imagefiles::WriteFailureText(why));
    }
  }
  // The shared dialog is set back for project files, whether or not a picture was saved.
  dialog->SetDefaultExt("rsm");
  dialog->SetFilter("Roomsmith|*.rsm");
  dialog->SetTitle("Save Roomsmith file");
}

void TfrmExportDialog::ImageButtonHideClick(TObject*) {
  if (exporting_) return;
  // Closes a modal showing as a cancel; it is ignored during an export.
  SetModalResult(mrCancel);
}
