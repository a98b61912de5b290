// A seeded random user inside the real program. Linked into a copy of each
// program (roomsmith_exercise, stitcher_exercise) and idle unless
// RYN_EXERCISE_SEED is set. From the seed it draws a sequence of mouse and key
// events aimed at the showing controls of the showing windows (the innermost
// modal window while one is open), answers file dialogs, colour dialogs and
// message boxes from the same random stream, and ends by saving (roomsmith)
// and quitting through the main window. Every event is written to the log
// before it is sent, so a failure names the last events and the seed replays
// them.
//
// Environment:
//   RYN_EXERCISE_SEED     the seed (decimal); without it nothing happens
//   RYN_EXERCISE_EVENTS   how many events at most (default 400)
//   RYN_EXERCISE_SECONDS  how long at most (default 120)
//   RYN_EXERCISE_OUT      folder for saved files and the log (default .)
//   RYN_EXERCISE_FILES    folders, ':'-separated, whose files the open dialogs offer
//   RYN_EXERCISE_HANG     seconds without an answer of the event loop, or
//                         without a step of the random user's own while the
//                         program shows no progress either, that count as a
//                         hang (default 60); a step that waits on a program
//                         showing progress fails after ten times as long
//   RYN_EXERCISE_LETGO    seconds the hand waits inside a loop of the toolkit
//                         (a drag, a menu) before it lets go (default 8)
//   RYN_EXERCISE_DELAY    milliseconds before the first turn (default 500);
//                         the run's events do not depend on it
//   RYN_EXERCISE_VERIFY   a document to open and save again unchanged
//                         (roomsmith) or a folder whose saved pictures must
//                         open as their extensions say (stitcher); no random
//                         events then
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QWheelEvent>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "controls/WindowFrameRyn.h"
#include "imagefiles/SmartImage.h"
#include "settings/SettingsStore.h"
#include "updater/UpdateDescription.h"
#include "vcl/Bars.h"
#include "vcl/ComCtrls.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Graphics.h"
#include "vcl/OpenGLControl.h"
#include "vcl/StdCtrls.h"
#include "vcl/internal/QtControls.h"

namespace ryn::exerciser {

using Clock = std::chrono::steady_clock;

struct Settings {
  std::uint64_t seed = 0;
  int events = 400;
  double seconds = 120;
  QString out = ".";
  QStringList files;
  int hangSeconds = 60;
  double letGoSeconds = 8;
  int delayMs = 500;
  QString verify;
};

class Exerciser;
Exerciser* gExerciser = nullptr;

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

// Lives in the window thread; the watchdog posts to it from its own thread,
// and the time the event loop delivers the post is the time it last answered.
class Answerer : public QObject {
 public:
  explicit Answerer(std::atomic<std::int64_t>& answered) : answered_(answered) {}
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    answered_ = NowMs();
    // Work that turns the loop for its windows alone (no input, no timers:
    // an export drawing its tiles) shows its progress here, where the
    // user's own turns, on timers, do not come.
    if (onAnswer) onAnswer();
    return true;
  }
  std::function<void()> onAnswer;

 private:
  std::atomic<std::int64_t>& answered_;
};

class Exerciser : public TDialogService {
 public:
  explicit Exerciser(Settings s) : s_(std::move(s)), random_(s_.seed) {
    QDir().mkpath(s_.out);
    const QString logPath = QDir(s_.out).filePath("exercise.log");
    log_ = std::fopen(logPath.toLocal8Bit().constData(), "w");
    Log("seed %llu events %d seconds %.0f", static_cast<unsigned long long>(s_.seed), s_.events, s_.seconds);
    beat_ = NowMs();
    progress_ = NowMs();
    shown_ = NowMs();
    lastAction_ = NowMs();
    started_ = Clock::now();
    answerer_ = new Answerer(beat_);
    answerer_->onAnswer = [this] {
      if (busy_) NoteShownProgress();
    };
    std::thread([this] { Watch(); }).detach();
  }

  // --- the loop -------------------------------------------------------------
  void Tick() {
    beat_ = NowMs();
    // A window laid out anew may have put an edge under the resting hand.
    LeaveTheEdges();
    // The next turn is its own timer, so a modal loop that an event opens
    // keeps the turns coming.
    QTimer::singleShot(phase_ == Phase::Random ? 15 : 60, qApp, [] { gExerciser->Tick(); });
    // A turn that opened a modal window waits inside its loop; the turns
    // go on there, aimed at that window, but never twice at the same level.
    TForm* modal = InnermostModal();
    if (busy_ && modal == busyModal_) {
      // The step under way waits in a loop that is no window of the
      // program's (a drag of the toolkit's, a menu, a long render): a hand
      // caught in a loop of the toolkit's lets go or presses Escape after
      // holding still there for a while, as often as it is caught again; a
      // program that shows progress meanwhile is working, not hung.
      NoteShownProgress();
      const std::int64_t still = NowMs() - std::max(lastAction_, lookedForLoop_);
      if (still > static_cast<std::int64_t>(s_.letGoSeconds * 1000)) LetGo();
      return;
    }
    // Timers of the program's start open and close windows (a splash, a
    // notice, a first-start tip) at points that depend on the machine's
    // load: the first event waits for them, so that a seed gives the same
    // events on any machine.
    if (!started_up_) {
      if (!StartSettled()) {
        // Waiting is no step of the user's; a start that never ends is
        // told as such.
        progress_ = NowMs();
        if (firstTurn_ == 0) firstTurn_ = NowMs();
        if (NowMs() - firstTurn_ > 2 * s_.hangSeconds * 1000LL) {
          Fail("the program's start did not end (a splash or a start timer still waits)");
          std::fflush(nullptr);
          std::_Exit(97);
        }
        return;
      }
      started_up_ = true;
      Log("start settled%s", InnermostModal() ? (" at modal window " + InnermostModal()->Name()).c_str() : "");
    }
    // A window showing work under way closes when the work is done, after
    // as many turns as the machine's load gives it; what the user does about
    // it was settled when it opened (MeetWorkWindow), so no turn that meets
    // it acts or draws.
    if (modal && IsWorkWindow(modal)) {
      NoteShownProgress();
      return;
    }
    if (!WindowsSettled()) {
      // Waiting for the window system is no step of the user's.
      progress_ = NowMs();
      return;
    }
    const bool wasBusy = busy_;
    TForm* const wasModal = busyModal_;
    busy_ = true;
    busyModal_ = modal;
    // Progress is a step of the random user's own; the loop turning while
    // a step waits is none.
    progress_ = NowMs();
    // The step's own gestures begin here, whatever event waits outside it.
    const bool wasGesture = gesture_;
    gesture_ = false;
    try {
      Step();
    } catch (const std::exception& e) {
      Fail("exception from an event: %s", e.what());
    }
    gesture_ = wasGesture;
    progress_ = NowMs();
    busy_ = wasBusy;
    busyModal_ = wasModal;
  }

  // --- dialogs --------------------------------------------------------------
  bool ExecuteFileDialog(TOpenDialog& d) override {
    const bool save = d.IsSaveDialog();
    QString& forced = save ? forcedSave_ : forcedOpen_;
    if (!forced.isEmpty()) {
      const QString f = forced;
      forced.clear();
      Log("  %s dialog \"%s\" -> %s", save ? "save" : "open", d.Title().c_str(), f.toLocal8Bit().constData());
      return Choose(d, {f});
    }
    // Saving every format one after another, the user means to save.
    if (phase_ != Phase::Random || (burst_.formats.empty() && Chance(0.15))) {
      Log("  %s dialog \"%s\" cancelled", save ? "save" : "open", d.Title().c_str());
      return false;
    }
    const QStringList patterns = Patterns(d);
    if (save) {
      QString ext = QString::fromStdString(d.DefaultExt());
      if (ext.isEmpty() && !patterns.isEmpty()) ext = patterns.front().mid(2);
      const QString offered = QFileInfo(QString::fromStdString(d.FileName())).fileName();
      QString name = QString("saved-%1%2").arg(++saves_).arg(ext.isEmpty() ? "" : "." + ext);
      if (!offered.isEmpty() && Chance(0.5)) {
        // Save pressed on the name the dialog offers, into the run's folder;
        // the dialog adds its default extension to a name without one.
        name = offered;
        if (QFileInfo(name).suffix().isEmpty() && !ext.isEmpty()) name += "." + ext;
      }
      const QString f = QDir(s_.out).filePath(name);
      Log("  save dialog \"%s\" -> %s", d.Title().c_str(), f.toLocal8Bit().constData());
      return Choose(d, {f});
    }
    QStringList candidates;
    QStringList folders = s_.files;
    folders << s_.out;
    for (const QString& folder : folders)
      for (const QFileInfo& fi : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
        if (patterns.isEmpty() || QDir::match(patterns, fi.fileName())) candidates << fi.absoluteFilePath();
    if (candidates.isEmpty()) {
      Log("  open dialog \"%s\": nothing matches, cancelled", d.Title().c_str());
      return false;
    }
    QStringList chosen;
    const int n = (d.Options() & ofAllowMultiSelect) ? Between(1, std::min<int>(10, candidates.size())) : 1;
    while (chosen.size() < n) {
      const QString c = candidates[Between(0, candidates.size() - 1)];
      if (!chosen.contains(c)) chosen << c;
    }
    Log("  open dialog \"%s\" -> %s", d.Title().c_str(), chosen.join(' ').toLocal8Bit().constData());
    return Choose(d, chosen);
  }

  bool ExecuteColorDialog(TColorDialog& d) override {
    if (Chance(0.2)) return false;
    d.SetColor(static_cast<TColor>(random_() & 0xFFFFFF));
    Log("  colour dialog -> %06x", static_cast<unsigned>(d.Color()));
    return true;
  }

  int MessageBox(const String& text, const String& caption, int flags) override {
    std::vector<int> answers;
    switch (flags & 0xF) {
      case MB_OKCANCEL: answers = {IDOK, IDCANCEL}; break;
      case MB_YESNOCANCEL: answers = {IDYES, IDNO, IDCANCEL}; break;
      case MB_YESNO: answers = {IDYES, IDNO}; break;
      default: answers = {IDOK}; break;
    }
    int a = answers[Between(0, static_cast<int>(answers.size()) - 1)];
    // While finishing, a question about losing changes is answered so that
    // the program can end.
    if (phase_ != Phase::Random && answers.size() > 1) a = answers.back() == IDCANCEL ? answers[answers.size() - 2] : answers.back();
    Log("  message box \"%s\" (%s) -> %d", Oneline(text).c_str(), caption.c_str(), a);
    return a;
  }

  void ModalOpened(TForm* form) {
    modals_.push_back(QPointer<QWidget>(WidgetOf(form)));
    modalForms_.push_back(form);
    modalEvents_ = 0;
    answerTries_ = 0;
    Log("  modal window %s opened", form->Name().c_str());
    // It may be gone again before a turn sees it; the window manager may
    // still answer for it.
    layoutChanged_ = NowMs();
    if (IsWorkWindow(form)) MeetWorkWindow(form);
  }

  void Exception(const std::exception& e) { Fail("exception reached the application: %s", e.what()); }

  void Exited() {
    if (phase_ != Phase::Done) Log("END: the program quit at event %d", count_);
    Log("exit");
  }

 private:
  enum class Phase { Random, Finish, Done };

  // --- random ---------------------------------------------------------------
  int Between(int lo, int hi) { return lo >= hi ? lo : std::uniform_int_distribution<int>(lo, hi)(random_); }
  bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }

  // --- log ------------------------------------------------------------------
  __attribute__((format(printf, 2, 3))) void Log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string line = Formatted(format, args);
    va_end(args);
    if (log_) {
      std::fprintf(log_, "%s\n", line.c_str());
      std::fflush(log_);
    }
  }
  // A failure goes to the log and to standard error, with the seed that replays it.
  __attribute__((format(printf, 2, 3))) void Fail(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string what = Formatted(format, args);
    va_end(args);
    Log("FAIL: %s (after event %d, seed %llu)", what.c_str(), count_, static_cast<unsigned long long>(s_.seed));
    std::fprintf(stderr, "exerciser FAIL: %s (after event %d, seed %llu)\n", what.c_str(), count_,
                 static_cast<unsigned long long>(s_.seed));
  }
  static std::string Formatted(const char* format, va_list args) {
    char line[1024];
    std::vsnprintf(line, sizeof line, format, args);
    return line;
  }
  static std::string Oneline(const String& s) {
    std::string o = s.substr(0, 80);
    std::replace(o.begin(), o.end(), '\n', ' ');
    return o;
  }

  void Watch() {
    const std::int64_t hang = s_.hangSeconds * 1000LL;
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(250));
      // Answered as soon as the event loop turns, in whatever loop it turns.
      QCoreApplication::postEvent(answerer_, new QEvent(QEvent::User));
      const std::int64_t now = NowMs();
      const std::int64_t quiet = now - beat_.load();
      const std::int64_t stalled = now - progress_.load();
      const std::int64_t unshown = now - shown_.load();
      if (quiet > hang) {
        Fail("the program did not turn its event loop for %lld s", static_cast<long long>(quiet / 1000));
      } else if (stalled > hang && unshown > hang) {
        // A loop the hand could not end by letting go or pressing Escape:
        // the event loop turns, but nothing the user does gets through and
        // the program shows no progress.
        Fail("the random user made no progress for %lld s while the event loop turned and the program showed "
             "no progress (%d tries to let go)",
             static_cast<long long>(stalled / 1000), letGos_.load());
      } else if (stalled > 10 * hang) {
        // Working, by what it shows, but for far longer than any step of a
        // user's should wait, and deaf to letting go and Escape.
        Fail("the random user made no progress for %lld s while the program showed progress (%d tries to let go)",
             static_cast<long long>(stalled / 1000), letGos_.load());
      } else {
        continue;
      }
      std::fflush(nullptr);
      std::_Exit(97);
    }
  }

  // A program at work shows it: a progress bar of a showing window moves.
  void NoteShownProgress() {
    const std::int64_t now = NowMs();
    if (now - progressLooked_ < 200) return;
    progressLooked_ = now;
    std::uint64_t signature = 0;
    for (int i = 0; i < Screen->FormCount(); ++i)
      if (TForm* f = Screen->Forms(i); f->Showing()) ProgressSignature(f, signature);
    if (signature != progressSignature_) shown_ = now;
    progressSignature_ = signature;
  }

  static void ProgressSignature(TWinControl* parent, std::uint64_t& signature) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
      TControl* c = parent->Controls(i);
      if (!c->Showing()) continue;
      if (auto* bar = dynamic_cast<TProgressBar*>(c)) signature = signature * 1000003u + static_cast<unsigned>(bar->Position()) + 1;
      if (auto* w = dynamic_cast<TWinControl*>(c)) ProgressSignature(w, signature);
    }
  }

  static bool IsWorkWindow(TForm* f) {
    return SameText(f->Name(), "frmLoadingImages") || SameText(f->Name(), "frmStitchingProgress") ||
           SameText(f->Name(), "frmPointsSelectionProgress");
  }

  // A window showing work under way (pictures loading, a stitching run)
  // closes by itself after as many turns as the machine's load gives the
  // work, and may be gone before any turn meets it. So the user settles at
  // its opening whether to wait for it or to stop the work, drawing for every
  // opening alike, and stops it before the event loop turns again, while the
  // work cannot yet have told its end: neither the draw nor the outcome
  // depends on how long the work takes. Finishing, the user always stops it:
  // a run whose end asks a question that starts it again would otherwise
  // never let the program end.
  void MeetWorkWindow(TForm* form) {
    if (!started_up_ || phase_ == Phase::Done || !s_.verify.isEmpty()) {
      Log("  wait for %s", form->Name().c_str());
      return;
    }
    const bool finishing = phase_ == Phase::Finish;
    const bool stop = Chance(0.25) || finishing;
    TWindowFrameRyn* frame = FrameOf(form);
    TControl* close = frame ? frame->ButtonClose() : nullptr;
    TControl* cancel = finishing ? Showing<TControl>(form, "ButtonCancel") : nullptr;
    TControl* by = cancel ? cancel : close;
    if (!stop || !by || !by->Showing()) {
      Log("  wait for %s", form->Name().c_str());
      return;
    }
    Log("#%d %s %s at once through %s", count_, finishing ? "stop" : "close", form->Name().c_str(),
        cancel ? cancel->Name().c_str() : "its frame");
    ClickBeforeTheLoopTurns(by);
  }

  // A window manager places a window shown, and answers a window moved or
  // resized, in its own time, and what the window holds is laid out anew
  // when it does. The next step waits until the showing windows have kept
  // their places for a while and a window just shown has been put on the
  // screen, so that it meets the same layout whatever the machine's load. A
  // window may stay off the screen (minimized) and windows may keep
  // changing: they are met as they are after a while.
  bool WindowsSettled() {
    const std::int64_t now = NowMs();
    std::uint64_t signature = 0;
    bool arriving = false;
    std::vector<std::pair<QPointer<QWidget>, std::int64_t>> shown;
    for (int i = 0; i < Screen->FormCount(); ++i) {
      TForm* f = Screen->Forms(i);
      if (!f->Showing()) continue;
      QWidget* w = WidgetOf(f);
      const QRect g = w->geometry();
      for (const int v : {i, g.x(), g.y(), g.width(), g.height()})
        signature = signature * 1000003u + static_cast<std::uint64_t>(static_cast<std::uint32_t>(v));
      std::int64_t since = now;
      for (const auto& [window, at] : shownSince_)
        if (window == w) since = at;
      shown.emplace_back(w, since);
      if (QWindow* h = w->windowHandle(); h && !h->isExposed() && now - since < 1000) arriving = true;
    }
    shownSince_ = std::move(shown);
    if (signature != layoutSignature_) {
      layoutSignature_ = signature;
      layoutChanged_ = now;
    }
    if (settling_ == 0) settling_ = now;
    const bool settled = (now - layoutChanged_ >= 200 && !arriving) || now - settling_ >= 3000;
    if (settled) settling_ = 0;
    return settled;
  }

  // The start's windows are made, shown and gone again: the main window
  // shows, no splash does, and the start timers have fired.
  static bool StartSettled() {
    TForm* main = Application->MainForm();
    if (!main || !main->Showing()) return false;
    for (int i = 0; i < Screen->FormCount(); ++i) {
      TForm* f = Screen->Forms(i);
      if (f->Showing() && QString::fromStdString(f->Name()).contains("splash", Qt::CaseInsensitive)) return false;
      for (int j = 0; j < f->ComponentCount(); ++j)
        if (auto* t = dynamic_cast<TTimer*>(f->Components(j));
            t && t->Enabled() && (SameText(t->Name(), "TimerSplash") || SameText(t->Name(), "StartTimer")))
          return false;
    }
    return true;
  }

  // --- choosing -------------------------------------------------------------
  static QStringList Patterns(TOpenDialog& d) {
    // "Text|*.a;*.b|Text|*.c": the patterns of the chosen (first) filter.
    const QStringList parts = QString::fromStdString(d.Filter()).split('|');
    const int index = std::max(1, d.FilterIndex());
    QStringList out;
    if (parts.size() >= 2 * index)
      for (QString p : parts[2 * index - 1].split(QRegularExpression("[;, ]+"), Qt::SkipEmptyParts))
        if (p != "*.*" && p != "*") out << p.trimmed();
    return out;
  }

  static bool Choose(TOpenDialog& d, const QStringList& files) {
    d.Files()->Clear();
    for (const QString& f : files) d.Files()->Add(f.toStdString());
    d.SetFileName(files.front().toStdString());
    return true;
  }

  TForm* InnermostModal() {
    while (!modalForms_.empty()) {
      if (modals_.back() && modalForms_.back()->Modal() && modalForms_.back()->Showing()) return modalForms_.back();
      modals_.pop_back();
      modalForms_.pop_back();
    }
    return nullptr;
  }

  TForm* ChooseForm() {
    if (TForm* m = InnermostModal()) return m;
    std::vector<TForm*> forms;
    std::vector<double> weights;
    for (int i = 0; i < Screen->FormCount(); ++i) {
      TForm* f = Screen->Forms(i);
      if (!f->Showing() || f->Width() < 8 || f->Height() < 8) continue;
      forms.push_back(f);
      weights.push_back(f == Application->MainForm() ? 3.0 : 1.0);
    }
    if (forms.empty()) return nullptr;
    return forms[std::discrete_distribution<int>(weights.begin(), weights.end())(random_)];
  }

  static void Collect(TWinControl* parent, std::vector<TControl*>& out) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
      TControl* c = parent->Controls(i);
      if (!c->Showing() || !c->Enabled() || c->Width() < 3 || c->Height() < 3) continue;
      out.push_back(c);
      if (auto* w = dynamic_cast<TWinControl*>(c)) Collect(w, out);
    }
  }

  static bool IsWorkArea(TControl* c) {
    return dynamic_cast<TOpenGLControl*>(c) || (dynamic_cast<TPanel*>(c) && c->Width() * c->Height() > 200 * 150);
  }

  // Quitting and minimizing end a run's use of the program early: a user
  // does them now and then, not as often as any other button.
  static bool EndsTheSession(TControl* c) {
    for (TControl* p = c->Parent(); p; p = p->Parent())
      if (auto* frame = dynamic_cast<TWindowFrameRyn*>(p)) {
        TControl* form = frame;
        while (form->Parent()) form = form->Parent();
        return form == Application->MainForm() && (c == frame->ButtonClose() || c == frame->ButtonMinimize());
      }
    return false;
  }

  static double Weight(TControl* c) {
    if (EndsTheSession(c)) return 0.02;
    if (IsWorkArea(c)) return 4;
    if (dynamic_cast<TEdit*>(c) || dynamic_cast<TCheckBox*>(c) || dynamic_cast<TTrackBar*>(c)) return 2;
    if (dynamic_cast<TImage*>(c)) return 2.5;  // the skinned buttons are pictures
    if (dynamic_cast<TLabel*>(c)) return 0.3;
    return 1;
  }

  // --- events ---------------------------------------------------------------
  struct Aim {
    QPointer<QWidget> widget;
    QPointer<QWindow> window;
    QPoint at;  // in the window
  };

  bool AimAt(TControl* c, TPoint p, Aim& aim) {
    QWidget* w = WidgetOf(c);
    if (!w || !w->isVisible() || !w->window()->windowHandle()) return false;
    aim.widget = w;
    aim.window = w->window()->windowHandle();
    aim.at = w->mapTo(w->window(), QPoint(p.X, p.Y));
    return true;
  }

  TPoint Inside(TControl* c) { return {Between(0, c->Width() - 1), Between(0, c->Height() - 1)}; }

  void Enter(QWindow* window, QPoint at) {
    if (window == lastWindow_) return;
    if (lastWindow_) {
      QEvent leave(QEvent::Leave);
      QCoreApplication::sendEvent(lastWindow_, &leave);
    }
    QEnterEvent enter(at, at, window->mapToGlobal(at));
    QCoreApplication::sendEvent(window, &enter);
    lastWindow_ = window;
  }

  static Qt::KeyboardModifiers RandomModifiers(std::mt19937_64& r) {
    const unsigned v = r() % 10;
    return v == 0 ? Qt::ShiftModifier : v == 1 ? Qt::ControlModifier : Qt::NoModifier;
  }

  void Pause(int ms) {
    // Real hands are not instant: the window system answers meanwhile. The
    // program's timers wait while a button is held or the hand is near a
    // work area's edge (see Send).
    QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents;
    if (QTestPrivate::qtestMouseButtons != Qt::NoButton || (resting_ && NearAWorkAreasEdge(*resting_)))
      flags |= QEventLoop::X11ExcludeTimers;
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) {
      beat_ = NowMs();
      QCoreApplication::processEvents(flags, 5);
    }
  }

  void SendKey(QWidget* target, int key, Qt::KeyboardModifiers m, const char* name) {
    TControl* c = ControlOfWidget(target);
    const String to = c ? Describe(c) : String(target->metaObject()->className());
    Log("#%d key %s%s%s to %s", count_, (m & Qt::ControlModifier) ? "Ctrl+" : "", (m & Qt::ShiftModifier) ? "Shift+" : "",
        name, to.c_str());
    Acted();
    QTest::keyClick(target, static_cast<Qt::Key>(key), m);
  }

  void RandomKey(TControl* near) {
    static const struct {
      int key;
      const char* name;
    } keys[] = {{Qt::Key_Left, "Left"},     {Qt::Key_Right, "Right"}, {Qt::Key_Up, "Up"},         {Qt::Key_Down, "Down"},
                {Qt::Key_Delete, "Delete"}, {Qt::Key_Escape, "Esc"},  {Qt::Key_Return, "Enter"},  {Qt::Key_Tab, "Tab"},
                {Qt::Key_Backspace, "Bksp"}, {Qt::Key_PageUp, "PgUp"}, {Qt::Key_PageDown, "PgDn"}, {Qt::Key_C, "C"},
                {Qt::Key_V, "V"},           {Qt::Key_X, "X"},         {Qt::Key_Z, "Z"},           {Qt::Key_A, "A"},
                {Qt::Key_Plus, "+"},        {Qt::Key_Minus, "-"},     {Qt::Key_Space, "Space"},   {Qt::Key_1, "1"}};
    const auto& k = keys[Between(0, static_cast<int>(std::size(keys)) - 1)];
    // The keyboard's place in the window aimed at; which window is active
    // the window system settles in its own time.
    QWidget* target = Chance(0.5) ? FocusIn(near) : nullptr;
    if (!target) target = WidgetOf(near);
    if (!target || !target->isVisible()) return;
    const Qt::KeyboardModifiers m = RandomModifiers(random_);
    // Quitting by key is left to the end of the run.
    if (m == Qt::AltModifier) return;
    SendKey(target, k.key, m, k.name);
  }

  void TypeText(TControl* c) {
    static const char alphabet[] = "0123456789.,-eE ab";
    std::string text;
    const int n = Between(1, 6);
    for (int i = 0; i < n; ++i) text += alphabet[Between(0, static_cast<int>(sizeof alphabet) - 2)];
    QWidget* w = WidgetOf(c);
    if (!w) return;
    Log("#%d type \"%s\" into %s", count_, text.c_str(), c->Name().c_str());
    Acted();
    QTest::keyClicks(w, QString::fromStdString(text));
  }

  // --- the hand ---------------------------------------------------------------
  // Every event goes through these, so the hand knows when it last acted and
  // which button it holds where.
  void Acted() { lastAction_ = NowMs(); }
  void Press(QWindow* w, Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint at) {
    Acted();
    NoteKeyboardPlace(w, at);
    held_ = {QPointer<QWindow>(w), b, at};
    Send(QTest::MousePress, w, b, m, at);
  }
  void MoveHeld(QWindow* w, QPoint to) {
    Acted();
    held_.at = to;
    Send(QTest::MouseMove, w, Qt::NoButton, {}, to);
  }
  void Release(QWindow* w, Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint at) {
    Acted();
    held_ = {};
    Send(QTest::MouseRelease, w, b, m, at);
  }

  // The programs act on timers of their own while a button is held (a
  // scroll bar pages, a press becomes a press-and-hold) and while the
  // pointer lies near a work area's edge (the plan scrolls under a drag, a
  // sketch waiting for its second click, furniture carried there), as often
  // as the timer ticks meanwhile: the wall-clock time the hand spends, which
  // differs from run to run. So no timer of the program's ticks while the
  // hand holds a button or is in such a band: its events then turn the event
  // loop without them, and once a gesture ends in a band the hand moves off
  // the program's windows before the loop turns again. The band is wider
  // than the programs' own (50 pixels), and counts wherever the pointer lies
  // over a work area's place, whatever window is on top: the programs read
  // the pointer's place on the screen.
  static constexpr int kEdgeBand = 64;

  static bool NearAWorkAreasEdge(QPoint global) {
    for (int i = 0; i < Screen->FormCount(); ++i)
      if (TForm* f = Screen->Forms(i); f->Showing() && NearAWorkAreasEdge(f, global)) return true;
    return false;
  }
  static bool NearAWorkAreasEdge(TWinControl* parent, QPoint global) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
      TControl* c = parent->Controls(i);
      if (!c->Showing()) continue;
      if (QWidget* w = IsWorkArea(c) ? WidgetOf(c) : nullptr) {
        const QRect area(w->mapToGlobal(QPoint(0, 0)), w->size());
        if (area.contains(global) && !area.adjusted(kEdgeBand, kEdgeBand, -kEdgeBand, -kEdgeBand).contains(global))
          return true;
      }
      if (auto* inner = dynamic_cast<TWinControl*>(c); inner && NearAWorkAreasEdge(inner, global)) return true;
    }
    return false;
  }

  // One mouse event of the hand's, as the toolkit's test input sends it;
  // with a button held or in a work area's edge band the loop then turns
  // without the program's timers, and a gesture that ends in a band leaves
  // it at once.
  void Send(QTest::MouseAction action, QWindow* w, Qt::MouseButton b, Qt::KeyboardModifiers m, QPoint at) {
    if (!w) return;
    const QPoint global = w->mapToGlobal(at);
    resting_ = global;
    const bool outer = gesture_;
    gesture_ = true;
    const bool holds = action == QTest::MousePress ||
                       (action == QTest::MouseMove && QTestPrivate::qtestMouseButtons != Qt::NoButton);
    if (!holds && !NearAWorkAreasEdge(global)) {
      QTest::mouseEvent(action, w, b, m, at);
      gesture_ = outer;
      return;
    }
    QPointer<QWindow> window(w);
    const auto deliver = [&](QEvent::Type type, Qt::MouseButton button) {
      if (window) qt_handleMouseEvent(window, at, global, QTestPrivate::qtestMouseButtons, button, type, m,
                                      QTest::lastMouseTimestamp);
    };
    QTest::lastMouseTimestamp += 1;
    if (action == QTest::MouseDClick) {
      QTestPrivate::qtestMouseButtons.setFlag(b, true);
      deliver(QEvent::MouseButtonPress, b);
      QTestPrivate::qtestMouseButtons.setFlag(b, false);
      deliver(QEvent::MouseButtonRelease, b);
    }
    if (action == QTest::MouseDClick || action == QTest::MousePress || action == QTest::MouseClick) {
      QTestPrivate::qtestMouseButtons.setFlag(b, true);
      deliver(QEvent::MouseButtonPress, b);
    }
    if (action == QTest::MouseDClick || action == QTest::MouseRelease || action == QTest::MouseClick) {
      QTestPrivate::qtestMouseButtons.setFlag(b, false);
      deliver(QEvent::MouseButtonRelease, b);
      // No double click made of two clicks of the hand's.
      QTest::lastMouseTimestamp += QTest::mouseDoubleClickInterval;
    }
    if (action == QTest::MouseMove) deliver(QEvent::MouseMove, Qt::NoButton);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::X11ExcludeTimers);
    gesture_ = outer;
    if (action != QTest::MouseMove && action != QTest::MousePress) LeaveTheEdges();
  }

  // With no button held, a hand resting in a work area's edge band moves off
  // the program's windows, to the window it last acted in or the modal one
  // that now holds the input. Not while an event of the hand's waits in a
  // loop it opened: the rest of its gesture (a double click's second click)
  // comes from where it was.
  void LeaveTheEdges() {
    if (gesture_ || held_.window || QTestPrivate::qtestMouseButtons != Qt::NoButton || !resting_) return;
    if (!NearAWorkAreasEdge(*resting_)) return;
    QWindow* w = QGuiApplication::modalWindow();
    if (!w) w = lastWindow_;
    if (!w) return;
    const QPoint away = w->mapFromGlobal(kAway);
    Enter(w, away);
    resting_ = kAway;
    QTest::mouseMove(w, away);
  }
  // Off every window and screen.
  static constexpr QPoint kAway{-10000, -10000};

  // The step under way waits in a loop it did not open as a window. Only a
  // loop of the toolkit's is the hand's to end: a menu or list left open
  // closes, a dialog of the toolkit's own gets Escape, and a drag and drop
  // (selected text dragged in a read-only memo, say) ends at the release its
  // loop waits for, or at Escape once the hand holds nothing. Each try acts
  // once; the next waits its turn again, so a second drag in the same
  // gesture is let go as the first was. Anything else is the program's own
  // work: the hand waits for it as long as it takes, which differs from run
  // to run, so it neither acts nor writes a line then.
  void LetGo() {
    lookedForLoop_ = NowMs();
    if (QWidget* popup = QApplication::activePopupWidget()) {
      ++letGos_;
      Acted();
      Log("  close the %s left open", popup->metaObject()->className());
      popup->close();
      return;
    }
    if (QWidget* dialog = QApplication::activeModalWidget(); dialog && !ControlOfWidget(dialog)) {
      ++letGos_;
      Acted();
      Log("  press Esc in the %s left open", dialog->metaObject()->className());
      QTest::keyClick(dialog, Qt::Key_Escape);
      return;
    }
    QWindow* w = held_.window ? held_.window.data() : lastWindow_.data();
    if (!w || !DragUnderWay()) return;
    ++letGos_;
    Acted();
    if (held_.window) {
      Log("  let go at %d,%d inside a drag of the toolkit's", held_.at.x(), held_.at.y());
      Release(w, held_.button, {}, held_.at);
    } else {
      Log("  press Esc inside a drag of the toolkit's");
      QTest::keyClick(w, Qt::Key_Escape);
    }
  }

  // The toolkit's drag and drop runs a loop of its own for as long as its
  // drag object lives; the toolkit's widgets give that object the widget
  // the drag starts from.
  static bool DragUnderWay() {
    for (QWidget* w : QApplication::allWidgets())
      if (w->findChild<QDrag*>(QString(), Qt::FindDirectChildrenOnly)) return true;
    return false;
  }

  // The control a point of a window lies on, which a press there reaches:
  // the topmost, which need not be the one aimed at (a title bar's picture
  // lies under its frame buttons, a message box's panels of buttons share
  // one place). The window itself where no child lies.
  static TControl* ControlAt(const Aim& a) {
    if (!a.widget) return nullptr;
    QWidget* top = a.widget->window();
    QWidget* under = top->childAt(a.at);
    for (QWidget* w = under ? under : top; w; w = w->parentWidget())
      if (TControl* c = ControlOfWidget(w)) return c;
    return nullptr;
  }

  void Mouse(TControl* c) {
    Aim a;
    if (!AimAt(c, Inside(c), a)) return;
    // A point of another control that lies on a button ending the session
    // would give that button the other control's weight: another point.
    for (int tries = 0; tries < 4; ++tries) {
      TControl* hit = ControlAt(a);
      if (!hit || hit == c || EndsTheSession(c) || !EndsTheSession(hit)) break;
      if (tries == 3 || !AimAt(c, Inside(c), a)) return;
    }
    const String aimed = Describe(c);
    const int roll = Between(0, 99);
    const bool work = IsWorkArea(c);
    Enter(a.window, a.at);
    Acted();
    Send(QTest::MouseMove, a.window, Qt::NoButton, {}, a.at);
    if (!a.window) return;
    // A finding's last events name what was pressed, wherever the hand
    // arrived; the wheel goes to the control aimed at itself.
    TControl* reached = ControlAt(a);
    const String where = reached ? Describe(reached) : aimed;
    if (roll < (work ? 35 : 70)) {
      const Qt::MouseButton b = Chance(0.08) ? Qt::RightButton : Qt::LeftButton;
      const Qt::KeyboardModifiers m = RandomModifiers(random_);
      Log("#%d %sclick %s at %d,%d", count_, b == Qt::RightButton ? "right " : "", where.c_str(), a.at.x(), a.at.y());
      Press(a.window, b, m, a.at);
      if (a.window) Release(a.window, b, m, a.at);
      // A click on the plan selects what lies there; the keys that act on a
      // selection come right after it, as a user's hand goes to them.
      if (work && b == Qt::LeftButton && Chance(0.35)) KeyAfterSelection(c);
    } else if (roll < (work ? 50 : 80)) {
      Log("#%d double click %s at %d,%d", count_, where.c_str(), a.at.x(), a.at.y());
      Acted();
      NoteKeyboardPlace(a.window, a.at);
      Send(QTest::MouseDClick, a.window, Qt::LeftButton, {}, a.at);
    } else if (roll < (work ? 85 : 92)) {
      const Qt::MouseButton b = Chance(0.1) ? Qt::RightButton : Qt::LeftButton;
      const int steps = Between(2, 8);
      Log("#%d drag %s from %d,%d in %d steps", count_, where.c_str(), a.at.x(), a.at.y(), steps);
      Drag(a.window, b, a.at, steps, 60, false);
    } else {
      const int delta = Chance(0.5) ? 120 : -120;
      Log("#%d wheel %d on %s", count_, delta, aimed.c_str());
      if (!a.widget) return;
      const QPoint local = a.widget->mapFrom(a.widget->window(), a.at);
      QWheelEvent e(QPointF(local), QPointF(a.widget->mapToGlobal(local)), QPoint(), QPoint(0, delta), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
      Acted();
      QApplication::sendEvent(a.widget, &e);
      LeaveTheEdges();
    }
  }

  // Press, steps of up to `reach` pixels each way, release. Inside the
  // window unless `leave`: a window's grip is dragged past its edge to grow it.
  void Drag(QPointer<QWindow> window, Qt::MouseButton b, QPoint from, int steps, int reach, bool leave) {
    QPoint to = from;
    Press(window, b, {}, from);
    for (int i = 0; i < steps && window; ++i) {
      to += QPoint(Between(-reach, reach), Between(-reach, reach));
      if (!leave) {
        to.setX(std::clamp(to.x(), 0, window->width() - 1));
        to.setY(std::clamp(to.y(), 0, window->height() - 1));
      }
      MoveHeld(window, to);
      Pause(Between(0, 40));
    }
    if (window) {
      Log("  released at %d,%d", to.x(), to.y());
      Release(window, b, {}, to);
    }
  }

  // The widget with the keyboard in the window of `near`, as the hand's own
  // clicks there left it; none before the first click there that gave it to
  // a widget.
  QWidget* FocusIn(TControl* near) {
    QWidget* w = WidgetOf(near);
    if (!w) return nullptr;
    for (const auto& [window, place] : keyboardPlaces_)
      if (window == w->window()) return place && place->isVisible() && place->window() == window ? place.data() : nullptr;
    return nullptr;
  }

  // A press gives the keyboard to the first widget, from the point outwards,
  // that takes it on a click, as the toolkit does; the hand keeps its own
  // record of that. The toolkit's focus is no record to go by: a window
  // manager activating a window just opened may move it at any moment, and
  // a key would then go elsewhere in one run than in another.
  void NoteKeyboardPlace(QWindow* window, QPoint at) {
    QWidget* top = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
      if (t->windowHandle() == window) top = t;
    if (!top) return;
    QWidget* under = top->childAt(at);
    for (QWidget* w = under ? under : top; w; w = w->parentWidget()) {
      if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus)) {
        std::erase_if(keyboardPlaces_, [top](const auto& p) { return !p.first || p.first == top; });
        keyboardPlaces_.emplace_back(top, w);
        return;
      }
      if (w->isWindow()) return;
    }
  }

  void KeyAfterSelection(TControl* near) {
    static const struct {
      int key;
      Qt::KeyboardModifiers modifiers;
      const char* name;
    } keys[] = {{Qt::Key_C, Qt::ControlModifier, "C"}, {Qt::Key_V, Qt::ControlModifier, "V"},
                {Qt::Key_Delete, Qt::NoModifier, "Delete"}, {Qt::Key_Left, Qt::NoModifier, "Left"},
                {Qt::Key_Right, Qt::NoModifier, "Right"}, {Qt::Key_Up, Qt::NoModifier, "Up"},
                {Qt::Key_Down, Qt::NoModifier, "Down"}, {Qt::Key_Plus, Qt::NoModifier, "+"},
                {Qt::Key_Minus, Qt::NoModifier, "-"}, {Qt::Key_0, Qt::NoModifier, "0"}};
    const auto& k = keys[Between(0, static_cast<int>(std::size(keys)) - 1)];
    // Wherever the keyboard is now: the click may have given it to a panel.
    QWidget* target = FocusIn(near);
    if (!target) target = WidgetOf(near);
    if (!target || !target->isVisible()) return;
    SendKey(target, k.key, k.modifiers, k.name);
  }

  // Now and then a window is resized by its frame: the corner grip or an
  // edge, dragged in or out past the window's edge.
  bool ResizeByGrip(TForm* form) {
    TWindowFrameRyn* frame = FrameOf(form);
    if (!frame || !frame->ResizeableRyn()) return false;
    static const int grips[] = {6, 4, 7, 5, 3};  // bottom right corner first, then edges
    const int picture = grips[Between(0, Chance(0.6) ? 0 : 4)];
    TImage* grip = frame->FrameImage(picture);
    if (!grip || !grip->Showing() || grip->Width() < 2 || grip->Height() < 2) return false;
    Aim a;
    if (!AimAt(grip, {grip->Width() / 2, grip->Height() / 2}, a)) return false;
    const int steps = Between(3, 8);
    Log("#%d resize %s by frame picture %d from %d,%d in %d steps", count_, form->Name().c_str(), picture, a.at.x(),
        a.at.y(), steps);
    Enter(a.window, a.at);
    Acted();
    Send(QTest::MouseMove, a.window, Qt::NoButton, {}, a.at);
    Drag(a.window, Qt::LeftButton, a.at, steps, 80, true);
    return true;
  }

  static TWindowFrameRyn* FrameOf(TWinControl* parent) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
      TControl* c = parent->Controls(i);
      if (auto* frame = dynamic_cast<TWindowFrameRyn*>(c)) return frame;
      if (auto* w = dynamic_cast<TWinControl*>(c))
        if (TWindowFrameRyn* inner = FrameOf(w)) return inner;
    }
    return nullptr;
  }

  static String Describe(TControl* c) {
    TControl* top = c;
    while (top->Parent()) top = top->Parent();
    return top->Name() + "." + c->Name() + "(" + c->ClassName() + ")";
  }

  // Answers the innermost modal window the way a user who has seen enough would.
  void AnswerModal(TForm* m) {
    std::vector<TControl*> controls;
    // A button first; a window whose buttons did not end it is closed.
    if (++answerTries_ <= 3) Collect(m, controls);
    const char* wanted[] = {"Cancel", "No", "Close", "Ok", "Yes", "Exit"};
    for (const char* w : wanted)
      for (TControl* c : controls)
        if (QString::fromStdString(c->Name()).contains(w, Qt::CaseInsensitive) && !dynamic_cast<TLabel*>(c) &&
            !dynamic_cast<TPanel*>(c)) {
          Aim a;
          if (!AimAt(c, {c->Width() / 2, c->Height() / 2}, a)) continue;
          ClickAt(a, c, [this, m](const String& pressed) {
            Log("#%d answer %s with %s", count_, m->Name().c_str(), pressed.c_str());
          });
          return;
        }
    Log("#%d close %s", count_, m->Name().c_str());
    m->SetModalResult(mrCancel);
  }

  void Step() {
    if (!s_.verify.isEmpty()) {
      Verify();
      return;
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - started_).count();
    if (phase_ == Phase::Random && (count_ >= s_.events || elapsed >= s_.seconds)) {
      Log("random events done: %d in %.1f s", count_, elapsed);
      phase_ = Phase::Finish;
    }
    if (phase_ == Phase::Random) {
      Random();
    } else if (phase_ == Phase::Finish) {
      Finish();
    }
  }

  void Random() {
    TForm* form = ChooseForm();
    if (!form) return;
    ++count_;
    if (Reopening() || SavingEveryFormat()) return;
    TForm* modal = InnermostModal();
    if (modal == form && ChooseFullSize(form)) return;
    if (modal == form && ++modalEvents_ > 25 && Chance(0.3)) {
      AnswerModal(form);
      return;
    }
    if (Chance(0.04) && ResizeByGrip(form)) return;
    if (!modal && Chance(0.015) && StartReopening()) return;
    if (!modal && Chance(0.15) && StartSavingEveryFormat()) return;
    std::vector<TControl*> controls;
    Collect(form, controls);
    if (controls.empty()) {
      Log("#%d nothing to click on %s", count_, form->Name().c_str());
      return;
    }
    std::vector<double> weights;
    for (TControl* c : controls) weights.push_back(Weight(c));
    TControl* c = controls[std::discrete_distribution<int>(weights.begin(), weights.end())(random_)];
    if (dynamic_cast<TEdit*>(c) && Chance(0.5)) {
      QPointer<QWidget> alive(WidgetOf(c));
      Mouse(c);
      if (alive && alive->isVisible()) TypeText(c);
    } else if (Chance(0.15)) {
      RandomKey(c);
    } else {
      Mouse(c);
    }
  }

  // --- what users met ------------------------------------------------------------
  static TForm* FormNamed(const char* name) {
    for (int i = 0; i < Screen->FormCount(); ++i)
      if (SameText(Screen->Forms(i)->Name(), name)) return Screen->Forms(i);
    return nullptr;
  }

  template <class T>
  static T* Showing(TComponent* root, const char* name) {
    auto* c = root ? dynamic_cast<T*>(vclFind(root, name)) : nullptr;
    return c && c->Showing() && c->Enabled() ? c : nullptr;
  }

  // A choice in a list by the keys a user would press on it.
  void ChooseItem(TComboBox* combo, int index) {
    QWidget* w = WidgetOf(combo);
    if (!w) return;
    Log("#%d choose item %d of %s by keys", count_, index, Describe(combo).c_str());
    Acted();
    QTest::keyClick(w, Qt::Key_Home);
    for (int i = 0; i < index && w; ++i) QTest::keyClick(w, Qt::Key_Down);
  }

  // The resize window offers 100%: full-size pictures, half the time.
  bool ChooseFullSize(TForm* modal) {
    if (!SameText(modal->Name(), "frmResize") || modalEvents_ > 0 || !Chance(0.5)) return false;
    auto* sizes = Showing<TComboBox>(modal, "ComboBoxResize");
    auto* ok = Showing<TControl>(modal, "ButtonOk");
    if (!sizes || !ok) return false;
    ++modalEvents_;
    ChooseItem(sizes, 0);
    ClickCentre(ok, [this, modal](const String& pressed) {
      Log("#%d answer %s with %s", count_, modal->Name().c_str(), pressed.c_str());
    });
    return true;
  }

  // Saves in every format the save window offers, one after another into
  // the run's folder, coming back through the crop window after each (and
  // going from it to the save window first).
  bool StartSavingEveryFormat() {
    TForm* window = FormNamed("frmSavePanorama");
    TForm* crop = FormNamed("frmCrop");
    auto* formats = window ? dynamic_cast<TComboBox*>(vclFind(window, "ComboBoxFormat")) : nullptr;
    if (!formats || !((window->Showing() && formats->Showing()) || (crop && crop->Showing()))) return false;
    burst_.formats.clear();
    // Before its first showing the list is empty: the four formats at most.
    const int count = window->Showing() ? formats->Items()->Count() : 4;
    for (int i = 0; i < count; ++i) burst_.formats.push_back(i);
    if (burst_.formats.empty()) return false;
    std::shuffle(burst_.formats.begin(), burst_.formats.end(), random_);
    burst_.steps = 0;
    Log("#%d save in each of %d formats", count_, static_cast<int>(burst_.formats.size()));
    return SavingEveryFormat();
  }

  bool SavingEveryFormat() {
    if (burst_.formats.empty()) return false;
    // A question or a failure on the way is the random user's to answer.
    if (InnermostModal()) return false;
    TForm* window = FormNamed("frmSavePanorama");
    TForm* crop = FormNamed("frmCrop");
    if (++burst_.steps <= 20 && window && window->Showing()) {
      auto* formats = Showing<TComboBox>(window, "ComboBoxFormat");
      auto* save = Showing<TControl>(window, "ButtonNext");
      if (formats && save) {
        const int format = burst_.formats.back();
        burst_.formats.pop_back();
        if (format < formats->Items()->Count()) ChooseItem(formats, format);
        ClickCentre(
            save, [this](const String& pressed) { Log("#%d save through %s", count_, pressed.c_str()); }, Describe);
        return true;
      }
    } else if (burst_.steps <= 20 && crop && crop->Showing()) {
      if (auto* next = Showing<TControl>(crop, "ButtonNext")) {
        ClickCentre(
            next, [this](const String& pressed) { Log("#%d back to saving through %s", count_, pressed.c_str()); },
            Describe);
        return true;
      }
    }
    Log("  saving in each format ends with %d formats left", static_cast<int>(burst_.formats.size()));
    burst_.formats.clear();
    return false;
  }

  // Opens a sample plan or one the run saved, saves it under a new name
  // straight away and compares the bytes: a plan opened and saved again
  // unchanged must not change.
  bool StartReopening() {
    TForm* main = Application->MainForm();
    auto* open = Showing<TControl>(main, "ImageButtonOpen");
    if (!open || !Showing<TControl>(main, "ImageButtonSave")) return false;
    QStringList plans;
    QStringList folders = s_.files;
    folders << s_.out;
    for (const QString& folder : folders)
      for (const QFileInfo& fi : QDir(folder).entryInfoList({"*.rsm"}, QDir::Files, QDir::Name))
        plans << fi.absoluteFilePath();
    if (plans.isEmpty()) return false;
    reopen_.stage = 1;
    reopen_.source = plans[Between(0, plans.size() - 1)];
    reopen_.target = QDir(s_.out).filePath(QString("reopened-%1.rsm").arg(++reopens_));
    forcedOpen_ = reopen_.source;
    Log("#%d open %s to save it again", count_, reopen_.source.toLocal8Bit().constData());
    ClickCentre(open);
    return true;
  }

  bool Reopening() {
    if (reopen_.stage == 0) return false;
    const QByteArray source = reopen_.source.toLocal8Bit();
    if (TForm* m = InnermostModal()) {
      // The way to the file: changes are dropped, notices answered.
      if (SameText(m->Name(), "frmOpenFileError")) {
        Fail("%s does not open again", source.constData());
        reopen_.stage = 0;
      }
      if (auto* drop = Showing<TControl>(m, "BtnNoSave")) {
        ClickCentre(drop, [this, m](const String& pressed) {
          Log("#%d answer %s with %s", count_, m->Name().c_str(), pressed.c_str());
        });
      } else {
        AnswerModal(m);
      }
      return true;
    }
    TForm* main = Application->MainForm();
    if (reopen_.stage == 1) {
      auto* save = Showing<TControl>(main, "ImageButtonSave");
      // An open that never reached its dialog opened nothing.
      if (!forcedOpen_.isEmpty() || !save) {
        Log("  %s was not opened", source.constData());
        forcedOpen_.clear();
        reopen_.stage = 0;
        return false;
      }
      forcedSave_ = reopen_.target;
      Log("#%d save %s again as %s", count_, source.constData(), reopen_.target.toLocal8Bit().constData());
      ClickCentre(save);
      reopen_.stage = 2;
      return true;
    }
    reopen_.stage = 0;
    const bool saved = forcedSave_.isEmpty() && QFileInfo::exists(reopen_.target);
    forcedSave_.clear();
    if (!saved) {
      Log("  %s was not saved again", source.constData());
      return false;
    }
    QFile a(reopen_.source), b(reopen_.target);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.readAll() != b.readAll())
      Fail("%s opened and saved again unchanged gives other bytes (%s)", source.constData(),
           reopen_.target.toLocal8Bit().constData());
    else
      Log("  %s saved again to the same bytes", source.constData());
    return false;
  }

  // The end of a run: no modal window left, the document saved (roomsmith),
  // then the main window closed as its frame button does.
  void Finish() {
    if (++finishTurns_ > 400) {
      TForm* m = InnermostModal();
      Fail("the program could not be brought to an end in %d turns (%s)", finishTurns_ - 1,
           m ? ("modal window " + m->Name() + " still showing").c_str() : "no modal window showing");
      std::fflush(nullptr);
      std::_Exit(98);
    }
    if (TForm* m = InnermostModal()) {
      AnswerModal(m);
      return;
    }
    TForm* main = Application->MainForm();
    if (!main) return;
    if (!saved_) {
      saved_ = true;
      if (auto* save = dynamic_cast<TControl*>(vclFind(main, "ImageButtonSave")); save && save->Showing() && save->Enabled()) {
        forcedSave_ = QDir(s_.out).filePath("final.rsm");
        ClickCentre(save, [this](const String& pressed) { Log("#%d save through %s", count_, pressed.c_str()); });
        return;
      }
    }
    Log("END after %d events; closing %s", count_, main->Name().c_str());
    phase_ = Phase::Done;
    main->Close();
  }

  // Writes a click's log line, given the name of the control it reaches.
  using Telling = std::function<void(const String& pressed)>;
  using Naming = String (*)(TControl*);
  static String NameOf(TControl* c) { return c->Name(); }

  // A click at the centre of c, told first when `tell` is given; a control
  // that cannot be aimed at is told as it is and not clicked.
  void ClickCentre(TControl* c, const Telling& tell = {}, Naming name = NameOf) {
    Aim a;
    if (AimAt(c, {c->Width() / 2, c->Height() / 2}, a))
      ClickAt(a, c, tell, name);
    else if (tell)
      tell(name(c));
  }

  // The hand goes to the point and the click is told there, naming what it
  // reaches: the control aimed at only when none of ours lies there any more.
  void ClickAt(const Aim& a, TControl* aimed, const Telling& tell, Naming name = NameOf) {
    const String aimedName = name(aimed);
    Enter(a.window, a.at);
    Acted();
    Send(QTest::MouseMove, a.window, Qt::NoButton, {}, a.at);
    if (tell) {
      TControl* reached = ControlAt(a);
      tell(reached ? name(reached) : aimedName);
    }
    if (!a.window) return;
    NoteKeyboardPlace(a.window, a.at);
    Send(QTest::MouseClick, a.window, Qt::LeftButton, {}, a.at);
  }

  // A click at the centre of c with no turn of the event loop before it (a
  // move of the hand turns it): what is queued for the window meanwhile, the
  // end of its work, comes through only after the click.
  void ClickBeforeTheLoopTurns(TControl* c) {
    Aim a;
    if (!AimAt(c, {c->Width() / 2, c->Height() / 2}, a) || !a.window) return;
    Enter(a.window, a.at);
    Acted();
    NoteKeyboardPlace(a.window, a.at);
    Send(QTest::MouseClick, a.window, Qt::LeftButton, {}, a.at);
  }

  static TComponent* vclFind(TComponent* root, const String& name) {
    for (int i = 0; i < root->ComponentCount(); ++i) {
      TComponent* c = root->Components(i);
      if (SameText(c->Name(), name)) return c;
      if (TComponent* d = vclFind(c, name)) return d;
    }
    if (auto* w = dynamic_cast<TWinControl*>(root))
      for (int i = 0; i < w->ControlCount(); ++i)
        if (w->Controls(i)->Owner() != root)
          if (TComponent* d = vclFind(w->Controls(i), name)) return d;
    return nullptr;
  }

  // Reopening what a run saved: roomsmith opens the document and saves it
  // again under another name; the stitcher loads every picture of a folder.
  void Verify() {
    TForm* main = Application->MainForm();
    if (phase_ == Phase::Done || !main || !main->Showing()) return;
    if (TForm* m = InnermostModal()) {
      AnswerModal(m);
      return;
    }
    if (QFileInfo(s_.verify).isDir()) {
      int opened = 0;
      for (const QFileInfo& fi : QDir(s_.verify).entryInfoList({"*.jpg", "*.bmp", "*.psd"}, QDir::Files, QDir::Name)) {
        const QString why = OpensAsItsExtensionSays(fi);
        if (why.isEmpty()) {
          Log("reopened %s", fi.fileName().toLocal8Bit().constData());
          ++opened;
        } else {
          Fail("%s does not open as its extension says: %s", fi.fileName().toLocal8Bit().constData(),
               why.toLocal8Bit().constData());
        }
      }
      CheckCubeFaces(QDir(s_.verify));
      Log("END verify: %d pictures", opened);
      phase_ = Phase::Done;
      main->Close();
      return;
    }
    auto* open = dynamic_cast<TControl*>(vclFind(main, "ImageButtonOpen"));
    auto* save = dynamic_cast<TControl*>(vclFind(main, "ImageButtonSave"));
    if (!open || !save) {
      Fail("no Open or Save button to verify with");
      phase_ = Phase::Done;
      main->Close();
      return;
    }
    if (verifyStep_ == 0) {
      forcedOpen_ = s_.verify;
      Log("verify: open %s", s_.verify.toLocal8Bit().constData());
      ClickCentre(open);
      verifyStep_ = 1;
    } else if (verifyStep_ == 1) {
      forcedSave_ = QDir(s_.out).filePath("resaved.rsm");
      Log("verify: save again as %s", forcedSave_.toLocal8Bit().constData());
      ClickCentre(save);
      verifyStep_ = 2;
    } else {
      Log("END verify");
      phase_ = Phase::Done;
      main->Close();
    }
  }

  // --- what a save must be --------------------------------------------------------
  // Empty when the file is what its extension names and opens as such.
  static QString OpensAsItsExtensionSays(const QFileInfo& fi) {
    QFile file(fi.absoluteFilePath());
    if (!file.open(QIODevice::ReadOnly)) return "it cannot be read";
    const QByteArray bytes = file.readAll();
    const QString ext = fi.suffix().toLower();
    const QString path = fi.absoluteFilePath();
    try {
      if (ext == "jpg") {
        if (!bytes.startsWith("\xFF\xD8\xFF")) return "no JPEG stream" + Beginning(bytes);
        TSmartJPG_SIRyn picture;
        picture.LoadFromFile(path.toStdString());
        if (picture.Width() < 1 || picture.Height() < 1) return "an empty picture";
      } else if (ext == "bmp") {
        if (!bytes.startsWith("BM")) return "no bitmap" + Beginning(bytes);
        TSmartBMP_SIRyn picture;
        picture.LoadFromFile(path.toStdString());
        if (picture.Width() < 1 || picture.Height() < 1) return "an empty picture";
      } else if (ext == "psd") {
        return PhotoshopProblem(bytes);
      }
    } catch (const std::exception& e) {
      return e.what();
    }
    return {};
  }

  static QString Beginning(const QByteArray& bytes) {
    if (bytes.startsWith("BM")) return " (it begins as a bitmap)";
    if (bytes.startsWith("\xFF\xD8")) return " (it begins as a JPEG stream)";
    if (bytes.startsWith("8BPS")) return " (it begins as a Photoshop document)";
    return bytes.isEmpty() ? " (it is empty)" : "";
  }

  // The header and the three sections' lengths of a Photoshop document, and
  // room for the image data's compression word after them.
  static QString PhotoshopProblem(const QByteArray& b) {
    const auto u = [&b](qsizetype at, int n) {
      std::uint32_t v = 0;
      for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<std::uint8_t>(b[at + i]);
      return v;
    };
    if (b.size() < 26 || !b.startsWith("8BPS")) return "no Photoshop document" + Beginning(b);
    if (u(4, 2) != 1 || u(12, 2) < 1 || u(12, 2) > 56 || u(14, 4) < 1 || u(18, 4) < 1 || u(22, 2) != 8)
      return "its header is no Photoshop header";
    qsizetype at = 26;
    for (int section = 0; section < 3; ++section) {
      if (at + 4 > b.size()) return "it is cut off";
      at += 4 + static_cast<qsizetype>(u(at, 4));
    }
    if (at + 2 > b.size() || u(at, 2) > 1) return "it is cut off before its image data";
    return {};
  }

  // Cube faces come six at a time, square and of one size.
  void CheckCubeFaces(const QDir& folder) {
    static const char* faces[] = {"front_", "right_", "back_", "left_", "top_", "bottom_"};
    for (const QFileInfo& front : folder.entryInfoList({"front_*.bmp"}, QDir::Files)) {
      const QString name = front.fileName().mid(6);
      int side = -1;
      for (const char* face : faces) {
        const QString path = folder.filePath(face + name);
        TBitmap picture;
        try {
          picture.LoadFromFile(path.toStdString());
        } catch (const std::exception& e) {
          Fail("cube face %s does not open: %s", QFileInfo(path).fileName().toLocal8Bit().constData(), e.what());
          break;
        }
        if (side < 0) side = picture.Width();
        if (picture.Width() != side || picture.Height() != side)
          Fail("cube face %s is %dx%d among faces of %d", QFileInfo(path).fileName().toLocal8Bit().constData(),
               picture.Width(), picture.Height(), side);
      }
    }
  }

  Settings s_;
  std::mt19937_64 random_;
  std::FILE* log_ = nullptr;
  std::atomic<std::int64_t> beat_{0};
  std::atomic<std::int64_t> progress_{0};
  // When a showing progress bar last moved while a step waited.
  std::atomic<std::int64_t> shown_{0};
  std::int64_t progressLooked_ = 0;
  std::uint64_t progressSignature_ = 0;
  Answerer* answerer_ = nullptr;
  bool started_up_ = false;
  std::int64_t firstTurn_ = 0;
  std::atomic<int> letGos_{0};
  std::int64_t lastAction_ = 0;
  // The showing windows' places when last looked at, since when they have
  // kept them, and since when the next step has waited for them.
  std::uint64_t layoutSignature_ = 0;
  std::int64_t layoutChanged_ = 0;
  std::int64_t settling_ = 0;
  // Each showing window, with when it was first seen showing.
  std::vector<std::pair<QPointer<QWidget>, std::int64_t>> shownSince_;
  // When the hand last looked for a loop of the toolkit's and found none.
  std::int64_t lookedForLoop_ = 0;
  Clock::time_point started_;
  Phase phase_ = Phase::Random;
  bool busy_ = false;
  TForm* busyModal_ = nullptr;
  bool saved_ = false;
  int count_ = 0;
  int saves_ = 0;
  int modalEvents_ = 0;
  int finishTurns_ = 0;
  int answerTries_ = 0;
  int verifyStep_ = 0;
  // The files the next open and save dialogs choose, whatever else comes between.
  QString forcedOpen_;
  QString forcedSave_;
  // A plan opened and saved again unchanged, one step at a time (roomsmith):
  // stage 1 opened, 2 saved, then the bytes are compared.
  struct Reopen {
    int stage = 0;
    QString source, target;
  } reopen_;
  // Saving in every format one after another into one folder (stitcher):
  // the formats still to save.
  struct Burst {
    std::vector<int> formats;
    int steps = 0;
  } burst_;
  int reopens_ = 0;
  QPointer<QWindow> lastWindow_;
  // Where the hand's last mouse event put the pointer, on the screen.
  std::optional<QPoint> resting_;
  // An event of the hand's is being delivered (and may wait in a loop it opened).
  bool gesture_ = false;
  struct Held {
    QPointer<QWindow> window;
    Qt::MouseButton button = Qt::NoButton;
    QPoint at;
  } held_;
  std::vector<QPointer<QWidget>> modals_;
  std::vector<TForm*> modalForms_;
  // Window by window, the widget the hand's clicks left the keyboard with.
  std::vector<std::pair<QPointer<QWidget>, QPointer<QWidget>>> keyboardPlaces_;
};

// The update check must not look for a server off this machine: point it at
// a closed port on the loopback.
void KeepUpdateCheckLocal() {
  for (const auto& d : {ryn::updater::RoomsmithUpdateDescription(), ryn::updater::StitcherUpdateDescription()}) {
    ryn::settings::WriteValue(ryn::updater::FtpKey(d), "server", "127.0.0.1");
    ryn::settings::WriteValue(ryn::updater::FtpKey(d), "port", "9");
  }
}

void Start() {
  const QByteArray seed = qgetenv("RYN_EXERCISE_SEED");
  if (seed.isEmpty() || gExerciser) return;
  Settings s;
  s.seed = seed.toULongLong();
  if (qEnvironmentVariableIsSet("RYN_EXERCISE_EVENTS")) s.events = qEnvironmentVariableIntValue("RYN_EXERCISE_EVENTS");
  if (qEnvironmentVariableIsSet("RYN_EXERCISE_SECONDS")) s.seconds = qEnvironmentVariable("RYN_EXERCISE_SECONDS").toDouble();
  if (qEnvironmentVariableIsSet("RYN_EXERCISE_HANG")) s.hangSeconds = qEnvironmentVariableIntValue("RYN_EXERCISE_HANG");
  if (qEnvironmentVariableIsSet("RYN_EXERCISE_LETGO"))
    s.letGoSeconds = qEnvironmentVariable("RYN_EXERCISE_LETGO").toDouble();
  if (qEnvironmentVariableIsSet("RYN_EXERCISE_DELAY")) s.delayMs = qEnvironmentVariableIntValue("RYN_EXERCISE_DELAY");
  if (qEnvironmentVariableIsSet("RYN_EXERCISE_OUT")) s.out = qEnvironmentVariable("RYN_EXERCISE_OUT");
  s.files = qEnvironmentVariable("RYN_EXERCISE_FILES").split(':', Qt::SkipEmptyParts);
  s.verify = qEnvironmentVariable("RYN_EXERCISE_VERIFY");
  KeepUpdateCheckLocal();
  const int delay = s.delayMs;
  gExerciser = new Exerciser(std::move(s));
  // A user may quit at any time; a run that ends through main's return has
  // ended well as far as the exerciser can tell (the exit status says the rest).
  std::atexit([] { gExerciser->Exited(); });
  SetDialogService(gExerciser);
  SetModalHook([](TForm* f) { gExerciser->ModalOpened(f); });
  // The first turn waits for the program's first window.
  QTimer::singleShot(delay, qApp, [] {
    Application->OnException = [](TObject*, const std::exception& e) { gExerciser->Exception(e); };
    gExerciser->Tick();
  });
}

}  // namespace ryn::exerciser

static void StartExerciser() { ryn::exerciser::Start(); }
Q_COREAPP_STARTUP_FUNCTION(StartExerciser)
