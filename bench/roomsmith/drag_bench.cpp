// A drag during the 3D view's render, as a user meets it: the editor's
// windows made by the program's own start on an X display, the furnished
// flat (Samples/FurnishedFlat.rsm) opened, the main window filling the
// screen, and the 3D view entered by its button, which starts the render at
// once. At a chosen moment of that render a hand on the display (XTest: the
// program hears it as it hears a mouse) presses in the middle of the view
// and moves 40 pixels. The answer is the time from the move to the first
// look at the screen that shows the turned view: the live picture of the
// turned camera, looked at once before the rows. The rows: the render that
// entering the view starts, and the one that follows the export dialog
// (clicked a moment into a render, which the click stops; an export of its
// default size drawn, its save cancelled, the dialog closed), each dragged
// at moments from its start to past its end. The screen is looked at every
// 5 ms from the move on, a few rows of it each time. Two more rows: a drag
// in the very first render after the start (the renderer's first use of
// its memory and shaders; only the first row a run makes counts, so run it
// alone, once per moment), and the finished picture of the render that
// entering starts, from the click to the last change of the view, to set
// beside roomsmith_flat_bench's FlatFinished run alternately on the same
// processors. And the first picture of the first entry after a fresh start
// (FirstPictureAfterStart, also once per process). The hand and the eye run
// on the processors the program was not given where there are any, as a
// user's do: a look every 5 ms on the program's own would take a share of
// them.
//
// One more row, DragResumedAfterStill, drags as users turn a finished
// picture: the view entered and its render finished, a moment still, a drag
// of 15 motions 40 ms apart, a still moment, and the same drag back; the
// answer is the second drag's first, from its first motion to the first
// look that differs from the one before it (with the process's page faults
// meanwhile). Its still moments wait in the toolkit's own event loop, as
// the program's do when nobody uses it, so that what the program does then
// (its allocator's hand-back of free pages, the views' release of their
// drawing) happens as it does for users; the other rows turn the loop
// themselves between looks.
//
// It needs an X display with XTest (Xvfb has it), 1600 x 1200 for the
// window users had, and the processors to be measured:
//
//   xvfb-run -a -s "-screen 0 1600x1200x24"
//     taskset -c 6,7 build/bench/roomsmith/roomsmith_drag_bench
//       --benchmark_filter='DragAfter'
#include <benchmark/benchmark.h>
#include <QEventLoop>
#include <QMetaObject>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ScreenHand.h"
#include "forms/ModeControllers.h"
#include "forms/RoomsmithStart.h"
#include "forms/frmExportDialog.h"
#include "forms/frmMain.h"
#include "forms/frmSplashScreen.h"
#include "processors.h"
#include "settings/SettingsStore.h"
#include "support/own_editor_folder.h"
#include "updater/UpdateDescription.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "views/GLWarmUp.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace rs = ryn::roomsmith;

constexpr int kDragPixels = 40;
constexpr auto kLookEvery = std::chrono::milliseconds(5);
constexpr auto kLongestAnswer = std::chrono::seconds(30);

// Runs fn once from the event loop after ms milliseconds, as a click's
// handler runs.
void Later(unsigned ms, std::function<void()> fn) {
  auto* timer = new TTimer(nullptr);
  // As the class library's timers do, an interval of nought never ticks.
  timer->SetInterval(std::max(1u, ms));
  timer->OnTimer = [timer, fn = std::move(fn)](TObject*) {
    timer->SetEnabled(false);
    fn();
    // Not from inside its own tick.
    Later(0, [timer] { delete timer; });
  };
  timer->SetEnabled(true);
}

// Turns the event loop until done says so.
void TurnUntil(const std::function<bool()>& done) {
  while (!done()) {
    Application->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void TurnFor(std::chrono::milliseconds span) {
  const auto end = Clock::now() + span;
  TurnUntil([&] { return Clock::now() >= end; });
}

double LoadAverage() {
  std::ifstream in("/proc/loadavg");
  double load = 0;
  in >> load;
  return load;
}

// Cancels every file dialog (the export's save) and answers messages with OK.
class CancellingDialogs : public TDialogService {
 public:
  bool ExecuteFileDialog(TOpenDialog&) override { return false; }
  bool ExecuteColorDialog(TColorDialog&) override { return false; }
  int MessageBox(const String&, const String&, int) override { return 1; }
};

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
};

// The editor as the rows find it: in decoration mode, the flat's camera.
struct Editor {
  rs::ViewValues camera;
  Rect view;  // the 3D view on the screen
  std::uint64_t turned = 0;  // what the view shows after the drag
  bool ready = false;
  std::string error;
};
Editor gEditor;

// What the modal windows opening meanwhile get: the start's notices close
// at once; an export dialog runs the row's script.
std::function<void(TForm*)> gExportScript;

// Leaves the 3D view and puts the flat's camera back.
void BackToDecoration() {
  if (frmMain->GetMode() == em3D) frmMain->ImageButtonTextureClick(frmMain);
  TurnFor(std::chrono::milliseconds(200));
  frmMain->View = gEditor.camera;
}

// Runs start from the event loop and, on a thread of its own standing
// aside from the program's processors, watch with the X display's hand (null
// without one) and the moment start says it began; the event loop turns
// until watch returns.
void WatchFrom(const std::function<void(const std::function<void()>& began)>& start,
               const std::function<void(ScreenHand* eye, Clock::time_point began)>& watch) {
  std::atomic<Clock::rep> began{0};
  std::atomic<bool> done{false};
  std::thread watcher([&] {
    ScreenHand::StandAside();
    auto eye = ScreenHand::Open();
    while (began.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    watch(eye.get(), Clock::time_point{Clock::duration(began.load())});
    done = true;
  });
  Later(0, [&] { start([&] { began = Clock::now().time_since_epoch().count(); }); });
  TurnUntil([&] { return done.load(); });
  watcher.join();
}

// start runs from the event loop and calls began() at the moment the drag's
// moment counts from; at that moment plus `moment` the hand presses in the
// view's middle and moves. The answer, in milliseconds from the move (-1:
// none came): with `expected`, the first look that shows it; without, the
// first look that differs from the one before the move.
double DragDuring(const std::function<void(const std::function<void()>& began)>& start,
                std::chrono::milliseconds moment, const std::uint64_t* expected) {
  double answer = -1;
  const Rect view = gEditor.view;
  WatchFrom(start, [&](ScreenHand* eye, Clock::time_point t0) {
    if (!eye) return;
    const int cx = view.x + view.width / 2, cy = view.y + view.height / 2;
    std::this_thread::sleep_until(t0 + moment - std::chrono::milliseconds(60));
    eye->MoveTo(cx, cy);
    std::this_thread::sleep_until(t0 + moment - std::chrono::milliseconds(10));
    eye->Press();
    std::this_thread::sleep_until(t0 + moment);
    const std::uint64_t before = eye->Look(view.x, view.y, view.width, view.height);
    const Clock::time_point moved = Clock::now();
    eye->MoveTo(cx + kDragPixels, cy);
    for (;;) {
      const std::uint64_t now = eye->Look(view.x, view.y, view.width, view.height);
      const Clock::time_point t = Clock::now();
      if (expected ? now == *expected : now != before) {
        answer = std::chrono::duration<double, std::milli>(t - moved).count();
        break;
      }
      if (t - moved > kLongestAnswer) break;
      std::this_thread::sleep_for(kLookEvery);
    }
    eye->Release();
  });
  // The release heard, the drag over.
  TurnFor(std::chrono::milliseconds(50));
  return answer;
}

void Enter3D(const std::function<void()>& began) {
  began();
  frmMain->ImageButton3DClick(frmMain);
}

// Enters the view, opens the export dialog a moment into its render (the
// click waits for the render to stop), exports at the dialog's default size
// with its save cancelled, and closes it: the view is entered again and its
// render starts, which the drag's moment counts from.
void AfterExportDialog(const std::function<void()>& began) {
  gExportScript = [began](TForm*) {
    Later(100, [began] {
      frmExportDialog->BtnOkClick(frmExportDialog);
      began();
      frmExportDialog->ImageButtonHideClick(frmExportDialog);
    });
  };
  Later(500, [] { frmMain->ImageButtonExportClick(frmMain); });
  frmMain->ImageButton3DClick(frmMain);
}

// Whether a row has entered the 3D view yet in this run.
bool gEntered = false;

// Waits for the flat to be open and the start's windows gone, in
// decoration mode, its camera kept.
void OpenFlat() {
  static bool opened = false;
  if (std::exchange(opened, true)) return;
  // The start document is read when the splash goes.
  TurnUntil([] { return frmMain->Visible() && frmSplashScreen && !frmSplashScreen->Visible(); });
  TurnFor(std::chrono::milliseconds(500));
  frmMain->ImageButtonTextureClick(frmMain);
  TurnFor(std::chrono::milliseconds(300));
  gEditor.camera = frmMain->View;
}

// The flat opened, where the view lies on the screen found, and the view
// looked at once turned.
bool Prepare() {
  if (gEditor.ready) return true;
  if (!gEditor.error.empty()) return false;
  OpenFlat();
  gEntered = true;
  // Where the 3D view lies on the screen: looked up a moment into the
  // render that entering starts, which the mode's button then stops.
  Later(300, [] {
    const TPoint origin = frmMain->WorkAreaView->ClientToScreen({0, 0});
    gEditor.view = {origin.X, origin.Y, frmMain->WorkAreaView->Width(), frmMain->WorkAreaView->Height()};
    frmMain->ImageButtonTextureClick(frmMain);
  });
  frmMain->ImageButton3DClick(frmMain);
  BackToDecoration();
  if (!ScreenHand::Open()) {
    gEditor.error = "no X display with XTest";
    return false;
  }
  // The turned view: dragged early, then left to settle (the idle render
  // comes back two seconds after the drag).
  DragDuring(Enter3D, std::chrono::milliseconds(300), nullptr);
  TurnFor(std::chrono::milliseconds(1200));
  gEditor.turned = ScreenHand::Open()->Look(gEditor.view.x, gEditor.view.y, gEditor.view.width, gEditor.view.height);
  BackToDecoration();
  gEditor.ready = true;
  return true;
}

void DragRow(benchmark::State& state, void (*start)(const std::function<void()>&)) {
  if (!Prepare()) {
    state.SkipWithError(gEditor.error.c_str());
    return;
  }
  const std::chrono::milliseconds moment(state.range(0));
  std::vector<double> answers;
  const double load = LoadAverage();
  for (auto _ : state) {
    const double answer = DragDuring(start, moment, &gEditor.turned);
    BackToDecoration();
    if (answer < 0) {
      state.SkipWithError("the turned view never showed");
      return;
    }
    answers.push_back(answer);
    state.SetIterationTime(answer / 1000);
  }
  if (answers.empty()) return;
  double sum = 0;
  for (double a : answers) sum += a;
  state.counters["answer_ms"] = sum / static_cast<double>(answers.size());
  state.counters["worst_ms"] = *std::max_element(answers.begin(), answers.end());
  state.counters["load"] = load;
  state.counters["processors"] = ryn::usableProcessors();
  state.counters["view_width"] = gEditor.view.width;
  state.counters["view_height"] = gEditor.view.height;
}

// The answer here is the first look that differs from the one before the
// move: the turned view is not known without a render before this one. At
// these moments the render shows nothing new of its own (its quick picture
// came before, its soft one comes later).
void DragInTheFirstRender(benchmark::State& state) {
  if (gEntered) {
    state.SkipWithError("only the first render after the start counts: run this row alone");
    return;
  }
  OpenFlat();
  gEntered = true;
  // The view is the same control in every mode.
  const TPoint origin = frmMain->WorkAreaView->ClientToScreen({0, 0});
  gEditor.view = {origin.X, origin.Y, frmMain->WorkAreaView->Width(), frmMain->WorkAreaView->Height()};
  const double load = LoadAverage();
  for (auto _ : state) {
    const double answer = DragDuring(Enter3D, std::chrono::milliseconds(state.range(0)), nullptr);
    if (answer < 0) {
      state.SkipWithError("the view never changed");
      break;
    }
    state.SetIterationTime(answer / 1000);
    state.counters["answer_ms"] = answer;
  }
  state.counters["load"] = load;
  state.counters["processors"] = ryn::usableProcessors();
  BackToDecoration();
}
BENCHMARK(DragInTheFirstRender)
    ->ArgName("moment_ms")
    ->Arg(500)->Arg(1000)->Arg(1500)->Arg(2000)->Arg(3000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

// The first picture of the first entry into the 3D view after a fresh
// start, as a user meets it: the flat read when the start's notice goes,
// the user a moment on the plan, then a click on "3D View"; the time from
// the click to the first look at the middle of the work area that differs
// from the plan. The GL driver makes its code for the view's drawing in
// this entry: from its cache folder (Mesa's MESA_SHADER_CACHE_DIR, else
// under XDG_CACHE_HOME) when an earlier start, or this start's warm-up
// beside the program, left it there, from scratch when the folder is empty
// and the warm-up had no idle processor time before the click. Only the
// first row of a run counts, so run it alone, once per process.
void FirstPictureAfterStart(benchmark::State& state) {
  if (gEntered) {
    state.SkipWithError("only the first entry after the start counts: run this row alone");
    return;
  }
  gEntered = true;
  // The start document is read when the splash goes.
  TurnUntil([] { return frmMain->Visible() && frmSplashScreen && !frmSplashScreen->Visible(); });
  TurnFor(std::chrono::milliseconds(state.range(0)));
  // The middle of the work area lies in the 3D view too, wherever the
  // view's tool panel moves its edges.
  const TPoint origin = frmMain->WorkAreaView->ClientToScreen({0, 0});
  const int w = frmMain->WorkAreaView->Width(), h = frmMain->WorkAreaView->Height();
  const Rect middle{origin.X + w / 4, origin.Y + h / 4, w / 2, h / 2};
  const double load = LoadAverage();
  // Whether the start's warm-up of the driver had run to its end by the click.
  const double warmed = rs::AwaitGLWarmUp(std::chrono::milliseconds(0)) && rs::GLWarmUpFinished() ? 1 : 0;
  for (auto _ : state) {
    double first = -1;
    WatchFrom(Enter3D, [&](ScreenHand* eye, Clock::time_point t0) {
      if (!eye) return;
      const std::uint64_t plan = eye->Look(middle.x, middle.y, middle.width, middle.height);
      for (;;) {
        const std::uint64_t now = eye->Look(middle.x, middle.y, middle.width, middle.height);
        const Clock::time_point t = Clock::now();
        if (now != plan) {
          first = std::chrono::duration<double, std::milli>(t - t0).count();
          break;
        }
        if (t - t0 > kLongestAnswer) break;
        std::this_thread::sleep_for(kLookEvery);
      }
    });
    if (first < 0) {
      state.SkipWithError("the view never changed");
      break;
    }
    state.SetIterationTime(first / 1000);
    state.counters["first_picture_ms"] = first;
  }
  state.counters["load"] = load;
  state.counters["processors"] = ryn::usableProcessors();
  state.counters["warmed_up"] = warmed;
  BackToDecoration();
}
BENCHMARK(FirstPictureAfterStart)
    ->ArgName("on_plan_ms")
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

void DragAfterEntering(benchmark::State& state) { DragRow(state, Enter3D); }
BENCHMARK(DragAfterEntering)
    ->ArgName("moment_ms")
    ->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(6000)->Arg(8000)->Arg(11000)->Arg(14000)->Arg(18000)->Arg(22000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

void DragAfterExportDialog(benchmark::State& state) { DragRow(state, AfterExportDialog); }
BENCHMARK(DragAfterExportDialog)
    ->ArgName("moment_ms")
    ->Arg(500)->Arg(2000)->Arg(6000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// From the click that enters the view to the last change of the picture:
// entering, the live picture, the quick, the soft and the finished one.
// The render has ended once nothing changed for longer than any stretch
// between two of its pictures.
void FinishedAfterEntering(benchmark::State& state) {
  if (!Prepare()) {
    state.SkipWithError(gEditor.error.c_str());
    return;
  }
  constexpr auto kQuietAfterLast = std::chrono::seconds(18);
  constexpr int kLastStretch = 6;
  constexpr auto kLongestRender = std::chrono::seconds(180);
  std::vector<double> took;
  double firstChange = -1;
  const double load = LoadAverage();
  for (auto _ : state) {
    double last = -1;
    const Rect view = gEditor.view;
    WatchFrom(Enter3D, [&](ScreenHand* eye, Clock::time_point t0) {
      if (!eye) return;
      std::uint64_t seen = eye->Look(view.x, view.y, view.width, view.height);
      Clock::time_point changed = t0;
      Clock::duration longest{};
      for (;;) {
        const std::uint64_t now = eye->Look(view.x, view.y, view.width, view.height);
        const Clock::time_point t = Clock::now();
        if (now != seen) {
          seen = now;
          longest = std::max(longest, t - changed);
          changed = t;
          if (firstChange < 0) firstChange = std::chrono::duration<double>(t - t0).count();
        }
        // The finished picture takes four passes as long as the soft one,
        // which took the longest stretch so far: on a slow machine that
        // can pass any fixed quiet time.
        if ((t - changed > kQuietAfterLast && t - changed > longest * kLastStretch) || t - t0 > kLongestRender) break;
        std::this_thread::sleep_for(kLookEvery);
      }
      last = std::chrono::duration<double>(changed - t0).count();
    });
    BackToDecoration();
    if (last <= 0) {
      state.SkipWithError("the view never changed");
      return;
    }
    took.push_back(last);
    state.SetIterationTime(last);
  }
  if (took.empty()) return;
  double sum = 0;
  for (double t : took) sum += t;
  state.counters["finished_s"] = sum / static_cast<double>(took.size());
  // The live picture: what entering itself took.
  state.counters["first_change_s"] = firstChange;
  state.counters["load"] = load;
  state.counters["processors"] = ryn::usableProcessors();
}
BENCHMARK(FinishedAfterEntering)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);

// The process's page faults so far that needed no disk: each one a page
// the process touched for the first time since it was handed back.
long MinorFaults() {
  std::ifstream in("/proc/self/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The fields after the name in brackets, which may hold spaces: state is
  // the third field, minflt the tenth.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  for (int i = 3; i < 10 && fields >> field; ++i) {
  }
  long faults = 0;
  fields >> faults;
  return faults;
}

// One drag as the hand makes it: pressed in place, `motions` moves of
// `step` pixels `apart`, released. Returns the first motion's answer in
// milliseconds (-1: none came) and the page faults until it came.
struct DragAnswer {
  double ms = -1;
  long faults = 0;
};

constexpr int kDragMotions = 15;
constexpr auto kMotionsApart = std::chrono::milliseconds(40);
constexpr int kMotionStep = 8;

DragAnswer HandDrag(ScreenHand& eye, const Rect& view, int fromX, int fromY, int step) {
  DragAnswer answer;
  eye.MoveTo(fromX, fromY);
  eye.Press();
  Clock::time_point next = Clock::now() + kMotionsApart;
  for (int i = 1; i <= kDragMotions; ++i) {
    std::this_thread::sleep_until(next);
    if (i > 1) {
      eye.MoveTo(fromX + i * step, fromY);
      next += kMotionsApart;
      continue;
    }
    const std::uint64_t before = eye.Look(view.x, view.y, view.width, view.height);
    const long faults = MinorFaults();
    const Clock::time_point moved = Clock::now();
    eye.MoveTo(fromX + step, fromY);
    next = moved + kMotionsApart;
    for (;;) {
      const std::uint64_t now = eye.Look(view.x, view.y, view.width, view.height);
      const Clock::time_point t = Clock::now();
      if (now != before) {
        answer.ms = std::chrono::duration<double, std::milli>(t - moved).count();
        answer.faults = MinorFaults() - faults;
        break;
      }
      if (t - moved > kLongestAnswer) break;
      std::this_thread::sleep_for(kLookEvery);
    }
  }
  std::this_thread::sleep_until(next);
  eye.Release();
  return answer;
}

// The finished picture of the view entered, `before` still, a drag,
// `state.range(0)` still, the drag back: the second drag's first answer.
void DragResumedAfterStill(benchmark::State& state) {
  if (!ScreenHand::Open()) {
    state.SkipWithError("no X display with XTest");
    return;
  }
  OpenFlat();
  gEntered = true;
  constexpr auto kStillBefore = std::chrono::seconds(2);
  const std::chrono::milliseconds still(state.range(0));
  std::vector<double> answers, firsts, faults, firstFaults;
  const double load = LoadAverage();
  for (auto _ : state) {
    // Entering renders the finished picture before the click returns.
    frmMain->ImageButton3DClick(frmMain);
    if (frmMain->ImageButtonTool3DRenderPilot->GetState() != BSSelected) {
      state.SkipWithError("the 3D picture was not finished");
      return;
    }
    const TPoint origin = frmMain->WorkAreaView->ClientToScreen({0, 0});
    const Rect view{origin.X, origin.Y, frmMain->WorkAreaView->Width(), frmMain->WorkAreaView->Height()};
    DragAnswer first, second;
    QEventLoop loop;
    std::thread hand([&] {
      ScreenHand::StandAside();
      auto eye = ScreenHand::Open();
      const int cx = view.x + view.width / 2 - kDragMotions * kMotionStep / 2, cy = view.y + view.height / 2;
      std::this_thread::sleep_for(kStillBefore);
      first = HandDrag(*eye, view, cx, cy, kMotionStep);
      std::this_thread::sleep_for(still);
      second = HandDrag(*eye, view, cx + kDragMotions * kMotionStep, cy, -kMotionStep);
      QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    hand.join();
    // The release heard, the drag over.
    TurnFor(std::chrono::milliseconds(50));
    BackToDecoration();
    if (second.ms < 0 || first.ms < 0) {
      state.SkipWithError("a drag was never answered");
      return;
    }
    answers.push_back(second.ms);
    firsts.push_back(first.ms);
    faults.push_back(static_cast<double>(second.faults));
    firstFaults.push_back(static_cast<double>(first.faults));
    state.SetIterationTime(second.ms / 1000);
  }
  if (answers.empty()) return;
  const auto mean = [](const std::vector<double>& v) {
    double sum = 0;
    for (double x : v) sum += x;
    return sum / static_cast<double>(v.size());
  };
  state.counters["answer_ms"] = mean(answers);
  state.counters["worst_ms"] = *std::max_element(answers.begin(), answers.end());
  state.counters["faults"] = mean(faults);
  // The first drag after the finished picture, for comparison.
  state.counters["first_drag_ms"] = mean(firsts);
  state.counters["first_drag_faults"] = mean(firstFaults);
  state.counters["load"] = load;
  state.counters["processors"] = ryn::usableProcessors();
}
BENCHMARK(DragResumedAfterStill)
    ->ArgName("still_ms")
    ->Arg(1500)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

// The update check must not look for a server off this machine.
void KeepUpdateCheckLocal() {
  const auto d = ryn::updater::RoomsmithUpdateDescription();
  ryn::settings::WriteValue(ryn::updater::FtpKey(d), "server", "127.0.0.1");
  ryn::settings::WriteValue(ryn::updater::FtpKey(d), "port", "9");
}

// The rows run from the event loop once the main window shows. The start
// turns the loop itself while it shows its windows, and a row begun from in
// there waited for ever for the main window whose showing it held up.
void RunRowsOnceShown() {
  Later(50, [] {
    if (!frmMain || !frmMain->Visible()) {
      RunRowsOnceShown();
      return;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Application->Terminate();
  });
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (!std::getenv("DISPLAY")) {
    std::fprintf(stderr, "roomsmith_drag_bench: needs an X display (run it under xvfb-run)\n");
    return 1;
  }
  const std::filesystem::path root = rtest::OwnEditorFolder("roomsmith_drag", ROOMSMITH_PROGRAM_DIR);
  if (root.empty()) return 1;
  int status = 0;
  try {
    Application->Initialize(argc, argv);
    KeepUpdateCheckLocal();
    CancellingDialogs dialogs;
    SetDialogService(&dialogs);
    SetModalHook([](TForm* form) {
      if (form == frmExportDialog && gExportScript) {
        std::function<void(TForm*)> script = std::move(gExportScript);
        gExportScript = nullptr;
        script(form);
      } else if (form != frmExportDialog) {
        form->SetModalResult(mrOk);
      }
    });
    CreateRoomsmithWindows(ROOMSMITH_PROGRAM_DIR "/Samples/FurnishedFlat.rsm");
    RunRowsOnceShown();
    Application->Run();
    SetDialogService(nullptr);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "roomsmith_drag_bench: %s\n", e.what());
    status = 1;
  }
  std::filesystem::remove_all(root);
  return status;
}
