// Entering decoration mode on a plan of 200 rooms (a 20 x 10 grid of rooms
// sharing their walls, a spur in every fourth): the rebuild of rooms, walls,
// walks, joints and the room graph, with the appearance carried over from
// the previous entry as it is on every entry after the first.
#include <benchmark/benchmark.h>

#include "decoration/TextureMode.h"

namespace rs = ryn::roomsmith;

namespace {

void BuildGrid(rs::uSetObj& s, int cols, int rows) {
  const double step = 60;
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c < cols; ++c) s.AddSegment(40 + c * step, 40 + r * step, 40 + (c + 1) * step, 40 + r * step);
  for (int c = 0; c <= cols; ++c)
    for (int r = 0; r < rows; ++r) s.AddSegment(40 + c * step, 40 + r * step, 40 + c * step, 40 + (r + 1) * step);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; c += 4) s.AddSegment(40 + c * step + 30, 40 + r * step, 40 + c * step + 30, 40 + r * step + 25);
}

void EnterDecorationMode200Rooms(benchmark::State& state) {
  rs::uSetObj sketch;
  BuildGrid(sketch, 20, 10);
  rs::DecorationSettings settings;
  settings.canvasWidth = 1400;
  settings.canvasHeight = 800;
  settings.drawingScale = 1;
  settings.programFolder = "/nonexistent/";  // the textures' stand-ins: no file reading in the figure
  rs::uTextureMode mode;
  mode.GetRoomTextures().SetNotice([](const std::string&, const std::string&, rs::TextureProblem) {});
  mode.Activate(sketch, settings);
  for (auto _ : state) {
    mode.Activate(sketch, settings);
    benchmark::DoNotOptimize(mode.GetRooms()->GetCount());
  }
  state.counters["rooms"] = mode.GetRooms()->GetCount() - 1;
  state.counters["walls"] = mode.GetWalls()->GetWallCount();
}
BENCHMARK(EnterDecorationMode200Rooms)->Unit(benchmark::kMillisecond);

}  // namespace
