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

Bytes smallJpeg() {
  imgtest::JpegLayout layout;
  layout.width = 16;
  layout.height = 16;
  const rtest::Image picture = rtest::noiseImage(16, 16, 5);
  return imgtest::encodeJpeg(layout, Bytes(picture.pixels.begin(), picture.pixels.end()));
}

// The frame header's height and width, big-endian after the marker, length and precision.
Bytes withJpegSize(Bytes jpeg, int width, int height) {
  for (std::size_t i = 0; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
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
// allocated; sizes a real stream of that length could fill still decode.
TEST(HostileInputs, JpegSizesTheStreamCannotFillAreRefused) {
  const Bytes jpeg = smallJpeg();
  ASSERT_FALSE(jpeg.empty());
  const struct {
    const char* name;
    int width, height;
    bool decodes;
  } cases[] = {
      {"as written", 16, 16, true},
      {"larger but coverable", 64, 64, true},
      {"16384 square", 16384, 16384, false},
      {"256 square from a stream cut short", 256, 256, true},
      {"far beyond the stream", 4000, 3000, false},
  };
  for (const auto& c : cases) {
    const Bytes forged = withJpegSize(jpeg, c.width, c.height);
    ASSERT_FALSE(forged.empty());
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
  imgtest::writeFile(dir / "forged.jpg", withJpegSize(jpeg, 16384, 16384));
  EXPECT_EQ(playerFailure(dir / "forged.jpg"), "Error loading image");
}

// A frame needing more codes than its bytes can carry is refused; the screen
// around a small frame is a real picture and is still delivered.
TEST(HostileInputs, GifFramesTheFileCannotHoldAreRefused) {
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

  WatchingSink sink;
  EXPECT_FALSE(ReadGifMemory(gif.data(), gif.size(), sink));
  EXPECT_EQ(sink.begins, 0);

  WatchingSink screen;
  const Bytes original = imgtest::readFile(dir / "small.gif");
  EXPECT_TRUE(ReadGifMemory(original.data(), original.size(), screen));
  EXPECT_EQ(screen.begins, 1);
}

// A 1 x 1 frame on a large screen: the player's bitmap is the one full copy
// of the screen the reader makes.
TEST(HostileInputs, SmallFrameOnALargeScreenIsHeldOnce) {
  imgtest::ScratchFolder dir;
  imgtest::GifLayout layout;
  layout.screenWidth = layout.screenHeight = 4096;
  layout.width = layout.height = 1;
  layout.background = 1;
  ASSERT_TRUE(imgtest::writeGif(dir / "screen.gif", layout, Bytes{0}));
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

}  // namespace
