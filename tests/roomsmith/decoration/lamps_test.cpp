/*
 * Tests single lamps: hit testing of furniture lamps, shared values over the selected lamps, a
 * round trip of the lamp block with its ambient values, refusal of broken blocks and of map paths
 * outside the data folder, and lamps still alive when the process ends. Lamps a test makes are
 * owned by lamps_ and also listed globally; TearDown destroys them and clears the list. SetUp sets
 * ambient colour and darkness to 1, so a test can tell whether a refused read changed them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "decoration/LampGroups.h"
#include "decoration/Light2D.h"

namespace ryn::roomsmith {
namespace {

const std::string kFolder = "/opt/roomsmith/";

class LampsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTextureGlCalls({});
    SetAmbientColor({1, 1, 1});
    SetAmbientDarkness(1.0f);
  }
  void TearDown() override {
    lamps_.clear();
    ClearLampList();
  }
  // Each lamp is on the heap, so its address stays fixed as lamps_ grows.
  ULight2D& Add(unsigned char kind, float x, float y) {
    lamps_.push_back(std::make_unique<ULight2D>());
    lamps_.back()->SetKind(kind);
    lamps_.back()->SetPosition2D(x, y);
    return *lamps_.back();
  }
  std::vector<std::unique_ptr<ULight2D>> lamps_;
};

TEST_F(LampsTest, OnlyFurnitureLampsAreHitNearTheirIcon) {
  Add(kGroupBulb, 0, 0);
  Add(kFurnitureLamp, 100, 0);
  EXPECT_FALSE(HitTestLamps(0, 0)) << "bulbs are picked through their group";
  EXPECT_EQ(GetLampHitIndex(), -1);
  // A hit reaches 2 * kLampIconHalfSize from the lamp along x: just inside hits, just outside
  // misses.
  EXPECT_TRUE(HitTestLamps(100 + 2 * kLampIconHalfSize - 0.1f, 0));
  EXPECT_EQ(GetLampHitIndex(), 1);
  EXPECT_FALSE(HitTestLamps(100 + 2 * kLampIconHalfSize + 0.1f, 0));
}

TEST_F(LampsTest, CommonValuesOverTheSelectedLamps) {
  float v = 0;
  bool on = true;
  // With nothing selected, value queries return true with -1, and CommonOn returns true without
  // touching its output.
  EXPECT_TRUE(CommonLightRadius(v)) << "nothing selected";
  EXPECT_EQ(v, -1);
  EXPECT_TRUE(CommonOn(on));
  EXPECT_TRUE(on) << "the on query leaves the value alone";

  ULight2D& a = Add(kFurnitureLamp, 0, 0);
  ULight2D& b = Add(kGroupBulb, 0, 0);
  Add(kFurnitureLamp, 0, 0).SetIntensity(0.2f);  // unselected, never counted
  a.SetSelected(true);
  b.SetSelected(true);
  EXPECT_TRUE(AnyLampSelected());
  SetLightRadiusSelected(300);
  SetIntensitySelected(0.5f);
  SetOnSelected(false);
  // The setters act on every selected lamp, whatever its kind.
  EXPECT_TRUE(CommonLightRadius(v));
  EXPECT_NEAR(v, 300, 1e-3);
  EXPECT_TRUE(CommonIntensity(v));
  EXPECT_FLOAT_EQ(v, 0.5f);
  EXPECT_TRUE(CommonOn(on));
  EXPECT_FALSE(on);

  b.SetDarkStrength(0.4f);
  // Differing dark strengths give false and -1.
  EXPECT_FALSE(CommonDarkStrength(v));
  EXPECT_EQ(v, -1);
  b.SetOn(true);
  // Mixed on states give false.
  EXPECT_FALSE(CommonOn(on));
  DeselectAllLamps();
  EXPECT_FALSE(AnyLampSelected());
}

TEST_F(LampsTest, LampBlockRoundTripsAndOwnersTakeEachLampOnce) {
  ULight2D& f = Add(kFurnitureLamp, 10, 20);
  // The third argument is the height, read back as 180 below.
  f.SetPosition(10, 20, 180);
  f.SetColor(1, 0.5f, 0.25f);
  f.SetLightRadiusCm(300);
  f.SetDarkRadiusCm(400);
  f.SetIntensity(0.75f);
  f.SetOn(false);
  // Map paths are given under kFolder and come back under the folder passed to ReadLights.
  f.SetLightMapPath(kFolder + "data/Lightmaps/lamp1.jpg");
  f.SetDarkMapPath(kFolder + "data/Lightmaps/dark1.jpg");
  Add(kGroupBulb, 5, 6).SetDarkStrength(0.5f);
  SetAmbientColor({0.1f, 0.2f, 0.3f});
  SetAmbientDarkness(0.4f);
  ByteWriter out;
  WriteLights(out, kFolder);

  lamps_.clear();
  ASSERT_EQ(GetLightCount(), 0);
  // Darkness is reset, so a reading of 0.4 can only come from the block.
  SetAmbientDarkness(1);
  ByteReader in(out.Bytes().data(), out.Bytes().size());
  LampPool pool;
  ASSERT_TRUE(ReadLights(in, kFolder, pool)) << in.Error();
  // The whole block is read, with nothing left over.
  EXPECT_EQ(in.Left(), 0u);
  EXPECT_EQ(pool.GetCount(), 2);
  EXPECT_EQ(GetLightCount(), 2);
  EXPECT_FLOAT_EQ(GetAmbientDarkness(), 0.4f);
  EXPECT_FLOAT_EQ(GetAmbientColor().b, 0.3f);

  // Take needs the matching kind, and a failed take leaves the lamp in the pool; an index taken
  // before or out of range gives null.
  EXPECT_EQ(pool.Take(0, kGroupBulb), nullptr) << "a furniture lamp is not a bulb";
  std::unique_ptr<ULight2D> lamp = pool.Take(0, kFurnitureLamp);
  ASSERT_NE(lamp, nullptr);
  EXPECT_EQ(pool.Take(0, kFurnitureLamp), nullptr) << "a second owner of the same lamp";
  EXPECT_EQ(pool.Take(2, kFurnitureLamp), nullptr);
  EXPECT_EQ(pool.Take(-1, kFurnitureLamp), nullptr);
  EXPECT_FLOAT_EQ(lamp->GetHeight(), 180);
  EXPECT_FLOAT_EQ(lamp->GetColor().g, 0.5f);
  EXPECT_NEAR(lamp->GetDarkRadiusCm(), 400, 1e-3);
  EXPECT_FLOAT_EQ(lamp->GetIntensity(), 0.75f);
  EXPECT_FALSE(lamp->IsOn());
  ASSERT_NE(lamp->GetDarkMap(), nullptr);
  EXPECT_EQ(lamp->GetDarkMap()->GetPath(), kFolder + "data/Lightmaps/dark1.jpg");

  // Replacing the pool destroys the lamp nobody took; the taken one stays listed.
  pool = LampPool();
  EXPECT_EQ(GetLightCount(), 1) << "the lamp nobody took is gone";
}

TEST_F(LampsTest, BrokenLampBlocksAreRefusedWithoutLeftovers) {
  // A lamp record: ten floats, an int of 1, the kind, the light and dark path lengths, then the
  // light path bytes.
  auto record = [](std::int32_t kind, std::int32_t lightLength, const std::string& light) {
    ByteWriter w;
    for (int i = 0; i < 10; ++i) w.F32(1);
    w.I32(1);
    w.I32(kind);
    w.I32(lightLength);
    w.I32(0);
    for (char c : light) w.U8(static_cast<std::uint8_t>(c));
    return w.Take();
  };
  auto block = [](std::uint8_t exists, std::int32_t count, const std::vector<std::uint8_t>& records) {
    ByteWriter w;
    w.U8(exists);
    w.I32(count);
    w.Append(records);
    for (int i = 0; i < 4; ++i) w.F32(0.5f);
    return w.Take();
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  const std::vector<Case> cases = {
      {"a template kind", block(1, 1, record(0, 0, ""))},
      {"an unknown kind", block(1, 1, record(7, 0, ""))},
      {"a negative path length", block(1, 1, record(1, -5, ""))},
      {"a path longer than the file", block(1, 1, record(1, 1000, "abc"))},
      {"more lamps than records", block(1, 100000, record(1, 0, ""))},
      {"a negative count", block(1, -1, {})},
      {"an unknown block form", block(2, 0, {})},
      {"no ambient values", std::vector<std::uint8_t>{0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ByteReader in(c.bytes.data(), c.bytes.size());
    LampPool pool;
    // A refused read leaves the pool empty, no lamp listed and the ambient darkness at 1.
    EXPECT_FALSE(ReadLights(in, kFolder, pool));
    EXPECT_EQ(pool.GetCount(), 0);
    EXPECT_EQ(GetLightCount(), 0);
    EXPECT_FLOAT_EQ(GetAmbientDarkness(), 1.0f);
  }
}

TEST_F(LampsTest, StoredMapPathsStayInsideTheDataFolder) {
  // A block of one bulb with the given light and dark map paths, followed by four floats.
  const auto block = [](const std::string& light, const std::string& dark) {
    ByteWriter w;
    w.U8(1);
    w.I32(1);
    for (int i = 0; i < 10; ++i) w.F32(1);
    w.I32(1);
    w.I32(kGroupBulb);
    w.I32(static_cast<std::int32_t>(light.size()));
    w.I32(static_cast<std::int32_t>(dark.size()));
    for (char c : light + dark) w.U8(static_cast<std::uint8_t>(c));
    for (int i = 0; i < 4; ++i) w.F32(1);
    return w.Take();
  };
  const struct {
    const char* light;
    const char* dark;
    bool read;
  } cases[] = {
      {"data/Lightmaps/vlightmap.jpg", "", true},
      {"../../etc/passwd", "", false},
      {"", "/etc/shadow", false},
      {"data/../../etc/passwd", "", false},
      {"data/Lightmaps/../vlightmap.jpg", "", false},
      {"fonts/arial1.glf", "", false},
      {"C:/Windows/win.ini", "", false},
  };
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> bytes = block(c.light, c.dark);
    ByteReader in(bytes.data(), bytes.size());
    LampPool pool;
    EXPECT_EQ(ReadLights(in, kFolder, pool), c.read) << c.light << c.dark;
    EXPECT_EQ(pool.GetCount(), c.read ? 1 : 0);
  }
  // Read lamps belong to their pool and went with it.
  EXPECT_EQ(GetLightCount(), 0);
}


// Held by a static object made before the first lamp, so it goes after the
// lamp list's own static state when the process ends.
std::unique_ptr<ULight2D> gLampAtExit;

// A lamp still alive when the process ends (kept by a static object, or the
// bulb of a lamp group the open plan still lists) unlists itself then: the
// list must still be there. Each child is a fresh process, its first lamp
// made inside the statement.
TEST(LampsAtExitDeathTest, LampsAliveWhenTheProcessEndsUnlistThemselves) {
  // With the threadsafe style each child starts the test binary afresh, so its static state is
  // new.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The lamp lives in gLampAtExit and is destroyed during static destruction after exit(0); the
  // child must still end with code 0.
  EXPECT_EXIT(
      {
        gLampAtExit = std::make_unique<ULight2D>();
        gLampAtExit->SetLightRadiusCm(120);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  // The group the plan still lists is destroyed at exit together with its two bulbs.
  EXPECT_EXIT(
      {
        AddGroup().SetBulbCount(2);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace ryn::roomsmith
