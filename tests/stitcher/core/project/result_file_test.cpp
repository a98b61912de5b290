/*
 * Tests the temporary result file. It holds a 32-byte header of three doubles followed by width
 * and height as 32-bit integers, then the RGB bytes with each pair of neighbouring bytes
 * exchanged. A write must leave the caller's pixels as they were, and must leave no file when it
 * fails or is cut short. A read must refuse a short header, short pixels, a non-positive size or a
 * byte count that overflows, leaving both its outputs and the file untouched. It deletes the file
 * only after a good read, and only when asked.
 */
#include "core/project/ResultFile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "support/synthetic_images.h"
#include "support/temp_folder.h"

using namespace ryn::stitcher;

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<unsigned char>;

Bytes FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Lays out the expected header at offsets 0, 8, 16, 24 and 28 in the machine's own byte order.
Bytes Header(double a1, double a2, double a3, int32_t w, int32_t h) {
  Bytes out(kResultFileHeaderSize);
  std::memcpy(out.data(), &a1, 8);
  std::memcpy(out.data() + 8, &a2, 8);
  std::memcpy(out.data() + 16, &a3, 8);
  std::memcpy(out.data() + 24, &w, 4);
  std::memcpy(out.data() + 28, &h, 4);
  return out;
}

// Every output starts at -7, so Untouched() can tell whether a refused read wrote anything. The
// pixel buffer a read hands back is freed here with delete[].
struct Loaded {
  unsigned char* pixels = nullptr;
  int width = -7, height = -7;
  double a1 = -7, a2 = -7, a3 = -7;
  ~Loaded() { delete[] pixels; }
  bool Read(const std::string& path, bool deleteFile = false) {
    return ReadTempResultFile(path, pixels, width, height, a1, a2, a3, deleteFile);
  }
  bool Untouched() const { return !pixels && width == -7 && height == -7 && a1 == -7 && a2 == -7 && a3 == -7; }
};

class ResultFile : public ::testing::Test {
 protected:
  rtest::TempFolder folder;
  // A file named "0" inside a temporary folder of its own.
  std::string path = folder / "0";
};

TEST_F(ResultFile, LayoutIsLittleEndianWithPairsExchanged) {
  const struct {
    int width, height;
    Bytes pixels, stored;
  } cases[] = {
      {1, 1, {1, 2, 3}, {2, 1, 3}},  // odd count: the last byte stays
      {2, 1, {10, 20, 30, 40, 50, 60}, {20, 10, 40, 30, 60, 50}},
      {1, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9}, {2, 1, 4, 3, 6, 5, 8, 7, 9}},
  };
  for (const auto& c : cases) {
    const Bytes before = c.pixels;
    ASSERT_TRUE(WriteTempResultFile(path, c.pixels.data(), c.width, c.height, 360.0, 180.5, -12.25));
    EXPECT_EQ(c.pixels, before) << "the caller's buffer must not change";
    Bytes expected = Header(360.0, 180.5, -12.25, c.width, c.height);
    expected.insert(expected.end(), c.stored.begin(), c.stored.end());
    // Neighbouring bytes are exchanged pair by pair: {10, 20, 30, …} is stored as {20, 10, 40, …}.
    // Reading exchanges them back to the caller's order.
    EXPECT_EQ(FileBytes(path), expected) << c.width << "x" << c.height;

    Loaded back;
    ASSERT_TRUE(back.Read(path));
    EXPECT_EQ(Bytes(back.pixels, back.pixels + c.pixels.size()), c.pixels);
  }
}

TEST_F(ResultFile, PictureRoundTripsByteForByteWithItsSizeAndAngles) {
  // Odd width and height (an odd byte count), larger than one write chunk.
  const rtest::Image picture = rtest::noiseImage(1001, 401, 42);
  ASSERT_TRUE(WriteTempResultFile(path, picture.data(), 1001, 401, 359.75, 120.125, 4.5));
  // 401401 pixels × 3 bytes = 1204203, plus the 32-byte header, gives 1204235 bytes.
  EXPECT_EQ(fs::file_size(path), 32u + 1001u * 401u * 3u);
  Loaded back;
  ASSERT_TRUE(back.Read(path, /*deleteFile=*/true));
  EXPECT_EQ(back.width, 1001);
  EXPECT_EQ(back.height, 401);
  EXPECT_EQ(back.a1, 359.75);
  EXPECT_EQ(back.a2, 120.125);
  EXPECT_EQ(back.a3, 4.5);
  EXPECT_EQ(std::memcmp(back.pixels, picture.data(), picture.pixels.size()), 0);
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(ResultFile, WriteCutShortLeavesNoFile) {
  // A file size limit stands in for a full disk: the write stops part way,
  // and what was written must not stay behind to pass for a result.
  const rtest::Image picture = rtest::noiseImage(300, 200, 7);
  const std::string target = path;
  // The limit is set in a child process so that it cannot touch the test runner. SIGXFSZ is
  // ignored so the write fails with an error instead of ending the child. 50000 bytes is well
  // short of the 180032 needed.
  EXPECT_TRUE(rtest::RunInChildren(1, [&](int) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{50000, 50000};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
    return !WriteTempResultFile(target, picture.data(), 300, 200, 0, 0, 0) && !fs::exists(target);
  }));
}

TEST_F(ResultFile, MalformedFilesAreRefusedAndLeftAlone) {
  auto withPixels = [](Bytes header, size_t count) {
    header.resize(header.size() + count, 7);
    return header;
  };
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"header cut short", Bytes(31, 0)},
      {"pixels cut short", withPixels(Header(1, 2, 3, 2, 1), 5)},
      {"header only", Header(1, 2, 3, 1, 1)},
      {"zero width", withPixels(Header(1, 2, 3, 0, 5), 3)},
      {"zero height", withPixels(Header(1, 2, 3, 5, 0), 3)},
      {"negative width", withPixels(Header(1, 2, 3, -1, -1), 3)},
      {"negative height", withPixels(Header(1, 2, 3, 3, -2), 18)},
      // 2 × 715827883 × 3 wraps to 2 in 32 bits: the file holds exactly 2 bytes.
      {"count wrapping in 32 bits", withPixels(Header(1, 2, 3, 2, 715827883), 2)},
      {"count beyond 64 bits", withPixels(Header(1, 2, 3, 0x7FFFFFFF, 0x7FFFFFFF), 3)},
      {"huge claim", withPixels(Header(1, 2, 3, 65536, 65536), 12)},
  };
  for (const auto& c : cases) {
    WriteBytes(path, c.bytes);
    Loaded back;
    EXPECT_FALSE(back.Read(path, /*deleteFile=*/true)) << c.what;
    EXPECT_TRUE(back.Untouched()) << c.what;
    // The file stays even though deleting was asked for, since only a good read removes it.
    EXPECT_TRUE(fs::exists(path)) << c.what;
  }
  Loaded missing;
  EXPECT_FALSE(missing.Read(folder / "missing"));
  EXPECT_FALSE(missing.Read(folder.path()));  // a folder is no file
  EXPECT_TRUE(missing.Untouched());
}

TEST_F(ResultFile, TrailingBytesAreIgnored) {
  Bytes bytes = Header(1, 2, 3, 1, 1);
  bytes.insert(bytes.end(), {9, 8, 7, 6, 5});
  WriteBytes(path, bytes);
  Loaded back;
  ASSERT_TRUE(back.Read(path));
  // One pixel is three bytes, 9, 8, 7, read back as 8, 9, 7. The odd last byte keeps its place,
  // and the bytes 6 and 5 after the pixels are never read.
  EXPECT_EQ(Bytes(back.pixels, back.pixels + 3), (Bytes{8, 9, 7}));
}

TEST_F(ResultFile, SizesAreCheckedIn64Bits) {
  // 40000 × 20000 × 3 = 2400000000, past 2^31. Overflow and non-positive sizes give -1.
  EXPECT_EQ(ResultPixelBytes(40000, 20000), 2400000000);  // past 32 bits, still fine
  EXPECT_EQ(ResultPixelBytes(0x7FFFFFFF, 0x7FFFFFFF), -1);
  EXPECT_EQ(ResultPixelBytes(0, 10), -1);
  EXPECT_EQ(ResultPixelBytes(10, -1), -1);
}

TEST_F(ResultFile, UnwritableOrInvalidWritesLeaveNoFile) {
  const Bytes pixels(6, 1);
  // A missing folder, a zero width and null pixels all fail, and none of them creates the file.
  EXPECT_FALSE(WriteTempResultFile(folder / "none/0", pixels.data(), 2, 1, 0, 0, 0));
  EXPECT_FALSE(WriteTempResultFile(path, pixels.data(), 0, 1, 0, 0, 0));
  EXPECT_FALSE(WriteTempResultFile(path, nullptr, 2, 1, 0, 0, 0));
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
