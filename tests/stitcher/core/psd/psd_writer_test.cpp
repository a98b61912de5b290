/*
 * Tests the PSD writer by saving documents into a scratch folder and reading the bytes back at
 * fixed offsets. The file is a fixed header, colour mode and resolution resource sections, a layer
 * section of records followed by each layer's channel planes, and a run-length encoded white
 * composite. Layers get their pixels only through PSDPixelSource callbacks. LayerPixels counts
 * these callbacks and can make them fail, so tests can check when pixels are fetched and what a
 * failed fetch does to Save. Other tests blend layers into an RGB composite and, where ImageMagick
 * is installed, read the file back.
 */
#include "core/psd/PsdWriter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <memory>

#include "support/image_files_support.h"
#include "support/synthetic_images.h"

using namespace ryn::stitcher;

using imgtest::be16;
using imgtest::be32;
using imgtest::Bytes;

namespace {

// Pixels of one layer, handed out through the writer's pixel sources; counts
// fetches so a test can see that the writer asks instead of keeping copies.
struct LayerPixels {
  Bytes colour, transparency, mask;
  int fetches = 0;
  bool fail = false;

  // mask starts as a copy of transparency, which works because transparency is declared first and
  // so is built first; both hold w*h bytes, while colour holds three bytes per pixel.
  LayerPixels(int w, int h, unsigned seed) : transparency(static_cast<std::size_t>(w) * h), mask(transparency) {
    colour = rtest::noiseImage(w, h, seed).pixels;
    // Distinct repeating patterns (200..249 and 255..249) let a test tell the transparency plane
    // from the mask plane byte by byte.
    for (std::size_t i = 0; i < transparency.size(); ++i) {
      transparency[i] = static_cast<std::uint8_t>(200 + i % 50);
      mask[i] = static_cast<std::uint8_t>(255 - i % 7);
    }
  }
  // The writer passes back the context given in the source, which is this object; each thunk casts
  // it and returns its plane through Get.
  static unsigned char* Colour(void* c) { return static_cast<LayerPixels*>(c)->Get(static_cast<LayerPixels*>(c)->colour); }
  static unsigned char* Transparency(void* c) {
    return static_cast<LayerPixels*>(c)->Get(static_cast<LayerPixels*>(c)->transparency);
  }
  static unsigned char* Mask(void* c) { return static_cast<LayerPixels*>(c)->Get(static_cast<LayerPixels*>(c)->mask); }
  unsigned char* Get(Bytes& b) {
    ++fetches;
    // With fail set, each fetch still counts but returns null, which is how the failed-save test
    // makes Save give up.
    return fail ? nullptr : b.data();
  }
  PSDPixelSource colourSource() { return {&Colour, this}; }
  PSDPixelSource transparencySource() { return {&Transparency, this}; }
  PSDPixelSource maskSource() { return {&Mask, this}; }
};

// A header byte of 0 means one literal byte follows, and 257 - n means the next byte repeats n
// times, so a run of 128 uses 129. Width 300 splits into 128 + 128 + 44, and 257 - 44 = 213.
TEST(PsdWriter, WhiteRowsAreRunsOfAtMost128) {
  const struct {
    int width;
    Bytes row;
  } cases[] = {
      {1, {0, 255}},
      {2, {255, 255}},
      {128, {129, 255}},
      {129, {129, 255, 0, 255}},
      {300, {129, 255, 129, 255, 213, 255}},
  };
  for (const auto& c : cases) {
    // The row byte counts are written before the rows, so EncodedRowLength must match the real
    // encoding.
    EXPECT_EQ(PSDImageData::EncodeWhiteRow(c.width), c.row) << "width " << c.width;
    EXPECT_EQ(PSDImageData::EncodedRowLength(c.width), static_cast<int>(c.row.size())) << "width " << c.width;
  }
}

// The 90 bytes are 26 of header, 4 of colour mode, 42 of resources and 4 for an empty layer
// section. The composite then takes 2 bytes of compression, three 2-byte row counts and three
// encoded one-pixel rows.
TEST(PsdWriter, OnePixelDocumentWithoutLayersIsExactly90Bytes) {
  imgtest::ScratchFolder dir;
  PSDImage doc;
  EXPECT_EQ(doc.GetWidth(), 100);
  EXPECT_EQ(doc.GetHeight(), 100);
  doc.SetWidth(1);
  doc.SetHeight(1);
  ASSERT_TRUE(doc.Save(dir / "one.psd"));

  // The header declares 3 channels, height 1, width 1 and depth 8; the resolution resource stores
  // 72 twice as 16.16 fixed point, each followed by two 2-byte fields.
  const Bytes expected = {
      '8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0, 1, 0, 8, 0, 3,  // header
      0, 0, 0, 0,                                                                        // colour mode data
      0, 0, 0, 38, '8', 'B', 'I', 'M', 0x03, 0xED,                                       // resources
      10, 'R', 'e', 's', 'o', 'l', 'u', 't', 'i', 'o', 'n', 0,                           //   name
      0, 0, 0, 16, 0, 72, 0, 0, 0, 2, 0, 2, 0, 72, 0, 0, 0, 2, 0, 2,                     //   72 dpi
      0, 0, 0, 0,                                                                        // no layers
      0, 1, 0, 2, 0, 2, 0, 2, 0, 255, 0, 255, 0, 255,                                    // white composite
  };
  EXPECT_EQ(imgtest::readFile(dir / "one.psd"), expected);
  // GetFileSize reports the same length that was written.
  EXPECT_EQ(doc.GetFileSize(), 90);
}

TEST(PsdWriter, LayerNamesArePaddedToFourBytes) {
  const struct {
    const char* name;
    int padded;
  } cases[] = {{"Layer 1", 8}, {"Layer 10", 12}, {"", 4}, {"abc", 4}};
  for (const auto& c : cases) {
    // The name is a length byte plus characters, padded to a multiple of four: "Layer 10" takes 1
    // + 8 = 9 bytes, padded to 12, and an empty name still takes 4. 34 + 8 is the record's size
    // without the name.
    EXPECT_EQ(PSDLayerRecord(c.name, 0, 0, 1, 1).GetSize(), 34 + 8 + c.padded) << c.name;
  }
  // Names longer than a length byte can count are cut to 255 characters.
  EXPECT_EQ(PSDLayerRecord(std::string(400, 'x'), 0, 0, 1, 1).GetSize(), 34 + 8 + 256);
}

// Walks the layer section of a written document and checks every length
// against the bytes that follow it. The first layer has all three sources; its
// mask channel needs the mask's rectangle in the record (20 bytes more than an
// empty mask block), without which readers take the mask for the picture.
TEST(PsdWriter, LayerRecordsAndChannelDataHaveTheirSizes) {
  imgtest::ScratchFolder dir;
  LayerPixels first(10, 10, 1), second(10, 10, 2);
  PSDImage doc;
  doc.SetWidth(20);
  doc.SetHeight(10);
  doc.AddLayer("Layer 1", 0, 0, 10, 10, first.colourSource(), first.transparencySource(), first.maskSource());
  doc.AddLayer("Layer 2", 10, 0, 20, 10, second.colourSource(), second.transparencySource());
  // Pixel sources are called only during Save; AddLayer just keeps the callbacks.
  EXPECT_EQ(first.fetches, 0) << "adding a layer must not fetch its pixels";

  const std::string path = dir / "two.psd";
  ASSERT_TRUE(doc.Save(path));
  const Bytes file = imgtest::readFile(path);
  ASSERT_EQ(static_cast<std::int64_t>(file.size()), doc.GetFileSize());

  const struct {
    const char* name;
    std::uint32_t left, right;
    int channels;
    std::size_t recordSize;
  } layers[2] = {
      {"Layer 1", 0, 10, 5, 34 + 30 + 8 + 20 + 8},
      {"Layer 2", 10, 20, 4, 34 + 24 + 8 + 8},
  };
  // The layer section starts after the 26-byte header, the 4-byte colour mode section and the
  // 42-byte resource section, at offset 72.
  std::size_t at = 26 + 4 + 42;
  const std::uint32_t sectionLength = be32(file, at);
  const std::uint32_t infoLength = be32(file, at + 4);
  // The info length covers the 2-byte layer count, both records and 9 channel blocks (5 + 4), each
  // 2 compression bytes plus 100 raw bytes.
  EXPECT_EQ(infoLength, 2u + layers[0].recordSize + layers[1].recordSize + 9 * 102);
  // The section length adds the 4-byte info length field and the 4-byte empty global mask info.
  EXPECT_EQ(sectionLength, infoLength + 4 + 4);
  EXPECT_EQ(be16(file, at + 8), 2);
  at += 10;

  for (const auto& layer : layers) {
    const std::size_t start = at;
    EXPECT_EQ(be32(file, at), 0u);                    // top
    EXPECT_EQ(be32(file, at + 4), layer.left);        // left
    EXPECT_EQ(be32(file, at + 8), 10u);               // bottom
    EXPECT_EQ(be32(file, at + 12), layer.right);      // right
    ASSERT_EQ(be16(file, at + 16), layer.channels);
    // Ids 0, 1 and 2 are the colour channels, -1 is transparency and -2 is the user mask; only the
    // first layer has a fifth channel.
    const std::int16_t ids[5] = {0, 1, 2, -1, -2};
    for (int c = 0; c < layer.channels; ++c) {
      EXPECT_EQ(static_cast<std::int16_t>(be16(file, at + 18 + 6 * c)), ids[c]);
      EXPECT_EQ(be32(file, at + 20 + 6 * c), 102u);
    }
    at += 18 + 6 * layer.channels;
    // The blend signature and mode are followed by opacity 255 and three zero bytes.
    EXPECT_EQ(Bytes(file.begin() + at, file.begin() + at + 8), (Bytes{'8', 'B', 'I', 'M', 'n', 'o', 'r', 'm'}));
    EXPECT_EQ(Bytes(file.begin() + at + 8, file.begin() + at + 12), (Bytes{255, 0, 0, 0}));
    const bool masked = layer.channels == 5;
    const std::uint32_t maskBlock = masked ? 24 : 4;
    // The extra data length spans the mask block, the 4-byte blending-ranges length and the 8-byte
    // name (length byte 7 plus 7 characters).
    EXPECT_EQ(be32(file, at + 12), maskBlock + 4 + 8);
    at += 16;
    // A masked layer stores 20 bytes, starting with its rectangle; an unmasked layer stores length
    // 0.
    EXPECT_EQ(be32(file, at), maskBlock - 4);
    if (masked) {
      EXPECT_EQ(be32(file, at + 4), 0u);
      EXPECT_EQ(be32(file, at + 8), layer.left);
      EXPECT_EQ(be32(file, at + 12), 10u);
      EXPECT_EQ(be32(file, at + 16), layer.right);
    }
    at += maskBlock;
    EXPECT_EQ(be32(file, at), 0u) << "blending ranges";
    EXPECT_EQ(file[at + 4], 7);
    EXPECT_EQ(std::string(file.begin() + at + 5, file.begin() + at + 12), layer.name);
    at += 12;
    EXPECT_EQ(at - start, layer.recordSize);
  }
  const LayerPixels* pixels[2] = {&first, &second};
  for (int l = 0; l < 2; ++l) {
    // Colour bytes come per pixel in blue, green, red order, so channel 0 reads byte 2 of each
    // pixel and channel 2 reads byte 0. Transparency and mask are one byte per pixel.
    const Bytes* planes[5] = {&pixels[l]->colour, &pixels[l]->colour, &pixels[l]->colour,
                              &pixels[l]->transparency, &pixels[l]->mask};
    const int offsets[5] = {2, 1, 0, 0, 0};
    const int strides[5] = {3, 3, 3, 1, 1};
    for (int c = 0; c < layers[l].channels; ++c) {
      EXPECT_EQ(be16(file, at), 0) << "raw channel data";
      at += 2;
      for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(file[at + i], (*planes[c])[offsets[c] + i * strides[c]]) << "channel " << c << " byte " << i;
      }
      at += 100;
    }
  }
  EXPECT_EQ(be32(file, at), 0u) << "global layer mask info";
  at += 4;
  EXPECT_EQ(be16(file, at), 1) << "run-length composite";
  // The 2 compression bytes are followed by 3 channels of 10 rows, each row a 2-byte count plus 2
  // encoded bytes (257 - 20 = 237, then 255) for its 20 white pixels.
  EXPECT_EQ(file.size() - at, 2u + 3 * 10 * (2 + 2));
}

// A layer of odd pixel count makes the layer info odd; one zero byte evens it.
TEST(PsdWriter, OddLayerInfoIsPaddedAndTheSizeStillMatches) {
  imgtest::ScratchFolder dir;
  LayerPixels pixels(3, 3, 5);
  PSDImage doc;
  doc.SetWidth(3);
  doc.SetHeight(3);
  doc.AddLayer("Layer 1", 0, 0, 3, 3, pixels.colourSource());
  ASSERT_TRUE(doc.Save(dir / "odd.psd"));
  const Bytes file = imgtest::readFile(dir / "odd.psd");
  // The 3 x 3 colour-only layer gives a 2-byte count, a 68-byte record with three channel entries
  // and three blocks of 2 compression bytes plus 9 pixels, for a total of 103.
  const std::uint32_t unpadded = 2 + (34 + 18 + 8 + 8) + 3 * 11;
  ASSERT_EQ(unpadded % 2, 1u);
  // The info length field at 76 includes the padding byte, so it reads 104; the zero pad sits
  // right after the info, at 80 + 103.
  EXPECT_EQ(be32(file, 72 + 4), unpadded + 1);
  EXPECT_EQ(file[72 + 8 + unpadded], 0);
  EXPECT_EQ(static_cast<std::int64_t>(file.size()), doc.GetFileSize());
}

TEST(PsdWriter, CompositeBlendsLayersOverWhiteByTheirChannels) {
  PSDImage doc;
  doc.SetWidth(4);
  doc.SetHeight(2);
  struct Plain {
    // Three bytes per pixel in a layer 2 pixels wide.
    Bytes colour = {10, 20, 30, 10, 20, 30, 0, 0, 0, 0, 0, 0};  // 2 x 2 pixels
    Bytes transparency = {128, 128, 255, 0};
    Bytes mask = {255, 255, 255, 255};
  } layer;
  auto colour = [](void* c) { return static_cast<Plain*>(c)->colour.data(); };
  auto transparency = [](void* c) { return static_cast<Plain*>(c)->transparency.data(); };
  auto mask = [](void* c) { return static_cast<Plain*>(c)->mask.data(); };
  // Only the layer's left column lies inside the document.
  doc.AddLayer("Layer 1", 3, 0, 5, 2, {colour, &layer}, {transparency, &layer}, {mask, &layer});
  // The composite is 4 x 2 with three bytes per pixel; the caller owns the array and frees it
  // through unique_ptr with delete[].
  std::unique_ptr<unsigned char[]> rgb(doc.GetCompositeRGB());
  ASSERT_TRUE(rgb);

  // Opacity 128 * 255 >> 8 = 127, then 255 * 127 >> 8 = 126.
  auto blend = [](int l, int a) { return (l * a + 255 * (255 - a)) >> 8; };
  const Bytes expected = {
      255, 255, 255, 255, 255, 255, 255, 255, 255,
      static_cast<std::uint8_t>(blend(10, 126)), static_cast<std::uint8_t>(blend(20, 126)),
      static_cast<std::uint8_t>(blend(30, 126)),
      255, 255, 255, 255, 255, 255, 255, 255, 255,
      // transparency 255 and mask 255: 254 * 255 >> 8 = 253
      static_cast<std::uint8_t>(blend(0, 253)), static_cast<std::uint8_t>(blend(0, 253)),
      static_cast<std::uint8_t>(blend(0, 253)),
  };
  EXPECT_EQ(Bytes(rgb.get(), rgb.get() + 24), expected);
  // For layer pixel (0,0) at document column 3: blend(10, 126) = (1260 + 255 * 129) >> 8 = 34155
  // >> 8 = 133. Columns 0 to 2 stay white because the layer does not reach them.
  EXPECT_EQ(expected[9], 133);
}

TEST(PsdWriter, FailedSaveKeepsTheFileItWouldReplace) {
  imgtest::ScratchFolder dir;
  const std::string path = dir / "keep.psd";
  const Bytes old = {'o', 'l', 'd'};
  imgtest::writeFile(path, old);

  LayerPixels pixels(4, 4, 3);
  // Every source returns null, so Save must fail while reading pixels.
  pixels.fail = true;
  PSDImage doc;
  doc.SetWidth(4);
  doc.SetHeight(4);
  doc.AddLayer("Layer 1", 0, 0, 4, 4, pixels.colourSource());
  // A failed save leaves the existing file with its old bytes.
  EXPECT_FALSE(doc.Save(path));
  EXPECT_EQ(imgtest::readFile(path), old);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"keep.psd"}) << "no temporary file stays behind";

  // A target whose folder does not exist also makes Save return false.
  EXPECT_FALSE(doc.Save(dir / "missing-folder/doc.psd"));
}

TEST(PsdWriter, ImageMagickReadsEveryLayer) {
  // The test is skipped, not failed, when convert is not on the path.
  if (!imgtest::programOnPath("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  imgtest::ScratchFolder dir;
  LayerPixels first(10, 10, 7), second(10, 10, 8);
  // Fully opaque, so the layer files must reproduce the colours exactly.
  std::fill(first.transparency.begin(), first.transparency.end(), 255);
  std::fill(second.transparency.begin(), second.transparency.end(), 255);
  std::fill(first.mask.begin(), first.mask.end(), 255);
  PSDImage doc;
  doc.SetWidth(20);
  doc.SetHeight(10);
  doc.AddLayer("Layer 1", 0, 0, 10, 10, first.colourSource(), first.transparencySource(), first.maskSource());
  doc.AddLayer("Layer 2", 10, 0, 20, 10, second.colourSource(), second.transparencySource());
  const std::string psd = dir / "doc.psd";
  ASSERT_TRUE(doc.Save(psd));

  LayerPixels* layers[2] = {&first, &second};
  for (int l = 0; l < 2; ++l) {
    const std::string png = dir / ("layer" + std::to_string(l + 1) + ".png");
    // convert is given index l + 1 to read layer l and writes that layer as a PNG.
    ASSERT_EQ(imgtest::runProgram({"convert", psd + "[" + std::to_string(l + 1) + "]", png}), 0);
    QImage image(QString::fromStdString(png));
    ASSERT_FALSE(image.isNull());
    ASSERT_EQ(image.width(), 10);
    ASSERT_EQ(image.height(), 10);
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 10; ++x) {
        const QRgb p = image.pixel(x, y);
        const std::uint8_t* want = layers[l]->colour.data() + (y * 10 + x) * 3;
        // The first byte of each colour pixel is compared with blue and the third with red.
        ASSERT_EQ(qBlue(p), want[0]) << "layer " << l + 1 << " at " << x << "," << y;
        ASSERT_EQ(qGreen(p), want[1]);
        ASSERT_EQ(qRed(p), want[2]);
      }
    }
  }
}

}  // namespace
