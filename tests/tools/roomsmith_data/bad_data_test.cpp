// The broken data tree: each file is broken the way its README line says,
// so the readers' tests that use it test what they claim.
#include <gtest/gtest.h>

#include "data_readers.h"

using namespace rdtest;

namespace {

// Every path in these tests is built on this root of the broken data tree.
const std::string kBad = ROOMSMITH_BAD_DATA_DIR;

}  // namespace

TEST(RoomsmithBadData, PicturesAreBrokenAsNamed) {
  const std::string t = kBad + "/data/Floors/Textures/Broken/";
  const Jpeg grey = ReadJpeg(t + "Grey.jpg"), cmyk = ReadJpeg(t + "Cmyk.jpg");
  EXPECT_TRUE(grey.ok && grey.components == 1);
  EXPECT_TRUE(cmyk.ok && cmyk.components == 4);
  EXPECT_FALSE(ReadJpeg(t + "Not a jpeg.jpg").ok);
  EXPECT_FALSE(ReadJpeg(t + "Corrupt.jpg").ok);
  // A truncated picture still reads, but only with at least one warning from the reader.
  const Jpeg truncated = ReadJpeg(t + "Truncated.jpg");
  EXPECT_TRUE(truncated.ok && truncated.warnings > 0);
  const Jpeg good = ReadJpeg(t + "Good.jpg");
  EXPECT_TRUE(good.ok && good.components == 3 && good.warnings == 0);
  // The thumbnail exists while its texture does not, so the texture is missing but the thumbnail
  // is not.
  EXPECT_TRUE(Exists(kBad + "/data/Floors/thumbs/Broken/Missing texture.jpg"));
  EXPECT_FALSE(Exists(t + "Missing texture.jpg"));

  const std::string items = kBad + "/data/Furnitures/Broken/Items/";
  // Each item lacks exactly one picture while another one is present.
  EXPECT_TRUE(Exists(items + "Missing alpha/rgb.jpg"));
  EXPECT_FALSE(Exists(items + "Missing alpha/alpha.jpg"));
  EXPECT_TRUE(Exists(items + "Missing pictures/thumb.jpg"));
  EXPECT_FALSE(Exists(items + "Missing pictures/rgb.jpg"));
}

TEST(RoomsmithBadData, LampLinesAreShortSkippedAndCut) {
  // The file holds a five-field lamp line and a twelve-field one.
  const auto lamps = ReadLampLines(kBad + "/data/Furnitures/Broken/Items/Short lamp line/data.txt");
  ASSERT_EQ(lamps.size(), 2u);  // the line that starts with a blank is skipped
  EXPECT_EQ(lamps[0].fields, 5);
  EXPECT_EQ(lamps[1].fields, 12);
  EXPECT_STREQ(lamps[1].darkMap, "dark");  // the missing line end took the "1"
}

TEST(RoomsmithBadData, ModelsAndMeshGroupsAreRefused) {
  const std::string d = kBad + "/data/3D/";
  // The description itself reads, but the group file of the mesh its first entry names is absent.
  const auto missing = ReadModelDescription(d + "fur/Broken/Items/Missing mesh.fur");
  ASSERT_TRUE(missing.has_value());
  EXPECT_FALSE(Exists(d + "grp/n/" + missing->at(0).name + ".grp"));
  EXPECT_FALSE(ReadModelDescription(d + "fur/Broken/Items/Truncated model.fur").has_value());
  // This group reads, so the reader accepts a group in this folder; each of the three that follow
  // must be refused.
  EXPECT_TRUE(ReadMeshGroup(ReadAll(d + "grp/b/BrokenBox.grp")).has_value());
  for (const char* name : {"BrokenTruncated", "BrokenNegative", "BrokenIndex"})
    EXPECT_FALSE(ReadMeshGroup(ReadAll(d + "grp/b/" + name + ".grp")).has_value()) << name;
}

TEST(RoomsmithBadData, FontsAreRefusedExceptTheEmptyOne) {
  const std::string f = kBad + "/fonts/";
  for (const char* name : {"bad_magic", "duplicate", "truncated", "bad_index", "short_header"})
    EXPECT_FALSE(ReadVectorFont(ReadAll(f + name + ".glf")).has_value()) << name;
  // A font with no symbols is accepted, unlike the five broken ones above.
  const auto empty = ReadVectorFont(ReadAll(f + "empty.glf"));
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->symbols.empty());
}
