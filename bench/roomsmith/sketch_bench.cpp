// A plan of 2,000 walls: a grid of rooms (each cell a room, walls shared
// with its neighbours) with a spur into every fifth room.
#include <benchmark/benchmark.h>

#include "io/FloorPlanFile.h"
#include "model/RoomDetection.h"

namespace rs = ryn::roomsmith;

namespace {

// Grid of cols x rows cells of 60 units: cols (rows + 1) + rows (cols + 1) walls.
void BuildGrid(rs::uSetObj& s, int cols, int rows, bool spurs) {
  const double step = 60;
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c < cols; ++c) s.AddSegment(c * step, r * step, (c + 1) * step, r * step);
  for (int c = 0; c <= cols; ++c)
    for (int r = 0; r < rows; ++r) s.AddSegment(c * step, r * step, c * step, (r + 1) * step);
  if (!spurs) return;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; c += 5) s.AddSegment(c * step + 30, r * step, c * step + 30, r * step + 25);
}

// 30 x 30 cells: 930 + 930 walls, plus 180 spurs.
constexpr int kCols = 30, kRows = 30;

void RoomDetection2000Walls(benchmark::State& state) {
  rs::uSetObj s;
  BuildGrid(s, kCols, kRows, true);
  std::size_t rooms = 0;
  for (auto _ : state) {
    rs::uRoomDet det(s);
    const auto keys = det.Detect();
    rooms = keys ? keys->size() : 0;
    benchmark::DoNotOptimize(rooms);
  }
  state.counters["walls"] = s.GetWallCount();
  state.counters["rooms"] = static_cast<double>(rooms);
}
BENCHMARK(RoomDetection2000Walls)->Unit(benchmark::kMillisecond);

void BuildingThePlanByEdits2000Walls(benchmark::State& state) {
  for (auto _ : state) {
    rs::uSetObj s;
    BuildGrid(s, kCols, kRows, false);
    benchmark::DoNotOptimize(s.GetWallCount());
  }
}
BENCHMARK(BuildingThePlanByEdits2000Walls)->Unit(benchmark::kMillisecond);

void ReadingThePlan2000Walls(benchmark::State& state) {
  rs::FloorPlanDocument d;
  rs::NewDocument(d, 1000, 700);
  BuildGrid(d.sketch, kCols, kRows, true);
  const auto bytes = rs::SerializeDocument(rs::PartsOf(d));
  for (auto _ : state) {
    const auto read = rs::ParseDocument(bytes.data(), bytes.size());
    benchmark::DoNotOptimize(read.document.has_value());
  }
}
BENCHMARK(ReadingThePlan2000Walls)->Unit(benchmark::kMillisecond);

}  // namespace
