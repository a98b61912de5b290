// What the editor's window thread pays when a large working set has gone,
// on a heap as a long session leaves it: the program's own windows, then a
// heap of blocks of 0.5 to 96 KiB written by the window's thread and every
// second one freed again, so that half of it lies free in holes between
// blocks still in use, and then one of the user's steps after which the
// program lets a scene, a picture or a plan go: New, Open, leaving the 3D
// view for decoration, and an export through the export dialog (which
// leaves the 3D view, draws its preview and the picture, and comes back).
// Each step runs on a heap the program made alone (heap_MiB:0) and on one
// fragmented to 1 GiB.
//
// Counters: trim_ms, the longest the window's thread spent in the
// allocator's trim (which walks every free chunk and gives their pages
// back), and trims, how many times it was called, from the click until the
// resident size stopped falling; pause_ms, the longest the window's thread
// went without turning its event loop in that time (a step's own work
// counts too: set a row beside its heap_MiB:0 row to see what the heap's
// size adds); step_ms, the click's own time; the resident size before the
// step and once it stopped falling (MiB), and returned_s, when it last fell
// by a MiB (seconds after the click). OpenGL needs an X display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build-rel/bench/roomsmith/roomsmith_heap_return_bench
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <malloc.h>

#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "EditorSession.h"
#include "TrimCalls.h"
#include "forms/frmMain.h"
#include "support/Harness.h"
#include "support/reader_guards.h"
#include "support/temp_folder.h"
#include "support/written_blocks.h"

namespace {

namespace fs = std::filesystem;
using namespace vcltest;
using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double ResidentMiB() { return static_cast<double>(rtest::ResidentBytes()) / (1 << 20); }

// Half of bytes kept in blocks of 0.5 to 96 KiB, the other half freed
// between them: every block is written, so the holes are resident. Made on
// the window's thread, so it is that thread's arena that holds them.
class FragmentedHeap {
 public:
  explicit FragmentedHeap(std::size_t bytes) {
    const std::vector<void*> all = rtest::WrittenBlocks(bytes, 20261215);
    benchmark::DoNotOptimize(all.data());
    benchmark::ClobberMemory();
    kept_ = rtest::FreeEverySecond(all);
  }
  ~FragmentedHeap() {
    for (void* block : kept_) std::free(block);
  }
  FragmentedHeap(const FragmentedHeap&) = delete;
  FragmentedHeap& operator=(const FragmentedHeap&) = delete;

 private:
  std::vector<void*> kept_;
};

// The longest stretch the window's thread goes without turning its event
// loop: a 5 ms timer of that thread notes each turn. Not every millisecond:
// the program hands its free pages back once it is quiet, and a timer that
// turned its loop a thousand times a second kept it from ever being so.
class TurnWatch {
 public:
  TurnWatch() {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Turn(); });
  }
  void Start() {
    longest_ = 0;
    last_ = Clock::now();
    timer_.start();
  }
  double StopMs() {
    Turn();
    timer_.stop();
    return longest_;
  }

 private:
  void Turn() {
    const Clock::time_point now = Clock::now();
    longest_ = std::max(longest_, Milliseconds(now - last_));
    last_ = now;
  }
  QTimer timer_;
  Clock::time_point last_;
  double longest_ = 0;
};

enum Step : int { kNew, kOpen, kLeave3D, kExport };

// After a step the resident size is read until it has dropped by no more
// than a MiB for this long, or this long has passed since the click.
constexpr auto kSettled = std::chrono::seconds(3);
constexpr auto kLongest = std::chrono::minutes(5);

const fs::path& Plan() {
  static const fs::path plan = fs::path(ROOMSMITH_PROGRAM_DIR) / "Samples" / "FurnishedFlat.rsm";
  return plan;
}

bool OpenPlan() {
  ExpectOpenDialog(Plan().string());
  Click(frmMain->ImageButtonOpen);
  return frmMain->DocumentName == Plan().string() && !frmMain->DocumentChanged();
}

// The plan opened unchanged in sketch mode, and the 3D view entered and
// settled for the steps that leave it.
bool Prepare(Step step, std::string& why) {
  Click(frmMain->ImageButtonSketch);
  if (!benchsession::RenderSettled() || frmMain->GetMode() != emSketch) return why = "sketch mode did not come", false;
  if (!OpenPlan()) return why = "the plan did not open", false;
  if (step == kLeave3D || step == kExport) {
    Click(frmMain->ImageButton3D);
    if (frmMain->GetMode() != em3D || !benchsession::RenderSettled()) return why = "the 3D view did not settle", false;
  }
  Pump(500);
  return true;
}

bool Take(Step step, const fs::path& folder, std::string& why) {
  switch (step) {
    case kNew:
      Click(frmMain->ImageButtonNew);
      if (!frmMain->DocumentName.empty()) return why = "no new plan", false;
      return true;
    case kOpen:
      if (!OpenPlan()) return why = "the plan did not open", false;
      return true;
    case kLeave3D:
      Click(frmMain->ImageButtonTexture);
      if (frmMain->GetMode() != emDecoration) return why = "decoration mode did not come", false;
      return true;
    case kExport:
      if (!benchsession::ExportThroughDialog(folder / "export.bmp")) return why = "the export wrote no picture", false;
      return true;
  }
  return false;
}

void BM_Step(benchmark::State& state, Step step) {
  const std::size_t heapMiB = static_cast<std::size_t>(state.range(0));
  rtest::TempFolder folder;
  for (auto _ : state) {
    std::string why;
    if (!Prepare(step, why)) {
      DropScripts();
      state.SkipWithError(why.c_str());
      return;
    }
    {
      FragmentedHeap heap(heapMiB << 20);
      state.counters["rss_before_MiB"] = ResidentMiB();
      const benchsession::TrimCalls trims;
      TurnWatch watch;
      watch.Start();
      const Clock::time_point start = Clock::now();
      const bool taken = Take(step, folder.path(), why);
      state.counters["step_ms"] = Milliseconds(Clock::now() - start);
      // The window waits for its user until the memory stops going back,
      // its event loop waiting for events as the program's own does.
      double resident = ResidentMiB(), settledAt = resident;
      Clock::time_point settledSince = Clock::now();
      while (Clock::now() - settledSince < kSettled && Clock::now() - start < kLongest) {
        QEventLoop wait;
        QTimer::singleShot(250, &wait, &QEventLoop::quit);
        wait.exec();
        resident = ResidentMiB();
        if (resident < settledAt - 1) {
          settledAt = resident;
          settledSince = Clock::now();
        }
      }
      state.counters["pause_ms"] = watch.StopMs();
      state.counters["rss_after_MiB"] = resident;
      state.counters["returned_s"] = std::chrono::duration<double>(settledSince - start).count();
      state.counters["trim_ms"] = trims.LongestMs();
      state.counters["trims"] = static_cast<double>(trims.Count());
      if (!taken) {
        DropScripts();
        state.SkipWithError(why.c_str());
        return;
      }
    }
    // The row's own heap goes back whole, outside what is measured, so
    // the next row starts from the program's heap alone: the linked
    // allocator purges every arena, the C library's trims.
    using Control = int (*)(const char*, void*, std::size_t*, void*, std::size_t);
    if (const auto control = reinterpret_cast<Control>(dlsym(RTLD_DEFAULT, "mallctl")))
      control("arena.4096.purge", nullptr, nullptr, nullptr, 0);
    malloc_trim(0);
    if (!benchsession::RenderSettled()) {
      state.SkipWithError("the 3D view did not settle after the step");
      return;
    }
  }
}

// Every step on the program's own heap first, so that no row meets what an
// earlier row's fragmented heap left.
void Heap(benchmark::internal::Benchmark* b, int mib) {
  b->ArgName("heap_MiB")->Arg(mib)->Iterations(1)->Unit(benchmark::kMillisecond);
}
void PlainHeap(benchmark::internal::Benchmark* b) { Heap(b, 0); }
void Fragmented(benchmark::internal::Benchmark* b) { Heap(b, 1024); }
BENCHMARK_CAPTURE(BM_Step, New, kNew)->Apply(PlainHeap);
BENCHMARK_CAPTURE(BM_Step, Open, kOpen)->Apply(PlainHeap);
BENCHMARK_CAPTURE(BM_Step, Leave3D, kLeave3D)->Apply(PlainHeap);
BENCHMARK_CAPTURE(BM_Step, Export, kExport)->Apply(PlainHeap);
BENCHMARK_CAPTURE(BM_Step, New, kNew)->Apply(Fragmented);
BENCHMARK_CAPTURE(BM_Step, Open, kOpen)->Apply(Fragmented);
BENCHMARK_CAPTURE(BM_Step, Leave3D, kLeave3D)->Apply(Fragmented);
BENCHMARK_CAPTURE(BM_Step, Export, kExport)->Apply(Fragmented);

}  // namespace

int main(int argc, char** argv) {
  benchsession::EditorProcess editor(argc, argv);
  if (!editor.Started()) return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
