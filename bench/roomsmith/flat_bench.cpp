// The 3D view of the furnished flat (Samples/FurnishedFlat.rsm) at the size
// of the maximized window on a 1600 x 1200 screen, on the software renderer
// without a window: entering the view to its first shadowed picture, one
// step of a rotating camera, the quick redraw, the idle render's soft and
// finished pictures, and the export at 3000 x 3000. Each row draws the same
// pictures the old way and the new way in one run and gives both times,
// their ratio and whether the bytes agree. Old: the surfaces and the shadow
// quads handed to the GL call by call, passes in squares of 64 pixels; new:
// the surfaces drawn from buffers of the context (a pass's held to its
// pixels), the quads as arrays, squares of 256. Everything else as the program does
// it: entering, the soft picture and the finished one go through the
// view's own idle render with the pump and the present the view sets, on
// the view's one context; the export goes the export dialog's way, in a
// renderer made as the dialog makes its own (the export sets what it draws
// with, its squares among it), on its one context (old) and on worker
// contexts made for the export and let go after it (new); and once more on
// workers counted from the machine's processors (old) and from those the
// process may run on (new). The camera is the one the view opens with
// (arg 0) or one nearer, the flat filling the window (arg 1).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/roomsmith/decoration/egl_canvas.h"
#include "tests/roomsmith/scene/FurnishedFlat.h"
#include "picture/PictureFiles.h"
#include "scene/GlWorkers.h"
#include "views/ExportRender.h"

namespace {

using rtest::FurnishedFlat;
namespace rs = ryn::roomsmith;

using Picture = std::vector<std::uint8_t>;

double ProcessCpu() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// With RYN_BENCH_PICTURES naming a folder, the pictures are written there
// as BMP files to look at.
void Keep(const std::string& name, const Picture& rgba, int width, int height) {
  const char* folder = std::getenv("RYN_BENCH_PICTURES");
  if (!folder || rgba.empty()) return;
  rs::SaveRgbaAsBmp(rgba.data(), width, height, std::string(folder) + "/" + name + ".bmp");
}

// The two ways of drawing.
enum Way { kOld = 0, kNew = 1 };

// The program's view and export give their renderers no workers.
void UseWay(rs::uSceneRenderer& r, Way way) {
  r.UseWorkers(nullptr);
  r.geometryBuffers = way == kNew;
  r.passCell = way == kNew ? rs::kViewPassCell : rs::kPassCell;
}

double ThreadCpu() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Took {
  double wall = 0, cpu = 0, caller = 0;
};

// Draws the picture both ways once per iteration (the old first), after a
// round of each that is not timed (the GL compiles its shaders then). With
// RYN_BENCH_NEW_ONLY set, the new way alone: the program's way, set beside
// the program itself in half the time (the old counters stay nought).
void OldVersusNew(benchmark::State& state, FurnishedFlat& flat, const std::string& name,
                  const std::function<Picture(Way)>& draw) {
  const bool newOnly = std::getenv("RYN_BENCH_NEW_ONLY") != nullptr;
  const std::vector<Way> ways = newOnly ? std::vector<Way>{kNew} : std::vector<Way>{kOld, kNew};
  Picture pictures[2];
  for (Way way : ways) pictures[way] = draw(way);
  Took took[2];
  bool same = newOnly || pictures[0] == pictures[1];
  for (auto _ : state)
    for (Way way : ways) {
      const auto t0 = std::chrono::steady_clock::now();
      const double c0 = ProcessCpu(), t0c = ThreadCpu();
      pictures[way] = draw(way);
      took[way].cpu += ProcessCpu() - c0;
      took[way].caller += ThreadCpu() - t0c;
      took[way].wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
  same = same && (newOnly || pictures[0] == pictures[1]);
  const double n = static_cast<double>(state.iterations());
  state.counters["old_ms"] = took[kOld].wall / n * 1000;
  state.counters["new_ms"] = took[kNew].wall / n * 1000;
  state.counters["old_cpu_ms"] = took[kOld].cpu / n * 1000;
  state.counters["new_cpu_ms"] = took[kNew].cpu / n * 1000;
  // The calling thread's share: the GL's geometry work runs there.
  state.counters["old_caller_cpu_ms"] = took[kOld].caller / n * 1000;
  state.counters["new_caller_cpu_ms"] = took[kNew].caller / n * 1000;
  state.counters["old_over_new"] = took[kNew].wall > 0 ? took[kOld].wall / took[kNew].wall : 0;
  state.counters["same_bytes"] = newOnly ? -1 : same ? 1 : 0;  // -1: nothing to compare
  state.counters["workers"] = 0;
  // What the new way keeps in the context, in megabytes.
  state.counters["kept_MB"] = static_cast<double>(flat.renderer->KeptVertices() * sizeof(rs::GeometryVertex)) / 1e6;
  Keep(name + "-old", pictures[kOld], flat.view.width, flat.view.height);
  Keep(name + "-new", pictures[kNew], flat.view.width, flat.view.height);
}

// The view's renderer as the 3D view sets it up (no workers, its own
// framebuffer, a pump run at most every 15 ms, a present that keeps the
// picture for repaints and shows it), and its idle render run on it. The
// window's message queue is empty here: the pump runs nothing.
struct ProgramRender {
  struct Shown {
    Picture picture;
    double at = 0;  // seconds from the start of the render
  };
  std::vector<Shown> shown;
  Picture finished;
  bool done = false;

  // stopAfter: the render stops once that many pictures were shown (0:
  // it runs to its end).
  ProgramRender(rs::uSceneRenderer& r, rs::RenderView view, Way way, std::size_t stopAfter = 0) {
    UseWay(r, way);
    r.pumpInterval = std::chrono::milliseconds(15);
    r.pump = [] {};
    if (!r.UseTarget(view.width, view.height)) return;
    const auto t0 = std::chrono::steady_clock::now();
    done = r.RenderPilot(view, [&] {
      shown.push_back({rs::uSceneRenderer::ReadPicture(view.width, view.height),
                       std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count()});
      r.ShowOnOuter();
      if (stopAfter > 0 && shown.size() >= stopAfter) r.RequestAbort();
    });
    if (done) finished = r.FinishedPicture();
    r.ReleaseTarget();
    r.pump = {};
    r.pumpInterval = {};
  }
};

// A context of the size given, the worker contexts and the flat read.
struct Setting {
  Setting(int width, int height) : canvas(width, height), workers(rs::GlWorkerPool::Create(rs::GlWorkerPool::DefaultCount())) {
    flat.workers = workers.get();
  }
  bool Ready(benchmark::State& state) const {
    if (!canvas.ok()) state.SkipWithError("no surfaceless OpenGL context");
    else if (!flat.ok) state.SkipWithError(flat.error.c_str());
    return canvas.ok() && flat.ok;
  }
  // Ready, and the view entered with the camera of the benchmark's argument.
  bool Entered(benchmark::State& state) {
    if (!Ready(state)) return false;
    flat.Enter();
    if (state.range(0) != 0) flat.LookCloser();
    return true;
  }

  rtest::EglCanvas canvas;
  std::unique_ptr<rs::GlWorkerPool> workers;
  FurnishedFlat flat;
};

// Entering the view: the model rebuilt, the scene built, the textures
// uploaded, then the idle render up to the first shadowed picture on
// screen (the quick one).
void FlatEnter(benchmark::State& state) {
  Setting setting(rtest::kViewWidth, rtest::kViewHeight);
  FurnishedFlat& flat = setting.flat;
  if (!setting.Ready(state)) return;
  OldVersusNew(state, flat, "enter", [&](Way way) {
    flat.Enter();
    if (state.range(0) != 0) flat.LookCloser();
    const ProgramRender render(*flat.renderer, flat.view, way, 1);
    return render.shown.empty() ? Picture{} : render.shown.front().picture;
  });
  state.counters["workers"] = 0;
  state.counters["lamps"] = flat.scene->GetLampCount();
  state.counters["rooms"] = flat.scene->GetRoomCount();
  state.counters["furniture"] = flat.scene->GetFurnitureTable().GetItemCount();
}
BENCHMARK(FlatEnter)->ArgName("closer")->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(2);

// One step of a rotating camera: the live picture, two degrees further. It
// is drawn in one context both ways: shared among the workers a stretch of
// rows each it took more than twice the processor time and was slower on
// this machine whenever others were busy.
void FlatRotate(benchmark::State& state) {
  Setting setting(rtest::kViewWidth, rtest::kViewHeight);
  FurnishedFlat& flat = setting.flat;
  if (!setting.Entered(state)) return;
  const double heading = flat.view.heading;
  int step = 0;
  OldVersusNew(state, flat, "rotate", [&](Way way) {
    // Both ways draw the same step.
    flat.view.heading = heading + 2 * (way == kOld ? ++step : step);
    UseWay(*flat.renderer, way);
    flat.renderer->PaintLive(flat.view);
    return rs::uSceneRenderer::ReadPicture(flat.view.width, flat.view.height);
  });
}
BENCHMARK(FlatRotate)->ArgName("closer")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The quick shadowed picture alone (a redraw), the scene built.
void FlatQuick(benchmark::State& state) {
  Setting setting(rtest::kViewWidth, rtest::kViewHeight);
  FurnishedFlat& flat = setting.flat;
  if (!setting.Entered(state)) return;
  OldVersusNew(state, flat, "quick", [&](Way way) {
    UseWay(*flat.renderer, way);
    flat.renderer->SetCamera(flat.view);
    flat.renderer->QuickRender(flat.view);
    return rs::uSceneRenderer::ReadPicture(flat.view.width, flat.view.height);
  });
}
BENCHMARK(FlatQuick)->ArgName("closer")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// The idle render up to its soft-shadowed picture on screen (27 samples per
// light), after the quick one.
void FlatSoft(benchmark::State& state) {
  Setting setting(rtest::kViewWidth, rtest::kViewHeight);
  FurnishedFlat& flat = setting.flat;
  if (!setting.Entered(state)) return;
  OldVersusNew(state, flat, "soft", [&](Way way) {
    const ProgramRender render(*flat.renderer, flat.view, way, 2);
    return render.shown.size() < 2 ? Picture{} : render.shown.back().picture;
  });
  state.counters["workers"] = 0;
}
BENCHMARK(FlatSoft)->ArgName("closer")->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// The finished picture of the idle render (without the idle wait).
void FlatFinished(benchmark::State& state) {
  Setting setting(rtest::kViewWidth, rtest::kViewHeight);
  FurnishedFlat& flat = setting.flat;
  if (!setting.Entered(state)) return;
  OldVersusNew(state, flat, "finished", [&](Way way) {
    const ProgramRender render(*flat.renderer, flat.view, way);
    return render.finished;
  });
  state.counters["workers"] = 0;
}
BENCHMARK(FlatFinished)->ArgName("closer")->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// The 3D export at 3000 x 3000 in tiles of 200 x 150 with soft shadows, the
// way the export dialog draws it (a renderer of its own on the window's
// context, its progress shown per tile), once on `oldWorkers` worker
// contexts made for the export and once on `newWorkers` (0: on the
// renderer's context alone): the export dialog's opening camera (arg 0: the
// whole canvas in view), or its custom view of the nearer camera (arg 1).
void ExportOldAndNew(benchmark::State& state, int oldWorkers, int newWorkers) {
  constexpr int kSide = 3000;
  Setting setting(rs::kExportTileWidth, rs::kExportTileHeight);
  FurnishedFlat& flat = setting.flat;
  if (!setting.Entered(state)) return;
  const rs::ViewValues& values = flat.Document().view;
  rs::Export3DView v;
  v.view = flat.view;
  v.camera.panX = flat.view.pan[0];
  v.camera.panY = flat.view.pan[1];
  v.camera.panZ = flat.view.pan[2];
  v.camera.distance = flat.view.distance + (state.range(0) != 0 ? 0 : 1800);
  v.camera.tilt = flat.view.tilt;
  v.camera.heading = flat.view.heading;
  v.camera.canvasWidth = flat.scene->GetPlanWidth();
  v.camera.canvasHeight = flat.scene->GetPlanHeight();
  v.fieldOfView = values.fieldOfView;
  v.nearClip = values.nearClip;
  v.farClip = values.farClip;
  // The sample count the view leaves after its idle render.
  const auto samples = rs::ExportShadowSamples(*flat.scene, flat.renderer->lighting.sun, 3, values.sunSlider);
  // The dialog's own renderer of the scene, made as the dialog makes it with
  // the view's lights: whatever the export draws in is set by the export
  // itself, as in the program.
  rs::uSceneRenderer exporter(*flat.scene);
  exporter.lighting = flat.renderer->lighting;
  exporter.InitGLState();
  int tilesShown = 0;
  const rs::ExportProgress progress = [&tilesShown](int, int) { ++tilesShown; };
  Picture picture;
  Took took[2];
  Picture pictures[2];
  for (auto _ : state)
    for (Way way : {kOld, kNew}) {
      picture.assign(static_cast<std::size_t>(kSide) * kSide * 4, 0);
      const auto t0 = std::chrono::steady_clock::now();
      const double c0 = ProcessCpu(), t0c = ThreadCpu();
      if (!rs::Render3DExport(exporter, v, samples, kSide, kSide, picture.data(), progress,
                              way == kOld ? oldWorkers : newWorkers)) {
        state.SkipWithError("no framebuffer for the tiles");
        return;
      }
      glFinish();
      took[way].cpu += ProcessCpu() - c0;
      took[way].caller += ThreadCpu() - t0c;
      took[way].wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      pictures[way].swap(picture);
    }
  const double n = static_cast<double>(state.iterations());
  state.counters["old_s"] = took[kOld].wall / n;
  state.counters["new_s"] = took[kNew].wall / n;
  state.counters["old_cpu_s"] = took[kOld].cpu / n;
  state.counters["new_cpu_s"] = took[kNew].cpu / n;
  state.counters["old_caller_cpu_s"] = took[kOld].caller / n;
  state.counters["new_caller_cpu_s"] = took[kNew].caller / n;
  state.counters["old_over_new"] = took[kNew].wall > 0 ? took[kOld].wall / took[kNew].wall : 0;
  state.counters["same_bytes"] = pictures[kOld] == pictures[kNew] ? 1 : 0;
  state.counters["old_workers"] = oldWorkers;
  state.counters["workers"] = newWorkers;
  Keep("export-old", pictures[kOld], kSide, kSide);
  Keep("export-new", pictures[kNew], kSide, kSide);
}

// Old: on the renderer's one context; new: on worker contexts.
void FlatExport(benchmark::State& state) { ExportOldAndNew(state, 0, rs::GlWorkerPool::DefaultCount()); }
BENCHMARK(FlatExport)->ArgName("closer")->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// Old: a worker for each of the machine's processors but one, as the
// export once counted them; new: one for each processor the process may
// run on. Run it under taskset to see what a narrower mask changes. Either
// gets no more workers than there are displays to put them on (two with
// the software renderer), so the counts differ only held to one processor.
void FlatExportMachineVersusMaskWorkers(benchmark::State& state) {
  const int machineWorkers = std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 1, 1, 15);
  ExportOldAndNew(state, machineWorkers, rs::GlWorkerPool::DefaultCount());
}
BENCHMARK(FlatExportMachineVersusMaskWorkers)
    ->ArgName("closer")
    ->Arg(0)
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace
