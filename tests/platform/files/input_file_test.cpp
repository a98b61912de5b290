// The one way outside files are opened: what each kind of name gives, and
// that a pipe is refused without waiting for a writer.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "files/InputFile.h"
#include "support/reader_guards.h"
#include "support/temp_folder.h"

namespace ryn::files {
namespace {

// Each path is opened once; the reported failure must match the expected one, and the file counts
// as open exactly when that failure is None.
TEST(InputFile, EachKindOfNameGivesItsOwnAnswer) {
  rtest::TempFolder dir;
  { std::ofstream(dir / "plain.txt") << "twelve bytes"; }
  std::filesystem::create_directory(dir / "folder");
  // A named pipe that no one writes to; opening it in the ordinary blocking way would hang, so the
  // final check confirms the open did not wait for a writer.
  rtest::PipeWithoutWriter pipe("pipe.jpg");
  ASSERT_FALSE(pipe.path().empty());
  const struct {
    const char* what;
    std::string path;
    OpenFailure failure;
  } cases[] = {
      {"regular file", dir / "plain.txt", OpenFailure::None},
      {"missing file", dir / "gone.txt", OpenFailure::Missing},
      {"missing folder on the way", dir / "gone/plain.txt", OpenFailure::Missing},
      {"file used as a folder", dir / "plain.txt/inner", OpenFailure::Missing},
      {"empty name", "", OpenFailure::Missing},
      {"folder", dir / "folder", OpenFailure::NotRegular},
      {"named pipe", pipe.path(), OpenFailure::NotRegular},
      {"device", "/dev/null", OpenFailure::NotRegular},
  };
  for (const auto& c : cases) {
    const InputFile file = InputFile::Open(c.path);
    EXPECT_EQ(file.Failure(), c.failure) << c.what;
    EXPECT_EQ(file.IsOpen(), c.failure == OpenFailure::None) << c.what;
  }
  EXPECT_FALSE(pipe.WriterWasNeeded()) << "opening the pipe waited for a writer";
}

TEST(InputFile, RegularFilesReadWholeWithinTheirBound) {
  rtest::TempFolder dir;
  { std::ofstream(dir / "plain.txt") << "twelve bytes"; }
  // The preset text shows that a refused read leaves the output untouched.
  std::string bytes = "kept";
  // The file holds 12 bytes: a bound of 11 gives TooLarge and a bound of 12 succeeds, so the bound
  // is inclusive.
  EXPECT_EQ(ReadWholeFile(dir / "plain.txt", 11, bytes), OpenFailure::TooLarge);
  EXPECT_EQ(bytes, "kept");
  EXPECT_EQ(ReadWholeFile(dir / "plain.txt", 12, bytes), OpenFailure::None);
  EXPECT_EQ(bytes, "twelve bytes");

  const InputFile file = InputFile::Open(dir / "plain.txt");
  EXPECT_EQ(file.Size(), 12u);
  // The stream belongs to the caller, who must fclose it.
  std::FILE* stream = OpenInputStream(dir / "plain.txt");
  ASSERT_NE(stream, nullptr);
  char text[13] = {};
  EXPECT_EQ(std::fread(text, 1, 12, stream), 12u);
  std::fclose(stream);
  EXPECT_STREQ(text, "twelve bytes");
  // Preset to None so the check shows OpenInputStream writes Missing through the pointer.
  OpenFailure why = OpenFailure::None;
  EXPECT_EQ(OpenInputStream(dir / "gone.txt", &why), nullptr);
  EXPECT_EQ(why, OpenFailure::Missing);
}

TEST(InputFile, AFileThatMayNotBeReadIsNotCalledMissing) {
  // Mode 0 does not stop root from reading, so the open would succeed.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  rtest::TempFolder dir;
  { std::ofstream(dir / "locked.txt") << "secret"; }
  // With every permission bit cleared, the file exists but cannot be opened, and both Open and
  // ReadWholeFile must say NoPermission rather than Missing.
  ASSERT_EQ(::chmod((dir / "locked.txt").c_str(), 0), 0);
  EXPECT_EQ(InputFile::Open(dir / "locked.txt").Failure(), OpenFailure::NoPermission);
  std::string bytes;
  EXPECT_EQ(ReadWholeFile(dir / "locked.txt", 100, bytes), OpenFailure::NoPermission);
  EXPECT_STREQ(OpenFailureText(OpenFailure::NoPermission), "permission denied");
}

}  // namespace
}  // namespace ryn::files
