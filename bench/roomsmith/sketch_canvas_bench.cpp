// A full redraw of the sketch canvas with a plan of about 2,000 walls (a
// grid of rooms) on work areas of a laptop screen and a large monitor, and
// one mouse move's worth of work (static layer restored, picture shown).
// The redraw runs with the grid batched (new) and line by line (old), and a
// row that times both in one run reports their ratio.
#include <benchmark/benchmark.h>

#include <chrono>

#include "sketch/SketchCanvas.h"

namespace rs = ryn::roomsmith;

namespace {

// cols (rows + 1) + rows (cols + 1) walls in cells of 40 units.
void BuildGrid(rs::uSetObj& s, int cols, int rows) {
  const double step = 40, origin = 20;
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c < cols; ++c)
      s.AddSegment(origin + c * step, origin + r * step, origin + (c + 1) * step, origin + r * step);
  for (int c = 0; c <= cols; ++c)
    for (int r = 0; r < rows; ++r)
      s.AddSegment(origin + c * step, origin + r * step, origin + c * step, origin + (r + 1) * step);
}

struct Plan {
  rs::uSetObj sketch;
  Plan() { BuildGrid(sketch, 40, 24); }  // 1,000 + 984 walls
};

const Plan& ThePlan() {
  static const Plan plan;
  return plan;
}

void SetUpCanvas(rs::uDrawing& canvas, const benchmark::State& state) {
  canvas.Values().canvasWidth = 2048;
  canvas.Values().canvasHeight = 1536;
  canvas.UnitIndex = 1;
  canvas.ResizeBuffers(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
}

void Redraw(rs::uDrawing& canvas, const rs::uSetObj& sketch) {
  canvas.DrawAll(sketch);
  canvas.RestoreStatic();
  canvas.CopyToPresented();
  benchmark::ClobberMemory();
}

// Args: work-area width, height, 1 for the old line-by-line grid.
void FullRedraw2000Walls(benchmark::State& state) {
  rs::uDrawing canvas;
  SetUpCanvas(canvas, state);
  canvas.OneCallPerShape = state.range(2) != 0;
  const rs::uSetObj& sketch = ThePlan().sketch;
  for (auto _ : state) Redraw(canvas, sketch);
  state.counters["walls"] = sketch.GetWallCount();
}
BENCHMARK(FullRedraw2000Walls)
    ->ArgNames({"w", "h", "old"})
    ->Args({1280, 900, 0})
    ->Args({1280, 900, 1})
    ->Args({3000, 2000, 0})
    ->Args({3000, 2000, 1})
    ->Unit(benchmark::kMillisecond);

// Old and new redraw alternately in one run: their times and the ratio.
void FullRedrawOldVersusNew(benchmark::State& state) {
  rs::uDrawing canvas;
  SetUpCanvas(canvas, state);
  const rs::uSetObj& sketch = ThePlan().sketch;
  using Clock = std::chrono::steady_clock;
  double oldSeconds = 0, newSeconds = 0;
  for (auto _ : state) {
    canvas.OneCallPerShape = true;
    const auto t0 = Clock::now();
    Redraw(canvas, sketch);
    const auto t1 = Clock::now();
    canvas.OneCallPerShape = false;
    Redraw(canvas, sketch);
    const auto t2 = Clock::now();
    oldSeconds += std::chrono::duration<double>(t1 - t0).count();
    newSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["old_ms"] = oldSeconds / n * 1000;
  state.counters["new_ms"] = newSeconds / n * 1000;
  state.counters["old_over_new"] = newSeconds > 0 ? oldSeconds / newSeconds : 0;
}
BENCHMARK(FullRedrawOldVersusNew)->Args({1280, 900})->Args({3000, 2000})->Unit(benchmark::kMillisecond);

void MouseMoveWithoutRedraw(benchmark::State& state) {
  rs::uDrawing canvas;
  canvas.Values().canvasWidth = 2048;
  canvas.Values().canvasHeight = 1536;
  canvas.ResizeBuffers(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const rs::uSetObj& sketch = ThePlan().sketch;
  canvas.DrawAll(sketch);
  for (auto _ : state) {
    canvas.RestoreStatic();
    canvas.DrawHover(10, 10, sketch);
    canvas.CopyToPresented();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(MouseMoveWithoutRedraw)->Args({1280, 900})->Args({3000, 2000})->Unit(benchmark::kMillisecond);

}  // namespace
