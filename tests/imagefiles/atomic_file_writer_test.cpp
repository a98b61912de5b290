#include "imagefiles/AtomicFileWriter.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/image_files_support.h"
#include "support/small_disk.h"
#include "support/temp_folder.h"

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

bool WriteWhole(const std::string& path, const char* text) {
  AtomicFileWriter file(path);
  return file.Open() && std::fputs(text, file.Stream()) >= 0 && file.Commit();
}

mode_t PermissionBits(const std::string& path) {
  struct stat info {};
  ::stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// A file the user marked read-only is replaced only while the user's consent
// names it, and stays read-only afterwards; the consent ends with its scope
// and does not pass to another file put under the same name.
TEST(AtomicFileWriter, ReadOnlyFilesAreReplacedOnlyWithTheUsersConsent) {
  imgtest::ScratchFolder dir;
  const std::string path = dir / "plan.rsm";
  imgtest::writeFile(path, imgtest::Bytes{'o', 'l', 'd'});
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  EXPECT_TRUE(IsReadOnlyFile(path));
  EXPECT_EQ(ReadOnlyFiles({path, dir / "new.rsm", path}), std::vector<std::string>{path});

  AtomicFileWriter refused(path);
  EXPECT_FALSE(refused.Open());
  EXPECT_EQ(refused.Failure(), WriteFailure::ReadOnlyFile);
  EXPECT_EQ(imgtest::readFile(path), (imgtest::Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"plan.rsm"});

  {
    ReadOnlyReplaceConsent consent;
    std::vector<std::string> asked;
    EXPECT_FALSE(consent.AskAbout({dir / "new.rsm", path}, [&](const std::string& p) {
      asked.push_back(p);
      return false;
    }));
    EXPECT_EQ(asked, std::vector<std::string>{path}) << "only the read-only file is asked about";
    EXPECT_FALSE(WriteWhole(path, "no")) << "a no allows nothing";
    EXPECT_TRUE(consent.AskAbout({path}, [](const std::string&) { return true; }));
    EXPECT_TRUE(WriteWhole(path, "new"));
    EXPECT_EQ(imgtest::readFile(path), (imgtest::Bytes{'n', 'e', 'w'}));
    EXPECT_EQ(PermissionBits(path), 0444u) << "the replaced file stays read-only";
    // The consent named the file as it was; the rename made a new one.
    EXPECT_FALSE(WriteWhole(path, "again"));
  }
  {
    ReadOnlyReplaceConsent consent;
    consent.Allow(path);
  }
  EXPECT_FALSE(WriteWhole(path, "later")) << "the consent ended with its scope";
  EXPECT_EQ(imgtest::readFile(path), (imgtest::Bytes{'n', 'e', 'w'}));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"plan.rsm"}) << "no temporary file left";
}

// A folder, a pipe or a device under the chosen name is no file to replace:
// renaming over it would fail late or replace the node itself.
TEST(AtomicFileWriter, TargetsThatAreNoRegularFilesAreRefused) {
  imgtest::ScratchFolder dir;
  std::filesystem::create_directory(dir / "folder.bmp");
  ASSERT_EQ(::mkfifo((dir / "pipe.bmp").c_str(), 0600), 0);
  for (const std::string name : {"folder.bmp", "pipe.bmp"}) {
    AtomicFileWriter file(dir / name);
    EXPECT_FALSE(file.Open()) << name;
    EXPECT_EQ(file.Failure(), WriteFailure::NotRegular) << name;
  }
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "pipe.bmp"));
  EXPECT_EQ(dir.entries().size(), 2u);
}

// Each failure the user can meet names its own reason.
TEST(AtomicFileWriter, FailuresNameTheirReason) {
  rtest::TempFolder tmp;
  imgtest::writeFile(tmp / "blocker", imgtest::Bytes{'x'});
  const std::string locked = rtest::FolderRefusingNewFiles(tmp.path());
  struct Case {
    const char* what;
    std::string path;
    WriteFailure failure;
  };
  std::vector<Case> cases = {
      {"a missing folder", tmp / "no such folder/pano.jpg", WriteFailure::MissingFolder},
      {"a file where a folder should be", tmp / "blocker/pano.jpg", WriteFailure::MissingFolder},
  };
  if (!locked.empty()) cases.push_back({"a folder that may not be written", locked + "/pano.jpg", WriteFailure::NoPermission});
  rtest::SmallDisk readOnly(tmp / "disk", 1 << 16);
  if (readOnly.MakeReadOnly())
    cases.push_back({"a disk mounted read-only", readOnly / "pano.jpg", WriteFailure::ReadOnlyDisk});
  for (const Case& c : cases) {
    AtomicFileWriter file(c.path);
    EXPECT_FALSE(file.Open()) << c.what;
    EXPECT_EQ(file.Failure(), c.failure) << c.what;
  }

  // Files may not grow past 100 bytes: the limit shows when the bytes reach the disk.
  AtomicFileWriter big(tmp / "big.bmp");
  bool opened = false, written = false, committed = false;
  {
    imgtest::FileSizeLimit limit(100);
    opened = big.Open();
    const std::string bytes(1000, 'p');
    written = opened && std::fwrite(bytes.data(), 1, bytes.size(), big.Stream()) == bytes.size();
    committed = written && big.Commit();
    if (opened && !written) big.Discard();
  }
  ASSERT_TRUE(opened);
  EXPECT_FALSE(committed);
  EXPECT_EQ(big.Failure(), WriteFailure::TooLarge);
  EXPECT_FALSE(std::filesystem::exists(tmp / "big.bmp"));

  // The system's reasons as the user reads them, each pointing at its own
  // cure: a read-only disk is no matter of rights.
  const std::string denied = "the folder may not be written (permission denied)";
  const struct {
    int error;
    WriteFailure failure;
    std::string text;
  } errors[] = {{ENOSPC, WriteFailure::DiskFull, "the disk is full"},
                {EDQUOT, WriteFailure::DiskFull, "the disk is full"},
                {EROFS, WriteFailure::ReadOnlyDisk, "the disk or folder is read-only"},
                {EACCES, WriteFailure::NoPermission, denied},
                {EPERM, WriteFailure::NoPermission, denied},
                {ENOENT, WriteFailure::MissingFolder, "the folder does not exist"},
                {EFBIG, WriteFailure::TooLarge, "the file is too large for the disk"},
                {EISDIR, WriteFailure::NotRegular, "not a regular file"},
                {EIO, WriteFailure::Unwritable, "the file cannot be written"},
                {0, WriteFailure::Unwritable, "the file cannot be written"}};
  for (const auto& e : errors) {
    EXPECT_EQ(WriteFailureFromErrno(e.error), e.failure) << e.error;
    EXPECT_EQ(WriteFailureText(WriteFailureFromErrno(e.error)), e.text) << e.error;
  }
  EXPECT_STREQ(WriteFailureText(WriteFailure::ReadOnlyFile), "the file is read-only");
}


// A file the folder's rights would let a new file beside, but which may not
// itself be replaced (immutable here; another user's in a sticky folder for
// anyone but its owner): the failure names the file, not the folder.
TEST(AtomicFileWriter, AFileThatMayNotBeReplacedIsNamedAsTheFile) {
  rtest::TempFolder tmp;
  const std::string path = tmp / "pano.jpg";
  imgtest::writeFile(path, imgtest::Bytes{'o', 'l', 'd'});
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  int flags = 0;
  const bool immutable = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                         (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
  if (!immutable) {
    ::close(fd);
    GTEST_SKIP() << "files cannot be made immutable here";
  }
  // The user agreed to replace it, as after the read-only question.
  ReadOnlyReplaceConsent consent;
  consent.Allow(path);
  AtomicFileWriter file(path);
  bool opened = file.Open();
  const bool committed = opened && std::fputs("new", file.Stream()) >= 0 && file.Commit();
  flags &= ~FS_IMMUTABLE_FL;
  ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
  ::close(fd);
  ASSERT_TRUE(opened) << "the folder takes new files";
  EXPECT_FALSE(committed);
  EXPECT_EQ(file.Failure(), WriteFailure::FileNotReplaceable);
  EXPECT_STREQ(WriteFailureText(file.Failure()), "the file may not be replaced (permission denied)");
  EXPECT_EQ(imgtest::readFile(path), (imgtest::Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp.path()), {}), 1) << "no temporary file is left";
}

// Six files saved as one, as the faces of a cube: older files stand at the
// first, third and fifth names, so that a failure has files to put back and
// new files to take away on both sides of it.
TEST(AtomicFileSet, EveryFileLandsOrNoneDoes) {
  const std::vector<std::string> names = {"front_c.bmp", "right_c.bmp", "back_c.bmp",
                                          "left_c.bmp",  "top_c.bmp",   "bottom_c.bmp"};
  const auto oldBytes = [](std::size_t i) { return imgtest::Bytes{'o', 'l', 'd', static_cast<std::uint8_t>(i)}; };
  const auto newBytes = [](std::size_t i) { return imgtest::Bytes{'n', 'e', 'w', static_cast<std::uint8_t>(i)}; };
  enum Fault { kNone, kDiskFillsOnTheThird, kFourthCannotTakeItsPlace };
  const struct {
    const char* what;
    Fault fault;
    int failing;  // index of the file named as the failure, -1 for none
    WriteFailure failure;
  } cases[] = {
      {"every file is written", kNone, -1, WriteFailure::None},
      {"the third file's bytes do not all reach the disk", kDiskFillsOnTheThird, 2, WriteFailure::TooLarge},
      // A folder put at the fourth name meanwhile: three files have moved in
      // when the fourth is refused.
      {"the fourth file cannot take its place", kFourthCannotTakeItsPlace, 3, WriteFailure::NotRegular},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    imgtest::ScratchFolder dir;
    const auto hadOld = [](std::size_t i) { return i % 2 == 0 && i < 5; };
    for (std::size_t i = 0; i < names.size(); ++i)
      if (hadOld(i)) imgtest::writeFile(dir / names[i], oldBytes(i));

    AtomicFileSet set;
    bool stopped = false;
    for (std::size_t i = 0; i < names.size() && !stopped; ++i) {
      AtomicFileWriter& file = set.Add(dir / names[i]);
      ASSERT_TRUE(file.Open());
      const imgtest::Bytes bytes = newBytes(i);
      if (c.fault == kDiskFillsOnTheThird && i == 2) {
        imgtest::FileSizeLimit full(100);
        const std::string many(1000, 'p');
        const bool written = std::fwrite(many.data(), 1, many.size(), file.Stream()) == many.size() && file.Finish();
        ASSERT_FALSE(written);
        set.Fail(file);
        stopped = true;
      } else {
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file.Stream()), bytes.size());
        ASSERT_TRUE(file.Finish());
      }
    }
    if (c.fault == kFourthCannotTakeItsPlace) std::filesystem::create_directory(dir / names[3]);
    const bool committed = !stopped && set.Commit();

    EXPECT_EQ(committed, c.failing < 0);
    EXPECT_EQ(set.FailedPath(), c.failing < 0 ? std::string() : dir / names[static_cast<std::size_t>(c.failing)]);
    EXPECT_EQ(set.Failure(), c.failure);
    for (std::size_t i = 0; i < names.size(); ++i) {
      SCOPED_TRACE(names[i]);
      if (committed) {
        EXPECT_EQ(imgtest::readFile(dir / names[i]), newBytes(i));
      } else if (hadOld(i)) {
        EXPECT_EQ(imgtest::readFile(dir / names[i]), oldBytes(i)) << "the older file keeps its bytes";
      } else if (static_cast<int>(i) != c.failing || c.fault != kFourthCannotTakeItsPlace) {
        EXPECT_FALSE(std::filesystem::exists(dir / names[i])) << "no new file stays";
      }
    }
    for (const std::string& entry : dir.entries())
      EXPECT_NE(std::filesystem::path(entry).extension(), ".tmp") << "nothing is left aside: " << entry;
  }
}

// Another user's files, which the user agreed to replace, may not be given a
// second name where the kernel guards hard links: they step aside under a
// temporary name themselves, and come back when a file fails, before it
// or after it.
TEST(AtomicFileSet, OldFilesThatCannotBeLinkedStepAsideAndComeBack) {
  rtest::TempFolder tmp;
  ASSERT_EQ(::chmod(tmp.path().c_str(), 0777), 0);
  const std::vector<std::string> names = {tmp / "front_c.bmp", tmp / "right_c.bmp", tmp / "back_c.bmp",
                                          tmp / "left_c.bmp"};
  const std::string& blocked = names[2];
  const imgtest::Bytes old = {'o', 'l', 'd'};
  for (const std::size_t i : {0u, 3u}) {
    imgtest::writeFile(names[i], old);
    ASSERT_EQ(::chmod(names[i].c_str(), 0644), 0);
  }
  const auto saveAll = [&](bool block) {
    return rtest::RunWithoutRootRights([&] {
      ReadOnlyReplaceConsent consent;
      AtomicFileSet set;
      for (const std::string& name : names) {
        consent.Allow(name);
        AtomicFileWriter& file = set.Add(name);
        if (!file.Open() || std::fputs("new", file.Stream()) < 0) return false;
      }
      if (block && ::mkdir(blocked.c_str(), 0755) != 0) return false;
      const bool committed = set.Commit();
      if (!block) return committed;
      return !committed && set.FailedPath() == blocked && set.Failure() == WriteFailure::NotRegular;
    });
  };
  const auto leftAside = [&] {
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(tmp.path()))
      if (e.path().extension() == ".tmp") left.push_back(e.path().filename());
    return left;
  };

  EXPECT_TRUE(saveAll(true));
  EXPECT_EQ(imgtest::readFile(names[0]), old);
  EXPECT_FALSE(std::filesystem::exists(names[1]));
  EXPECT_TRUE(std::filesystem::is_directory(blocked));
  EXPECT_EQ(imgtest::readFile(names[3]), old);
  EXPECT_EQ(leftAside(), std::vector<std::string>{});

  std::filesystem::remove(blocked);
  EXPECT_TRUE(saveAll(false));
  for (const std::string& name : names) EXPECT_EQ(imgtest::readFile(name), (imgtest::Bytes{'n', 'e', 'w'})) << name;
  EXPECT_EQ(leftAside(), std::vector<std::string>{});
}

}  // namespace
