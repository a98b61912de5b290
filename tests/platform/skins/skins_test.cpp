/*
 * Tests skin pictures drawn in code as Qt images, each kept under a slash-separated name in one
 * catalogue, together with their conversion into 24-bit bitmaps for windows. Small helpers compare
 * whole pixel lines and average the saturation of an area. The tests check that the catalogue is
 * unique and drawing is repeatable, that button strips hold four states, that frame pieces fit
 * together, that header buttons blend into the caption bar, and that the rotation cursor is right.
 * Another test runs the dump tool and compares the bitmap copies with the drawn images. main
 * creates the Qt application that the drawing relies on before any test runs.
 */
#include "skins/SkinImages.h"

#include <QDirIterator>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

namespace {

using skins::FrameStyle;

// Compares full QRgb values, alpha included; images of different heights never match.
bool sameColumn(const QImage& a, int xa, const QImage& b, int xb) {
  if (a.height() != b.height()) return false;
  for (int y = 0; y < a.height(); ++y) {
    if (a.pixel(xa, y) != b.pixel(xb, y)) return false;
  }
  return true;
}

bool sameRow(const QImage& a, int ya, const QImage& b, int yb) {
  if (a.width() != b.width()) return false;
  for (int x = 0; x < a.width(); ++x) {
    if (a.pixel(x, ya) != b.pixel(x, yb)) return false;
  }
  return true;
}

// The bottom and right edges are inclusive, giving the mean HSV saturation from 0 to 1. The
// rectangle must be non-empty and lie inside the image.
double meanSaturation(const QImage& img, QRect r) {
  double sum = 0;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) sum += QColor(img.pixel(x, y)).hsvSaturationF();
  }
  return sum / (r.width() * r.height());
}

TEST(Skins, EveryPictureHasOneNameAndIsDrawnTheSameEveryTime) {
  const auto first = skins::image::allPictures();
  const auto second = skins::image::allPictures();
  ASSERT_EQ(first.size(), second.size());
  std::set<std::string> names;
  for (size_t k = 0; k < first.size(); ++k) {
    EXPECT_TRUE(names.insert(first[k].name).second) << first[k].name;
    EXPECT_FALSE(first[k].image.isNull()) << first[k].name;
    // Two separate drawings must match image by image in the same order, so drawing is
    // deterministic and the catalogue order is stable.
    EXPECT_EQ(first[k].image, second[k].image) << first[k].name;
    EXPECT_EQ(skins::image::picture(first[k].name), first[k].image) << first[k].name;
  }
  EXPECT_TRUE(skins::image::picture("button/no-such-thing").isNull());
  // The twelve pieces and three header buttons of both frames are there.
  for (const char* style : {"stitcher", "editor"}) {
    // Frame pieces are numbered 0 to 11 under each style.
    for (int k = 0; k < 12; ++k) EXPECT_TRUE(names.count("frame/" + std::string(style) + "/" + std::to_string(k)));
    for (const char* b : {"close", "minimize", "maximize"}) EXPECT_TRUE(names.count("header/" + std::string(style) + "/" + b));
  }
}

TEST(Skins, ButtonStripsShowFourDistinctOpaqueStates) {
  for (const skins::image::Picture& p : skins::image::allPictures()) {
    // rfind(prefix, 0) == 0 matches the prefix only at the start of the name.
    const bool strip = p.name.rfind("button/", 0) == 0 || p.name.rfind("optics/", 0) == 0 ||
                       p.name.rfind("family/", 0) == 0 || p.name.rfind("mirror/", 0) == 0 ||
                       p.name.rfind("header/", 0) == 0 || p.name.rfind("decoration/", 0) == 0;
    if (!strip) continue;
    ASSERT_EQ(p.image.width() % 4, 0) << p.name;
    const int w = p.image.width() / 4;
    QImage parts[4];
    for (int k = 0; k < 4; ++k) parts[k] = p.image.copy(k * w, 0, w, p.image.height());
    for (int a = 0; a < 4; ++a) {
      // All six pairs of the four quarters must differ.
      for (int b = a + 1; b < 4; ++b) EXPECT_NE(parts[a], parts[b]) << p.name << " parts " << a << " and " << b;
    }
    EXPECT_FALSE(p.image.hasAlphaChannel()) << p.name;
    if (p.name.rfind("header/", 0) != 0) {
      // Disabled looks greyer than normal.
      const QRect body(2, 2, w - 4, p.image.height() - 4);
      EXPECT_LT(meanSaturation(parts[3], body), meanSaturation(parts[0], body)) << p.name;
    }
  }
}

TEST(Skins, TextButtonsKeepTheirSize) {
  const QImage strip = skins::image::textButtonStrip(QStringLiteral("A caption far too long for it"), QSize(60, 24));
  // However long the caption, the strip is four 60 by 24 states, so 240 by 24.
  EXPECT_EQ(strip.size(), QSize(240, 24));
}

TEST(Skins, FramePiecesSizeTheFrameAndJoinWithoutASeam) {
  for (FrameStyle style : {FrameStyle::Stitcher, FrameStyle::Editor}) {
    QImage piece[12];
    for (int k = 0; k < 12; ++k) piece[k] = skins::image::framePiece(style, k);
    // The joins below imply this layout: 0, 1, 2 run left to right along the header, 3 over 4 over
    // 5 on one side, 11 over 10 over 9 on the other, and 8, 7, 6 left to right along the bottom.
    for (int k : {0, 1, 2}) EXPECT_EQ(piece[k].height(), skins::kHeaderHeight) << k;
    for (int k : {3, 4, 5, 9, 10, 11}) EXPECT_EQ(piece[k].width(), skins::kSideWidth) << k;
    for (int k : {6, 7, 8}) EXPECT_EQ(piece[k].height(), skins::kBottomHeight) << k;

    // Centre pieces are stretched along their edge, so every line across is the same.
    for (int x = 1; x < piece[1].width(); ++x) EXPECT_TRUE(sameColumn(piece[1], 0, piece[1], x));
    for (int x = 1; x < piece[7].width(); ++x) EXPECT_TRUE(sameColumn(piece[7], 0, piece[7], x));
    for (int y = 1; y < piece[4].height(); ++y) EXPECT_TRUE(sameRow(piece[4], 0, piece[4], y));
    for (int y = 1; y < piece[10].height(); ++y) EXPECT_TRUE(sameRow(piece[10], 0, piece[10], y));

    // End pieces meet their centre piece with the same line of pixels.
    EXPECT_TRUE(sameColumn(piece[0], piece[0].width() - 1, piece[1], 0));
    EXPECT_TRUE(sameColumn(piece[2], 0, piece[1], 0));
    EXPECT_TRUE(sameColumn(piece[8], piece[8].width() - 1, piece[7], 0));
    EXPECT_TRUE(sameColumn(piece[6], 0, piece[7], 0));
    EXPECT_TRUE(sameRow(piece[3], piece[3].height() - 1, piece[4], 0));
    EXPECT_TRUE(sameRow(piece[5], 0, piece[4], 0));
    EXPECT_TRUE(sameRow(piece[11], piece[11].height() - 1, piece[10], 0));
    EXPECT_TRUE(sameRow(piece[9], 0, piece[10], 0));
  }
  // Indices outside 0 to 11 give a null image.
  EXPECT_TRUE(skins::image::framePiece(FrameStyle::Stitcher, 12).isNull());
  EXPECT_TRUE(skins::image::framePiece(FrameStyle::Stitcher, -1).isNull());
}

TEST(Skins, HeaderButtonsSitOnTheCaptionBarsOwnShading) {
  for (FrameStyle style : {FrameStyle::Stitcher, FrameStyle::Editor}) {
    const QImage bar = skins::image::framePiece(style, 1);
    const QImage strip = skins::image::headerButtonStrip(style, skins::HeaderButton::Close);
    // The strip is centred vertically in the header. For example, a header of 30 and a strip of 20
    // give top = 5.
    const int top = (skins::kHeaderHeight - strip.height()) / 2;
    // The step of height minus 1 visits only the first and last rows, which must stay within 6 of
    // the bar's summed channel difference.
    for (int y = 0; y < strip.height(); y += strip.height() - 1) {
      const QColor a(strip.pixel(0, y));
      const QColor b(bar.pixel(0, top + y));
      EXPECT_LE(std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()), 6)
          << "row " << y;
    }
  }
}

TEST(Skins, RotationCursorPointsAtItsMiddle) {
  QPoint hot;
  const QImage cursor = skins::image::rotationCursor(&hot);
  EXPECT_EQ(cursor.size(), QSize(32, 32));
  EXPECT_EQ(hot, QPoint(16, 16));
  EXPECT_TRUE(cursor.hasAlphaChannel());
  EXPECT_EQ(qAlpha(cursor.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(cursor.pixel(31, 31)), 0);
  // Both corners are fully clear, while the hotspot at the centre is fully opaque.
  EXPECT_EQ(qAlpha(cursor.pixel(hot)), 255);
}

TEST(Skins, ReviewToolWritesEveryPicture) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QProcess tool;
  // SKINS_DUMP is the tool's path given at build time. Each picture name becomes a subfolder path,
  // so "button/next" becomes button/next.png.
  tool.start(QStringLiteral(SKINS_DUMP), {dir.path()});
  ASSERT_TRUE(tool.waitForFinished(60000));
  ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
  int files = 0;
  QDirIterator it(dir.path(), {QStringLiteral("*.png")}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    ++files;
  }
  const auto pictures = skins::image::allPictures();
  // One PNG per picture, plus one extra.
  EXPECT_EQ(files, static_cast<int>(pictures.size()) + 1);  // and the review sheet
  const QImage back(dir.filePath(QStringLiteral("button/next.png")));
  EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), skins::image::picture("button/next"));
}

// What windows get: the same pictures as 24-bit bitmaps, pixel for pixel,
// and the cursor with its see-through part in the transparent colour.
TEST(Skins, WindowsGetEveryPictureAsABitmapOfTheSamePixels) {
  const std::vector<String> names = skins::pictureNames();
  ASSERT_EQ(names.size(), skins::image::allPictures().size());
  for (const String& name : names) {
    // Converting to ARGB32 gives every pixel a defined alpha for the keying test below.
    const QImage drawn = skins::image::picture(name).convertToFormat(QImage::Format_ARGB32);
    const auto bitmap = skins::picture(name);
    ASSERT_EQ(bitmap->Width(), drawn.width()) << name;
    ASSERT_EQ(bitmap->Height(), drawn.height()) << name;
    EXPECT_EQ(bitmap->PixelFormat(), pf24bit) << name;
    // Only cursor pictures that have alpha get a transparent colour.
    const bool keyed = drawn.hasAlphaChannel() && name.rfind("cursor/", 0) == 0;
    EXPECT_EQ(bitmap->Transparent(), keyed) << name;
    int wrong = 0;
    for (int y = 0; y < drawn.height(); ++y) {
      const std::uint8_t* row = bitmap->ScanLine(y);
      for (int x = 0; x < drawn.width(); ++x) {
        const QRgb p = drawn.pixel(x, y);
        // A 24-bit scan line stores blue, green and red in that order, so bytes 2, 1 and 0 rebuild
        // the colour.
        const TColor shown = RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
        // A keyed pixel under half alpha must show the transparent colour.
        const TColor expected = keyed && qAlpha(p) < 128 ? skins::kCursorTransparentColor : RGB(qRed(p), qGreen(p), qBlue(p));
        // Keyed pixels with alpha from 1 to 254 are not counted, so only fully clear or fully
        // opaque pixels are checked.
        if (!keyed || qAlpha(p) == 0 || qAlpha(p) == 255) wrong += shown != expected;
      }
    }
    EXPECT_EQ(wrong, 0) << name;
  }
  // Unknown names and out-of-range pieces give an empty bitmap rather than no object.
  EXPECT_TRUE(skins::picture("button/no-such-thing")->Empty());
  EXPECT_TRUE(skins::framePiece(FrameStyle::Editor, 12)->Empty());
}

TEST(Skins, TheRotationCursorBitmapIsSeeThroughAroundItsShape) {
  TPoint hot;
  const auto cursor = skins::rotationCursor(&hot);
  EXPECT_EQ(hot, TPoint(16, 16));
  ASSERT_EQ(cursor->Width(), 32);
  EXPECT_TRUE(cursor->Transparent());
  EXPECT_EQ(cursor->TransparentColor(), skins::kCursorTransparentColor);
  // The clear corners of the drawn cursor become the transparent colour, while its opaque centre
  // does not.
  EXPECT_EQ(cursor->Canvas()->Pixels(0, 0), skins::kCursorTransparentColor);
  EXPECT_EQ(cursor->Canvas()->Pixels(31, 31), skins::kCursorTransparentColor);
  EXPECT_NE(cursor->Canvas()->Pixels(16, 16), skins::kCursorTransparentColor);
}

}  // namespace

int main(int argc, char** argv) {
  // Fonts need an application; no display is needed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Created before RUN_ALL_TESTS and alive until it returns, so every test can draw.
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
