#include <gtest/gtest.h>

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "picture/PictureFiles.h"
#include "picture/TextureImport.h"
#include "support/jpeg_streams.h"
#include "support/heap_meter.h"
#include "support/temp_folder.h"

using namespace ryn::roomsmith;
namespace fs = std::filesystem;

namespace {

class PictureFiles : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_ / name; }
  void WriteBytes(const std::string& name, const std::string& bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string ReadBytes(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  rtest::TempFolder dir_;
};

// A horizontal ramp in red, a vertical one in green, blue constant.
std::vector<std::uint8_t> Gradient(int w, int h) {
  std::vector<std::uint8_t> p(std::size_t(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* px = &p[(std::size_t(y) * w + x) * 3];
      px[0] = static_cast<std::uint8_t>(x * 255 / (w - 1));
      px[1] = static_cast<std::uint8_t>(y * 255 / (h - 1));
      px[2] = 96;
    }
  return p;
}

// Writes a JPEG the editor did not make: any component count and colour space.
void WriteForeignJpeg(const std::string& path, int components, J_COLOR_SPACE space, std::uint8_t value) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  jpeg_compress_struct info;
  jpeg_error_mgr err;
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, f);
  info.image_width = 16;
  info.image_height = 8;
  info.input_components = components;
  info.in_color_space = space;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<std::uint8_t> row(16 * components, value);
  while (info.next_scanline < info.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&info, &r, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::fclose(f);
}

}  // namespace

TEST_F(PictureFiles, JpegRoundTripKeepsSizeAndColours) {
  const auto pixels = Gradient(40, 24);
  ASSERT_TRUE(WriteJpegFile(Path("ramp.jpg"), pixels.data(), 40, 24, 0.0f));
  RgbPicture read;
  ASSERT_TRUE(ReadJpegFile(Path("ramp.jpg"), read));
  ASSERT_EQ(read.width, 40);
  ASSERT_EQ(read.height, 24);
  ASSERT_EQ(read.pixels.size(), pixels.size());
  int worst = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i) worst = std::max(worst, std::abs(int(read.pixels[i]) - int(pixels[i])));
  EXPECT_LE(worst, 12);
  // Channel order survives: red ramps left to right, green top to bottom.
  EXPECT_GT(read.pixels[(0 * 40 + 39) * 3 + 0], 230);
  EXPECT_LT(read.pixels[(0 * 40 + 39) * 3 + 1], 25);
  EXPECT_GT(read.pixels[(23 * 40 + 0) * 3 + 1], 230);
}

// A grey picture has one component per pixel; it must come out as RGB rows
// of full width, not as a third of a row spread over three.
TEST_F(PictureFiles, GreyJpegComesOutAsRgb) {
  WriteForeignJpeg(Path("grey.jpg"), 1, JCS_GRAYSCALE, 140);
  RgbPicture read;
  ASSERT_TRUE(ReadJpegFile(Path("grey.jpg"), read));
  ASSERT_EQ(read.pixels.size(), 16u * 8u * 3u);
  for (std::size_t i = 0; i < read.pixels.size(); ++i) ASSERT_NEAR(read.pixels[i], 140, 2) << "byte " << i;
}

// Four components would not fit the three bytes a pixel has.
TEST_F(PictureFiles, CmykJpegIsRefusedAndTheBufferKept) {
  WriteForeignJpeg(Path("cmyk.jpg"), 4, JCS_CMYK, 200);
  RgbPicture kept{{1, 2, 3}, 1, 1};
  EXPECT_FALSE(ReadJpegFile(Path("cmyk.jpg"), kept));
  EXPECT_EQ(kept.pixels, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(kept.width, 1);
}

// Damaged pictures are missing pictures: the reader answers false and the
// process goes on (libjpeg's own error handler would end it).
TEST_F(PictureFiles, DamagedJpegsAreFalseNotFatal) {
  const auto pixels = Gradient(16, 16);
  ASSERT_TRUE(WriteJpegFile(Path("good.jpg"), pixels.data(), 16, 16, 0.2f));
  const std::string good = ReadBytes(Path("good.jpg"));
  const std::size_t sof = good.find("\xFF\xC0", 0, 2);
  ASSERT_NE(sof, std::string::npos);
  std::string badPrecision = good;
  badPrecision[sof + 4] = '\x11';  // 17 bits per sample
  std::string hugeFrame = good;
  // Claim 65000 x 65000 in the frame header; the data stays 16 x 16.
  hugeFrame[sof + 5] = hugeFrame[sof + 7] = '\xFD';
  hugeFrame[sof + 6] = hugeFrame[sof + 8] = '\xE8';
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty.jpg", ""},
      {"text.jpg", "this is not a picture at all"},
      {"header-only.jpg", good.substr(0, 20)},
      {"bad-precision.jpg", badPrecision},
      {"huge-frame.jpg", hugeFrame},
  };
  for (const auto& c : cases) {
    WriteBytes(c.name, c.bytes);
    RgbPicture kept{{9}, 1, 1};
    EXPECT_FALSE(ReadJpegFile(Path(c.name), kept)) << c.name;
    EXPECT_EQ(kept.pixels, std::vector<std::uint8_t>{9}) << c.name;
    EXPECT_FALSE(DecodeJpegBytes(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size(), kept)) << c.name;
  }
  RgbPicture fromMemory;
  ASSERT_TRUE(DecodeJpegBytes(reinterpret_cast<const std::uint8_t*>(good.data()), good.size(), fromMemory));
  EXPECT_EQ(fromMemory.width, 16);
  RgbPicture none;
  EXPECT_FALSE(ReadJpegFile(Path("missing.jpg"), none));
}

// A header on a few bytes may claim a picture well inside the pixel limit; the
// reader must refuse it before allocating the picture, not fill it with grey:
// as a texture, as a background picture and as a picture to import.
TEST_F(PictureFiles, ForgedLargeFrameOnATinyStreamIsRefusedCheaply) {
  const auto pixels = Gradient(16, 16);
  ASSERT_TRUE(WriteJpegFile(Path("small.jpg"), pixels.data(), 16, 16, 1.0f));
  std::string huffman = ReadBytes(Path("small.jpg"));
  const std::size_t sof = huffman.find("\xFF\xC0", 0, 2);
  ASSERT_NE(sof, std::string::npos);
  // 12000 x 12000: 144 million pixels, 432 MB as RGB, under the size limit.
  huffman[sof + 5] = huffman[sof + 7] = '\x2E';
  huffman[sof + 6] = huffman[sof + 8] = '\xE0';
  const auto text = [](const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); };
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"huffman.jpg", huffman},
      {"arithmetic-grey.jpg", text(rtest::ForgedArithmeticGreyJpeg())},
      {"arithmetic-progressive-grey.jpg", text(rtest::ForgedArithmeticGreyJpeg(true))},
  };
  constexpr std::int64_t kLimit = std::int64_t(64) << 20;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_LE(c.bytes.size(), 1024u);
    WriteBytes(c.name, c.bytes);
    {
      const rtest::HeapPeak heap;
      RgbPicture kept{{5}, 1, 1};
      ryn::imagefiles::PictureFault why = ryn::imagefiles::PictureFault::None;
      EXPECT_FALSE(ReadJpegFile(Path(c.name), kept, &why));
      EXPECT_EQ(why, ryn::imagefiles::PictureFault::CutOff);
      EXPECT_FALSE(DecodeJpegBytes(reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size(), kept));
      EXPECT_EQ(kept.pixels, std::vector<std::uint8_t>{5});
      EXPECT_LT(heap.Bytes(), kLimit) << "read: peak " << heap.Bytes() / 1048576 << " MB";
    }
    const auto target = CustomTextureFiles(dir_.path() + "/", Path("data/Walls/thumbs"), "Forged");
    ASSERT_TRUE(target);
    const rtest::HeapPeak heap;
    ryn::imagefiles::PictureFault why = ryn::imagefiles::PictureFault::None;
    EXPECT_EQ(ImportCustomTexture(Path(c.name), *target, nullptr, &why), ImportResult::Unreadable);
    EXPECT_EQ(why, ryn::imagefiles::PictureFault::CutOff);
    EXPECT_LT(heap.Bytes(), kLimit) << "import: peak " << heap.Bytes() / 1048576 << " MB";
    EXPECT_FALSE(fs::exists(Path("data")));
  }
}

// What the editor says about a picture it cannot read: its name and the reason.
TEST_F(PictureFiles, ReadErrorsNameThePictureAndTheReason) {
  using ryn::imagefiles::PictureFault;
  const auto pixels = Gradient(64, 64);
  ASSERT_TRUE(WriteJpegFile(Path("whole.jpg"), pixels.data(), 64, 64, 0.0f));
  const std::string whole = ReadBytes(Path("whole.jpg"));
  WriteBytes("cut.jpg", whole.substr(0, whole.size() / 2));
  WriteBytes("text.jpg", "no picture here");
  fs::create_directory(Path("folder.jpg"));
  const struct {
    const char* name;
    PictureFault fault;
    const char* message;
  } cases[] = {
      {"gone.jpg", PictureFault::Missing, "The picture \"gone.jpg\" cannot be read: no such file."},
      {"folder.jpg", PictureFault::NotRegular, "The picture \"folder.jpg\" cannot be read: not a regular file."},
      {"text.jpg", PictureFault::NotPicture, "The picture \"text.jpg\" cannot be read: not a valid picture."},
      {"cut.jpg", PictureFault::CutOff, "The picture \"cut.jpg\" cannot be read: the file is cut off."},
  };
  for (const auto& c : cases) {
    RgbPicture picture;
    PictureFault why = PictureFault::None;
    EXPECT_FALSE(ReadJpegFile(Path(c.name), picture, &why)) << c.name;
    EXPECT_EQ(why, c.fault) << c.name;
    EXPECT_EQ(PictureReadError(Path(c.name), why), c.message);
  }
}

// The quality reaches the file: at compression 0 every quantisation step is 1.
TEST_F(PictureFiles, WrittenJpegCarriesTheQuality) {
  const auto pixels = Gradient(16, 16);
  auto lumaTable = [&](float compression) {
    EXPECT_TRUE(WriteJpegFile(Path("q.jpg"), pixels.data(), 16, 16, compression));
    std::FILE* f = std::fopen(Path("q.jpg").c_str(), "rb");
    jpeg_decompress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, f);
    jpeg_read_header(&info, TRUE);
    std::vector<int> table(info.quant_tbl_ptrs[0]->quantval, info.quant_tbl_ptrs[0]->quantval + DCTSIZE2);
    jpeg_destroy_decompress(&info);
    std::fclose(f);
    return table;
  };
  for (int v : lumaTable(0.0f)) EXPECT_EQ(v, 1);
  // Quality 50 is the standard table itself, whose first entry is 16.
  EXPECT_EQ(lumaTable(0.5f)[0], 16);
}

TEST_F(PictureFiles, WriteFailsWhereNoFileCanBeMadeAndLeavesNothing) {
  const auto pixels = Gradient(8, 8);
  EXPECT_FALSE(WriteJpegFile(Path("no/such/folder/a.jpg"), pixels.data(), 8, 8, 0.1f));
  EXPECT_FALSE(SaveRgbaAsBmp(pixels.data(), 0, 8, Path("empty.bmp")));
  EXPECT_TRUE(fs::is_empty(dir_.path()));
}

// The read-back buffer is bottom-up RGBA; the BMP shows it the right way up.
TEST_F(PictureFiles, RgbaReadBackSavedAsBmpAndJpeg) {
  // 2 x 2: bottom row red, green; top row blue, white; alpha varies and is dropped.
  const std::uint8_t rgba[] = {255, 0, 0, 10, 0, 255, 0, 20, 0, 0, 255, 30, 255, 255, 255, 40};
  ASSERT_TRUE(SaveRgbaAsBmp(rgba, 2, 2, Path("a.bmp")));
  const std::string bmp = ReadBytes(Path("a.bmp"));
  ASSERT_EQ(bmp.size(), 54u + 2 * 8);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(static_cast<std::uint8_t>(bmp[28]), 24);
  auto px = [&](int fileRow, int x) {
    const std::size_t o = 54 + fileRow * 8 + x * 3;
    return std::vector<int>{std::uint8_t(bmp[o]), std::uint8_t(bmp[o + 1]), std::uint8_t(bmp[o + 2])};
  };
  // File rows are bottom-up too, pixels B, G, R.
  EXPECT_EQ(px(0, 0), (std::vector<int>{0, 0, 255}));
  EXPECT_EQ(px(0, 1), (std::vector<int>{0, 255, 0}));
  EXPECT_EQ(px(1, 0), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(px(1, 1), (std::vector<int>{255, 255, 255}));

  ASSERT_TRUE(SaveRgbaAsJpeg(rgba, 2, 2, Path("a.jpg")));
  RgbPicture read;
  ASSERT_TRUE(ReadJpegFile(Path("a.jpg"), read));
  EXPECT_EQ(read.width, 2);
  // The top-left pixel is the buffer's last row: blue, give or take chroma blur.
  EXPECT_GT(read.pixels[2], read.pixels[0]);
}
