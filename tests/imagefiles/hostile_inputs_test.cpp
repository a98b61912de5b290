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
#include "support/jpeg_streams.h"
#include "support/heap_meter.h"
#include "support/image_files_support.h"
#include "support/reader_guards.h"

using namespace ryn::imagefiles;

using imgtest::Bytes;

namespace {

std::string playerFailure(const std::string& path, PictureFault* fault = nullptr) {
  try {
    CreateImagePlayer(path);
  } catch (const PlayerException& e) {
    if (fault != nullptr) *fault = e.Fault;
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
    EXPECT_EQ(playerFailure(pipe.path()), "Error creating player for resource: not a regular file") << name;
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

// A forged size that the stream cannot hold is refused before the picture is
// allocated, whatever the coding; one it could hold but does not is refused
// as cut off as soon as its data runs out, never filled in. Arithmetic coding
// reads a stream that ran into its end marker on as zeros, by the standard's
// own rule, so a size it can cover is a picture.
TEST(HostileInputs, JpegSizesTheStreamCannotFillAreRefused) {
  enum Outcome { Decodes, RefusedBeforeAllocating, CutOffWhileDecoding };
  const struct {
    const char* name;
    bool progressive, arithmetic;
    int width, height;
    Outcome outcome;
  } cases[] = {
      {"as written", false, false, 16, 16, Decodes},
      {"larger, its data runs out", false, false, 64, 64, CutOffWhileDecoding},
      {"16384 square", false, false, 16384, 16384, RefusedBeforeAllocating},
      {"256 square, its data runs out", false, false, 256, 256, CutOffWhileDecoding},
      {"far beyond the stream", false, false, 4000, 3000, RefusedBeforeAllocating},
      {"progressive as written", true, false, 16, 16, Decodes},
      {"progressive, its data runs out", true, false, 64, 64, CutOffWhileDecoding},
      {"progressive 16384 square", true, false, 16384, 16384, RefusedBeforeAllocating},
      {"arithmetic as written", false, true, 16, 16, Decodes},
      {"arithmetic, larger but coverable", false, true, 64, 64, Decodes},
      {"arithmetic 16000 square", false, true, 16000, 16000, RefusedBeforeAllocating},
      {"arithmetic progressive 16000 square", true, true, 16000, 16000, RefusedBeforeAllocating},
  };
  for (const auto& c : cases) {
    const Bytes jpeg = smallJpeg(c.progressive, c.arithmetic);
    ASSERT_FALSE(jpeg.empty()) << c.name;
    const Bytes forged = rtest::JpegWithSize(jpeg, c.width, c.height);
    ASSERT_FALSE(forged.empty()) << c.name;
    WatchingSink sink;
    String error;
    PictureFault fault = PictureFault::None;
    const bool decoded = DecodeJpegMemory(forged.data(), forged.size(), sink, &error, &fault);
    EXPECT_EQ(decoded, c.outcome == Decodes) << c.name << ": " << error;
    if (c.outcome != Decodes) {
      EXPECT_EQ(fault, PictureFault::CutOff) << c.name;
      EXPECT_EQ(error, "the file is cut off") << c.name;
    }
    if (c.outcome == RefusedBeforeAllocating) {
      EXPECT_EQ(sink.begins, 0) << c.name;
    }
  }

  imgtest::ScratchFolder dir;
  imgtest::writeFile(dir / "forged.jpg", rtest::JpegWithSize(smallJpeg(), 16384, 16384));
  EXPECT_EQ(playerFailure(dir / "forged.jpg"), "Error loading image: the file is cut off");
}

// A frame needing more pixels than the file's codes could ever stand for, or a
// screen far larger than its frame, is refused before anything is allocated;
// a small frame on a modest screen is a real picture and is still delivered.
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

// A frame of noise covering a quarter of its screen: the player's bitmap is
// the one full copy of the screen the reader makes.
TEST(HostileInputs, FrameOnALargerScreenIsHeldOnce) {
  imgtest::ScratchFolder dir;
  imgtest::GifLayout layout;
  layout.screenWidth = layout.screenHeight = 2048;
  layout.left = layout.top = 512;
  layout.width = layout.height = 1024;
  layout.background = 1;
  const rtest::Image noise = rtest::noiseImage(1024, 1024, 11);
  Bytes indices(std::size_t{1024} * 1024);
  for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = noise.pixels[i * 3] % 4;
  ASSERT_TRUE(imgtest::writeGif(dir / "screen.gif", layout, indices));
  const std::int64_t pictureBytes = std::int64_t{2048} * 2048 * 3;

  const rtest::HeapPeak heap;
  auto player = CreateImagePlayer(dir / "screen.gif");
  const std::int64_t peak = heap.Bytes();

  ASSERT_EQ(player->Width(), 2048);
  const std::uint8_t* corner = player->Bitmap()->ScanLine(2047) + 2047 * 3;
  EXPECT_EQ(corner[2], layout.colours[1].Red);
  EXPECT_GT(peak, pictureBytes * 9 / 10) << "the measure sees the picture";
  EXPECT_LT(peak, pictureBytes * 5 / 4) << "peak " << peak / 1048576 << " MB for a picture of "
                                        << pictureBytes / 1048576 << " MB";
}

// A run-length BMP of 8 or 4 bits a pixel with a palette of 16 greys: `runs`
// rows of one run of 255 pixels each, then the end-of-bitmap code.
Bytes rleBmp(int width, int height, int runs, int bits = 8) {
  Bytes data;
  // Room made first: GCC 12 at -O3 warns falsely on the vector growing
  // inside insert.
  data.reserve(static_cast<std::size_t>(runs) * 4 + 2);
  for (int i = 0; i < runs; ++i) {
    data.insert(data.end(), {255, static_cast<std::uint8_t>(bits == 8 ? i % 16 : 0x21), 0, 0});  // a run, the row's end
  }
  data.insert(data.end(), {0, 1});
  return imgtest::runLengthBmp(width, height, bits, data, 16);
}

// A 16 x 16 picture of one flat colour stored in TIFF as asked, then its
// directory made to claim `size` x `size` pixels: in one strip per plane, or
// in one tile of the next multiple of 16.
Bytes forgedTiff(const std::string& path, int compression, int planar, bool tiled, std::uint32_t size) {
  imgtest::TiffLayout layout{16, 16};
  layout.compression = compression;
  layout.planar = planar;
  layout.rowsPerStrip = 16;
  layout.tiled = tiled;
  if (!imgtest::writeTiff(path, layout, Bytes(std::size_t{16} * 16 * 3, 100))) return {};
  Bytes tiff = imgtest::patchTiffTag(imgtest::readFile(path), TIFFTAG_IMAGEWIDTH, size);
  tiff = imgtest::patchTiffTag(tiff, TIFFTAG_IMAGELENGTH, size);
  if (!tiled) return imgtest::patchTiffTag(tiff, TIFFTAG_ROWSPERSTRIP, size);
  tiff = imgtest::patchTiffTag(tiff, TIFFTAG_TILEWIDTH, (size + 15) / 16 * 16);
  return imgtest::patchTiffTag(tiff, TIFFTAG_TILELENGTH, (size + 15) / 16 * 16);
}

// Files of a kilobyte at most whose headers claim pictures of a hundred
// megabytes and more, one per format, compression and layout: each is
// refused, and the read costs the heap far less than the picture it claims.
TEST(HostileInputs, TinyFilesClaimingHugePicturesCostLittleMemory) {
  imgtest::ScratchFolder dir;
  imgtest::GifLayout screen;
  screen.screenWidth = screen.screenHeight = 5760;
  screen.width = screen.height = 1;
  ASSERT_TRUE(imgtest::writeGif(dir / "screen.gif", screen, Bytes{1}));
  imgtest::GifLayout frame = screen;
  frame.width = frame.height = 16;
  ASSERT_TRUE(imgtest::writeGif(dir / "frame.gif", frame, Bytes(256, 1)));
  Bytes bigFrame = imgtest::readFile(dir / "frame.gif");
  const std::size_t descriptor = 13 + 3 * 4;  // after the screen and its 4-colour table
  ASSERT_EQ(bigFrame[descriptor], 0x2C);
  bigFrame[descriptor + 5] = bigFrame[descriptor + 7] = 5760 & 0xFF;
  bigFrame[descriptor + 6] = bigFrame[descriptor + 8] = 5760 >> 8;

  const struct {
    const char* file;
    Bytes bytes;
    PictureFault fault;
  } cases[] = {
      {"baseline.jpg", rtest::Padded(rtest::JpegWithSize(rtest::FlatJpeg(3, false, false), 16000, 16000), 1020),
       PictureFault::CutOff},
      {"progressive.jpg", rtest::Padded(rtest::JpegWithSize(rtest::FlatJpeg(3, true, false), 16000, 16000), 1020),
       PictureFault::CutOff},
      {"arithmetic-grey.jpg", rtest::ForgedArithmeticGreyJpeg(), PictureFault::CutOff},
      {"arithmetic-progressive-grey.jpg", rtest::ForgedArithmeticGreyJpeg(true), PictureFault::CutOff},
      {"frame-on-screen.gif", rtest::Padded(imgtest::readFile(dir / "screen.gif"), 1020), PictureFault::NotPicture},
      {"large-frame.gif", rtest::Padded(bigFrame, 1020), PictureFault::CutOff},
      {"stored.tif", forgedTiff(dir / "t.tif", COMPRESSION_NONE, PLANARCONFIG_CONTIG, false, 16000),
       PictureFault::CutOff},
      {"packbits.tif", forgedTiff(dir / "t.tif", COMPRESSION_PACKBITS, PLANARCONFIG_CONTIG, false, 16000),
       PictureFault::CutOff},
      {"lzw.tif", forgedTiff(dir / "t.tif", COMPRESSION_LZW, PLANARCONFIG_CONTIG, false, 16000), PictureFault::CutOff},
      {"deflate.tif", forgedTiff(dir / "t.tif", COMPRESSION_ADOBE_DEFLATE, PLANARCONFIG_CONTIG, false, 16000),
       PictureFault::CutOff},
      {"jpeg.tif", forgedTiff(dir / "t.tif", COMPRESSION_JPEG, PLANARCONFIG_CONTIG, false, 16000),
       PictureFault::CutOff},
      {"lzw-planes.tif", forgedTiff(dir / "t.tif", COMPRESSION_LZW, PLANARCONFIG_SEPARATE, false, 16000),
       PictureFault::CutOff},
      {"lzw-tile.tif", forgedTiff(dir / "t.tif", COMPRESSION_LZW, PLANARCONFIG_CONTIG, true, 16000),
       PictureFault::CutOff},
      {"deflate-tile.tif", forgedTiff(dir / "t.tif", COMPRESSION_ADOBE_DEFLATE, PLANARCONFIG_CONTIG, true, 16000),
       PictureFault::CutOff},
      {"runs8.bmp", rleBmp(16384, 16384, 40), PictureFault::CutOff},
      {"runs4.bmp", rleBmp(16384, 16384, 40, 4), PictureFault::CutOff},
  };
  constexpr std::int64_t kLimit = std::int64_t{64} << 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_FALSE(c.bytes.empty());
    EXPECT_LE(c.bytes.size(), 1024u);
    const std::string path = dir / c.file;
    imgtest::writeFile(path, c.bytes);
    const rtest::HeapPeak heap;
    PictureFault fault = PictureFault::None;
    const std::string failure = playerFailure(path, &fault);
    const std::int64_t peak = heap.Bytes();
    EXPECT_NE(failure, "loaded");
    EXPECT_EQ(fault, c.fault) << failure;
    EXPECT_LT(peak, kLimit) << "peak " << peak / 1048576 << " MB";
    RecordProperty(std::string(c.file) + "_peak_bytes", std::to_string(peak));
  }
}

// A run-length picture whose data ends before its end-of-bitmap code and
// before its last row is cut off: refused, not left to the reader to fill.
TEST(HostileInputs, RunLengthBmpCutBeforeItsEndIsRefused) {
  imgtest::ScratchFolder dir;
  Bytes cut = rleBmp(255, 4, 4);
  cut.resize(cut.size() - 6);  // the last row and the end-of-bitmap code
  imgtest::writeFile(dir / "cut.bmp", cut);
  PictureFault fault = PictureFault::None;
  EXPECT_EQ(playerFailure(dir / "cut.bmp", &fault), "Error loading image: the file is cut off");
  EXPECT_EQ(fault, PictureFault::CutOff);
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
