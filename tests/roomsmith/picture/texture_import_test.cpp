/*
 * Tests that a picture chosen by the user becomes a texture and a thumbnail in the program's data
 * folder. SanitizeTextureName turns a typed name into a file name, or refuses it.
 * CustomTextureFiles maps a thumbs folder and that name to the two output paths.
 * ImportCustomTexture reads the picture and writes both files. The import tests check what lands
 * on disk, and that a failed read creates no data folder at all.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "picture/PictureFiles.h"
#include "picture/TextureImport.h"
#include "support/reader_guards.h"
#include "support/temp_folder.h"

using namespace ryn::roomsmith;
namespace fs = std::filesystem;

namespace {

// In these cases slashes, backslashes and tabs become underscores, and the spaces and dot around
// "Marble" are trimmed; names that are empty or only dots or spaces are refused.
TEST(TextureImportName, TypedNamesBecomePlainFileNames) {
  const struct {
    const char* typed;
    const char* name;  // nullptr: refused
  } cases[] = {
      {"Oak floor", "Oak floor"},     {"../../evil", "_.._evil"}, {"a/b\\c", "a_b_c"},
      {"  Marble.  ", "Marble"},      {"", nullptr},              {"..", nullptr},
      {" / ", "_"},                   {"   ", nullptr},            {"tab\there", "tab_here"},
  };
  for (const auto& c : cases) {
    const auto name = SanitizeTextureName(c.typed);
    if (!c.name)
      EXPECT_FALSE(name) << c.typed;
    else
      EXPECT_EQ(name.value_or("<none>"), c.name) << c.typed;
  }
  // Overlong names are cut, not refused: 300 characters come back as 200.
  EXPECT_EQ(SanitizeTextureName(std::string(300, 'x'))->size(), 200u);
}

TEST(TextureImportName, FilesGoWhereTheLibraryReadsThem) {
  // The subfolder under thumbs (Wood-Parquet) is dropped; both files go to a Custom folder of the
  // same kind, one under Textures and one under thumbs.
  const auto p = CustomTextureFiles("/opt/rs/", "/opt/rs/data/Floors/thumbs/Wood-Parquet", "Oak");
  ASSERT_TRUE(p);
  EXPECT_EQ(p->texture, "/opt/rs/data/Floors/Textures/Custom/Oak.jpg");
  EXPECT_EQ(p->thumbnail, "/opt/rs/data/Floors/thumbs/Custom/Oak.jpg");
  // A root given without a trailing slash still matches.
  const auto walls = CustomTextureFiles("/opt/rs", "/opt/rs/data/Walls/thumbs", "W");
  ASSERT_TRUE(walls);
  EXPECT_EQ(walls->thumbnail, "/opt/rs/data/Walls/thumbs/Custom/W.jpg");
  // Refused here: a folder outside the root, one with no kind under data, one with "..", one not
  // under data, and one with an empty path part.
  for (const char* source : {"/elsewhere/data/Floors/thumbs", "/opt/rs/data/", "/opt/rs/data/../thumbs",
                             "/opt/rs/Samples/Floors", "/opt/rs/data//thumbs"})
    EXPECT_FALSE(CustomTextureFiles("/opt/rs/", source, "Oak")) << source;
  // The name is not sanitized here; a slash in it refuses the whole mapping.
  EXPECT_FALSE(CustomTextureFiles("/opt/rs/", "/opt/rs/data/Floors/thumbs", "a/b"));
}

class TextureImport : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_ / name; }
  rtest::TempFolder dir_;
};

TEST_F(TextureImport, PictureBecomesPowerOfTwoTextureAndThumbnail) {
  std::vector<std::uint8_t> rgb(300 * 200 * 3);
  // i * 7 wraps modulo 256, which gives the compressor detail to keep.
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7);
  ASSERT_TRUE(WriteJpegFile(Path("photo.jpg"), rgb.data(), 300, 200, 0.1f));
  const auto target = CustomTextureFiles(dir_.path() + "/", Path("data/Floors/thumbs/Tiles"), "Photo");
  ASSERT_TRUE(target);
  EXPECT_EQ(ImportCustomTexture(Path("photo.jpg"), *target), ImportResult::Imported);
  RgbPicture texture, thumbnail;
  ASSERT_TRUE(ReadJpegFile(Path("data/Floors/Textures/Custom/Photo.jpg"), texture));
  // 256 and 128 are the largest powers of two not above 300 and 200.
  EXPECT_EQ(texture.width, 256);
  EXPECT_EQ(texture.height, 128);
  ASSERT_TRUE(ReadJpegFile(Path("data/Floors/thumbs/Custom/Photo.jpg"), thumbnail));
  EXPECT_EQ(thumbnail.width, 106);
  EXPECT_EQ(thumbnail.height, 66);
}

TEST_F(TextureImport, UnreadablePictureWritesNothing) {
  { std::ofstream(Path("broken.jpg")) << "not a picture"; }
  const auto target = CustomTextureFiles(dir_.path() + "/", Path("data/Walls/thumbs"), "Broken");
  ASSERT_TRUE(target);
  EXPECT_EQ(ImportCustomTexture(Path("broken.jpg"), *target), ImportResult::Unreadable);
  // Not even the data folder is created when the read fails.
  EXPECT_FALSE(fs::exists(Path("data")));
}

// A named pipe chosen as the picture to import (or as the sketch's background
// picture, read by the same reader) is refused without waiting for a writer.
TEST_F(TextureImport, PipeNamedLikeAPictureIsRefusedWithoutWaiting) {
  // Nothing ever opens this pipe for writing, so a reader that opened it blocking would hang the
  // test.
  rtest::PipeWithoutWriter pipe("photo.jpg");
  ASSERT_FALSE(pipe.path().empty());
  RgbPicture picture;
  ryn::imagefiles::PictureFault why = ryn::imagefiles::PictureFault::None;
  EXPECT_FALSE(ReadJpegFile(pipe.path(), picture, &why));
  EXPECT_EQ(why, ryn::imagefiles::PictureFault::NotRegular);
  const auto target = CustomTextureFiles(dir_.path() + "/", Path("data/Walls/thumbs"), "Pipe");
  ASSERT_TRUE(target);
  EXPECT_EQ(ImportCustomTexture(pipe.path(), *target), ImportResult::Unreadable);
  EXPECT_FALSE(fs::exists(Path("data")));
  // The guard records whether the test had to supply a writer to free a blocked reader.
  EXPECT_FALSE(pipe.WriterWasNeeded()) << "the picture reader waited on the pipe";
}

}  // namespace
