#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/MissingFiles.h"
#include "support/temp_folder.h"

using namespace ryn::roomsmith;
namespace fs = std::filesystem;

// The 3D view builds its scene several times in one export; the user hears
// of each missing file once, and again only after the data folder changed.
TEST(MissingFileMemory, NamesEachFileOnceUntilTheDataFolderChanges) {
  rtest::TempFolder root;
  const fs::path data = fs::path(root.path()) / "data";
  fs::create_directories(data / "3D" / "fur" / "Living room");
  std::ofstream(data / "3D" / "fur" / "Living room" / "Chair.fur") << "1\n";
  std::ofstream(data / "3D" / "fur" / "Living room" / "Lamp.fur") << "1\n";
  MissingFileMemory memory(data.string());
  EXPECT_TRUE(memory.FirstTime("Sofa.fur"));
  EXPECT_FALSE(memory.FirstTime("Sofa.fur"));
  EXPECT_FALSE(memory.FirstTime("Sofa.fur"));
  EXPECT_TRUE(memory.FirstTime("Table.fur")) << "another file is named too";
  EXPECT_FALSE(memory.FirstTime("Table.fur"));

  // A file taken away deep in the folder: what is still missing is named again.
  fs::remove(data / "3D" / "fur" / "Living room" / "Chair.fur");
  EXPECT_TRUE(memory.FirstTime("Sofa.fur"));
  EXPECT_FALSE(memory.FirstTime("Sofa.fur"));
  // A file put back (the user mended the folder, then it broke again).
  std::ofstream(data / "3D" / "fur" / "Living room" / "Chair.fur") << "1\n";
  EXPECT_TRUE(memory.FirstTime("Sofa.fur"));
  // A file rewritten in place with other bytes.
  std::ofstream(data / "3D" / "fur" / "Living room" / "Lamp.fur") << "22\n";
  EXPECT_TRUE(memory.FirstTime("Sofa.fur"));
  EXPECT_FALSE(memory.FirstTime("Sofa.fur"));
}

TEST(MissingFileMemory, AFolderThatIsNotThereStillNamesEachFileOnce) {
  rtest::TempFolder root;
  MissingFileMemory memory((fs::path(root.path()) / "no data").string());
  EXPECT_TRUE(memory.FirstTime("Sofa.fur"));
  EXPECT_FALSE(memory.FirstTime("Sofa.fur"));
  EXPECT_EQ(FolderStamp((fs::path(root.path()) / "no data").string()), 0u);
}
