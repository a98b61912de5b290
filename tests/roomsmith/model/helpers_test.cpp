/*
 * Exercises the editor's helper functions one group at a time: rounding to ints and to powers of
 * two, cutting data paths into folder names, making and emptying folder trees inside a temporary
 * folder, converting colours between packed bytes and Vec3, plane geometry, image resampling and
 * fading, JPEG quality and shadow-volume quads. Each test feeds fixed inputs and compares them
 * with hand-worked outputs, so a changed expectation here means a changed rule in Helpers.h.
 */
#include "model/Helpers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "temp_folder.h"

namespace rs = ryn::roomsmith;

TEST(EditorRounding, HalvesGoAwayFromZeroAndEverythingElseToNearest) {
  const struct {
    float in;
    int out;
  } cases[] = {{2.5f, 3}, {-2.5f, -3}, {-0.4f, 0}, {0.4f, 0}, {2.49f, 2}, {-2.51f, -3}, {325.0f, 325}, {0.0f, 0},
               {3e9f, INT32_MAX}, {-3e9f, INT32_MIN}};
  // Values past the int range saturate to INT32_MAX and INT32_MIN instead of wrapping, and -2.51
  // goes to -3 because only exact halves are pushed away from zero.
  for (const auto& c : cases) EXPECT_EQ(rs::RoundToInt(c.in), c.out) << c.in;
}

TEST(EditorRounding, PowerOfTwoRoundsDownBelowFourFifths) {
  const struct {
    int in, out;
  } cases[] = {{1000, 1024}, {800, 512}, {820, 1024}, {300, 256}, {1, 1}, {0, 1}, {-5, 1}, {2, 2}, {3, 2}, {4, 4}, {1024, 1024}};
  // Four fifths of 1024 is 819.2, so 1000 and 820 rise to 1024 while 800 drops to 512; likewise 3
  // is below 3.2 and gives 2, and every input of 1 or less gives 1.
  for (const auto& c : cases) EXPECT_EQ(rs::RoundToPowerOfTwo(c.in), c.out) << c.in;
}

TEST(DataPaths, ComponentsAreCutAtTheSeparators) {
  // The result is the last folder and the file name cut before its last '.', so oak.v2.jpg keeps
  // its v2; a path with a single separator has no folder to pair and gives no value.
  EXPECT_EQ(rs::GetFolderAndStem("a/b/c.jpg"), "b/c");
  EXPECT_EQ(rs::GetFolderAndStem("data/Floors/Textures/oak.v2.jpg"), "Textures/oak.v2");
  // A file name without '.' ends the result at the last separator.
  EXPECT_EQ(rs::GetFolderAndStem("x.d/b/c"), "b");
  EXPECT_EQ(rs::GetFolderAndStem("b/c.jpg"), std::nullopt);

  EXPECT_EQ(rs::GetLastFolder("data/Furnitures/Beds/bed1/"), "bed1");
  EXPECT_EQ(rs::GetLastFolder("xab/c"), "ab");
  EXPECT_EQ(rs::GetLastFolder("plain"), std::nullopt);
  EXPECT_EQ(rs::GetLastTwoFolders("data/Furnitures/Beds/bed1/"), "Beds/bed1");
  EXPECT_EQ(rs::GetLastThreeFolders("data/Furnitures/Beds/bed1/"), "Furnitures/Beds/bed1");
  EXPECT_EQ(rs::GetLastThreeFolders("Beds/bed1/"), std::nullopt);
}

TEST(DataPaths, RelativeToProgramFolderKeepsOutsidePathsWhole) {
  EXPECT_EQ(rs::RelativeToExeFolder("/opt/rs/data/Floors/a.jpg", "/opt/rs/"), "data/Floors/a.jpg");
  // Cutting a fixed length off a path from elsewhere would name a wrong file.
  EXPECT_EQ(rs::RelativeToExeFolder("/home/u/a.jpg", "/opt/rs/"), "/home/u/a.jpg");
  EXPECT_EQ(rs::RelativeToExeFolder("/x", "/opt/rs/"), "/x");
  EXPECT_EQ(rs::ExeFolder().back(), '/');
}

TEST(DataPaths, FolderTreesAreMadeAndEmptiedWithoutFollowingLinks) {
  rtest::TempFolder tmp;
  const std::string root = tmp.path() + "/t";
  ASSERT_TRUE(rs::CreatePathFolders(root + "/a/b/file.jpg"));
  ASSERT_TRUE(std::filesystem::is_directory(root + "/a/b"));
  std::ofstream(root + "/a/b/file.jpg") << "x";
  std::filesystem::create_directory(tmp.path() + "/outside");
  std::ofstream(tmp.path() + "/outside/keep") << "x";
  // The link inside the tree points at a folder outside it, whose file must survive the deletion.
  std::filesystem::create_directory_symlink(tmp.path() + "/outside", root + "/link");
  // With a trailing '/' the folder's contents go but the folder itself stays, reporting 1; a
  // folder that does not exist reports -1.
  EXPECT_EQ(rs::DeleteFolderTree(root + "/"), 1);
  EXPECT_TRUE(std::filesystem::is_directory(root));
  EXPECT_TRUE(std::filesystem::is_empty(root));
  EXPECT_TRUE(std::filesystem::exists(tmp.path() + "/outside/keep"));
  EXPECT_EQ(rs::DeleteFolderTree(root + "/missing"), -1);
}

TEST(Colours, Vec3ToColorClampsInPlaceAndTruncates) {
  rs::Vec3 v{1.2f, 0.5f, -1.0f};
  // Each channel is clamped to 0..1 in the caller's vector, then scaled by 255 and truncated, so
  // 0.5 gives 127 (0x7F) rather than 128, and red lands in the low byte.
  EXPECT_EQ(rs::Vec3ToColor(v), 0x00007FFFu);
  EXPECT_EQ(v, (rs::Vec3{1.0f, 0.5f, 0.0f}));
}

TEST(Colours, EveryByteSurvivesTheTripThroughVec3) {
  for (std::uint32_t b = 0; b < 256; ++b) {
    const std::uint32_t colour = b | (255 - b) << 8 | (b * 7 % 256) << 16;
    rs::Vec3 v = rs::ColorToVec3(colour);
    EXPECT_EQ(rs::Vec3ToColor(v), colour) << b;
  }
}

TEST(PlaneGeometry, SegmentsAndAngles) {
  EXPECT_TRUE(rs::SegmentsIntersect(0, 0, 10, 10, 0, 10, 10, 0));
  EXPECT_FALSE(rs::SegmentsIntersect(0, 0, 10, 0, 0, 5, 10, 5));   // parallel
  EXPECT_FALSE(rs::SegmentsIntersect(0, 0, 10, 0, 20, -5, 20, 5)); // boxes apart
  EXPECT_FALSE(rs::SegmentsIntersect(0, 0, 10, 0, 0, 0, 10, 0));   // collinear
  double x = 0, y = 0;
  // The two lines meet at (5,0); passing true for the last argument makes the same pair report no
  // meeting, since x 5 lies beyond the first segment's end at x 1.
  ASSERT_TRUE(rs::LineIntersection(0, 0, 1, 0, 5, -1, 5, 1, x, y, false));
  EXPECT_DOUBLE_EQ(x, 5);
  EXPECT_DOUBLE_EQ(y, 0);
  EXPECT_FALSE(rs::LineIntersection(0, 0, 1, 0, 5, -1, 5, 1, x, y, true));
  // The angle turns counterclockwise, in y-up axes, from the second arm to the first, so swapping
  // the arms gives 3π/2 instead of π/2 and arms along one ray give 0.
  EXPECT_NEAR(rs::AngleAtVertex(0, 1, 0, 0, 1, 0), M_PI / 2, 1e-12);
  EXPECT_NEAR(rs::AngleAtVertex(1, 0, 0, 0, 0, 1), 3 * M_PI / 2, 1e-12);
  EXPECT_NEAR(rs::AngleAtVertex(1, 0, 0, 0, 2, 0), 0, 1e-12);
  double px = 5, py = 3, t = -1;
  // Point (5,3) projects onto the segment from x 0 to 10 at (5,0), halfway along, so t becomes
  // 0.5; px and py are overwritten in place.
  EXPECT_TRUE(rs::ProjectPointOnSegment(0, 10, 0, 0, 0, px, py, t));
  EXPECT_DOUBLE_EQ(px, 5);
  EXPECT_DOUBLE_EQ(py, 0);
  EXPECT_DOUBLE_EQ(t, 0.5);
  px = 5, py = 3;
  EXPECT_FALSE(rs::ProjectPointOnSegment(0, 10, 0, 0, 2, px, py, t));
  int wx = -1, wy = 7;
  // Coordinates wrap into 0..size-1: -1 with size 4 becomes 3 and 7 with size 3 becomes 1.
  rs::WrapCoordinates(wx, wy, 4, 3);
  EXPECT_EQ(wx, 3);
  EXPECT_EQ(wy, 1);
}

TEST(Resampling, SwapRBToNearlyTheSameSizeIsAnExactCopy) {
  const int w = 9, h = 7;
  std::vector<std::uint8_t> source(w * h * 3);
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i * 37 % 251);
  // Both the same size and four pixels smaller each way must copy the top-left source pixels
  // exactly, with bytes 0 and 2 of every pixel swapped.
  for (const int shrink : {0, 4}) {
    const int dw = w - shrink, dh = h - shrink;
    std::vector<std::uint8_t> out(dw * dh * 3);
    rs::ResampleImageSwapRB(source.data(), w, h, out.data(), dw, dh);
    for (int k = 0; k < dh; ++k)
      for (int j = 0; j < dw; ++j)
        for (int c = 0; c < 3; ++c)
          ASSERT_EQ(out[(k * dw + j) * 3 + c], source[(k * w + j) * 3 + 2 - c]) << shrink;
  }
}

TEST(Resampling, SameSizeStillBlendsNeighboursAndKeepsFlatColour) {
  const int w = 6, h = 4;
  std::vector<std::uint8_t> flat(w * h * 3, 90), out(w * h * 3);
  rs::ResampleImage(flat.data(), w, h, out.data(), w, h);
  EXPECT_EQ(out, flat);
  std::vector<std::uint8_t> spike(w * h * 3, 0);
  spike[(2 * w + 3) * 3] = 240;
  rs::ResampleImage(spike.data(), w, h, out.data(), w, h);
  EXPECT_EQ(out[(2 * w + 3) * 3], 107);  // 240 x (2/3)^2 from the B-spline's centre weight
  EXPECT_EQ(out[(2 * w + 2) * 3], 27);   // 240 x 2/3 x 1/6
  // A one-pixel picture reads only itself however far the taps wrap.
  const std::uint8_t one[3] = {1, 2, 3};
  std::uint8_t big[5 * 5 * 3];
  rs::ResampleImage(one, 1, 1, big, 5, 5);
  EXPECT_EQ(big[24 * 3 + 2], 3);
}

TEST(Resampling, FadeToWhiteMixesEveryByte) {
  std::uint8_t row[6] = {0, 100, 255, 10, 20, 30};
  // With factor 0.5 every byte moves halfway to 255 and is truncated: 0 gives 127, 100 gives 177
  // and 10 gives 132.
  rs::FadeToWhite(row, 2, 1, 6, 0.5f);
  const std::uint8_t expected[6] = {127, 177, 255, 132, 137, 142};
  EXPECT_TRUE(std::equal(row, row + 6, expected));
}

TEST(Resampling, JpegQualityComesFromTheCompression) {
  const struct {
    float c;
    int quality;
  } cases[] = {{0.0f, 100}, {0.25f, 75}, {0.125f, 88}, {1.0f, 0}, {-0.5f, 100}, {1.5f, 0}};
  // Quality is 100 minus the compression times 100, rounded, so 0.125 gives 87.5 and then 88;
  // compressions below 0 or above 1 act as 0 and 1.
  for (const auto& k : cases) EXPECT_EQ(rs::JpegQualityFromCompression(k.c), k.quality) << k.c;
}

TEST(PlaneGeometry, ShadowVolumeSidesReachAwayFromTheLight) {
  // The edge from (1,2,3) to (4,5,6) gives one quad: its ends in reverse order with w 1, then each
  // end minus the light at (10,20,30) with w 0, a direction pointing away from the light.
  const auto quads = rs::BuildShadowVolumeQuads({{{1, 2, 3}, {4, 5, 6}}}, 10, 20, 30, 1);
  ASSERT_EQ(quads.size(), 1u);
  EXPECT_EQ(quads[0][0], (rs::Vec4{4, 5, 6, 1}));
  EXPECT_EQ(quads[0][1], (rs::Vec4{1, 2, 3, 1}));
  EXPECT_EQ(quads[0][2], (rs::Vec4{-9, -18, -27, 0}));
  EXPECT_EQ(quads[0][3], (rs::Vec4{-6, -15, -24, 0}));
  rs::RoomCycle c{3, 1, 4};
  rs::CloseIndexCycle(c);
  EXPECT_EQ(c, (rs::RoomCycle{3, 1, 4, 3}));
}
