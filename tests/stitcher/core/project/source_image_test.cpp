#include "core/project/SourceImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>

#include "core/project/CubicStitchingProject.h"
#include "core/project/FEStitchingProject.h"
#include "core/project/ORStitchingProject.h"
#include "core/project/OSStitchingProject.h"
#include "imagefiles/ImageProcessing.h"
#include "imagefiles/WorkingCopy.h"
#include "support/project_fixture.h"

using namespace ryn::imagefiles;
using namespace ryn::stitcher;

namespace {

using rtest::Bytes;

class SourcePicture : public rtest::ProjectTest {
 protected:
  // 7 × 5: odd and not square, so a mixed-up width and height shows.
  const rtest::Image img = rtest::noiseImage(7, 5, 11);
};

Bytes Held(const unsigned char* pixels, const rtest::Image& img) {
  if (!pixels) return {};
  return Bytes(pixels, pixels + img.pixels.size());
}

TEST_F(SourcePicture, ReadsTheFileOnlyWhenAsked) {
  const std::string path = Picture("shot", img);
  SourceImage picture(path, "/photos/shot.jpg");
  EXPECT_EQ(picture.GetName(), "/photos/shot.jpg");
  // Not read yet: a file replaced before the first request is the one read.
  rtest::WriteBmp(path, rtest::gradientImage(9, 4));
  EXPECT_EQ(picture.GetWidth(), 9);
  EXPECT_EQ(picture.GetHeight(), 4);
  EXPECT_EQ(Held(picture.GetOriginalRGB(), rtest::gradientImage(9, 4)), rtest::gradientImage(9, 4).pixels);
}

TEST_F(SourcePicture, UnreadableFilesGiveNothing) {
  const std::string corrupt = temp / "corrupt.jpg";
  std::FILE* f = std::fopen(corrupt.c_str(), "wb");
  std::fputs("not a picture", f);
  std::fclose(f);
  for (const std::string& path : {Missing(), corrupt, temp / "clip.avi", std::string()}) {
    SourceImage picture(path, path);
    EXPECT_FALSE(picture.Load()) << path;
    EXPECT_EQ(picture.GetWidth(), 0) << path;
    EXPECT_EQ(picture.GetHeight(), 0) << path;
    EXPECT_EQ(picture.GetRGB(1, false, false), nullptr) << path;
    EXPECT_EQ(picture.GetOriginalRGB(), nullptr) << path;
  }
}

// From every orientation to every other, the held copy is turned further
// without the file: it is deleted after the first read.
TEST_F(SourcePicture, TurnsTheHeldCopyWithoutTheFile) {
  const std::string path = Picture("shot", img);
  SourceImage picture(path, path);
  ASSERT_TRUE(picture.Load());
  ASSERT_EQ(std::remove(path.c_str()), 0);

  for (int from = 0; from < 16; ++from)
    for (int to = 0; to < 16; ++to) {
      const int fromTurn = from % 4, toTurn = to % 4;
      const bool fromH = from & 4, fromV = from & 8, toH = to & 4, toV = to & 8;
      ASSERT_EQ(Held(picture.GetRGB(fromTurn, fromH, fromV), img), rtest::Turned(img, fromTurn, fromH, fromV))
          << "turn " << fromTurn << " mirrors " << fromH << fromV;
      ASSERT_EQ(Held(picture.GetRGB(toTurn, toH, toV), img), rtest::Turned(img, toTurn, toH, toV))
          << "from " << from << " to " << to;
    }
  // And back to the picture as read, then turned from there once more.
  EXPECT_EQ(Held(picture.GetOriginalRGB(), img), img.pixels);
  EXPECT_EQ(Held(picture.GetRGB(3, true, false), img), rtest::Turned(img, 3, true, false));
  EXPECT_EQ(Held(picture.GetOriginalRGB(), img), img.pixels);
  EXPECT_EQ(picture.GetWidth(), 7);
  EXPECT_EQ(picture.GetHeight(), 5);
}

TEST_F(SourcePicture, FourQuarterTurnsGiveTheOriginalBytes) {
  SourceImage picture(Picture("shot", img), "shot");
  for (const int turn : {1, 2, 3}) EXPECT_EQ(Held(picture.GetRGB(turn, false, false), img), rtest::Turned(img, turn));
  EXPECT_EQ(Held(picture.GetRGB(4, false, false), img), img.pixels);
}

TEST_F(SourcePicture, ReleasedPixelsAreReadAgain) {
  const std::string path = Picture("shot", img);
  SourceImage picture(path, path);
  picture.GetRGB(1, false, false);
  picture.ReleasePixels();
  const rtest::Image other = rtest::noiseImage(7, 5, 99);
  rtest::WriteBmp(path, other);
  EXPECT_EQ(Held(picture.GetRGB(1, false, false), other), rtest::Turned(other, 1));

  picture.ReleasePixels();
  std::remove(path.c_str());
  EXPECT_EQ(picture.GetRGB(0, false, false), nullptr);
  EXPECT_EQ(picture.GetWidth(), 0);
}

PicturePixels Handed(const rtest::Image& img) {
  PicturePixels handed{std::make_unique<unsigned char[]>(img.pixels.size()), img.width, img.height};
  std::memcpy(handed.data.get(), img.data(), img.pixels.size());
  return handed;
}

// A resized picture is written as its working copy and handed on as pixels
// at once: the picture that takes them must hold what reading the copy
// gives. 11 x 6 rows of 33 bytes are padded in the file, and its rows run
// bottom-up.
TEST_F(SourcePicture, HandedPixelsAreWhatItsWorkingCopyReads) {
  const auto source = rtest::BitmapOf(img);
  std::unique_ptr<unsigned char[]> resized(ResizeBitmapPixels(1, source.get(), 11, 6, {}));
  ASSERT_NE(resized, nullptr);
  const std::string copy = temp / "copy.bmp";
  ASSERT_EQ(WriteWorkingCopy(copy, resized.get(), 11, 6), WorkingCopyEnd::Written);
  SourceImage read(copy, "shot");
  ASSERT_TRUE(read.Load());
  const unsigned char* readPixels = read.GetOriginalRGB();
  const Bytes fromFile(readPixels, readPixels + 11 * 6 * 3);

  SourceImage handed(copy, "shot");
  handed.TakePixels(PicturePixels{std::move(resized), 11, 6});
  // Held without reading: the copy may go meanwhile.
  ASSERT_EQ(std::remove(copy.c_str()), 0);
  ASSERT_TRUE(handed.Load());
  EXPECT_EQ(handed.GetWidth(), read.GetWidth());
  EXPECT_EQ(handed.GetHeight(), read.GetHeight());
  const unsigned char* handedPixels = handed.GetOriginalRGB();
  ASSERT_NE(handedPixels, nullptr);
  EXPECT_EQ(Bytes(handedPixels, handedPixels + fromFile.size()), fromFile);

  // Once let go, they come from the file again, as any picture's do.
  handed.ReleasePixels();
  const rtest::Image other = rtest::noiseImage(4, 3, 5);
  rtest::WriteBmp(copy, other);
  EXPECT_EQ(Held(handed.GetOriginalRGB(), other), other.pixels);
  EXPECT_EQ(handed.GetWidth(), 4);
}

// Every kind of project takes the pixels handed with a file as that file's,
// without reading it (here there is none), and refuses them as it would
// refuse a file of their size.
TEST_F(SourcePicture, EveryKindTakesHandedPixelsWithItsOwnChecks) {
  const rtest::Image first = rtest::noiseImage(6, 6, 1);
  const rtest::Image same = rtest::noiseImage(6, 6, 2);
  const rtest::Image narrower = rtest::noiseImage(5, 6, 3);
  const struct {
    const char* kind;
    std::function<std::unique_ptr<StitchingProject>()> make;
    int index;
    int narrowerResult;
  } kinds[] = {
      {"row", [] { return std::make_unique<StandardORStitchingProject>(); }, 1, 1},
      {"fisheye", [] { return std::make_unique<TwoFEStitchingProject>(); }, 1, 1},
      {"cube", [] { return std::make_unique<CubicStitchingProject>(); }, 1, 1},
      // One picture at a time: a new one of any size replaces it.
      {"annular", [] { return std::make_unique<OSStitchingProject>(0); }, 0, 0},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.kind);
    const auto project = k.make();
    ASSERT_EQ(project->SetImage("first", Picture("first", first), 0), 0);
    EXPECT_EQ(project->SetImage("narrower", Missing(), k.index, Handed(narrower)), k.narrowerResult);
    EXPECT_EQ(project->SetImage("same", Missing(), k.index, Handed(same)), 0);
    EXPECT_EQ(project->GetSourceWidth(), 6);
    EXPECT_EQ(rtest::ImageOf(*project, k.index), same.pixels);
    // Without pixels the missing file is what it is.
    EXPECT_EQ(project->SetImage("gone", Missing(), k.index), 2);
  }
}

TEST(ColorParameter, IsClampedToItsRange) {
  const struct {
    double given, stored;
  } cases[] = {{1.7, 1.0}, {-0.2, 0.0}, {0.3, 0.3}, {1.0, 1.0}, {0.0, 0.0}, {NAN, 0.0}};
  for (const auto& c : cases) {
    SourceImage picture("a.bmp", "a");
    ORSourceImage row("a.bmp", "a");
    for (int index = 0; index < kColorParameterCount; ++index) {
      picture.SetColorParameter(index, c.given);
      row.SetColorParameter(index, c.given);
      EXPECT_EQ(picture.GetColorParameter(index), c.stored) << c.given;
      EXPECT_EQ(row.GetColorParameter(index), c.stored) << c.given;
    }
  }
  SourceImage picture("a.bmp", "a");
  picture.SetColorParameter(7, 0.1);
  picture.SetColorParameter(-1, 0.1);
  EXPECT_EQ(picture.GetColorParameter(7), 0.5);
  EXPECT_TRUE(AreColorParametersNeutral(picture.GetColorParameters()));
}

TEST_F(SourcePicture, OnlyOneRowPicturesCorrectTheirColours) {
  const std::string path = Picture("shot", img);
  SourceImage shot(path, path);
  ORSourceImage row(path, path);
  shot.SetColorParameter(ColorSaturation, 0.9);
  shot.SetColorParameter(ColorGamma, 0.2);
  row.SetColorParameter(ColorSaturation, 0.9);
  row.SetColorParameter(ColorGamma, 0.2);
  EXPECT_EQ(Held(shot.GetRGB(1, false, true), img), rtest::Turned(img, 1, false, true));
  // Gamma goes in before saturation.
  const Bytes turned = rtest::Turned(img, 1, false, true);
  EXPECT_EQ(Held(row.GetRGB(1, false, true), img), rtest::Adjusted(turned, 5, 7, 0.5, 0.5, 0.2, 0.9));
}

TEST_F(SourcePicture, CorrectedCopyFollowsColoursAndTurns) {
  ORSourceImage row(Picture("shot", img), "shot");
  EXPECT_EQ(Held(row.GetRGB(0, false, false), img), img.pixels);

  row.SetColorParameter(ColorContrast, 0.0);
  const unsigned char* corrected = row.GetRGB(0, false, false);
  EXPECT_EQ(Held(corrected, img), rtest::Adjusted(img.pixels, 7, 5, 0.0, 0.5, 0.5, 0.5));
  // The value stored already: the corrected copy is kept.
  row.SetColorParameter(ColorContrast, -3.0);
  EXPECT_EQ(row.GetRGB(0, false, false), corrected);

  row.SetColorParameter(ColorBrightness, 0.8);
  EXPECT_EQ(Held(row.GetRGB(0, false, false), img), rtest::Adjusted(img.pixels, 7, 5, 0.0, 0.8, 0.5, 0.5));
  const Bytes turned = rtest::Turned(img, 2, true, false);
  EXPECT_EQ(Held(row.GetRGB(2, true, false), img), rtest::Adjusted(turned, 7, 5, 0.0, 0.8, 0.5, 0.5));
  // Back to neutral: the turned copy itself.
  row.SetColorParameter(ColorContrast, 0.5);
  row.SetColorParameter(ColorBrightness, 0.5);
  EXPECT_EQ(Held(row.GetRGB(2, true, false), img), turned);
  // The picture as read is never corrected.
  row.SetColorParameter(ColorRed, 1.0);
  EXPECT_EQ(Held(row.GetOriginalRGB(), img), img.pixels);
}

TEST(ORSourceImage, KeepsCopiesOfItsMatchLists) {
  ORSourceImage row("a.bmp", "a");
  EXPECT_FALSE(row.HasLeftMatches());
  EXPECT_FALSE(row.GetLeftMatches(nullptr));
  EXPECT_EQ(row.GetRightMatchCount(), 0);

  std::vector<MatchPoint> points = {{1, 2}, {3, 4}, {5, 6}};
  row.SetLeftMatches(points.data(), 3);
  row.SetRightMatches(points.data(), 2);
  points[0].x = 99;  // the caller keeps its array
  MatchPointList left = {{7, 7}};
  EXPECT_TRUE(row.GetLeftMatches(&left));
  ASSERT_EQ(left.size(), 3u);
  EXPECT_EQ(left[0].x, 1);
  EXPECT_EQ(left[2].y, 6);
  EXPECT_TRUE(row.GetRightMatches(nullptr));
  EXPECT_EQ(row.GetRightMatchCount(), 2);

  // A set but empty list still counts as set.
  row.SetRightMatches(nullptr, -5);
  EXPECT_TRUE(row.HasRightMatches());
  EXPECT_EQ(row.GetRightMatchCount(), 0);
  row.ClearLeftMatches();
  EXPECT_FALSE(row.HasLeftMatches());
  EXPECT_EQ(row.GetLeftMatchCount(), 0);
  EXPECT_TRUE(row.HasRightMatches());
}

TEST(ORSourceImage, KeepsItsOrientation) {
  ORSourceImage row("a.bmp", "a");
  Orientation o{9, 9, 9};
  EXPECT_FALSE(row.GetParameters(&o));
  EXPECT_EQ(o.yaw, 9);
  row.SetParameters(10, -2, 0.5);
  EXPECT_TRUE(row.GetParameters(&o));
  EXPECT_EQ(o.yaw, 10);
  EXPECT_EQ(o.pitch, -2);
  EXPECT_EQ(o.roll, 0.5);
  EXPECT_TRUE(row.GetParameters(nullptr));
  row.ClearParameters();
  EXPECT_FALSE(row.HasParameters());
}

TEST(ORSourceImage, IdsAreConsecutive) {
  ORSourceImage a("a.bmp", "a"), b("b.bmp", "b"), c("c.bmp", "c");
  EXPECT_GE(a.GetId(), 1);
  EXPECT_EQ(b.GetId(), a.GetId() + 1);
  EXPECT_EQ(c.GetId(), a.GetId() + 2);
}

}  // namespace
