#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/project/ORStitchingProject.h"
#include "core/stitching/ORStitchingThreads.h"
#include "core/stitching/StitchingThreadFactory.h"
#include "library_fake.h"
#include "support/case_names.h"
#include "support/pinned_processors.h"
#include "support/project_fixture.h"
#include "thread_runner.h"

using namespace ryn::stitcher;

namespace {

using rtest::FakeLibraries;
using rtest::MatchedPair;
using rtest::RunOutcome;
using rtest::RunThread;

std::vector<MatchedPair> Pairs(int count) {
  std::vector<MatchedPair> out;
  for (int i = 0; i < count; ++i) out.push_back({10 + i, 20 + i, 60 + i, 21 + i});
  return out;
}

std::vector<std::string> Only(const FakeLibraries& fake, const std::string& name) {
  std::vector<std::string> out;
  for (const auto& c : fake.calls)
    if (c.name == name) out.push_back(c.Text());
  return out;
}

std::string Call(const std::string& name, std::vector<double> numbers, bool cb = false, bool cancel = false) {
  return rtest::LibraryCall{name, cb, cancel, std::move(numbers)}.Text();
}

class RowThreadTest : public rtest::ProjectTest {
 protected:
  void Load(ORStitchingProject& project, int n) {
    for (int i = 0; i < n; ++i) {
      const std::string path = Picture(rtest::Numbered("p", i), rtest::Image(100, 80, 3, 50 + 20 * i));
      ASSERT_EQ(project.SetImage(path, path, i), 0);
    }
  }
  // Cancels the run at the first call of the matching stage, so what the
  // lens detection stored stays.
  void StopWhenMatchingStarts(StitchingThread* thread) {
    fake_.onCall = [thread](const rtest::LibraryCall& call) {
      if (call.name == "getUnwrapMask") thread->Terminate();
    };
  }

  FakeLibraries fake_;
};

// ---- fisheye row ----

TEST_F(RowThreadTest, FisheyeRowRunFromAnEmptyProjectCallsTheLibrariesInOrder) {
  SigmaORStitchingProject project(false);
  Load(project, 3);
  fake_.pairs = [](int) { return Pairs(8); };
  const RunOutcome run = RunThread(CreateStitchingThread(&project, StitchStepCreate));

  std::vector<std::string> expected = {"detectCircle", "unwrapFE"};
  for (int i = 0; i < 2; ++i)
    for (const char* name : {"unwrapFE", "unwrapFE", "matchesSigma", "panoToPhotoPoints", "panoToPhotoPoints"})
      expected.push_back(name);
  for (const char* name :
       {"getBestParametersFEOneSense", "tuneOSFE", "tuneOSFE", "getUnwrapYRangeFE", "getUnwrapYRangeFE",
        "getUnwrapYRangeFE", "unwrapFE size", "blendOSFE", "blendOSFE", "blendOSFE"})
    expected.push_back(name);
  EXPECT_EQ(fake_.Names(), expected);

  EXPECT_EQ(fake_.calls[0].Text(), Call("detectCircle", {100, 80, 300, 300, 1}, true, true));
  // The matching window of a 170° panorama 500 px per 170°, with alpha.
  EXPECT_EQ(fake_.calls[2].Text(), Call("unwrapFE", {170, 0, 0, 0, 1}));
  EXPECT_EQ(fake_.calls[4].numbers[0], 1);  // the same pictures measure the overlap and are matched
  EXPECT_EQ(fake_.calls[4].numbers[6], 170);
  EXPECT_EQ(Only(fake_, "panoToPhotoPoints")[0], Call("panoToPhotoPoints", {170, 0, 0, 0, 6}));
  EXPECT_EQ(Only(fake_, "getBestParametersFEOneSense")[0],
            Call("getBestParametersFEOneSense", {3, 0, 0, 170, 6, 6}, true, true));
  // Tuning: picture 1 between 0 and 2 at 2/3 and 1/3, then picture 2 after
  // picture 1 at 1/3 and 2/3 with no next picture in a partial row.
  const std::vector<std::string> tunes = Only(fake_, "tuneOSFE");
  EXPECT_EQ(tunes[0], Call("tuneOSFE", {90, 600 / 900.0, 300 / 900.0, 1, 0, 190}, true, true));
  EXPECT_EQ(tunes[1], Call("tuneOSFE", {180, 300 / 900.0, 600 / 900.0, 0, 0, 190}, true, true));
  // Layers into a panorama as wide as closing yaw + fov, over the rows the
  // pictures reach (28 to 72 hundredths) .
  const std::vector<std::string> blends = Only(fake_, "blendOSFE");
  EXPECT_EQ(blends[0], Call("blendOSFE", {0, 371, 180, 50, 129, 1}, true, true));
  EXPECT_EQ(blends[2], Call("blendOSFE", {181, 371, 180, 50, 129, 1}, true, true));

  double fov = 0, closing = 0;
  ASSERT_TRUE(project.GetLensHFOV(&fov));
  EXPECT_EQ(fov, 190);
  ASSERT_TRUE(project.GetLoopClosingYaw(&closing));
  EXPECT_EQ(closing, 181);
  Orientation o{};
  ASSERT_TRUE(project.GetImageParameters(1, &o));
  EXPECT_EQ(o.yaw, 91);

  ASSERT_TRUE(run.hadResult);
  EXPECT_EQ(run.width, 371);
  EXPECT_EQ(run.height, 79);
  EXPECT_EQ(run.hfov, 360);
  const double vfov = 79 * 360.0 / 371;
  EXPECT_DOUBLE_EQ(run.vfov, vfov);
  EXPECT_DOUBLE_EQ(run.pitch, (90 - 50) * vfov / 79 - vfov / 2);
  EXPECT_TRUE(project.HasCrop());
}

TEST_F(RowThreadTest, FullFisheyeRowClosesWithTheFirstPictureAtTheClosingYaw) {
  SigmaORStitchingProject project(false);
  Load(project, 4);
  project.SetFullPanorama(true);
  project.SetCircle(50, 40, 35);
  fake_.pairs = [](int) { return Pairs(4); };
  RunThread(CreateStitchingThread(&project, StitchStepCreate));
  EXPECT_EQ(fake_.matchCalls, 4);
  EXPECT_EQ(Only(fake_, "getBestParametersFEOneSense")[0],
            Call("getBestParametersFEOneSense", {4, 1, 0, 170, 4, 4, 4, 4}, true, true));
  // n = 4: weights 2/3, 1/2, 1/3 for the picture before; every tuning has a
  // next picture.
  const std::vector<std::string> tunes = Only(fake_, "tuneOSFE");
  ASSERT_EQ(tunes.size(), 3u);
  EXPECT_EQ(tunes[1], Call("tuneOSFE", {180, 0.5, 0.5, 1, 0, 190}, true, true));
  EXPECT_EQ(tunes[2], Call("tuneOSFE", {270, 300 / 900.0, 600 / 900.0, 1, 0, 190}, true, true));
  std::vector<double> yaws;
  for (const auto& c : fake_.calls)
    if (c.name == "blendOSFE") yaws.push_back(c.numbers[0]);
  EXPECT_EQ(yaws, (std::vector<double>{0, 91, 181, 271, 360}));
}

TEST_F(RowThreadTest, FisheyeRowWithoutPairsOnAnOverlapEndsWithoutParameters) {
  SigmaORStitchingProject project(false);
  Load(project, 3);
  project.SetCircle(50, 40, 35);
  fake_.pairs = [](int call) { return Pairs(call == 0 ? 0 : 5); };
  const RunOutcome run = RunThread(CreateStitchingThread(&project, StitchStepCreate));
  EXPECT_EQ(fake_.matchCalls, 1);
  EXPECT_EQ(fake_.Names().back(), "matchesSigma");
  EXPECT_EQ(run.finishes, 1);
  EXPECT_FALSE(run.cancelled);
  EXPECT_FALSE(run.hadResult);
}

TEST_F(RowThreadTest, FisheyeRowBandHigherThanHalfItsWidthIsCutEvenly) {
  SigmaORStitchingProject project(false);
  Load(project, 3);
  project.SetCircle(50, 40, 35);
  project.SetApplyFineTuning(false);
  fake_.pairs = [](int) { return Pairs(5); };
  fake_.blendEndColumn = 100;
  const RunOutcome run = RunThread(CreateStitchingThread(&project, StitchStepCreate));
  ASSERT_TRUE(run.hadResult);
  // 79 covered rows over 100 columns: 50 rows stay, 14 cut off at the top.
  EXPECT_EQ(run.width, 100);
  EXPECT_EQ(run.height, 50);
  EXPECT_DOUBLE_EQ(run.vfov, 50 * 360.0 / 100);
}

TEST_F(RowThreadTest, InterruptedCoverageKeepsEveryRowOfTheBand) {
  // Band rows 0-19 and 50-78 covered: its end (20) comes before its start
  // (50), which would make a band of -30 rows.
  SigmaORStitchingProject project(false);
  Load(project, 3);
  project.SetCircle(50, 40, 35);
  project.SetApplyFineTuning(false);
  fake_.pairs = [](int) { return Pairs(5); };
  fake_.blendRows = [](int call) { return call == 0 ? std::pair<int, int>{50, 70} : std::pair<int, int>{100, -1}; };
  const RunOutcome run = RunThread(CreateStitchingThread(&project, StitchStepCreate));
  ASSERT_TRUE(run.hadResult);
  EXPECT_EQ(run.height, 79);
  EXPECT_EQ(run.result.size(), static_cast<size_t>(run.width) * 79 * 3);
}

// ---- ordinary lens ----

TEST_F(RowThreadTest, OrdinaryRowWithAForcedLensMatchesSearchesTunesAndBlends) {
  StandardORStitchingProject project;
  Load(project, 3);
  project.SetFullPanorama(true);
  project.SetForceLens(true, 50);
  const double lens = project.FocalLengthToHFOV(50);
  const double rounded = std::round(lens);
  fake_.pairs = [](int call) { return Pairs(call == 0 ? 9 : call == 1 ? 5 : 12); };
  fake_.tuneRightShift = 1;
  const RunOutcome run = RunThread(CreateStitchingThread(&project, StitchStepCreate));

  std::vector<std::string> expected = {Call("unwrapPhoto size", {rounded, 0, 0}), Call("getUnwrapMask", {100, 80}),
                                       Call("unwrapPhoto", {rounded, 100, 80})};
  for (int i = 0; i < 3; ++i) {
    expected.push_back(Call("unwrapPhoto", {rounded, 100, 80}));
    expected.push_back(Call("matchesOneRow", {100, 80, 100, 80, 1, rounded}));
  }
  expected.push_back(Call("getBestParametersOR", {3, 1, 1, rounded, 5, 5, 5}, true, true));
  // Picture 1's tuning moves picture 2 and the closing slot by 1°, picture
  // 2's tuning the closing slot once more.
  expected.push_back(Call("tuneOR", {90, 180, 0.5, 0.5, 1, rounded}, true, true));
  expected.push_back(Call("tuneOR", {181, 361, 0.5, 0.5, 1, rounded}, true, true));
  for (double yaw : {0, 90, 181}) expected.push_back(Call("getUnwrapYRange", {yaw}));
  expected.push_back(Call("unwrapOR size", {rounded, 0, 0}));
  // The working width holds the closing turn and one more lens: (362 + lens)
  // of the 360 columns a turn has.
  const int width = static_cast<int>((362 + lens) * 360 / 360);
  for (double yaw : {0, 90, 181, 362})
    expected.push_back(Call("blendOR", {yaw, double(width), 180, 50, 129, 1}, true, true));
  EXPECT_EQ(fake_.Texts(), expected);

  // Every overlap keeps the smallest count, 5.
  MatchPointList here, next;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(project.GetMatches(i, &here, &next), 0);
    EXPECT_EQ(here.size(), 5u);
    EXPECT_EQ(next.size(), 5u);
  }
  // (x2, y2) scaled by W / mw = 1: the points on the left picture.
  EXPECT_EQ(here[0].x, 60);
  EXPECT_EQ(next[0].x, 10);
  double closing = 0;
  project.GetLoopClosingYaw(&closing);
  EXPECT_EQ(closing, 362);
  Orientation o{};
  project.GetImageParameters(2, &o);
  EXPECT_EQ(o.yaw, 181);
  ASSERT_TRUE(run.hadResult);
  // A full row: one turn of 362° out of 362 + lens.
  EXPECT_EQ(run.width, static_cast<int>(width * 362.0 / (362 + lens) + 0.5));
  EXPECT_EQ(run.hfov, 360);
}

TEST_F(RowThreadTest, OrdinaryRowCancelledWhileMatchingStoresNoMatches) {
  StandardORStitchingProject project;
  Load(project, 3);
  project.SetForceLens(true, 50);
  fake_.pairs = [](int) { return Pairs(6); };
  StitchingThread* thread = CreateStitchingThread(&project, StitchStepCreate);
  fake_.onCall = [&](const rtest::LibraryCall& call) {
    if (call.name == "matchesOneRow") thread->Terminate();
  };
  const RunOutcome run = RunThread(thread);
  EXPECT_TRUE(run.cancelled);
  EXPECT_EQ(fake_.matchCalls, 1);
  MatchPointList here, next;
  EXPECT_NE(project.GetMatches(0, &here, &next), 0);
  EXPECT_FALSE(project.HasAllMatches());
}

TEST_F(RowThreadTest, LensDetectionScansCoarselyThenAroundThreeCandidatesThenFinely) {
  StandardORStitchingProject project;
  Load(project, 3);
  double from = 0, to = 0;
  project.GetHFOVRange(&from, &to);
  const double peak = from + 20.3;
  fake_.lensScore = [&](double hfov) { return std::max(0.0, 10 - std::abs(hfov - peak)); };
  StitchingThread* thread = CreateStitchingThread(&project, 0);
  StopWhenMatchingStarts(thread);
  const RunOutcome run = RunThread(thread);

  std::vector<double> scanned;
  for (const auto& c : fake_.calls)
    if (c.name == "getLensScore") scanned.push_back(c.numbers[2]);
  const int coarse = static_cast<int>(to - from) + 1;
  ASSERT_EQ(scanned.size(), static_cast<size_t>(coarse + 3 * 9 + 3));
  // The fields of view of one scan are scored side by side, in no fixed
  // order; the scans follow each other.
  for (const auto& [first, end] : {std::pair{0, coarse}, std::pair{coarse, coarse + 9},
                                   std::pair{coarse + 9, coarse + 18}, std::pair{coarse + 18, coarse + 27}})
    std::sort(scanned.begin() + first, scanned.begin() + end);
  EXPECT_DOUBLE_EQ(scanned[0], from);
  // The first candidate is the coarse peak, 20° in: 9 values 2° apart.
  EXPECT_DOUBLE_EQ(scanned[coarse], from + 20 - 8);
  EXPECT_DOUBLE_EQ(scanned[coarse + 8], from + 20 + 8);
  double lensFov = 0;
  ASSERT_TRUE(project.GetLensHFOV(&lensFov));
  EXPECT_NEAR(lensFov, peak, 1.0);
  // Coarse scan in 0..40, candidates up to 90, the fine scan to 100.
  const std::vector<int> shown = run.Percents("Detecting lens");
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), 0);
  EXPECT_EQ(shown[coarse], static_cast<int>((coarse - 1) * 40 / (to - from)));
  EXPECT_EQ(shown.back(), 100);
}

// A run held to two processors (taskset, a container, CI) scores two fields
// of view at a time, however many the machine has.
TEST_F(RowThreadTest, LensDetectionScoresAsManyFieldsOfViewAtOnceAsTheRunHasProcessors) {
  const rtest::PinnedProcessors pinned(2);
  if (!pinned.ok()) GTEST_SKIP() << "fewer than 2 processors here";
  StandardORStitchingProject project;
  Load(project, 3);
  std::atomic<int> scoring{0}, most{0}, scored{0};
  StitchingThread* thread = CreateStitchingThread(&project, 0);
  // Each score takes a while, so the lanes of a block overlap; a few blocks
  // show it, the rest of the scan is cancelled.
  fake_.lensScore = [&](double) {
    const int now = ++scoring;
    for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    --scoring;
    if (++scored == 8) thread->Terminate();
    return 1.0;
  };
  RunThread(thread);
  EXPECT_GE(scored.load(), 2);
  EXPECT_LE(most.load(), 2);
}

TEST_F(RowThreadTest, LensDetectionWithoutAnyScoreTakesTheMiddleOfTheRange) {
  StandardORStitchingProject project;
  Load(project, 3);
  StitchingThread* thread = CreateStitchingThread(&project, 0);
  StopWhenMatchingStarts(thread);
  RunThread(thread);
  double from = 0, to = 0, lensFov = 0;
  project.GetHFOVRange(&from, &to);
  ASSERT_TRUE(project.GetLensHFOV(&lensFov));
  EXPECT_DOUBLE_EQ(lensFov, from + (to - from) * 0.5);
}

TEST_F(RowThreadTest, OrdinaryBandOverHalfATurnHighKeepsItsMiddleAndStaysOnTheSphere) {
  StandardORStitchingProject project;
  Load(project, 3);
  project.SetForceLens(true, 50);
  project.SetApplyFineTuning(false);
  fake_.pairs = [](int) { return Pairs(5); };
  fake_.rowRangeFirst = 0;
  fake_.rowRangeLast = 100;
  fake_.blendEndColumn = 100;
  // Two steps of 161° and the lens span more than a turn.
  fake_.rowYawStep = 161;
  const RunOutcome run = RunThread(CreateStitchingThread(&project, StitchStepCreate));
  // Rows 0 to 178 (the band's end stops at 99 hundredths) over 100 columns
  // of 360°: 50 rows kept, 64 cut off at the top.
  const int width = static_cast<int>(322 + project.FocalLengthToHFOV(50));
  EXPECT_EQ(Only(fake_, "blendOR")[0], Call("blendOR", {0, double(width), 180, 0, 178, 1}, true, true));
  ASSERT_TRUE(run.hadResult);
  EXPECT_EQ(run.height, 50);
  EXPECT_EQ(run.vfov, 180);
  EXPECT_EQ(run.pitch, 0);
}

// ---- closing a full turn ----

TEST_F(RowThreadTest, OrdinaryFullRowClosingShortIsSearchedAgainWithTheDetectedLensAndTheUsersPitch) {
  StandardORStitchingProject project;
  Load(project, 4);
  project.SetFullPanorama(true);
  double from = 0, to = 0;
  project.GetHFOVRange(&from, &to);
  // The lens detection finds nothing and settles in the middle of its range.
  const double detected = from + (to - from) * 0.5;
  const double projectLens = project.FocalLengthToHFOV(50);
  ASSERT_NE(std::round(detected), std::round(projectLens));
  fake_.pairs = [](int) { return Pairs(5); };
  fake_.closingYaws = {200, 359};
  const RunOutcome run = RunThread(CreateStitchingThread(&project, StitchStepCreate));

  const std::vector<std::string> searches = Only(fake_, "getBestParametersOR");
  ASSERT_EQ(searches.size(), 2u);
  EXPECT_EQ(searches[0], Call("getBestParametersOR", {4, 1, 0, std::round(projectLens), 5, 5, 5, 5}, true, true));
  EXPECT_EQ(searches[1], Call("getBestParametersOR", {4, 1, 1, std::round(detected), 5, 5, 5, 5}, true, true));
  // The pitch stays as the user left it: off.
  EXPECT_EQ(fake_.rowSearchFlags, (std::vector<std::pair<int, int>>{{0, 1}, {0, 1}}));
  // The second search's row goes on as any row: tuned, stored and blended.
  EXPECT_EQ(Only(fake_, "tuneOR").size(), 3u);
  double closing = 0;
  ASSERT_TRUE(project.GetLoopClosingYaw(&closing));
  EXPECT_EQ(closing, 359);
  EXPECT_TRUE(project.HasAllImageParameters());
  EXPECT_TRUE(run.hadResult);
}

// "Find Pitch values" with "Find Roll values" off: the free search favours
// a lens whose chain misses the turn, and the lens the scan measured on
// whole pictures misses it too, as a scan a few percent off does. The turn
// tells the lens: the row is placed with the lens it asks for, close to the
// detected one, with the user's searches, and goes on as any row.
TEST_F(RowThreadTest, OrdinaryRowWhoseDetectedLensMissesItsTurnIsPlacedWithTheLensItsTurnAsksFor) {
  StandardORStitchingProject project;
  Load(project, 4);
  project.SetFullPanorama(true);
  project.SetFindPitch(true);
  project.SetFindRoll(false);
  project.SetApplyFineTuning(false);
  double from = 0, to = 0;
  project.GetHFOVRange(&from, &to);
  // The lens detection finds nothing and settles in the middle of its range.
  const double detected = from + (to - from) * 0.5;
  fake_.pairs = [](int) { return Pairs(5); };
  fake_.closingYaws = {300, 340, 359};
  const RunOutcome run = RunThread(CreateStitchingThread(&project, StitchStepCreate));

  const std::vector<std::string> searches = Only(fake_, "getBestParametersOR");
  ASSERT_EQ(searches.size(), 3u);
  EXPECT_EQ(searches[1], Call("getBestParametersOR", {4, 1, 1, std::round(detected), 5, 5, 5, 5}, true, true));
  EXPECT_EQ(searches[2],
            Call("getBestParametersOR", {4, 1, 1, std::round(detected * 360 / 340), 5, 5, 5, 5}, true, true));
  EXPECT_EQ(fake_.rowSearchFlags, (std::vector<std::pair<int, int>>{{1, 0}, {1, 0}, {1, 0}}));
  double lens = 0, closing = 0;
  ASSERT_TRUE(project.GetLensHFOV(&lens));
  ASSERT_TRUE(project.GetLoopClosingYaw(&closing));
  EXPECT_DOUBLE_EQ(lens, detected * 360 / 340);
  EXPECT_EQ(closing, 359);
  EXPECT_TRUE(run.hadResult);
}

// Each case: a full row of 4 whose first search closes at `closing`; two
// of the search's yaw steps per picture are tolerated, 0.25° apart in the
// fisheye row and 0.5° for the ordinary lens. Outside them, an ordinary row
// whose lens was left to the run is placed again with the lens it detected
// (and then closes here); a fisheye row has nothing left to search again
// with and keeps no parameters.
TEST_F(RowThreadTest, FullRowOutsideTwoYawStepsPerPictureIsSearchedAgainOrKeepsNoParameters) {
  struct Case {
    bool fisheye;
    double closing;
    bool closes;
  };
  const Case cases[] = {{true, 360, true},    {true, 358, true},      {true, 362, true},
                        {true, 357.75, false}, {true, 362.25, false}, {true, 195, false},
                        {false, 356, true},   {false, 364, true},     {false, 355.5, false},
                        {false, 364.5, false}, {false, 720, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE((c.fisheye ? "fisheye row closing at " : "ordinary row closing at ") + std::to_string(c.closing));
    fake_.calls.clear();
    fake_.rowSearchFlags.clear();
    fake_.matchCalls = fake_.blendCalls = 0;
    fake_.pairs = [](int) { return Pairs(5); };
    fake_.closingYaws = {c.closing, 360};
    std::unique_ptr<ORStitchingProject> project;
    if (c.fisheye) {
      auto sigma = std::make_unique<SigmaORStitchingProject>(false);
      Load(*sigma, 4);
      sigma->SetCircle(50, 40, 35);
      project = std::move(sigma);
    } else {
      auto standard = std::make_unique<StandardORStitchingProject>();
      Load(*standard, 4);
      project = std::move(standard);
    }
    project->SetFullPanorama(true);
    project->SetApplyFineTuning(false);
    const RunOutcome run = RunThread(CreateStitchingThread(project.get(), StitchStepCreate));

    const bool searchedAgain = !c.fisheye && !c.closes;
    ASSERT_EQ(fake_.rowSearchFlags.size(), searchedAgain ? 2u : 1u);
    for (const auto& flags : fake_.rowSearchFlags) EXPECT_EQ(flags.first, 0);
    const bool delivered = c.closes || searchedAgain;
    double closing = 0;
    ASSERT_EQ(project->GetLoopClosingYaw(&closing), delivered);
    if (delivered) {
      EXPECT_EQ(closing, searchedAgain ? 360 : c.closing);
    }
    EXPECT_EQ(run.hadResult, delivered);
  }
}

// A row whose searches all miss the turn, or that has no other search to
// try, keeps no parameters and ends like a run that found none: not
// cancelled, no panorama; an ordinary row also forgets the lens and the
// matches it made, so that the next run starts afresh. What the user set is
// what every search is given: a forced lens is never traded for the
// detected one (only for the lens its turn asks for within 5 % of the
// marked focal length), a detected one only for the lens its turn asks for
// within 10 % of its focal length, and the pitch search is never switched
// on behind the user's back. An ordinary full row searched in pitch is
// searched level as well, as the same row with the pitch left off would
// be, before it ends without parameters.
TEST_F(RowThreadTest, FullRowThatStillClosesShortEndsWithoutParameters) {
  struct Case {
    const char* name;
    bool fisheye;
    bool forceLens;
    bool findPitch;
    std::vector<std::pair<int, int>> flags;
    std::vector<bool> forced;  // the lens of each ordinary search forced
  };
  const Case cases[] = {
      {"fisheye row", true, false, false, {{0, 1}}, {}},
      {"fisheye row searching the pitch", true, false, true, {{1, 1}}, {}},
      // The detected lens, then the widest the turn may ask for.
      {"ordinary row searched again with its detected lens", false, false, false, {{0, 1}, {0, 1}, {0, 1}},
       {false, true, true}},
      {"ordinary row searching the pitch, searched again",
       false,
       false,
       true,
       {{1, 1}, {1, 1}, {1, 1}, {0, 1}, {0, 1}, {0, 1}},
       {false, true, true, false, true, true}},
      // The turn asks for a lens wider than 50 mm less 5 %: tried at that
      // bound, then no other.
      {"ordinary row with a forced lens", false, true, false, {{0, 1}, {0, 1}}, {true, true}},
      {"ordinary row with a forced lens, searching the pitch",
       false,
       true,
       true,
       {{1, 1}, {1, 1}, {0, 1}, {0, 1}},
       {true, true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_.calls.clear();
    fake_.rowSearchFlags.clear();
    fake_.matchCalls = fake_.blendCalls = 0;
    fake_.pairs = [](int) { return Pairs(5); };
    fake_.closingYaws = {200, 250};
    fake_.closingYaw = 250;
    std::unique_ptr<ORStitchingProject> project;
    if (c.fisheye) {
      auto sigma = std::make_unique<SigmaORStitchingProject>(false);
      Load(*sigma, 4);
      sigma->SetCircle(50, 40, 35);
      project = std::move(sigma);
    } else {
      auto standard = std::make_unique<StandardORStitchingProject>();
      Load(*standard, 4);
      standard->SetForceLens(c.forceLens, 50);
      project = std::move(standard);
    }
    project->SetFullPanorama(true);
    project->SetFindPitch(c.findPitch);
    const RunOutcome run = RunThread(CreateStitchingThread(project.get(), StitchStepCreate));

    EXPECT_EQ(fake_.rowSearchFlags, c.flags);
    const std::string search = c.fisheye ? "getBestParametersFEOneSense" : "getBestParametersOR";
    if (!c.fisheye) {
      std::vector<bool> forced;
      for (const auto& call : fake_.calls)
        if (call.name == search) forced.push_back(call.numbers[2] != 0);
      EXPECT_EQ(forced, c.forced);
    }
    EXPECT_EQ(fake_.Names().back(), search);
    EXPECT_EQ(run.finishes, 1);
    EXPECT_FALSE(run.cancelled);
    EXPECT_FALSE(run.hadResult);
    EXPECT_FALSE(project->HasAllImageParameters());
    EXPECT_FALSE(project->GetLoopClosingYaw(nullptr));
    EXPECT_FALSE(project->HasLensHFOV());
    EXPECT_EQ(project->HasAllMatches(), c.fisheye);
  }
}

// The matching fills an overlap it matched poorly up to four pairs by
// repeating what it found. A full row searched in pitch whose pair is
// filled up has that pair's yaw from its few finds; here the pictures (flat
// grey) cannot show where the two meet either, so nothing places that pair
// along its turn: the row is searched once more with the pitch left to the
// level search, tuned as such a run tunes it, and delivered as that run
// places it, not as the fit, which leaves the pair to the pull towards
// level. The same row with every pair matched in full is closed by the
// fit, from the one search.
TEST_F(RowThreadTest, FullRowSearchedInPitchWithAFilledUpPairThePicturesCannotPlaceIsPlacedByTheLevelSearch) {
  for (const bool filledUp : {false, true}) {
    SCOPED_TRACE(filledUp ? "overlap 2 filled up" : "every overlap matched in full");
    fake_.calls.clear();
    fake_.rowSearchFlags.clear();
    fake_.matchCalls = fake_.blendCalls = 0;
    fake_.pairs = [filledUp](int call) {
      std::vector<MatchedPair> found = Pairs(4);
      if (filledUp && call == 2) found = {found[0], found[1], found[0], found[1]};
      return found;
    };
    StandardORStitchingProject project;
    Load(project, 4);
    project.SetForceLens(true, 50);
    project.SetFullPanorama(true);
    project.SetFindPitch(true);
    const RunOutcome run = RunThread(CreateStitchingThread(&project, StitchStepCreate));

    const std::vector<std::pair<int, int>> searches =
        filledUp ? std::vector<std::pair<int, int>>{{1, 1}, {0, 1}} : std::vector<std::pair<int, int>>{{1, 1}};
    EXPECT_EQ(fake_.rowSearchFlags, searches);
    EXPECT_EQ(Only(fake_, "tuneOR").size(), 3 * searches.size());
    EXPECT_EQ(run.finishes, 1);
    EXPECT_FALSE(run.cancelled);
    EXPECT_TRUE(run.hadResult);
    EXPECT_FALSE(Only(fake_, "blendOR").empty());
    ASSERT_TRUE(project.HasAllImageParameters());
    EXPECT_TRUE(project.GetLoopClosingYaw(nullptr));
    EXPECT_TRUE(project.HasAllMatches());
    // The level search's pictures, as the fake searches and tunes them.
    bool level = true;
    for (int i = 0; i < 4; ++i) {
      Orientation o{};
      project.GetImageParameters(i, &o);
      EXPECT_EQ(o.yaw, i * fake_.rowYawStep) << "picture " << i;
      level = level && o.pitch == 0 && o.roll == 0;
    }
    EXPECT_EQ(level, filledUp);
  }
}

// A full row of control points whose pairs alone favour a lens that misses
// the turn: there is no lens measured on whole pictures to fall back on, so
// it is placed again with the lens that scales its turn to 360 degrees, and
// goes on as any row. The lens the turn asks for is tried while it lies
// within the search's own range (25 to 110 degrees for the ordinary lens)
// and differs from the last one tried, at most three times; a row that
// still misses ends without parameters.
TEST_F(RowThreadTest, FullRowOfControlPointsMissingItsTurnIsPlacedWithTheLensItsTurnAsksFor) {
  struct Case {
    const char* name;
    bool fisheye;
    double found;                  // the lens the first search reports
    std::vector<double> closings;  // what each search reports; the last one for any later search
    std::vector<double> forced;    // the lens of every search after the first, rounded
    bool delivered;
  };
  const Case cases[] = {
      {"ordinary row", false, 64, {386, 358}, {std::round(64 * 360 / 386.0)}, true},
      {"fisheye row", true, 170, {380, 358}, {std::round(170 * 360 / 380.0)}, true},
      // 64 x 1.44, then 110, which asks for 110 once more.
      {"ordinary row whose turn never closes", false, 64, {250}, {92, 110}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_.calls.clear();
    fake_.rowSearchFlags.clear();
    fake_.pairs = [](int) { return Pairs(5); };
    fake_.foundFov = c.found;
    fake_.closingYaws = c.closings;
    fake_.closingYaw = c.closings.back();
    std::unique_ptr<ORStitchingProject> project;
    double userLens = 0;
    if (c.fisheye) {
      auto sigma = std::make_unique<SigmaORStitchingProject>(false);
      Load(*sigma, 4);
      sigma->SetFullPanorama(true);
      sigma->SetCircle(50, 40, 35);
      userLens = sigma->GetLensValue();
      project = std::move(sigma);
    } else {
      auto standard = std::make_unique<StandardORStitchingProject>();
      Load(*standard, 4);
      standard->SetFullPanorama(true);
      userLens = standard->FocalLengthToHFOV(standard->GetLensValue());
      project = std::move(standard);
    }
    project->SetApplyFineTuning(false);
    // The pairs the control points window hands over, one list per overlap.
    const MatchPoint points[3] = {{10, 20}, {30, 40}, {50, 60}};
    for (int overlap = 0; overlap < 4; ++overlap) project->SetMatches(overlap, points, 3, points, 3);
    project->SetMatchesPlacedByHand();
    ASSERT_FALSE(project->HasLensHFOV());
    const RunOutcome run = RunThread(CreateStitchingThread(project.get(), StitchStepCreate));

    const std::string search = c.fisheye ? "getBestParametersFEOneSense" : "getBestParametersOR";
    std::vector<std::string> searches = {Call(search, {4, 1, 0, std::round(userLens), 3, 3, 3, 3}, true, true)};
    for (double lens : c.forced) searches.push_back(Call(search, {4, 1, 1, lens, 3, 3, 3, 3}, true, true));
    EXPECT_EQ(Only(fake_, search), searches);
    // The pitch stays as the user left it: off.
    for (const auto& flags : fake_.rowSearchFlags) EXPECT_EQ(flags, (std::pair<int, int>{0, 1}));
    EXPECT_EQ(run.hadResult, c.delivered);
    EXPECT_EQ(project->HasAllImageParameters(), c.delivered);
    double lens = 0, closing = 0;
    EXPECT_EQ(project->GetLensHFOV(&lens), c.delivered);
    EXPECT_EQ(project->GetLoopClosingYaw(&closing), c.delivered);
    if (c.delivered) {
      EXPECT_DOUBLE_EQ(lens, c.found * 360 / c.closings[0]);
      EXPECT_EQ(closing, c.closings[1]);
    }
  }
}

// A lens forced after a run (Back from the crop window, then the settings)
// is the lens of the next run: the search is made with it alone, and the
// lens the first run detected neither comes back nor keeps the old panorama.
TEST_F(RowThreadTest, ALensForcedAfterARunIsTheLensOfTheNextRun) {
  struct Case {
    const char* what;
    double closing;
    bool delivered;
  };
  for (const Case& c : {Case{"closing its turn", 360, true}, Case{"missing its turn", 200, false}}) {
    SCOPED_TRACE(c.what);
    StandardORStitchingProject project;
    Load(project, 4);
    project.SetFullPanorama(true);
    project.SetApplyFineTuning(false);
    fake_.pairs = [](int) { return Pairs(5); };
    fake_.closingYaws.clear();
    fake_.closingYaw = 360;
    fake_.foundFov = 70;
    ASSERT_TRUE(RunThread(CreateStitchingThread(&project, StitchStepCreate)).hadResult);

    const double forced = project.FocalLengthToHFOV(28);
    project.SetForceLens(true, 28);
    EXPECT_FALSE(project.HasAllImageParameters());
    unsigned char* kept = nullptr;
    int w = 0, h = 0;
    double a = 0, b = 0, p = 0;
    EXPECT_FALSE(project.LoadResult(kept, w, h, a, b, p));
    delete[] kept;

    fake_.calls.clear();
    fake_.rowSearchFlags.clear();
    fake_.closingYaw = c.closing;
    fake_.foundFov = forced;
    const RunOutcome run = RunThread(CreateStitchingThread(&project, StitchStepCreate));
    // Matches are kept: only the search runs again, with the forced lens;
    // a turn missed by far is tried once more at the widest lens 28 mm
    // may be within its marking's 5 %.
    std::vector<std::string> searches{Call("getBestParametersOR", {4, 1, 1, std::round(forced), 5, 5, 5, 5}, true, true)};
    if (!c.delivered)
      searches.push_back(Call("getBestParametersOR",
                              {4, 1, 1, std::round(project.FocalLengthToHFOV(28 * 0.95)), 5, 5, 5, 5}, true, true));
    EXPECT_EQ(Only(fake_, "getBestParametersOR"), searches);
    EXPECT_EQ(run.hadResult, c.delivered);
    EXPECT_EQ(project.HasAllImageParameters(), c.delivered);
    double lens = 0;
    EXPECT_EQ(project.GetLensHFOV(&lens), c.delivered);
    if (c.delivered) {
      EXPECT_EQ(lens, forced);
    }
  }
}

// ---- factory ----

TEST_F(RowThreadTest, FactoryPicksTheRowWorkerBySubkind) {
  SigmaORStitchingProject sigma(false);
  StandardORStitchingProject standard;
  ORStitchingProject other(3);
  std::unique_ptr<StitchingThread> a(CreateStitchingThread(&sigma, 0));
  std::unique_ptr<StitchingThread> b(CreateStitchingThread(&standard, 0));
  EXPECT_NE(dynamic_cast<SigmaORStitchingThread*>(a.get()), nullptr);
  EXPECT_NE(dynamic_cast<StandardORStitchingThread*>(b.get()), nullptr);
  EXPECT_EQ(CreateStitchingThread(&other, 0), nullptr);
}

}  // namespace
