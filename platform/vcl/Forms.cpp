#include "vcl/Forms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <QWindow>
#include <QWindowStateChangeEvent>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "vcl/Dialogs.h"
#include "vcl/EventLoop.h"
#include "vcl/MonitorAreas.h"
#include "vcl/internal/DialogTurn.h"
#include "vcl/internal/DisplayPlace.h"
#include "vcl/internal/ModalScope.h"
#include "vcl/internal/QtControls.h"

namespace {

TRect RectOf(const QRect& r) { return Bounds(r.x(), r.y(), r.width(), r.height()); }

TModalHook& ModalHook() {
  static TModalHook hook;
  return hook;
}

TApplication gApplication;
TScreen gScreen;

// The toolkit's application object when the class library made it (programs);
// tests make their own and keep it.
QApplication* gLibraryToolkit = nullptr;

// Exceptions that no place nearer to their handler caught.
int gExceptionsAtDelivery = 0;

}  // namespace

bool TToolkitApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    ++gExceptionsAtDelivery;
    HandleEventException();
    return true;
  }
}

int ExceptionsCaughtAtDelivery() { return gExceptionsAtDelivery; }

namespace {

// Forms hold widgets: they must go while the toolkit's application object is
// still whole, whoever deletes it and whenever.
void DestroyApplicationFormsFirst() { Application->DestroyComponents(); }

// How deep the window thread is in the toolkit's event processing: message
// and modal loops, ProcessMessages.
std::atomic<int> gEventDepth{0};
struct InsideEvents {
  InsideEvents() { ++gEventDepth; }
  ~InsideEvents() { --gEventDepth; }
  InsideEvents(const InsideEvents&) = delete;
  InsideEvents& operator=(const InsideEvents&) = delete;
};

// Set when the process ends from inside the event processing: the forms stay.
std::atomic<bool> gLeftStanding{false};

// A program that never reached Run (an exception while its windows were
// made) still ends its windows before the toolkit's exit handlers, which were
// registered before this one and so run after it. An exit made from inside
// the event processing is the toolkit's own, when the connection to its
// display broke (or a library's): the windows' handlers are still on the
// stack, the display may be gone, and what the toolkit made after this
// handler was registered (its record of the current OpenGL context among it)
// is destroyed already, so taking the windows down would crash. The process
// ends with its windows standing, as the toolkit means it to.
void FinalizeApplicationAtExit() {
  if (gEventDepth > 0) {
    gLeftStanding = true;
    return;
  }
  Application->Finalize();
}

// The toolkit's own texts (the file dialogs' labels and buttons, the replace
// question, the colour dialog) in the user's language, as the desktop's own
// dialogs were: without them a German user reads German columns and dates
// among English labels. Once per application object, which owns it; where
// the toolkit has no catalogue for the language, its English stays.
void LoadToolkitTranslations() {
  QCoreApplication* app = QCoreApplication::instance();
  const QString name = QStringLiteral("ryn-toolkit-translations");
  if (!app || app->findChild<QTranslator*>(name, Qt::FindDirectChildrenOnly)) return;
  auto* translator = new QTranslator(app);
  translator->setObjectName(name);
  if (translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(translator);
}

// Draws nothing but a dotted frame; input passes through to the windows below.
// A focus rectangle on the desktop: an outline one pixel wide, shaped so
// that nothing inside it is covered (a translucent window shows black where
// no compositor blends it). A tip window is never blocked by a modal one:
// shown under the pointer while a modal window is resized, a blocked window
// took the rest of the drag from it.
class FocusFrame : public QWidget {
 public:
  FocusFrame()
      : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput) {
    setAttribute(Qt::WA_ShowWithoutActivating);
  }

 protected:
  void resizeEvent(QResizeEvent*) override {
    setMask(QRegion(rect()).subtracted(QRegion(rect().adjusted(1, 1, -1, -1))));
  }
  void paintEvent(QPaintEvent*) override {
    // Black dots on a white line show on every background, dark frames included.
    QPainter p(this);
    const QRect r = rect().adjusted(0, 0, -1, -1);
    p.setPen(QPen(Qt::white, 1));
    p.drawRect(r);
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.drawRect(r);
  }
};

// Forms in the order they last came forward, earliest first: the order the
// class library restores among windows of the same owner.
std::vector<TForm*>& FormsByRaise() {
  static std::vector<TForm*> order;
  return order;
}

// The window each modal form was opened from, while it is modal.
std::vector<std::pair<TForm*, TForm*>>& ModalOpeners() {
  static std::vector<std::pair<TForm*, TForm*>> openers;
  return openers;
}

TForm* ModalOpenerOf(const TForm* form) {
  for (const auto& [modal, opener] : ModalOpeners())
    if (modal == form) return opener;
  return nullptr;
}

void ForgetRaisedForm(TForm* form) {
  auto& order = FormsByRaise();
  order.erase(std::remove(order.begin(), order.end(), form), order.end());
  auto& openers = ModalOpeners();
  openers.erase(std::remove_if(openers.begin(), openers.end(),
                               [form](const auto& p) { return p.first == form || p.second == form; }),
                openers.end());
}

// The window a form belongs to and stays above: for a modal form the window
// that opened it, otherwise its owner when that is a form, otherwise the
// main form; none for the main form and while the one it belongs to is
// hidden. It is transient for that window, so a window manager keeps it
// above; the class library keeps the order itself where none does.
TForm* StackingOwnerOf(const TForm* form) {
  TForm* main = Application->MainForm();
  TForm* owner = nullptr;
  if (TForm* opener = form->Modal() ? ModalOpenerOf(form) : nullptr)
    owner = opener;
  else if (auto* f = dynamic_cast<TForm*>(form->Owner()))
    owner = f;
  else if (main != form)
    owner = main;
  return owner && owner != form && owner->Visible() ? owner : nullptr;
}

// True when window is transient for ancestor, directly or through others.
bool IsTransientOf(const QWindow* window, const QWindow* ancestor) {
  for (const QWindow* w = window; w; w = w->transientParent())
    if (w == ancestor) return true;
  return false;
}

void BelongToStackingOwner(TForm* form) {
  TForm* owner = StackingOwnerOf(form);
  QWidget* w = WidgetOf(form);
  w->winId();
  QWindow* window = w->windowHandle();
  if (!window) return;
  QWindow* ownerWindow = nullptr;
  if (owner) {
    WidgetOf(owner)->winId();
    ownerWindow = WidgetOf(owner)->windowHandle();
  }
  // Two windows transient for each other make the toolkit's every ancestor
  // walk (each modal showing asks one) run for ever. A window that is already
  // above this one stays so; the class library keeps the order among them.
  if (ownerWindow && IsTransientOf(ownerWindow, window)) ownerWindow = nullptr;
  if (window->transientParent() != ownerWindow) window->setTransientParent(ownerWindow);
}

// A hidden form belongs to no window, and none belongs to it any longer: a
// link left behind would hold a later modal window's opener below its own
// transient, or leave a window unblocked under a modal one it is transient for.
void DropStackingLinks(TForm* form) {
  QWindow* window = WidgetOf(form)->windowHandle();
  if (!window) return;
  if (window->transientParent()) window->setTransientParent(nullptr);
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TForm* f = Screen->Forms(i);
    const QWindow* other = f == form ? nullptr : WidgetOf(f)->windowHandle();
    if (other && other->transientParent() == window) BelongToStackingOwner(f);
  }
}

// Runs an action once, soon after the display next shows a window, then
// goes.
class WhenExposed : public QObject {
 public:
  static void Watch(QWindow* window, std::function<void()> action) {
    const QString name = QStringLiteral("ryn-when-exposed");
    if (window->findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) return;
    auto* watch = new WhenExposed(window, std::move(action));
    watch->setObjectName(name);
    window->installEventFilter(watch);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    auto* window = static_cast<QWindow*>(watched);
    if (e->type() == QEvent::Expose && window->isExposed()) {
      window->removeEventFilter(this);
      // After the toolkit has taken the exposure in, from the event loop.
      QTimer::singleShot(0, window, GuardedSlot(std::move(action_)));
      deleteLater();
    }
    return false;
  }

 private:
  WhenExposed(QWindow* window, std::function<void()> action) : QObject(window), action_(std::move(action)) {}
  std::function<void()> action_;
};

void RaiseWithOwnedWindows(TForm* form) {
  WidgetOf(form)->raise();
  const std::vector<TForm*> order = FormsByRaise();
  for (TForm* f : order)
    if (f != form && f->Visible() && !f->Modal() && StackingOwnerOf(f) == form) RaiseWithOwnedWindows(f);
}

// After a form came forward or was shown: the windows that belong to it
// above it, and the modal windows above everything.
void KeepWindowsStacked(TForm* form) {
  // Raising a window tells its form again; one pass at a time.
  static bool restacking = false;
  if (restacking) return;
  restacking = true;
  auto& raised = FormsByRaise();
  raised.erase(std::remove(raised.begin(), raised.end(), form), raised.end());
  raised.push_back(form);
  const std::vector<TForm*> order = raised;
  for (TForm* f : order)
    if (f != form && f->Visible() && !f->Modal() && StackingOwnerOf(f) == form) RaiseWithOwnedWindows(f);
  // Modal windows, the one opened first lowest, above every other window.
  for (TForm* f : order)
    if (f->Visible() && f->Modal()) RaiseWithOwnedWindows(f);
  if (QWidget* m = QApplication::activeModalWidget(); m && !dynamic_cast<WidgetLink*>(m)) m->raise();
  restacking = false;
}

}  // namespace

struct TActiveWindowHold::State {
  QPointer<QWidget> window;
};

TActiveWindowHold::TActiveWindowHold() : state_(std::make_unique<State>()) {
  state_->window = QApplication::activeWindow();
}

TActiveWindowHold::~TActiveWindowHold() {
  QWidget* w = state_->window;
  if (!w || !w->isVisible() || w->isActiveWindow()) return;
  // A window shown meanwhile keeps the keys; none, or a tool window that the
  // display or a window manager picked by its own rules, gives them back.
  const QWidget* now = QApplication::activeWindow();
  if (now && !now->testAttribute(Qt::WA_ShowWithoutActivating)) return;
  w->activateWindow();
}

TApplication* Application = &gApplication;
TScreen* Screen = &gScreen;

void SetModalHook(TModalHook hook) { ModalHook() = std::move(hook); }

// ---------------------------------------------------------------------------

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner) {
  InitVisible(false);
  WidgetOf(this)->setWindowFlags(Qt::Window);
  WidgetOf(this)->setFocusPolicy(Qt::NoFocus);
  // The toolkit shows hints over the active window only; a tool window's
  // hints are wanted while the user works in the main window.
  WidgetOf(this)->setAttribute(Qt::WA_AlwaysShowToolTips);
  ApplyWindowFlags();
  Screen->AddForm(this);
}

// One showing of a modal form: what its ShowModal returns. A later request
// for the same form may end it from further up the stack, and so does the
// form's going.
struct TForm::ModalRun {
  TModalResult result = mrNone;
  bool ended = false;
};

// A request waiting for the form's showing to end.
struct TForm::ModalWait {
  TEventLoop loop;
  bool formGone = false;
};

namespace {

// The forms showing modally, in the order they were shown: their loops lie
// on the stack in that order, so a handler above them all can end only the
// last one's showing.
std::vector<TForm*>& ModalRuns() {
  static std::vector<TForm*> runs;
  return runs;
}

}  // namespace

TForm::~TForm() {
  if (!destroyed_) {
    destroyed_ = true;
    DoDestroy();
  }
  if (loop_) {
    endModalQuietly_ = true;
    modalResult_ = mrCancel;
    loop_->quit();
  }
  // Its ShowModal, still on the stack, reads nothing more of it.
  if (run_) {
    run_->result = mrCancel;
    run_->ended = true;
  }
  for (ModalWait* wait : waits_) {
    wait->formGone = true;
    wait->loop.quit();
  }
  auto& runs = ModalRuns();
  runs.erase(std::remove(runs.begin(), runs.end(), this), runs.end());
  ForgetRaisedForm(this);
  Screen->RemoveForm(this);
}

void TForm::BeforeDestruction() {
  TWinControl::BeforeDestruction();
  if (!destroyed_) {
    destroyed_ = true;
    DoDestroy();
  }
}

void TForm::ApplyWindowFlags() {
  Qt::WindowFlags f = Qt::Window;
  if (borderStyle_ == bsNone) f |= Qt::FramelessWindowHint;
  if (borderStyle_ == bsDialog || borderStyle_ == bsToolWindow || borderStyle_ == bsSizeToolWin) f |= Qt::Dialog;
  // Stay on top of its owner, not of every window on the desktop (the modal
  // dialogs included): only a window that belongs to none is above all.
  if (formStyle_ == fsStayOnTop && !StackingOwnerOf(this)) f |= Qt::WindowStaysOnTopHint;
  // The window system hears whom a window belongs to only for dialog kinds.
  if (StackingOwnerOf(this)) f |= Qt::Dialog;
  if (WidgetOf(this)->windowFlags() == f) return;
  const bool shown = WidgetOf(this)->isVisible();
  WidgetOf(this)->setWindowFlags(f);
  if (shown) {
    WidgetOf(this)->show();
    BelongToStackingOwner(this);
  }
}

void TForm::SetBorderStyle(TFormBorderStyle value) {
  if (value == borderStyle_) return;
  borderStyle_ = value;
  ApplyWindowFlags();
}

void TForm::SetFormStyle(TFormStyle value) {
  if (value == formStyle_) return;
  formStyle_ = value;
  ApplyWindowFlags();
}

void TForm::SetWindowState(TWindowState value) {
  windowState_ = value;
  if (!Visible()) return;
  switch (value) {
    case wsMinimized: WidgetOf(this)->showMinimized(); break;
    case wsMaximized: WidgetOf(this)->showMaximized(); break;
    default: WidgetOf(this)->showNormal(); break;
  }
}

void TSizeConstraints::SetMinWidth(int value) {
  minWidth_ = std::max(0, value);
  Apply();
}

void TSizeConstraints::SetMinHeight(int value) {
  minHeight_ = std::max(0, value);
  Apply();
}

void TSizeConstraints::Apply() {
  WidgetOf(&form_)->setMinimumSize(minWidth_, minHeight_);
  // Grown at once where it is smaller, as its next SetBounds would.
  form_.SetBounds(form_.Left(), form_.Top(), form_.Width(), form_.Height());
}

void TForm::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  const int width = std::max(AWidth, constraints_.MinWidth());
  const int height = std::max(AHeight, constraints_.MinHeight());
  const TRect before = BoundsRect();
  const bool giving = givingBounds_;
  givingBounds_ = true;
  TWinControl::SetBounds(ALeft, ATop, width, height);
  // A smaller size the window system gave (a resize with no window manager
  // to keep to the hints) is put back: the window is what the form says.
  if ((width != AWidth || height != AHeight) && WidgetOf(this)->size() != QSize(width, height)) {
    const QRect had = WidgetOf(this)->geometry();
    WidgetOf(this)->setGeometry(Left(), Top(), Width(), Height());
    NoteAskedBounds(RectOf(had), BoundsRect());
  } else if (!takingReport_ && BoundsRect() != before) {
    NoteAskedBounds(before, BoundsRect());
  }
  givingBounds_ = giving;
}

void TForm::NoteAskedBounds(const TRect& before, const TRect& bounds) {
  // A hidden window is placed anew when it shows.
  if (!Visible()) {
    askedBounds_.clear();
    return;
  }
  if (askedBounds_.empty()) reachedBounds_ = before;
  // The same request twice gets one report the toolkit passes on.
  if (!askedBounds_.empty() && askedBounds_.back() == bounds) return;
  askedBounds_.push_back(bounds);
  // Reports the toolkit never passed on (it drops those that change
  // nothing) can leave requests behind until a later one is answered; the
  // bound only keeps a window that is never answered from growing the list.
  constexpr size_t kKept = 4096;
  if (askedBounds_.size() > kKept) askedBounds_.erase(askedBounds_.begin());
  WatchForAnswers();
}

void TForm::WatchForAnswers() {
  checksLeft_ = kAnswerChecks;
  if (checkingAnswers_) return;
  checkingAnswers_ = true;
  QTimer::singleShot(kAnswerCheckMs, WidgetOf(this), GuardedSlot([this] { CheckAnswers(); }));
}

void TForm::CheckAnswers() {
  checkingAnswers_ = false;
  QWindow* window = WidgetOf(this)->windowHandle();
  if (!window || !Visible() || windowState_ == wsMinimized || askedBounds_.empty() || givingBounds_) return;
  // While a window manager maps the window its reports may name a frame
  // not yet placed (FollowWindowSystemPlace asks the display about those):
  // the looking starts once the display shows the window.
  if (!window->isExposed()) {
    WhenExposed::Watch(window, [this] { WatchForAnswers(); });
    return;
  }
  // The toolkit records the form's requests and the window system's
  // reports alike, and passes a report on only where it differs from the
  // last report: a window manager that answers a request with the place
  // it last reported (it keeps the window on the screen) is heard by no
  // one. Its record then names that answer, not the last request: where
  // the display shows the window there, that is where the window is. A
  // record that names anything else (a move whose report is yet to come)
  // is looked at again.
  const TRect told = RectOf(window->geometry());
  if (told != askedBounds_.back()) {
    const TDisplayPlace shown = told == BoundsRect() ? TDisplayPlace{} : DisplayPlaceOf(window);
    if (!shown.known || (shown.shown && shown.at == QPoint(told.Left, told.Top))) {
      askedBounds_.clear();
      reachedBounds_ = told;
      if (told != BoundsRect()) {
        takingReport_ = true;
        SetBounds(told.Left, told.Top, told.Width(), told.Height());
        takingReport_ = false;
      }
      return;
    }
  }
  if (--checksLeft_ <= 0) {
    // Requests still waiting for reports by now had them, each dropped
    // as the same as the one before: left waiting, they would make the
    // window manager's own next change look like an answer to them.
    if (told == BoundsRect()) askedBounds_.clear();
    return;
  }
  checkingAnswers_ = true;
  QTimer::singleShot(kAnswerCheckMs, WidgetOf(this), GuardedSlot([this] { CheckAnswers(); }));
}

TForm::ReportAnswers TForm::AnswerOfReport(const TRect& report) {
  auto& asked = askedBounds_;
  const auto exact = std::find(asked.begin(), asked.end(), report);
  if (exact != asked.end()) {
    const bool last = exact + 1 == asked.end();
    reachedBounds_ = report;
    asked.erase(asked.begin(), exact + 1);
    return last ? ReportAnswers::Last : ReportAnswers::Overtaken;
  }
  if (asked.empty()) return ReportAnswers::None;
  // A window manager may carry a request out in steps, the place and then
  // the size or the other way round, and report each: the place of one
  // request with the size of the one before.
  const auto samePlace = [&](const TRect& r) { return r.TopLeft() == report.TopLeft(); };
  const auto sameSize = [&](const TRect& r) { return r.Width() == report.Width() && r.Height() == report.Height(); };
  const auto place = std::find_if(asked.begin(), asked.end(), samePlace);
  const auto size = std::find_if(asked.begin(), asked.end(), sameSize);
  if ((place == asked.end() && !samePlace(reachedBounds_)) || (size == asked.end() && !sameSize(reachedBounds_)))
    return ReportAnswers::None;
  return ReportAnswers::Overtaken;
}
void TForm::TextChanged() { WidgetOf(this)->setWindowTitle(QString::fromStdString(Caption())); }

void TForm::SetVisible(bool value) {
  if (value == Visible()) return;
  if (value) {
    // The window opens on the monitor of the window it opens beside, and
    // the main window on the primary monitor, from whose corner a
    // program's places count; before OnShow, which may maximize it on the
    // monitor it stands on.
    TForm* beside = (!shownBefore_ || modal_) ? PlacedBeside() : nullptr;
    if (beside)
      MoveOntoMonitorOf(beside);
    else if (!shownBefore_ && Application->MainForm() == this)
      MoveOntoMonitor(0);
    DoShow();
    if (position_ == poScreenCenter || position_ == poDesktopCenter ||
        ((position_ == poMainFormCenter || position_ == poOwnerFormCenter) && !Application->MainForm())) {
      const TRect area = Screen->WorkAreaRectOf(beside);
      SetBounds(area.Left + (area.Width() - Width()) / 2, area.Top + (area.Height() - Height()) / 2, Width(), Height());
    } else if (position_ == poMainFormCenter || position_ == poOwnerFormCenter) {
      TForm* m = Application->MainForm();
      SetBounds(m->Left() + (m->Width() - Width()) / 2, m->Top() + (m->Height() - Height()) / 2, Width(), Height());
    }
    if (beside) MoveOntoMonitorOf(beside);
    shownBefore_ = true;
    InitVisible(true);
    const bool activate = activateOnShow_ || modal_;
    WidgetOf(this)->setAttribute(Qt::WA_ShowWithoutActivating, !activate);
    ApplyWindowFlags();
    BelongToStackingOwner(this);
    // The toolkit hands the attribute to the window system only when it makes
    // the native window; a window manager needs it at every showing.
    if (QWindow* window = WidgetOf(this)->windowHandle()) window->setProperty("_q_showWithoutActivating", !activate);
    WidgetOf(this)->setGeometry(Left(), Top(), Width(), Height());
    switch (windowState_) {
      case wsMinimized: WidgetOf(this)->showMinimized(); break;
      case wsMaximized: WidgetOf(this)->showMaximized(); break;
      default: WidgetOf(this)->show(); break;
    }
    // The place it shows at is asked of a window manager too, which may
    // keep the window elsewhere, and answer with the place the window had
    // when it last showed: a report the toolkit drops as no change.
    if (windowState_ == wsNormal) {
      askedBounds_.assign(1, BoundsRect());
      reachedBounds_ = BoundsRect();
      WatchForAnswers();
    }
    // Windows shown before the one they belong to (the editor's Tools, up
    // before its main window) were made to stay above everything; they now
    // belong to this one, or a window manager that lays a borderless
    // full-screen window above such windows hides them behind it.
    for (int i = 0; i < Screen->FormCount(); ++i) {
      TForm* f = Screen->Forms(i);
      if (f == this || !f->Visible() || StackingOwnerOf(f) != this) continue;
      QWidget* w = WidgetOf(f);
      const QWindow* window = w->windowHandle();
      if (window && window->transientParent() == WidgetOf(this)->windowHandle()) continue;  // belongs already
      // This one was opened from it (a help page shown modally from the
      // dialog that help was open under): it cannot belong to this one too.
      if (window && IsTransientOf(WidgetOf(this)->windowHandle(), window)) continue;
      // Mapped again, as a window shown after its owner is.
      w->hide();
      f->ApplyWindowFlags();
      BelongToStackingOwner(f);
      w->show();
    }
    if (activate) WidgetOf(this)->activateWindow();
    KeepWindowsStacked(this);
  } else {
    InitVisible(false);
    WidgetOf(this)->hide();
    DropStackingLinks(this);
    if (modal_ && modalResult_ == mrNone) {
      endModalQuietly_ = true;
      modalResult_ = mrCancel;
      WakeModalLoops();
    }
    DoHide();
  }
}

TForm* TForm::PlacedBeside() const {
  // The main window stands where the program puts it.
  if (Application->MainForm() == this) return nullptr;
  if (TForm* owner = StackingOwnerOf(this)) return owner;
  TForm* active = Screen->ActiveForm();
  if (active && active != this && active->Visible()) return active;
  const std::vector<TForm*>& order = FormsByRaise();
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    if (*it != this && (*it)->Visible()) return *it;
  return nullptr;
}

void TForm::MoveOntoMonitorOf(const TForm* other) { MoveOntoMonitor(Screen->MonitorIndexFor(other->BoundsRect())); }

void TForm::MoveOntoMonitor(int index) {
  if (index < 0 || index >= Screen->MonitorCount()) return;
  const int mine = Screen->MonitorIndexFor(BoundsRect());
  if (mine == index) return;
  // Where it stands on its own monitor, it stands on the other, no larger
  // than that one: the program's places are made for a monitor, whichever
  // that is, and a window that fills one fills the other.
  SetBoundsRect(monitorareas::MovedOntoWorkArea(BoundsRect(), Screen->MonitorWorkAreaRect(mine),
                                                Screen->MonitorWorkAreaRect(index)));
}

void TForm::Show() {
  SetVisible(true);
  if (!Visible() || windowState_ == wsMinimized) return;
  // Mapped again, a window keeps its old place in the display's stack, under
  // whatever came up while it was hidden (a page of the wizard that fills
  // the screen); with no window manager to bring it forward, the user asks
  // for it and sees nothing. Asked for while showing, it may lie under
  // another window just the same.
  QWidget* w = WidgetOf(this);
  w->raise();
  const QWidget* modal = QApplication::activeModalWidget();
  if ((activateOnShow_ || modal_) && (!modal || modal == w)) w->activateWindow();
  KeepWindowsStacked(this);
}

bool TForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TForm::Close() {
  if (modal_) {
    SetModalResult(mrCancel);
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  DoClose(action);
  if (action == caNone) return;
  if (Application->MainForm() == this) {
    Hide();
    Application->Terminate();
  } else if (action == caHide) {
    Hide();
  } else if (action == caMinimize) {
    SetWindowState(wsMinimized);
  } else {
    Release();
  }
}

void TForm::CloseModal() {
  TCloseAction action = caNone;
  closingModal_ = true;
  try {
    if (CloseQuery()) {
      action = caHide;
      DoClose(action);
    }
    if (action == caNone) modalResult_ = mrNone;
    if (action == caFree) Release();
  } catch (...) {
    modalResult_ = mrNone;
    HandleEventException();
  }
  closingModal_ = false;
}

TModalResult TForm::ShowModal() {
  // Shown in the middle of GL work (a missing texture's notice during an
  // upload), the window hands the context back as it was, and the keys to
  // the window the user worked in; so does the wait for a showing one,
  // while which the views render.
  const TModalScope scope;
  // Asked for by a handler that the showing form's own loop ran: this
  // showing follows that one instead of breaking into it.
  if (modal_ && !AwaitModalTurn()) return mrCancel;
  // No one is left to answer it.
  if (Application->Terminated()) return mrCancel;
  if (Visible() || !Enabled() || modal_) throw EInvalidOperation("Cannot make a visible window modal");
  // The window it belongs to: the one the user was working in.
  TForm* opener = Screen->ActiveForm();
  if (!opener || opener == this || !opener->Visible()) {
    opener = nullptr;
    const std::vector<TForm*>& order = FormsByRaise();
    for (auto it = order.rbegin(); it != order.rend() && !opener; ++it)
      if (*it != this && (*it)->Visible()) opener = *it;
  }
  if (opener) ModalOpeners().emplace_back(this, opener);
  modal_ = true;
  endModalQuietly_ = false;
  modalResult_ = mrNone;
  ModalRun run;
  run_ = &run;
  ModalRuns().push_back(this);
  WidgetOf(this)->setWindowModality(Qt::ApplicationModal);
  Show();
  TEventLoop loop;
  loop_ = &loop;
  Application->PushLoop(&loop);
  if (!run.ended && ModalHook()) ModalHook()(this);
  for (;;) {
    if (!run.ended && modalResult_ == mrNone && !Application->Terminated()) {
      const InsideEvents inside;
      loop.exec();
    }
    // A request for this form, further up the stack, closed this showing
    // when the user answered it; the form may be showing for that one now.
    if (run.ended) break;
    if (Application->Terminated() && modalResult_ == mrNone) modalResult_ = mrCancel;
    if (modalResult_ != mrNone && !endModalQuietly_ && !Application->Terminated()) CloseModal();
    if (modalResult_ != mrNone) break;
  }
  Application->PopLoop();
  if (!run.ended) EndModalRun();
  // The answer reaches the caller only once everything above it on the stack
  // has returned: a later request for the form, which ended this showing
  // when the user answered it, may have gone on to end the program (the
  // updater's close request come during a save question). The caller must
  // not act on it then.
  return Application->Terminated() ? mrCancel : run.result;
}

bool TForm::AwaitModalTurn() {
  if (!modal_) return !Application->Terminated();
  // The views render while this waits, each giving the shared context up
  // when done: GL work that asked for the window goes on with its own.
  const TModalScope scope;
  while (modal_) {
    if (Application->Terminated()) return false;
    // The showing ends only after every modal window opened over it. A
    // closing of the form or of such a window, under way, is what asks (its
    // handlers): it lies below this request on the stack and cannot end
    // before the request does, which would wait for ever.
    const std::vector<TForm*>& runs = ModalRuns();
    if (std::any_of(std::find(runs.begin(), runs.end(), this), runs.end(),
                    [](const TForm* f) { return f->closingModal_; }))
      throw EInvalidOperation("Cannot make a visible window modal");
    // An answered window closes here as its own loop, lower on the stack,
    // would close it, and may refuse to; another modal window opened over
    // this one (by a timer) is answered and closed first, as it would be.
    TForm* innermost = runs.empty() ? this : runs.back();
    if (innermost->modalResult_ != mrNone) {
      if (!innermost->endModalQuietly_) innermost->CloseModal();
      if (innermost->modal_ && innermost->modalResult_ != mrNone) innermost->EndModalRun();
      continue;
    }
    ModalWait wait;
    waits_.push_back(&wait);
    Application->PushLoop(&wait.loop);
    {
      const InsideEvents inside;
      wait.loop.exec();
    }
    Application->PopLoop();
    if (wait.formGone) return false;
    waits_.erase(std::remove(waits_.begin(), waits_.end(), &wait), waits_.end());
  }
  // Its turn came after the program was asked to end (a request that took
  // its turn earlier ended it): nothing is left to show.
  return !Application->Terminated();
}

void TForm::WakeModalLoops() {
  if (loop_) loop_->quit();
  // A request waits for its form to be the innermost modal window and
  // answered: any answer may be the one it waits for.
  for (int i = 0; i < Screen->FormCount(); ++i)
    for (ModalWait* wait : Screen->Forms(i)->waits_) wait->loop.quit();
}

void TForm::EndModalRun() {
  run_->result = modalResult_;
  run_->ended = true;
  run_ = nullptr;
  auto& runs = ModalRuns();
  runs.erase(std::remove(runs.begin(), runs.end(), this), runs.end());
  // Its ShowModal, lower on the stack when a later request ends it, returns
  // once control is back in its loop.
  if (loop_) loop_->quit();
  loop_ = nullptr;
  modal_ = false;
  if (Visible()) Hide();
  auto& openers = ModalOpeners();
  openers.erase(std::remove_if(openers.begin(), openers.end(), [this](const auto& p) { return p.first == this; }),
                openers.end());
  WidgetOf(this)->setWindowModality(Qt::NonModal);
}

void TForm::SetModalResult(TModalResult value) {
  modalResult_ = value;
  if (modal_ && value != mrNone) WakeModalLoops();
}

void TForm::Release() {
  QPointer<QWidget> guard(WidgetOf(this));
  QTimer::singleShot(0, qApp, GuardedSlot([this, guard] {
    if (guard) delete this;
  }));
}

bool TForm::Active() const { return WidgetOf(this)->isActiveWindow(); }

void TForm::AfterConstruction() {
  for (int i = 0; i < ComponentCount(); ++i) Components(i)->Loaded();
  Loaded();
  DoCreate();
}

void TForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}
void TForm::DoDestroy() {
  if (OnDestroy) OnDestroy(this);
}
void TForm::DoShow() {
  if (OnShow) OnShow(this);
}
void TForm::DoHide() {
  if (OnHide) OnHide(this);
}
void TForm::DoClose(TCloseAction& Action) {
  if (OnClose) OnClose(this, Action);
}

void TForm::PaintWidget(TPaintTarget& target) {
  target.painter.fillRect(WidgetOf(this)->rect(), ColorToQColor(Color()));
}

bool TForm::HandleWidgetEvent(TWidgetEvent& we) {
  QEvent* e = we.event;
  const std::function<bool(QEvent*)>& base = we.base;
  switch (e->type()) {
    case QEvent::Close:
      // The window manager's close button: the form decides.
      e->ignore();
      Close();
      return true;
    case QEvent::Resize:
    case QEvent::Move: {
      base(e);
      // Until the display shows the window, a window manager may still be
      // framing and placing it.
      const QWindow* window = WidgetOf(this)->windowHandle();
      FollowWindowSystemPlace(!window || !window->isExposed());
      return true;
    }
    case QEvent::Hide:
      // Reports still on their way answer requests for a window that is
      // placed anew when it shows again.
      askedBounds_.clear();
      return TWinControl::HandleWidgetEvent(we);
    case QEvent::WindowStateChange: {
      base(e);
      // A window manager that maximizes, fills the screen with or restores
      // the window has answered every request before, and sizes the
      // window itself now: its reports are its own.
      askedBounds_.clear();
      const Qt::WindowStates s = WidgetOf(this)->windowState();
      // A window a window manager made fill the screen is maximized as the
      // VCL knows it: it fills the screen, and restoring gives it back.
      windowState_ = (s & Qt::WindowMinimized)                              ? wsMinimized
                     : (s & (Qt::WindowMaximized | Qt::WindowFullScreen)) ? wsMaximized
                                                                          : wsNormal;
      return true;
    }
    case QEvent::ZOrderChange:
      base(e);
      if (Visible()) KeepWindowsStacked(this);
      return true;
    case QEvent::WindowActivate:
      base(e);
      // A window manager brings a clicked window forward: its own windows
      // and the modal ones come back above it.
      KeepWindowsStacked(this);
      if (OnActivate) OnActivate(this);
      return true;
    case QEvent::WindowDeactivate:
      base(e);
      if (OnDeactivate) OnDeactivate(this);
      return true;
    default:
      return TWinControl::HandleWidgetEvent(we);
  }
}

void TForm::FollowWindowSystemPlace(bool askDisplay) {
  if (!Visible() || windowState_ == wsMinimized || givingBounds_) return;
  QWidget* w = WidgetOf(this);
  QRect g = w->geometry();
  const TRect report = RectOf(g);
  const TRect mine = BoundsRect();
  // The window system answers the form's requests in the order they were
  // made, each with the bounds it asked for; a window the window manager
  // keeps maximized has the bounds the manager gives it.
  if (windowState_ == wsMaximized) askedBounds_.clear();
  const ReportAnswers answers = AnswerOfReport(report);
  if (answers == ReportAnswers::Last && report == mine) return;
  if (answers == ReportAnswers::Overtaken) {
    if (report == mine) return;
    // The window is on its way to bounds asked for later, whose report
    // follows. The toolkit's record is put back to the form's at once:
    // left at the old bounds, it would take a later request for them as
    // no change and never pass it on.
    const QRect had = w->geometry();
    givingBounds_ = true;
    w->setGeometry(mine.Left, mine.Top, mine.Width(), mine.Height());
    givingBounds_ = false;
    NoteAskedBounds(RectOf(had), mine);
    return;
  }
  if (answers == ReportAnswers::None && askDisplay && g.topLeft() != QPoint(Left(), Top())) {
    const QPoint place(Left(), Top());
    // A window manager mapping a window frames it first and places the
    // frame after: a report from in between names the unplaced frame's
    // corner, and no later report corrects it when the manager put the
    // window where it was asked. So a reported place holds only where the
    // display shows the window; the form keeps its own until then. The
    // display is asked only then: once it shows the window, a report the
    // form did not ask for is the manager's own move.
    const TDisplayPlace shown = DisplayPlaceOf(w->windowHandle());
    if (shown.known && !shown.shown) {
      g.moveTopLeft(place);
      WhenExposed::Watch(w->windowHandle(), [this] { FollowWindowSystemPlace(true); });
    } else if (shown.known && shown.at != g.topLeft()) {
      g.moveTopLeft(place);
      // Where the display agrees with the form, the toolkit's record alone
      // is wrong: asked for the place again, the manager answers with it.
      // Otherwise a move is under way and its own report follows.
      static bool asking = false;
      if (shown.at == place && !asking) {
        asking = true;
        w->setGeometry(QRect(place, g.size()));
        asking = false;
      }
    }
  }
  if (g.x() != Left() || g.y() != Top() || g.width() != Width() || g.height() != Height()) {
    takingReport_ = true;
    SetBounds(g.x(), g.y(), g.width(), g.height());
    takingReport_ = false;
  }
}

// ---------------------------------------------------------------------------

TApplication::TApplication() : TComponent(nullptr) {
  SetEventExceptionHandler([this] { HandleException(this); });
}

TApplication::~TApplication() {
  // Forms cannot outlive the Qt application; when it is gone, or the process
  // ends with them standing, leave them be.
  if (!QCoreApplication::instance() || gLeftStanding)
    while (ComponentCount() > 0) RemoveComponent(Components(ComponentCount() - 1));
}

void TApplication::Initialize(int& argc, char** argv) {
  if (!QCoreApplication::instance()) {
    gLibraryToolkit = new TToolkitApplication(argc, argv);
    std::atexit(FinalizeApplicationAtExit);
  }
  static const bool postRoutine = [] {
    qAddPostRoutine(DestroyApplicationFormsFirst);
    return true;
  }();
  (void)postRoutine;
  LoadToolkitTranslations();
  if (!title_.empty()) QGuiApplication::setApplicationDisplayName(QString::fromStdString(title_));
}

void TApplication::SetTitle(const String& value) {
  title_ = value;
  if (QCoreApplication::instance()) QGuiApplication::setApplicationDisplayName(QString::fromStdString(value));
}

String TApplication::ExeName() const {
  return QCoreApplication::instance() ? QCoreApplication::applicationFilePath().toStdString() : String();
}

void TApplication::FormCreated(TForm* form) {
  if (!mainForm_) mainForm_ = form;
  form->AfterConstruction();
}

void TApplication::Run() {
  try {
    if (mainForm_ && showMainForm_) mainForm_->Show();
    if (!terminated_) {
      TEventLoop loop;
      PushLoop(&loop);
      {
        const InsideEvents inside;
        loop.exec();
      }
      PopLoop();
    }
  } catch (...) {
    HandleException(this);
  }
  Finalize();
}

void TApplication::Finalize() {
  if (!QCoreApplication::instance()) return;
  for (QEventLoop* l : loops_) l->quit();
  DestroyComponents();
  mainForm_ = nullptr;
  Screen->SetCursor(crDefault);
  // A focus box still drawn (a drag whose release never came) is a top-level
  // frame the toolkit would not delete with its application object.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (dynamic_cast<FocusFrame*>(w)) delete w;
  if (gLibraryToolkit) {
    // Deletions still queued would otherwise never run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete gLibraryToolkit;
    gLibraryToolkit = nullptr;
  }
}

void TApplication::ProcessMessages() {
  const InsideEvents inside;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  CheckSynchronize();
}

void ProcessMessagesWithoutInput() {
  const InsideEvents inside;
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers |
                                  QEventLoop::X11ExcludeTimers);
}

void TApplication::Terminate() {
  terminated_ = true;
  // The dialogs' own loops lie on the stack among the modal ones: each must
  // end for those below it to end.
  DismissDialogs();
  for (QEventLoop* l : loops_) l->quit();
}

void TApplication::Minimize() {
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TForm* f = Screen->Forms(i);
    if (f->Visible()) WidgetOf(f)->showMinimized();
  }
  if (OnMinimize) OnMinimize(this);
}

void TApplication::Restore() {
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TForm* f = Screen->Forms(i);
    if (f->Visible()) WidgetOf(f)->showNormal();
  }
  if (OnRestore) OnRestore(this);
}

void TApplication::HandleException(TObject* Sender) {
  try {
    throw;
  } catch (const std::exception& e) {
    if (OnException)
      OnException(Sender, e);
    else
      ShowException(e);
  } catch (...) {
    const Exception unknown("An unknown error occurred");
    if (OnException)
      OnException(Sender, unknown);
    else
      ShowException(unknown);
  }
}

void TApplication::ShowException(const std::exception& e) {
  String text = e.what();
  if (!text.empty() && text.back() != '.') text += '.';
  if (!QCoreApplication::instance() || terminated_) {
    // After Finalize there is no window to show it in, and once the program
    // was asked to end no box would show.
    std::fprintf(stderr, "%s\n", text.c_str());
    return;
  }
  MessageBox(text, title_.empty() ? String("Error") : title_, MB_OK | MB_ICONERROR);
}

int TApplication::MessageBox(const String& Text, const String& Caption, int Flags) {
  const TModalScope scope;
  const TDialogTurn turn;
  if (turn.Dismissed()) return IDCANCEL;
  const int answer = MessageBoxService()->MessageBox(Text, Caption, Flags);
  return turn.Dismissed() ? IDCANCEL : answer;
}

void TApplication::Reset() {
  for (QEventLoop* l : loops_) l->quit();
  DestroyComponents();
  mainForm_ = nullptr;
  terminated_ = false;
  Screen->SetCursor(crDefault);
}

// ---------------------------------------------------------------------------

struct TScreen::FocusBoxes {
  std::vector<std::pair<TRect, QPointer<QWidget>>> list;
};

TScreen::TScreen() : TComponent(nullptr), focusBoxes_(std::make_unique<FocusBoxes>()) {}
TScreen::~TScreen() = default;

int TScreen::Width() const {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().width() : 0;
}

int TScreen::Height() const {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().height() : 0;
}

namespace {

// The screens, the primary one first.
QList<QScreen*> MonitorsInOrder() {
  QList<QScreen*> screens = QGuiApplication::screens();
  QScreen* primary = QGuiApplication::primaryScreen();
  if (primary && !screens.isEmpty() && screens.front() != primary) {
    screens.removeAll(primary);
    screens.prepend(primary);
  }
  return screens;
}

std::vector<TRect> GeometriesOf(const QList<QScreen*>& screens) {
  std::vector<TRect> out;
  for (const QScreen* s : screens) out.push_back(RectOf(s->geometry()));
  return out;
}

// The work areas last read from the display, for the monitors they were
// read for: the display is asked again only when it tells of a change.
struct AreasRead {
  std::vector<TRect> monitors;
  std::vector<TRect> areas;
  bool valid = false;
  bool watching = false;
};

AreasRead& LastAreasRead() {
  static AreasRead read;
  return read;
}

// Each monitor's work area, in the order of MonitorsInOrder. One monitor
// has the work area the toolkit tells, the desktop's one work area; of
// several, the toolkit tells each whole, so the room each keeps beside the
// panels on it is worked out from what the display tells of them.
std::vector<TRect> WorkAreasOf(const QList<QScreen*>& screens) {
  std::vector<TRect> told;
  for (const QScreen* s : screens) told.push_back(RectOf(s->availableGeometry()));
  if (screens.size() < 2) return told;
  const std::vector<TRect> monitors = GeometriesOf(screens);
  AreasRead& read = LastAreasRead();
  if (read.valid && read.monitors == monitors) return read.areas;
  monitorareas::TDesktopReport report;
  if (!ReadDesktopReport(report)) return told;
  if (!read.watching) {
    read.watching = true;
    // The display tells of every window that maps; the windows move only
    // for a change of the room they have.
    WatchDesktopReport([] {
      const std::vector<TRect> before = LastAreasRead().areas;
      LastAreasRead().valid = false;
      if (WorkAreasOf(MonitorsInOrder()) != before) Screen->WorkAreasTold();
    });
  }
  read.monitors = monitors;
  read.areas = monitorareas::MonitorWorkAreas(monitors, report);
  read.valid = true;
  return read.areas;
}

}  // namespace

TRect TScreen::WorkAreaRect() const {
  const std::vector<TRect> areas = WorkAreasOf(MonitorsInOrder());
  return areas.empty() ? TRect{} : areas.front();
}

int TScreen::MonitorIndexFor(const TRect& bounds) const {
  return std::max(0, monitorareas::MonitorIndexFor(GeometriesOf(MonitorsInOrder()), bounds));
}

TRect TScreen::WorkAreaRectFor(const TRect& bounds) const {
  const QList<QScreen*> screens = MonitorsInOrder();
  const int i = monitorareas::MonitorIndexFor(GeometriesOf(screens), bounds);
  return i < 0 ? TRect{} : WorkAreasOf(screens)[static_cast<size_t>(i)];
}

TRect TScreen::WorkAreaRectOf(const TForm* form) const {
  return form ? WorkAreaRectFor(form->BoundsRect()) : WorkAreaRect();
}

int TScreen::MonitorCount() const { return static_cast<int>(QGuiApplication::screens().size()); }

TRect TScreen::MonitorWorkAreaRect(int index) const {
  const std::vector<TRect> areas = WorkAreasOf(MonitorsInOrder());
  if (index < 0 || index >= static_cast<int>(areas.size()))
    throw EListError("Monitor index out of bounds (" + std::to_string(index) + ")");
  return areas[static_cast<size_t>(index)];
}

TRect TScreen::MonitorRect(int index) const {
  const std::vector<TRect> monitors = GeometriesOf(MonitorsInOrder());
  if (index < 0 || index >= static_cast<int>(monitors.size()))
    throw EListError("Monitor index out of bounds (" + std::to_string(index) + ")");
  return monitors[static_cast<size_t>(index)];
}

TRect TScreen::DesktopWorkAreaRect() const {
  TRect all;
  for (const TRect& a : WorkAreasOf(MonitorsInOrder()))
    all = all.IsEmpty() ? a
                        : TRect(std::min(all.Left, a.Left), std::min(all.Top, a.Top), std::max(all.Right, a.Right),
                                std::max(all.Bottom, a.Bottom));
  return all;
}

void TScreen::SetCursor(TCursor value) {
  if (value == cursor_) return;
  if (cursor_ != crDefault) QGuiApplication::restoreOverrideCursor();
  cursor_ = value;
  if (value != crDefault) QGuiApplication::setOverrideCursor(CursorFor(value));
}

void TScreen::SetCursors(int index, TBitmap* image, int hotX, int hotY) {
  if (!image || image->Empty()) throw EInvalidGraphic("A cursor needs a picture");
  RegisterCustomCursor(index, QCursor(QPixmap::fromImage(DrawableImage(*image)), hotX, hotY));
}

TForm* TScreen::Forms(int index) const {
  if (index < 0 || index >= FormCount()) throw EListError("Form index out of bounds (" + std::to_string(index) + ")");
  return forms_[static_cast<size_t>(index)];
}

void TScreen::AddForm(TForm* form) {
  forms_.push_back(form);
  WatchMonitors();
}

void TScreen::AddWorkAreaWatch(TObject* watcher, TNotifyEvent changed) {
  RemoveWorkAreaWatch(watcher);
  workAreaWatches_.emplace_back(watcher, std::move(changed));
}

void TScreen::RemoveWorkAreaWatch(TObject* watcher) {
  auto& w = workAreaWatches_;
  w.erase(std::remove_if(w.begin(), w.end(), [watcher](const auto& p) { return p.first == watcher; }), w.end());
}

void TScreen::WatchMonitors() {
  if (watchingMonitors_ || !qGuiApp) return;
  watchingMonitors_ = true;
  // The toolkit reports a monitor's going before every window has left it:
  // the windows are looked at once the change is through.
  const auto later = [this](bool monitorLost) {
    QTimer::singleShot(0, qGuiApp, GuardedSlot([this, monitorLost] { MonitorsChanged(monitorLost); }));
  };
  const auto watch = [later](QScreen* s) {
    QObject::connect(s, &QScreen::geometryChanged, qGuiApp, [later] { later(true); });
    QObject::connect(s, &QScreen::availableGeometryChanged, qGuiApp, [later] { later(false); });
  };
  for (QScreen* s : QGuiApplication::screens()) watch(s);
  QObject::connect(qGuiApp, &QGuiApplication::screenAdded, qGuiApp, [watch, later](QScreen* s) {
    watch(s);
    later(false);
  });
  QObject::connect(qGuiApp, &QGuiApplication::screenRemoved, qGuiApp, [later] { later(true); });
}

void TScreen::WorkAreasTold() { MonitorsChanged(false); }

void TScreen::MonitorsChanged(bool monitorLost) {
  if (QGuiApplication::screens().isEmpty()) return;
  // Each watcher is asked whether it still watches: one may take another's
  // watch away (a window it places going with it).
  const auto watches = workAreaWatches_;
  for (const auto& [watcher, changed] : watches) {
    const auto& now = workAreaWatches_;
    if (std::any_of(now.begin(), now.end(), [w = watcher](const auto& p) { return p.first == w; })) changed(watcher);
  }
  KeepFormsOnMonitors(monitorLost);
}

namespace {

// Whether a monitor shows enough of the top of a window with bounds r for
// the user to see it and take it by its caption.
bool TopShownOnAMonitor(const TRect& r) {
  const int across = std::min(48, r.Width()), down = std::min(48, r.Height());
  for (const TRect& a : WorkAreasOf(MonitorsInOrder())) {
    if (r.Top >= a.Top && r.Top + down <= a.Bottom && std::min(r.Right, a.Right) - std::max(r.Left, a.Left) >= across)
      return true;
  }
  return false;
}

bool WholeOnAMonitor(const TRect& r) {
  for (QScreen* s : QGuiApplication::screens())
    if (s->geometry().contains(QRect(r.Left, r.Top, r.Width(), r.Height()))) return true;
  return false;
}

}  // namespace

void TScreen::KeepFormsOnMonitors(bool monitorLost) {
  if (QGuiApplication::screens().isEmpty()) return;
  for (TForm* f : std::vector<TForm*>(forms_)) {
    if (!f->Visible() || f->WindowState() == wsMinimized) continue;
    const TRect r = f->BoundsRect();
    // A window that lay on a monitor gone, even partly, comes wholly onto
    // one that stays: a window manager may have pulled just its corner in.
    if (monitorLost ? WholeOnAMonitor(r) : TopShownOnAMonitor(r)) continue;
    // Onto the monitor that shows most of it or lies nearest, whole where it fits.
    const TRect placed = monitorareas::WhollyOn(r, WorkAreaRectFor(r));
    if (placed != r) f->SetBoundsRect(placed);
  }
}

void TScreen::RemoveForm(TForm* form) { forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end()); }

TForm* TScreen::ActiveForm() const {
  for (TForm* f : forms_)
    if (f->Active()) return f;
  return nullptr;
}

TForm* TScreen::FindForm(const String& name) const {
  for (TForm* f : forms_)
    if (f->Visible() && SameText(f->Name(), name)) return f;
  return nullptr;
}

void TScreen::DrawFocusRect(const TRect& r) {
  auto& boxes = focusBoxes_->list;
  for (auto it = boxes.begin(); it != boxes.end(); ++it) {
    if (it->first == r) {
      delete it->second.data();
      boxes.erase(it);
      return;
    }
  }
  if (r.IsEmpty()) return;
  auto* frame = new FocusFrame;
  frame->setGeometry(r.Left, r.Top, r.Width(), r.Height());
  frame->show();
  boxes.emplace_back(r, frame);
}
