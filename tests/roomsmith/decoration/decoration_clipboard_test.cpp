/*
 * Checks UDecorationClipboard, which holds nothing, one furniture item's entry and orientation, or
 * one room's appearance; copying either kind replaces the other. SetUp writes one furniture entry
 * with three JPEGs into a temporary program folder. It then builds three rooms side by side from a
 * sketch, which the texture mode turns into four rooms with the ground as room 0. Armchair makes
 * an item with a new library row for that entry, using the mode's furniture texture cache.
 */
#include "decoration/DecorationClipboard.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "decoration/TextureMode.h"
#include "jpeg_fixture.h"
#include "support/temp_folder.h"

namespace ryn::roomsmith {
namespace {

class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetTextureGlCalls({});
    // One furniture entry in the program folder's furniture library.
    const std::string folder = program_ / "data/Furnitures/Living/Chairs/Armchair/";
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(rtest::WriteFlatJpeg(folder + "alpha.jpg", 32, 16, 255, 255, 255));
    ASSERT_TRUE(rtest::WriteFlatJpeg(folder + "rgb.jpg", 32, 16, 90, 60, 30));
    ASSERT_TRUE(rtest::WriteFlatJpeg(folder + "thumb.jpg", 8, 8, 90, 60, 30));
    // Three rooms side by side, and the ground.
    uSetObj sketch;
    // Room i spans x from 100 + 200i to 300 + 200i and y from 100 to 300, so room 1 runs from x
    // 300 to 500. Each room is closed by four segments.
    for (int i = 0; i < 3; ++i) {
      const double x = 100 + 200 * i;
      sketch.AddSegment(x, 100, x + 200, 100);
      sketch.AddSegment(x + 200, 100, x + 200, 300);
      sketch.AddSegment(x + 200, 300, x, 300);
      sketch.AddSegment(x, 300, x, 100);
    }
    DecorationSettings settings;
    settings.canvasWidth = 1000;
    settings.canvasHeight = 800;
    settings.programFolder = Program();
    mode_.BuildFromSketch(sketch, settings);
    // The three rooms plus the ground.
    ASSERT_EQ(Rooms().GetCount(), 4);
  }
  // The lamp list is shared by every test; clearing it keeps one test's lamps out of the next
  // one's counts.
  void TearDown() override { ClearLampList(); }
  // Ends with a slash because the fixture builds paths by appending to it.
  std::string Program() const { return program_.path() + "/"; }
  uSetRoom2D& Rooms() { return *mode_.GetRooms(); }
  std::unique_ptr<uFurniture> Armchair() {
    auto item = std::make_unique<uFurniture>();
    item->SetLibraryRow(std::make_unique<uFurniLibRow>(
        mode_.GetFurnitureTextures(), Program() + "data/Furnitures/Living/Chairs/Armchair/", Program()));
    return item;
  }

  rtest::TempFolder program_;
  uTextureMode mode_;
};

TEST_F(ClipboardTest, APastedItemHasTheCopiedEntryTurnAndMirrors) {
  UDecorationClipboard clipboard;
  EXPECT_EQ(clipboard.GetContent(), UDecorationClipboard::kEmpty);
  auto source = Armchair();
  source->SetOrientation(3, 12.5f, true, false);
  source->SetPosition(40, 50);
  clipboard.CopyFurniture(*source);
  EXPECT_EQ(clipboard.GetContent(), UDecorationClipboard::kFurnitureItem);
  // The library name is the entry folder taken relative to data/Furnitures, without the trailing
  // slash.
  EXPECT_EQ(clipboard.GetLibraryName(), "Living/Chairs/Armchair");

  // Pasting twice shows that a paste does not use up the clipboard.
  for (int paste = 0; paste < 2; ++paste) {
    uFurniture pasted;
    ASSERT_TRUE(clipboard.PasteFurniture(pasted, mode_.GetFurnitureTextures(), Program()));
    ASSERT_NE(pasted.GetLibraryRow(), nullptr);
    // The entry comes from the furniture library's own spelling of its folder.
    EXPECT_EQ(pasted.GetLibraryRow()->GetFolder(), Program() + "data/Furnitures/Living/Chairs/Armchair/");
    EXPECT_NE(pasted.GetLibraryRow(), source->GetLibraryRow()) << "an entry of its own";
    EXPECT_EQ(pasted.GetQuarterTurns(), 3);
    EXPECT_FLOAT_EQ(pasted.GetFineAngle(), 12.5f);
    EXPECT_TRUE(pasted.IsMirroredX());
    EXPECT_FALSE(pasted.IsMirroredY());
    EXPECT_FLOAT_EQ(pasted.GetX(), 0) << "the position is not copied";
    EXPECT_EQ(clipboard.GetContent(), UDecorationClipboard::kFurnitureItem) << "pasting keeps the content";
  }
  // After pasting with the texture mode's cache, the clipboard reports that same cache.
  EXPECT_EQ(clipboard.GetFurnitureTextureCache(), &mode_.GetFurnitureTextures());
  // Copying a room replaces the item.
  clipboard.CopyRoom(*Rooms().GetRoom(1));
  uFurniture nothing;
  // While a room appearance is held, a furniture paste fails and leaves the target without a
  // library row.
  EXPECT_FALSE(clipboard.PasteFurniture(nothing, mode_.GetFurnitureTextures(), Program()));
  EXPECT_EQ(nothing.GetLibraryRow(), nullptr);
}

TEST_F(ClipboardTest, ARoomAppearanceGoesOntoEverySelectedRoomButTheGround) {
  uRoom2D& source = *Rooms().GetRoom(1);
  source.SetFloorTexture(Program() + "data/Floors/Textures/Wood/Oak.jpg");
  source.SetWallTexture(Program() + "data/Walls/Textures/Plaster/White.jpg");
  source.SetFloorTint({0.5f, 0.6f, 0.7f});
  source.SetWallTint({0.9f, 0.8f, 0.1f});
  source.SetFloorTextureScale(1.2f);
  source.SetWallTextureScale(1.75f);
  source.RotateFloorTexture();
  source.RotateFloorTexture();
  source.RotateFloorTexture();  // rotation 3
  // Toggling U shows up below as the floor texture's X mirror.
  source.ToggleMirrorU();
  source.SetWallHeight(180);
  UDecorationClipboard clipboard;
  clipboard.CopyRoom(source);
  EXPECT_EQ(clipboard.GetContent(), UDecorationClipboard::kRoomAppearance);

  // Room 2 stands at rotation 1 (two turns to go), room 3 at 3 (none); the
  // ground is selected too but never takes an appearance.
  uRoom2D& two = *Rooms().GetRoom(2);
  uRoom2D& three = *Rooms().GetRoom(3);
  two.RotateFloorTexture();
  for (int i = 0; i < 3; ++i) three.RotateFloorTexture();
  // The paste clears room two's V mirror, since the source has none.
  two.ToggleMirrorV();
  two.OffsetFloorTexture(7, 8);
  const std::string groundFloor = Rooms().GetRoom(0)->GetFloorTexturePath();
  // Rooms 0, 2 and 3 are selected; the source, room 1, is not.
  for (int i = 0; i < 4; ++i) Rooms().GetRoom(i)->SetSelected(i != 1);
  ASSERT_TRUE(clipboard.PasteRoom(Rooms()));
  for (uRoom2D* room : {&two, &three}) {
    EXPECT_EQ(room->GetFloorTexturePath(), source.GetFloorTexturePath());
    EXPECT_EQ(room->GetWallTexturePath(), source.GetWallTexturePath());
    // Rotation is set to the source's rather than added to it, so both rooms end at 3 whatever
    // they started at.
    EXPECT_EQ(room->GetFloorTextureRotation(), 3);
    EXPECT_TRUE(room->GetFloorTextureMirrorX());
    EXPECT_FALSE(room->GetFloorTextureMirrorY());
    EXPECT_FLOAT_EQ(room->GetFloorTextureScale(), 1.2f);
    EXPECT_FLOAT_EQ(room->GetFloorTint().b, 0.7f);
    EXPECT_FLOAT_EQ(room->GetWallTint().g, 0.8f);
    EXPECT_FLOAT_EQ(room->GetWallTextureScale(), 1.0f) << "the wall texture scale is not copied";
    EXPECT_NE(room->GetWallHeight(), 180.0f) << "nor the wall height";
  }
  EXPECT_FLOAT_EQ(two.GetFloorTextureOffsetX(), 7) << "offsets stay";
  EXPECT_EQ(Rooms().GetRoom(0)->GetFloorTexturePath(), groundFloor);
  // The pasted texture coordinates are those of the source's settings.
  EXPECT_EQ(two.GetTexCoords().size(), two.GetVertices().size());
}

TEST_F(ClipboardTest, OnlyASingleSelectionIsCopied) {
  UDecorationClipboard clipboard;
  clipboard.CopyRoom(*Rooms().GetRoom(2));
  uSetFurniture set;
  set.SetTextureCache(&mode_.GetFurnitureTextures());
  set.Add(Armchair());
  set.Add(Armchair());
  EXPECT_FALSE(clipboard.CopySelectedFurniture(set)) << "none selected";
  set.GetItem(0)->SetSelected(true);
  set.GetItem(1)->SetSelected(true);
  EXPECT_FALSE(clipboard.CopySelectedFurniture(set)) << "two selected";
  EXPECT_EQ(clipboard.GetContent(), UDecorationClipboard::kRoomAppearance) << "the previous content stays";
  set.GetItem(0)->SetSelected(false);
  EXPECT_TRUE(clipboard.CopySelectedFurniture(set));
  EXPECT_EQ(clipboard.GetContent(), UDecorationClipboard::kFurnitureItem);

  Rooms().DeselectAll();
  Rooms().GetRoom(0)->SetSelected(true);
  // With only the ground selected the copy is refused, and the held item stays.
  EXPECT_FALSE(clipboard.CopySelectedRoom(Rooms())) << "the ground is no source";
  Rooms().GetRoom(1)->SetSelected(true);
  Rooms().GetRoom(3)->SetSelected(true);
  // Rooms 1 and 3 beside the ground make two possible sources, so nothing is copied.
  EXPECT_FALSE(clipboard.CopySelectedRoom(Rooms()));
  EXPECT_EQ(clipboard.GetContent(), UDecorationClipboard::kFurnitureItem);
  Rooms().GetRoom(3)->SetSelected(false);
  // With rooms 0 and 1 selected the copy succeeds: the ground does not count toward the single
  // selection.
  EXPECT_TRUE(clipboard.CopySelectedRoom(Rooms()));
  clipboard.Clear();
  EXPECT_EQ(clipboard.GetContent(), UDecorationClipboard::kEmpty);
  // After Clear there is nothing to paste.
  EXPECT_FALSE(clipboard.PasteRoom(Rooms()));
}

}  // namespace
}  // namespace ryn::roomsmith
