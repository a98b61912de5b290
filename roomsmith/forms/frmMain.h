// The floor plan editor's main window: the document commands, the three
// editing modes on one work area, the 3D tool panel with its sliders, and the
// view values the decoration and 3D controllers, the export and the tile
// renderer read and write.
#pragma once

#include <memory>
#include <string>

#include "controls/FormRyn2.h"
#include "controls/ImageButtonRyn.h"
#include "controls/KeyPanel.h"
#include "closerequest/CloseRequest.h"
#include "forms/ModeControllers.h"
#include "model/DocumentValues.h"
#include "updater/Updater.h"
#include "vcl/Bars.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "views/GLContext.h"
#include "views/ScrollBar.h"
#include "vcl/OpenGLControl.h"

// Editing modes.
enum TEditorMode : int { emNone = 0, emSketch = 1, emDecoration = 2, em3D = 3 };

class TfrmMain : public TForm {
 public:
  explicit TfrmMain(TComponent* AOwner);
  ~TfrmMain() override;

  // --- document and modes ---------------------------------------------------
  void SetMode(int mode);
  int GetMode() const { return mode_; }
  int GetTool3D() const { return View.tool3D; }
  void NewDocument();
  void ShowWallHeightMode();
  bool DocumentChanged();
  bool ReadDocument(const String& path);
  bool WriteDocument(const String& path);
  // The view values as the document stores them (the sliders' positions
  // included), and taking them from a document that was read.
  ryn::roomsmith::ViewValues SaveView() const;
  void LoadView(const ryn::roomsmith::ViewValues& view);

  // The controllers and the document file, as they come; the main window owns them.
  void SetSketchController(std::unique_ptr<ryn::roomsmith::SketchController> c);
  void SetDecorationController(std::unique_ptr<ryn::roomsmith::DecorationController> c);
  void SetView3DController(std::unique_ptr<ryn::roomsmith::View3DController> c);
  void SetDocumentStore(std::unique_ptr<ryn::roomsmith::DocumentStore> d);
  ryn::roomsmith::SketchController* Sketch() const { return sketch_.get(); }
  ryn::roomsmith::DecorationController* Decoration() const { return decoration_.get(); }
  ryn::roomsmith::View3DController* View3D() const { return view3D_.get(); }

  // The preferences dialog: shown modally with the canvas, answers its
  // modal result (2 when hidden) and the canvas size chosen.
  std::function<int(ryn::roomsmith::PreferencesRequest& request)> ShowPreferences;
  // Preferences are read at the first show and written at every close
  // attempt; the preferences unit installs these.
  std::function<void()> LoadSettings;
  std::function<void()> SaveSettings;
  // The library browsers fill themselves at the first show, before the
  // preferences place them; decoration mode's wiring installs it.
  std::function<void()> InitializeLibraries;

  // The update checker and how the program names itself to it.
  ryn::updater::Updater* GetUpdater() const { return updater_.get(); }
  const ryn::updater::UpdateDescription& UpdateDescription() const { return updateDescription_; }
  // Tests hand in an updater of their own before the first show.
  void SetUpdater(std::unique_ptr<ryn::updater::Updater> u);
  // The update question (text, with OK and Cancel or only Close) -> modal
  // result; the small dialogs' update window installs it.
  std::function<int(const String& text, bool question)> AskToInstallUpdates;
  // The OpenGL driver notice shown when the splash goes, with why OpenGL
  // cannot draw (empty while it can); the small dialogs install it.
  std::function<void(const String& failure)> ShowDriverNotice;
  // Runs once the work area's OpenGL context is made at the first show: the
  // program's start warms the driver for the 3D view there.
  std::function<void()> GLContextMade;

  // The close request of the separate updater: a data word from its socket.
  // True when the word was the close request and is being handled.
  bool WindowProc(std::uint32_t word);
  // Starts listening for it under the main window's class name.
  bool ListenForCloseRequest();

  // The command line's document, opened 3 s after the first show.
  void SetCommandLineDocument(const String& path) { commandLineDocument_ = path; }
  // Reads the document named on the command line, when there is one.
  void ReadStartDocument();

  // --- handlers -------------------------------------------------------------
  void FormShow(TObject* Sender);
  // Every size change, whatever made it (a frame drag, maximize and restore,
  // the window manager), lays the top area out for the new width.
  void FormResize(TObject* Sender);
  void FormCloseQuery(TObject* Sender, bool& CanClose);
  void FormDestroy(TObject* Sender);
  void TimerSplashTimer(TObject* Sender);
  void ImageButtonNewClick(TObject* Sender);
  void ImageButtonOpenClick(TObject* Sender);
  void ImageButtonSaveClick(TObject* Sender);
  void ImageButtonExportClick(TObject* Sender);
  void ImageButtonSketchClick(TObject* Sender);
  void ImageButtonTextureClick(TObject* Sender);
  void ImageButton3DClick(TObject* Sender);
  void ImageButtonPreferencesClick(TObject* Sender);
  void ImageButtonHelpClick(TObject* Sender);
  void ImageButtonPropertiesUnhideClick(TObject* Sender);
  void ImageButtonTool3DRotateClick(TObject* Sender);
  void ImageButtonTool3DPanClick(TObject* Sender);
  void ImageButtonTool3DZoomClick(TObject* Sender);
  void ImageButtonTool3DCheckHighClick(TObject* Sender);
  void ImageButtonTool3DCheckMediumClick(TObject* Sender);
  void ImageButtonTool3DCheckLowClick(TObject* Sender);
  void ImageButtonTool3DAutoRenderClick(TObject* Sender);
  void ImageButtonTool3DDoRenderClick(TObject* Sender);
  void ImageButtonTool3DSunCastInClick(TObject* Sender);
  void ImageTool3DSunPanelMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ImageTool3DSunPanelMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void ImageTool3DSunPanelMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

  // --- view values ----------------------------------------------------------
  String DocumentName;
  // Camera, field of view, clipping, auto render, wall height, 3D tool and
  // the sun and light sliders, as the document stores them.
  ryn::roomsmith::ViewValues View;

  // --- controls -------------------------------------------------------------
  TFormRyn2* frmMainFormRyn = nullptr;
  TImageButtonRyn* ImageButtonNew = nullptr;
  TImageButtonRyn* ImageButtonOpen = nullptr;
  TImageButtonRyn* ImageButtonSave = nullptr;
  TImageButtonRyn* ImageButtonExport = nullptr;
  TLabel* LabelExport = nullptr;
  TImageButtonRyn* ImageButtonSketch = nullptr;
  TImageButtonRyn* ImageButtonTexture = nullptr;
  TImageButtonRyn* ImageButton3D = nullptr;
  TPanel* PanelButtonToolbarUnhide = nullptr;
  TImageButtonRyn* ImageButtonToolbarUnhide = nullptr;
  TPanel* PanelButtonPropertiesUnhide = nullptr;
  TImageButtonRyn* ImageButtonPropertiesUnhide = nullptr;
  TImageButtonRyn* ImageButtonPreferences = nullptr;
  TImageButtonRyn* ImageButtonHelp = nullptr;
  TLabel* StatusText = nullptr;
  TKeyPanel* WorkingArea = nullptr;
  // The picture of the current mode, drawn with OpenGL over the whole work
  // area. Its mouse events reach the work area's handlers, which the mode
  // controllers set, in the work area's coordinates.
  TOpenGLControl* WorkAreaView = nullptr;
  TPanel* PanelHBar = nullptr;
  TPanel* PanelVBar = nullptr;
  // The 3D tool panel.
  TPanel* PanelTool3DSeparator = nullptr;
  TPanel* ToolBar3D = nullptr;
  TPanel* PanelTool3DFalseCorner = nullptr;
  TPanel* PanelTool3DRenderPanel = nullptr;
  TImageButtonRyn* ImageButtonTool3DRotate = nullptr;
  TImageButtonRyn* ImageButtonTool3DPan = nullptr;
  TImageButtonRyn* ImageButtonTool3DZoom = nullptr;
  TImageButtonRyn* ImageButtonTool3DCheckHigh = nullptr;
  TImageButtonRyn* ImageButtonTool3DCheckMedium = nullptr;
  TImageButtonRyn* ImageButtonTool3DCheckLow = nullptr;
  TLabel* LabelTool3DWallHigh = nullptr;
  TLabel* LabelTool3DWallMedium = nullptr;
  TLabel* LabelTool3DWallLow = nullptr;
  TImage* ImageTool3DWall1 = nullptr;
  TImage* ImageTool3DWall2 = nullptr;
  TImage* ImageTool3DWall3 = nullptr;
  TPanel* PanelTool3DCameraBar = nullptr;
  TPanel* PanelTool3DSun = nullptr;
  TImage* ImageTool3DSunPanel = nullptr;
  TImage* ImageTool3DSunIcon = nullptr;
  TPanel* PanelTool3DLightBar = nullptr;
  TPanel* PanelTool3DLightIndoorBar = nullptr;
  TImageButtonRyn* ImageButtonTool3DSunCastIn = nullptr;
  TImageButtonRyn* ImageButtonTool3DAutoRender = nullptr;
  TLabel* Tool3DLabelAutoRender = nullptr;
  TImageButtonRyn* ImageButtonTool3DDoRender = nullptr;
  TImageButtonRyn* ImageButtonTool3DRenderPilot = nullptr;
  TProgressBar* Tool3DRenderProgressBar = nullptr;
  // Dialogs and the splash timer.
  TSaveDialog* SaveDialog = nullptr;
  TOpenDialog* OpenDialog = nullptr;
  TColorDialog* ColorDialog = nullptr;
  TTimer* TimerSplash = nullptr;
  // The five sliders.
  std::unique_ptr<uScrollBar> HorizontalSlider;
  std::unique_ptr<uScrollBar> VerticalSlider;
  std::unique_ptr<uScrollBar> SunSlider;
  std::unique_ptr<uScrollBar> FovSlider;
  std::unique_ptr<uScrollBar> IndoorSlider;

  // The work area's OpenGL context, made at the first show.
  ryn::roomsmith::OpenGLContext* WorkAreaGLContext() const { return glContext_.get(); }
  // Why the work area has none after the first show; empty while it has one.
  const String& GLContextFailure() const { return glFailure_; }

 private:
  void BuildFrame();
  void BuildDocumentButtons();
  void BuildModeButtons();
  void BuildWorkArea();
  void BuildTool3D();
  void BuildRenderPanel();
  void BuildDialogs();
  void CreateSliders();
  TImageButtonRyn* AddButton(TWinControl* parent, const String& name, int picture, int size, int left, int top,
                             const String& hint, const std::function<void(TObject*)>& click);
  TLabel* AddLabel(TWinControl* parent, const String& name, const String& text, int left, int top);
  uScrollBar* MakeSlider(TPanel* host, const String& name, bool horizontal);

  void LayoutWorkArea(bool for3D);
  void LayoutTopArea();
  void Show3DPanels(bool show);
  void RewireToolbarButton(const std::function<void(TObject*)>& action);
  // Save and open through the dialogs; true when the user confirmed.
  bool SaveThroughDialog();
  // The document now read from or written to that file.
  void NameDocument(const String& path);
  bool OpenThroughDialog();
  // Before the document is replaced or the window closes: no changes, saved,
  // dropped by the user, or kept because the user cancelled or the save failed.
  enum class UnsavedChanges { None, Saved, Dropped, Kept };
  UnsavedChanges SettleUnsavedChanges();
  // 0 rotate, 1 pan, 2 zoom; full, half, low walls are 1, 2, 3.
  void SelectTool3D(int tool);
  void SelectWallHeightMode(int mode);
  // In 3D mode a command first stops the render and the idle timer, and
  // restarts the timer afterwards when the mode is still 3D.
  void Stop3DWork();
  void Resume3DWork();
  // True when a 3D render is on the stack: the command waits for it.
  bool HeldBackBy3D(int action);
  void PlaceSun(TObject* Sender, int X, int Y);
  void SetDialogFolders();
  void InstallUpdateQuestion();
  // The updater's close request, from the message loop: the question the
  // close asks offers no Cancel.
  void CloseForUpdater();

  int mode_ = 0;
  bool sunDragging_ = false;
  bool sunIdle_ = true;
  bool firstShowDone_ = false;
  // The close under way is the updater's, until its question is answered.
  bool closingForUpdater_ = false;
  // Whose close is being asked (its question, the save it leads to): a
  // request of the updater's that comes meanwhile is answered by it.
  enum class CloseAsked { None, ByUser, ByUpdater };
  CloseAsked closeAsked_ = CloseAsked::None;
  // The updater asked while the user's own close was being asked: its
  // question follows if the user refuses that close.
  bool updaterWaits_ = false;
  // How many times the updater's question has been asked: a request that
  // waited behind another question and finds it asked meanwhile is answered.
  int updaterQuestions_ = 0;
  String commandLineDocument_;
  std::unique_ptr<ryn::roomsmith::SketchController> sketch_;
  std::unique_ptr<ryn::roomsmith::DecorationController> decoration_;
  std::unique_ptr<ryn::roomsmith::View3DController> view3D_;
  std::unique_ptr<ryn::roomsmith::DocumentStore> document_;
  std::unique_ptr<ryn::updater::Updater> updater_;
  ryn::updater::UpdateDescription updateDescription_;
  std::unique_ptr<CloseRequestReceiver> closeRequest_;
  std::unique_ptr<ryn::roomsmith::OpenGLContext> glContext_;
  String glFailure_;
};

extern TfrmMain* frmMain;
