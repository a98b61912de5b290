// A full redraw of the sketch canvas with a plan of about 2,000 walls (a
// grid of rooms) on work areas of a laptop screen and a large monitor, and
// one mouse move's worth of work (static layer restored, picture shown).
#include <benchmark/benchmark.h>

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

void FullRedraw2000Walls(benchmark::State& state) {
  rs::uDrawing canvas;
  canvas.Values().canvasWidth = 2048;
  canvas.Values().canvasHeight = 1536;
  canvas.UnitIndex = 1;
  canvas.ResizeBuffers(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const rs::uSetObj& sketch = ThePlan().sketch;
  for (auto _ : state) {
    canvas.DrawAll(sketch);
    canvas.RestoreStatic();
    canvas.CopyToPresented();
    benchmark::ClobberMemory();
  }
  state.counters["walls"] = sketch.GetWallCount();
}
BENCHMARK(FullRedraw2000Walls)->Args({1280, 900})->Args({3000, 2000})->Unit(benchmark::kMillisecond);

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
