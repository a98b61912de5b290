// Working copies: written a row at a time, read back by the picture readers
// as the picture they hold, stopped or failed without a file left behind.
#include "imagefiles/WorkingCopy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "imagefiles/ImagePlayer.h"
#include "picture_fixtures.h"
#include "support/synthetic_images.h"
#include "support/small_disk.h"
#include "support/temp_folder.h"

using namespace ryn::imagefiles;

namespace {

// Widths whose rows need 0 to 3 bytes of padding, and one row or column.
TEST(WorkingCopy, ReadsBackAsThePictureItHolds) {
  const rtest::TempFolder dir;
  for (const auto& [width, height] : {std::pair{4, 3}, {5, 3}, {6, 2}, {7, 5}, {1, 9}, {9, 1}}) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    const rtest::Image picture = rtest::noiseImage(width, height, width * 31 + height);
    const std::string path = dir / "copy.bmp";
    ASSERT_EQ(WriteWorkingCopy(path, picture.data(), width, height), WorkingCopyEnd::Written);
    auto player = CreateImagePlayer(path);
    ASSERT_EQ(player->Width(), width);
    ASSERT_EQ(player->Height(), height);
    EXPECT_EQ(imgtest::pixelsOf(*player->Bitmap()).pixels, picture.pixels);
  }
}

TEST(WorkingCopy, StoppedOrFailedLeavesNoFile) {
  const rtest::TempFolder dir;
  const rtest::Image picture = rtest::noiseImage(8, 30, 2);
  int asked = 0;
  EXPECT_EQ(WriteWorkingCopy(dir / "stopped.bmp", picture.data(), 8, 30, [&asked] { return ++asked <= 10; }),
            WorkingCopyEnd::Stopped);
  EXPECT_EQ(asked, 11);
  EXPECT_FALSE(std::filesystem::exists(dir / "stopped.bmp"));

  try {
    WriteWorkingCopy(dir / "gone/copy.bmp", picture.data(), 8, 30);
    ADD_FAILURE() << "written into a missing folder";
  } catch (const EWorkingCopyFailure& e) {
    EXPECT_EQ(e.Failure, WriteFailure::MissingFolder);
  }
  EXPECT_THROW(WriteWorkingCopy(dir / "none.bmp", picture.data(), 0, 30), EWorkingCopyFailure);
  EXPECT_FALSE(std::filesystem::exists(dir / "none.bmp"));
  // More than a BMP file's 4 GB: refused before a byte is written.
  EXPECT_THROW(WriteWorkingCopy(dir / "huge.bmp", picture.data(), 40000, 40000), EWorkingCopyFailure);
  EXPECT_FALSE(std::filesystem::exists(dir / "huge.bmp"));
}

// A disk that fills up in the middle of the copy: the part written goes,
// and the reason says what to do.
TEST(WorkingCopy, FullDiskSaysSoAndLeavesNoFile) {
  const rtest::TempFolder dir;
  const rtest::SmallDisk disk(dir / "disk", 64 * 1024);
  if (!disk.Mounted()) GTEST_SKIP() << "no right to mount a small disk";
  const rtest::Image picture = rtest::noiseImage(200, 200, 3);
  try {
    WriteWorkingCopy(dir / "disk/copy.bmp", picture.data(), 200, 200);
    ADD_FAILURE() << "120 KB written to a 64 KB disk";
  } catch (const EWorkingCopyFailure& e) {
    EXPECT_EQ(e.Failure, WriteFailure::DiskFull);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "disk/copy.bmp"));
}

}  // namespace
