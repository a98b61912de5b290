/*
 * Builds the editor's main window entirely in code and drives three mode controllers (sketch,
 * decoration, 3D), a document store and an updater, all held as owned pointers that may be null.
 * SetMode deactivates the current controller, rewires the work-area sliders and the toolbar unhide
 * button, and activates the next one; the mode buttons route through it. Document commands first
 * ask HeldBackBy3D, then Stop3DWork, do their work and end with Resume3DWork. The first show runs
 * the startup sequence and arms the splash timer, whose tick checks for updates and may read a
 * start document. Closing goes through FormCloseQuery, which shares closeAsked_, updaterWaits_ and
 * updaterQuestions_ with CloseForUpdater so one save question answers both a user's close and the
 * updater's.
 */
#include "forms/frmMain.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <utility>

#include "controls/FrameSkins.h"
#include "app/CanvasChange.h"
#include "app/ProgramFolder.h"
#include "app/StringTable.h"
#include "forms/EditorLook.h"
#include "forms/MainWindowLayout.h"
#include "forms/frmAskForSaveChanges.h"
#include "forms/frmExportDialog.h"
#include "forms/frmMessage.h"
#include "forms/frmSplashScreen.h"
#include "forms/SmallWindow.h"
#include "returning_heap.h"
#include "vcl/Bars.h"
#include "vcl/Browser.h"
#include "vcl/SysUtils.h"
#include "views/GLWarmUp.h"

using namespace ryn::roomsmith;

TfrmMain* frmMain = nullptr;

namespace {

constexpr int kButton = 48;          // document and mode buttons
constexpr int kToolButton = 34;      // 3D tool buttons
constexpr int kCheckButton = 20;     // wall-height choices
constexpr int kBar = 12;             // thickness of the work-area sliders
// The work area's fixed top-left corner; LayoutWorkArea takes the margins off the window size. For
// 1024×768 the sketch area is 980×588 and the 3D area 843×588 from x 151.
constexpr int kWorkLeft = 15, kWorkTop = 151, kWork3DLeft = 151;
constexpr int kWorkRightMargin = 44, kWork3DRightMargin = 181, kWorkBottomMargin = 180;

// Runs once from the message loop, after the caller has returned.
void Post(TComponent* owner, std::function<void()> action, unsigned milliseconds = 1) {
  // The timer belongs to owner; it switches itself off before the action runs, so a slow action is
  // not entered a second time by the next tick.
  auto* timer = new TTimer(owner);
  timer->SetInterval(milliseconds);
  timer->OnTimer = [timer, action = std::move(action)](TObject*) {
    timer->SetEnabled(false);
    action();
  };
  timer->SetEnabled(true);
}

}  // namespace

// The frame is built first because every later Build parents its controls to frmMainFormRyn.
TfrmMain::TfrmMain(TComponent* AOwner) : TForm(AOwner) {
  SetName("frmMain");
  SetBorderStyle(bsNone);
  SetBounds(0, 0, 1024, 768);
  SetColor(look::kWindow);
  BuildFrame();
  BuildDocumentButtons();
  BuildModeButtons();
  BuildWorkArea();
  BuildTool3D();
  BuildRenderPanel();
  BuildDialogs();

  // What the constructor sets up, in the order the editor always had it.
  DocumentName.clear();
  SetDialogFolders();
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  // Runs after every Build: the sliders live in PanelHBar and PanelVBar from BuildWorkArea and in
  // the tool panels from BuildTool3D.
  CreateSliders();
  TPoint hot;
  // Registers the placing cursor with the hot spot the picture function reports.
  Screen->SetCursors(kPlacingCursor, PlacingCursorPicture(&hot).get(), hot.X, hot.Y);
  mode_ = emNone;
  // -1 means no 3D tool chosen; wall height mode 1 is High, as the High check button selects it.
  View.tool3D = -1;
  View.wallHeightMode = 1;
  // Positions first, callbacks after: no callback runs during construction.
  FovSlider->SetPositionQuiet(0.0f);
  FovSlider->OnChange = [this](float v) {
    View.fovSlider = v;
    // Maps the slider's 0..1 to a field of view of 35..100: 0 gives 35, 0.5 gives 67.5, 1 gives
    // 100; LoadView inverts this.
    View.fieldOfView = 35.0f + 65.0f * v;
    if (view3D_) view3D_->FieldOfViewChanged(v);
  };
  SunSlider->SetPositionQuiet(0.8f);
  SunSlider->OnChange = [this](float v) {
    View.sunSlider = v;
    if (view3D_) view3D_->OutdoorLightChanged(v);
  };
  IndoorSlider->SetPositionQuiet(0.9f);
  IndoorSlider->OnChange = [this](float v) {
    View.indoorSlider = v;
    if (view3D_) view3D_->IndoorLightChanged(v);
  };
  sunDragging_ = false;
  sunIdle_ = true;
  ImageTool3DSunIcon->SetTransparent(true);
  // The updater gets the program folder and a callback that pumps the application's messages;
  // SetUpdater may later replace it.
  updateDescription_ = ryn::updater::RoomsmithUpdateDescription();
  ryn::updater::UpdaterOptions options;
  options.programFolder = ProgramFolder();
  options.processMessages = [] { Application->ProcessMessages(); };
  updater_ = std::make_unique<ryn::updater::Updater>(std::move(options));
  SetCaption("Kelvora Roomsmith");
  frmMainFormRyn->SetCaptionRyn("Kelvora Roomsmith");

  // Until the update window of the small dialogs is installed here, the
  // question goes through a plain message box with that window's caption.
  AskToInstallUpdates = [](const String& text, bool question) {
    // OK maps to mrOk and every other answer to mrCancel; with question false the box only offers
    // OK.
    const int answer = Application->MessageBox(text, "New updates available", question ? MB_OKCANCEL : MB_OK);
    return answer == IDOK ? mrOk : mrCancel;
  };

  // Form events are installed last, after every control they use exists.
  OnShow = [this](TObject* s) { FormShow(s); };
  OnResize = [this](TObject* s) { FormResize(s); };
  OnCloseQuery = [this](TObject* s, bool& can) { FormCloseQuery(s, can); };
  OnDestroy = [this](TObject* s) { FormDestroy(s); };
}

TfrmMain::~TfrmMain() {
  // The sliders hold the controls' events; they go before the controls do.
  HorizontalSlider.reset();
  VerticalSlider.reset();
  SunSlider.reset();
  FovSlider.reset();
  IndoorSlider.reset();
}

// --- building ----------------------------------------------------------------

void TfrmMain::BuildFrame() {
  // The least size is set both on the frame, for its own edge drags, and on the form's
  // Constraints.
  frmMainFormRyn = new TFormRyn2(this);
  frmMainFormRyn->SetName("frmMainFormRyn");
  frmMainFormRyn->SetParent(this);
  frmMainFormRyn->SetMinWidthRyn(kMainWindowMinWidth);
  frmMainFormRyn->SetMinHeightRyn(kMainWindowMinHeight);
  // The frame keeps its own edge drags to the least size; a window manager
  // resizing the window hears it from the window's size hints.
  Constraints()->SetMinWidth(kMainWindowMinWidth);
  Constraints()->SetMinHeight(kMainWindowMinHeight);
  frmMainFormRyn->SetMinimizeAppRyn(true);
  frmMainFormRyn->SetResizeableRyn(true);
  frmMainFormRyn->SetCaptionMarginRyn(12);
  frmMainFormRyn->SetCaptionTopMarginRyn(8);
  SkinFrameRyn(frmMainFormRyn, true, true);
  frmMainFormRyn->SetColor(look::kWindow);
}

TImageButtonRyn* TfrmMain::AddButton(TWinControl* parent, const String& name, int picture, int size, int left,
                                     int top, const String& hint, const std::function<void(TObject*)>& click) {
  auto* b = new TImageButtonRyn(this);
  b->SetName(name);
  b->SetParent(parent);
  b->SetAutoSize(true);
  b->SetBounds(left, top, size, size);
  // The strip is drawn on the colour behind the button: window colour on the main frame,
  // tool-panel colour elsewhere.
  const TColor background = parent == frmMainFormRyn ? look::kWindow : look::kToolPanel;
  if (static_cast<EditorPicture>(picture) == EditorPicture::Check)
    b->SetStateImage(CheckStrip(size, background).get());
  else
    b->SetStateImage(ButtonStrip(static_cast<EditorPicture>(picture), size, background).get());
  b->SetHint(hint);
  // The hint shows only when there is text; the pan and render buttons pass an empty one.
  b->SetShowHint(!hint.empty());
  // A null click leaves OnClick as it was; the toolbar unhide button is wired later by SetMode.
  if (click) b->OnClick = click;
  return b;
}

TLabel* TfrmMain::AddLabel(TWinControl* parent, const String& name, const String& text, int left, int top) {
  auto* l = new TLabel(this);
  l->SetName(name);
  l->SetParent(parent);
  l->SetCaption(text);
  l->SetTransparent(true);
  l->Font()->SetName("Arial");
  l->Font()->SetHeight(-11);
  l->Font()->SetColor(look::kLabel);
  l->SetLeft(left);
  l->SetTop(top);
  return l;
}

void TfrmMain::BuildDocumentButtons() {
  const struct {
    const char* name;
    EditorPicture picture;
    const char* hint;
    const char* label;
    void (TfrmMain::*click)(TObject*);
  } buttons[] = {
      {"ImageButtonNew", EditorPicture::New, "New project", "New", &TfrmMain::ImageButtonNewClick},
      {"ImageButtonOpen", EditorPicture::Open, "Open project", "Open", &TfrmMain::ImageButtonOpenClick},
      {"ImageButtonSave", EditorPicture::Save, "Save project", "Save", &TfrmMain::ImageButtonSaveClick},
      {"ImageButtonExport", EditorPicture::Export, "Export to image", "Export", &TfrmMain::ImageButtonExportClick},
  };
  // Parallel to the table above; index 3 is Export, whose label is kept so it can be greyed and
  // restored.
  TImageButtonRyn** targets[] = {&ImageButtonNew, &ImageButtonOpen, &ImageButtonSave, &ImageButtonExport};
  for (int i = 0; i < 4; ++i) {
    const auto& b = buttons[i];
    // Buttons at x 20, 82, 144 and 206, 62 pixels apart.
    const int left = 20 + i * 62;
    *targets[i] = AddButton(frmMainFormRyn, b.name, int(b.picture), kButton, left, 48, b.hint,
                          [this, click = b.click](TObject* s) { (this->*click)(s); });
    TLabel* l = AddLabel(frmMainFormRyn, String("Label") + b.label, b.label, left + 4, 100);
    if (i == 3) LabelExport = l;
  }
  // Export waits for the first mode switch.
  ImageButtonExport->SetState(BSDisabled);
  // Greyed until SetMode sets the export label colour on the first switch.
  LabelExport->Font()->SetColor(look::kDisabledLabel);
  StatusText = AddLabel(frmMainFormRyn, "StatusText", "Welcome to Kelvora Roomsmith!", 20, 126);
  StatusText->Font()->SetHeight(-12);
}

void TfrmMain::BuildModeButtons() {
  const struct {
    const char* name;
    EditorPicture picture;
    const char* hint;
    const char* label;
    void (TfrmMain::*click)(TObject*);
  } modes[] = {
      {"ImageButtonSketch", EditorPicture::Sketch, "Sketch mode", "Sketch", &TfrmMain::ImageButtonSketchClick},
      {"ImageButtonTexture", EditorPicture::Decoration, "Decoration mode", "Decoration",
       &TfrmMain::ImageButtonTextureClick},
      {"ImageButton3D", EditorPicture::View3D, "3D mode", "3D View", &TfrmMain::ImageButton3DClick},
  };
  TImageButtonRyn** targets[] = {&ImageButtonSketch, &ImageButtonTexture, &ImageButton3D};
  for (int i = 0; i < 3; ++i) {
    const auto& m = modes[i];
    const int left = kModeButtonsLeft + i * kModeButtonsStep;
    *targets[i] = AddButton(frmMainFormRyn, m.name, int(m.picture), kButton, left, 48, m.hint,
                          [this, click = m.click](TObject* s) { (this->*click)(s); });
    // Skips the 11 letters of "ImageButton", so "ImageButtonSketch" gives "LabelSketch" and
    // "ImageButton3D" gives "Label3D".
    AddLabel(frmMainFormRyn, String("Label") + (m.name + 11), m.label, left, 100);
  }

  // Places for the current width; LayoutTopArea computes them again on every resize.
  const TopAreaPlaces places = MainWindowTopArea(Width());
  auto unhidePanel = [this](const String& name, const TRect& bounds) {
    auto* p = new TPanel(this);
    p->SetName(name);
    p->SetParent(frmMainFormRyn);
    p->SetBevelOuter(bvNone);
    p->SetColor(look::kWindow);
    p->SetBoundsRect(bounds);
    // Hidden until SetMode shows the ones the new mode uses.
    p->SetVisible(false);
    return p;
  };
  PanelButtonToolbarUnhide = unhidePanel("PanelButtonToolbarUnhide", places.toolbarUnhide);
  // No click yet: SetMode installs the mode's own action through RewireToolbarButton.
  ImageButtonToolbarUnhide = AddButton(PanelButtonToolbarUnhide, "ImageButtonToolbarUnhide",
                                       int(EditorPicture::Toolbar), kButton, 6, 4, "Toolbar", nullptr);
  AddLabel(PanelButtonToolbarUnhide, "LabelToolbarUnhide", "Toolbar", 8, 56);
  PanelButtonPropertiesUnhide = unhidePanel("PanelButtonPropertiesUnhide", places.propertiesUnhide);
  ImageButtonPropertiesUnhide =
      AddButton(PanelButtonPropertiesUnhide, "ImageButtonPropertiesUnhide", int(EditorPicture::Properties), kButton,
                6, 4, "Object properties", [this](TObject* s) { ImageButtonPropertiesUnhideClick(s); });
  AddLabel(PanelButtonPropertiesUnhide, "LabelPropertiesUnhide", "Properties", 4, 56);

  // Placed again at every size of the window (LayoutTopArea).
  ImageButtonPreferences = AddButton(frmMainFormRyn, "ImageButtonPreferences", int(EditorPicture::Preferences),
                                     kButton, places.preferences.X, places.preferences.Y, "Preferences",
                                     [this](TObject* s) { ImageButtonPreferencesClick(s); });
  ImageButtonHelp = AddButton(frmMainFormRyn, "ImageButtonHelp", int(EditorPicture::Help), kButton, places.help.X,
                              places.help.Y, "Help", [this](TObject* s) { ImageButtonHelpClick(s); });
}

// The track picture stretches over the whole host; the indicator is square, as thick as the host
// across the bar. The caller takes ownership of the returned bar.
uScrollBar* TfrmMain::MakeSlider(TPanel* host, const String& name, bool horizontal) {
  host->SetBevelOuter(bvNone);
  host->SetColor(look::kWindow);
  auto* track = new TImage(this);
  track->SetName("Image" + name);
  track->SetParent(host);
  track->SetAlign(alClient);
  track->SetStretch(true);
  track->Picture()->Assign(SliderTrack(horizontal).get());
  auto* indicator = new TImageButtonRyn(this);
  indicator->SetName("ImageButton" + name);
  indicator->SetParent(host);
  indicator->SetAutoSize(true);
  // A horizontal bar takes the host's height and a vertical one its width: the 16-pixel camera bar
  // gets a 16×16 indicator.
  const int thick = horizontal ? host->Height() : host->Width();
  indicator->SetStateImage(SliderIndicatorStrip(thick, thick).get());
  auto* bar = new uScrollBar(host, track, indicator);
  bar->SetHorizontal(horizontal);
  return bar;
}

void TfrmMain::BuildWorkArea() {
  WorkingArea = new TKeyPanel(this);
  WorkingArea->SetName("WorkingArea");
  WorkingArea->SetParent(frmMainFormRyn);
  WorkingArea->SetBevelOuter(bvLowered);
  WorkingArea->SetColor(look::kWorkArea);
  WorkingArea->SetAnchors(akLeft | akTop | akRight | akBottom);
  WorkAreaView = new TOpenGLControl(this);
  WorkAreaView->SetName("WorkAreaView");
  WorkAreaView->SetParent(WorkingArea);
  WorkAreaView->SetAlign(alClient);
  WorkAreaView->SetColor(look::kWorkArea);
  // The work area's own colour until a mode controller draws its picture.
  WorkAreaView->OnPaint = [](TObject*) { ClearWorkArea(look::kWorkArea); };
  // Adds the view's offset inside WorkingArea, so WorkingArea's handlers get its own coordinates
  // even though the GL view took the mouse.
  auto at = [this](int& x, int& y) {
    x += WorkAreaView->Left();
    y += WorkAreaView->Top();
  };
  WorkAreaView->OnMouseDown = [this, at](TObject*, TMouseButton b, TShiftState sh, int x, int y) {
    at(x, y);
    if (WorkingArea->OnMouseDown) WorkingArea->OnMouseDown(WorkingArea, b, sh, x, y);
  };
  WorkAreaView->OnMouseMove = [this, at](TObject*, TShiftState sh, int x, int y) {
    at(x, y);
    if (WorkingArea->OnMouseMove) WorkingArea->OnMouseMove(WorkingArea, sh, x, y);
  };
  WorkAreaView->OnMouseUp = [this, at](TObject*, TMouseButton b, TShiftState sh, int x, int y) {
    at(x, y);
    if (WorkingArea->OnMouseUp) WorkingArea->OnMouseUp(WorkingArea, b, sh, x, y);
  };
  // The wheel's point is passed on unchanged.
  WorkAreaView->OnMouseWheel = [this](TObject*, TShiftState sh, int delta, TPoint p, bool& handled) {
    if (WorkingArea->OnMouseWheel) WorkingArea->OnMouseWheel(WorkingArea, sh, delta, p, handled);
  };
  PanelHBar = new TPanel(this);
  PanelHBar->SetName("PanelHBar");
  PanelHBar->SetParent(frmMainFormRyn);
  PanelHBar->SetAnchors(akLeft | akRight | akBottom);
  PanelVBar = new TPanel(this);
  PanelVBar->SetName("PanelVBar");
  PanelVBar->SetParent(frmMainFormRyn);
  PanelVBar->SetAnchors(akTop | akRight | akBottom);
  // The sketch layout until a mode asks for the 3D one.
  LayoutWorkArea(false);
}

void TfrmMain::BuildTool3D() {
  auto panel = [this](TWinControl* parent, const String& name, TRect bounds, TColor colour) {
    auto* p = new TPanel(this);
    p->SetName(name);
    p->SetParent(parent);
    p->SetBevelOuter(bvNone);
    p->SetColor(colour);
    p->SetBoundsRect(bounds);
    return p;
  };
  const int h = Height();
  // With the tool bar at x 15 and 128 wide (to 143), the separator fills 143..147, just left of
  // the 3D work area at 151.
  PanelTool3DSeparator = panel(frmMainFormRyn, "PanelTool3DSeparator", Bounds(143, kWorkTop, 4, h - kWorkBottomMargin),
                               RGB(160, 172, 188));
  PanelTool3DSeparator->SetAnchors(akLeft | akTop | akBottom);
  // A 5-pixel strip of tool colour directly above the tool bar.
  PanelTool3DFalseCorner = panel(frmMainFormRyn, "PanelTool3DFalseCorner", Bounds(kWorkLeft, kWorkTop - 5, 128, 5),
                                 look::kToolPanel);
  ToolBar3D = panel(frmMainFormRyn, "ToolBar3D", Bounds(kWorkLeft, kWorkTop, 128, h - kWorkBottomMargin),
                    look::kToolPanel);
  ToolBar3D->SetAnchors(akLeft | akTop | akBottom);

  ImageButtonTool3DRotate = AddButton(ToolBar3D, "ImageButtonTool3DRotate", int(EditorPicture::Rotate), kToolButton,
                                      6, 8, "Rotate view", [this](TObject* s) { ImageButtonTool3DRotateClick(s); });
  ImageButtonTool3DPan = AddButton(ToolBar3D, "ImageButtonTool3DPan", int(EditorPicture::Pan), kToolButton, 47, 8,
                                   "", [this](TObject* s) { ImageButtonTool3DPanClick(s); });
  ImageButtonTool3DZoom = AddButton(ToolBar3D, "ImageButtonTool3DZoom", int(EditorPicture::Zoom), kToolButton, 88, 8,
                                    "Zoom view", [this](TObject* s) { ImageButtonTool3DZoomClick(s); });
  AddLabel(ToolBar3D, "LabelTool3DRotate", "Rotate", 6, 44);
  AddLabel(ToolBar3D, "LabelTool3DPan", "Pan", 53, 44);
  AddLabel(ToolBar3D, "LabelTool3DZoom", "Zoom", 91, 44);

  const struct {
    const char* button;
    const char* label;
    const char* text;
    const char* hint;
    void (TfrmMain::*click)(TObject*);
  } walls[] = {
      {"ImageButtonTool3DCheckHigh", "LabelTool3DWallHigh", "High", "Full wall",
       &TfrmMain::ImageButtonTool3DCheckHighClick},
      {"ImageButtonTool3DCheckMedium", "LabelTool3DWallMedium", "Medium", "Half height wall",
       &TfrmMain::ImageButtonTool3DCheckMediumClick},
      {"ImageButtonTool3DCheckLow", "LabelTool3DWallLow", "Low", "Low wall", &TfrmMain::ImageButtonTool3DCheckLowClick},
  };
  // These three arrays follow the walls table by index.
  TImageButtonRyn** buttons[] = {&ImageButtonTool3DCheckHigh, &ImageButtonTool3DCheckMedium, &ImageButtonTool3DCheckLow};
  TLabel** labels[] = {&LabelTool3DWallHigh, &LabelTool3DWallMedium, &LabelTool3DWallLow};
  TImage** pictures[] = {&ImageTool3DWall1, &ImageTool3DWall2, &ImageTool3DWall3};
  AddLabel(ToolBar3D, "LabelTool3DWalls", "Walls", 6, 64);
  for (int i = 0; i < 3; ++i) {
    // Rows at y 82, 106 and 130.
    const int top = 82 + i * 24;
    auto click = [this, c = walls[i].click](TObject* s) { (this->*c)(s); };
    *buttons[i] = AddButton(ToolBar3D, walls[i].button, int(EditorPicture::Check), kCheckButton, 6, top, walls[i].hint, click);
    *labels[i] = AddLabel(ToolBar3D, walls[i].label, walls[i].text, 30, top + 3);
    (*labels[i])->OnClick = click;
    auto* picture = new TImage(this);
    picture->SetName(String("ImageTool3DWall") + char('1' + i));
    picture->SetParent(ToolBar3D);
    // All three pictures share one place; ShowWallHeightMode keeps only the current one visible.
    picture->SetBounds(84, 80, 36, 70);
    picture->Picture()->Assign(WallHeightPicture(i + 1, 36, 70).get());
    *pictures[i] = picture;
  }

  AddLabel(ToolBar3D, "LabelTool3DCamera", "Camera FOV", 6, 160);
  PanelTool3DCameraBar = panel(ToolBar3D, "PanelTool3DCameraBar", Bounds(6, 178, 114, 16), look::kToolPanel);
  PanelTool3DCameraBar->SetHint("Camera FOV");

  AddLabel(ToolBar3D, "LabelTool3DSun", "Sun", 6, 204);
  PanelTool3DSun = panel(ToolBar3D, "PanelTool3DSun", Bounds(6, 222, 114, 72), look::kToolPanel);
  ImageTool3DSunPanel = new TImage(this);
  ImageTool3DSunPanel->SetName("ImageTool3DSunPanel");
  ImageTool3DSunPanel->SetParent(PanelTool3DSun);
  ImageTool3DSunPanel->SetBounds(0, 0, 114, 72);
  ImageTool3DSunPanel->Picture()->Assign(SunPanelPicture(114, 72).get());
  ImageTool3DSunPanel->SetHint("Place sun");
  ImageTool3DSunIcon = new TImage(this);
  ImageTool3DSunIcon->SetName("ImageTool3DSunIcon");
  ImageTool3DSunIcon->SetParent(PanelTool3DSun);
  ImageTool3DSunIcon->SetBounds(View.sunIconLeft, View.sunIconTop, 16, 16);
  ImageTool3DSunIcon->Picture()->Assign(SunIconPicture(16).get());
  // Panel and icon share the handlers; PlaceSun turns the icon's coordinates into the panel's.
  for (TImage* sun : {ImageTool3DSunPanel, ImageTool3DSunIcon}) {
    sun->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
      ImageTool3DSunPanelMouseDown(s, b, sh, x, y);
    };
    sun->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { ImageTool3DSunPanelMouseMove(s, sh, x, y); };
    sun->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
      ImageTool3DSunPanelMouseUp(s, b, sh, x, y);
    };
  }

  AddLabel(ToolBar3D, "LabelTool3DOutdoor", "Outdoor", 6, 300);
  PanelTool3DLightBar = panel(ToolBar3D, "PanelTool3DLightBar", Bounds(6, 318, 114, 16), look::kToolPanel);
  PanelTool3DLightBar->SetHint("Sun intensity");
  AddLabel(ToolBar3D, "LabelTool3DIndoor", "Indoor", 6, 340);
  PanelTool3DLightIndoorBar = panel(ToolBar3D, "PanelTool3DLightIndoorBar", Bounds(6, 358, 114, 16), look::kToolPanel);
  PanelTool3DLightIndoorBar->SetHint("Sun intensity");
  ImageButtonTool3DSunCastIn = AddButton(ToolBar3D, "ImageButtonTool3DSunCastIn", int(EditorPicture::Check),
                                         kCheckButton, 6, 386, "", [this](TObject* s) { ImageButtonTool3DSunCastInClick(s); });
  AddLabel(ToolBar3D, "LabelTool3DSunCastIn", "Cast sun shadows", 30, 389);
}

void TfrmMain::BuildRenderPanel() {
  PanelTool3DRenderPanel = new TPanel(this);
  PanelTool3DRenderPanel->SetName("PanelTool3DRenderPanel");
  PanelTool3DRenderPanel->SetParent(frmMainFormRyn);
  PanelTool3DRenderPanel->SetBevelOuter(bvNone);
  PanelTool3DRenderPanel->SetColor(look::kToolPanel);
  // Taken from the same layout function as the top area, so LayoutTopArea can move the render
  // controls on resize.
  const RenderPanelPlaces places = MainWindowTopArea(Width()).render;
  PanelTool3DRenderPanel->SetBoundsRect(places.panel);
  ImageButtonTool3DAutoRender = AddButton(PanelTool3DRenderPanel, "ImageButtonTool3DAutoRender",
                                          int(EditorPicture::Check), kCheckButton, places.autoRender.X,
                                          places.autoRender.Y, "",
                                          [this](TObject* s) { ImageButtonTool3DAutoRenderClick(s); });
  Tool3DLabelAutoRender = AddLabel(PanelTool3DRenderPanel, "Tool3DLabelAutoRender", "Auto render",
                                   places.autoRenderLabel.X, places.autoRenderLabel.Y);
  Tool3DLabelAutoRender->OnClick = [this](TObject* s) { ImageButtonTool3DAutoRenderClick(s); };
  ImageButtonTool3DDoRender = AddButton(PanelTool3DRenderPanel, "ImageButtonTool3DDoRender",
                                        int(EditorPicture::DoRender), kToolButton, places.doRender.X,
                                        places.doRender.Y, "",
                                        [this](TObject* s) { ImageButtonTool3DDoRenderClick(s); });
  ImageButtonTool3DRenderPilot = AddButton(PanelTool3DRenderPanel, "ImageButtonTool3DRenderPilot",
                                           int(EditorPicture::RenderPilot), kToolButton, places.renderPilot.X,
                                           places.renderPilot.Y, "", nullptr);
  Tool3DRenderProgressBar = new TProgressBar(this);
  Tool3DRenderProgressBar->SetName("Tool3DRenderProgressBar");
  Tool3DRenderProgressBar->SetParent(PanelTool3DRenderPanel);
  Tool3DRenderProgressBar->SetBoundsRect(places.progressBar);
  Tool3DRenderProgressBar->SetMin(0);
  Tool3DRenderProgressBar->SetMax(100);
  // Hidden until SetMode enters 3D.
  Show3DPanels(false);
}

void TfrmMain::LayoutTopArea() {
  const TopAreaPlaces places = MainWindowTopArea(Width());
  // Moves a control and keeps its size.
  const auto place = [](TControl* c, TPoint at) { c->SetBounds(at.X, at.Y, c->Width(), c->Height()); };
  place(ImageButtonPreferences, places.preferences);
  place(ImageButtonHelp, places.help);
  PanelButtonToolbarUnhide->SetBoundsRect(places.toolbarUnhide);
  PanelButtonPropertiesUnhide->SetBoundsRect(places.propertiesUnhide);
  const RenderPanelPlaces& r = places.render;
  PanelTool3DRenderPanel->SetBoundsRect(r.panel);
  place(ImageButtonTool3DAutoRender, r.autoRender);
  place(Tool3DLabelAutoRender, r.autoRenderLabel);
  place(ImageButtonTool3DDoRender, r.doRender);
  place(ImageButtonTool3DRenderPilot, r.renderPilot);
  Tool3DRenderProgressBar->SetBoundsRect(r.progressBar);
}

// Only the top area is placed again; the work area and sliders follow their anchors.
void TfrmMain::FormResize(TObject*) { LayoutTopArea(); }

void TfrmMain::BuildDialogs() {
  SaveDialog = new TSaveDialog(this);
  SaveDialog->SetName("SaveDialog");
  SaveDialog->SetDefaultExt("rsm");
  SaveDialog->SetFilter("Roomsmith|*.rsm");
  SaveDialog->SetTitle("Save Roomsmith file");
  SaveDialog->SetOptions(ofOverwritePrompt | ofPathMustExist);
  OpenDialog = new TOpenDialog(this);
  OpenDialog->SetName("OpenDialog");
  OpenDialog->SetDefaultExt("rsm");
  OpenDialog->SetFilter("Roomsmith|*.rsm");
  OpenDialog->SetTitle("Load Roomsmith file");
  OpenDialog->SetOptions(ofPathMustExist | ofFileMustExist);
  ColorDialog = new TColorDialog(this);
  ColorDialog->SetName("ColorDialog");
  ColorDialog->SetColor(clWhite);
  TimerSplash = new TTimer(this);
  TimerSplash->SetName("TimerSplash");
  TimerSplash->SetEnabled(false);
  // Three seconds; FormShow enables it on the first show.
  TimerSplash->SetInterval(3000);
  TimerSplash->OnTimer = [this](TObject* s) { TimerSplashTimer(s); };
}

void TfrmMain::CreateSliders() {
  HorizontalSlider.reset(MakeSlider(PanelHBar, "HBar", true));
  VerticalSlider.reset(MakeSlider(PanelVBar, "VBar", false));
  SunSlider.reset(MakeSlider(PanelTool3DLightBar, "SunBar", true));
  FovSlider.reset(MakeSlider(PanelTool3DCameraBar, "FovBar", true));
  IndoorSlider.reset(MakeSlider(PanelTool3DLightIndoorBar, "IndoorBar", true));
  // MakeSlider painted these hosts in the window colour; the 3D bars sit on the tool panel.
  for (TPanel* p : {PanelTool3DLightBar, PanelTool3DCameraBar, PanelTool3DLightIndoorBar}) p->SetColor(look::kToolPanel);
}

void TfrmMain::SetDialogFolders() {
  // Open starts in Samples, Save in Projects; NameDocument later points Save at the document's own
  // folder.
  const std::string folder = ProgramFolder();
  OpenDialog->SetInitialDir(folder + "Samples");
  SaveDialog->SetInitialDir(folder + "Projects");
}

// --- controllers -------------------------------------------------------------

void TfrmMain::SetSketchController(std::unique_ptr<SketchController> c) { sketch_ = std::move(c); }
void TfrmMain::SetDecorationController(std::unique_ptr<DecorationController> c) { decoration_ = std::move(c); }
void TfrmMain::SetView3DController(std::unique_ptr<View3DController> c) { view3D_ = std::move(c); }
void TfrmMain::SetDocumentStore(std::unique_ptr<DocumentStore> d) { document_ = std::move(d); }
// Replaces the updater the constructor made.
void TfrmMain::SetUpdater(std::unique_ptr<ryn::updater::Updater> u) { updater_ = std::move(u); }

// Without a document store there is nothing changed, read or written: each of these returns false.
bool TfrmMain::DocumentChanged() { return document_ && document_->Changed(); }

bool TfrmMain::ReadDocument(const String& path) { return document_ && document_->Read(path); }

bool TfrmMain::WriteDocument(const String& path) { return document_ && document_->Write(path); }

ViewValues TfrmMain::SaveView() const {
  ViewValues v = View;
  // The light values come from the sliders themselves, whatever View holds.
  v.sunSlider = SunSlider->GetPosition();
  v.indoorSlider = IndoorSlider->GetPosition();
  return v;
}

void TfrmMain::LoadView(const ViewValues& view) {
  // The 3D tool survives loading: it belongs to the window, not the document.
  const std::int32_t tool = View.tool3D;
  View = view;
  // The 3D tool is the window's, not the document's.
  View.tool3D = tool;
  // Inverse of the FOV slider's mapping: a field of view of 70 gives (70 − 35) / 65 ≈ 0.54.
  View.fovSlider = (View.fieldOfView - 35.0f) / 65.0f;
  // Quiet, so the 3D view is not told and View is not rewritten by a callback mid-load.
  FovSlider->SetPositionQuiet(View.fovSlider);
  ImageButtonTool3DAutoRender->SetState(View.autoRender ? BSSelected : BSNormal);
  ImageTool3DSunIcon->SetLeft(View.sunIconLeft);
  ImageTool3DSunIcon->SetTop(View.sunIconTop);
  ShowWallHeightMode();
  SunSlider->SetPositionQuiet(View.sunSlider);
  IndoorSlider->SetPositionQuiet(View.indoorSlider);
}

// --- modes -------------------------------------------------------------------

void TfrmMain::LayoutWorkArea(bool for3D) {
  const int w = Width();
  const int h = Height();
  if (for3D)
    WorkingArea->SetBounds(kWork3DLeft, kWorkTop, w - kWork3DRightMargin, h - kWorkBottomMargin);
  else
    WorkingArea->SetBounds(kWorkLeft, kWorkTop, w - kWorkRightMargin, h - kWorkBottomMargin);
  // The sliders run along the work area's right and bottom edges.
  PanelHBar->SetBounds(kWorkLeft, kWorkTop + h - kWorkBottomMargin + 1, w - kWorkRightMargin, kBar);
  // Right of the work area: for a 1024-wide window the bar starts at x 996 and is 12 wide; the
  // horizontal bar starts at y 740 for a 768 height.
  PanelVBar->SetBounds(kWorkLeft + w - kWorkRightMargin + 1, kWorkTop, kBar, h - kWorkBottomMargin);
}

void TfrmMain::Show3DPanels(bool show) {
  for (TControl* c : {static_cast<TControl*>(PanelTool3DSeparator), static_cast<TControl*>(ToolBar3D),
                      static_cast<TControl*>(PanelTool3DFalseCorner), static_cast<TControl*>(PanelTool3DRenderPanel)})
    c->SetVisible(show);
}

void TfrmMain::RewireToolbarButton(const std::function<void(TObject*)>& action) {
  ImageButtonToolbarUnhide->OnClick = action;
}

void TfrmMain::SetMode(int mode) {
  // A repeat of the current mode does nothing; NewDocument passes through emNone to force a full
  // switch.
  if (mode == mode_) return;
  // Scroll callbacks go before the old controller deactivates, so no scroll reaches it; the new
  // mode installs its own.
  HorizontalSlider->OnChange = nullptr;
  VerticalSlider->OnChange = nullptr;
  ImageButtonSketch->SetState(BSNormal);
  ImageButton3D->SetState(BSNormal);
  ImageButtonTexture->SetState(BSNormal);
  // Export is enabled by any switch, emNone included.
  ImageButtonExport->SetState(BSNormal);
  LabelExport->Font()->SetColor(look::kExportLabel);
  PanelButtonToolbarUnhide->SetVisible(false);
  PanelButtonPropertiesUnhide->SetVisible(false);

  switch (mode_) {
    case emSketch:
      if (sketch_) sketch_->Deactivate();
      break;
    case emDecoration:
      if (decoration_) {
        // Decoration's tool windows are hidden before it deactivates.
        decoration_->HideToolWindows();
        decoration_->Deactivate();
      }
      break;
    case em3D:
      if (view3D_) view3D_->Deactivate();
      break;
    default: break;
  }
  // What the mode left held (a scene, the plan's pictures) goes back once
  // the switch and whatever called it (a New, an Open, an export) are over.
  if (mode_ != emNone) ryn::handFreePagesBackOnceQuiet();
  // Changed only after the old mode is torn down and before the new one is set up.
  mode_ = mode;

  switch (mode) {
    case emSketch:
      Show3DPanels(false);
      PanelHBar->SetVisible(true);
      PanelVBar->SetVisible(true);
      LayoutWorkArea(false);
      ImageButtonSketch->SetState(BSSelected);
      if (sketch_) {
        sketch_->Activate();
        HorizontalSlider->OnChange = [this](float v) { sketch_->ScrollHorizontal(v); };
        VerticalSlider->OnChange = [this](float v) { sketch_->ScrollVertical(v); };
      }
      // In sketch the toolbar appears only when the unhide button is clicked.
      RewireToolbarButton([this](TObject*) {
        ImageButtonToolbarUnhide->SetState(BSDisabled);
        if (sketch_) sketch_->ShowToolbar();
      });
      PanelButtonToolbarUnhide->SetVisible(true);
      break;
    case emDecoration: {
      Show3DPanels(false);
      PanelHBar->SetVisible(true);
      PanelVBar->SetVisible(true);
      LayoutWorkArea(false);
      ImageButtonTexture->SetState(BSSelected);
      if (decoration_) {
        decoration_->Activate(sketch_.get());
        HorizontalSlider->OnChange = [this](float v) { decoration_->ScrollHorizontal(v); };
        VerticalSlider->OnChange = [this](float v) { decoration_->ScrollVertical(v); };
      }
      PanelButtonToolbarUnhide->SetVisible(true);
      auto showToolbar = [this](TObject*) {
        ImageButtonToolbarUnhide->SetState(BSDisabled);
        if (decoration_) decoration_->ShowToolbar();
      };
      RewireToolbarButton(showToolbar);
      // Decoration shows its toolbar at once, which also disables the unhide button; the
      // properties button starts disabled.
      showToolbar(this);
      ImageButtonPropertiesUnhide->SetState(BSDisabled);
      PanelButtonPropertiesUnhide->SetVisible(true);
      break;
    }
    case em3D:
      Show3DPanels(true);
      PanelHBar->SetVisible(false);
      PanelVBar->SetVisible(false);
      LayoutWorkArea(true);
      ImageButton3D->SetState(BSSelected);
      // 3D gets both other controllers; it has no scroll sliders and no unhide panels.
      if (view3D_) view3D_->Activate(sketch_.get(), decoration_.get());
      break;
    default: break;
  }
  WorkingArea->Repaint();
}

void TfrmMain::NewDocument() {
  SetDialogFolders();
  Screen->SetCursor(crHourGlass);
  // emNone first, so the SetMode(emSketch) below is not skipped when the window is already
  // sketching, and the controllers are cleared with no mode active.
  SetMode(emNone);
  DocumentName.clear();
  if (sketch_) sketch_->Clear();
  if (decoration_) decoration_->Clear();
  if (document_) document_->NewDocument();
  SetMode(emSketch);
  if (sketch_) sketch_->Redraw();
  Screen->SetCursor(crDefault);
  // Without a sketch controller the new-canvas defaults size the view.
  const float canvasWidth = sketch_ ? sketch_->CanvasWidth() : kNewCanvasWidth;
  const float canvasHeight = sketch_ ? sketch_->CanvasHeight() : kNewCanvasHeight;
  View.NewDocument(canvasWidth, canvasHeight);
  ImageTool3DSunIcon->SetLeft(View.sunIconLeft);
  ImageTool3DSunIcon->SetTop(View.sunIconTop);
  ImageButtonTool3DAutoRender->SetState(BSSelected);
  ShowWallHeightMode();
  // The light and field sliders without their callbacks, the work-area ones
  // with theirs, last.
  FovSlider->SetPositionQuiet(View.fovSlider);
  SunSlider->SetPositionQuiet(View.sunSlider);
  IndoorSlider->SetPositionQuiet(View.indoorSlider);
  // SetPosition runs the sketch scroll callbacks SetMode(emSketch) just installed, centring the
  // plan.
  VerticalSlider->SetPosition(0.5f);
  HorizontalSlider->SetPosition(0.5f);
}

void TfrmMain::ShowWallHeightMode() {
  // Modes outside 1..3 change nothing; 1, 2 and 3 select High, Medium and Low.
  if (View.wallHeightMode < 1 || View.wallHeightMode > 3) return;
  TImage* pictures[] = {ImageTool3DWall1, ImageTool3DWall2, ImageTool3DWall3};
  TImageButtonRyn* buttons[] = {ImageButtonTool3DCheckHigh, ImageButtonTool3DCheckMedium, ImageButtonTool3DCheckLow};
  for (int i = 0; i < 3; ++i) {
    const bool current = i == View.wallHeightMode - 1;
    pictures[i]->SetVisible(current);
    buttons[i]->SetState(current ? BSSelected : BSNormal);
  }
}

// --- mode and 3D tool handlers ----------------------------------------------

void TfrmMain::ImageButtonSketchClick(TObject*) {
  // Leaving 3D may free its scene, so the 3D controller is asked first; the 3D button needs no
  // check.
  if (!HeldBackBy3D(kActionSketch)) SetMode(emSketch);
}
void TfrmMain::ImageButtonTextureClick(TObject*) {
  if (!HeldBackBy3D(kActionDecoration)) SetMode(emDecoration);
}
void TfrmMain::ImageButton3DClick(TObject*) { SetMode(em3D); }

// 0 is rotate, 1 pan, 2 zoom; any other value, such as -1, leaves all three Normal.
void TfrmMain::SelectTool3D(int tool) {
  TImageButtonRyn* const tools[] = {ImageButtonTool3DRotate, ImageButtonTool3DPan, ImageButtonTool3DZoom};
  View.tool3D = tool;
  for (int i = 0; i < 3; ++i) tools[i]->SetState(i == tool ? BSSelected : BSNormal);
  if (view3D_) view3D_->UpdateToolButtons();
}

void TfrmMain::SelectWallHeightMode(int mode) {
  View.wallHeightMode = mode;
  ShowWallHeightMode();
  // A new wall height stops a running render pilot.
  if (view3D_) view3D_->StopRenderPilot();
}

void TfrmMain::ImageButtonTool3DRotateClick(TObject*) { SelectTool3D(0); }

void TfrmMain::ImageButtonTool3DPanClick(TObject*) { SelectTool3D(1); }

void TfrmMain::ImageButtonTool3DZoomClick(TObject*) { SelectTool3D(2); }

void TfrmMain::ImageButtonTool3DCheckHighClick(TObject*) { SelectWallHeightMode(1); }

void TfrmMain::ImageButtonTool3DCheckMediumClick(TObject*) { SelectWallHeightMode(2); }

void TfrmMain::ImageButtonTool3DCheckLowClick(TObject*) { SelectWallHeightMode(3); }

void TfrmMain::ImageButtonTool3DAutoRenderClick(TObject*) {
  // Toggles from the button's own state.
  const bool on = ImageButtonTool3DAutoRender->GetState() != BSSelected;
  ImageButtonTool3DAutoRender->SetState(on ? BSSelected : BSNormal);
  // The 3D view stores the value; without one the window keeps it itself.
  if (view3D_)
    view3D_->SetAutoRender(on);
  else
    View.autoRender = on ? 1 : 0;
}

void TfrmMain::ImageButtonTool3DDoRenderClick(TObject*) {
  // Renders only while the pilot button is Normal; one idle tick runs at once between stopping and
  // restarting the timer, so the render comes now and the timer's wait starts again after it.
  if (ImageButtonTool3DRenderPilot->GetState() != BSNormal || !view3D_) return;
  view3D_->StopIdleTimer();
  view3D_->OnIdleTimer();
  view3D_->RestartIdleTimer();
}

// Does nothing.
void TfrmMain::ImageButtonTool3DSunCastInClick(TObject*) {}

void TfrmMain::PlaceSun(TObject* Sender, int X, int Y) {
  // The icon reports in its own coordinates; the sun is placed in the panel's.
  if (Sender == ImageTool3DSunIcon) {
    X += ImageTool3DSunIcon->Left();
    Y += ImageTool3DSunIcon->Top();
  }
  const int w = ImageTool3DSunPanel->Width();
  const int h = ImageTool3DSunPanel->Height();
  // The point is kept inside the panel and the icon centred on it: in a 114×72 panel with a
  // 16-pixel icon, a click at x 120 becomes 114 and the icon's left 106.
  X = std::clamp(X, 0, w);
  Y = std::clamp(Y, 0, h);
  ImageTool3DSunIcon->SetLeft(X - ImageTool3DSunIcon->Width() / 2);
  ImageTool3DSunIcon->SetTop(Y - ImageTool3DSunIcon->Height() / 2);
  View.sunIconLeft = ImageTool3DSunIcon->Left();
  View.sunIconTop = ImageTool3DSunIcon->Top();
  // Panel-relative, with y turned upward: (57, 18) gives (0.5, 0.75); a zero-sized panel skips
  // this division.
  if (view3D_ && w > 0 && h > 0) {
    view3D_->SetSunPosition(static_cast<float>(X) / w, 1.0f - static_cast<float>(Y) / h);
    view3D_->RequestRedraw();
  }
}

void TfrmMain::ImageTool3DSunPanelMouseDown(TObject* Sender, TMouseButton, TShiftState, int X, int Y) {
  // sunIdle_ is false only while PlaceSun runs, so a mouse event arriving during it is dropped
  // rather than re-entering.
  if (!sunIdle_) return;
  sunDragging_ = true;
  sunIdle_ = false;
  PlaceSun(Sender, X, Y);
  sunIdle_ = true;
}

void TfrmMain::ImageTool3DSunPanelMouseMove(TObject* Sender, TShiftState, int X, int Y) {
  if (!sunDragging_ || !sunIdle_) return;
  sunIdle_ = false;
  PlaceSun(Sender, X, Y);
  sunIdle_ = true;
}

// Ends the drag; later moves no longer place the sun.
void TfrmMain::ImageTool3DSunPanelMouseUp(TObject*, TMouseButton, TShiftState, int, int) { sunDragging_ = false; }

// --- document commands -------------------------------------------------------

void TfrmMain::Stop3DWork() {
  // Only in 3D with a controller: the render pilot and idle renders stop.
  if (mode_ == em3D && view3D_) {
    view3D_->StopRenderPilot();
    view3D_->StopIdleTimer();
  }
}

void TfrmMain::Resume3DWork() {
  // A program that agreed to end renders nothing more.
  if (Application->Terminated()) return;
  if (mode_ == em3D && view3D_) view3D_->RestartIdleTimer();
}

bool TfrmMain::HeldBackBy3D(int action) {
  // Every command here may free the 3D scene (leaving the mode, a new or
  // read document, the export's own mode change, closing): run inside the
  // message pump of a render it would pull the scene from under it.
  return mode_ == em3D && view3D_ && view3D_->HoldBack(action);
}

void TfrmMain::NameDocument(const String& path) {
  // The Open and Save dialogs propose this name next time.
  DocumentName = path;
  // The save dialog proposes the document itself; what else it saves (an
  // exported picture) goes beside the document too, not into Projects.
  if (const String folder = ExtractFilePath(path); !folder.empty()) SaveDialog->SetInitialDir(folder);
}

bool TfrmMain::SaveThroughDialog() {
  // The dialog proposes the current name.
  SaveDialog->SetFileName(DocumentName);
  if (!SaveDialog->Execute()) return false;
  const String chosen = SaveDialog->FileName();
  // A read-only plan is the user's own mark: kept unless the user says otherwise.
  ryn::imagefiles::ReadOnlyReplaceConsent consent;
  // Refused consent counts as not saved: the caller sees false.
  if (!AgreeToReplaceReadOnly(consent, {chosen}, SaveDialog->Title())) return false;
  Screen->SetCursor(crHourGlass);
  // A file that could not be written does not name the document: the plan
  // still differs from every file on disk.
  const bool written = WriteDocument(chosen);
  // Only a written file names the document.
  if (written) NameDocument(chosen);
  Screen->SetCursor(crDefault);
  return written;
}

bool TfrmMain::OpenThroughDialog() {
  OpenDialog->SetFileName(DocumentName);
  if (!OpenDialog->Execute()) return false;
  Screen->SetCursor(crHourGlass);
  // The name follows only a successful read: a refused file leaves the open
  // plan, and its name, as they were.
  const String chosen = OpenDialog->FileName();
  if (ReadDocument(chosen)) NameDocument(chosen);
  Screen->SetCursor(crDefault);
  // True whenever the dialog was confirmed, whether or not the read succeeded.
  return true;
}

TfrmMain::UnsavedChanges TfrmMain::SettleUnsavedChanges() {
  // An unchanged document asks nothing.
  if (!DocumentChanged()) return UnsavedChanges::None;
  UnsavedChanges settled = UnsavedChanges::Kept;
  // Yes saves (a cancelled or failed save leaves Kept), No drops the changes, any other answer
  // keeps them.
  switch (frmAskForSaveChanges->ShowModal()) {
    case mrYes: settled = SaveThroughDialog() ? UnsavedChanges::Saved : UnsavedChanges::Kept; break;
    case mrNo: settled = UnsavedChanges::Dropped; break;
    default: break;
  }
  // The updater's close request, come while the save dialog was open, may
  // have closed the program meanwhile: what asked (New, Open) goes no
  // further than the plan the user saved.
  return Application->Terminated() ? UnsavedChanges::Kept : settled;
}

// Saved wraps NewDocument in the hourglass; None and Dropped start it directly; Kept does nothing.
// Resume3DWork runs in every case.
void TfrmMain::ImageButtonNewClick(TObject*) {
  if (HeldBackBy3D(kActionNew)) return;
  Stop3DWork();
  switch (SettleUnsavedChanges()) {
    case UnsavedChanges::Saved:
      Screen->SetCursor(crHourGlass);
      NewDocument();
      Screen->SetCursor(crDefault);
      break;
    case UnsavedChanges::Kept: break;
    default: NewDocument(); break;
  }
  Resume3DWork();
}

void TfrmMain::ImageButtonOpenClick(TObject*) {
  if (HeldBackBy3D(kActionOpen)) return;
  Stop3DWork();
  // Opens for None, Saved and Dropped; only Kept stops it.
  if (SettleUnsavedChanges() != UnsavedChanges::Kept) OpenThroughDialog();
  Resume3DWork();
}

void TfrmMain::ImageButtonSaveClick(TObject*) {
  if (HeldBackBy3D(kActionSave)) return;
  Stop3DWork();
  // The save's result is not used.
  SaveThroughDialog();
  Resume3DWork();
}

void TfrmMain::ImageButtonExportClick(TObject*) {
  if (HeldBackBy3D(kActionExport)) return;
  Stop3DWork();
  // Only decoration and 3D can export; elsewhere the click only stops and resumes 3D work. The
  // mode is left through emNone for the dialog, the 3D controller is passed only when coming from
  // 3D, and the mode is entered again after.
  if (mode_ == emDecoration || mode_ == em3D) {
    const int was = mode_;
    SetMode(emNone);
    if (frmExportDialog) {
      frmExportDialog->Prepare(decoration_.get(), sketch_.get(), was == em3D ? view3D_.get() : nullptr);
      frmExportDialog->ShowModal();
    }
    // The program agreed to end meanwhile (the updater's close request): the
    // mode it left is not entered again, nor is a render started in it.
    if (Application->Terminated()) return;
    SetMode(was);
  }
  Resume3DWork();
}

void TfrmMain::ImageButtonHelpClick(TObject*) {
  Stop3DWork();
  const std::string tutorial = ProgramFolder() + "tutorial.pdf";
  // Without a program for PDF files nothing would happen at all.
  if (!OpenLinkTarget(tutorial) && frmMessage)
    frmMessage->ShowMessage("Help", "The tutorial could not be opened: no program to show PDF files was found. "
                                    "Install a PDF viewer, or open the file tutorial.pdf in the program's folder "
                                    "yourself.");
  Resume3DWork();
}

void TfrmMain::ImageButtonPropertiesUnhideClick(TObject*) {
  // Only while Decoration is the selected mode.
  if (ImageButtonTexture->GetState() != BSSelected) return;
  ImageButtonPropertiesUnhide->SetState(BSDisabled);
  if (decoration_) decoration_->ShowPropertyPanel();
}

void TfrmMain::ImageButtonPreferencesClick(TObject*) {
  if (HeldBackBy3D(kActionPreferences)) return;
  Stop3DWork();
  const float canvasWidth = sketch_ ? sketch_->CanvasWidth() : kNewCanvasWidth;
  const float canvasHeight = sketch_ ? sketch_->CanvasHeight() : kNewCanvasHeight;
  const float scale = sketch_ ? sketch_->DrawingScale() : 1.0f;
  // Without a model an empty one stands in, so the content bounds still come out.
  const uSetObj empty;
  const uSetObj* model = sketch_ && sketch_->Model() ? sketch_->Model() : &empty;
  const ContentBox box = GetContentBounds(canvasWidth, canvasHeight, *model,
                                          decoration_ ? decoration_->ContentPoints() : std::vector<PointF>{}, scale);
  ImageButtonPreferences->SetState(BSDisabled);
  PreferencesRequest request;
  request.canvasWidth = request.newWidth = canvasWidth;
  request.canvasHeight = request.newHeight = canvasHeight;
  const CanvasSize least = ContentMinimum(box);
  request.minWidth = least.width;
  request.minHeight = least.height;
  // The canvas can only be resized from sketch mode.
  request.canvasEditable = mode_ == emSketch;
  request.drawingScale = scale;
  request.mode = mode_;
  const int answer = ShowPreferences ? ShowPreferences(request) : mrCancel;
  ImageButtonPreferences->SetState(BSNormal);
  // Applied only when accepted, in sketch, with a changed size: the content is shifted as
  // ContentShift says, decoration is told with the old and new heights, the canvas resized and the
  // plan recentred.
  if (answer != mrCancel && mode_ == emSketch && sketch_ &&
      CanvasSizeChanged(canvasWidth, canvasHeight, request.newWidth, request.newHeight)) {
    const ContentOffset offset = ContentShift(box, request.newWidth, request.newHeight);
    if (offset.dx != 0 || offset.dy != 0) sketch_->MoveContent(offset.dx, offset.dy);
    if (decoration_) decoration_->OffsetContent(offset.dx, offset.dy, scale, canvasHeight, request.newHeight);
    sketch_->SetCanvasSize(request.newWidth, request.newHeight);
    HorizontalSlider->SetPosition(0.5f);
    VerticalSlider->SetPosition(0.5f);
  }
  Resume3DWork();
}

// --- life cycle --------------------------------------------------------------

void TfrmMain::FormShow(TObject*) {
  // Runs only on the first show.
  if (firstShowDone_) return;
  firstShowDone_ = true;
  TimerSplash->SetEnabled(true);
  Application->ProcessMessages();
  // Sketch first; NewDocument then passes through emNone and back into sketch.
  SetMode(emSketch);
  frmMainFormRyn->Maximize();
  NewDocument();
  if (InitializeLibraries) InitializeLibraries();
  if (LoadSettings) LoadSettings();
  // The GL context comes after the libraries and settings; its failure reason is kept for the
  // driver notice at the splash tick, and GLContextMade runs only when it was made.
  glContext_ = CreateGLContext(WorkAreaView);
  if (!glContext_) glFailure_ = WhyNoGLContext();
  if (glContext_ && GLContextMade) GLContextMade();
}

void TfrmMain::TimerSplashTimer(TObject*) {
  // One tick only: the timer switches itself off.
  TimerSplash->SetEnabled(false);
  if (frmSplashScreen) frmSplashScreen->Hide();
  if (ShowDriverNotice) ShowDriverNotice(glFailure_);
  // Asks only when updates are found and an asker is set; an install that fails after OK shows a
  // second message with OK only.
  if (updater_ && updater_->CheckForUpdates(updateDescription_) && AskToInstallUpdates) {
    if (AskToInstallUpdates(LoadResString(9007), true) == mrOk && !updater_->InstallUpdates(updateDescription_))
      AskToInstallUpdates(LoadResString(9008), false);
  }
  // The tick may come inside a 3D render's message pump: the document would
  // replace the model that render draws.
  if (!commandLineDocument_.empty() && !HeldBackBy3D(kActionReadStartDocument)) ReadStartDocument();
}

// The read's result is not used, and unlike OpenThroughDialog a successful read does not set
// DocumentName.
void TfrmMain::ReadStartDocument() {
  // A name that leads nowhere, to a folder or to a pipe is told with its
  // reason, as any document that cannot be read: an empty plan in its place
  // would pass for the document itself.
  if (!commandLineDocument_.empty()) ReadDocument(commandLineDocument_);
}

void TfrmMain::FormCloseQuery(TObject*, bool& CanClose) {
  // Asked for again while a close asks (its question, its save dialog):
  // that close's answer is the answer.
  if (closeAsked_ != CloseAsked::None) {
    // A close already asking: this request gets no second question.
    CanClose = false;
    return;
  }
  // Refused until the render returns.
  if (HeldBackBy3D(kActionClose)) {
    // Asked again once the render has returned.
    CanClose = false;
    return;
  }
  Stop3DWork();
  {
    // Marks who asks; Asked resets it to None when the block ends, also on an exception.
    closeAsked_ = closingForUpdater_ ? CloseAsked::ByUpdater : CloseAsked::ByUser;
    // Over however the question ends, also by a fault in its save.
    struct Asked {
      CloseAsked& asked;
      ~Asked() { asked = CloseAsked::None; }
    } asked{closeAsked_};
    if (closingForUpdater_) {
      // Counts the updater's questions, so CloseForUpdater can tell that another one was asked
      // while it waited.
      ++updaterQuestions_;
      // The updater's own text, and no Cancel.
      frmAskForSaveChanges->AskWithoutCancel(LoadResString(9009));
    }
    // Kept (a cancelled save, or a program ending meanwhile) refuses the close; None, Saved and
    // Dropped allow it.
    CanClose = SettleUnsavedChanges() != UnsavedChanges::Kept;
    if (closingForUpdater_) {
      // A close refused (the save dialog cancelled) leaves the question as
      // the user's own commands ask it.
      frmAskForSaveChanges->AskAsBefore();
      closingForUpdater_ = false;
    }
  }
  // Only a refused close resumes 3D work; an agreed one leaves it stopped.
  if (!CanClose) Resume3DWork();
  // Preferences are kept even when the close is refused.
  if (SaveSettings) SaveSettings();
  // The user refused a close of his own while the updater asked for one:
  // the updater's question follows.
  if (std::exchange(updaterWaits_, false) && !CanClose) Post(this, [this] { CloseForUpdater(); });
}

void TfrmMain::FormDestroy(TObject*) {
  // A warm-up still drawing ends with the program.
  StopGLWarmUp();
  // The close-request listener goes first, so no request arrives mid-destruction; the 3D
  // controller, handed the other two when activated, goes before them, and the GL context last.
  closeRequest_.reset();
  updater_.reset();
  view3D_.reset();
  decoration_.reset();
  sketch_.reset();
  HorizontalSlider.reset();
  VerticalSlider.reset();
  SunSlider.reset();
  FovSlider.reset();
  IndoorSlider.reset();
  glContext_.reset();
}

bool TfrmMain::ListenForCloseRequest() {
  // Each received word goes to WindowProc; the result is whether listening on the updater
  // description's main window class succeeded.
  closeRequest_ = std::make_unique<CloseRequestReceiver>([this](std::uint32_t word) { return WindowProc(word); });
  return closeRequest_->listen(updateDescription_.mainWindowClass);
}

bool TfrmMain::WindowProc(std::uint32_t word) {
  // Any other word is not handled.
  if (word != kCloseRequestWord) return false;
  // The updater hears the answer before the save question opens.
  Post(this, [this] { CloseForUpdater(); });
  return true;
}

void TfrmMain::CloseForUpdater() {
  // Nothing once the program has agreed to end.
  if (Application->Terminated()) return;
  // A close already asked answers this request: the updater's own (its
  // question shows, or the save dialog its Save opened), or the user's,
  // which ends the program once agreed and is followed by the updater's
  // question once refused. Asking again would take a second answer to the
  // same question, and dismiss the file the user is choosing to save to.
  if (closeAsked_ == CloseAsked::ByUpdater) return;
  if (closeAsked_ == CloseAsked::ByUser) {
    // The user's close is asking: FormCloseQuery posts this again if the user refuses it.
    updaterWaits_ = true;
    return;
  }
  // Come while the user answers the same question for New or Open: that
  // question keeps its text and its Cancel until answered, and this one
  // follows, unless another request asked it meanwhile.
  const int asked = updaterQuestions_;
  // Waits for the save question's modal turn; a failed wait, or another updater question asked
  // meanwhile, ends this request.
  if (!frmAskForSaveChanges->AwaitModalTurn() || updaterQuestions_ != asked) return;
  // A file or colour dialog showing belongs to a command the close ends: it
  // goes as if cancelled, its command returns, and the question is asked
  // once it has. Asked over the dialog, its Save would open a second save
  // dialog, and the first would stay to write a file after the end.
  if (DismissDialogs() || DialogsShowing()) {
    // Tried again every 10 ms until no file or colour dialog is showing.
    Post(this, [this] { CloseForUpdater(); }, 10);
    return;
  }
  BringToFront();
  // FormCloseQuery reads this flag to ask the updater's question without Cancel; Close starts that
  // query.
  closingForUpdater_ = true;
  Close();
}
