// Forms, the application and the screen.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "vcl/Controls.h"
#include "vcl/MessageBox.h"

// A modal or main message loop of the toolkit (vcl/internal).
struct TEventLoop;

using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter, poMainFormCenter, poOwnerFormCenter };
enum TFormStyle { fsNormal, fsStayOnTop };

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

class TForm;

// The least size of a window, as the VCL's Constraints: the window's size
// hints carry it, so that a window manager lets neither the user nor itself
// make the window smaller, and SetBounds keeps to it as well. 0 leaves a
// side free.
class TSizeConstraints {
 public:
  int MinWidth() const { return minWidth_; }
  void SetMinWidth(int value);
  int MinHeight() const { return minHeight_; }
  void SetMinHeight(int value);

 private:
  friend class TForm;
  explicit TSizeConstraints(TForm& form) : form_(form) {}
  void Apply();

  TForm& form_;
  int minWidth_ = 0;
  int minHeight_ = 0;
};

// A top-level window. Left and Top are screen coordinates; Width and Height
// the window's own area (the forms of this suite have no border).
//
// Closing, as the VCL: Close asks CloseQuery (OnCloseQuery), then OnClose with
// caHide, and acts on the action (the main form ends the application). On a
// modal form Close only sets ModalResult to mrCancel; any non-zero ModalResult
// then runs CloseQuery and OnClose, and ends ShowModal unless either refuses.
// Hide never asks CloseQuery; hiding a modal form ends ShowModal with mrCancel.
class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* AOwner);
  ~TForm() override;

  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle value);
  TFormStyle FormStyle() const { return formStyle_; }
  void SetFormStyle(TFormStyle value);
  // wsMaximized also while a window manager makes the window fill the
  // screen (its full screen): the window fills it, and wsNormal gives it back.
  TWindowState WindowState() const { return windowState_; }
  void SetWindowState(TWindowState value);
  TPosition Position() const { return position_; }
  void SetPosition(TPosition value) { position_ = value; }
  bool KeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool value) { keyPreview_ = value; }
  bool PreviewsKeys() const override { return keyPreview_; }
  TSizeConstraints* Constraints() { return &constraints_; }
  // Keeps to the least size of Constraints.
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  // Whether showing the form makes it the active window that hears the
  // keys (true, as usual). A tool window shown beside the work it serves
  // clears it, and the window the user works in keeps the keyboard; a click
  // into the tool window still makes it active. Modal forms always activate.
  bool ActivateOnShow() const { return activateOnShow_; }
  void SetActivateOnShow(bool value) { activateOnShow_ = value; }

  void SetVisible(bool value) override;
  // Shows the form and brings it to the front, hidden or showing: a window
  // the user asks for comes forward every time. It takes the keys as
  // ActivateOnShow says, unless a modal window holds them.
  void Show();
  void Close();
  virtual bool CloseQuery();
  // Shows the form and runs its own message loop until ModalResult is set.
  // A form asked for again while it shows modally (by a handler its own loop
  // ran: a field that lost the focus to it, a timer) shows once more after
  // the user has answered the showing one: ShowModal waits for that answer,
  // then shows, so each caller gets its own. Gives mrCancel, as the VCL
  // does, once the program was asked to end, also to a caller whose showing
  // was answered before but who gets control back only afterwards, and when
  // the form goes meanwhile; asked for after the end, the form does not
  // show. Throws EInvalidOperation for a form that is visible without being
  // modal, or disabled.
  TModalResult ShowModal();
  // Returns once the form no longer shows modally, turning the event loop
  // meanwhile. A window that fills itself in before ShowModal (a message's
  // text, its buttons) calls it first, so that the message being read keeps
  // its text. False when the program ends meanwhile or the form goes.
  // Throws EInvalidOperation when asked from the closing handlers of the
  // form, or of a modal window opened over it: the showing could not end
  // before those handlers returned.
  bool AwaitModalTurn();
  bool Modal() const { return modal_; }
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult value);
  // Deletes the form once control is back in the message loop, so that an
  // event handler of the form may call it.
  void Release();
  bool Active() const;

  // Runs Loaded on everything the form owns, then on the form, then OnCreate.
  // Application->CreateForm calls it; forms made with new call it themselves.
  void AfterConstruction();
  void BeforeDestruction() override;

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;

 protected:
  bool HandleWidgetEvent(TWidgetEvent& e) override;
  void PaintWidget(TPaintTarget& target) override;

  virtual void DoCreate();
  virtual void DoDestroy();
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoClose(TCloseAction& Action);
  void TextChanged() override;

 private:
  struct ModalRun;
  struct ModalWait;
  void ApplyWindowFlags();
  void CloseModal();
  // The window this one opens beside: the one it belongs to, or else the
  // active one. Its first showing, and every modal one, lands on that
  // window's monitor, where the user works.
  TForm* PlacedBeside() const;
  void MoveOntoMonitorOf(const TForm* other);
  // Onto the monitor of that index (TScreen's), where it is not there yet.
  void MoveOntoMonitor(int index);
  bool shownBefore_ = false;
  // Takes the place and size the window system reports for the shown
  // window, unless the report answers a request of the form's own that a
  // later one overtook, or, where askDisplay (while the window is being
  // mapped), the display shows the window elsewhere or not yet.
  void FollowWindowSystemPlace(bool askDisplay);
  // Notes bounds the form asked the window system for, its window having
  // the bounds before.
  void NoteAskedBounds(const TRect& before, const TRect& bounds);
  // What a report of the window's bounds answers of the requests noted:
  // the last, one that a later one overtook (or a step of carrying one
  // out), or none. Forgets the requests it answers.
  enum class ReportAnswers { None, Last, Overtaken };
  ReportAnswers AnswerOfReport(const TRect& report);
  // The bounds asked for while shown whose reports have not come back,
  // oldest first, and the bounds the window had before the oldest.
  std::vector<TRect> askedBounds_;
  TRect reachedBounds_;
  // Looks a few times, while requests wait for their reports, for an
  // answer the toolkit took in without passing it on; from the first look
  // once the display shows the window.
  void CheckAnswers();
  void WatchForAnswers();
  static constexpr int kAnswerCheckMs = 50;
  static constexpr int kAnswerChecks = 40;
  bool checkingAnswers_ = false;
  int checksLeft_ = 0;
  // While the form gives its window bounds, or takes reported ones: what
  // the toolkit tells meanwhile is no report of the window system's.
  bool givingBounds_ = false;
  bool takingReport_ = false;
  void WakeModalLoops();
  void EndModalRun();

  TFormBorderStyle borderStyle_ = bsSizeable;
  TFormStyle formStyle_ = fsNormal;
  TWindowState windowState_ = wsNormal;
  TPosition position_ = poDesigned;
  bool keyPreview_ = false;
  bool activateOnShow_ = true;
  bool modal_ = false;
  bool endModalQuietly_ = false;
  bool closingModal_ = false;
  bool destroyed_ = false;
  TModalResult modalResult_ = mrNone;
  TEventLoop* loop_ = nullptr;
  ModalRun* run_ = nullptr;
  std::vector<ModalWait*> waits_;
  TSizeConstraints constraints_{*this};
};

// Test seam: runs when a form enters ShowModal, once it is visible and before
// its loop waits; the test harness answers modal windows through it.
using TModalHook = std::function<void(TForm* Form)>;
void SetModalHook(TModalHook hook);

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  // Creates the toolkit's application unless one exists (tests make their
  // own), and gives the toolkit's own texts the user's language.
  void Initialize(int& argc, char** argv);
  const String& Title() const { return title_; }
  void SetTitle(const String& value);
  String ExeName() const;

  // Creates a form owned by the application; the first becomes the main form.
  template <class T>
  void CreateForm(T*& reference) {
    reference = new T(this);
    FormCreated(reference);
  }
  TForm* MainForm() const { return mainForm_; }
  bool ShowMainForm() const { return showMainForm_; }
  void SetShowMainForm(bool value) { showMainForm_ = value; }

  // Shows the main form and runs the message loop until Terminate; an
  // exception that escapes goes to HandleException. Then ends the program's
  // windows (Finalize): after Run, no form of the application exists.
  void Run();
  // Destroys every form and component the application owns, last created
  // first, while the toolkit is still up, and then the toolkit's application
  // object when Initialize made it. Run ends with it; for a program that
  // never reaches Run it runs at exit, before the toolkit's own exit
  // handlers, but not for an exit from inside the event processing (the
  // toolkit's, when its display is lost), which leaves the windows standing.
  // Whoever made the toolkit's application, components it still owns when
  // that object goes are destroyed first. Safe to call again.
  void Finalize();
  void ProcessMessages();
  void Terminate();
  bool Terminated() const { return terminated_; }
  void Minimize();
  void Restore();

  // For an exception caught in a handler: OnException when set, otherwise ShowException.
  void HandleException(TObject* Sender);
  void ShowException(const std::exception& e);
  // A message box through the dialog service; returns IDOK, IDCANCEL, IDYES or IDNO.
  int MessageBox(const String& Text, const String& Caption, int Flags = MB_OK);

  std::function<void(TObject* Sender, const std::exception& E)> OnException;
  TNotifyEvent OnMinimize;
  TNotifyEvent OnRestore;

  // Deletes every form and forgets the main form and the end request, so that
  // one process can run many window tests.
  void Reset();


 private:
  friend class TForm;
  // The modal loops, innermost last, so Terminate can end them.
  void PushLoop(TEventLoop* loop) { loops_.push_back(loop); }
  void PopLoop() { loops_.pop_back(); }
  void FormCreated(TForm* form);

  String title_;
  TForm* mainForm_ = nullptr;
  bool showMainForm_ = true;
  bool terminated_ = false;
  std::vector<TEventLoop*> loops_;
};

extern TApplication* Application;

class TScreen : public TComponent {
 public:
  TScreen();
  ~TScreen() override;

  int Width() const;
  int Height() const;
  TRect WorkAreaRect() const;
  // The work area of the monitor that shows most of bounds; the nearest
  // monitor's when none shows any of it.
  TRect WorkAreaRectFor(const TRect& bounds) const;
  // The work area of the monitor that holds form, as WorkAreaRectFor finds
  // it for the form's bounds; the primary one's for no form.
  TRect WorkAreaRectOf(const TForm* form) const;
  // Which monitor (the index MonitorWorkAreaRect takes) shows most of
  // bounds, or lies nearest to them where none shows any.
  int MonitorIndexFor(const TRect& bounds) const;
  // The monitors, the primary one first, each with its work area: the
  // monitor less the panels on it (a desktop of several monitors tells
  // those of each apart).
  int MonitorCount() const;
  TRect MonitorWorkAreaRect(int index) const;
  // The whole of a monitor, its panels too.
  TRect MonitorRect(int index) const;
  // The work area of the whole desktop, every monitor's: the rectangle that
  // holds them all.
  TRect DesktopWorkAreaRect() const;
  int WorkAreaLeft() const { return WorkAreaRect().Left; }
  int WorkAreaTop() const { return WorkAreaRect().Top; }
  int WorkAreaWidth() const { return WorkAreaRect().Width(); }
  int WorkAreaHeight() const { return WorkAreaRect().Height(); }
  int PixelsPerInch() const { return 96; }

  // The cursor over every window (crHourGlass while busy); crDefault lets each
  // control show its own again.
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor value);
  // Adds or replaces a cursor under a number of the program's own: the
  // picture (its transparent colour left out when Transparent) with its hot spot.
  void SetCursors(int index, TBitmap* image, int hotX, int hotY);

  int FormCount() const { return static_cast<int>(forms_.size()); }
  TForm* Forms(int index) const;
  TForm* ActiveForm() const;
  // The visible form of that name, or null.
  TForm* FindForm(const String& name) const;

  // An inverting dotted frame on the desktop, above every window: drawing the
  // same rectangle again erases it (screen coordinates, right and bottom
  // exclusive).
  void DrawFocusRect(const TRect& r);

  // Runs changed, with watcher as its sender, once the monitors or the room
  // the desktop's panels leave on them changed (a panel came, went or
  // moved; a monitor was added, removed or resized), before windows left
  // where no monitor shows them are brought back: a window that fills its
  // monitor fills it again. One watch per watcher, until it is removed.
  void AddWorkAreaWatch(TObject* watcher, TNotifyEvent changed);
  void RemoveWorkAreaWatch(TObject* watcher);

  // Internal: forms register themselves. The first one also starts the
  // watch on the monitors: a window left where no monitor shows it any
  // longer is brought onto one that stays.
  void AddForm(TForm* form);
  void RemoveForm(TForm* form);
  // Internal: the display told of a change of the monitors' work areas.
  void WorkAreasTold();

 private:
  struct FocusBoxes;
  void WatchMonitors();
  // After a change of the monitors or their work areas: the watches, then
  // the windows kept on the monitors.
  void MonitorsChanged(bool monitorLost);
  // Brings windows onto the monitors after a change of them: wholly onto
  // one when a monitor went or changed, else where no monitor shows their top.
  void KeepFormsOnMonitors(bool monitorLost);
  bool watchingMonitors_ = false;
  std::vector<std::pair<TObject*, TNotifyEvent>> workAreaWatches_;
  TCursor cursor_ = crDefault;
  std::vector<TForm*> forms_;
  std::unique_ptr<FocusBoxes> focusBoxes_;
};

extern TScreen* Screen;
