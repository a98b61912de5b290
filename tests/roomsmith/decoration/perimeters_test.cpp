#include <gtest/gtest.h>

#include <array>
#include <filesystem>

#include "decoration/LampGroups.h"
#include "decoration/Perimeters.h"
#include "decoration/TextureMode.h"
#include "jpeg_fixture.h"
#include "support/temp_folder.h"

namespace ryn::roomsmith {
namespace {

void Square(uSetObj& s, double x, double y, double size) {
  s.AddSegment(x, y, x + size, y);
  s.AddSegment(x + size, y, x + size, y + size);
  s.AddSegment(x + size, y + size, x, y + size);
  s.AddSegment(x, y + size, x, y);
}

// An L of two walls that encloses nothing.
void FreeL(uSetObj& s) {
  s.AddSegment(500, 100, 700, 100);
  s.AddSegment(700, 100, 700, 300);
}

class PerimeterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTextureGlCalls({});
    settings_.canvasWidth = 1000;
    settings_.canvasHeight = 800;
    settings_.drawingScale = 1;
    settings_.wallHeightCm = 240;
    settings_.programFolder = program_.path() + "/";
    mode_.GetRoomTextures().SetNotice([](const std::string&, const std::string&, TextureProblem) {});
    std::filesystem::create_directories(program_ / "data/Walls");
    ASSERT_TRUE(rtest::WriteFlatJpeg(program_ / "data/Walls/stone.jpg", 8, 8, 120, 120, 120));
  }
  // What the user sets on a perimeter, to be found again after a rebuild.
  void Decorate(uPerimeter2D& p) {
    p.SetTexture(program_ / "data/Walls/stone.jpg");
    p.SetColor({0.5f, 0.25f, 1});
    p.SetHeight(90);
  }
  bool Decorated(const uPerimeter2D& p) const {
    return p.GetTexturePath() == program_ / "data/Walls/stone.jpg" && p.GetColor().g == 0.25f && p.GetHeight() == 90;
  }
  std::string Brick() const { return settings_.programFolder + kDefaultOuterTexture; }

  rtest::TempFolder program_;
  DecorationSettings settings_;
  uTextureMode mode_;
  uSetObj sketch_;
};

TEST_F(PerimeterTest, WallsAroundRoomsMakeBuildingOutlinesAndNoFreePerimeter) {
  Square(sketch_, 100, 100, 200);
  Square(sketch_, 300, 100, 200);
  mode_.BuildFromSketch(sketch_, settings_);
  EXPECT_EQ(mode_.GetPerimeters()->GetCount(), 0);
  ASSERT_EQ(mode_.GetBuildingOutlines().size(), 1u);
  const uPerimeter2D& outline = *mode_.GetBuildingOutlines()[0];
  EXPECT_EQ(outline.GetTexturePath(), Brick());
  EXPECT_EQ(outline.GetHeight(), 240) << "the rooms' wall height";
  // Six outer walls, 1200 units round; the shared wall is not on it.
  EXPECT_EQ(outline.GetCycle(0).size(), 6u);
  EXPECT_FLOAT_EQ(outline.GetLength(), 1000) << "the closing edge is not counted";
  EXPECT_EQ(outline.GetWallIds()[0].size(), 5u);
  for (int r = 1; r < mode_.GetRooms()->GetCount(); ++r)
    EXPECT_EQ(mode_.GetRooms()->GetRoom(r)->GetPerimeterLinks(), (std::vector<std::int32_t>{0}));

  // The texture panel dresses the outline through the selected rooms.
  uRoom2D& room = *mode_.GetRooms()->GetRoom(1);
  room.SetSelected(true);
  mode_.SetOutlineTextureOfSelectedRooms(program_ / "data/Walls/stone.jpg");
  mode_.SetOutlineTintOfSelectedRooms({0.5f, 0.25f, 1});
  EXPECT_EQ(mode_.FirstOutlineOf(room), mode_.GetBuildingOutlines()[0].get());
  EXPECT_EQ(outline.GetTexturePath(), program_ / "data/Walls/stone.jpg");
  EXPECT_EQ(outline.GetColor().g, 0.25f);
  EXPECT_EQ(mode_.FirstOutlineOf(*mode_.GetRooms()->GetRoom(0)), nullptr) << "the ground has no outline";
}

TEST_F(PerimeterTest, AFreeWallGroupKeepsItsLookWhenMovedAndLosesItWhenSplit) {
  Square(sketch_, 100, 100, 200);
  FreeL(sketch_);
  mode_.BuildFromSketch(sketch_, settings_);
  ASSERT_EQ(mode_.GetPerimeters()->GetCount(), 1);
  uPerimeter2D& free = *mode_.GetPerimeters()->GetItem(0);
  EXPECT_EQ(free.GetTexturePath(), Brick());
  // Walked round both sides of its two walls.
  EXPECT_EQ(free.GetWallIndices(0).size(), 4u);
  Decorate(free);

  sketch_.MovePoint(sketch_.FindPointNear(700, 300, 1), 720, 320);
  mode_.BuildFromSketch(sketch_, settings_);
  ASSERT_EQ(mode_.GetPerimeters()->GetCount(), 1);
  EXPECT_TRUE(Decorated(*mode_.GetPerimeters()->GetItem(0)));
  // Its walls stand as high as the perimeter says.
  const auto& heights = mode_.GetWalls()->GetWallHeights();
  for (std::int32_t w : mode_.GetPerimeters()->GetItem(0)->GetWallIndices(0)) EXPECT_EQ(heights[w], 90);

  sketch_.SplitWall(sketch_.FindWallNear(600, 100, 1), 600, 100);
  mode_.BuildFromSketch(sketch_, settings_);
  ASSERT_EQ(mode_.GetPerimeters()->GetCount(), 1);
  const uPerimeter2D& split = *mode_.GetPerimeters()->GetItem(0);
  EXPECT_FALSE(Decorated(split));
  EXPECT_EQ(split.GetTexturePath(), Brick());
  EXPECT_EQ(split.GetHeight(), 240);
}

TEST_F(PerimeterTest, ABuildingOutlineKeepsOnlyItsTextureWhenAWallIsSplit) {
  Square(sketch_, 100, 100, 200);
  mode_.BuildFromSketch(sketch_, settings_);
  Decorate(*mode_.GetBuildingOutlines()[0]);

  // Moving a corner keeps the walls: everything but the height (which the
  // rooms give) survives.
  sketch_.MovePoint(sketch_.FindPointNear(300, 300, 1), 320, 310);
  mode_.BuildFromSketch(sketch_, settings_);
  const uPerimeter2D& moved = *mode_.GetBuildingOutlines()[0];
  EXPECT_EQ(moved.GetTexturePath(), program_ / "data/Walls/stone.jpg");
  EXPECT_EQ(moved.GetColor().g, 0.25f);
  EXPECT_EQ(moved.GetHeight(), 240);

  // A split wall: the old outline still shares a pair of consecutive walls,
  // so its texture is taken, nothing else.
  mode_.GetBuildingOutlines()[0]->SetColor({0.5f, 0.25f, 1});
  sketch_.SplitWall(sketch_.FindWallNear(310, 205, 1), 310, 205);
  mode_.BuildFromSketch(sketch_, settings_);
  const uPerimeter2D& split = *mode_.GetBuildingOutlines()[0];
  EXPECT_EQ(split.GetTexturePath(), program_ / "data/Walls/stone.jpg");
  EXPECT_EQ(split.GetColor().g, 1.0f);
}

TEST(PerimeterMatch, SameWallsAndBestMatchByWallIds) {
  uSetObj sketch;
  Square(sketch, 0, 0, 100);                  // walls 0..3
  sketch.AddSegment(300, 0, 400, 0);          // wall 4
  sketch.AddSegment(400, 0, 400, 100);        // wall 5
  uTexLib cache;
  const uPerimeter2D square({0, 1, 2, 3}, 0, sketch, &cache, 220);
  const uPerimeter2D again({0, 1, 2, 3, 0}, 0, sketch, &cache, 220);
  const uPerimeter2D reversed({0, 3, 2, 1}, 0, sketch, &cache, 220);
  const uPerimeter2D part({4, 5, 6, 5}, 0, sketch, &cache, 220);
  EXPECT_TRUE(square.SameWalls(again)) << "a closed walk is the same cycle";
  // The closing edge carries no id: walked the other way round, the square
  // names a wall the first one leaves out.
  EXPECT_FALSE(square.SameWalls(reversed));
  EXPECT_FALSE(square.SameWalls(part));
  const uPerimeter2D none;
  EXPECT_TRUE(none.SameWalls(uPerimeter2D()));
  EXPECT_FALSE(none.SameWalls(square));

  // Pairs count in the stored order only.
  PerimeterList old;
  old.push_back(std::make_unique<uPerimeter2D>(std::vector<std::int32_t>{4, 5, 6, 5}, 0, sketch, &cache, 220));
  old.push_back(std::make_unique<uPerimeter2D>(std::vector<std::int32_t>{0, 1, 2, 3}, 0, sketch, &cache, 220));
  EXPECT_EQ(BestMatch(square, old), 1);
  EXPECT_EQ(BestMatch(reversed, old), -1);
}

TEST_F(PerimeterTest, SelectingPicksExactlyOneAndAMissClearsAll) {
  FreeL(sketch_);
  sketch_.AddSegment(100, 600, 300, 600);
  mode_.BuildFromSketch(sketch_, settings_);
  uSetPerimeter2D& set = *mode_.GetPerimeters();
  const uSetWall2D& walls = *mode_.GetWalls();
  ASSERT_EQ(set.GetCount(), 2);
  // Plan y = 800 - sketch y; 8 units off the wall still hits.
  EXPECT_TRUE(set.SelectAt(600, 708, walls));
  const int first = set.GetHitIndex();
  EXPECT_TRUE(set.SelectAt(200, 195, walls));
  EXPECT_NE(set.GetHitIndex(), first);
  EXPECT_TRUE(set.SelectAt(200, 195, walls)) << "selecting again does not toggle";
  int selected = 0;
  for (int i = 0; i < set.GetCount(); ++i) selected += set.GetItem(i)->IsSelected();
  EXPECT_EQ(selected, 1);
  EXPECT_EQ(set.GetSelectedTexture(), Brick());
  EXPECT_FALSE(set.SelectAt(200, 215, walls));
  for (int i = 0; i < set.GetCount(); ++i) EXPECT_FALSE(set.GetItem(i)->IsSelected());
  EXPECT_EQ(set.GetSelectedTexture(), "");
}

TEST_F(PerimeterTest, RecordsRoundTripAndBrokenOnesAreRefused) {
  FreeL(sketch_);
  mode_.BuildFromSketch(sketch_, settings_);
  Decorate(*mode_.GetPerimeters()->GetItem(0));
  ByteWriter out;
  mode_.GetPerimeters()->Write(out, settings_.programFolder);

  uSetPerimeter2D read;
  read.SetTextureCache(&mode_.GetRoomTextures());
  ByteReader in(out.Bytes().data(), out.Bytes().size());
  ASSERT_TRUE(read.Read(in, settings_.programFolder));
  ASSERT_EQ(read.GetCount(), 1);
  const uPerimeter2D& r = *read.GetItem(0);
  const uPerimeter2D& o = *mode_.GetPerimeters()->GetItem(0);
  EXPECT_TRUE(Decorated(r));
  EXPECT_EQ(r.GetCycle(0), o.GetCycle(0));
  EXPECT_EQ(r.GetWallIndices(0), o.GetWallIndices(0));
  EXPECT_EQ(r.GetWallIds(), o.GetWallIds());
  EXPECT_TRUE(r.SameWalls(o));

  const auto& bytes = out.Bytes();
  const std::vector<std::vector<std::uint8_t>> broken = {
      {bytes.begin(), bytes.end() - 1},
      [&] {
        auto b = bytes;
        b[4] = 0xFF, b[7] = 0x7F;  // texture path length
        return b;
      }(),
      [&] {
        auto b = bytes;
        b[0] = 0xFF, b[3] = 0x0F;  // perimeter count
        return b;
      }(),
  };
  for (const auto& b : broken) {
    uSetPerimeter2D s;
    s.SetTextureCache(&mode_.GetRoomTextures());
    ByteReader bad(b.data(), b.size());
    EXPECT_FALSE(s.Read(bad, settings_.programFolder));
    EXPECT_EQ(s.GetCount(), 0);
  }
}

TEST_F(PerimeterTest, ContentBoundsTakeFurnitureStairsAndLampGroups) {
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  EXPECT_FALSE(mode_.GetContentBounds(minX, maxX, minY, maxY)) << "an empty plan has no content box";
  EXPECT_EQ(minX, 1e9f);
  EXPECT_TRUE(mode_.ContentCorners().empty());

  auto stair = std::make_unique<uStair2D>();
  stair->AddPoint(100, 100);
  stair->AddPoint(300, 100);
  stair->BuildStepLines();
  mode_.GetStairs()->Add(std::move(stair));
  UGroupLight2D& group = AddGroup();
  group.SetBulbCount(1);
  group.MoveTo(500, 700);
  group.Layout();
  ASSERT_TRUE(mode_.GetContentBounds(minX, maxX, minY, maxY));
  EXPECT_LE(minX, 100);
  EXPECT_GE(maxX, 500);
  EXPECT_LT(minY, 100) << "the stair's width";
  EXPECT_GE(maxY, 700);
  const std::vector<PointF> corners = mode_.ContentCorners();
  ASSERT_EQ(corners.size(), 2u);
  EXPECT_FLOAT_EQ(static_cast<float>(corners[0].x), minX);
  EXPECT_FLOAT_EQ(static_cast<float>(corners[1].y), maxY);

  // A canvas change moves stairs and groups with the sketch: 10 canvas units
  // right on a canvas of unchanged height.
  mode_.OffsetAll(10, 0, 1, 800, 800);
  EXPECT_FLOAT_EQ(mode_.GetStairs()->GetItem(0)->GetPoint(0).x, 110);
  EXPECT_FLOAT_EQ(group.GetX(), 510);
  ClearGroups();
}

}  // namespace
}  // namespace ryn::roomsmith

namespace ryn::roomsmith {
namespace {

// Two L-shaped rooms wrapped round a square one, touching each other only
// at two corners. With the Ls' walls hidden, their outer walls become a
// free-standing perimeter, and light in them must reach the outside: the
// graph is built with the perimeters, after a rebuild and after reading.
TEST_F(PerimeterTest, HiddenRoomsOnAFreePerimeterShareTheLightAroundThem) {
  Square(sketch_, 200, 200, 100);
  for (const auto& [x1, y1, x2, y2] : {std::array{100, 100, 300, 100}, {300, 100, 300, 200}, {200, 300, 100, 300},
                                       {100, 300, 100, 100}, {300, 200, 400, 200}, {400, 200, 400, 400},
                                       {400, 400, 200, 400}, {200, 400, 200, 300}})
    sketch_.AddSegment(x1, y1, x2, y2);
  mode_.BuildFromSketch(sketch_, settings_);
  uSetRoom2D& rooms = *mode_.GetRooms();
  ASSERT_EQ(rooms.GetCount(), 4);
  std::vector<int> ls;
  for (int r = 1; r < 4; ++r)
    if (rooms.GetRoom(r)->GetWallIds().size() == 6) ls.push_back(r);
  ASSERT_EQ(ls.size(), 2u);
  const int square = 6 - ls[0] - ls[1];
  for (int r : ls) rooms.GetRoom(r)->SetHideWalls(true);
  // The next visit to the mode rebuilds with the walls hidden.
  mode_.BuildFromSketch(sketch_, settings_);
  ASSERT_GT(mode_.GetPerimeters()->GetCount(), 0);
  const auto groups = [](const uTextureMode& m) {
    std::vector<int> g;
    for (int r = 0; r < m.GetRooms()->GetCount(); ++r) g.push_back(m.GetRoomGraph()->GetGroupId(r));
    return g;
  };
  std::vector<int> expected(4, 0);
  expected[static_cast<std::size_t>(square)] = 1;
  EXPECT_EQ(groups(mode_), expected);

  ByteWriter out;
  DecorationBlock block;
  mode_.Save(out, block, sketch_, settings_.programFolder);
  const std::vector<std::uint8_t> bytes = out.Take();
  uTextureMode read;
  read.GetRoomTextures().SetNotice([](const std::string&, const std::string&, TextureProblem) {});
  ByteReader in(bytes.data(), bytes.size());
  DecorationBlock readBlock;
  ASSERT_TRUE(read.Load(in, readBlock, sketch_, settings_.programFolder));
  ASSERT_NE(read.GetRoomGraph(), nullptr);
  EXPECT_EQ(groups(read), expected);
}

}  // namespace
}  // namespace ryn::roomsmith
