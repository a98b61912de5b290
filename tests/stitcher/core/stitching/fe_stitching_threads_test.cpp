#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/project/FEStitchingProject.h"
#include "core/stitching/FEStitchingThreads.h"
#include "core/stitching/StitchingThreadFactory.h"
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

const std::string kCircleText = "Detecting crop circle";
const std::string kParametersText = "Detecting pictures parameters";
const std::string kPanoramaText = "Creating panorama";

std::string FeCall(const char* name, std::vector<double> numbers, bool cb = false, bool cancel = false) {
  return rtest::LibraryCall{name, cb, cancel, std::move(numbers)}.Text();
}

// Three pairs right of the first shot's axis and three left of it, in the
// 180 x 180 matching crops the fake's 360 x 180 unwraps give.
std::vector<MatchedPair> SixPairs(int) {
  return {{100, 10, 20, 11}, {120, 30, 40, 31}, {140, 50, 60, 51},
          {10, 70, 150, 71}, {30, 90, 160, 91}, {50, 110, 170, 111}};
}

class FEThreadTest : public rtest::ProjectTest {
 protected:
  // Shots of one colour each, so a panorama pixel tells which shot it shows.
  void LoadShots(FEStitchingProject& project) {
    for (int i = 0; i < project.GetShotCount(); ++i) {
      const std::string path = Picture("shot" + std::to_string(i), rtest::Image(100, 80, 3, Colour(i)));
      ASSERT_EQ(project.SetImage(path, path, i), 0);
    }
  }
  static unsigned char Colour(int shot) { return static_cast<unsigned char>(100 + 100 * shot); }

  // A two-shot project with circle, control points, orientations (yaw 0 and
  // `yaw1`) and field of view: ready for the panorama.
  void PrepareTwo(double fov, double yaw1, bool colourCorrection) {
    LoadShots(two_);
    two_.SetCircle(50, 40, 35);
    const MatchPoint p[3] = {{1, 2}, {3, 4}, {5, 6}};
    two_.SetControlPoints(p, 3, p, 3, p, 3, p, 3);
    two_.SetImageParameters(0, 0, 0, 0);
    two_.SetImageParameters(1, yaw1, 0, 0);
    two_.SetFisheyeFOV(fov);
    two_.SetAutoColorCorrection(colourCorrection);
  }

  RunOutcome RunTwo(std::function<void(StitchingThread*, const std::string&, int)> onProgress = {}) {
    return RunThread(CreateStitchingThread(&two_, StitchStepCreate), std::move(onProgress));
  }

  static unsigned char Blue(const RunOutcome& run, int x, int y) {
    return run.result[(static_cast<size_t>(y) * run.width + x) * 3];
  }

  FakeLibraries fake_;
  TwoFEStitchingProject two_;
};

// ---- two shots ----

TEST_F(FEThreadTest, TwoShotRunFromAnEmptyProjectCallsTheLibrariesInOrder) {
  LoadShots(two_);
  ASSERT_TRUE(two_.GetAutoColorCorrection());
  fake_.pairs = SixPairs;
  // The eighth pass (roll -1.5) scores best.
  fake_.score = [](int call) { return 1.0 + std::abs(call - 7); };
  const RunOutcome run = RunTwo();

  std::vector<std::string> expected = {FeCall("detectCircle", {100, 80, 300, 300, 0}, true, true)};
  for (int k = 0; k <= 20; ++k) {
    const double roll = -5 + 0.5 * k;
    for (const std::string& s :
         {FeCall("unwrapFE size", {180, 0, 0, 0, 0}), FeCall("unwrapFE", {180, 0, 0, 0, 1}),
          FeCall("unwrapFE", {180, 0, 0, roll, 1}), FeCall("matches", {180, 180, 1}),
          FeCall("panoToPhotoPoints", {180, 0, 0, 0, 3}), FeCall("panoToPhotoPoints", {180, 0, 0, 0, 3}),
          FeCall("panoToPhotoPoints", {180, 0, 0, roll, 3}), FeCall("panoToPhotoPoints", {180, 0, 0, roll, 3}),
          FeCall("getBestParameters2FE", {3, 3, 0, 185, 1, 1})})
      expected.push_back(s);
  }
  const double fov = 190 + 7;
  for (const std::string& s :
       {FeCall("unwrapFE size", {fov, 0, 0, 0, 0}), FeCall("unwrapFE", {fov, 0, 0, 0, 1}, true, true),
        FeCall("unwrapFE", {fov, 180, 0, 0, 1}, true, true), FeCall("seamCorrection", {360, 180}, true, true)})
    expected.push_back(s);
  EXPECT_EQ(fake_.Texts(), expected);

  EXPECT_EQ(run.finishes, 1);
  EXPECT_FALSE(run.cancelled);
  EXPECT_TRUE(run.freed);
  EXPECT_TRUE(run.windowThreadOnly);
  ASSERT_TRUE(run.hadResult);
  EXPECT_EQ(run.width, 360);
  EXPECT_EQ(run.height, 180);
  // The result changes hands whole: its size travels with it and the thread
  // keeps nothing.
  EXPECT_EQ(run.takenWidth, 360);
  EXPECT_EQ(run.takenHeight, 180);
  EXPECT_EQ(run.result.size(), 360u * 180u * 3u);
  EXPECT_FALSE(run.keptAfterTake);
  EXPECT_EQ(run.hfov, 360);
  EXPECT_EQ(run.vfov, 180);
  EXPECT_EQ(run.pitch, 0);

  // The best pass's pairs, orientation and field of view stay in the project.
  double circle[3], found = 0;
  ASSERT_TRUE(two_.GetCircle(&circle[0], &circle[1], &circle[2]));
  EXPECT_EQ(circle[2], 35);
  ASSERT_TRUE(two_.GetFisheyeFOV(&found));
  EXPECT_EQ(found, fov);
  Orientation second{};
  ASSERT_TRUE(two_.GetImageParameters(1, &second));
  EXPECT_EQ(second.yaw, 180);
  MatchPointList right1, right2, left1, left2;
  ASSERT_TRUE(two_.GetControlPoints(&right1, &right2, &left1, &left2));
  ASSERT_EQ(right1.size(), 3u);
  ASSERT_EQ(left1.size(), 3u);
  // (100 - 90) * 180 / 180 degrees, shifted by the fake's point mapping.
  EXPECT_DOUBLE_EQ(right1[0].x, 10 + 1000);
  EXPECT_DOUBLE_EQ(right2[0].x, -70 + 1000);
  EXPECT_DOUBLE_EQ(left1[0].x, 60 + 1000);  // the second shot's point of a left pair
  EXPECT_DOUBLE_EQ(left2[0].y, 20 + 1000);  // (90 - 70) on the first shot

  // The result went to the project's result file, and a crop was found.
  unsigned char* stored = nullptr;
  int w = 0, h = 0;
  double a, b, c;
  ASSERT_TRUE(two_.LoadResult(stored, w, h, a, b, c));
  EXPECT_EQ(std::vector<unsigned char>(stored, stored + size_t(w) * h * 3), run.result);
  delete[] stored;
  EXPECT_TRUE(two_.HasCrop());
}

TEST_F(FEThreadTest, TwoShotSearchReportsFourStepsPerRoll) {
  LoadShots(two_);
  two_.SetCircle(50, 40, 35);
  fake_.pairs = SixPairs;
  const RunOutcome run = RunThread(CreateStitchingThread(&two_, 0));
  std::vector<int> expected = {0};
  for (int k = 0; k <= 20; ++k)
    for (int step = 1; step <= 4; ++step) expected.push_back((100 * k + 25 * step) / 21);
  expected.push_back(100);
  EXPECT_EQ(run.Percents(kParametersText), expected);
  // Without the create step the run ends after the parameters.
  EXPECT_FALSE(run.hadResult);
  EXPECT_EQ(fake_.Names().back(), "getBestParameters2FE");
}

TEST_F(FEThreadTest, TwoShotsWithoutEnoughPairsOnEachSideEndWithoutParameters) {
  LoadShots(two_);
  two_.SetCircle(50, 40, 35);
  // Two pairs right of the axis in every pass: never more than 2 on that side.
  fake_.pairs = [](int) {
    return std::vector<MatchedPair>{{100, 1, 1, 1}, {120, 1, 1, 1}, {10, 1, 1, 1}, {20, 1, 1, 1}, {30, 1, 1, 1}};
  };
  const RunOutcome run = RunTwo();
  EXPECT_EQ(run.finishes, 1);
  EXPECT_FALSE(run.cancelled);
  EXPECT_FALSE(run.hadResult);
  EXPECT_EQ(fake_.matchCalls, 21);
  EXPECT_EQ(fake_.searchCalls, 0);
  EXPECT_FALSE(two_.HasControlPoints());
  EXPECT_FALSE(two_.HasAllImageParameters());
  EXPECT_EQ(fake_.Names().back(), "panoToPhotoPoints");
}

TEST_F(FEThreadTest, ControlPointsGoToTheSearchWithProgressAndCancel) {
  PrepareTwo(190, 180, false);
  two_.ClearImageParameters();
  const RunOutcome run = RunTwo();
  ASSERT_FALSE(fake_.calls.empty());
  EXPECT_EQ(fake_.calls[0].Text(), FeCall("getBestParameters2FE", {3, 3, 0, 185, 1, 1}, true, true));
  EXPECT_EQ(run.Percents(kParametersText), (std::vector<int>{0, 50, 100}));
  EXPECT_TRUE(run.hadResult);
  double fov = 0;
  two_.GetFisheyeFOV(&fov);
  EXPECT_EQ(fov, 190);
}

TEST_F(FEThreadTest, TwoShotPanoramaFeathersThreeDegreesInTheMiddleOfEachOverlap) {
  // 190° shots back to back overlap 10° on each side; one panorama column
  // per degree puts the ramps at offsets 3..5 and 183..185 of the second
  // shot's run of 190 columns starting at column 265.
  PrepareTwo(190, 180, false);
  const RunOutcome run = RunTwo();
  ASSERT_TRUE(run.hadResult);
  struct Expect {
    int column;
    int blue;
  };
  for (const Expect& e : std::vector<Expect>{{264, 100},
                                             {267, 100},
                                             {268, 100},
                                             {269, 133},
                                             {270, 166},
                                             {271, 200},
                                             {0, 200},
                                             {88, 200},
                                             {89, 166},
                                             {90, 133},
                                             {91, 100},
                                             {180, 100}})
    EXPECT_EQ(Blue(run, e.column, 90), e.blue) << "column " << e.column;
  EXPECT_EQ(fake_.seamStepsRun, 0);
}

TEST_F(FEThreadTest, NarrowOverlapsRampOverTheirWholeWidth) {
  // 182° shots overlap 2°: the ramps are the overlaps themselves.
  PrepareTwo(182, 180, false);
  const RunOutcome run = RunTwo();
  ASSERT_TRUE(run.hadResult);
  EXPECT_EQ(Blue(run, 268, 5), 100);
  EXPECT_EQ(Blue(run, 269, 5), 100);
  EXPECT_EQ(Blue(run, 270, 5), 150);
  EXPECT_EQ(Blue(run, 271, 5), 200);
  EXPECT_EQ(Blue(run, 88, 5), 200);
  EXPECT_EQ(Blue(run, 89, 5), 200);
  EXPECT_EQ(Blue(run, 90, 5), 150);
  EXPECT_EQ(Blue(run, 91, 5), 100);
}

TEST_F(FEThreadTest, TwoShotPanoramaProgressWithAndWithoutSeamCorrection) {
  PrepareTwo(190, 180, false);
  RunOutcome run = RunTwo();
  std::vector<int> shown = run.Percents(kPanoramaText);
  ASSERT_GE(shown.size(), 6u);
  EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + 6), (std::vector<int>{0, 12, 25, 37, 50, 50}));
  EXPECT_EQ(shown.back(), 100);
  // Every blended row reports, two shots of 180 rows.
  EXPECT_EQ(shown.size(), 1u + 4 + 2 * 180 + 1);

  fake_.calls.clear();
  PrepareTwo(190, 180, true);
  run = RunTwo();
  shown = run.Percents(kPanoramaText);
  std::vector<int> expected = {0, 2, 5, 7, 10};
  for (int step = 1; step <= 15; ++step) expected.push_back(10 + 70 * (step * 100 / 15) / 100);
  ASSERT_GE(shown.size(), expected.size());
  EXPECT_EQ(std::vector<int>(shown.begin(), shown.begin() + expected.size()), expected);
}

TEST_F(FEThreadTest, TopAndBottomCropSnapToTheFrameWithinAHundredth) {
  // Coverage from row 1 to the last of 180: within a hundredth of either edge.
  PrepareTwo(190, 180, false);
  fake_.firstCoveredRow = 1;
  RunTwo();
  double top, bottom, left, right;
  ASSERT_TRUE(two_.GetCrop(&top, &bottom, &left, &right));
  EXPECT_EQ(top, 0);
  EXPECT_EQ(bottom, 1);

  // Rows 20 to 159: kept as found.
  PrepareTwo(190, 180, false);
  fake_.firstCoveredRow = 20;
  fake_.endCoveredRow = 160;
  RunTwo();
  ASSERT_TRUE(two_.GetCrop(&top, &bottom, &left, &right));
  EXPECT_DOUBLE_EQ(top, 20 / 180.0);
  EXPECT_DOUBLE_EQ(bottom, 159 / 180.0);
}

TEST_F(FEThreadTest, ACropAlreadySetIsKept) {
  PrepareTwo(190, 180, false);
  two_.SetCrop(0.2, 0.7, 0, 1);
  RunTwo();
  double top, bottom;
  ASSERT_TRUE(two_.GetCrop(&top, &bottom, nullptr, nullptr));
  EXPECT_EQ(top, 0.2);
  EXPECT_EQ(bottom, 0.7);
}

// ---- cancel ----

TEST_F(FEThreadTest, CancelDuringAnUnwrapEndsOnceAsCancelledWithoutResult) {
  PrepareTwo(190, 180, true);
  two_.ClearCrop();
  const RunOutcome run = RunTwo([](StitchingThread* thread, const std::string& text, int percent) {
    if (text == kPanoramaText && percent >= 2) thread->Terminate();
  });
  EXPECT_EQ(run.finishes, 1);
  EXPECT_TRUE(run.cancelled);
  EXPECT_FALSE(run.hadResult);
  EXPECT_TRUE(run.freed);
  // The first layer's unwrap stopped at its next row; nothing followed it.
  EXPECT_EQ(fake_.Names().back(), "unwrapFE");
  EXPECT_EQ(fake_.calls.size(), 2u);
  unsigned char* stored = nullptr;
  int w, h;
  double a, b, c;
  EXPECT_FALSE(two_.LoadResult(stored, w, h, a, b, c));
  EXPECT_FALSE(two_.HasCrop());
}

TEST_F(FEThreadTest, CancelReachesSeamCorrectionAtItsNextStep) {
  PrepareTwo(190, 180, true);
  int cancelledAtStep = 0;
  const RunOutcome run = RunTwo([&](StitchingThread* thread, const std::string& text, int percent) {
    // Step 3 of 15 shows 10 + 70 * 20 / 100.
    if (text == kPanoramaText && percent == 24 && !cancelledAtStep) {
      cancelledAtStep = 3;
      thread->Terminate();
    }
  });
  EXPECT_EQ(cancelledAtStep, 3);
  EXPECT_EQ(fake_.seamStepsRun, 4);
  EXPECT_TRUE(run.cancelled);
  EXPECT_FALSE(run.hadResult);
}

TEST_F(FEThreadTest, CancelBetweenRollsStopsTheSearch) {
  LoadShots(two_);
  two_.SetCircle(50, 40, 35);
  fake_.pairs = SixPairs;
  const RunOutcome run = RunTwo([](StitchingThread* thread, const std::string& text, int percent) {
    // 19 first shows at the end of the fourth roll.
    if (text == kParametersText && percent == 19) thread->Terminate();
  });
  EXPECT_EQ(fake_.matchCalls, 4);
  EXPECT_EQ(fake_.Names().back(), "getBestParameters2FE");
  EXPECT_EQ(run.finishes, 1);
  EXPECT_TRUE(run.cancelled);
}

// ---- one shot ----

struct OneShotCase {
  bool raynox;
  double fov;
  int panoW, panoH;
  int width, height;
  double vfov;
};

class OneFEThreadTest : public FEThreadTest, public ::testing::WithParamInterface<OneShotCase> {};

TEST_P(OneFEThreadTest, ResultIsTheCentredWindowOfTheLensFieldOfView) {
  const OneShotCase& c = GetParam();
  OneFEStitchingProject one(c.raynox);
  LoadShots(one);
  one.SetCircle(50, 40, 35);
  one.SetFisheyeFOV(c.fov);
  fake_.panoW = c.panoW;
  fake_.panoH = c.panoH;
  const RunOutcome run = RunThread(CreateStitchingThread(&one, StitchStepCreate));

  const char* unwrap = c.raynox ? "unwrapFER" : "unwrapFE";
  EXPECT_EQ(fake_.Texts(),
            (std::vector<std::string>{FeCall((std::string(unwrap) + " size").c_str(), {c.fov, 0, 0, 0, 0}, true, true),
                                      FeCall(unwrap, {c.fov, 0, 0, 0, 0}, true, true)}));
  ASSERT_TRUE(run.hadResult);
  EXPECT_EQ(run.width, c.width);
  EXPECT_EQ(run.height, c.height);
  EXPECT_EQ(run.hfov, c.fov);
  EXPECT_DOUBLE_EQ(run.vfov, c.vfov);
  EXPECT_EQ(run.pitch, 0);
  // The fake writes the panorama column and row into the second and third
  // byte; the window's first column lies just outside the lens.
  const int x0 = (c.panoW - c.width) / 2, y0 = (c.panoH - c.height) / 2;
  for (int y : {0, c.height - 1})
    for (int x : {1, c.width / 2, c.width - 1}) {
      const unsigned char* p = &run.result[(static_cast<size_t>(y) * c.width + x) * 3];
      EXPECT_EQ(p[1], static_cast<unsigned char>(x0 + x));
      EXPECT_EQ(p[2], static_cast<unsigned char>(y0 + y));
    }
  EXPECT_TRUE(one.HasCrop());
}

INSTANTIATE_TEST_SUITE_P(Lenses, OneFEThreadTest,
                         ::testing::Values(
                             // 160°: 177 of 400 columns, 160 of 180 rows, VFOV 160 x 160 / 177.
                             OneShotCase{false, 160, 400, 180, 177, 160, 160.0 * 160 / 177},
                             // 185°: the rows stop at the panorama's height and the VFOV at 180.
                             OneShotCase{false, 185, 360, 200, 185, 200, 180},
                             OneShotCase{true, 160, 400, 180, 177, 160, 160.0 * 160 / 177}),
                         [](const auto& info) {
                           const auto& c = info.param;
                           return rtest::CaseName({{"converterLens", c.raynox}, {"fov", c.fov}, {"panoWidth", c.panoW}, {"panoHeight", c.panoH}});
                         });

TEST_F(FEThreadTest, OneShotCropTakesFivePercentOffTheAutomaticCrop) {
  OneFEStitchingProject one(false);
  LoadShots(one);
  one.SetCircle(50, 40, 35);
  one.SetFisheyeFOV(160);
  fake_.panoW = 400;
  RunThread(CreateStitchingThread(&one, StitchStepCreate));
  // Columns 112 to 288 of the panorama are covered: the window's first
  // column (111) is not.
  const double top = 0, bottom = 159 / 160.0, left = 1 / 177.0, right = 176 / 177.0;
  const double dv = bottom - top, dh = right - left;
  double t, b, l, r;
  ASSERT_TRUE(one.GetCrop(&t, &b, &l, &r));
  EXPECT_DOUBLE_EQ(t, top + 0.05 * dv);
  EXPECT_DOUBLE_EQ(b, bottom - 0.05 * dv);
  EXPECT_DOUBLE_EQ(l, left + 0.05 * dh);
  EXPECT_DOUBLE_EQ(r, right - 0.05 * dh);
}

TEST_F(FEThreadTest, OneShotPanoramaProgress) {
  OneFEStitchingProject one(false);
  LoadShots(one);
  one.SetCircle(50, 40, 35);
  one.SetFisheyeFOV(160);
  fake_.panoW = 400;
  const RunOutcome run = RunThread(CreateStitchingThread(&one, StitchStepCreate));
  // The unwrap fills 0..70, every copied row of 160 adds to 90, then 100.
  std::vector<int> expected = {0, 35, 70};
  for (int i = 0; i < 160; ++i) expected.push_back(70 + (20 * i + 20) / 160);
  expected.push_back(100);
  EXPECT_EQ(run.Percents(kPanoramaText), expected);
}

TEST_F(FEThreadTest, OneShotWithoutFieldOfViewEndsWithoutParameters) {
  OneFEStitchingProject one(false);
  LoadShots(one);
  const RunOutcome run = RunThread(CreateStitchingThread(&one, StitchStepCreate));
  EXPECT_EQ(fake_.Names(), (std::vector<std::string>{"detectCircle"}));
  EXPECT_EQ(run.finishes, 1);
  EXPECT_FALSE(run.cancelled);
  EXPECT_FALSE(run.hadResult);
  EXPECT_TRUE(run.freed);
  EXPECT_TRUE(one.HasCircle());
}

TEST_F(FEThreadTest, OneShotCircleDetectionRunsEvenAfterACancel) {
  OneFEStitchingProject one(false);
  LoadShots(one);
  one.SetFisheyeFOV(180);
  StitchingThread* thread = CreateStitchingThread(&one, StitchStepCreate);
  thread->Terminate();
  const RunOutcome run = RunThread(thread);
  // The detection is called, sees the cancel byte and nothing is stored.
  EXPECT_EQ(fake_.Names(), (std::vector<std::string>{"detectCircle"}));
  EXPECT_FALSE(one.HasCircle());
  EXPECT_TRUE(run.cancelled);
  EXPECT_EQ(run.finishes, 1);
}

}  // namespace
