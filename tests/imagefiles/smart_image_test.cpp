/*
 * Tests the smart picture classes, which save a BMP or JPEG picture followed by a trailer of
 * panorama angles (pitch, horizontal and vertical field of view), and add a kind byte (1 for BMP,
 * 2 for JPEG) after the trailer in ".smp" files. Pictures are built with fillBitmap from synthetic
 * images and read back with pixelsOf. BMP results are compared byte for byte, and JPEG results by
 * mean absolute error, since JPEG coding loses detail. Further tests cover the JPEG decoder
 * (colour spaces, cut and malformed streams), the trailer reader on its own, the messages of
 * failed loads and saves, and how a file's kind is found.
 */
#include "imagefiles/SmartImage.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <memory>

#include "imagefiles/ImageProcessing.h"
#include "imagefiles/JpegCodec.h"
#include "imagefiles/SmartTrailer.h"
#include "picture_fixtures.h"
#include "support/case_names.h"
#include "support/image_files_support.h"
#include "support/synthetic_images.h"

using namespace ryn::imagefiles;

using imgtest::Bytes;
using imgtest::fillBitmap;
using imgtest::pixelsOf;

namespace {

// Averages over every byte, meaning every colour channel, rather than over pixels; both images
// must be the same size.
double meanAbsoluteError(const rtest::Image& a, const rtest::Image& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) sum += std::abs(a.pixels[i] - b.pixels[i]);
  return sum / static_cast<double>(a.pixels.size());
}

// Gives the trailer bytes for the given angles. trailerBytes(0, -1, -1) is what a picture whose
// angles were never set writes.
Bytes trailerBytes(float pitch, float hfov, float vfov) {
  SmartPanoramaData data;
  data.Pitch = pitch;
  data.HorizontalFOV = hfov;
  data.VerticalFOV = vfov;
  const auto t = EncodeSmartTrailer(data);
  return Bytes(t.begin(), t.end());
}

// A 1 x 1 BMP: its 3 pixel bytes are padded to 4, so the size field is 54 + 4 = 58, which leaves
// out the trailer. Each trailer segment is 0xFF 0xE1, a big-endian length, its text, then
// little-endian floats: 20 = 2 + 14 + 4 for the pitch segment, and 33 = 2 + 22 + 8 + 1 for the
// second segment, whose extra byte counts toward its length. A ".bmp" name gets no kind byte.
TEST(SmartBmp, OnePixelPanoramaIsExactlyItsBytes) {
  imgtest::ScratchFolder dir;
  TSmartBMP_SIRyn image;
  image.SetSize(1, 1);
  image.ScanLine(0)[0] = 0x11;  // blue
  image.ScanLine(0)[1] = 0x22;
  image.ScanLine(0)[2] = 0x33;
  image.HorizontalFOV = 360.0f;
  image.VerticalFOV = 180.0f;
  image.Pitch = 0.0f;
  image.SaveToFile(dir / "pano.bmp");

  const Bytes expected = {
      'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,  // file header
      40, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0,  // information header
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0x11, 0x22, 0x33, 0,  // the row, padded to 4 bytes
      0xFF, 0xE1, 0, 20, 'P', 'i', 't', 'c', 'h', ' ', 'P', 'a', 'n', 'o', 'r', 'a', 'm', 'a',
      0, 0, 0, 0,  // pitch 0.0
      0xFF, 0xE1, 0, 33, 'K', 'e', 'l', 'v', 'o', 'r', 'a', ' ', 'S', 'm', 'a', 'r', 't', ' ',
      'P', 'a', 'n', 'o', 'r', 'a', 'm', 'a',
      0, 0, 0xB4, 0x43,  // 360.0
      0, 0, 0x34, 0x43,  // 180.0
      0,                 // extra byte
  };
  EXPECT_EQ(imgtest::readFile(dir / "pano.bmp"), expected);
}

// Each row is padded up to a multiple of 4 bytes: width 4 needs exactly 12 bytes, width 5 needs 15
// and is padded to 16. With no angles set, nothing follows the 3 rows.
TEST(SmartBmp, RowsArePaddedToFourBytesAndAnglelessFilesHaveNoTrailer) {
  imgtest::ScratchFolder dir;
  const struct {
    int width;
    std::size_t rowBytes;
  } cases[] = {{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}};
  for (const auto& c : cases) {
    TSmartBMP_SIRyn image;
    fillBitmap(image, rtest::noiseImage(c.width, 3, 1));
    const std::string path = dir / rtest::Numbered("w", c.width, ".bmp");
    image.SaveToFile(path);
    EXPECT_EQ(imgtest::readFile(path).size(), 54 + 3 * c.rowBytes) << "width " << c.width;

    TSmartBMP_SIRyn back;
    back.LoadFromFile(path);
    EXPECT_EQ(pixelsOf(back).pixels, rtest::noiseImage(c.width, 3, 1).pixels) << "width " << c.width;
    EXPECT_FALSE(back.HasSmartData());
    EXPECT_EQ(back.HorizontalFOV, -1.0f);
  }
}

// The upper-case ".SMP" name still gets the kind byte, 1 for BMP, as the last byte of the file.
// The angles are exact in binary floating point, so they can be compared with EXPECT_EQ.
TEST(SmartBmp, SmpFileCarriesItsKindAndReloadsItsAngles) {
  imgtest::ScratchFolder dir;
  TSmartBMP_SIRyn image;
  fillBitmap(image, rtest::gradientImage(7, 5));
  image.HorizontalFOV = 250.5f;
  image.VerticalFOV = 90.25f;
  image.Pitch = -12.5f;
  const std::string path = dir / "Room.SMP";
  image.SaveToFile(path);
  const Bytes file = imgtest::readFile(path);
  EXPECT_EQ(file.back(), 1);
  EXPECT_EQ(GetSmartImageKind(path), 1);

  TSmartBMP_SIRyn back;
  back.LoadFromFile(path);
  EXPECT_EQ(back.HorizontalFOV, 250.5f);
  EXPECT_EQ(back.VerticalFOV, 90.25f);
  EXPECT_EQ(back.Pitch, -12.5f);
  EXPECT_TRUE(back.HasSmartData());
  EXPECT_EQ(pixelsOf(back).pixels, rtest::gradientImage(7, 5).pixels);
}

// The quality starts at 100 and is lowered to 90 before compressing; the stream must open with the
// start-of-image marker 0xFF 0xD8.
TEST(SmartJpg, CompressDecompressRoundTripStaysClose) {
  const rtest::Image source = rtest::noiseImage(64, 48, 11, 6);
  TSmartJPG_SIRyn image;
  EXPECT_EQ(image.Quality, 100);
  fillBitmap(image, source);
  image.Quality = 90;
  image.CompressToMemory();
  ASSERT_GT(image.CompressedSize(), 0);
  ASSERT_NE(image.CompressedData(), nullptr);
  EXPECT_EQ(image.CompressedData()[0], 0xFF);
  EXPECT_EQ(image.CompressedData()[1], 0xD8);

  image.SetSize(1, 1);  // the decoder must restore the size as well as the pixels
  ASSERT_TRUE(image.DecompressFromMemory());
  ASSERT_EQ(image.Width(), 64);
  ASSERT_EQ(image.Height(), 48);
  EXPECT_LT(meanAbsoluteError(pixelsOf(image), source), 3.0);
}

// Even with unset angles, a saved JPEG is the compressed stream followed by trailerBytes(0, -1,
// -1); a ".SMP" name adds kind byte 2 after the trailer.
TEST(SmartJpg, SavedFileIsTheStreamThenTheTrailerAndLoadsBack) {
  imgtest::ScratchFolder dir;
  const rtest::Image source = rtest::gradientImage(40, 30);
  TSmartJPG_SIRyn image;
  fillBitmap(image, source);
  image.CompressToMemory();
  const Bytes stream(image.CompressedData(), image.CompressedData() + image.CompressedSize());
  image.SaveToFile(dir / "plain.jpg");  // angles never set: the trailer still follows
  Bytes expected = stream;
  const Bytes unknown = trailerBytes(0.0f, -1.0f, -1.0f);
  expected.insert(expected.end(), unknown.begin(), unknown.end());
  EXPECT_EQ(imgtest::readFile(dir / "plain.jpg"), expected);

  image.HorizontalFOV = 360.0f;
  image.VerticalFOV = 120.0f;
  image.Pitch = 7.5f;
  image.SaveToFile(dir / "PANO.SMP");
  const Bytes smp = imgtest::readFile(dir / "PANO.SMP");
  ASSERT_EQ(smp.size(), stream.size() + kSmartTrailerSize + 1);
  EXPECT_EQ(smp.back(), 2);
  EXPECT_EQ(GetSmartImageKind(dir / "PANO.SMP"), 2);

  TSmartJPG_SIRyn back;
  back.LoadFromFile(dir / "PANO.SMP");
  EXPECT_EQ(back.HorizontalFOV, 360.0f);
  EXPECT_EQ(back.VerticalFOV, 120.0f);
  EXPECT_EQ(back.Pitch, 7.5f);
  EXPECT_LT(meanAbsoluteError(pixelsOf(back), source), 3.0);

  // plain.jpg carries a trailer, yet its unset angles still leave HasSmartData false and the pitch
  // at 0.
  TSmartJPG_SIRyn plain;
  plain.LoadFromFile(dir / "plain.jpg");
  EXPECT_FALSE(plain.HasSmartData());
  EXPECT_EQ(plain.Pitch, 0.0f);
}

// With no compressed stream yet, the saved file is the trailer alone.
TEST(SmartJpg, SavingBeforeCompressingWritesOnlyTheTrailer) {
  imgtest::ScratchFolder dir;
  TSmartJPG_SIRyn image;
  image.SaveToFile(dir / "empty.jpg");
  EXPECT_EQ(imgtest::readFile(dir / "empty.jpg"), trailerBytes(0.0f, -1.0f, -1.0f));
}

// 70000 is above the 65535 pixels a JPEG dimension can hold; the library's error has to come back
// as EInvalidGraphic, and afterwards no compressed data is left.
TEST(SmartJpg, PictureTooWideForJpegIsAnErrorNotAnExit) {
  TSmartJPG_SIRyn image;
  image.SetSize(70000, 1);
  try {
    image.CompressToMemory();
    FAIL() << "a 70000 pixel wide picture cannot be a JPEG";
  } catch (const EInvalidGraphic& e) {
    EXPECT_STREQ(e.what(), "Error saving Smart JPG Image");
  }
  EXPECT_EQ(image.CompressedSize(), 0);
}

// Grey, CMYK (inverted inks, as image editors store them) and YCCK files all
// load as blue, green, red.
TEST(JpegDecoding, ColourSpacesBecomeBlueGreenRed) {
  // The expected values are in blue, green, red order, as the decoder writes each pixel.
  struct Case {
    const char* name;
    imgtest::JpegLayout layout;
    Bytes samples;        // one pixel, repeated over the picture
    int blue, green, red;
  };
  const Case cases[] = {
      {"grey", {8, 8, 1, JCS_GRAYSCALE}, {77}, 77, 77, 77},
      {"rgb", {8, 8, 3, JCS_RGB}, {200, 100, 30}, 30, 100, 200},
      // cyan ink only: stored inverted as 0, 255, 255, 255
      {"cmyk", {8, 8, 4, JCS_CMYK, JCS_CMYK}, {0, 255, 255, 255}, 255, 255, 0},
      // half black: stored 255, 255, 255, 128
      {"cmyk black", {8, 8, 4, JCS_CMYK, JCS_CMYK}, {255, 255, 255, 128}, 128, 128, 128},
      {"ycck magenta", {8, 8, 4, JCS_CMYK, JCS_YCCK}, {255, 0, 255, 255}, 255, 0, 255},
  };
  for (const Case& c : cases) {
    Bytes samples;
    // 64 copies of the one pixel fill the 8 x 8 picture.
    for (int i = 0; i < 64; ++i) samples.insert(samples.end(), c.samples.begin(), c.samples.end());
    const Bytes file = imgtest::encodeJpeg(c.layout, samples);
    // Begin sizes the image to the frame, and Row hands the decoder the place to write row y, 3
    // bytes per pixel.
    struct Sink : JpegRowSink {
      rtest::Image image;
      bool Begin(int w, int h) override {
        image = rtest::Image(w, h);
        return true;
      }
      std::uint8_t* Row(int y) override { return image.at(0, y); }
    } sink;
    String error;
    ASSERT_TRUE(DecodeJpegMemory(file.data(), file.size(), sink, &error)) << c.name << ": " << error;
    ASSERT_EQ(sink.image.width, 8);
    for (int i = 0; i < 64; ++i) {
      const unsigned char* p = sink.image.pixels.data() + 3 * i;
      // Each channel may be off by up to 3 to allow for JPEG rounding.
      ASSERT_NEAR(p[0], c.blue, 3) << c.name;
      ASSERT_NEAR(p[1], c.green, 3) << c.name;
      ASSERT_NEAR(p[2], c.red, 3) << c.name;
    }
    // Grey files must give three exactly equal bytes, not merely close ones.
    if (c.layout.components == 1) {
      for (int i = 0; i < 64; ++i) ASSERT_TRUE(sink.image.pixels[3 * i] == sink.image.pixels[3 * i + 1] &&
                                               sink.image.pixels[3 * i] == sink.image.pixels[3 * i + 2]);
    }
  }
}

// Loading through the picture class must also give a 24-bit bitmap whose three bytes are equal in
// every pixel.
TEST(JpegDecoding, GreyFileLoadsAsThreeEqualBytes) {
  imgtest::ScratchFolder dir;
  const rtest::Image grey = rtest::noiseImage(16, 12, 2, 2, 1);
  imgtest::writeFile(dir / "grey.jpg", imgtest::encodeJpeg({16, 12, 1, JCS_GRAYSCALE}, grey.pixels));
  TSmartJPG_SIRyn image;
  image.LoadFromFile(dir / "grey.jpg");
  ASSERT_EQ(image.Width(), 16);
  ASSERT_EQ(image.PixelFormat(), pf24bit);
  double error = 0;
  for (int y = 0; y < 12; ++y) {
    for (int x = 0; x < 16; ++x) {
      const unsigned char* p = image.ScanLine(y) + 3 * x;
      ASSERT_EQ(p[0], p[1]);
      ASSERT_EQ(p[0], p[2]);
      error += std::abs(p[0] - grey.at(x, y)[0]);
    }
  }
  EXPECT_LT(error / (16 * 12), 3.0);
}

// Records the size passed to Begin and counts the rows asked for, handing back the same single row
// buffer each time.
struct CountingSink : JpegRowSink {
  int width = 0, height = 0, rows = 0;
  std::vector<std::uint8_t> row;
  bool Begin(int w, int h) override {
    width = w;
    height = h;
    row.resize(static_cast<std::size_t>(w) * 3);
    return true;
  }
  std::uint8_t* Row(int) override {
    ++rows;
    return row.data();
  }
};

// A stream cut short is refused as cut off as soon as its data runs out, not
// filled in to its end with what the library makes up, and not waited on for
// bytes that never come. One that lacks only its end marker is whole.
TEST(JpegDecoding, TruncatedStreamIsRefusedAsCutOff) {
  const rtest::Image source = rtest::noiseImage(64, 64, 3, 1);
  for (bool progressive : {false, true}) {
    imgtest::JpegLayout layout{64, 64, 3, JCS_RGB};
    layout.progressive = progressive;
    const Bytes file = imgtest::encodeJpeg(layout, source.pixels);
    // Cuts at half the file, 40 bytes short of its end and at a fifth; the five-second limit
    // catches a decoder left waiting for more data.
    for (std::size_t keep : {file.size() / 2, file.size() - 40, file.size() / 5}) {
      CountingSink sink;
      PictureFault fault = PictureFault::None;
      const auto start = std::chrono::steady_clock::now();
      EXPECT_FALSE(DecodeJpegMemory(file.data(), keep, sink, nullptr, &fault)) << "kept " << keep;
      EXPECT_EQ(fault, PictureFault::CutOff) << "kept " << keep;
      EXPECT_LT(sink.rows, 64) << "kept " << keep << ": rows past the data were delivered";
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
    CountingSink whole;
    // Dropping the last 2 bytes removes only the end-of-image marker, and all 64 rows must still
    // arrive.
    EXPECT_TRUE(DecodeJpegMemory(file.data(), file.size() - 2, whole)) << "without its end marker";
    EXPECT_EQ(whole.rows, 64);
  }
}

TEST(JpegDecoding, MalformedStreamsAreRefused) {
  const Bytes good = imgtest::encodeJpeg({16, 16, 3, JCS_RGB}, rtest::noiseImage(16, 16, 1).pixels);
  // Returns a copy of the good stream with bytes overwritten from offset at.
  auto patched = [&](std::size_t at, std::initializer_list<std::uint8_t> bytes) {
    Bytes b = good;
    std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    return b;
  };
  // Offset of the frame header's height, found rather than assumed.
  std::size_t sof = 0;
  // Searches for the baseline frame marker 0xFF 0xC0 from byte 2, after the start marker. The
  // frame header continues with a 2-byte length, a 1-byte precision, a 2-byte height at sof + 5
  // and a 2-byte width at sof + 7.
  for (std::size_t i = 2; i + 1 < good.size(); ++i) {
    if (good[i] == 0xFF && good[i + 1] == 0xC0) {
      sof = i;
      break;
    }
  }
  ASSERT_GT(sof, 0u);
  // 8 * 8 pixels of 2 components make the 128 sample bytes.
  Bytes twoComponents = imgtest::encodeJpeg({8, 8, 2, JCS_UNKNOWN, JCS_UNKNOWN}, Bytes(128, 90));

  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"one byte", {0xFF}},
      {"start marker only", {0xFF, 0xD8}},
      {"not a JPEG", Bytes(200, 'x')},
      {"header cut", Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(sof + 6))},
      {"60000 x 60000", patched(sof + 5, {0xEA, 0x60, 0xEA, 0x60})},
      {"zero width", patched(sof + 7, {0, 0})},
      {"two components", twoComponents},
  };
  for (const auto& c : cases) {
    CountingSink sink;
    String error;
    EXPECT_FALSE(DecodeJpegMemory(c.bytes.data(), c.bytes.size(), sink, &error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    // The 16 x 16 bound shows that none of these streams got Begin to size anything larger than
    // the good picture.
    EXPECT_LE(sink.width * static_cast<std::int64_t>(sink.height), 16 * 16) << c.name << ": nothing large allocated";
  }
}

TEST(SmartImages, LoadErrorsHaveTheirMessages) {
  imgtest::ScratchFolder dir;
  imgtest::writeFile(dir / "junk.jpg", Bytes(100, 'j'));
  imgtest::writeFile(dir / "junk.bmp", Bytes(100, 'b'));
  imgtest::writeFile(dir / "empty.bmp", {});
  // A header asking for 100000 x 100000 pixels.
  Bytes huge(60, 0);
  huge[0] = 'B';
  huge[1] = 'M';
  huge[14] = 40;
  // Bytes 0xA0, 0x86, 0x01 read little-endian are 0x0186A0 = 100000, used for both the width and
  // the height; there is 1 plane at 24 bits.
  huge[18] = 0xA0, huge[19] = 0x86, huge[20] = 0x01;
  huge[22] = 0xA0, huge[23] = 0x86, huge[24] = 0x01;
  huge[26] = 1;
  huge[28] = 24;
  imgtest::writeFile(dir / "huge.bmp", huge);

  const struct {
    std::string file;
    bool jpeg;
    const char* message;
  } cases[] = {
      {"missing.jpg", true, "Error opening Smart JPG Image: no such file"},
      {"junk.jpg", true, "Error opening Smart JPG Image: not a valid picture"},
      {"missing.bmp", false, "Error opening Smart BMP Image: no such file"},
      {"junk.bmp", false, "Error opening Smart BMP Image: not a valid picture"},
      {"empty.bmp", false, "Error opening Smart BMP Image: not a valid picture"},
      {"huge.bmp", false, "Error opening Smart BMP Image: the picture is too large"},
  };
  for (const auto& c : cases) {
    // The picture is loaded through the base class pointer, so each class's own LoadFromFile is
    // the one called.
    std::unique_ptr<TSmartImage_SIRyn> image;
    if (c.jpeg) {
      image = std::make_unique<TSmartJPG_SIRyn>();
    } else {
      image = std::make_unique<TSmartBMP_SIRyn>();
    }
    try {
      image->LoadFromFile(dir / c.file);
      ADD_FAILURE() << c.file << " loaded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_STREQ(e.what(), c.message) << c.file;
    }
  }
}

TEST(SmartImages, FailedSaveKeepsTheFileItWouldReplace) {
  imgtest::ScratchFolder dir;
  const Bytes old(100, 'o');
  imgtest::writeFile(dir / "keep.bmp", old);
  imgtest::writeFile(dir / "keep.jpg", old);

  TSmartBMP_SIRyn bmp;
  fillBitmap(bmp, rtest::noiseImage(200, 200, 1));
  TSmartJPG_SIRyn jpg;
  fillBitmap(jpg, rtest::noiseImage(200, 200, 1));
  jpg.CompressToMemory();
  // A 200 x 200 BMP is 54 + 200 * 600 = 120054 bytes, and the JPEG is checked to be over 4000
  // bytes, so both saves must fail under the limit.
  ASSERT_GT(jpg.CompressedSize(), 4000);
  {
    imgtest::FileSizeLimit limit(4000);
    EXPECT_THROW(bmp.SaveToFile(dir / "keep.bmp"), EInvalidGraphic);
    EXPECT_THROW(jpg.SaveToFile(dir / "keep.jpg"), EInvalidGraphic);
  }
  EXPECT_EQ(imgtest::readFile(dir / "keep.bmp"), old);
  EXPECT_EQ(imgtest::readFile(dir / "keep.jpg"), old);
  // Only keep.bmp and keep.jpg may remain in the folder.
  EXPECT_EQ(dir.entries().size(), 2u) << "no temporary file stays behind";

  for (auto* image : {static_cast<TSmartImage_SIRyn*>(&bmp), static_cast<TSmartImage_SIRyn*>(&jpg)}) {
    try {
      image->SaveToFile(dir / "no-such-folder/x.bmp");
      ADD_FAILURE() << "saved into a missing folder";
    } catch (const EInvalidGraphic& e) {
      // GetKind gives 1 for the BMP class, which picks the message for each class.
      EXPECT_STREQ(e.what(), image->GetKind() == 1 ? "Error saving Smart BMP Image" : "Error saving Smart JPG Image");
    }
  }
}

TEST(SmartTrailer, ReadsOnlyTheBytesAFileHas) {
  // smartOnly drops the pitch segment, so the angles are read while the pitch keeps its default of
  // 0. wrongPitch changes byte 6, the 't' of the text that starts at byte 4.
  const Bytes full = trailerBytes(-3.0f, 300.0f, 150.0f);
  Bytes smartOnly(full.begin() + kPitchSegmentSize, full.end());
  Bytes wrongPitch = full;
  wrongPitch[6] = 'X';  // "PiXch Panorama"
  Bytes wrongMarker = full;
  wrongMarker[kPitchSegmentSize] = 0x00;  // marker bytes are not checked, the text is
  // Room made first: GCC 12 at -O3 warns falsely (-Warray-bounds) on the
  // moves of a vector that grows inside insert.
  Bytes withPicture;
  withPicture.reserve(100 + full.size());
  withPicture.assign(100, 7);
  withPicture.insert(withPicture.end(), full.begin(), full.end());
  Bytes smp = withPicture;
  smp.push_back(2);

  const struct {
    const char* name;
    Bytes bytes;
    bool smp;
    bool found;
    float hfov, vfov, pitch;
  } cases[] = {
      {"empty", {}, false, false, -1, -1, 0},
      {"shorter than a segment", Bytes(full.end() - 34, full.end()), false, false, -1, -1, 0},
      {"smart segment only", smartOnly, false, true, 300, 150, 0},
      {"not a pitch segment", wrongPitch, false, true, 300, 150, 0},
      {"marker bytes ignored", wrongMarker, false, true, 300, 150, -3},
      {"after a picture", withPicture, false, true, 300, 150, -3},
      {"smp kind byte", smp, true, true, 300, 150, -3},
      {"smp read as plain", smp, false, false, -1, -1, 0},
      {"smp of one byte", {2}, true, false, -1, -1, 0},
      {"no trailer", Bytes(200, 1), false, false, -1, -1, 0},
  };
  for (const auto& c : cases) {
    // Starting every field at 5 shows that the reader resets them to -1, -1 and 0 even when
    // nothing is found.
    SmartPanoramaData data{5, 5, 5, 5};
    const auto result = ReadSmartTrailer(c.bytes.data(), c.bytes.size(), c.smp, data);
    EXPECT_EQ(result == SmartTrailerResult::Found, c.found) << c.name;
    EXPECT_EQ(data.HorizontalFOV, c.hfov) << c.name;
    EXPECT_EQ(data.VerticalFOV, c.vfov) << c.name;
    EXPECT_EQ(data.Pitch, c.pitch) << c.name;
  }
}

// A missing file returns false and leaves the fields as they were; a file too short for a trailer
// also returns false but resets the fields to -1, -1 and 0.
TEST(SmartTrailer, ReadSmartDataKeepsTheFieldsWhenTheFileIsMissing) {
  imgtest::ScratchFolder dir;
  TSmartBMP_SIRyn image;
  image.HorizontalFOV = 10;
  image.VerticalFOV = 20;
  image.Pitch = 30;
  EXPECT_FALSE(image.ReadSmartData(dir / "missing.bmp"));
  EXPECT_EQ(image.HorizontalFOV, 10);
  EXPECT_EQ(image.Pitch, 30);

  imgtest::writeFile(dir / "tiny.bmp", {1, 2, 3});
  EXPECT_FALSE(image.ReadSmartData(dir / "tiny.bmp"));
  EXPECT_EQ(image.HorizontalFOV, -1);
  EXPECT_EQ(image.VerticalFOV, -1);
  EXPECT_EQ(image.Pitch, 0);

  // Appending to a named file, with the kind byte for ".smp" names.
  image.HorizontalFOV = 90;
  image.VerticalFOV = 60;
  // The file is created here with only the trailer and kind byte 1, the kind of a BMP picture; a
  // missing folder makes the write return false.
  ASSERT_TRUE(image.WriteSmartData(dir / "tiny.smp"));
  const Bytes smp = imgtest::readFile(dir / "tiny.smp");
  ASSERT_EQ(smp.size(), static_cast<std::size_t>(kSmartTrailerSize + 1));
  EXPECT_EQ(smp.back(), 1);
  EXPECT_FALSE(image.WriteSmartData(dir / "no-such-folder/a.bmp"));
}

// ".bmp", ".jpg" and ".jpeg" give the kind in any letter case without the file being read. For
// ".smp" files the last byte decides: 1 or 2 are taken as they are, while any other byte, an empty
// file or a missing file gives 0.
TEST(SmartTrailer, KindComesFromTheExtensionOrTheLastByte) {
  imgtest::ScratchFolder dir;
  imgtest::writeFile(dir / "a.smp", {9, 9, 1});
  imgtest::writeFile(dir / "b.smp", {9, 9, 2});
  imgtest::writeFile(dir / "c.smp", {9, 9, 3});
  imgtest::writeFile(dir / "d.smp", {});
  const struct {
    std::string name;
    int kind;
  } cases[] = {{"x.BMP", 1},   {"x.jpeg", 2},  {"x.JPG", 2},   {"a.smp", 1}, {"b.smp", 2},
               {"c.smp", 0},   {"d.smp", 0},   {"none.smp", 0}};
  for (const auto& c : cases) EXPECT_EQ(GetSmartImageKind(dir / c.name), c.kind) << c.name;
}

}  // namespace
