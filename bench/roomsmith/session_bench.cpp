// A long session in one process, through the program's own windows: the
// windows the program's start makes, then round after round a plan opened
// with the Open button, decorated (a room tapped and floored, an item from
// the furniture library dropped into it), the 3D view entered with its
// finished picture, the 3D picture exported through the export dialog and
// saved, the plan saved, and the main window resized as its size grip does.
// After every round, and a second's look at its result later, the resident
// size is read (the counters take the second); a session whose memory stays
// level ends round 30 within a tenth of where round 5 left it.
//
// Counters: the resident size after round 5, after the last round and the
// most after any round (MiB), the growth between the first two (percent),
// the heap the allocator holds in use and free after the last round (the
// linked allocator's figures where it is in use, else the C library's), and
// the window thread's calls of the allocator's trim through the session:
// how many, the median and the longest (ms). The table of every round goes to
// standard error; --rounds=N makes the session longer or shorter. OpenGL
// needs an X display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build-rel/bench/roomsmith/roomsmith_session_bench
#include <benchmark/benchmark.h>
#include <QEventLoop>
#include <QTimer>
#include <dlfcn.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "EditorSession.h"
#include "TrimCalls.h"
#include "decoration/PlanDrawing.h"
#include "decoration/Rooms.h"
#include "forms/DecorationController.h"
#include "forms/DecorationTools.h"
#include "forms/frmMain.h"
#include "support/Harness.h"
#include "support/temp_folder.h"
#include "vcl/Forms.h"
#include "vcl/OpenGLControl.h"

namespace {

namespace fs = std::filesystem;
using namespace vcltest;
using benchsession::ExportThroughDialog;
using benchsession::RenderSettled;
namespace rs = ryn::roomsmith;

// What the kernel and the allocator say of this process, in MiB.
struct Memory {
  double resident = 0, anonymous = 0, heapInUse = 0, heapFree = 0;
};

Memory ReadMemory() {
  Memory m;
  std::ifstream status("/proc/self/status");
  std::string key;
  double kib = 0;
  while (status >> key) {
    if (key == "VmRSS:" && status >> kib) m.resident = kib / 1024;
    else if (key == "RssAnon:" && status >> kib) m.anonymous = kib / 1024;
    status.ignore(1 << 10, '\n');
  }
  // The linked allocator's own figures where it is the one in use: the C
  // library's heap then holds next to nothing.
  using Control = int (*)(const char*, void*, std::size_t*, void*, std::size_t);
  if (const auto control = reinterpret_cast<Control>(dlsym(RTLD_DEFAULT, "mallctl"))) {
    std::uint64_t epoch = 1;
    std::size_t allocated = 0, resident = 0, size = sizeof epoch;
    control("epoch", &epoch, &size, &epoch, sizeof epoch);
    size = sizeof allocated;
    if (control("stats.allocated", &allocated, &size, nullptr, 0) == 0 &&
        control("stats.resident", &resident, &size, nullptr, 0) == 0) {
      m.heapInUse = static_cast<double>(allocated) / (1 << 20);
      m.heapFree = static_cast<double>(resident - std::min(resident, allocated)) / (1 << 20);
      return m;
    }
  }
  const struct mallinfo2 heap = mallinfo2();
  m.heapInUse = static_cast<double>(heap.uordblks + heap.hblkhd) / (1 << 20);
  m.heapFree = static_cast<double>(heap.fordblks) / (1 << 20);
  return m;
}

// The rounds repeat every five: what one decorates, where and at which
// window size, so that rounds 5 and 30 hold the same plan, scene and
// buffers.
constexpr int kCycle = 5;

// The main window's sizes the rounds go through, as drags of its size grip
// leave it: every view's buffers are made again at each. Small ones, from
// the least a user can drag it to: the finished 3D picture, drawn twice a
// round, costs what its pixels cost.
constexpr std::array<std::array<int, 2>, kCycle> kWindowSizes{
    {{800, 600}, {880, 660}, {840, 630}, {920, 690}, {860, 645}}};

void Resize(int round) {
  const auto& size = kWindowSizes[static_cast<std::size_t>(round % kCycle)];
  frmMain->SetBounds(frmMain->Left(), frmMain->Top(), size[0], size[1]);
  Pump(50);
}

// Floors and furniture the rounds take in turn from the data folder.
constexpr std::array<const char*, 3> kFloors{"data/Floors/Textures/Marble-Granite/Marble04.jpg",
                                             "data/Floors/Textures/Carpet/Carpet01.jpg",
                                             "data/Floors/Textures/Carpet/Carpet02.jpg"};
constexpr std::array<const char*, 3> kFurniture{"data/Furnitures/Dining/Tables/Dining table for 4/",
                                                "data/Furnitures/Bedroom/Beds/Double bed/",
                                                "data/Furnitures/Living room/Sofas/Sofa 3 seats/"};

constexpr int kTapInterval = 600;
constexpr int kLookAtTheResult = 1000;

// The event loop waits for events meanwhile, as the program's own does
// while nobody uses it: a loop turned every millisecond, as the steps' pumps
// turn it, keeps the program busy enough that it never counts as quiet.
void LookAtTheResult() {
  QEventLoop loop;
  QTimer::singleShot(kLookAtTheResult, &loop, &QEventLoop::quit);
  loop.exec();
}

rs::DecorationModeController* Decoration() {
  return dynamic_cast<rs::DecorationModeController*>(frmMain->Decoration());
}

// A room tapped on the plan and given a floor, then an item of the library
// carried in and dropped on the same room, as the panels hand them over.
bool Decorate(int round, std::string& why) {
  rs::DecorationModeController* d = Decoration();
  if (!d || !d->IsActive()) return why = "decoration mode is not active", false;
  rs::uTextureMode& model = d->Model();
  const int rooms = model.GetRooms()->GetCount();
  if (rooms < 2) return why = "the plan has no room", false;
  // A spot of the room where nothing stands: a tap there selects the room.
  const int k = round % kCycle;
  const rs::uRoom2D& room = *model.GetRooms()->GetRoom(1 + k % (rooms - 1));
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  for (const rs::PlanPoint& p : room.GetVertices()) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  TOpenGLControl* view = frmMain->WorkAreaView;
  TPoint at{-1, -1};
  constexpr int kSteps = 16;
  for (int i = 1; i < kSteps && at.X < 0; ++i)
    for (int j = 1; j < kSteps && at.X < 0; ++j) {
      const float x = minX + (maxX - minX) * static_cast<float>(i) / kSteps;
      const float y = minY + (maxY - minY) * static_cast<float>(j) / kSteps;
      if (!room.ContainsPoint(x, y) || model.GetFurniture()->HitTest(x, y) || model.GetOpenings()->HitTest(x, y) ||
          model.GetStairs()->HitTest(x, y))
        continue;
      const rs::PlanPoint pixel = rs::PlanToPixel(d->CurrentView(), {x, y});
      const TPoint p{static_cast<int>(std::lround(pixel.x)), static_cast<int>(std::lround(pixel.y))};
      if (p.X > 8 && p.Y > 8 && p.X < view->Width() - 8 && p.Y < view->Height() - 8) at = p;
    }
  if (at.X < 0) return why = "the room shows no free spot", false;
  // Apart as a hand's taps are: two within the double-click time are one.
  const auto tap = [&] {
    Pump(kTapInterval);
    Hover(view, at);
    Press(view, at);
    Release(view, at);
  };
  rs::DecorationTools& tools = d->Tools();
  const std::string program = d->ProgramFolderPath();
  tap();
  const std::string floor = kFloors[static_cast<std::size_t>(k) % kFloors.size()];
  tools.SetFloorTexturePath(program + floor);
  if (!room.GetFloorTexturePath().ends_with(floor)) return why = "the room was not floored", false;
  const int items = model.GetFurniture()->GetCount();
  tools.AddLibraryFurniture(program + kFurniture[static_cast<std::size_t>(k) % kFurniture.size()]);
  tap();
  if (model.GetFurniture()->GetCount() != items + 1) return why = "the item was not dropped", false;
  if (!frmMain->DocumentChanged()) return why = "the plan reads unchanged", false;
  return true;
}

// One round; false with why when a step did not happen as a user sees it.
bool Round(int round, const fs::path& plan, const fs::path& folder, std::string& why) {
  ExpectOpenDialog(plan.string());
  Click(frmMain->ImageButtonOpen);
  if (frmMain->DocumentName != plan.string()) return why = "the plan did not open", false;

  Click(frmMain->ImageButtonTexture);
  if (!Decorate(round, why)) return false;

  Click(frmMain->ImageButton3D);
  if (frmMain->GetMode() != em3D || !RenderSettled()) return why = "the 3D view did not settle", false;

  if (!ExportThroughDialog(folder / ("export-" + std::to_string(round % 2) + ".bmp")))
    return why = "the export wrote no picture", false;
  if (frmMain->GetMode() != em3D || !RenderSettled()) return why = "the 3D view did not come back", false;

  const fs::path saved = folder / ("plan-" + std::to_string(round % 2) + ".rsm");
  ExpectSaveDialog(saved.string());
  Click(frmMain->ImageButtonSave);
  if (!fs::exists(saved) || frmMain->DocumentChanged()) return why = "the plan was not saved", false;

  Resize(round);
  if (!RenderSettled()) return why = "the 3D view did not settle after the resize", false;
  if (PendingScripts() != 0) return why = "a window the round expected did not open", false;
  return true;
}

// --rounds=N on the command line: another length of session.
int roundsAsked = 30;

void BM_Session(benchmark::State& state) {
  const int rounds = roundsAsked;
  const fs::path plan = fs::path(ROOMSMITH_PROGRAM_DIR) / "Samples" / "FurnishedFlat.rsm";
  rtest::TempFolder folder;
  const benchsession::TrimCalls trims;
  for (auto _ : state) {
    std::vector<Memory> after;
    Resize(0);
    const auto start = std::chrono::steady_clock::now();
    for (int round = 1; round <= rounds; ++round) {
      std::string why;
      if (!Round(round, plan, folder.path(), why)) {
        DropScripts();
        state.SkipWithError(("round " + std::to_string(round) + ": " + why).c_str());
        return;
      }
      const Memory atEnd = ReadMemory();
      // A second's look at the result, as a user takes it: the level is what
      // the editor holds then.
      LookAtTheResult();
      after.push_back(ReadMemory());
      const Memory& m = after.back();
      std::fprintf(stderr,
                   "round %2d  %6.1f s  resident %7.1f MiB (%7.1f at the round's end)  anonymous %7.1f  heap in use "
                   "%7.1f  free %7.1f\n",
                   round, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), m.resident,
                   atEnd.resident, m.anonymous, m.heapInUse, m.heapFree);
    }
    const Memory& fifth = after[std::min<std::size_t>(4, after.size() - 1)];
    const Memory& last = after.back();
    state.counters["rss_round5_MiB"] = fifth.resident;
    state.counters["rss_last_MiB"] = last.resident;
    state.counters["growth_pct"] = 100.0 * (last.resident - fifth.resident) / fifth.resident;
    double peak = 0;
    for (const Memory& m : after) peak = std::max(peak, m.resident);
    state.counters["rss_peak_MiB"] = peak;
    state.counters["heap_in_use_MiB"] = last.heapInUse;
    state.counters["heap_free_MiB"] = last.heapFree;
    state.counters["trims"] = static_cast<double>(trims.Count());
    state.counters["trim_median_ms"] = trims.MedianMs();
    state.counters["trim_ms"] = trims.LongestMs();
  }
}
BENCHMARK(BM_Session)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]).rfind("--rounds=", 0) == 0) {
      roundsAsked = std::max(1, std::atoi(argv[i] + 9));
      std::copy(argv + i + 1, argv + argc, argv + i);
      --argc;
      break;
    }
  benchsession::EditorProcess editor(argc, argv);
  if (!editor.Started()) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
