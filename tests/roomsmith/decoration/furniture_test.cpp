#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

#include "decoration/Furniture.h"
#include "decoration/Walls2D.h"
#include "jpeg_fixture.h"
#include "support/temp_folder.h"

namespace ryn::roomsmith {
namespace {

constexpr float kHalf64 = 13.080574f;  // half size of 64 opaque pixels

// Furniture entries written into a temporary program folder: each a
// silhouette given by a predicate on its pixels (top row first), a flat
// colour picture and optional lamp lines.
class FurnitureTest : public ::testing::Test {
 protected:
  void SetUp() override { SetTextureGlCalls({}); }
  void TearDown() override {
    set_.reset();
    ClearLampList();
  }

  std::string Entry(const std::string& name, int w, int h, const std::function<bool(int, int)>& opaque,
                    const std::string& lamps = "") {
    const std::string folder = program_ / ("data/Furnitures/Test/Items/" + name + "/");
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(rtest::WriteJpeg(folder + "alpha.jpg", w, h, [&](int x, int y) {
      const std::uint8_t a = opaque(x, y) ? 255 : 0;
      return std::array<std::uint8_t, 3>{a, a, a};
    }));
    EXPECT_TRUE(rtest::WriteFlatJpeg(folder + "rgb.jpg", w, h, 90, 60, 30));
    EXPECT_TRUE(rtest::WriteFlatJpeg(folder + "thumb.jpg", 8, 8, 90, 60, 30));
    if (!lamps.empty()) std::ofstream(folder + "data.txt") << lamps;
    return folder;
  }
  std::unique_ptr<uFurniture> Item(const std::string& folder, float x, float y) {
    auto item = std::make_unique<uFurniture>();
    item->SetLibraryRow(std::make_unique<uFurniLibRow>(cache_, folder, Program()));
    item->SetPosition(x, y);
    return item;
  }
  std::string Square() {
    return Entry("Square", 64, 64, [](int, int) { return true; });
  }
  std::string Program() const { return program_.path() + "/"; }

  rtest::TempFolder program_;
  uTexLib cache_;
  std::unique_ptr<uSetFurniture> set_ = std::make_unique<uSetFurniture>();
};

// A plan with the given walls, sketch coordinates on a canvas 400 high at
// scale 1 (plan y = 400 - sketch y).
std::unique_ptr<uSetWall2D> Walls(const std::vector<std::array<double, 4>>& segments) {
  uSetObj sketch;
  for (const auto& s : segments) sketch.AddSegment(s[0], s[1], s[2], s[3]);
  return std::make_unique<uSetWall2D>(sketch, 400, 400, 1.0f);
}

bool SamePoint(PlanPoint a, PlanPoint b) { return std::fabs(a.x - b.x) < 1e-3 && std::fabs(a.y - b.y) < 1e-3; }

TEST_F(FurnitureTest, ThePictureBoxSetsTheSizeAndTextureCorners) {
  struct Case {
    const char* name;
    int w, h;
    std::function<bool(int, int)> opaque;
    PictureBox box;
    float hw, hh;
  };
  const Case cases[] = {
      {"Square", 64, 64, [](int, int) { return true; }, {0, 0, 64, 64}, kHalf64, kHalf64},
      {"Inset", 64, 32, [](int x, int y) { return x >= 8 && x < 40 && y >= 4 && y < 20; }, {8, 4, 40, 20},
       kHalf64 / 2, kHalf64 / 4},
      // One opaque column still gives a box one pixel wide.
      {"Column", 32, 32, [](int x, int) { return x == 5; }, {5, 0, 6, 32}, kHalf64 / 64, kHalf64 / 2},
      // Nothing opaque: the whole picture at the default 50 cm square.
      {"Clear", 32, 32, [](int, int) { return false; }, {0, 0, 32, 32}, kHalf64, kHalf64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto item = Item(Entry(c.name, c.w, c.h, c.opaque), 0, 0);
    const PictureBox& b = item->GetPictureBox();
    EXPECT_EQ(b.left, c.box.left);
    EXPECT_EQ(b.top, c.box.top);
    EXPECT_EQ(b.right, c.box.right);
    EXPECT_EQ(b.bottom, c.box.bottom);
    EXPECT_NEAR(item->GetHalfWidth(), c.hw, 1e-4);
    EXPECT_NEAR(item->GetHalfHeight(), c.hh, 1e-4);
    const auto& t = item->GetTexCoords();
    EXPECT_FLOAT_EQ(t[0].x, static_cast<float>(c.box.right) / c.w);
    EXPECT_FLOAT_EQ(t[0].y, static_cast<float>(c.box.top) / c.h);
    EXPECT_FLOAT_EQ(t[2].x, static_cast<float>(c.box.left) / c.w);
    EXPECT_FLOAT_EQ(t[2].y, static_cast<float>(c.box.bottom) / c.h);
  }
}

TEST_F(FurnitureTest, AMirroredItemIsHitWhereItsMirroredPictureIsOpaque) {
  // An L: the left strip and the bottom rows are opaque.
  auto item = Item(Entry("L", 64, 64, [](int x, int y) { return x < 16 || y >= 48; }), 100, 100);
  struct Probe {
    float x, y;
    bool plain, mirroredX, mirroredY;
  };
  const Probe probes[] = {
      {-10, 0, true, false, true},    // left strip
      {10, 0, false, true, false},    // right middle, clear
      {10, -10, true, true, false},   // bottom right
      {10, 10, false, true, true},    // top right
      {30, 0, false, false, false},   // outside the item
  };
  for (const Probe& p : probes) EXPECT_EQ(item->ContainsPoint(100 + p.x, 100 + p.y), p.plain) << p.x << "," << p.y;
  item->MirrorX();
  for (const Probe& p : probes) EXPECT_EQ(item->ContainsPoint(100 + p.x, 100 + p.y), p.mirroredX) << p.x << "," << p.y;
  item->MirrorX();
  item->MirrorY();
  for (const Probe& p : probes) EXPECT_EQ(item->ContainsPoint(100 + p.x, 100 + p.y), p.mirroredY) << p.x << "," << p.y;
  // Turned a quarter: the left strip now lies along the bottom.
  item->MirrorY();
  item->Rotate(90);
  EXPECT_TRUE(item->ContainsPoint(100, 90));
  EXPECT_FALSE(item->ContainsPoint(100, 110));
}

TEST_F(FurnitureTest, SelectionByClicksNeverEmptiesItselfWithTheModifier) {
  const std::string square = Square();
  set_->Add(Item(square, 0, 0));
  set_->Add(Item(square, 100, 0));
  EXPECT_TRUE(set_->SelectAt(0, 0));
  EXPECT_TRUE(set_->GetItem(0)->IsSelected());
  EXPECT_TRUE(set_->ToggleSelectAt(100, 0));
  EXPECT_TRUE(set_->GetItem(1)->IsSelected());
  EXPECT_TRUE(set_->ToggleSelectAt(0, 0));
  EXPECT_FALSE(set_->GetItem(0)->IsSelected());
  // The last selected item stays selected.
  EXPECT_TRUE(set_->ToggleSelectAt(100, 0));
  EXPECT_TRUE(set_->GetItem(1)->IsSelected());
  // Another library entry for the selection: upright and unmirrored again.
  set_->GetItem(1)->Rotate(30);
  set_->GetItem(1)->MirrorX();
  const std::string tall = Entry("Tall", 32, 64, [](int, int) { return true; });
  set_->SetLibraryRowSelected([&] { return std::make_unique<uFurniLibRow>(cache_, tall, Program()); });
  EXPECT_EQ(set_->GetItem(1)->GetLibraryFolder(), "Test/Items/Tall");
  EXPECT_EQ(set_->GetItem(1)->GetAngle(), 0);
  EXPECT_FALSE(set_->GetItem(1)->IsMirroredX());
  EXPECT_NEAR(set_->GetItem(1)->GetHalfWidth(), kHalf64 / 2, 1e-4);
  EXPECT_EQ(set_->GetItem(0)->GetLibraryFolder(), "Test/Items/Square") << "not selected";
  // A plain click on nothing clears everything.
  EXPECT_FALSE(set_->SelectAt(50, 50));
  EXPECT_FALSE(set_->AnySelected());
  EXPECT_EQ(set_->GetHitIndex(), -1);
}

TEST_F(FurnitureTest, AnOverlappingDropIsPushedSoThatACornerLandsOnTheOtherItem) {
  const std::string square = Square();
  set_->Add(Item(square, 0, 0));
  const float h = kHalf64;
  // Dropped over the other's right edge and a little up: the shortest free
  // push moves it right, its lower left corner to the crossing point, or,
  // while dragging, onto the other's nearest corner.
  auto carried = Item(square, 20, 5);
  float dx = 0, dy = 0;
  ASSERT_TRUE(set_->ResolvePlacement(*carried, nullptr, dx, dy, false));
  EXPECT_NEAR(dx, 2 * h - 20, 1e-3);
  EXPECT_NEAR(dy, 0, 1e-3);
  ASSERT_TRUE(set_->ResolvePlacement(*carried, nullptr, dx, dy, true));
  EXPECT_NEAR(dx, 2 * h - 20, 1e-3);
  EXPECT_NEAR(dy, -5, 1e-3);
  carried->SetPosition(20 + dx, 5 + dy);
  EXPECT_TRUE(SamePoint(carried->GetCorners()[2], set_->GetItem(0)->GetCorners()[1]));
  // Where it lands it stands against the other without overlapping it.
  EXPECT_TRUE(set_->IsPlacementFree(*carried, set_->GetItem(0), nullptr, -1, 0, 0));
  EXPECT_FALSE(set_->GetItem(0)->BoxContains({carried->GetX() - 1, carried->GetY()}));
}

TEST_F(FurnitureTest, AnItemDroppedAcrossAWallTurnsParallelAndStandsTenCentimetresOff) {
  // A horizontal wall along plan y = 100.
  const auto walls = Walls({{0, 300, 400, 300}});
  auto item = Item(Square(), 200, 95);
  item->Rotate(20);
  float dx = 0, dy = 0;
  ASSERT_TRUE(set_->ResolvePlacement(*item, walls.get(), dx, dy, true));
  EXPECT_NEAR(item->GetAngle(), 0, 1e-4) << "the smaller turn, not beyond 90";
  // The side below needs the shorter move: the whole item goes below,
  // its top edge the clearance under the wall line.
  EXPECT_NEAR(dx, 0, 1e-3);
  EXPECT_NEAR(95 + dy + kHalf64, 100 - kFurnitureWallClearance, 1e-3);

  // Across a wall at 30 degrees the item turns to 30 and moves along the
  // wall's normal.
  const auto slanted = Walls({{100, 300, 100 + 200 * std::cos(M_PI / 6), 300 - 200 * std::sin(M_PI / 6)}});
  auto turned = Item(Square(), 186.6f, 150);
  ASSERT_TRUE(set_->ResolvePlacement(*turned, slanted.get(), dx, dy, true));
  EXPECT_NEAR(turned->GetAngle(), 30, 1e-3);
  const double along = dx * std::cos(M_PI / 6) + dy * std::sin(M_PI / 6);
  EXPECT_NEAR(along, 0, 1e-2) << "pushed straight off the wall";
}

TEST_F(FurnitureTest, ARefusedPlacementGoesBackToWhereItWasPickedUp) {
  // A corridor narrower than the item: off one wall means into the other.
  const auto walls = Walls({{0, 290, 400, 290}, {0, 310, 400, 310}});
  const std::string square = Square();
  const FurnitureOrigin origin{50, 50, 10};
  auto item = Item(square, 50, 50);
  item->Rotate(10);
  EXPECT_FALSE(set_->PlaceCarried(*item, walls.get(), 200, 100, origin, false));
  EXPECT_FLOAT_EQ(item->GetX(), 50);
  EXPECT_FLOAT_EQ(item->GetY(), 50);
  EXPECT_NEAR(item->GetAngle(), 10, 1e-4);
  // A new item from the library stays at the pointer, at its old angle.
  auto fresh = Item(square, 0, 0);
  EXPECT_FALSE(set_->PlaceCarried(*fresh, walls.get(), 200, 100, {0, 0, 0}, true));
  EXPECT_FLOAT_EQ(fresh->GetX(), 200);
  EXPECT_FLOAT_EQ(fresh->GetY(), 100);
  EXPECT_NEAR(fresh->GetAngle(), 0, 1e-4);
  // Away from the walls it lands where it is dropped.
  EXPECT_TRUE(set_->PlaceCarried(*item, walls.get(), 200, 300, origin, false));
  EXPECT_FLOAT_EQ(item->GetY(), 300);
}

TEST_F(FurnitureTest, ANudgeIntoAnotherItemIsUndoneForEverySelectedItem) {
  const std::string square = Square();
  set_->Add(Item(square, 0, 0));
  set_->Add(Item(square, 0, 100));
  set_->Add(Item(square, 30, 100));  // not selected; 3.8 units right of the second
  set_->GetItem(0)->SetSelected(true);
  set_->GetItem(1)->SetSelected(true);
  set_->NudgeSelected(2, 0);
  EXPECT_FLOAT_EQ(set_->GetItem(0)->GetX(), 2);
  EXPECT_FLOAT_EQ(set_->GetItem(1)->GetX(), 2);
  set_->NudgeSelected(5, 0);
  EXPECT_FLOAT_EQ(set_->GetItem(0)->GetX(), 2) << "moved back with the item that collided";
  EXPECT_FLOAT_EQ(set_->GetItem(1)->GetX(), 2);
  EXPECT_FLOAT_EQ(set_->GetItem(2)->GetX(), 30);
}

TEST_F(FurnitureTest, BoundsReachTwiceTheLargerHalfSizeAndOnlyGrow) {
  // Half sizes 6.54 and 13.08: the box spans 26.16 each way.
  set_->Add(Item(Entry("Tall", 32, 64, [](int, int) { return true; }), 100, 50));
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  ASSERT_TRUE(set_->GetBounds(minX, maxX, minY, maxY));
  EXPECT_NEAR(minX, 100 - 2 * kHalf64, 1e-3);
  EXPECT_NEAR(maxX, 100 + 2 * kHalf64, 1e-3);
  EXPECT_NEAR(minY, 50 - 2 * kHalf64, 1e-3);
  EXPECT_NEAR(maxY, 50 + 2 * kHalf64, 1e-3);
  float wideMin = -500, wideMax = 500;
  set_->GetBounds(wideMin, wideMax, minY, maxY);
  EXPECT_EQ(wideMin, -500);
  EXPECT_EQ(wideMax, 500);
  uSetFurniture empty;
  float a = 1, b = 2, c = 3, d = 4;
  EXPECT_FALSE(empty.GetBounds(a, b, c, d));
  EXPECT_EQ(a, 1);
  EXPECT_EQ(d, 4);
}

TEST_F(FurnitureTest, LampsKeepTheirPlaceInThePicture) {
  // A template 16 pixels right of and above the picture's centre.
  const std::string lamp = Entry("Lamp", 64, 64, [](int, int) { return true; }, "L: 48 16 220.0\n");
  auto item = Item(lamp, 100, 50);
  ASSERT_EQ(item->GetLamps().size(), 1u);
  const ULight2D& l = *item->GetLamps()[0];
  const float d = 16 * kFurniturePlanUnitsPerPixel;
  EXPECT_NEAR(l.GetX(), 100 + d, 1e-3);
  EXPECT_NEAR(l.GetY(), 50 + d, 1e-3);
  item->Rotate(90);
  EXPECT_NEAR(l.GetX(), 100 - d, 1e-3);
  EXPECT_NEAR(l.GetY(), 50 + d, 1e-3);
  item->MirrorX();
  EXPECT_NEAR(l.GetX(), 100 - d, 1e-3);
  EXPECT_NEAR(l.GetY(), 50 - d, 1e-3);
  EXPECT_EQ(GetLightCount(), 1);
  item.reset();
  EXPECT_EQ(GetLightCount(), 0) << "the lamps go with their item";
}

TEST_F(FurnitureTest, ShadowLayersReachFartherAndFade) {
  const std::array<int, 12> alphas = FurnitureShadowAlphas(1.67f);
  EXPECT_EQ(alphas[0], 20);  // 15 x 1.67 x 0.8 = 20.04
  EXPECT_EQ(alphas[3], 17);
  EXPECT_EQ(alphas[11], 6);
  EXPECT_EQ(FurnitureShadowAlphas(100)[0], 255);
  // The light comes from the upper left: shadows fall right and down.
  const PlanPoint first = FurnitureShadowOffset(0, 1), last = FurnitureShadowOffset(11, 1);
  EXPECT_GT(first.x, 0);
  EXPECT_LT(first.y, 0);
  EXPECT_NEAR(last.x / first.x, 87.0 / 10.0, 1e-4);
}

class FurnitureRecordTest : public FurnitureTest {};

TEST_F(FurnitureRecordTest, ItemsRoundTripWithTheirLampsAndMirrors) {
  set_->SetTextureCache(&cache_);
  const std::string lamp = Entry("Lamp", 64, 64, [](int, int) { return true; }, "L: 48 16 220.0\n");
  auto item = Item(lamp, 120, 80);
  item->Rotate(15);
  item->MirrorX();
  set_->Add(std::move(item));
  ByteWriter out;
  set_->Write(out, Program());

  // The document holds the lamp list first; the set then takes the lamps.
  std::vector<std::unique_ptr<ULight2D>> lamps;
  lamps.push_back(std::make_unique<ULight2D>());
  lamps.back()->SetKind(kFurnitureLamp);
  LampPool pool(std::move(lamps));
  uSetFurniture read;
  read.SetTextureCache(&cache_);
  ByteReader in(out.Bytes().data(), out.Bytes().size());
  ASSERT_TRUE(read.Read(in, Program(), pool));
  ASSERT_EQ(read.GetCount(), 1);
  const uFurniture& r = *read.GetItem(0);
  EXPECT_EQ(r.GetLibraryFolder(), "Test/Items/Lamp");
  EXPECT_FLOAT_EQ(r.GetX(), 120);
  EXPECT_FLOAT_EQ(r.GetAngle(), 15);
  EXPECT_TRUE(r.IsMirroredX());
  EXPECT_FALSE(r.IsMirroredY());
  ASSERT_EQ(r.GetLamps().size(), 1u);
  EXPECT_NEAR(r.GetLamps()[0]->GetX(), set_->GetItem(0)->GetLamps()[0]->GetX(), 1e-3);
  EXPECT_EQ(pool.Take(0, kFurnitureLamp), nullptr) << "taken by its item";
}

TEST_F(FurnitureRecordTest, StoredLampsArePairedOnlyWithTemplatesThatExistAndOwnedOnce) {
  // The entry has one lamp template now; the document stores two lamps.
  const std::string lamp = Entry("Lamp", 64, 64, [](int, int) { return true; }, "L: 48 16 220.0\n");
  const std::string folder = "data/Furnitures/Test/Items/Lamp/";
  const auto record = [&folder](const std::vector<std::int32_t>& indices) {
    ByteWriter out;
    out.I32(1);
    out.I32(static_cast<std::int32_t>(folder.size()));
    for (char c : folder) out.U8(static_cast<std::uint8_t>(c));
    for (float v : {0.0f, 10.0f, 20.0f}) out.F32(v);
    for (std::int32_t v : {0, 0, 0}) out.I32(v);
    out.I32(static_cast<std::int32_t>(indices.size()));
    for (std::int32_t v : indices) out.I32(v);
    return out.Take();
  };
  const auto pool = [] {
    std::vector<std::unique_ptr<ULight2D>> lamps;
    for (int i = 0; i < 3; ++i) {
      lamps.push_back(std::make_unique<ULight2D>());
      lamps.back()->SetKind(i == 2 ? kGroupBulb : kFurnitureLamp);
      lamps.back()->SetPosition2D(-50, -50);
    }
    return LampPool(std::move(lamps));
  };
  set_->SetTextureCache(&cache_);
  {
    const auto bytes = record({0, 1});
    LampPool lamps = pool();
    ByteReader in(bytes.data(), bytes.size());
    ASSERT_TRUE(set_->Read(in, Program(), lamps)) << in.Error();
    const uFurniture& item = *set_->GetItem(0);
    ASSERT_EQ(item.GetLamps().size(), 2u);
    EXPECT_NEAR(item.GetLamps()[0]->GetX(), 10 + 16 * kFurniturePlanUnitsPerPixel, 1e-3);
    EXPECT_FLOAT_EQ(item.GetLamps()[1]->GetX(), -50) << "no template to place it by";
    // Moving the item later pairs the same way.
    set_->GetItem(0)->SetPosition(0, 0);
    EXPECT_FLOAT_EQ(item.GetLamps()[1]->GetX(), -50);
  }
  set_.reset();
  EXPECT_EQ(GetLightCount(), 0);
  const struct {
    const char* what;
    std::vector<std::int32_t> indices;
  } refused[] = {
      {"a lamp named twice", {0, 1, 1}},
      {"a lamp that is not stored", {0, 7}},
      {"a negative index", {-1}},
      {"a bulb of a lamp group", {2}},
  };
  for (const auto& c : refused) {
    const auto bytes = record(c.indices);
    uSetFurniture s;
    s.SetTextureCache(&cache_);
    LampPool lamps = pool();
    ByteReader in(bytes.data(), bytes.size());
    EXPECT_FALSE(s.Read(in, Program(), lamps)) << c.what;
    EXPECT_EQ(s.GetCount(), 0);
  }
}

TEST_F(FurnitureRecordTest, BrokenRecordsAreRefusedAndForeignFoldersNotRead) {
  set_->SetTextureCache(&cache_);
  set_->Add(Item(Square(), 1, 2));
  ByteWriter good;
  set_->Write(good, Program());
  const auto& bytes = good.Bytes();
  auto refused = [&](std::vector<std::uint8_t> data) {
    uSetFurniture s;
    s.SetTextureCache(&cache_);
    LampPool pool;
    ByteReader in(data.data(), data.size());
    return !s.Read(in, Program(), pool) && s.GetCount() == 0;
  };
  EXPECT_TRUE(refused({bytes.begin(), bytes.end() - 1})) << "ends early";
  std::vector<std::uint8_t> huge = bytes;
  huge[4] = 0xFF, huge[5] = 0xFF, huge[6] = 0xFF, huge[7] = 0x7F;  // folder length
  EXPECT_TRUE(refused(huge));
  std::vector<std::uint8_t> many = bytes;
  many[0] = 0xFF, many[1] = 0xFF, many[2] = 0xFF, many[3] = 0x0F;  // item count
  EXPECT_TRUE(refused(many));

  // A folder outside the furniture library is not read at all: the
  // document is refused.
  const std::string outside = "../../etc/";
  ByteWriter out;
  out.I32(1);
  out.I32(static_cast<std::int32_t>(outside.size()));
  for (char c : outside) out.U8(static_cast<std::uint8_t>(c));
  for (int i = 0; i < 3; ++i) out.F32(0);
  for (int i = 0; i < 4; ++i) out.I32(0);
  uSetFurniture s;
  s.SetTextureCache(&cache_);
  LampPool pool;
  ByteReader in(out.Bytes().data(), out.Bytes().size());
  const int rowsBefore = cache_.GetCount();
  EXPECT_FALSE(s.Read(in, Program(), pool));
  EXPECT_EQ(s.GetCount(), 0);
  EXPECT_EQ(cache_.GetCount(), rowsBefore);
}

TEST_F(FurnitureTest, CanvasChangesKeepItemsAtTheirSketchPlaces) {
  set_->Add(Item(Square(), 200, 100));
  // Scale 2, canvas 400 high: sketch (100, 350). Shifted by (10, 20) on a
  // canvas now 500 high: sketch (110, 370), plan (220, 260).
  set_->OffsetAll(10, 20, 2, 400, 500);
  EXPECT_FLOAT_EQ(set_->GetItem(0)->GetX(), 220);
  EXPECT_FLOAT_EQ(set_->GetItem(0)->GetY(), 260);
}

}  // namespace
}  // namespace ryn::roomsmith
