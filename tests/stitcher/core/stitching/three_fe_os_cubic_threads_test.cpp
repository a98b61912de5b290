/*
 * Tests that run the three-shot fisheye, annular and cube stitching threads through RunThread
 * against the fixture's fake libraries, and check the exact calls the fake records, the parameters
 * the run stores in the project and the result's size and angles. ThreadKindsTest writes small
 * single-colour pictures and loads them into a project. Each test sets the fake's hooks before the
 * thread is created and run, and those hooks shape what the libraries answer: pairs found, rows
 * covered, closing yaw, face masks, strip and panorama sizes, and a per-call callback. A run is
 * read back only after RunThread returns, once the thread has freed itself.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/project/CubicStitchingProject.h"
#include "core/project/FEStitchingProject.h"
#include "core/project/OSStitchingProject.h"
#include "core/stitching/OSCubicStitchingThreads.h"
#include "core/stitching/StitchingThreadFactory.h"
#include "core/stitching/ThreeFEStitchingThreads.h"
#include "support/case_names.h"
#include "library_fake.h"
#include "support/project_fixture.h"
#include "thread_runner.h"

using namespace ryn::stitcher;

namespace {

using rtest::FakeLibraries;
using rtest::MatchedPair;
using rtest::RunOutcome;
using rtest::RunThread;

// Builds the text of one expected library call with the same LibraryCall formatting the fake uses,
// so expected and recorded calls compare as plain strings; the two flags are passed through as
// given.
std::string ThreeCall(const std::string& name, std::vector<double> numbers, bool cb = false, bool cancel = false) {
  return rtest::LibraryCall{name, cb, cancel, std::move(numbers)}.Text();
}

// Pair i joins (10 + i, 20 + i) with (150 + i, 21 + i), so every pair of a list is distinct and
// the second points sit 140 px to the right of the first.
std::vector<MatchedPair> ThreePairs(int count) {
  std::vector<MatchedPair> out;
  for (int i = 0; i < count; ++i) out.push_back({10 + i, 20 + i, 150 + i, 21 + i});
  return out;
}

class ThreadKindsTest : public rtest::ProjectTest {
 protected:
  // A uniform picture of one colour, 100x80 and three channels unless sized otherwise; Picture
  // gives the path the project loads.
  std::string Shot(const std::string& name, unsigned char colour, int w = 100, int h = 80) {
    return Picture(name, rtest::Image(w, h, 3, colour));
  }
  // Colours 100, 150 and 200, so the three shots differ. A failed ASSERT only leaves this helper,
  // not the calling test.
  void LoadThree(ThreeFEStitchingProject& project) {
    for (int i = 0; i < 3; ++i) {
      const std::string path = Shot("shot" + std::to_string(i), static_cast<unsigned char>(100 + 50 * i));
      ASSERT_EQ(project.SetImage(path, path, i), 0);
    }
  }
  void PrepareThree(ThreeFEStitchingProject& project) {
    LoadThree(project);
    GiveThreeParameters(project);
  }
  // Circle, control points, orientations 0, 120, 240 and a 190° lens.
  void GiveThreeParameters(ThreeFEStitchingProject& project) {
    project.SetCircle(50, 40, 35);
    const MatchPoint p[3] = {{1, 2}, {3, 4}, {5, 6}};
    // The same three points stand for all six control point lists.
    project.SetControlPoints(p, 3, p, 3, p, 3, p, 3, p, 3, p, 3);
    project.SetImageParameters(0, 0, 0, 0);
    project.SetImageParameters(1, 120, 0, 0);
    project.SetImageParameters(2, 240, 0, 0);
    project.SetFisheyeFOV(190);
  }

  FakeLibraries fake_;
};

// ---- three shots ----

TEST_F(ThreadKindsTest, ThreeShotRunFromAnEmptyProjectCallsTheLibrariesInOrder) {
  ThreeFEStitchingProject project(false);
  LoadThree(project);
  // The hook gets the index of the matching call: 12, 3 and 5 pairs for the three overlaps.
  fake_.pairs = [](int call) { return ThreePairs(call == 0 ? 12 : call == 1 ? 3 : 5); };
  const RunOutcome run = RunThread(CreateStitchingThread(&project, StitchStepCreate));

  // A run from an empty project first detects the circle and asks for the unwrap size with a 180
  // degree lens.
  std::vector<std::string> expected = {ThreeCall("detectCircle", {100, 80, 300, 300, 0}, true, true),
                                       ThreeCall("unwrapFE size", {180, 0, 0, 0, 0})};
  // The first overlap's 12 pairs are stored as 10, and the other two overlaps keep 3 and 5.
  const int stored[3] = {10, 3, 5};
  // Each overlap unwraps both shots, matches them, and maps the kept points back onto each photo.
  for (int k = 0; k < 3; ++k)
    for (const std::string& s :
         {ThreeCall("unwrapFE", {180, 0, 0, 0, 1}), ThreeCall("unwrapFE", {180, 0, 0, 0, 1}),
          ThreeCall("matchesOneSense", {0, 180, 180, 1}), ThreeCall("panoToPhotoPoints", {180, 0, 0, 0, double(stored[k])}),
          ThreeCall("panoToPhotoPoints", {180, 0, 0, 0, double(stored[k])})})
      expected.push_back(s);
  // The search gets the three stored counts, and the lens it finds is 190 degrees.
  expected.push_back(ThreeCall("getBestParameters3FE", {10, 3, 5, 0, 185}, true, true));
  // The size is asked again with the found 190 degree lens before blending.
  expected.push_back(ThreeCall("unwrapFE size", {190, 0, 0, 0, 0}));
  // One layer per shot and the first once more a turn further on, into a
  // panorama 360 + 190 degrees wide.
  for (double yaw : {0, 120, 240, 360}) expected.push_back(ThreeCall("blendOSFE", {yaw, 550, 180, 0, 180, 1}, true, true));
  EXPECT_EQ(fake_.Texts(), expected);

  MatchPointList l[6];
  ASSERT_TRUE(project.GetControlPoints(&l[0], &l[1], &l[2], &l[3], &l[4], &l[5]));
  // Each overlap fills two lists, one per shot, so lists 0 and 1 hold the same 10 points.
  EXPECT_EQ(l[0].size(), 10u);
  EXPECT_EQ(l[1].size(), 10u);
  EXPECT_EQ(l[2].size(), 3u);
  EXPECT_EQ(l[5].size(), 5u);
  // The first list holds the points on the left shot, from (x2, y2): 150 is
  // 60 px right of the 180 px crop's centre, 60 degrees.
  EXPECT_DOUBLE_EQ(l[0][0].x, 60 + 1000);
  // The right shot's x of 10 lies 80 px left of the crop's centre at 90, which gives -80 degrees.
  EXPECT_DOUBLE_EQ(l[1][0].x, -80 + 1000);

  EXPECT_EQ(run.finishes, 1);
  ASSERT_TRUE(run.hadResult);
  // Blended from pole to pole, the result is one turn of 360 columns by 180 rows.
  EXPECT_EQ(run.width, 360);
  EXPECT_EQ(run.height, 180);
  EXPECT_EQ(run.vfov, 180);
  // Covered from pole to pole: the band's centre is the horizon.
  EXPECT_EQ(run.pitch, 0);
  Orientation third{};
  ASSERT_TRUE(project.GetImageParameters(2, &third));
  EXPECT_EQ(third.yaw, 240);
}

// The second overlap gets 2 pairs, so matching stops after its call and no control points are
// stored.
TEST_F(ThreadKindsTest, ThreeShotMatchingStopsAtAnOverlapWithFewerThanThreePairs) {
  ThreeFEStitchingProject project(false);
  LoadThree(project);
  project.SetCircle(50, 40, 35);
  fake_.pairs = [](int call) { return ThreePairs(call == 1 ? 2 : 12); };
  const RunOutcome run = RunThread(CreateStitchingThread(&project, StitchStepCreate));
  EXPECT_EQ(fake_.matchCalls, 2);
  EXPECT_EQ(fake_.Names().back(), "matchesOneSense");
  EXPECT_FALSE(project.HasControlPoints());
  EXPECT_EQ(run.finishes, 1);
  EXPECT_FALSE(run.cancelled);
  EXPECT_FALSE(run.hadResult);
}

// With both values of the constructor flag, a project that has every parameter but no pictures
// ends once, uncancelled, with an error text and no result.
TEST_F(ThreadKindsTest, ThreeShotPanoramaWithoutAnyShotEndsWithoutResult) {
  // Everything but the shots: the layers have no picture to blend.
  for (bool raynox : {false, true}) {
    ThreeFEStitchingProject project(raynox);
    GiveThreeParameters(project);
    project.SetLoopClosingYaw(360);
    const RunOutcome run = RunThread(CreateStitchingThread(&project, StitchStepCreate));
    EXPECT_EQ(run.finishes, 1) << raynox;
    EXPECT_FALSE(run.cancelled) << raynox;
    EXPECT_FALSE(run.hadResult) << raynox;
    EXPECT_FALSE(run.errorText.empty()) << raynox;
  }
}

// One band case gives the rows each blend reports as covered, with the height, vertical field and
// pitch the trimmed result must have.
struct BandCase {
  const char* what;
  std::vector<std::pair<int, int>> rowsPerLayer;  // covered rows of each blend
  int height;
  double vfov, pitch;
};

class ThreeShotBandTest : public ThreadKindsTest, public ::testing::WithParamInterface<BandCase> {};

// The hook cycles through the case's row ranges by call index, so with two ranges the layers
// alternate between them.
TEST_P(ThreeShotBandTest, RowsAreTrimmedToOneCoveredBand) {
  const BandCase& c = GetParam();
  ThreeFEStitchingProject project(false);
  PrepareThree(project);
  fake_.blendRows = [&](int call) { return c.rowsPerLayer[call % c.rowsPerLayer.size()]; };
  const RunOutcome run = RunThread(CreateStitchingThread(&project, StitchStepCreate));
  ASSERT_TRUE(run.hadResult) << c.what;
  EXPECT_EQ(run.width, 360) << c.what;
  EXPECT_EQ(run.height, c.height) << c.what;
  EXPECT_DOUBLE_EQ(run.vfov, c.vfov) << c.what;
  EXPECT_DOUBLE_EQ(run.pitch, c.pitch) << c.what;
}

// For the other single bands: zenith (90 - 0) * 90 / 90 - 45 = 45, and nadir (90 - 45) * 135 / 135
// - 67.5 = -22.5.
INSTANTIATE_TEST_SUITE_P(Coverage, ThreeShotBandTest,
                         ::testing::Values(
                             // Rows 20 to 119: 100 rows of 180 over 360 columns, centre 70 rows
                             // above the bottom half: (90 - 20) * 100 / 100 - 50.
                             BandCase{"one band", {{20, 120}}, 100, 100, 20},
                             BandCase{"touching the zenith", {{0, 90}}, 90, 90, 45},
                             BandCase{"touching the nadir", {{45, 180}}, 135, 135, -22.5},
                             // Two runs of rows: the end is found before the start; all rows stay.
                             BandCase{"ends before it starts", {{0, 30}, {0, 30}, {100, 180}, {100, 180}}, 180, 180, 0},
                             BandCase{"two bands", {{10, 30}, {60, 80}}, 180, 180, 0}),
                         [](const auto& info) {
                           // The case's text becomes its test name through CaseName.
                           const auto& c = info.param;
                           return rtest::CaseName(c.what);
                         });

// The converter flag, 4 pairs per overlap, and a fake closing yaw of 350 instead of a full 360.
TEST_F(ThreadKindsTest, ConverterThreeShotsSearchAsARowAndMapTheClosingSpanOntoOneTurn) {
  ThreeFEStitchingProject project(true);
  LoadThree(project);
  project.SetCircle(50, 40, 35);
  fake_.pairs = [](int) { return ThreePairs(4); };
  fake_.closingYaw = 350;
  const RunOutcome run = RunThread(CreateStitchingThread(&project, StitchStepCreate));

  std::vector<std::string> names = fake_.Names();
  ASSERT_GE(names.size(), 2u);
  // The matching unwraps use the plain model; only the size query does not.
  EXPECT_EQ(names[0], "unwrapFER size");
  EXPECT_EQ(names[1], "unwrapFE");
  const auto search = std::find(names.begin(), names.end(), "getBestParametersFEROneSense");
  ASSERT_NE(search, names.end());
  EXPECT_EQ(fake_.calls[search - names.begin()].Text(),
            ThreeCall("getBestParametersFEROneSense", {3, 1, 0, 185, 4, 4, 4}, true, true));
  const std::vector<std::string> tail(search + 1, names.end());
  // After the search, one size query and four blends: three shots and the first again.
  EXPECT_EQ(tail, (std::vector<std::string>{"unwrapFER size", "blendOSFER", "blendOSFER", "blendOSFER", "blendOSFER"}));
  // The last blend puts the first shot at the closing yaw, not at 360.
  EXPECT_EQ(fake_.calls.back().numbers[0], 350);  // the first shot again at the closing yaw

  double closing = 0;
  ASSERT_TRUE(project.GetLoopClosingYaw(&closing));
  EXPECT_EQ(closing, 350);
  // 540 columns for 350 + 190 degrees; the closing span's 350 columns
  // become the width, half of it the height.
  ASSERT_TRUE(run.hadResult);
  EXPECT_EQ(run.width, 350);
  EXPECT_EQ(run.height, 175);
  EXPECT_EQ(run.hfov, 360);
  EXPECT_EQ(run.vfov, 180);
}

// ---- annular ----

TEST_F(ThreadKindsTest, AnnularRunDetectsTheRingUnwrapsAndCrops) {
  // Optic type 3, whose pitch is 14 in the OpticPitch table below.
  OSStitchingProject project(3);
  const std::string path = Shot("ring", 77);
  ASSERT_EQ(project.SetImage(path, path, 0), 0);
  const RunOutcome run = RunThread(CreateStitchingThread(&project, StitchStepCreate));
  // The ring is detected, sized, unwrapped, and then cropped vertically on the 360x100 strip.
  EXPECT_EQ(fake_.Texts(),
            (std::vector<std::string>{
                ThreeCall("detectCircle", {100, 80, 300, 300, 0}, true, true), ThreeCall("unwrap size", {3, 50, 40, 35, 0}),
                ThreeCall("unwrap", {3, 50, 40, 35, 0}, true, true), ThreeCall("getVerticalCrop", {3, 360, 100, 1})}));
  double d[4];
  ASSERT_TRUE(project.GetDonut(&d[0], &d[1], &d[2], &d[3]));
  // The fourth donut value stays 0 after the run.
  EXPECT_EQ(d[3], 0);
  ASSERT_TRUE(run.hadResult);
  EXPECT_EQ(run.width, 360);
  EXPECT_EQ(run.height, 100);
  EXPECT_EQ(run.hfov, 360);
  EXPECT_EQ(run.vfov, 100);
  // The strip is pitched by the optic's own value.
  EXPECT_EQ(run.pitch, 14.0);
  double top, bottom;
  project.GetCrop(&top, &bottom, nullptr, nullptr);
  EXPECT_DOUBLE_EQ(top, 0.1);
  EXPECT_DOUBLE_EQ(bottom, 0.8);
  // The last report repeats 100, once for the finished unwrap and once for the end of the run.
  EXPECT_EQ(run.Percents("Creating panorama"), (std::vector<int>{0, 50, 100, 100}));
}

TEST_F(ThreadKindsTest, AnnularMirrorsTurnTheStripPitchAndCrop) {
  OSStitchingProject project(3);
  const std::string path = Shot("ring", 77);
  ASSERT_EQ(project.SetImage(path, path, 0), 0);
  project.SetDonut(50, 40, 35, 0);
  project.ToggleFlipHorizontal();
  project.ToggleFlipVertical();
  // An odd strip width of 361 keeps a middle column that a horizontal flip leaves in place.
  fake_.stripW = 361;
  const RunOutcome run = RunThread(CreateStitchingThread(&project, StitchStepCreate));
  ASSERT_TRUE(run.hadResult);
  auto pixel = [&](int x, int y) { return &run.result[(size_t(y) * run.width + x) * 3]; };
  // The fake writes the column into the first byte and the row into the second.
  EXPECT_EQ(pixel(180, 0)[0], 180);  // the middle column of an odd width stays
  // Column 360 stored in one byte reads 104, and after the horizontal flip it lands at column 0.
  EXPECT_EQ(pixel(0, 0)[0], static_cast<unsigned char>(360));
  EXPECT_EQ(pixel(360, 0)[0], 0);
  // After the vertical flip, the strip's last row of 99 is on top.
  EXPECT_EQ(pixel(0, 0)[1], 99);
  EXPECT_EQ(pixel(0, 99)[1], 0);
  // The vertical flip negates the optic's pitch of 14.
  EXPECT_EQ(run.pitch, -14.0);
  double top, bottom;
  project.GetCrop(&top, &bottom, nullptr, nullptr);
  // The crop is mirrored: top becomes 1 - 0.8 and bottom becomes 1 - 0.1.
  EXPECT_DOUBLE_EQ(top, 0.2);
  EXPECT_DOUBLE_EQ(bottom, 0.9);
}

TEST(OpticPitch, FollowsTheOpticType) {
  // Pitches for optic types 0 to 5, in order.
  const double expected[] = {-22.0, -22.5, -15.0, 14.0, -35.0, -26.5};
  for (int kind = 0; kind < 6; ++kind) EXPECT_EQ(OSStitchingThread::OpticPitch(kind), expected[kind]) << kind;
}

// ---- cube ----

class CubeThreadTest : public ThreadKindsTest {
 protected:
  // Loads the given faces, all six by default, each a 16x16 picture in its own colour.
  void LoadFaces(CubicStitchingProject& project, std::vector<int> faces = {0, 1, 2, 3, 4, 5}) {
    for (int f : faces) {
      const std::string path = Shot("face" + std::to_string(f), Colour(f), 16, 16);
      ASSERT_EQ(project.SetImage(path, path, f), 0);
    }
  }
  // Faces 0 to 5 get 10, 50, 90, 130, 170 and 210.
  static unsigned char Colour(int face) { return static_cast<unsigned char>(10 + 40 * face); }
};

TEST_F(CubeThreadTest, EachFaceIsProjectedAndMergedIntoTheWholeFrame) {
  CubicStitchingProject project;
  LoadFaces(project);
  // The crop set beforehand is replaced by the whole frame, 0 to 1, once the run is over.
  project.SetCrop(0.2, 0.8, 0, 1);
  const RunOutcome run = RunThread(CreateStitchingThread(&project, StitchStepCreate));
  // One size query with a 90 degree face, then one unwrap per face in order.
  std::vector<std::string> expected = {ThreeCall("unwrapCubic size", {90, 0})};
  for (int f = 0; f < 6; ++f) expected.push_back(ThreeCall("unwrapCubic", {90, double(f)}, true, true));
  EXPECT_EQ(fake_.Texts(), expected);
  ASSERT_TRUE(run.hadResult);
  EXPECT_EQ(run.width, 8);
  EXPECT_EQ(run.height, 4);
  EXPECT_EQ(run.hfov, 360);
  EXPECT_EQ(run.vfov, 180);
  // Pixel i is covered by face i mod 6 alone: it shows that face.
  for (int i = 0; i < 32; ++i) EXPECT_EQ(run.result[i * 3], Colour(i % 6)) << i;
  double top, bottom;
  project.GetCrop(&top, &bottom, nullptr, nullptr);
  EXPECT_EQ(top, 0);
  EXPECT_EQ(bottom, 1);
  // Each face fills its sixth of the percentages.
  EXPECT_EQ(run.Percents("Creating panorama"),
            (std::vector<int>{0, 8, 16, 24, 33, 41, 50, 58, 66, 74, 83, 91, 100, 100}));
}

TEST_F(CubeThreadTest, PixelsOfTwoFacesHoldTheirMean) {
  CubicStitchingProject project;
  LoadFaces(project);
  // Only pixel 0 is covered, and only by faces 0, 1 and 2; every other pixel gets no face.
  fake_.faceMask = [](int face, int pixel) { return static_cast<unsigned char>(pixel == 0 && face < 3 ? 255 : 0); };
  const RunOutcome run = RunThread(CreateStitchingThread(&project, StitchStepCreate));
  ASSERT_TRUE(run.hadResult);
  // Face 0 and 1 at equal weights, then face 2 at equal weights with that.
  const int two = (Colour(0) * 512 + Colour(1) * 512) >> 10;
  EXPECT_EQ(run.result[0], (two * 512 + Colour(2) * 512) >> 10);
  // A pixel no face covers stays 0.
  EXPECT_EQ(run.result[3], 0);
}

TEST_F(CubeThreadTest, AMissingFaceStaysBlack) {
  CubicStitchingProject project;
  // Face 2 is left out, so it gets no unwrap call and the pixels it would cover stay black.
  LoadFaces(project, {0, 1, 3, 4, 5});
  const RunOutcome run = RunThread(CreateStitchingThread(&project, StitchStepCreate));
  for (const auto& call : fake_.calls) EXPECT_NE(call.Text(), ThreeCall("unwrapCubic", {90, 2}, true, true));
  ASSERT_TRUE(run.hadResult);
  EXPECT_EQ(run.result[2 * 3], 0);
  EXPECT_EQ(run.result[3 * 3], Colour(3));
}

TEST_F(CubeThreadTest, ACancelledRunStillSetsTheWholeFrameCrop) {
  CubicStitchingProject project;
  LoadFaces(project);
  project.SetCrop(0.2, 0.8, 0, 1);
  StitchingThread* thread = CreateStitchingThread(&project, StitchStepCreate);
  // Cancels from inside face 2's unwrap, which is before the run could finish.
  fake_.onCall = [&](const rtest::LibraryCall& call) {
    if (call.Text() == ThreeCall("unwrapCubic", {90, 2}, true, true)) thread->Terminate();
  };
  const RunOutcome run = RunThread(thread);
  EXPECT_TRUE(run.cancelled);
  EXPECT_FALSE(run.hadResult);
  // The size query and the unwraps of faces 0, 1 and 2 are recorded, and nothing after them.
  EXPECT_EQ(fake_.calls.size(), 4u);
  double top, bottom;
  project.GetCrop(&top, &bottom, nullptr, nullptr);
  // The whole-frame crop is set even though the run was cancelled.
  EXPECT_EQ(top, 0);
  EXPECT_EQ(bottom, 1);
}

// With no face, the run ends once without calling any library.
TEST_F(CubeThreadTest, NoFaceAtAllEndsWithoutResult) {
  CubicStitchingProject project;
  const RunOutcome run = RunThread(CreateStitchingThread(&project, StitchStepCreate));
  EXPECT_TRUE(fake_.calls.empty());
  EXPECT_EQ(run.finishes, 1);
  EXPECT_FALSE(run.hadResult);
}

}  // namespace

TEST_F(ThreadKindsTest, ThreeShotFullSphereKeepsOneTurnOfTheUnwrapsColumns) {
  // 1000 columns a turn and a 190-degree lens: the layers' 550 degrees are
  // 1527.8 columns, kept as 1527, which holds 999.5 columns a turn. The turn
  // cut out is still the unwrap's 1000 columns, so a sphere covered from pole
  // to pole is twice as wide as high and 180 degrees tall.
  ThreeFEStitchingProject project(false);
  PrepareThree(project);
  // A fake panorama of 1000 by 500 columns and rows a turn, which gives the worked numbers above.
  fake_.panoW = 1000;
  fake_.panoH = 500;
  const RunOutcome run = RunThread(CreateStitchingThread(&project, StitchStepCreate));
  ASSERT_TRUE(run.hadResult);
  EXPECT_EQ(run.width, 1000);
  EXPECT_EQ(run.height, 500);
  EXPECT_DOUBLE_EQ(run.hfov, 360);
  EXPECT_DOUBLE_EQ(run.vfov, 180);
  EXPECT_DOUBLE_EQ(run.pitch, 0);
}
