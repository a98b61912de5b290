/*
 * Tests the path helpers that map thumbnail files to texture files and that convert between
 * absolute data paths and paths stored relative to the program folder. Table cases pair an input
 * with an optional result, and std::nullopt marks a refusal. A refusal is expected for a path
 * outside the library or program folder, a path that climbs with "..", an absolute or drive path,
 * an empty path, or a root whose last folder is not a thumbnail folder.
 */
#include <gtest/gtest.h>

#include "decoration/TexturePaths.h"

namespace ryn::roomsmith {
namespace {

struct ThumbCase {
  const char* root;
  const char* thumb;
  // std::nullopt when no texture path may be derived.
  std::optional<std::string> texture;
};

TEST(TexturePaths, ThumbnailMapsToTheTextureBesideTheLibraryRoot) {
  // The root may end with or without a slash and the thumbnail folder may be "thumbs" or "Thumbs".
  // Only that last root folder becomes "Textures": the same word elsewhere in the path, or in a
  // category name, is kept.
  const ThumbCase cases[] = {
      {"/opt/app/data/Floors/thumbs", "/opt/app/data/Floors/thumbs/Wood/Oak.jpg", "/opt/app/data/Floors/Textures/Wood/Oak.jpg"},
      {"/opt/app/data/Floors/thumbs/", "/opt/app/data/Floors/thumbs/Wood/Oak.jpg", "/opt/app/data/Floors/Textures/Wood/Oak.jpg"},
      {"/opt/app/data/Walls/Thumbs", "/opt/app/data/Walls/Thumbs/Tiles/a/b.jpg", "/opt/app/data/Walls/Textures/Tiles/a/b.jpg"},
      // The install folder and categories keep their names.
      {"/home/u/Thumbs/app/data/Floors/thumbs", "/home/u/Thumbs/app/data/Floors/thumbs/Thumbs Up/x.jpg",
       "/home/u/Thumbs/app/data/Floors/Textures/Thumbs Up/x.jpg"},
      // Not below the root, or climbing out of it: nothing.
      {"/opt/app/data/Floors/thumbs", "/opt/app/data/Walls/thumbs/x.jpg", std::nullopt},
      {"/opt/app/data/Floors/thumbs", "/opt/app/data/Floors/thumbsx/x.jpg", std::nullopt},
      {"/opt/app/data/Floors/thumbs", "/opt/app/data/Floors/thumbs/../../../etc/x.jpg", std::nullopt},
      {"/opt/app/data/Floors/thumbs", "/opt/app/data/Floors/thumbs", std::nullopt},
      {"/opt/app/data/Floors/pictures", "/opt/app/data/Floors/pictures/x.jpg", std::nullopt},
  };
  for (const ThumbCase& c : cases) {
    // Names the failing case by its thumbnail path.
    SCOPED_TRACE(c.thumb);
    EXPECT_EQ(ThumbToTexturePath(c.root, c.thumb), c.texture);
  }
}

TEST(TexturePaths, StoredPathsStayInsideTheProgramFolder) {
  const std::string program = "/opt/app/";
  EXPECT_EQ(StoredDataPath("/opt/app/data/Floors/Textures/a.jpg", program), "data/Floors/Textures/a.jpg");
  EXPECT_EQ(StoredDataPath("/opt/other/data/a.jpg", program), std::nullopt);
  // "/opt/application" starts with the text "/opt/app" but is another folder, so the prefix must
  // end at a folder boundary.
  EXPECT_EQ(StoredDataPath("/opt/application/data/a.jpg", program), std::nullopt) << "same length, other folder";
  EXPECT_EQ(StoredDataPath("/opt/app/../etc/passwd", program), std::nullopt);
  // The program folder itself is not a data file, so nothing is stored.
  EXPECT_EQ(StoredDataPath("/opt/app/", program), std::nullopt);

  EXPECT_EQ(ResolveStoredDataPath("data/Walls/Textures/b.jpg", program), "/opt/app/data/Walls/Textures/b.jpg");
  // Backslash separators in a stored path are accepted and come back as '/'.
  EXPECT_EQ(ResolveStoredDataPath("data\\Walls\\Textures\\b.jpg", program), "/opt/app/data/Walls/Textures/b.jpg");
  // Each of these stays refused: absolute, climbing out with "..", drive-letter, empty, and
  // climbing with backslashes.
  for (const char* hostile : {"/etc/passwd", "../secret.jpg", "data/../../x.jpg", "C:\\x.jpg", "", "data\\..\\..\\x"}) {
    SCOPED_TRACE(hostile);
    EXPECT_EQ(ResolveStoredDataPath(hostile, program), std::nullopt);
  }
}

}  // namespace
}  // namespace ryn::roomsmith

using namespace ryn::roomsmith;

TEST(TexturePaths, LibraryFoldersUseTheCanonicalNames) {
  const struct {
    DataLibrary library;
    const char* folder;
  } cases[] = {
      {DataLibrary::Floors, "/p/data/Floors"},         {DataLibrary::Walls, "/p/data/Walls"},
      {DataLibrary::Doors, "/p/data/Doors"},           {DataLibrary::Windows, "/p/data/Windows"},
      {DataLibrary::Furnitures, "/p/data/Furnitures"}, {DataLibrary::Lightmaps, "/p/data/Lightmaps"},
  };
  // Each library folder is the program folder plus "data/" plus the library's name.
  for (const auto& c : cases) EXPECT_EQ(DataLibraryFolder("/p/", c.library), c.folder);
  EXPECT_EQ(LibraryThumbsFolder("/p/", DataLibrary::Walls), "/p/data/Walls/thumbs");
  // The thumbnail tree of the library, never a folder above the data folder.
  EXPECT_EQ(ThumbnailToTexturePath("/thumbs/data/Doors/thumbs/Inner/D1.jpg").value_or(""),
            "/thumbs/data/Doors/Textures/Inner/D1.jpg");
  // A path with no thumbs folder in the library gives an empty optional.
  EXPECT_FALSE(ThumbnailToTexturePath("/p/data/Doors/Inner/D1.jpg"));
}
