// Random edit sequences: whatever the user does, the sketch stays sound and
// room detection finishes with cycles over existing points.
#include <gtest/gtest.h>

#include <random>

#include "model/RoomDetection.h"
#include "model/Sketch.h"

namespace rs = ryn::roomsmith;

namespace {

class RandomEditor {
 public:
  explicit RandomEditor(unsigned seed) : rng_(seed) {}

  // Coordinates on a coarse grid half of the time, so that points, walls and
  // crossings land on each other as they do under snapping.
  double Coord() {
    if (Pick(2) == 0) return 20.0 * Pick(21);
    return std::uniform_real_distribution<double>(-5, 405)(rng_);
  }
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  std::string Edit(rs::uSetObj& s) {
    const int points = s.GetPointCount(), walls = s.GetWallCount();
    switch (Pick(10)) {
      case 0:
      case 1:
      case 2: s.AddSegment(Coord(), Coord(), Coord(), Coord()); return "segment";
      case 3: s.AddPoint(Coord(), Coord()); return "point";
      case 4:
        if (points) {
          rs::uPoint* p = s.GetPoint(Pick(points));
          s.MovePoint(p, Coord(), Coord());
          // The move tool settles crossings after every move.
          if (s.IndexOfPoint(p) >= 0) s.ResolveCrossingsAt(p);
          s.ResolveAllCrossings();
        }
        return "move";
      case 5:
        if (walls) Pick(2) ? s.DeleteWall(s.GetWall(Pick(walls))) : s.DeletePoint(s.GetPoint(Pick(points)));
        return "delete";
      case 6:
        if (walls) s.ExtrudeWall(s.GetWall(Pick(walls)), Coord() - 200, Coord() - 200);
        s.ResolveAllCrossings();
        return "extrude";
      case 7:
        if (walls) s.SplitWall(s.GetWall(Pick(walls)), Coord(), Coord());
        return "split";
      case 8:
        if (const auto cut = s.FindCornerCut(Coord(), Coord(), Coord(), Coord())) s.CutCorner(*cut);
        s.ResolveAllCrossings();
        return "cut corner";
      default:
        if (walls) {
          // A wall dragged by an offset, as the move tool does.
          rs::uWall* w = s.GetWall(Pick(walls));
          rs::uPoint* a = w->GetPointA();
          rs::uPoint* b = w->GetPointB();
          const double dx = Coord() - 200, dy = Coord() - 200;
          const double bx = b->GetX() + dx, by = b->GetY() + dy;
          s.MovePoint(a, a->GetX() + dx, a->GetY() + dy);
          if (s.IndexOfPoint(b) >= 0) s.MovePoint(b, bx, by);
          s.ResolveAllCrossings();
        }
        return "move wall";
    }
  }

 private:
  std::mt19937 rng_;
};

}  // namespace

TEST(SketchProperty, RandomEditSequencesKeepTheSketchSound) {
  for (unsigned seed = 1; seed <= 500; ++seed) {
    RandomEditor editor(seed);
    rs::uSetObj s;
    std::string history;
    for (int step = 0; step < 25; ++step) {
      history += editor.Edit(s) + " ";
      std::string why;
      ASSERT_TRUE(s.CheckConsistency(&why)) << "seed " << seed << ": " << why << " after " << history;
    }
    rs::uRoomDet det(s);
    const auto keys = det.Detect();
    ASSERT_EQ(keys.has_value(), s.GetWallCount() > 0) << seed;
    const auto rooms = det.GetRoomCycles();
    if (keys) {
      ASSERT_EQ(keys->size(), rooms.size());
    }
    for (const auto& list : {rooms, det.GetDegenerateCycles(), det.GetOuterCycles()})
      for (const auto& cycle : list)
        for (const std::int32_t i : cycle) ASSERT_TRUE(i >= 0 && i < s.GetPointCount()) << seed;
  }
}
