/*
 * Checks how a room's walls become 3D pieces: one uWall3D per side of the outline, unless wall
 * openings cut that side into full pieces plus a sill below and a head above each opening. The
 * WallPieces fixture sketches a square of 400 units and lets uTextureMode build rooms and 2D walls
 * from it. It binds openings to the wall along plan y 900, and Build then turns room 1 into a
 * uSetWall3D. Separate tests cover the lower-level pieces: splitting a uWall3D, cutting it with
 * LevelBand at each view level, CutOpenings on a bare outline, and WallTopStrips.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "decoration/TextureMode.h"
#include "scene/Mesh3D.h"
#include "scene/Walls3D.h"

namespace ryn::roomsmith {
namespace {

constexpr float kWallsCm = 0.523222978080121f;
// On this canvas the sketch's y 100 is the plan y 900 that BottomWall looks for.
constexpr float kWallsCanvas = 1000;

// Four segments, each starting at the previous one's end, so the square closes at its first
// corner.
void Square(uSetObj& s, double x, double y, double size) {
  s.AddSegment(x, y, x + size, y);
  s.AddSegment(x + size, y, x + size, y + size);
  s.AddSegment(x + size, y + size, x, y + size);
  s.AddSegment(x, y + size, x, y);
}

// A square room of 400 plan units (sketch 100..500 at scale 1) with its
// decoration model as the decoration mode builds it.
class WallPieces : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTextureGlCalls({});
    settings_.canvasWidth = kWallsCanvas;
    settings_.canvasHeight = kWallsCanvas;
    settings_.wallHeightCm = 220;
    mode_.GetRoomTextures().SetNotice(Quiet());
    cache_.SetNotice(Quiet());
    Square(sketch_, 100, 100, 400);
    mode_.BuildFromSketch(sketch_, settings_);
    // Room 0 is the ground outside the square and room 1 the square itself, as the perimeter test
    // relies on.
    ASSERT_EQ(mode_.GetRooms()->GetCount(), 2);
  }
  static TextureNotice Quiet() {
    return [](const std::string&, const std::string&, TextureProblem) {};
  }
  // The wall along plan y = 900 (sketch y = 100).
  int BottomWall() const {
    const uSetWall2D& w = *mode_.GetWalls();
    // Exact comparison with 900: the wall's end points come straight from the whole-number sketch.
    for (int i = 0; i < w.GetWallCount(); ++i)
      if (w.GetWall(i).y1 == 900 && w.GetWall(i).y2 == 900) return i;
    return -1;
  }
  uObjInWall& AddWindow(float x, float halfWidth, float raising, float height) {
    const int index = BottomWall();
    const uWall2D& wall = mode_.GetWalls()->GetWall(index);
    auto o = std::make_unique<uObjInWall>();
    o->SetHalfWidth(halfWidth);
    o->SetRaising(raising);
    o->SetHeight(height);
    // Dividing by x2 - x1 works because this wall is horizontal; t is 0 at x1 and 1 at x2.
    const float t = (x - wall.x1) / (wall.x2 - wall.x1);
    o->Bind(x, 900, t, index, wall.wallId, wall.GetAngleDegrees(), wall);
    // The set takes ownership of the opening and hands back a reference to it.
    return openings_.Add(std::move(o));
  }
  uSetWall3D& Build() {
    // Room 1 as a room rather than the ground, with no perimeter walls.
    walls3d_.Build(*mode_.GetRooms()->GetRoom(1), false, *mode_.GetWalls(), openings_, {}, &cache_);
    return walls3d_;
  }
  static float MinX(const uWall3D& w) {
    float x = 1e9f;
    for (const Vec3& v : w.GetVertices()) x = std::min(x, v.x);
    return x;
  }
  static float MaxX(const uWall3D& w) {
    float x = -1e9f;
    for (const Vec3& v : w.GetVertices()) x = std::max(x, v.x);
    return x;
  }

  DecorationSettings settings_;
  uTextureMode mode_;
  uSetObj sketch_;
  uSetObjInWall openings_;
  uTexLib cache_;
  uSetWall3D walls3d_;
};

TEST(WallPiece, LongEdgesAreSplitIntoSegmentsOfAtMost100Cm) {
  struct Case {
    float cm;
    int segments;
  };
  // Up to 100 cm stays one segment and anything longer splits; 250 cm gives 3 segments.
  for (const Case c : {Case{250, 3}, Case{100.1f, 2}, Case{99.9f, 1}, Case{40, 1}}) {
    const std::vector<PlanPoint> points{{0, 0}, {c.cm * kWallsCm, 0}};
    float u = 0;
    uWall3D piece({0, 1}, points, "", 1, nullptr, {}, u, 0, 220);
    EXPECT_EQ(piece.GetVertexCount() - 1, c.segments) << c.cm << " cm";
    // One more u than vertices, and two normals per vertex.
    EXPECT_EQ(piece.GetU().size(), static_cast<std::size_t>(piece.GetVertexCount()) + 1);
    EXPECT_EQ(piece.GetNormals().size(), 2u * piece.GetVertexCount());
  }
}

TEST(WallPiece, WallHeightLevelsCutTheTopAndItsTextureCoordinate) {
  const std::vector<PlanPoint> points{{0, 0}, {50, 0}, {50, 5}, {0, 5}};
  float u = 0;
  const uWall3D wall({0, 1, 2, 3, 0}, points, "", 1, nullptr, {}, u, 0, 220);
  const uWall3D head({0, 1, 2, 3, 0}, points, "", 1, nullptr, {}, u, 190, 220);
  const uWall3D sill({0, 1, 2, 3, 0}, points, "", 1, nullptr, {}, u, 0, 100);
  struct Case {
    const uWall3D* piece;
    int level;
    bool visible;
    float top;
  };
  // The head spans 190..220 cm and vanishes under levels 2 and 3; the sill's 100 cm top stays
  // under the medium cap but is cut to the low one.
  const Case cases[] = {
      {&wall, 1, true, 220 * kWallsCm}, {&wall, 2, true, kLevelCapMedium}, {&wall, 3, true, kLevelCapLow},
      {&head, 2, false, 0},        {&head, 3, false, 0},               {&sill, 2, true, 100 * kWallsCm},
      {&sill, 3, true, kLevelCapLow},
  };
  for (const Case& c : cases) {
    const WallBand band = LevelBand(*c.piece, c.level);
    EXPECT_EQ(band.visible, c.visible) << c.level;
    if (c.visible) {
      EXPECT_FLOAT_EQ(band.top, c.top) << c.level;
    }
  }
  EXPECT_NEAR(LevelBand(wall, 3).vTop, 50.0 / 220, 1e-4) << "v from 0 at the bottom to 1 at 220 cm, cut at 50 cm";
}

TEST_F(WallPieces, WithoutOpeningsEverySideIsOnePieceAlongItsOutline) {
  const uSetWall3D& w = Build();
  ASSERT_EQ(w.GetCount(), 4);
  for (int i = 0; i < w.GetCount(); ++i) {
    EXPECT_EQ(w.GetPieceOpening(i), -1);
    EXPECT_FLOAT_EQ(w.GetWall(i)->GetTop(), 220 * kWallsCm);
    EXPECT_FLOAT_EQ(w.GetWall(i)->GetBottom(), 0);
    // Each side: 400 units along the centre and a bit less along the
    // inner face, in pieces of at most 100 cm.
    EXPECT_GE(w.GetWall(i)->GetVertexCount(), 2 * 4 + 2);
  }
  // Calling Build again on the same set must leave its four pieces as they are.
  Build();
  EXPECT_EQ(w.GetCount(), 4) << "a second build does nothing";
}

TEST_F(WallPieces, AWindowLeavesASillAndAHeadBetweenTwoFullPieces) {
  AddWindow(300, 20, 100, 90);
  const uSetWall3D& w = Build();
  // Three uncut sides, the two full pieces either side of the window, then its sill and head.
  ASSERT_EQ(w.GetCount(), 3 + 2 + 2) << "each opening piece walled once";
  std::vector<const uWall3D*> around;
  for (int i = 0; i < w.GetCount(); ++i)
    if (w.GetPieceOpening(i) == 0) around.push_back(w.GetWall(i));
  ASSERT_EQ(around.size(), 2u);
  // The set lists an opening's sill before its head.
  const uWall3D& sill = *around[0];
  const uWall3D& head = *around[1];
  EXPECT_FLOAT_EQ(sill.GetBottom(), 0);
  EXPECT_FLOAT_EQ(sill.GetTop(), 100 * kWallsCm);
  EXPECT_FLOAT_EQ(head.GetBottom(), 190 * kWallsCm);
  EXPECT_FLOAT_EQ(head.GetTop(), 220 * kWallsCm);
  for (const uWall3D* p : around) {
    // A half width of 20 around x 300 puts both jambs at 280 and 320.
    EXPECT_NEAR(MinX(*p), 280, 1e-3);
    EXPECT_NEAR(MaxX(*p), 320, 1e-3);
  }
}

TEST_F(WallPieces, DoorsHaveAnEmptySillAndTallOpeningsAnEmptyHead) {
  // A raising of 0 leaves the door a sill of zero height.
  AddWindow(200, 20, 0, 200);   // a door
  // Raising 50 plus height 300 passes the 220 cm wall, so the head starts and ends at the top.
  AddWindow(380, 20, 50, 300);  // taller than the wall
  const uSetWall3D& w = Build();
  // The cut side keeps three full pieces; each of the two openings adds a sill and a head.
  ASSERT_EQ(w.GetCount(), 3 + 3 + 4);
  for (int i = 0; i < w.GetCount(); ++i) {
    const int o = w.GetPieceOpening(i);
    if (o < 0) continue;
    const uWall3D& p = *w.GetWall(i);
    // Sills start on the floor; a door's empty sill has a top of 0 as well.
    if (p.GetBottom() == 0) {
      EXPECT_FLOAT_EQ(p.GetTop(), o == 0 ? 0 : 50 * kWallsCm) << "sill of opening " << o;
    } else {
      EXPECT_FLOAT_EQ(p.GetBottom(), o == 0 ? 200 * kWallsCm : 220 * kWallsCm) << "head of opening " << o;
      EXPECT_FLOAT_EQ(p.GetTop(), 220 * kWallsCm);
    }
  }
}

TEST_F(WallPieces, TouchingOpeningsShareTheirCutAndLeaveNoPieceBetween) {
  AddWindow(250, 20, 100, 90);  // 230..270
  AddWindow(290, 20, 100, 90);  // 270..310
  const uSetWall3D& w = Build();
  EXPECT_EQ(w.GetCount(), 3 + 2 + 4) << "two full pieces on that side, none between";
  // The y values are stored in hundredths, rounded, so float noise cannot split one cut point into
  // two entries.
  std::set<std::int32_t> first, second;
  auto onCut = [&](int opening, std::set<std::int32_t>& out) {
    for (int i = 0; i < w.GetCount(); ++i)
      if (w.GetPieceOpening(i) == opening)
        for (const Vec3& v : w.GetWall(i)->GetVertices())
          if (std::fabs(v.x - 270) < 1e-3) out.insert(static_cast<std::int32_t>(std::lround(v.y * 100)));
  };
  onCut(0, first);
  onCut(1, second);
  EXPECT_EQ(first.size(), 2u) << "the centre line and the inner face";
  EXPECT_EQ(first, second);
}

TEST_F(WallPieces, SeparatedOpeningsKeepAPieceBetween) {
  AddWindow(250, 20, 100, 90);
  AddWindow(350, 20, 100, 90);
  // A gap from 270 to 330 leaves a third full piece on the cut side.
  EXPECT_EQ(Build().GetCount(), 3 + 3 + 4);
}

TEST_F(WallPieces, TheTextureRunsOnAcrossTheOpening) {
  mode_.GetRooms()->GetRoom(1)->SetWallTexture("/nonexistent/brick.jpg");  // a white 64 x 64 stand-in
  AddWindow(300, 20, 100, 90);
  const uSetWall3D& w = Build();
  const float perUnit = 1 / 26.161148904006048f;
  for (int i = 0; i < w.GetCount(); ++i) {
    if (w.GetPieceOpening(i) != 0) continue;
    const uWall3D& sill = *w.GetWall(i);
    // Relies on the order full piece, sill, head, full piece; a full piece always comes before the
    // first opening here, so i - 1 is valid.
    const uWall3D& head = *w.GetWall(i + 1);
    const uWall3D& before = *w.GetWall(i - 1);
    const uWall3D& after = *w.GetWall(i + 2);
    EXPECT_FLOAT_EQ(sill.GetU()[0], head.GetU()[0]) << "the sill does not move the run on";
    // The piece before the window starts at a corner, so its inner face is its x extent less
    // kWallHalfThickness.
    EXPECT_NEAR(head.GetU()[0] - before.GetU()[0], perUnit * (MaxX(before) - MinX(before) - kWallHalfThickness),
                1e-3)
        << "the full piece moved it on by its inner face";
    // 40 is the window's full width, twice its half width of 20.
    EXPECT_NEAR(after.GetU()[0] - head.GetU()[0], perUnit * 40, 1e-3) << "the head by the opening's width";
    EXPECT_NEAR(sill.GetVTop() - sill.GetVBottom(), -100 * kWallsCm * perUnit, 1e-4);
    break;
  }
}

TEST_F(WallPieces, EveryPieceCastsItsShadowFromAClosedPrismUnderTheLevel) {
  AddWindow(300, 20, 100, 90);
  const uSetWall3D& w = Build();
  for (int level = 1; level <= 3; ++level)
    for (int k = 0; k < w.GetCount(); ++k) {
      SCOPED_TRACE(testing::Message() << "level " << level << " piece " << k);
      const auto prism = NewWallPrism(w, level, k, 220);
      EXPECT_EQ(prism->GetColor(), (Vec3{0, 0, 0}));
      // Level 1 caps at the wall's own 220 cm, and higher levels at LevelCap; a piece never rises
      // above its own top.
      const float cap = std::min(w.GetWall(k)->GetTop(), level == 1 ? 220 * kWallsCm : LevelCap(level));
      if (cap <= w.GetWall(k)->GetBottom()) {
        EXPECT_EQ(prism->GetFaceCount(), 0) << "a head the level hides casts nothing";
        continue;
      }
      float top = 0;
      for (const Vec3& v : prism->GetVertices()) top = std::max(top, v.z);
      EXPECT_FLOAT_EQ(top, cap);
      ASSERT_GT(prism->GetEdgeCount(), 0);
      // Every prism edge needs a second face, so the prism is closed.
      for (const uEdge3D& e : prism->GetEdges()) EXPECT_NE(e.secondFace, -1);
    }
}

TEST_F(WallPieces, TheGroundAlsoWallsThePerimeters) {
  // The square's corners as one perimeter chain, closed.
  std::vector<std::int32_t> chain;
  for (const auto& [x, y] : {std::pair{100, 100}, std::pair{100, 500}, std::pair{500, 500}, std::pair{500, 100}})
    chain.push_back(sketch_.IndexOfPoint(sketch_.FindPointNear(x, y, 1)));
  // Repeating the first index closes the chain.
  chain.push_back(chain.front());
  const std::vector<PerimeterWalls> perimeters{{{chain}, "", {1, 1, 1}, 300}};
  uSetWall3D without, with, room;
  without.Build(*mode_.GetRooms()->GetRoom(0), true, *mode_.GetWalls(), openings_, {}, &cache_);
  with.Build(*mode_.GetRooms()->GetRoom(0), true, *mode_.GetWalls(), openings_, perimeters, &cache_);
  room.Build(*mode_.GetRooms()->GetRoom(1), false, *mode_.GetWalls(), openings_, perimeters, &cache_);
  ASSERT_EQ(with.GetCount(), without.GetCount() + 4) << "one piece per side of the cycle";
  // The added pieces take the perimeter's 300 cm height rather than the room's wall height.
  for (int i = without.GetCount(); i < with.GetCount(); ++i) EXPECT_FLOAT_EQ(with.GetWall(i)->GetTop(), 300 * kWallsCm);
  EXPECT_EQ(room.GetCount(), 4) << "only the ground walls the perimeters";
}

TEST(CutOpenings, ALongOutlineTakesThousandsOfOpenings) {
  // One wall side 40000 units long: the inner face, then back along the centre.
  const float length = 40020;
  std::vector<PlanPoint> points{{0, -5}, {length, -5}, {length, 0}, {0, 0}};
  std::vector<std::unique_ptr<uObjInWall>> owned;
  std::vector<const uObjInWall*> openings;
  for (int k = 0; k < 2000; ++k) {
    owned.push_back(std::make_unique<uObjInWall>());
    owned.back()->SetPosition(10.0f + 20.0f * k, 0);
    owned.back()->SetAngle(0);
    owned.back()->SetHalfWidth(5);
    openings.push_back(owned.back().get());
  }
  std::vector<OutlinePiece> full, pieces;
  CutOpenings({0, 1, 2, 3}, 180, openings, points, full, pieces);
  // One full piece before, between and after the 2000 openings.
  ASSERT_EQ(full.size(), 2001u);
  ASSERT_EQ(pieces.size(), 2000u);
  // Each opening adds two cut points on each of the two lines.
  EXPECT_EQ(points.size(), 4u + 4 * 2000);
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    // Four corners, closed by repeating the first.
    ASSERT_EQ(pieces[k].chain.size(), 5u);
    EXPECT_EQ(pieces[k].opening, static_cast<int>(k));
    // Rotated to start along the inner face, as the texture runs.
    const PlanPoint a = points[pieces[k].chain[0]], b = points[pieces[k].chain[1]];
    EXPECT_EQ(a.y, -5);
    EXPECT_NEAR(a.x, 5 + 20.0f * k, 1e-2);
    EXPECT_NEAR(b.x - a.x, 10, 1e-2);
  }
}

TEST(CutOpenings, AnOpeningCutOnOneLineOnlyLeavesTheSideWhole) {
  // The inner face starts 6 units in: a jamb 5 units from the end meets the
  // slanted cap instead, so only the centre line is cut.
  std::vector<PlanPoint> points{{6, -5}, {100, -5}, {100, 0}, {0, 0}};
  uObjInWall o;
  o.SetPosition(10, 0);
  o.SetAngle(0);
  o.SetHalfWidth(5);
  std::vector<OutlinePiece> full, pieces;
  CutOpenings({0, 1, 2, 3}, 180, {&o}, points, full, pieces);
  ASSERT_EQ(full.size(), 1u);
  EXPECT_TRUE(pieces.empty());
  // The centre line gains two cut points, but no opening piece is cut out of the side.
  EXPECT_EQ(full[0].chain.size(), 4u + 2 + 1) << "the outline with its two cut points, closed";
}

TEST(WallTops, LevelOneCapsAt300CmEvenForTallerWalls) {
  SetTextureGlCalls({});
  DecorationSettings settings;
  settings.canvasWidth = settings.canvasHeight = kWallsCanvas;
  settings.wallHeightCm = 400;
  uTextureMode mode;
  mode.GetRoomTextures().SetNotice([](const std::string&, const std::string&, TextureProblem) {});
  uSetObj sketch;
  Square(sketch, 100, 100, 400);
  mode.BuildFromSketch(sketch, settings);
  struct Case {
    int level;
    float z;
  };
  // 156.96689 is 300 x kWallsCm: level 1 stops at 300 cm even though the walls are 400 cm tall.
  for (const Case c : {Case{1, 156.96689f}, Case{2, kLevelCapMedium}, Case{3, kLevelCapLow}}) {
    const auto strips = WallTopStrips(*mode.GetWalls(), c.level);
    ASSERT_EQ(strips.size(), 8u) << "both sides of four walls";
    for (const WallTopStrip& s : strips) {
      EXPECT_FLOAT_EQ(s.z, c.z);
      EXPECT_GE(s.points.size(), 4u);
      EXPECT_EQ(s.points.size() % 2, 0u) << "centre and outline points in pairs";
    }
  }
}

}  // namespace
}  // namespace ryn::roomsmith
