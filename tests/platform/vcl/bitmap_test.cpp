/*
 * Checks the class library's colour values and its bitmap: how rows hold pixels at each depth,
 * resizing, format conversion, assignment, transparency and change events, then bitmap files
 * written and read back, malformed or oversized files refused, named pipes refused, failed pixel
 * allocations thrown as std::bad_alloc, and bitmaps used on worker threads. The helpers read and
 * write raw file bytes, fill rows with a pattern derived from each byte's position, compare rows
 * byte by byte, and build BMP headers so that cases can plant handmade files. The support headers
 * supply a heap peak meter and a named pipe that has no writer.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "vcl/Classes.h"
#include "vcl/Graphics.h"
#include "vcl/internal/QtGraphics.h"
#include "support/heap_meter.h"
#include "support/reader_guards.h"

namespace {

// Reads the whole file into memory as bytes. A file that cannot be opened gives an empty vector,
// because the two stream iterators compare equal at once.
std::vector<std::uint8_t> ReadBytes(const String& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes the bytes exactly as given and replaces any earlier file at the path. Used to plant
// handmade or corrupted files.
void WriteBytes(const String& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Fills every byte of the pixel rows with a value that tells its position.
void FillPattern(TBitmap& b, int seed) {
  // Counts only the bytes that hold pixels: 3 per pixel at 24 bits, 1 at 8 bits, 4 otherwise. A
  // width of 5 at pf24bit gives 15, and the row padding after those bytes is left untouched.
  const int bytes = b.Width() * (b.PixelFormat() == pf24bit ? 3 : b.PixelFormat() == pf8bit ? 1 : 4);
  for (int y = 0; y < b.Height(); ++y) {
    std::uint8_t* row = b.ScanLine(y);
    // Byte i of row y becomes seed + 31y + 7i, cut to a byte. For seed 13, row 10 and byte 5 that
    // is 13 + 310 + 35 = 358, stored as 102.
    for (int i = 0; i < bytes; ++i) row[i] = static_cast<std::uint8_t>(seed + y * 31 + i * 7);
  }
}

// Compares only width * bytesPerPixel bytes of each row, so padding never counts. The caller
// passes the depth.
bool SamePixels(const TBitmap& a, const TBitmap& b, int bytesPerPixel) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.ScanLine(y), b.ScanLine(y), static_cast<size_t>(a.Width() * bytesPerPixel)) != 0) return false;
  return true;
}

// A persistent object that is not a graphic, used as a source that Assign must refuse.
class TOther : public TPersistent {};

}  // namespace

TEST(Color, ValuesAreBlueGreenRedFromTheHighByteDown) {
  // RGB puts red in the low byte and blue in the third, so 0x12, 0x34, 0x56 gives 0x563412.
  EXPECT_EQ(RGB(0x12, 0x34, 0x56), 0x563412);
  EXPECT_EQ(GetRValue(0x563412), 0x12);
  EXPECT_EQ(GetGValue(0x563412), 0x34);
  EXPECT_EQ(GetBValue(0x563412), 0x56);
  EXPECT_EQ(ColorToQColor(clAqua), QColor(0, 255, 255));
  EXPECT_EQ(QColorToColor(QColor(0x69, 0x7D, 0x2B)), 0x2B7D69);
  // System colours resolve to a plain colour; plain ones pass through.
  EXPECT_GE(ColorToRGB(clBtnFace), 0);
  EXPECT_EQ(ColorToRGB(clWindow), clWhite);
  EXPECT_EQ(ColorToRGB(0x80D3BD), 0x80D3BD);
}

TEST(Bitmap, TwentyFourBitRowHoldsBlueGreenRedPerPixel) {
  TBitmap b;
  b.SetHeight(1);
  b.SetWidth(3);
  b.SetPixelFormat(pf24bit);
  std::uint8_t* row = b.ScanLine(0);
  const std::uint8_t bytes[9] = {255, 0, 0, 0, 255, 0, 0, 0, 255};  // blue, green, red pixels
  std::memcpy(row, bytes, 9);
  // The first three row bytes 255, 0, 0 are read as blue, green, red, so pixel 0 comes out pure
  // blue.
  EXPECT_EQ(BitmapImage(b).pixelColor(0, 0), QColor(0, 0, 255));
  EXPECT_EQ(BitmapImage(b).pixelColor(1, 0), QColor(0, 255, 0));
  EXPECT_EQ(BitmapImage(b).pixelColor(2, 0), QColor(255, 0, 0));
  // Rows start on 4-byte boundaries: 9 bytes of pixels, 12 per row.
  EXPECT_EQ(b.BytesPerLine(), 12);
  // The toolkit view of a 24-bit bitmap keeps the same blue-green-red byte order as the rows.
  EXPECT_EQ(BitmapImage(b).format(), QImage::Format_BGR888);
}

TEST(Bitmap, ThirtyTwoBitRowHoldsBlueGreenRedAndASpareByte) {
  TBitmap b(2, 1, pf32bit);
  QImage red(2, 1, QImage::Format_RGB32);
  red.fill(QColor(10, 20, 30));
  // Taking over a toolkit picture keeps the bitmap at pf32bit. Each pixel's bytes run blue 30,
  // green 20, red 10, and the second pixel starts at byte 4.
  SetBitmapImage(b, red);
  ASSERT_EQ(b.PixelFormat(), pf32bit);
  const std::uint8_t* row = b.ScanLine(0);
  EXPECT_EQ(row[0], 30);
  EXPECT_EQ(row[1], 20);
  EXPECT_EQ(row[2], 10);
  EXPECT_EQ(row[4], 30);
}

TEST(Bitmap, StartsEmptyInTheDeviceFormat) {
  TBitmap b;
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.Width(), 0);
  EXPECT_EQ(b.PixelFormat(), pfDevice);
  // An empty bitmap has no rows, so even row 0 is out of range.
  EXPECT_THROW(b.ScanLine(0), EInvalidOperation);
}

TEST(Bitmap, SizeChangesKeepTheOverlapAndWhitenTheRest) {
  TBitmap b(2, 2, pf24bit);
  FillPattern(b, 1);
  const std::vector<std::uint8_t> row0(b.ScanLine(0), b.ScanLine(0) + 6);
  // Going from 2 x 2 to 3 x 3 keeps the first 6 bytes of row 0 (two pixels). The new third pixel
  // and the new row come out as 255, which is white.
  b.SetSize(3, 3);
  EXPECT_EQ(std::vector<std::uint8_t>(b.ScanLine(0), b.ScanLine(0) + 6), row0);
  for (int i = 6; i < 9; ++i) EXPECT_EQ(b.ScanLine(0)[i], 255) << i;
  for (int i = 0; i < 9; ++i) EXPECT_EQ(b.ScanLine(2)[i], 255) << i;
  // A zero height empties the bitmap but keeps its width.
  b.SetHeight(0);
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.Width(), 3);
  // A negative size is refused with EInvalidGraphic rather than clamped.
  EXPECT_THROW(b.SetWidth(-1), EInvalidGraphic);
}

TEST(Bitmap, ScanLineOutsideTheRowsThrows) {
  TBitmap b(4, 2, pf24bit);
  EXPECT_NO_THROW(b.ScanLine(1));
  // Valid rows run from 0 to Height - 1, so for a height of 2 both 2 and -1 lie outside.
  EXPECT_THROW(b.ScanLine(2), EInvalidOperation);
  EXPECT_THROW(b.ScanLine(-1), EInvalidOperation);
}

TEST(Bitmap, FormatConversionsKeepColours) {
  TBitmap b(5, 3, pf24bit);
  FillPattern(b, 9);
  TBitmap copy;
  copy.Assign(&b);
  b.SetPixelFormat(pf32bit);
  // This reads the red byte of pixel 4 in row 2. At 32 bits that is offset 4 * 4 + 2 = 18, and at
  // 24 bits offset 4 * 3 + 2 = 14.
  EXPECT_EQ(b.ScanLine(2)[4 * 4 + 2], copy.ScanLine(2)[4 * 3 + 2]);
  b.SetPixelFormat(pf24bit);
  EXPECT_TRUE(SamePixels(b, copy, 3));
  // pf16bit is refused as a target format, and the refusal leaves the format at pf24bit.
  EXPECT_THROW(b.SetPixelFormat(pf16bit), EInvalidGraphic);
  EXPECT_EQ(b.PixelFormat(), pf24bit);
}

TEST(Bitmap, AssignCopiesPixelsThatThenLiveApart) {
  TBitmap a(3, 2, pf24bit);
  FillPattern(a, 3);
  a.SetTransparent(true);
  a.SetTransparentColor(clAqua);
  TBitmap b;
  b.Assign(&a);
  EXPECT_TRUE(SamePixels(a, b, 3));
  EXPECT_EQ(b.PixelFormat(), pf24bit);
  EXPECT_TRUE(b.Transparent());
  EXPECT_EQ(b.TransparentColor(), clAqua);
  // After Assign, a write to b's row must not show in a, so the copy stops sharing pixels once it
  // is written.
  b.ScanLine(0)[0] = static_cast<std::uint8_t>(a.ScanLine(0)[0] + 1);
  EXPECT_NE(a.ScanLine(0)[0], b.ScanLine(0)[0]);

  // Assigning from null empties the target instead of throwing.
  b.Assign(nullptr);
  EXPECT_TRUE(b.Empty());
  TOther other;
  // A persistent object of another kind cannot be assigned and throws EConvertError.
  EXPECT_THROW(b.Assign(&other), EConvertError);
}

TEST(Bitmap, TransparentColourFollowsItsMode) {
  TBitmap b(2, 2, pf24bit);
  QImage img(2, 2, QImage::Format_RGB32);
  img.fill(QColor(255, 255, 255));
  img.setPixelColor(0, 1, QColor(0, 255, 255));  // bottom-left is cyan
  SetBitmapImage(b, img);
  // In tmAuto the transparent colour is read from the bottom-left pixel, which is cyan here, i.e.
  // clAqua.
  EXPECT_EQ(b.TransparentMode(), tmAuto);
  EXPECT_EQ(b.TransparentColor(), clAqua);
  // Setting a colour outright switches the mode to tmFixed.
  b.SetTransparentColor(clWhite);
  EXPECT_EQ(b.TransparentMode(), tmFixed);
  EXPECT_EQ(b.TransparentColor(), clWhite);

  b.SetTransparent(true);
  // With Transparent on, pixels of the transparent colour get alpha 0 (white at 1,0), and the cyan
  // pixel at 0,1 stays opaque.
  QImage drawn = DrawableImage(b);
  EXPECT_EQ(qAlpha(drawn.pixel(1, 0)), 0);
  EXPECT_EQ(qAlpha(drawn.pixel(0, 1)), 255);

  // Returning to tmAuto reads the colour from the bottom-left pixel again.
  b.SetTransparentMode(tmAuto);
  EXPECT_EQ(b.TransparentColor(), clAqua);
  b.SetTransparent(false);
  // With Transparent off, no pixel is made clear, even in the transparent colour.
  EXPECT_EQ(qAlpha(DrawableImage(b).pixel(1, 0)), 255);
}

TEST(Bitmap, ChangesAreAnnounced) {
  TBitmap b;
  int changes = 0;
  b.OnChange = [&](TObject* sender) {
    EXPECT_EQ(sender, &b);
    ++changes;
  };
  // Each of the three property changes fires OnChange once, with the bitmap as sender.
  b.SetWidth(4);
  b.SetHeight(4);
  b.SetPixelFormat(pf24bit);
  EXPECT_EQ(changes, 3);
  // Setting the format it already has fires nothing.
  b.SetPixelFormat(pf24bit);
  EXPECT_EQ(changes, 3);
}

// Gives each case a fresh temporary folder, removed when the fixture is destroyed. Path joins a
// file name onto that folder.
class BitmapFile : public ::testing::Test {
 protected:
  String Path(const char* name) const { return dir.filePath(name).toStdString(); }
  QTemporaryDir dir;
};

TEST_F(BitmapFile, SavesBottomUpPaddedRowsInTheBitmapsDepth) {
  TBitmap b(3, 2, pf24bit);
  FillPattern(b, 0);
  b.SaveToFile(Path("a.bmp"));
  const auto bytes = ReadBytes(Path("a.bmp"));
  // The file is a 54-byte header (a 14-byte file header plus a 40-byte info header) followed by
  // two rows of 12 bytes: 9 pixel bytes padded to a multiple of 4.
  ASSERT_EQ(bytes.size(), 54u + 2 * 12);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[28], 24);                                      // bits per pixel
  EXPECT_EQ(std::memcmp(bytes.data() + 54, b.ScanLine(1), 9), 0);  // bottom row first
  EXPECT_EQ(bytes[54 + 9], 0);                                   // padding
  // The second stored row starts at 54 + 12 = 66 and holds the top row.
  EXPECT_EQ(std::memcmp(bytes.data() + 66, b.ScanLine(0), 9), 0);
}

TEST_F(BitmapFile, RoundTripKeepsPixelsAndFormat) {
  struct Case {
    TPixelFormat format;
    int bytesPerPixel;
  } cases[] = {{pf24bit, 3}, {pf32bit, 4}, {pf8bit, 1}};
  for (const Case& c : cases) {
    TBitmap b(5, 3, c.format);
    FillPattern(b, 40);
    // The spare fourth byte of every 32-bit pixel is set to 0xFF before saving, so the bytes
    // compared after loading hold a full spare byte rather than the pattern.
    if (c.format == pf32bit)
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) b.ScanLine(y)[x * 4 + 3] = 0xFF;
    b.SaveToFile(Path("r.bmp"));
    TBitmap back;
    back.LoadFromFile(Path("r.bmp"));
    // Loading must return the depth the file was saved in, 8 bits included.
    EXPECT_EQ(back.PixelFormat(), c.format) << c.bytesPerPixel;
    EXPECT_TRUE(SamePixels(b, back, c.bytesPerPixel)) << c.bytesPerPixel;
  }
}

TEST_F(BitmapFile, ReadsTopDownFilesOfOtherWriters) {
  // 2 x 2, 24 bits, negative height: the first stored row is the top one.
  std::vector<std::uint8_t> f = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0,
                                 0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0};
  // Zero-fills the rest of the 54-byte header.
  f.resize(54, 0);
  // Two rows of 6 pixel bytes, each padded with two zeros to 8.
  const std::uint8_t pixels[16] = {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0};
  f.insert(f.end(), pixels, pixels + 16);
  WriteBytes(Path("td.bmp"), f);
  TBitmap b;
  b.LoadFromFile(Path("td.bmp"));
  ASSERT_EQ(b.Width(), 2);
  ASSERT_EQ(b.Height(), 2);
  EXPECT_EQ(b.PixelFormat(), pf24bit);
  // The first stored row lands in ScanLine(0), the top row.
  EXPECT_EQ(std::memcmp(b.ScanLine(0), pixels, 6), 0);
  // The second stored row starts at byte 8, after the first row's padding.
  EXPECT_EQ(std::memcmp(b.ScanLine(1), pixels + 8, 6), 0);
}

TEST_F(BitmapFile, ReadsOtherDepthsIntoTwentyFourBits) {
  // 2 x 1, 4 bits per pixel, a palette of red and blue, indices 0 and 1.
  std::vector<std::uint8_t> f = {'B', 'M', 66, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0,
                                 1, 0, 0, 0, 1, 0, 4, 0, 0, 0, 0, 0, 4, 0, 0, 0};
  f.resize(46, 0);
  const std::uint8_t rest[] = {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0, 0x01, 0, 0, 0};
  f.insert(f.end(), rest, rest + sizeof rest);
  WriteBytes(Path("four.bmp"), f);
  TBitmap b;
  b.LoadFromFile(Path("four.bmp"));
  // A depth the bitmap does not keep, 4 bits here, comes in as 24 bits.
  EXPECT_EQ(b.PixelFormat(), pf24bit);
  // Red then blue, each written as blue-green-red bytes.
  const std::uint8_t expected[6] = {0, 0, 255, 255, 0, 0};
  EXPECT_EQ(std::memcmp(b.ScanLine(0), expected, 6), 0);
}

TEST_F(BitmapFile, LargeBitmapsDoNotDependOnTheDecodersMemoryCap) {
  TBitmap big(1000, 400, pf24bit);
  FillPattern(big, 3);
  big.SaveToFile(Path("big.bmp"));
  // The decoder's limit applies to the whole process, so it is saved here and put back after the
  // load.
  const int oldLimit = QImageReader::allocationLimit();
  QImageReader::setAllocationLimit(1);  // megabytes; the picture needs 1.2
  TBitmap back;
  // EXPECT rather than ASSERT, so a failure still reaches the line that restores the limit.
  EXPECT_NO_THROW(back.LoadFromFile(Path("big.bmp")));
  QImageReader::setAllocationLimit(oldLimit);
  EXPECT_TRUE(SamePixels(big, back, 3));
}

// A BMP header of the given size, depth and compression; pixels follow at offBits.
std::vector<std::uint8_t> BmpHeader(int width, int height, int bits, int compression, std::uint32_t offBits,
                                    std::uint32_t fileSize) {
  // Starts from 54 zero bytes: the 14-byte file header and the 40-byte info header. Fields not set
  // here stay zero.
  std::vector<std::uint8_t> h(54, 0);
  // Stores v little-endian in the four bytes starting at offset at.
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) h[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  h[0] = 'B';
  h[1] = 'M';
  put32(2, fileSize);
  put32(10, offBits);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(width));
  put32(22, static_cast<std::uint32_t>(height));
  // The planes field, which is always 1 in a BMP.
  h[26] = 1;
  h[28] = static_cast<std::uint8_t>(bits);
  // Callers pass 1 for 8-bit run-length data and 0 for uncompressed data.
  put32(30, static_cast<std::uint32_t>(compression));
  return h;
}

// Files the toolkit decodes for us (run-length, 16-bit) whose pictures pass
// the toolkit's default allocation limit of 128 MB but not the suite's cap.
TEST_F(BitmapFile, RunLengthAndSixteenBitPicturesUpToTheCapLoad) {
  {
    // 12000 x 12000 run-length 8-bit: row y (bottom-up) is all colour y % 256.
    const int side = 12000;
    // Pixels start after the header and 256 palette entries of 4 bytes each. The file size is left
    // at 0.
    std::vector<std::uint8_t> f = BmpHeader(side, side, 8, 1, 54 + 1024, 0);
    // Palette entry i holds i in its first byte. Only the indices are checked below.
    for (int i = 0; i < 256; ++i) f.insert(f.end(), {static_cast<std::uint8_t>(i), 0, 0, 0});
    for (int y = 0; y < side; ++y) {
      const auto colour = static_cast<std::uint8_t>(y % 256);
      // A row is written as runs of at most 255 pixels. 12000 pixels take 47 runs of 255 (11985
      // pixels) and one run of 15.
      for (int left = side; left > 0; left -= 255) f.insert(f.end(), {static_cast<std::uint8_t>(std::min(left, 255)), colour});
      // The pair 0, 0 ends a row, and the pair 0, 1 after the loop ends the picture.
      f.insert(f.end(), {0, 0});
    }
    f.insert(f.end(), {0, 1});
    WriteBytes(Path("rle.bmp"), f);
    TBitmap b;
    ASSERT_NO_THROW(b.LoadFromFile(Path("rle.bmp")));
    ASSERT_EQ(b.Width(), side);
    ASSERT_EQ(b.Height(), side);
    ASSERT_EQ(b.PixelFormat(), pf8bit);
    // The top row is the last one stored: colour 11999 % 256 = 223.
    EXPECT_EQ(b.ScanLine(0)[side - 1], 223);
    EXPECT_EQ(b.ScanLine(side - 1)[0], 0);
  }
  {
    // 6000 x 6000 at 16 bits (5-5-5): pure red everywhere.
    const int side = 6000;
    // 6000 * 2 * 6000 = 72,000,000 bytes of pixels, which fits in 32 bits.
    const std::uint32_t pixelBytes = static_cast<std::uint32_t>(side) * 2 * side;
    std::vector<std::uint8_t> f = BmpHeader(side, side, 16, 0, 54, 54 + pixelBytes);
    f.reserve(54 + pixelBytes);
    // Each pixel is the little-endian value 0x7C00, which sets all five red bits of the 5-5-5
    // layout.
    for (std::uint32_t i = 0; i < pixelBytes; i += 2) f.insert(f.end(), {0x00, 0x7C});
    WriteBytes(Path("sixteen.bmp"), f);
    // Frees the 72 MB buffer before the load.
    f = {};
    TBitmap b;
    ASSERT_NO_THROW(b.LoadFromFile(Path("sixteen.bmp")));
    ASSERT_EQ(b.Width(), side);
    EXPECT_EQ(b.PixelFormat(), pf24bit);
    const std::uint8_t* last = b.ScanLine(side - 1) + (side - 1) * 3;
    EXPECT_EQ(last[0], 0);
    // Byte 2 is red in blue-green-red order. Five red bits widened to eight give at least 0xF8.
    EXPECT_GE(last[2], 0xF8);
  }
}

// The toolkit's decoders allocate the picture a header claims before they read
// its data: a header its data could never fill is refused first. The GIFs are
// the fuzzer's finds (56 bytes claiming 2058 x 11022, 90 MB as decoded; 26
// bytes whose frame claims 88 MB); the run-length BMP claims 16384 x 16384
// with eight runs. A flat picture that compresses as far as a real one can
// still opens.
TEST_F(BitmapFile, HeadersTheirDataCannotFillAreRefusedBeforeDecoding) {
  const std::vector<std::uint8_t> gif = {
      0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x0a, 0x08, 0x0e, 0x2b, 0xf2, 0x00, 0x00, 0xff, 0xff, 0x00,
      0x00, 0xe9, 0x05, 0x00, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04, 0x00, 0x00, 0x70, 0xe2, 0x6d, 0x72,
      0x61, 0x77, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x0a, 0x00, 0x06, 0x93, 0x00, 0x03, 0x10, 0x08,
      0xba, 0x40, 0x1c, 0x21, 0xe6, 0x02, 0xba, 0x3b};
  // No height on its screen: its size shows only once its frame is decoded.
  const std::vector<std::uint8_t> frameOnly = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0xf9, 0x0c, 0x00, 0x00, 0x00, 0x00, 0x04,
                                               0x2c, 0x00, 0x00, 0xc9, 0x19, 0x00, 0x00, 0x3f, 0x00, 0xfe, 0x50, 0xc8, 0x3b};
  // Claims 16384 x 16384 at 8 bits with run-length data, using the same palette offset as above.
  std::vector<std::uint8_t> rle = BmpHeader(16384, 16384, 8, 1, 54 + 1024, 0);
  for (int i = 0; i < 256; ++i) rle.insert(rle.end(), {static_cast<std::uint8_t>(i), 0, 0, 0});
  // Each entry is a run of 255 pixels of index 1 followed by an end of row, so only eight short
  // rows are ever described.
  for (int i = 0; i < 8; ++i) rle.insert(rle.end(), {255, 1, 0, 0});
  rle.insert(rle.end(), {0, 1});
  WriteBytes(Path("forged.gif"), gif);
  // A name with no known extension, so the reader has to recognise the format from its content.
  WriteBytes(Path("forged.picture"), gif);  // found by its content
  WriteBytes(Path("forged.bmp"), rle);
  WriteBytes(Path("frame-only.gif"), frameOnly);
  const struct {
    const char* file;
    std::function<void(const String&)> read;
  } cases[] = {
      {"forged.gif", [](const String& path) { TPicture().LoadFromFile(path); }},
      {"forged.picture", [](const String& path) { TPicture().LoadFromFile(path); }},
      {"frame-only.gif", [](const String& path) { TPicture().LoadFromFile(path); }},
      {"forged.bmp", [](const String& path) { TBitmap().LoadFromFile(path); }},
      {"forged.bmp", [](const String& path) { TPicture().LoadFromFile(path); }},
  };
  for (const auto& c : cases) {
    // Measures the peak heap use while this one read runs.
    const rtest::HeapPeak heap;
    EXPECT_THROW(c.read(Path(c.file)), EInvalidGraphic) << c.file;
    // 16 << 20 bytes is 16 MB, far below the 88 to 90 MB the headers claim.
    EXPECT_LT(heap.Bytes(), std::int64_t{16} << 20) << c.file << ": peak " << heap.Bytes() / 1048576 << " MB";
  }

  // An 8000 x 1000 one-bit picture with every pixel set. It is saved at quality 0, which Qt's PNG
  // writer takes as its strongest compression, so the file is tiny for its size.
  QImage flat(8000, 1000, QImage::Format_Mono);
  flat.fill(1);
  ASSERT_TRUE(flat.save(QString::fromStdString(Path("flat.png")), "PNG", 0));
  TPicture picture;
  ASSERT_NO_THROW(picture.LoadFromFile(Path("flat.png")));
  // Despite that ratio, the real picture must load at full width.
  EXPECT_EQ(picture.Width(), 8000);
}

// Opening a named pipe the usual way waits for a writer; every reader of the
// class library refuses it at once as a file it cannot open.
TEST(NamedPipes, AreRefusedWithoutWaitingForAWriter) {
  const struct {
    const char* name;
    std::function<void(const String&)> read;
  } readers[] = {
      {"bitmap.bmp", [](const String& path) { TBitmap().LoadFromFile(path); }},
      {"picture.bmp", [](const String& path) { TPicture().LoadFromFile(path); }},
      {"picture.png", [](const String& path) { TPicture().LoadFromFile(path); }},
      {"lines.txt", [](const String& path) { TStringList().LoadFromFile(path); }},
  };
  for (const auto& r : readers) {
    // Makes a named pipe with nothing writing to it, under the given name.
    rtest::PipeWithoutWriter pipe(r.name);
    ASSERT_FALSE(pipe.path().empty());
    EXPECT_THROW(r.read(pipe.path()), EInOutError) << r.name;
    EXPECT_FALSE(pipe.WriterWasNeeded()) << r.name << ": the reader waited on the pipe";
  }
}

TEST_F(BitmapFile, MalformedFilesAreRefusedAndLeaveTheBitmapAlone) {
  TBitmap good(3, 2, pf24bit);
  FillPattern(good, 5);
  good.SaveToFile(Path("good.bmp"));
  const auto valid = ReadBytes(Path("good.bmp"));
  TBitmap grey(3, 2, pf8bit);
  grey.SaveToFile(Path("grey.bmp"));
  auto overlapping = ReadBytes(Path("grey.bmp"));
  overlapping[10] = 60;  // pixels start inside the 1024-byte palette
  overlapping[11] = 0;

  // Copies the valid file and overwrites bytes starting at offset at. The patched offsets are 18
  // for width, 28 for depth, 14 for header size, 10 for the pixel offset and 30 for compression.
  // at() throws if a patch runs past the end.
  auto with = [&](size_t at, std::vector<std::uint8_t> bytes) {
    auto f = valid;
    for (size_t i = 0; i < bytes.size(); ++i) f.at(at + i) = bytes[i];
    return f;
  };
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"empty file", {}},
      {"magic only", {'B', 'M'}},
      {"not a bitmap", {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 0}},
      {"header cut short", std::vector<std::uint8_t>(valid.begin(), valid.begin() + 20)},
      {"pixels cut short", std::vector<std::uint8_t>(valid.begin(), valid.end() - 5)},
      {"zero width", with(18, {0, 0, 0, 0})},
      {"negative width", with(18, {0xFD, 0xFF, 0xFF, 0xFF})},
      {"huge size", with(18, {0xFF, 0xFF, 0xFF, 0x7F})},
      {"odd depth", with(28, {7, 0})},
      {"unknown header size", with(14, {99, 0, 0, 0})},
      {"pixel data past the end", with(10, {0xFF, 0xFF, 0, 0})},
      {"palette overlapping the pixels", overlapping},
      {"header overlapping the pixels", with(10, {40, 0, 0, 0})},
      {"unknown compression", with(30, {9, 0, 0, 0})},
  };
  for (const Case& c : cases) {
    WriteBytes(Path("bad.bmp"), c.bytes);
    // Seed 77 puts 77 in the first byte, so the checks after the throw show that neither the size
    // nor the pixels changed.
    TBitmap b(1, 1, pf24bit);
    FillPattern(b, 77);
    EXPECT_THROW(b.LoadFromFile(Path("bad.bmp")), EInvalidGraphic) << c.what;
    EXPECT_EQ(b.Width(), 1) << c.what;
    EXPECT_EQ(b.ScanLine(0)[0], 77) << c.what;
  }
}

TEST_F(BitmapFile, FileErrorsNameTheFile) {
  TBitmap b;
  try {
    b.LoadFromFile(Path("missing.bmp"));
    FAIL() << "no exception";
  } catch (const EInOutError& e) {
    // The message must name the file that could not be opened.
    EXPECT_NE(e.Message.find("missing.bmp"), String::npos) << e.Message;
  }
  TBitmap some(2, 2, pf24bit);
  // A folder that does not exist is a file error.
  EXPECT_THROW(some.SaveToFile(Path("no/such/folder/x.bmp")), EInOutError);
  // Saving an empty bitmap is refused as a graphic error rather than as a file error.
  EXPECT_THROW(b.SaveToFile(Path("empty.bmp")), EInvalidGraphic);
}

// Pixels the toolkit cannot allocate (a new picture, a conversion, a copy of
// pixels another bitmap shares) are memory that ran out, thrown as such, and
// the bitmap keeps what it had; the same work goes through once memory is
// there again.
namespace {

// Size of the last refused request, compared with each case's expected byte count.
std::size_t gRefusedBytes = 0;
// Records the requested size and returns true for every request, so every picture allocation is
// refused.
bool RefuseEveryPicture(std::size_t bytes) {
  gRefusedBytes = bytes;
  return true;
}

// Installs the hook when constructed and removes it when destroyed, so the retry after each scope
// allocates normally.
struct RefusingPictures {
  RefusingPictures() {
    gRefusedBytes = 0;
    SetImageAllocationHook(&RefuseEveryPicture);
  }
  ~RefusingPictures() { SetImageAllocationHook(nullptr); }
};

}  // namespace

TEST_F(BitmapFile, PixelsTheToolkitCannotAllocateAreMemoryRefusedAndTheBitmapKeepsItsOwn) {
  TBitmap saved(6, 4, pf24bit);
  FillPattern(saved, 9);
  saved.SaveToFile(Path("saved.bmp"));
  QImage png(5, 3, QImage::Format_ARGB32);
  png.fill(QColor(10, 200, 30));
  ASSERT_TRUE(png.save(QString::fromStdString(Path("saved.png"))));

  struct Case {
    const char* what;
    std::function<void(TBitmap&, TBitmap& other)> work;
    std::size_t bytes;  // what the toolkit was asked for
  } cases[] = {
      {"a larger size", [](TBitmap& b, TBitmap&) { b.SetSize(40, 30); }, 30 * 120},
      {"another format", [](TBitmap& b, TBitmap&) { b.SetPixelFormat(pf32bit); }, 3 * 4 * 4},
      {"a row of shared pixels written", [](TBitmap& b, TBitmap& other) {
         // The first write to a row of pixels shared through Assign needs a private copy: 4 rows
         // of 9 bytes padded to 12, i.e. 48.
         other.Assign(&b);
         other.ScanLine(0)[0] = 1;
       }, 4 * 12},
      {"a canvas on shared pixels", [](TBitmap& b, TBitmap& other) {
         other.Assign(&b);
         other.Canvas()->FillRect(TRect{0, 0, 2, 2});
       }, 4 * 12},
      {"a bitmap file", [this](TBitmap& b, TBitmap&) { b.LoadFromFile(Path("saved.bmp")); }, 4 * 20},
      {"a picture the toolkit decodes", [this](TBitmap& b, TBitmap&) {
         TPicture picture;
         picture.LoadFromFile(Path("saved.png"));
         b.Assign(picture.Bitmap());
       }, 3 * 16},
      {"a toolkit picture taken over", [&png](TBitmap& b, TBitmap&) { SetBitmapImage(b, png); }, 3 * 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a 3 x 4 pf24bit bitmap with a copy kept in before. The sizes above
    // follow from padded rows: 40 x 30 gives 120 * 30, 6 x 4 gives 20 * 4, a 5 x 3 24-bit picture
    // gives 16 * 3, and 5 x 3 at 32 bits gives 20 * 3.
    TBitmap b(3, 4, pf24bit);
    FillPattern(b, 5);
    TBitmap before;
    before.Assign(&b);
    TBitmap other;
    {
      RefusingPictures refusing;
      // Inside this scope the work must throw std::bad_alloc, and the hook must have seen exactly
      // the expected size.
      EXPECT_THROW(c.work(b, other), std::bad_alloc);
      EXPECT_EQ(gRefusedBytes, c.bytes);
    }
    // After the refusal the bitmap keeps its format and every pixel byte.
    EXPECT_EQ(b.PixelFormat(), pf24bit);
    EXPECT_TRUE(SamePixels(b, before, 3));
    // With the hook gone, the same work goes through.
    EXPECT_NO_THROW(c.work(b, other));
  }
}

TEST_F(BitmapFile, WorkerThreadsUseBitmapsOfTheirOwn) {
  constexpr int kThreads = 4;
  std::vector<std::thread> workers;
  // One flag each: a vector<bool> packs them into shared words, which the
  // workers would write at once.
  bool ok[kThreads] = {};
  // The results live on the main thread, and each worker writes only its own slot.
  TBitmap results[kThreads];
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      const String path = Path(("w" + std::to_string(t) + ".bmp").c_str());
      TBitmap b;
      b.SetHeight(64);
      b.SetWidth(48);
      b.SetPixelFormat(pf24bit);
      FillPattern(b, t * 13);
      b.SaveToFile(path);
      results[t].LoadFromFile(path);
      ok[t] = SamePixels(b, results[t], 3);
    });
  }
  // Every worker is joined before any result is read.
  for (auto& w : workers) w.join();
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_TRUE(ok[t]) << t;
    // The main thread reads what the worker loaded.
    EXPECT_EQ(results[t].ScanLine(10)[5], static_cast<std::uint8_t>(t * 13 + 10 * 31 + 5 * 7));
  }
}
