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
//   RYN_EXERCISE_HANG     seconds without a turn of the event loop that count as
//                         a hang (default 60)
//   RYN_EXERCISE_VERIFY   a document to open and save again unchanged
//                         (roomsmith) or a folder whose pictures must load
//                         (stitcher); no random events then
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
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
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "controls/WindowFrameRyn.h"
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
  QString verify;
};

class Exerciser;
Exerciser* gExerciser = nullptr;

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

class Exerciser : public TDialogService {
 public:
  explicit Exerciser(Settings s) : s_(std::move(s)), random_(s_.seed) {
    QDir().mkpath(s_.out);
    const QString logPath = QDir(s_.out).filePath("exercise.log");
    log_ = std::fopen(logPath.toLocal8Bit().constData(), "w");
    Log("seed %llu events %d seconds %.0f", static_cast<unsigned long long>(s_.seed), s_.events, s_.seconds);
    beat_ = NowMs();
    started_ = Clock::now();
    std::thread([this] { Watch(); }).detach();
  }

  // --- the loop -------------------------------------------------------------
  void Tick() {
    beat_ = NowMs();
    // The next turn is its own timer, so a modal loop that an event opens
    // keeps the turns coming.
    QTimer::singleShot(phase_ == Phase::Random ? 15 : 60, qApp, [] { gExerciser->Tick(); });
    // A turn that opened a modal window waits inside its loop; the turns
    // go on there, aimed at that window, but never twice at the same level.
    TForm* modal = InnermostModal();
    if (busy_ && modal == busyModal_) return;
    const bool wasBusy = busy_;
    TForm* const wasModal = busyModal_;
    busy_ = true;
    busyModal_ = modal;
    try {
      Step();
    } catch (const std::exception& e) {
      Fail("exception from an event: %s", e.what());
    }
    busy_ = wasBusy;
    busyModal_ = wasModal;
  }

  // --- dialogs --------------------------------------------------------------
  bool ExecuteFileDialog(TOpenDialog& d) override {
    const bool save = d.IsSaveDialog();
    if (!forcedFile_.isEmpty()) {
      const QString f = forcedFile_;
      forcedFile_.clear();
      Log("  %s dialog \"%s\" -> %s", save ? "save" : "open", d.Title().c_str(), f.toLocal8Bit().constData());
      return Choose(d, {f});
    }
    if (phase_ != Phase::Random || Chance(0.15)) {
      Log("  %s dialog \"%s\" cancelled", save ? "save" : "open", d.Title().c_str());
      return false;
    }
    const QStringList patterns = Patterns(d);
    if (save) {
      QString ext = QString::fromStdString(d.DefaultExt());
      if (ext.isEmpty() && !patterns.isEmpty()) ext = patterns.front().mid(2);
      const QString f =
          QDir(s_.out).filePath(QString("saved-%1%2").arg(++saves_).arg(ext.isEmpty() ? "" : "." + ext));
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
    for (;;) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      const std::int64_t quiet = NowMs() - beat_.load();
      if (quiet > s_.hangSeconds * 1000LL) {
        Fail("the program did not turn its event loop for %lld s", static_cast<long long>(quiet / 1000));
        std::fflush(nullptr);
        std::_Exit(97);
      }
    }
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
    // Real hands are not instant: timers (auto-scroll, press-and-hold) get their turn.
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) {
      beat_ = NowMs();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
  }

  void SendKey(QWidget* target, int key, Qt::KeyboardModifiers m, const char* name) {
    TControl* c = ControlOfWidget(target);
    const String to = c ? Describe(c) : String(target->metaObject()->className());
    Log("#%d key %s%s%s to %s", count_, (m & Qt::ControlModifier) ? "Ctrl+" : "", (m & Qt::ShiftModifier) ? "Shift+" : "",
        name, to.c_str());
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
    QWidget* target = QApplication::focusWidget();
    if (!target || Chance(0.5)) target = WidgetOf(near);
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
    QTest::keyClicks(w, QString::fromStdString(text));
  }

  void Mouse(TControl* c) {
    Aim a;
    if (!AimAt(c, Inside(c), a)) return;
    const String where = Describe(c);
    const int roll = Between(0, 99);
    const bool work = IsWorkArea(c);
    Enter(a.window, a.at);
    QTest::mouseMove(a.window, a.at);
    if (!a.window) return;
    if (roll < (work ? 35 : 70)) {
      const Qt::MouseButton b = Chance(0.08) ? Qt::RightButton : Qt::LeftButton;
      const Qt::KeyboardModifiers m = RandomModifiers(random_);
      Log("#%d %sclick %s at %d,%d", count_, b == Qt::RightButton ? "right " : "", where.c_str(), a.at.x(), a.at.y());
      QTest::mousePress(a.window, b, m, a.at);
      if (a.window) QTest::mouseRelease(a.window, b, m, a.at);
    } else if (roll < (work ? 50 : 80)) {
      Log("#%d double click %s at %d,%d", count_, where.c_str(), a.at.x(), a.at.y());
      QTest::mouseDClick(a.window, Qt::LeftButton, {}, a.at);
    } else if (roll < (work ? 85 : 92)) {
      const Qt::MouseButton b = Chance(0.1) ? Qt::RightButton : Qt::LeftButton;
      QPoint to = a.at;
      const int steps = Between(2, 8);
      Log("#%d drag %s from %d,%d in %d steps", count_, where.c_str(), a.at.x(), a.at.y(), steps);
      // A drag can start the toolkit's own drag and drop (selected text in a
      // read-only memo), whose loop waits for a release the steps below,
      // stuck inside it, never send: the hand lets go after a while.
      const int drag = ++dragSerial_;
      dragAt_ = to;
      QTimer::singleShot(8000, qApp, [this, drag, b, w = a.window] {
        if (drag != dragSerial_ || !w) return;
        Log("  let go at %d,%d inside the toolkit's drag", dragAt_.x(), dragAt_.y());
        QTest::mouseRelease(w, b, {}, dragAt_);
      });
      QTest::mousePress(a.window, b, {}, a.at);
      for (int i = 0; i < steps && a.window; ++i) {
        to += QPoint(Between(-60, 60), Between(-60, 60));
        to.setX(std::clamp(to.x(), 0, a.window->width() - 1));
        to.setY(std::clamp(to.y(), 0, a.window->height() - 1));
        dragAt_ = to;
        QTest::mouseMove(a.window, to);
        Pause(Between(0, 40));
      }
      ++dragSerial_;
      if (a.window) {
        Log("  released at %d,%d", to.x(), to.y());
        QTest::mouseRelease(a.window, b, {}, to);
      }
    } else {
      const int delta = Chance(0.5) ? 120 : -120;
      Log("#%d wheel %d on %s", count_, delta, where.c_str());
      if (!a.widget) return;
      const QPoint local = a.widget->mapFrom(a.widget->window(), a.at);
      QWheelEvent e(QPointF(local), QPointF(a.widget->mapToGlobal(local)), QPoint(), QPoint(0, delta), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(a.widget, &e);
    }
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
          Log("#%d answer %s with %s", count_, m->Name().c_str(), c->Name().c_str());
          Enter(a.window, a.at);
          QTest::mouseMove(a.window, a.at);
          if (a.window) QTest::mouseClick(a.window, Qt::LeftButton, {}, a.at);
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
    if (InnermostModal() == form && ++modalEvents_ > 25 && Chance(0.3)) {
      AnswerModal(form);
      return;
    }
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

  // The end of a run: no modal window left, the document saved (roomsmith),
  // then the main window closed as its frame button does.
  void Finish() {
    if (++finishTurns_ > 400) {
      Fail("the program could not be brought to an end");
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
        forcedFile_ = QDir(s_.out).filePath("final.rsm");
        Log("#%d save through %s", count_, save->Name().c_str());
        ClickCentre(save);
        return;
      }
    }
    Log("END after %d events; closing %s", count_, main->Name().c_str());
    phase_ = Phase::Done;
    main->Close();
  }

  void ClickCentre(TControl* c) {
    Aim a;
    if (!AimAt(c, {c->Width() / 2, c->Height() / 2}, a)) return;
    Enter(a.window, a.at);
    QTest::mouseMove(a.window, a.at);
    if (a.window) QTest::mouseClick(a.window, Qt::LeftButton, {}, a.at);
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
    const double elapsed = std::chrono::duration<double>(Clock::now() - started_).count();
    TForm* main = Application->MainForm();
    if (phase_ == Phase::Done || !main || !main->Showing()) return;
    if (TForm* m = InnermostModal()) {
      AnswerModal(m);
      return;
    }
    if (QFileInfo(s_.verify).isDir()) {
      int loaded = 0;
      for (const QFileInfo& fi : QDir(s_.verify).entryInfoList({"*.jpg", "*.bmp"}, QDir::Files, QDir::Name)) {
        TPicture picture;
        try {
          picture.LoadFromFile(fi.absoluteFilePath().toStdString());
          Log("reopened %s: %dx%d", fi.fileName().toLocal8Bit().constData(), picture.Width(), picture.Height());
          ++loaded;
        } catch (const std::exception& e) {
          Fail("%s does not open again: %s", fi.fileName().toLocal8Bit().constData(), e.what());
        }
      }
      Log("END verify: %d pictures", loaded);
      phase_ = Phase::Done;
      main->Close();
      return;
    }
    // The editor hides its splash after 3 s; its commands wait for that.
    if (elapsed < 4) return;
    auto* open = dynamic_cast<TControl*>(vclFind(main, "ImageButtonOpen"));
    auto* save = dynamic_cast<TControl*>(vclFind(main, "ImageButtonSave"));
    if (!open || !save) {
      Fail("no Open or Save button to verify with");
      phase_ = Phase::Done;
      main->Close();
      return;
    }
    if (verifyStep_ == 0) {
      forcedFile_ = s_.verify;
      Log("verify: open %s", s_.verify.toLocal8Bit().constData());
      ClickCentre(open);
      verifyStep_ = 1;
    } else if (verifyStep_ == 1) {
      forcedFile_ = QDir(s_.out).filePath("resaved.rsm");
      Log("verify: save again as %s", forcedFile_.toLocal8Bit().constData());
      ClickCentre(save);
      verifyStep_ = 2;
    } else {
      Log("END verify");
      phase_ = Phase::Done;
      main->Close();
    }
  }

  Settings s_;
  std::mt19937_64 random_;
  std::FILE* log_ = nullptr;
  std::atomic<std::int64_t> beat_{0};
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
  QString forcedFile_;
  QPointer<QWindow> lastWindow_;
  int dragSerial_ = 0;
  QPoint dragAt_;
  std::vector<QPointer<QWidget>> modals_;
  std::vector<TForm*> modalForms_;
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
  if (qEnvironmentVariableIsSet("RYN_EXERCISE_OUT")) s.out = qEnvironmentVariable("RYN_EXERCISE_OUT");
  s.files = qEnvironmentVariable("RYN_EXERCISE_FILES").split(':', Qt::SkipEmptyParts);
  s.verify = qEnvironmentVariable("RYN_EXERCISE_VERIFY");
  KeepUpdateCheckLocal();
  gExerciser = new Exerciser(std::move(s));
  // A user may quit at any time; a run that ends through main's return has
  // ended well as far as the exerciser can tell (the exit status says the rest).
  std::atexit([] { gExerciser->Exited(); });
  SetDialogService(gExerciser);
  SetModalHook([](TForm* f) { gExerciser->ModalOpened(f); });
  // The first turn waits for the program's first window.
  QTimer::singleShot(500, qApp, [] {
    Application->OnException = [](TObject*, const std::exception& e) { gExerciser->Exception(e); };
    gExerciser->Tick();
  });
}

}  // namespace ryn::exerciser

static void StartExerciser() { ryn::exerciser::Start(); }
Q_COREAPP_STARTUP_FUNCTION(StartExerciser)
