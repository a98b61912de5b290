#include "imagefiles/AtomicFileWriter.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "support/image_files_support.h"

using namespace ryn::imagefiles;

namespace {

std::string Repeat(const std::string& piece, std::size_t count) {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) out += piece;
  return out;
}

// The temporary file is named after the target; a target whose name uses
// nearly all the room a folder entry has must still be written.
TEST(AtomicFileWriter, TargetsWithNamesAtTheLengthLimitAreWritten) {
  static_assert(NAME_MAX == 255);
  const std::string names[] = {
      Repeat("a", 200) + ".psd",
      Repeat("b", NAME_MAX - 4) + ".bmp",
      Repeat("\u666f", NAME_MAX / 3),  // three bytes a character, the limit exactly
  };
  for (const std::string& name : names) {
    imgtest::ScratchFolder dir;
    AtomicFileWriter file(dir / name);
    ASSERT_TRUE(file.Open()) << name.size();
    ASSERT_GE(std::fputs("layers", file.Stream()), 0);
    ASSERT_TRUE(file.Commit()) << name.size();
    EXPECT_EQ(imgtest::readFile(dir / name), imgtest::Bytes({'l', 'a', 'y', 'e', 'r', 's'}));
    EXPECT_EQ(dir.entries(), std::vector<std::string>{name}) << "no temporary file left";
  }
}

}  // namespace
