#include "imagefiles/ImagePlayer.h"

#include <gtest/gtest.h>

#include <memory>

#include "imagefiles/ImageProcessing.h"
#include "imagefiles/SmartImage.h"
#include "picture_fixtures.h"
#include "support/image_files_support.h"
#include "support/synthetic_images.h"

using namespace ryn::imagefiles;

using imgtest::Bytes;
using imgtest::fillBitmap;
using imgtest::pixelsOf;

namespace {

// The message of the exception a player raises for the file.
template <typename E = PlayerException>
std::string failureOf(const std::string& path) {
  try {
    CreateImagePlayer(path);
  } catch (const E& e) {
    return e.what();
  } catch (const std::exception& e) {
    return std::string("unexpected exception: ") + e.what();
  }
  return "loaded";
}

void saveSmartBmp(const std::string& path, const rtest::Image& image, float hfov = -1, float vfov = -1) {
  TSmartBMP_SIRyn bmp;
  fillBitmap(bmp, image);
  bmp.HorizontalFOV = hfov;
  bmp.VerticalFOV = vfov;
  bmp.SaveToFile(path);
}

void saveSmartJpg(const std::string& path, const rtest::Image& image, float hfov, float vfov, std::uint8_t extra = 0) {
  TSmartJPG_SIRyn jpg;
  fillBitmap(jpg, image);
  jpg.HorizontalFOV = hfov;
  jpg.VerticalFOV = vfov;
  jpg.Extra = extra;
  jpg.CompressToMemory();
  jpg.SaveToFile(path);
}

TEST(MediaType, ComesFromTheExtensionInAnyCase) {
  const struct {
    const char* name;
    int code;
  } cases[] = {
      {"a.jpg", 0x1001},        {"PHOTO.JPG", 0x1001}, {"b.Jpeg", 0x1001},   {"c.bmp", 0x1002},
      {"d.gif", 0x1003},        {"scene.qmi", 0x1004}, {"e.smp", 0x1005},    {"f.tif", 0x1006},
      {"g.TIFF", 0x1006},       {"clip.avi", 0x2001},  {"h.qmv", 0x2002},    {"i.wmv", 0x2003},
      {"j.wav", 0x3001},        {"k.qma", 0x3002},     {"l.wma", 0x3003},    {"m.mp3", 0x3004},
      {"README", 0},            {"n.png", 0},          {"o.jpg.txt", 0},     {"trip.jpg/notes", 0},
      {"/photos/p.tif", 0x1006}, {"", 0},              {"q.", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(GetMediaType(c.name), c.code) << c.name;
}

TEST(ImagePlayers, KindsWithoutAPlayerAreRefusedWithoutOpeningTheFile) {
  imgtest::ScratchFolder dir;
  // None of these exist: opening them would give a different error.
  for (const char* name : {"scene.qmi", "clip.avi", "song.mp3", "notes.txt", "README"}) {
    EXPECT_EQ(failureOf<EInOutError>(dir / name), "Error creating image player") << name;
  }
  for (const char* name : {"missing.jpg", "missing.bmp", "missing.gif", "missing.smp", "missing.tif"}) {
    EXPECT_EQ(failureOf(dir / name), "Error creating player for resource: no such file") << name;
  }
  std::filesystem::create_directory(dir / "folder.jpg");
  EXPECT_EQ(failureOf(dir / "folder.jpg"), "Error creating player for resource: not a regular file");
}

TEST(ImagePlayers, JpegBmpAndSmartFilesLoadWithTheirAngles) {
  imgtest::ScratchFolder dir;
  const rtest::Image picture = rtest::gradientImage(24, 16);
  saveSmartBmp(dir / "plain.bmp", picture);
  saveSmartBmp(dir / "smart.bmp", picture, 300.0f, 75.0f);
  saveSmartBmp(dir / "smart-bmp.smp", picture, 120.0f, 60.0f);
  saveSmartJpg(dir / "PHOTO.JPG", picture, 360.0f, 180.0f, 9);
  saveSmartJpg(dir / "smart-jpg.smp", picture, 200.0f, 100.0f);
  Bytes rgb = picture.pixels;
  for (std::size_t i = 0; i < rgb.size(); i += 3) std::swap(rgb[i], rgb[i + 2]);
  imgtest::writeFile(dir / "plain.jpeg", imgtest::encodeJpeg({24, 16, 3, JCS_RGB}, rgb));

  const struct {
    const char* name;
    int mediaType;
    float hfov, vfov;
    std::uint8_t extra;
    bool exact;
  } cases[] = {
      {"plain.bmp", 0x1002, -1, -1, 0, true},        {"smart.bmp", 0x1002, 300, 75, 0, true},
      {"smart-bmp.smp", 0x1005, 120, 60, 0, true},   {"PHOTO.JPG", 0x1001, 360, 180, 9, false},
      {"smart-jpg.smp", 0x1005, 200, 100, 0, false}, {"plain.jpeg", 0x1001, -1, -1, 0, false},
  };
  for (const auto& c : cases) {
    auto player = CreateImagePlayer(dir / c.name);
    ASSERT_NE(player->Bitmap(), nullptr) << c.name;
    EXPECT_EQ(player->MediaType(), c.mediaType) << c.name;
    EXPECT_EQ(player->Width(), 24) << c.name;
    EXPECT_EQ(player->Height(), 16) << c.name;
    EXPECT_EQ(player->Bitmap()->PixelFormat(), pf24bit) << c.name;
    EXPECT_EQ(player->HorizontalFOV(), c.hfov) << c.name;
    EXPECT_EQ(player->VerticalFOV(), c.vfov) << c.name;
    EXPECT_EQ(player->Extra(), c.extra) << c.name;
    EXPECT_EQ(player->FileSize(), static_cast<std::int64_t>(imgtest::readFile(dir / c.name).size())) << c.name;
    const rtest::Image got = pixelsOf(*player->Bitmap());
    for (std::size_t i = 0; i < got.pixels.size(); ++i) {
      ASSERT_NEAR(got.pixels[i], picture.pixels[i], c.exact ? 0 : 12) << c.name << " byte " << i;
    }
  }
}

TEST(ImagePlayers, GifFirstFrameOnItsScreen) {
  imgtest::ScratchFolder dir;
  struct Case {
    const char* name;
    imgtest::GifLayout layout;
    Bytes indices;
    std::vector<int> red;  // red byte of every screen pixel, rows top to bottom
  };
  imgtest::GifLayout plain;
  imgtest::GifLayout offset;
  offset.screenWidth = 4, offset.screenHeight = 3, offset.left = 1, offset.top = 1, offset.width = 2,
  offset.height = 2, offset.background = 1;
  imgtest::GifLayout transparent = plain;
  transparent.transparent = 2;
  transparent.background = 1;
  imgtest::GifLayout interlaced;
  interlaced.screenWidth = 1, interlaced.screenHeight = 10, interlaced.width = 1, interlaced.height = 10;
  interlaced.interlaced = true;
  interlaced.colours.clear();
  for (int i = 0; i < 10; ++i) interlaced.colours.push_back({static_cast<GifByteType>(i * 20), 0, 0});
  imgtest::GifLayout local = plain;
  local.localColours = true;

  const Case cases[] = {
      {"plain", plain, {0, 1, 2, 3, 1, 1, 1, 1, 3, 2, 1, 0}, {0, 255, 0, 0, 255, 255, 255, 255, 0, 0, 255, 0}},
      {"local colours", local, {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255}},
      {"frame inside a larger screen", offset, {0, 3, 3, 0}, {255, 255, 255, 255, 255, 0, 0, 255, 255, 0, 0, 255}},
      {"transparent pixels show the background", transparent, {2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 2, 2},
       {255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255}},
      {"interlaced rows", interlaced, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {0, 20, 40, 60, 80, 100, 120, 140, 160, 180}},
  };
  for (const Case& c : cases) {
    const std::string path = dir / (std::string(c.name) + ".gif");
    ASSERT_TRUE(imgtest::writeGif(path, c.layout, c.indices)) << c.name;
    auto player = CreateImagePlayer(path);
    ASSERT_EQ(player->Width(), c.layout.screenWidth) << c.name;
    ASSERT_EQ(player->Height(), c.layout.screenHeight) << c.name;
    const rtest::Image got = pixelsOf(*player->Bitmap());
    std::vector<int> red;
    for (int i = 0; i < got.width * got.height; ++i) red.push_back(got.pixels[3 * i + 2]);
    EXPECT_EQ(red, c.red) << c.name;
    EXPECT_EQ(player->HorizontalFOV(), -1.0f);
  }
}

TEST(ImagePlayers, TiffLayouts) {
  imgtest::ScratchFolder dir;
  const rtest::Image rgb = rtest::noiseImage(5, 7, 21);
  // Samples in file order: red, green, blue.
  Bytes contiguous, planes(5 * 7 * 3);
  for (int i = 0; i < 35; ++i) {
    const unsigned char* p = rgb.pixels.data() + 3 * i;
    contiguous.insert(contiguous.end(), {p[2], p[1], p[0]});
    planes[i] = p[2];
    planes[35 + i] = p[1];
    planes[70 + i] = p[0];
  }
  const rtest::Image grey = rtest::noiseImage(5, 7, 22, 0, 1);

  imgtest::TiffLayout contigLayout{5, 7};
  imgtest::TiffLayout separateLayout{5, 7};
  separateLayout.planar = PLANARCONFIG_SEPARATE;
  separateLayout.compression = COMPRESSION_LZW;
  imgtest::TiffLayout packedLayout = contigLayout;
  packedLayout.compression = COMPRESSION_ADOBE_DEFLATE;
  packedLayout.rowsPerStrip = 7;
  imgtest::TiffLayout greyLayout{5, 7, 1, 8, PHOTOMETRIC_MINISBLACK};
  imgtest::TiffLayout untaggedLayout{5, 7, 1, 8, -1};
  imgtest::TiffLayout greyPlanesLayout{5, 7, 1, 8, PHOTOMETRIC_MINISBLACK, PLANARCONFIG_SEPARATE};

  ASSERT_TRUE(imgtest::writeTiff(dir / "contiguous.tif", contigLayout, contiguous));
  ASSERT_TRUE(imgtest::writeTiff(dir / "separate.tiff", separateLayout, planes));
  ASSERT_TRUE(imgtest::writeTiff(dir / "deflate.tif", packedLayout, contiguous));
  ASSERT_TRUE(imgtest::writeTiff(dir / "grey.tif", greyLayout, grey.pixels));
  ASSERT_TRUE(imgtest::writeTiff(dir / "untagged.tif", untaggedLayout, grey.pixels));
  ASSERT_TRUE(imgtest::writeTiff(dir / "grey-planes.tif", greyPlanesLayout, grey.pixels));
  imgtest::TiffLayout tiledLayout = contigLayout;
  tiledLayout.tiled = true;
  tiledLayout.compression = COMPRESSION_LZW;
  imgtest::TiffLayout tiledPlanesLayout = separateLayout;
  tiledPlanesLayout.tiled = true;
  ASSERT_TRUE(imgtest::writeTiff(dir / "tiled.tif", tiledLayout, contiguous));
  ASSERT_TRUE(imgtest::writeTiff(dir / "tiled-planes.tif", tiledPlanesLayout, planes));

  for (const char* name : {"contiguous.tif", "separate.tiff", "deflate.tif", "tiled.tif", "tiled-planes.tif"}) {
    auto player = CreateImagePlayer(dir / name);
    EXPECT_EQ(player->MediaType(), 0x1006);
    EXPECT_EQ(pixelsOf(*player->Bitmap()).pixels, rgb.pixels) << name;
  }
  for (const char* name : {"grey.tif", "untagged.tif", "grey-planes.tif"}) {
    auto player = CreateImagePlayer(dir / name);
    const rtest::Image got = pixelsOf(*player->Bitmap());
    for (int i = 0; i < 35; ++i) {
      ASSERT_EQ(got.pixels[3 * i], grey.pixels[i]) << name;
      ASSERT_EQ(got.pixels[3 * i + 1], grey.pixels[i]) << name;
      ASSERT_EQ(got.pixels[3 * i + 2], grey.pixels[i]) << name;
    }
  }
}

TEST(ImagePlayers, TiffRefusalsNameTheirReason) {
  imgtest::ScratchFolder dir;
  imgtest::TiffLayout sixteen{4, 3, 1, 16, PHOTOMETRIC_MINISBLACK};
  imgtest::TiffLayout twoSamples{4, 3, 2, 8, PHOTOMETRIC_MINISBLACK};
  imgtest::TiffLayout fourSamples{4, 3, 4, 8, PHOTOMETRIC_RGB};
  imgtest::TiffLayout minIsWhite{4, 3, 1, 8, PHOTOMETRIC_MINISWHITE};
  imgtest::TiffLayout rgbAsGrey{4, 3, 3, 8, PHOTOMETRIC_MINISBLACK};
  const struct {
    const char* file;
    imgtest::TiffLayout layout;
    const char* reason;
  } cases[] = {
      {"grey.tif", sixteen, "unsupported bits per sample"},
      {"two.tif", twoSamples, "unsupported samples per pixel"},
      {"rgba.tif", fourSamples, "unsupported samples per pixel"},
      {"white.tif", minIsWhite, "unsupported photometric interpretation"},
      {"mixed.tif", rgbAsGrey, "unsupported photometric interpretation"},
  };
  for (const auto& c : cases) {
    const int bytes = c.layout.width * c.layout.height * c.layout.samples * c.layout.bits / 8;
    ASSERT_TRUE(imgtest::writeTiff(dir / c.file, c.layout, Bytes(static_cast<std::size_t>(bytes), 100))) << c.file;
    EXPECT_EQ(failureOf(dir / c.file), std::string("Error loading TIFF image ") + c.file + ". " + c.reason);
  }
}

// Tiles give the picture that strips give, across several tiles and the
// padding of the tiles on the right and bottom edges.
TEST(ImagePlayers, TiledTiffsGiveThePictureStripsGive) {
  imgtest::ScratchFolder dir;
  const rtest::Image rgb = rtest::noiseImage(37, 21, 31);
  Bytes contiguous, planes(37 * 21 * 3);
  for (int i = 0; i < 37 * 21; ++i) {
    const unsigned char* p = rgb.pixels.data() + 3 * i;
    contiguous.insert(contiguous.end(), {p[2], p[1], p[0]});
    for (int plane = 0; plane < 3; ++plane) planes[static_cast<std::size_t>(plane * 37 * 21 + i)] = p[2 - plane];
  }
  const struct {
    const char* file;
    int compression, planar;
  } cases[] = {
      {"stored.tif", COMPRESSION_NONE, PLANARCONFIG_CONTIG},
      {"lzw.tif", COMPRESSION_LZW, PLANARCONFIG_CONTIG},
      {"packbits-planes.tif", COMPRESSION_PACKBITS, PLANARCONFIG_SEPARATE},
      {"deflate-planes.tif", COMPRESSION_ADOBE_DEFLATE, PLANARCONFIG_SEPARATE},
  };
  for (const auto& c : cases) {
    imgtest::TiffLayout layout{37, 21};
    layout.compression = c.compression;
    layout.planar = c.planar;
    layout.tiled = true;
    ASSERT_TRUE(imgtest::writeTiff(dir / c.file, layout, c.planar == PLANARCONFIG_CONTIG ? contiguous : planes))
        << c.file;
    auto player = CreateImagePlayer(dir / c.file);
    EXPECT_EQ(pixelsOf(*player->Bitmap()).pixels, rgb.pixels) << c.file;
  }
}

// A flat 8-bit run-length BMP: every row in runs of 255 pixels and the rest,
// then the end-of-bitmap code.
Bytes flatRunLengthBmp(int width, int height, std::uint8_t index) {
  Bytes data;
  for (int y = 0; y < height; ++y) {
    for (int left = width; left > 0; left -= 255) data.insert(data.end(), {static_cast<std::uint8_t>(std::min(left, 255)), index});
    data.insert(data.end(), {0, 0});
  }
  data.insert(data.end(), {0, 1});
  return imgtest::runLengthBmp(width, height, 8, data);
}

// Pictures of one flat colour compress further than any photograph, with
// every coder a user's tools write: each still opens, so no bound on what a
// file can hold refuses a real picture. The JPEGs are panoramas of 8000 x
// 4000; the other files are as wide but shorter, since their bounds count
// per strip, per row or per code, whose cost does not change with the height.
TEST(ImagePlayers, FlatColourPicturesAtFullSizeOpen) {
  imgtest::ScratchFolder dir;
  constexpr int kWidth = 8000, kJpegHeight = 4000, kHeight = 1000;
  const Bytes samples(std::size_t{kWidth} * kJpegHeight * 3, 140);
  imgtest::JpegLayout jpeg;
  jpeg.width = kWidth;
  jpeg.height = kJpegHeight;
  jpeg.optimize = true;
  imgtest::writeFile(dir / "optimized.jpg", imgtest::encodeJpeg(jpeg, samples));
  jpeg.progressive = true;
  imgtest::writeFile(dir / "progressive.jpg", imgtest::encodeJpeg(jpeg, samples));
  for (const auto& [name, compression] : {std::pair{"lzw.tif", COMPRESSION_LZW},
                                          std::pair{"deflate.tif", COMPRESSION_ADOBE_DEFLATE},
                                          std::pair{"packbits.tif", COMPRESSION_PACKBITS},
                                          std::pair{"jpeg.tif", COMPRESSION_JPEG}}) {
    imgtest::TiffLayout layout{kWidth, kHeight};
    layout.compression = compression;
    layout.rowsPerStrip = 64;
    ASSERT_TRUE(imgtest::writeTiff(dir / name, layout, samples)) << name;
  }
  imgtest::TiffLayout tiled{kWidth, kHeight};
  tiled.compression = COMPRESSION_LZW;
  tiled.tiled = true;
  ASSERT_TRUE(imgtest::writeTiff(dir / "tiled.tif", tiled, samples));
  imgtest::GifLayout gif;
  gif.screenWidth = gif.width = kWidth;
  gif.screenHeight = gif.height = kHeight;
  ASSERT_TRUE(imgtest::writeGif(dir / "flat.gif", gif, Bytes(std::size_t{kWidth} * kHeight, 2)));
  imgtest::writeFile(dir / "runs.bmp", flatRunLengthBmp(kWidth, kHeight, 140));

  for (const char* name : {"optimized.jpg", "progressive.jpg", "lzw.tif", "deflate.tif", "packbits.tif", "jpeg.tif",
                           "tiled.tif", "flat.gif", "runs.bmp"}) {
    SCOPED_TRACE(name);
    std::unique_ptr<ImagePlayer_IPRyn> player;
    try {
      player = CreateImagePlayer(dir / name);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
      continue;
    }
    const int height = std::string(name).ends_with(".jpg") ? kJpegHeight : kHeight;
    ASSERT_EQ(player->Width(), kWidth);
    ASSERT_EQ(player->Height(), height);
    const std::uint8_t* last = player->Bitmap()->ScanLine(height - 1) + (kWidth - 1) * 3;
    const int green = std::string(name) == "flat.gif" ? 255 : 140;
    EXPECT_NEAR(last[1], green, 2);
  }
}

TEST(ImagePlayers, ScaledCopiesFitTheirBoxes) {
  imgtest::ScratchFolder dir;
  const rtest::Image picture = rtest::noiseImage(400, 300, 4);
  saveSmartBmp(dir / "big.bmp", picture);
  const RequestedSizes sizes = {{130, 130}, {1000, 1000}, {40, 10}};
  auto player = CreateImagePlayer(dir / "big.bmp", &sizes, true);
  EXPECT_EQ(player->Bitmap(), nullptr) << "dropped after scaling";
  ASSERT_EQ(player->ScaledCopies().size(), 3u);
  const int expected[3][2] = {{130, 97}, {400, 300}, {13, 10}};
  for (int i = 0; i < 3; ++i) {
    const TBitmap& copy = *player->ScaledCopies()[static_cast<std::size_t>(i)];
    EXPECT_EQ(copy.Width(), expected[i][0]);
    EXPECT_EQ(copy.Height(), expected[i][1]);
  }
  std::unique_ptr<unsigned char[]> nearest(ResizeRGBNearest(picture.data(), 400, 300, 130, 97));
  EXPECT_EQ(pixelsOf(*player->ScaledCopies()[0]).pixels, Bytes(nearest.get(), nearest.get() + 130 * 97 * 3));
}

// Broken, cut and forged files of every kind: each is refused with its
// player's message and the reason, nothing crashes and no picture is left
// half made.
TEST(ImagePlayers, MalformedFilesAreRefused) {
  imgtest::ScratchFolder dir;
  const rtest::Image picture = rtest::noiseImage(32, 24, 8, 2);
  saveSmartBmp(dir / "good.bmp", picture);
  saveSmartJpg(dir / "good.jpg", picture, 360, 180);
  imgtest::writeGif(dir / "good.gif", {}, Bytes(12, 1));
  imgtest::TiffLayout lzw{5, 7};
  lzw.compression = COMPRESSION_LZW;
  lzw.rowsPerStrip = 7;  // one strip, its length in the directory itself
  imgtest::writeTiff(dir / "good.tif", lzw, Bytes(5 * 7 * 3, 50));
  const Bytes bmp = imgtest::readFile(dir / "good.bmp");
  const Bytes jpg = imgtest::readFile(dir / "good.jpg");
  const Bytes gif = imgtest::readFile(dir / "good.gif");
  const Bytes tif = imgtest::readFile(dir / "good.tif");
  imgtest::TiffLayout jpegStrip{16, 16};
  jpegStrip.compression = COMPRESSION_JPEG;
  jpegStrip.rowsPerStrip = 16;
  const rtest::Image noise = rtest::noiseImage(16, 16, 9);
  ASSERT_TRUE(imgtest::writeTiff(dir / "jpeg.tif", jpegStrip, noise.pixels));
  ASSERT_EQ(failureOf(dir / "jpeg.tif"), "loaded");
  // Its one strip said to end halfway through its coded data.
  const Bytes jpegCut = imgtest::patchTiffTag(imgtest::readFile(dir / "jpeg.tif"), TIFFTAG_STRIPBYTECOUNTS, 300);
  auto cut = [](const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)); };
  auto patch = [](Bytes b, std::size_t at, std::initializer_list<std::uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
    return b;
  };
  Bytes smpBmpAsJpeg = bmp;
  smpBmpAsJpeg.push_back(2);

  const std::string notPicture = "Error loading image: not a valid picture";
  const std::string cutOff = "Error loading image: the file is cut off";
  const struct {
    std::string file;
    Bytes bytes;
    std::string message;
  } cases[] = {
      {"empty.jpg", {}, notPicture},
      {"junk.jpg", Bytes(500, 0x5A), notPicture},
      {"header.jpg", cut(jpg, 20), cutOff},
      {"bmp-named.jpg", bmp, notPicture},
      {"empty.bmp", {}, notPicture},
      {"header.bmp", cut(bmp, 30), cutOff},
      {"rows-missing.bmp", cut(bmp, 100), cutOff},
      {"huge.bmp", patch(bmp, 18, {0xFF, 0xFF, 0xFF, 0x7F}), "Error loading image: the picture is too large"},
      {"jpeg-named.bmp", jpg, notPicture},
      {"empty.smp", {}, notPicture},
      {"kind-lies.smp", smpBmpAsJpeg, notPicture},
      {"empty.gif", {}, "Error loading image empty.gif: not a valid picture"},
      {"header.gif", cut(gif, 10), "Error loading image header.gif: the file is cut off"},
      {"no-frame.gif", patch(cut(gif, 13 + 12 + 1), 13 + 12, {0x3B}),
       "Error loading image no-frame.gif: not a valid picture"},
      {"cut.gif", cut(gif, gif.size() - 4), "Error loading image cut.gif: the file is cut off"},
      {"huge.gif", patch(gif, 6, {0xFF, 0xFF, 0xFF, 0xFF}), "Error loading image huge.gif: the picture is too large"},
      {"empty.tif", {}, "Error loading TIFF image empty.tif. cannot open TIFF input"},
      {"junk.tif", Bytes(64, 'I'), "Error loading TIFF image junk.tif. cannot open TIFF input"},
      {"cut.tif", cut(tif, 20), "Error loading TIFF image cut.tif. cannot open TIFF input"},
      {"bad-strips.tif", patch(tif, 8, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
       "Error loading TIFF image bad-strips.tif. error reading TIFF input"},
      {"long-strip.tif", imgtest::patchTiffTag(tif, TIFFTAG_STRIPBYTECOUNTS, 100000),
       "Error loading TIFF image long-strip.tif. error reading TIFF input: the file is cut off"},
      {"cut-jpeg-strip.tif", jpegCut,
       "Error loading TIFF image cut-jpeg-strip.tif. error reading TIFF input: the file is cut off"},
      {"huge.tif", imgtest::patchTiffTag(imgtest::patchTiffTag(tif, TIFFTAG_IMAGEWIDTH, 0xFFFFF), TIFFTAG_IMAGELENGTH,
                                         0xFFFFF),
       "Error loading TIFF image huge.tif. TIFF image too large"},
  };
  for (const auto& c : cases) {
    imgtest::writeFile(dir / c.file, c.bytes);
    EXPECT_EQ(failureOf(dir / c.file), c.message) << c.file;
  }
}

}  // namespace
