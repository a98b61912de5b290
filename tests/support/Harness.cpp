/*
 * Drives the program's windows from tests: a queue of scripts answers each modal window, file
 * dialog, colour dialog and message box in the order they open, and synthetic mouse, wheel and key
 * input reaches the widgets behind controls through Qt's test functions. Install hooks OnModal and
 * the scripted dialog service into the program, and adds a listener that runs after every test: it
 * fails for scripts that never ran, clears the queue, restores the 10000 ms modal deadline and
 * resets the application. Tests queue Expect calls before the action that opens a window, and Next
 * consumes them front first. The waiting helpers run CheckSynchronize as well as processing
 * events, so work queued for the main thread completes while they wait.
 */
#include "support/Harness.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QPixmap>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <deque>
#include <QEnterEvent>
#include <ctime>

#include "vcl/internal/DialogTurn.h"

namespace vcltest {

namespace {

// The kinds of window a script answers; KindName words them for failure messages.
enum class Kind { Modal, OpenDialog, SaveDialog, ColorDialog, MessageBox };

const char* KindName(Kind k) {
  switch (k) {
    case Kind::Modal: return "modal window";
    case Kind::OpenDialog: return "open dialog";
    case Kind::SaveDialog: return "save dialog";
    case Kind::ColorDialog: return "colour dialog";
    default: return "message box";
  }
}

// One queued answer; each kind reads only its own fields: modal for a modal window, fileName,
// acceptProposal and fileCheck for file dialogs, colour for the colour dialog, answer and
// messageCheck for message boxes.
struct Script {
  Kind kind;
  String name;
  ModalScript modal;
  String fileName;
  bool acceptProposal = false;
  std::function<void(TOpenDialog&)> fileCheck;
  // clNone makes the colour dialog return as cancelled.
  TColor colour = clNone;
  int answer = IDOK;
  std::function<void(const String&, const String&, int)> messageCheck;
};

// First-in, first-out queue shared by the Expect functions and the handlers.
std::deque<Script> gScripts;
int gModalDeadline = 10000;

// Takes the next script if it is of kind k; otherwise fails the test.
bool Next(Kind k, const String& what, Script& out) {
  // With nothing queued the test fails and nothing is consumed; a script of the wrong kind fails
  // the test and is dropped, so the next window is checked against the one after it.
  if (gScripts.empty()) {
    ADD_FAILURE() << "Unexpected " << KindName(k) << " " << what << " (nothing was scripted)";
    return false;
  }
  if (gScripts.front().kind != k) {
    ADD_FAILURE() << "Unexpected " << KindName(k) << " " << what << ": the script expected a "
                  << KindName(gScripts.front().kind) << (gScripts.front().name.empty() ? "" : " \"" + gScripts.front().name + "\"");
    gScripts.pop_front();
    return false;
  }
  out = std::move(gScripts.front());
  gScripts.pop_front();
  return true;
}

// Quoted name, then the caption in quotes when it is not empty, then the class name.
String Describe(TForm* f) {
  String s = "\"" + f->Name() + "\"";
  if (!f->Caption().empty()) s += " (caption \"" + f->Caption() + "\")";
  return s + " of class " + f->ClassName();
}

// CPU time of every thread in the process, so work in a worker thread counts as busy.
double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A modal window whose script ran but which is still open when the deadline
// passes has hung, unless the program is working: a stitching run or a
// render in its threads takes minutes on a slow or busy machine. So a
// deadline over which the process kept at least a tenth of a core busy
// starts again, up to ten times; a window that waits on nothing fails at
// its deadline wherever the tests run.
void ArmModalDeadline(QPointer<QWidget> guard, TForm* form, String name, int deadline, int extensions) {
  const double cpuAtStart = ProcessCpuSeconds();
  QTimer::singleShot(deadline, qApp, [guard, form, name, deadline, extensions, cpuAtStart] {
    // Nothing happens once the widget is gone, the form is no longer modal, or a result is already
    // set.
    if (!guard || !form->Modal() || form->ModalResult() != mrNone) return;
    // CPU seconds per wall-clock second of the deadline: 1.5 s of CPU over a 10000 ms deadline
    // gives 0.15 and rearms; 0.5 s gives 0.05 and fails.
    const double busy = (ProcessCpuSeconds() - cpuAtStart) / (deadline / 1000.0);
    if (busy >= 0.1 && extensions < 10) {
      ArmModalDeadline(guard, form, name, deadline, extensions + 1);
      return;
    }
    // The time reported covers all rounds: a 10000 ms deadline after two extensions reads 30000
    // ms.
    ADD_FAILURE() << "Modal window \"" << name << "\" still open " << deadline * (extensions + 1)
                  << " ms after its script ran";
    form->Hide();
  });
}

// Runs for each form that goes modal; a missing or mismatched script hides the form instead of
// running anything.
void OnModal(TForm* form) {
  Script s;
  if (!Next(Kind::Modal, Describe(form), s)) {
    form->Hide();
    return;
  }
  // Names are compared case-insensitively through SameText.
  if (!SameText(s.name, form->Name())) {
    ADD_FAILURE() << "Expected modal window \"" << s.name << "\" but " << Describe(form) << " opened";
    form->Hide();
    return;
  }
  // The script may close and destroy the form, so the checks after it test the guard before
  // touching the form.
  QPointer<QWidget> guard(WidgetOf(form));
  try {
    s.modal(form);
  } catch (const std::exception& e) {
    ADD_FAILURE() << "Script of modal window \"" << s.name << "\" threw: " << e.what();
    if (guard && form->Modal()) form->Hide();
    return;
  }
  // A script that set a result or closed the window needs no timer; one that left it open gets a
  // deadline with the value gModalDeadline has now.
  if (!guard || !form->Modal() || form->ModalResult() != mrNone) return;
  ArmModalDeadline(guard, form, form->Name(), gModalDeadline, 0);
}

class ScriptedDialogs : public TDialogService {
 public:
  // fileCheck sees the dialog as the program set it up, before a name is picked; acceptProposal
  // takes whatever a Qt dialog built from the same settings would select. An empty name, a missing
  // script or a mismatched one all return false, as a cancel.
  bool ExecuteFileDialog(TOpenDialog& d) override {
    const Kind k = d.IsSaveDialog() ? Kind::SaveDialog : Kind::OpenDialog;
    Script s;
    if (!Next(k, "\"" + d.Title() + "\" (" + d.Filter() + ")", s)) return false;
    if (s.fileCheck) s.fileCheck(d);
    if (s.acceptProposal) s.fileName = ProposedFile(d);
    if (s.fileName.empty()) return false;
    // The list is cleared before the one name is added, so a multi-selection dialog reports
    // exactly one file.
    d.Files()->Clear();
    d.Files()->Add(s.fileName);
    d.SetFileName(s.fileName);
    return true;
  }
  bool ExecuteColorDialog(TColorDialog& d) override {
    Script s;
    // A missing script, or one scripted with clNone, returns false as a cancel.
    if (!Next(Kind::ColorDialog, "", s) || s.colour == clNone) return false;
    d.SetColor(s.colour);
    return true;
  }
  int MessageBox(const String& text, const String& caption, int flags) override {
    Script s;
    // An unscripted message box answers IDCANCEL; a scripted one answers IDOK unless the test
    // chose otherwise.
    if (!Next(Kind::MessageBox, "\"" + text + "\"", s)) return IDCANCEL;
    if (s.messageCheck) s.messageCheck(text, caption, flags);
    return s.answer;
  }
};

ScriptedDialogs gDialogs;

// Ends every test in the same state: scripts left over fail that test, then the queue, the
// deadline and the application are reset.
class CleanUp : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo&) override {
    for (const Script& s : gScripts)
      ADD_FAILURE() << "Scripted " << KindName(s.kind) << (s.name.empty() ? "" : " \"" + s.name + "\"") << " never opened";
    gScripts.clear();
    gModalDeadline = 10000;
    Application->Reset();
    QCoreApplication::processEvents();
  }
  // Failures from OnTestEnd belong to the test that just ended.
  void OnTestPartResult(const ::testing::TestPartResult&) override {}
};

// Every input helper goes through this, so input aimed at a missing or hidden control fails the
// test instead of being dropped.
QWidget* Showing(TControl* control) {
  if (!control || !WidgetOf(control)) {
    ADD_FAILURE() << "No control";
    return nullptr;
  }
  if (!WidgetOf(control)->isVisible()) {
    ADD_FAILURE() << "Control \"" << control->Name() << "\" is not showing";
    return nullptr;
  }
  return WidgetOf(control);
}

QPoint WindowPoint(QWidget* w, TControl* control, TPoint at) {
  // kCentre means the middle of the control: a 200 by 100 control gets (100, 50); the point is
  // then mapped into the top-level window, which the QTest calls target.
  if (at == kCentre) at = {control->Width() / 2, control->Height() / 2};
  return w->mapTo(w->window(), QPoint(at.X, at.Y));
}

Qt::MouseButton QtButton(TMouseButton b) {
  return b == mbRight ? Qt::RightButton : b == mbMiddle ? Qt::MiddleButton : Qt::LeftButton;
}

Qt::KeyboardModifiers QtModifiers(TShiftState s) {
  Qt::KeyboardModifiers m;
  if (s.Contains(ssShift)) m |= Qt::ShiftModifier;
  if (s.Contains(ssCtrl)) m |= Qt::ControlModifier;
  if (s.Contains(ssAlt)) m |= Qt::AltModifier;
  return m;
}

// The window last sent an enter; being a QPointer, it reads null once that window is destroyed, so
// no leave goes to it.
QPointer<QWindow> gMouseWindow;

void LeaveWindow(QWindow* window) {
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(window, &leave);
}

// The window under the mouse gets its enter (and the last one its leave)
// before anything else, as a windowing system would send them.
QWindow* WindowOf(QWidget* w, QPoint at) {
  QWindow* window = w->window()->windowHandle();
  // Enter and leave are sent only when the window changes, so repeated moves inside one window
  // send none.
  if (window && window != gMouseWindow) {
    if (gMouseWindow) LeaveWindow(gMouseWindow);
    QEnterEvent enter(at, at, window->mapToGlobal(at));
    QCoreApplication::sendEvent(window, &enter);
    gMouseWindow = window;
  }
  return window;
}

}  // namespace

// Breadth-first from root, over owned components and over child controls owned elsewhere, since
// those owned by c already arrive through Components; the match nearest root wins, and root itself
// never matches.
TComponent* FindIn(TComponent* root, const String& name) {
  if (!root) return nullptr;
  std::deque<TComponent*> todo{root};
  while (!todo.empty()) {
    TComponent* c = todo.front();
    todo.pop_front();
    if (c != root && SameText(c->Name(), name)) return c;
    for (int i = 0; i < c->ComponentCount(); ++i) todo.push_back(c->Components(i));
    if (auto* w = dynamic_cast<TWinControl*>(c))
      for (int i = 0; i < w->ControlCount(); ++i)
        if (w->Controls(i)->Owner() != c) todo.push_back(w->Controls(i));
  }
  return nullptr;
}

// With a dot, only the first form whose name matches the part before it is searched, and null
// comes back if the rest is not found there. Without one, each form in Screen order is tried by
// its own name first, then by its contents.
TComponent* FindAnywhere(const String& path) {
  const size_t dot = path.find('.');
  const String first = dot == String::npos ? path : path.substr(0, dot);
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TForm* f = Screen->Forms(i);
    if (dot != String::npos) {
      if (SameText(f->Name(), first)) return FindIn(f, path.substr(dot + 1));
    } else {
      if (SameText(f->Name(), path)) return f;
      if (TComponent* c = FindIn(f, path)) return c;
    }
  }
  return nullptr;
}

void Press(TControl* control, TPoint at, TMouseButton button, TShiftState shift) {
  if (QWidget* w = Showing(control)) {
    const QPoint p = WindowPoint(w, control, at);
    QTest::mousePress(WindowOf(w, p), QtButton(button), QtModifiers(shift), p);
  }
}

void Release(TControl* control, TPoint at, TMouseButton button, TShiftState shift) {
  if (QWidget* w = Showing(control)) {
    const QPoint p = WindowPoint(w, control, at);
    QTest::mouseRelease(WindowOf(w, p), QtButton(button), QtModifiers(shift), p);
  }
}

void MoveTo(TControl* control, TPoint at) {
  if (QWidget* w = Showing(control)) {
    const QPoint p = WindowPoint(w, control, at);
    QTest::mouseMove(WindowOf(w, p), p);
  }
}

// The release is sent only if the widget survived the press, since a press may close its window.
void Click(TControl* control, TPoint at, TMouseButton button, TShiftState shift) {
  QWidget* w = Showing(control);
  if (!w) return;
  const QPoint p = WindowPoint(w, control, at);
  // Arrive first, as a real pointer does.
  QWindow* window = WindowOf(w, p);
  QTest::mouseMove(window, p);
  QPointer<QWidget> guard(w);
  QTest::mousePress(window, QtButton(button), QtModifiers(shift), p);
  if (guard) QTest::mouseRelease(window, QtButton(button), QtModifiers(shift), p);
}

void DoubleClick(TControl* control, TPoint at) {
  QWidget* w = Showing(control);
  if (!w) return;
  const QPoint p = WindowPoint(w, control, at);
  QWindow* window = WindowOf(w, p);
  QTest::mouseMove(window, p);
  // Always the left button with no modifiers.
  QTest::mouseDClick(window, Qt::LeftButton, {}, p);
}

void Hover(TControl* control, TPoint at) { MoveTo(control, at); }

// The toolkit's test input adds at least a millisecond before each event.
unsigned long NextMouseEventTime() { return static_cast<unsigned long>(QTest::lastMouseTimestamp) + 1; }
// Stores ms - 1, so the next event, which adds a millisecond, carries exactly ms and
// NextMouseEventTime reports ms.
void SetNextMouseEventTime(unsigned long ms) { QTest::lastMouseTimestamp = static_cast<int>(ms) - 1; }

void Leave(TControl* control) {
  QWidget* w = Showing(control);
  if (!w) return;
  QWidget* top = w->window();
  const QRect inTop(w->mapTo(top, QPoint(0, 0)), w->size());
  // A corner of the window outside the control, else a point off the window.
  for (QPoint p : {QPoint(0, 0), QPoint(top->width() - 1, 0), QPoint(0, top->height() - 1), QPoint(top->width() - 1, top->height() - 1)}) {
    if (!inTop.contains(p)) {
      QTest::mouseMove(WindowOf(w, p), p);
      return;
    }
  }
  // The control covers all four corners, so the pointer moves 10 pixels beyond the bottom-right
  // corner, a leave is sent explicitly, and the window is forgotten so the next input sends an
  // enter again.
  QWindow* window = WindowOf(w, QPoint(0, 0));
  QTest::mouseMove(window, QPoint(top->width() + 10, top->height() + 10));
  LeaveWindow(window);
  gMouseWindow = nullptr;
}

void Wheel(TControl* control, int delta, TPoint at) {
  QWidget* w = Showing(control);
  if (!w) return;
  if (at == kCentre) at = {control->Width() / 2, control->Height() / 2};
  const QPoint local(at.X, at.Y);
  // Sent straight to the widget rather than its window, so no enter is sent; the delta is
  // vertical, 120 being one notch in Qt.
  QWheelEvent e(QPointF(local), QPointF(w->mapToGlobal(local)), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
  QApplication::sendEvent(w, &e);
}

namespace {

// A virtual key pressed and released on a widget or a window.
template <class Target>
void KeyClick(Target* w, WORD key, TShiftState shift) {
  const Qt::KeyboardModifiers m = QtModifiers(shift);
  // Letter keys are uppercase codes and go as lowercase characters unless shift is held; digits go
  // as characters; numpad keys become Qt's 0 to 9 with the keypad modifier; any other key maps
  // through QtKeyFromVirtualKey, and 0 there fails the test.
  if (key >= 'A' && key <= 'Z') {
    const char ch = shift.Contains(ssShift) ? static_cast<char>(key) : static_cast<char>(key - 'A' + 'a');
    QTest::keyClick(w, ch, m);
  } else if (key >= '0' && key <= '9') {
    QTest::keyClick(w, static_cast<char>(key), m);
  } else if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9) {
    QTest::keyClick(w, static_cast<Qt::Key>(Qt::Key_0 + (key - VK_NUMPAD0)), m | Qt::KeypadModifier);
  } else {
    const int k = QtKeyFromVirtualKey(key);
    if (!k) {
      ADD_FAILURE() << "No Qt key for virtual key " << key;
      return;
    }
    QTest::keyClick(w, static_cast<Qt::Key>(k), m);
  }
}

}  // namespace

void Key(TWinControl* control, WORD key, TShiftState shift) {
  if (QWidget* w = Showing(control)) KeyClick(w, key, shift);
}

void KeyToWindow(TForm* form, WORD key, TShiftState shift) {
  QWidget* w = Showing(form);
  // Goes to the form's native window, so fails when the form is hidden or has none.
  QWindow* window = w ? w->windowHandle() : nullptr;
  if (!window) {
    ADD_FAILURE() << form->Name() << " is not showing";
    return;
  }
  KeyClick(window, key, shift);
}

void Type(TWinControl* control, const String& text) {
  // The text is read as UTF-8 and sent as one key click per character.
  if (QWidget* w = Showing(control)) QTest::keyClicks(w, QString::fromStdString(text));
}

void ExpectModal(const String& formName, ModalScript script) {
  Script s;
  s.kind = Kind::Modal;
  s.name = formName;
  s.modal = std::move(script);
  gScripts.push_back(std::move(s));
}

void ExpectModal(const String& formName, TModalResult answer) {
  // The script only sets the result.
  ExpectModal(formName, [answer](TForm* f) { f->SetModalResult(answer); });
}

void ExpectOpenDialog(const String& fileName, std::function<void(TOpenDialog&)> check) {
  Script s;
  s.kind = Kind::OpenDialog;
  s.fileName = fileName;
  s.fileCheck = std::move(check);
  gScripts.push_back(std::move(s));
}

void ExpectSaveDialog(const String& fileName, std::function<void(TOpenDialog&)> check) {
  Script s;
  s.kind = Kind::SaveDialog;
  s.fileName = fileName;
  s.fileCheck = std::move(check);
  gScripts.push_back(std::move(s));
}

void ExpectSaveDialogAsProposed(std::function<void(TOpenDialog&)> check) {
  Script s;
  s.kind = Kind::SaveDialog;
  // fileName stays empty here; the handler fills it from the proposal when the dialog opens.
  s.acceptProposal = true;
  s.fileCheck = std::move(check);
  gScripts.push_back(std::move(s));
}

String ProposedFile(const TOpenDialog& d) {
  // A non-native Qt dialog built from the program's settings and never shown; its selection
  // reflects the initial directory and file name, or is empty.
  std::unique_ptr<QFileDialog> dialog(NewQtFileDialog(nullptr, d));
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  const QStringList chosen = dialog->selectedFiles();
  return chosen.isEmpty() ? String() : chosen.front().toStdString();
}

void ExpectColorDialog(TColor colour) {
  Script s;
  s.kind = Kind::ColorDialog;
  s.colour = colour;
  gScripts.push_back(std::move(s));
}

void ExpectMessageBox(int answer, std::function<void(const String&, const String&, int)> check) {
  Script s;
  s.kind = Kind::MessageBox;
  s.answer = answer;
  s.messageCheck = std::move(check);
  gScripts.push_back(std::move(s));
}

void SetModalDeadline(int milliseconds) { gModalDeadline = milliseconds; }
bool DialogDismissed() {
  // False when no dialog turn is active.
  const TDialogTurn* turn = TDialogTurn::Innermost();
  return turn && turn->Dismissed();
}

int PendingScripts() { return static_cast<int>(gScripts.size()); }

int DropScripts() {
  // Returns the count so a test can check how many went unused, and leaves nothing for CleanUp to
  // fail on.
  const int dropped = PendingScripts();
  gScripts.clear();
  return dropped;
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  for (;;) {
    CheckSynchronize();
    // The condition is checked before the time, so one true at the deadline still counts, and a
    // timeout of 0 checks once.
    if (condition()) return true;
    if (t.elapsed() >= timeoutMs) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
}

void Pump(int milliseconds) {
  QElapsedTimer t;
  t.start();
  // Runs at least once, so 0 ms processes events once without sleeping.
  do {
    CheckSynchronize();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (milliseconds > 0) QThread::msleep(1);
  } while (t.elapsed() < milliseconds);
}

void Later(std::function<void()> step, int milliseconds) {
  QTimer::singleShot(milliseconds, qApp, [step = std::move(step)] {
    // A throwing step becomes a test failure instead of leaving the event loop through an
    // exception.
    try {
      step();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "A later step threw: " << e.what();
    }
  });
}

void LaterWhen(std::function<bool()> condition, std::function<void()> step, int timeoutMs) {
  // Polls every 10 ms and takes 10 off the budget each time: a timeout of 25 checks at about 10,
  // 20 and 30 ms, then fails.
  if (timeoutMs < 0) {
    ADD_FAILURE() << "A later step waited in vain for its condition";
    return;
  }
  constexpr int kLook = 10;
  Later(
      [condition = std::move(condition), step = std::move(step), timeoutMs]() mutable {
        if (condition())
          step();
        else
          LaterWhen(std::move(condition), std::move(step), timeoutMs - kLook);
      },
      kLook);
}

bool ShowAndWait(TForm* form, int timeoutMs) {
  form->Show();
  QWindow* w = WidgetOf(form)->windowHandle();
  // False when the form has no native window or is not exposed in time.
  return w && QTest::qWaitForWindowExposed(w, timeoutMs);
}

QImage Grab(TControl* control) {
  if (!control || !WidgetOf(control)) return {};
  return WidgetOf(control)->grab().toImage();
}

std::unique_ptr<TBitmap> GrabBitmap(TControl* control) {
  // Converted to 24-bit BGR first; an empty grab stays empty and gets no pixel format.
  auto bitmap = BitmapFromImage(Grab(control).convertToFormat(QImage::Format_BGR888));
  if (!bitmap->Empty()) bitmap->SetPixelFormat(pf24bit);
  return bitmap;
}

String Screenshot(TControl* control, const String& name) { return SaveScreenshot(Grab(control), name); }

String SaveScreenshot(const QImage& image, const String& name) {
  // Saves into RYN_SCREENSHOT_DIR or ./screenshots, creating it as needed; inside a test the file
  // is named suite.test-name.png, and the path comes back even when saving failed.
  QString dir = qEnvironmentVariable("RYN_SCREENSHOT_DIR");
  if (dir.isEmpty()) dir = QDir::current().filePath("screenshots");
  QDir().mkpath(dir);
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  QString file = QString::fromStdString(name) + ".png";
  if (info) file = QString("%1.%2-%3").arg(info->test_suite_name(), info->name(), file);
  const QString path = QDir(dir).filePath(file);
  if (!image.save(path, "PNG")) ADD_FAILURE() << "Cannot save screenshot " << path.toStdString();
  return path.toStdString();
}

void Install() {
  // Each call appends another cleanup listener, which gtest then owns, so Install is meant to run
  // once.
  SetModalHook(OnModal);
  SetDialogService(&gDialogs);
  ::testing::UnitTest::GetInstance()->listeners().Append(new CleanUp);
}

// Only an unset platform or a plain "offscreen" gets the config file added; any other platform is
// left as it is. It must run before the application object reads the variable.
void UseOffscreenScreen() {
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (platform.isEmpty() || platform == "offscreen")
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + RYN_OFFSCREEN_CONFIG);
}

}  // namespace vcltest
