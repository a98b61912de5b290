// Outside files that are not what their names say: pipes that would hold a
// reader for ever, and tiny files whose headers ask for huge pictures.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "imagefiles/GifReader.h"
#include "imagefiles/ImagePlayer.h"
#include "imagefiles/ImageProcessing.h"
#include "imagefiles/JpegCodec.h"
#include "picture_fixtures.h"
#include "support/image_files_support.h"
#include "support/reader_guards.h"

using namespace ryn::imagefiles;

using imgtest::Bytes;

namespace {

std::string playerFailure(const std::string& path) {
  try {
    CreateImagePlayer(path);
  } catch (const PlayerException& e) {
    return e.what();
  } catch (const std::exception& e) {
    return std::string("unexpected exception: ") + e.what();
  }
  return "loaded";
}

// Counts what a reader asks of its sink; allocates nothing.
struct WatchingSink : PictureRowSink {
  int begins = 0;
  std::vector<std::uint8_t> row;
  bool Begin(int width, int) override {
    ++begins;
    row.assign(static_cast<std::size_t>(width) * 3, 0);
    return true;
  }
  std::uint8_t* Row(int) override { return row.data(); }
};

TEST(HostileInputs, NamedPipesAreRefusedWithoutWaitingForAWriter) {
  for (const char* name : {"shot.jpg", "shot.bmp", "shot.smp", "shot.gif", "shot.tif"}) {
    rtest::PipeWithoutWriter pipe(name);
    ASSERT_FALSE(pipe.path().empty());
    EXPECT_EQ(playerFailure(pipe.path()), "Error creating player for resource") << name;
    EXPECT_FALSE(pipe.WriterWasNeeded()) << name << ": the player waited on the pipe";
  }
}

Bytes smallJpeg(bool progressive = false, bool arithmetic = false) {
  imgtest::JpegLayout layout;
  layout.width = 16;
  layout.height = 16;
  layout.progressive = progressive;
  layout.arithmetic = arithmetic;
  const rtest::Image picture = rtest::noiseImage(16, 16, 5);
  return imgtest::encodeJpeg(layout, Bytes(picture.pixels.begin(), picture.pixels.end()));
}

// The frame header's height and width, big-endian after the marker, length
// and precision. Any start-of-frame marker: Huffman or arithmetic,
// sequential or progressive (C4, C8 and CC are other markers).
Bytes withJpegSize(Bytes jpeg, int width, int height) {
  for (std::size_t i = 0; i + 9 < jpeg.size(); ++i) {
    const std::uint8_t m = jpeg[i + 1];
    if (jpeg[i] == 0xFF && m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
      jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<std::uint8_t>(height);
      jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<std::uint8_t>(width);
      return jpeg;
    }
  }
  return {};
}

// A forged size that the stream cannot hold is refused before the picture is
// allocated, whatever the coding; sizes a real stream of that length could
// fill still decode.
TEST(HostileInputs, JpegSizesTheStreamCannotFillAreRefused) {
  const struct {
    const char* name;
    bool progressive, arithmetic;
    int width, height;
    bool decodes;
  } cases[] = {
      {"as written", false, false, 16, 16, true},
      {"larger but coverable", false, false, 64, 64, true},
      {"16384 square", false, false, 16384, 16384, false},
      {"256 square from a stream cut short", false, false, 256, 256, true},
      {"far beyond the stream", false, false, 4000, 3000, false},
      {"progressive as written", true, false, 16, 16, true},
      {"progressive 16384 square", true, false, 16384, 16384, false},
      {"arithmetic as written", false, true, 16, 16, true},
      {"arithmetic, larger but coverable", false, true, 256, 256, true},
      {"arithmetic 16000 square", false, true, 16000, 16000, false},
      {"arithmetic progressive 16000 square", true, true, 16000, 16000, false},
  };
  for (const auto& c : cases) {
    const Bytes jpeg = smallJpeg(c.progressive, c.arithmetic);
    ASSERT_FALSE(jpeg.empty()) << c.name;
    const Bytes forged = withJpegSize(jpeg, c.width, c.height);
    ASSERT_FALSE(forged.empty()) << c.name;
    WatchingSink sink;
    String error;
    const bool decoded = DecodeJpegMemory(forged.data(), forged.size(), sink, &error);
    EXPECT_EQ(decoded, c.decodes) << c.name << ": " << error;
    if (!c.decodes) {
      EXPECT_EQ(sink.begins, 0) << c.name;
      EXPECT_EQ(error, "JPEG stream too short for its picture") << c.name;
    }
  }

  imgtest::ScratchFolder dir;
  imgtest::writeFile(dir / "forged.jpg", withJpegSize(smallJpeg(), 16384, 16384));
  EXPECT_EQ(playerFailure(dir / "forged.jpg"), "Error loading image");
}

// A frame, or a screen, needing more pixels than the file's codes could ever
// stand for is refused before anything is allocated; a small frame on a
// screen the bytes could fill is a real picture and is still delivered.
TEST(HostileInputs, GifAreasTheFileCannotFillAreRefused) {
  imgtest::ScratchFolder dir;
  imgtest::GifLayout bigFrame;
  bigFrame.screenWidth = bigFrame.width = 16384;
  bigFrame.screenHeight = bigFrame.height = 16384;
  // Written as a 1 x 1 frame, then its descriptor claims the whole screen.
  imgtest::GifLayout small = bigFrame;
  small.width = small.height = 1;
  ASSERT_TRUE(imgtest::writeGif(dir / "small.gif", small, Bytes{1}));
  Bytes gif = imgtest::readFile(dir / "small.gif");
  const std::size_t descriptor = 13 + 3 * 4;  // after the screen and its 4-colour table
  ASSERT_EQ(gif[descriptor], 0x2C);
  gif[descriptor + 5] = gif[descriptor + 7] = 0x00;
  gif[descriptor + 6] = gif[descriptor + 8] = 0x40;

  WatchingSink frame;
  EXPECT_FALSE(ReadGifMemory(gif.data(), gif.size(), frame));
  EXPECT_EQ(frame.begins, 0);

  WatchingSink hugeScreen;
  const Bytes onHugeScreen = imgtest::readFile(dir / "small.gif");
  EXPECT_FALSE(ReadGifMemory(onHugeScreen.data(), onHugeScreen.size(), hugeScreen));
  EXPECT_EQ(hugeScreen.begins, 0);

  imgtest::GifLayout fillable = small;
  fillable.screenWidth = fillable.screenHeight = 128;
  ASSERT_TRUE(imgtest::writeGif(dir / "fillable.gif", fillable, Bytes{1}));
  WatchingSink screen;
  const Bytes onScreen = imgtest::readFile(dir / "fillable.gif");
  EXPECT_TRUE(ReadGifMemory(onScreen.data(), onScreen.size(), screen));
  EXPECT_EQ(screen.begins, 1);
}

// A 64 x 64 frame of noise on a large screen: the player's bitmap is the one
// full copy of the screen the reader makes.
TEST(HostileInputs, SmallFrameOnALargeScreenIsHeldOnce) {
  imgtest::ScratchFolder dir;
  imgtest::GifLayout layout;
  layout.screenWidth = layout.screenHeight = 4096;
  layout.width = layout.height = 64;
  layout.background = 1;
  const rtest::Image noise = rtest::noiseImage(64, 64, 11);
  Bytes indices(64 * 64);
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = noise.pixels[i * 3] % 4;
  ASSERT_TRUE(imgtest::writeGif(dir / "screen.gif", layout, indices));
  const std::int64_t pictureBytes = std::int64_t{4096} * 4096 * 3;

  if (!rtest::ResetPeakResident()) GTEST_SKIP() << "the kernel does not let the peak be reset";
  const std::int64_t before = rtest::ResidentBytes();
  auto player = CreateImagePlayer(dir / "screen.gif");
  const std::int64_t peak = rtest::PeakResidentBytes() - before;

  ASSERT_EQ(player->Width(), 4096);
  const std::uint8_t* corner = player->Bitmap()->ScanLine(4095) + 4095 * 3;
  EXPECT_EQ(corner[2], layout.colours[1].Red);
  EXPECT_GT(peak, pictureBytes * 9 / 10) << "the measure sees the picture";
  EXPECT_LT(peak, pictureBytes * 3 / 2) << "peak " << peak / 1048576 << " MB for a picture of "
                                        << pictureBytes / 1048576 << " MB";
}

// An 8-bit run-length BMP: the header, a grey palette, then `runs` rows of one
// run of 255 pixels each and the end-of-bitmap code.
Bytes rleBmp(int width, int height, int runs) {
  Bytes data;
  for (int i = 0; i < runs; ++i) {
    data.push_back(255);
    data.push_back(static_cast<std::uint8_t>(i));
    data.push_back(0);  // end of the row
    data.push_back(0);
  }
  data.push_back(0);
  data.push_back(1);
  const std::uint32_t offBits = 14 + 40 + 256 * 4;
  Bytes f(offBits, 0);
  auto put = [&f](std::size_t at, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) f[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  f[0] = 'B';
  f[1] = 'M';
  put(2, offBits + static_cast<std::uint32_t>(data.size()), 4);
  put(10, offBits, 4);
  put(14, 40, 4);
  put(18, static_cast<std::uint32_t>(width), 4);
  put(22, static_cast<std::uint32_t>(height), 4);
  put(26, 1, 2);
  put(28, 8, 2);
  put(30, 1, 4);  // run-length, 8 bits
  put(34, static_cast<std::uint32_t>(data.size()), 4);
  for (std::uint32_t i = 0; i < 256; ++i) put(54 + 4 * i, i * 0x010101u, 4);
  f.insert(f.end(), data.begin(), data.end());
  return f;
}

// Tiny files whose headers claim pictures of hundreds of megabytes inside the
// pixel cap: each is refused before its picture is allocated, so the read
// costs the process next to nothing, not the picture it claims.
TEST(HostileInputs, TinyFilesClaimingHugePicturesCostLittleMemory) {
  imgtest::ScratchFolder dir;
  imgtest::GifLayout screen;
  screen.screenWidth = screen.screenHeight = 16384;
  screen.width = screen.height = 1;
  ASSERT_TRUE(imgtest::writeGif(dir / "screen.gif", screen, Bytes{1}));
  imgtest::writeFile(dir / "arithmetic.jpg", withJpegSize(smallJpeg(false, true), 16000, 16000));
  imgtest::writeFile(dir / "runs.bmp", rleBmp(16384, 16384, 40));
  const struct {
    const char* file;
    std::size_t atMostBytes;
  } cases[] = {
      {"arithmetic.jpg", 1024},
      {"screen.gif", 100},
      {"runs.bmp", 1300},
  };
  constexpr std::int64_t kLimit = std::int64_t{64} << 20;
  for (const auto& c : cases) {
    const std::string path = dir / c.file;
    ASSERT_LE(imgtest::readFile(path).size(), c.atMostBytes) << c.file;
    if (!rtest::ResetPeakResident()) GTEST_SKIP() << "the kernel does not let the peak be reset";
    const std::int64_t before = rtest::ResidentBytes();
    const std::string failure = playerFailure(path);
    const std::int64_t peak = rtest::PeakResidentBytes() - before;
    EXPECT_NE(failure, "loaded") << c.file;
    EXPECT_LT(peak, kLimit) << c.file << ": peak " << peak / 1048576 << " MB";
    RecordProperty(std::string(c.file) + "_peak_bytes", std::to_string(peak));
  }
}

// Run-length pictures whose runs can paint them are still read.
TEST(HostileInputs, RunLengthBmpTheRunsCanFillLoads) {
  imgtest::ScratchFolder dir;
  imgtest::writeFile(dir / "runs.bmp", rleBmp(255, 4, 4));
  auto player = CreateImagePlayer(dir / "runs.bmp");
  EXPECT_EQ(player->Width(), 255);
  EXPECT_EQ(player->Height(), 4);
}

}  // namespace
