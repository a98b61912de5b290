// The 3D view's wall geometry: every room of a 200-room plan walled with
// its openings and given its shadow prisms for the three wall-height levels,
// and one very long wall side cut by many openings (the outline and its cut
// points grow as needed).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "decoration/TextureMode.h"
#include "scene/Mesh3D.h"
#include "scene/Walls3D.h"

namespace rs = ryn::roomsmith;

namespace {

void BuildGrid(rs::uSetObj& s, int cols, int rows) {
  const double step = 60;
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c < cols; ++c) s.AddSegment(40 + c * step, 40 + r * step, 40 + (c + 1) * step, 40 + r * step);
  for (int c = 0; c <= cols; ++c)
    for (int r = 0; r < rows; ++r) s.AddSegment(40 + c * step, 40 + r * step, 40 + c * step, 40 + (r + 1) * step);
}

void WallsAndPrisms200Rooms(benchmark::State& state) {
  rs::uSetObj sketch;
  BuildGrid(sketch, 20, 10);
  rs::DecorationSettings settings;
  settings.canvasWidth = 1400;
  settings.canvasHeight = 800;
  settings.programFolder = "/nonexistent/";  // the textures' stand-ins: no file reading in the figure
  rs::uTextureMode mode;
  mode.GetRoomTextures().SetNotice([](const std::string&, const std::string&, rs::TextureProblem) {});
  mode.Activate(sketch, settings);
  // A window in the middle of every wall.
  rs::uSetObjInWall openings;
  const rs::uSetWall2D& walls = *mode.GetWalls();
  for (int w = 0; w < walls.GetWallCount(); ++w) {
    const rs::uWall2D& wall = walls.GetWall(w);
    auto o = std::make_unique<rs::uObjInWall>();
    o->SetHalfWidth(15);
    o->Bind((wall.x1 + wall.x2) / 2, (wall.y1 + wall.y2) / 2, 0.5f, w, wall.wallId, wall.GetAngleDegrees(), wall);
    openings.Add(std::move(o));
  }
  rs::uTexLib cache;
  cache.SetNotice([](const std::string&, const std::string&, rs::TextureProblem) {});
  std::size_t pieces = 0, prisms = 0;
  for (auto _ : state) {
    pieces = prisms = 0;
    for (int r = 0; r < mode.GetRooms()->GetCount(); ++r) {
      rs::uSetWall3D set;
      set.Build(*mode.GetRooms()->GetRoom(r), r == 0, walls, openings, {}, &cache);
      pieces += static_cast<std::size_t>(set.GetCount());
      for (int k = 0; k < set.GetCount(); ++k)
        for (int level = 1; level <= 3; ++level) prisms += rs::NewWallPrism(set, level, k, 220)->GetFaceCount() > 0;
    }
    benchmark::DoNotOptimize(prisms);
  }
  state.counters["pieces"] = static_cast<double>(pieces);
  state.counters["prisms"] = static_cast<double>(prisms);
}
BENCHMARK(WallsAndPrisms200Rooms)->Unit(benchmark::kMillisecond);

void CutManyOpenings(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const float length = 20.0f * n + 20;
  std::vector<std::unique_ptr<rs::uObjInWall>> owned;
  std::vector<const rs::uObjInWall*> openings;
  for (int k = 0; k < n; ++k) {
    owned.push_back(std::make_unique<rs::uObjInWall>());
    owned.back()->SetPosition(10.0f + 20.0f * k, 0);
    owned.back()->SetAngle(0);
    owned.back()->SetHalfWidth(5);
    openings.push_back(owned.back().get());
  }
  for (auto _ : state) {
    std::vector<rs::PlanPoint> points{{0, -5}, {length, -5}, {length, 0}, {0, 0}};
    std::vector<rs::OutlinePiece> full, pieces;
    rs::CutOpenings({0, 1, 2, 3}, 180, openings, points, full, pieces);
    benchmark::DoNotOptimize(pieces.size());
  }
}
BENCHMARK(CutManyOpenings)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

}  // namespace
