/*
 * Checks StitchingThread's parts without a real run of the stitching libraries. The parts are the
 * automatic crop found on masks drawn as text, and the table of library functions that
 * FakeLibraries swaps out while it lives. They also include the filtering of progress reports,
 * both direct and relayed from a library, and cancelling through Terminate. The remaining tests
 * cover the factory's choice of worker, a run stopped near the kernel's memory limit, and a stage
 * that fails. Runs go through RunThread, whose outcome records finishes, cancels, results, error
 * text and progress.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/project/CubicStitchingProject.h"
#include "core/project/FEStitchingProject.h"
#include "core/project/ORStitchingProject.h"
#include "core/project/OSStitchingProject.h"
#include "core/stitching/FEStitchingThreads.h"
#include "core/stitching/OSCubicStitchingThreads.h"
#include "core/stitching/MemoryWatch.h"
#include "core/stitching/StitchingBuffers.h"
#include "core/stitching/StitchingThread.h"
#include "core/stitching/StitchingThreadFactory.h"
#include "core/stitching/ThreeFEStitchingThreads.h"
#include "support/case_names.h"
#include "kafre.h"
#include "library_fake.h"
#include "support/project_fixture.h"
#include "thread_runner.h"

using namespace ryn::stitcher;

namespace {

using rtest::FakeLibraries;

// As the expected values show, each side is an edge's pixel index divided by the mask's size along
// that axis, so an edge at the last row of 8 is 7/8.
struct Crop {
  double top, bottom, left, right;
};

// Masks drawn as text: '#' covered, '.' empty.
std::vector<unsigned char> Mask(const std::vector<std::string>& rows) {
  // The mask is row by row, 255 for covered and 0 for empty. All rows are taken to have the first
  // row's length.
  std::vector<unsigned char> mask;
  for (const auto& row : rows)
    for (char c : row) mask.push_back(c == '#' ? 255 : 0);
  return mask;
}

Crop AutoCrop(bool horizontalOnly, const std::vector<std::string>& rows) {
  const auto mask = Mask(rows);
  // Starts at -1 so that a side FindAutoCrop leaves unwritten shows up in the comparison.
  Crop c{-1, -1, -1, -1};
  StitchingThread::FindAutoCrop(horizontalOnly, mask.data(), static_cast<int>(rows[0].size()),
                                static_cast<int>(rows.size()), &c.top, &c.bottom, &c.left, &c.right);
  return c;
}

struct AutoCropCase {
  const char* what;
  bool horizontalOnly;
  std::vector<std::string> rows;
  Crop expected;
};

class AutoCropTest : public ::testing::TestWithParam<AutoCropCase> {};

TEST_P(AutoCropTest, WalksInwardUntilNoSideTouchesAnEmptyPixel) {
  const AutoCropCase& c = GetParam();
  const Crop got = AutoCrop(c.horizontalOnly, c.rows);
  EXPECT_DOUBLE_EQ(got.top, c.expected.top) << c.what;
  EXPECT_DOUBLE_EQ(got.bottom, c.expected.bottom) << c.what;
  EXPECT_DOUBLE_EQ(got.left, c.expected.left) << c.what;
  EXPECT_DOUBLE_EQ(got.right, c.expected.right) << c.what;
}

// The covered block spans rows 1 to 5 and columns 2 to 6. That gives the expected crop of 1/8,
// 5/8, 2/10 and 6/10.
const std::vector<std::string> kRectangle = {
    "..........",  //
    "..#####...",  //
    "..#####...",  //
    "..#####...",  //
    "..#####...",  //
    "..#####...",  //
    "..........",  //
    "..........",
};
// Empty pixels in the bottom-left corner: which side moves first decides
// the result, since the other sides keep their old counts until they move.
const std::vector<std::string> kCorner = {
    "######",  //
    "######",  //
    "######",  //
    ".#####",  //
    "..####",
};

// Each case is named from its description, so a failure names the mask.
INSTANTIATE_TEST_SUITE_P(
    Masks, AutoCropTest,
    ::testing::Values(AutoCropCase{"covered rectangle", false, kRectangle, {1 / 8.0, 5 / 8.0, 2 / 10.0, 6 / 10.0}},
                      // Every row has empty ends the columns never cut off: the rows collapse.
                      AutoCropCase{"rectangle, rows only", true, kRectangle, {1 / 8.0, 1 / 8.0, 0, 9 / 10.0}},
                      AutoCropCase{"nothing empty", false, {"####", "####", "####"}, {0, 2 / 3.0, 0, 3 / 4.0}},
                      AutoCropCase{"all empty resets", false, {"....", "....", "...."}, {0, 2 / 3.0, 0, 3 / 4.0}},
                      AutoCropCase{"all empty, rows only collapse", true, {"....", "....", "...."}, {0, 0, 0, 3 / 4.0}},
                      AutoCropCase{"bottom before left, stale counts", false, kCorner, {0, 2 / 5.0, 1 / 6.0, 5 / 6.0}},
                      AutoCropCase{"corner, rows only", true, kCorner, {0, 2 / 5.0, 0, 5 / 6.0}}),
                         [](const auto& info) {
                           const auto& c = info.param;
                           return rtest::CaseName(c.what);
                         });

// Only top is asked for. The null pointers for the other three sides must be passed over, and top
// is still found.
TEST(AutoCrop, NullOutputsAreSkipped) {
  const auto mask = Mask(kRectangle);
  double top = -1;
  StitchingThread::FindAutoCrop(false, mask.data(), 10, 8, &top, nullptr, nullptr, nullptr);
  EXPECT_DOUBLE_EQ(top, 1 / 8.0);
}

// While a FakeLibraries object lives, the current table points away from the exports. Once it is
// destroyed, the current table is the default one again.
TEST(LibraryTable, DefaultsAreTheLibrariesOwnExportsUntilATestReplacesThem) {
  const StitchingLibraries& real = DefaultStitchingLibraries();
  EXPECT_EQ(real.detectCircle, &detectCircle_STCRyn);
  EXPECT_EQ(real.unwrapFE, &unwrapFE_STCRyn);
  EXPECT_EQ(real.unwrapFER, &unwrapFER_STCRyn);
  EXPECT_EQ(real.panoToPhotoPoints, &panoToPhotoPoints_STCRyn);
  EXPECT_EQ(real.getBestParameters2FE, &getBestParameters2FE_STCRyn);
  EXPECT_EQ(real.matches, &matches);
  EXPECT_EQ(real.seamCorrection, &seamCorrection);
  EXPECT_EQ(&CurrentStitchingLibraries(), &real);
  {
    FakeLibraries fake;
    EXPECT_NE(CurrentStitchingLibraries().unwrapFE, &unwrapFE_STCRyn);
  }
  EXPECT_EQ(&CurrentStitchingLibraries(), &real);
}

TEST(LibraryTable, EveryDefaultEntryIsFilled) {
  // The table is nothing but function pointers: none of them may be left
  // empty, or a run would jump to nowhere.
  static_assert(sizeof(StitchingLibraries) % sizeof(std::uintptr_t) == 0);
  // Reads the table as raw pointer-sized words. The static_assert guarantees that the division
  // leaves no partial word.
  std::vector<std::uintptr_t> entries(sizeof(StitchingLibraries) / sizeof(std::uintptr_t));
  std::memcpy(entries.data(), &DefaultStitchingLibraries(), sizeof(StitchingLibraries));
  for (size_t i = 0; i < entries.size(); ++i) EXPECT_NE(entries[i], 0u) << "entry " << i;
  EXPECT_EQ(DefaultStitchingLibraries().blendOR, &blendOR_STCRyn);
  EXPECT_EQ(DefaultStitchingLibraries().matchesOneRow, &matchesOneRow);
}

class StitchingThreadTest : public rtest::ProjectTest {
 protected:
  // A two-shot project whose thread is never started: its reports run
  // straight on this thread, the window thread.
  std::unique_ptr<StitchingThread> IdleThread() {
    // A new thread is suspended and owned by the caller. The unique_ptr deletes it at the end of
    // the test.
    return std::unique_ptr<StitchingThread>(CreateStitchingThread(&project_, StitchStepCreate));
  }
  TwoFEStitchingProject project_;
};

// A is shown at 50, while 40 with the same text is dropped. An equal 50 passes. B at 10 passes
// because the text changed, but B at 5 is dropped. A at 5 passes because the text changed again.
TEST_F(StitchingThreadTest, ProgressDropsOnlyALowerPercentageWithTheSameText) {
  auto thread = IdleThread();
  std::vector<std::pair<std::string, int>> shown;
  thread->OnProgress = [&](const String& text, int percent) { shown.emplace_back(text, percent); };
  thread->ReportProgress("A", 50);
  thread->ReportProgress("A", 40);
  thread->ReportProgress("A", 50);
  thread->ReportProgress("B", 10);
  thread->ReportProgress("B", 5);
  thread->ReportProgress("A", 5);
  const std::vector<std::pair<std::string, int>> expected = {{"A", 50}, {"A", 50}, {"B", 10}, {"A", 5}};
  EXPECT_EQ(shown, expected);
}

// A thread whose relay the test drives the way a library does, row by row.
class RelayThread : public StitchingThread {
 public:
  RelayThread() : StitchingThread(0) {}
  // Reports as a library does, through ProgressRelay with the thread as its argument.
  void Row(int libraryPercent) { ProgressRelay(this, libraryPercent); }
  using StitchingThread::SetStageRange;
  using StitchingThread::SetStatusTextQuietly;

 protected:
  void RunStages() override {}
};

TEST(StitchingThreadRelay, ALibraryReportingEveryRowShowsEachPercentageOnce) {
  RelayThread thread;
  std::vector<std::pair<std::string, int>> shown;
  thread.OnProgress = [&](const String& text, int percent) { shown.emplace_back(text, percent); };
  thread.ReportProgress("A", 0);
  thread.SetStageRange(10, 20);
  // Library percentages of 0 to 100 each come about ten times. Mapped into the stage range 10 to
  // 20, each value is shown once, so the relay drops equal percentages as well as lower ones.
  for (int row = 0; row < 1000; ++row) thread.Row((row + 1) * 100 / 1000);
  std::vector<std::pair<std::string, int>> expected = {{"A", 0}};
  for (int p = 10; p <= 20; ++p) expected.emplace_back("A", p);
  EXPECT_EQ(shown, expected);

  // The stage's own reports still pass on an equal percentage.
  thread.ReportProgress("A", 20);
  EXPECT_EQ(shown.size(), expected.size() + 1);
}

// B is set without a report. The library's 10 and 39 stay below the last shown 40 and are not
// shown. The first 40 shows B, the second 40 is dropped, 41 shows once, and 30 is dropped.
TEST(StitchingThreadRelay, AQuietTextIsShownOnceItsPercentageReachesTheLastOne) {
  RelayThread thread;
  std::vector<std::pair<std::string, int>> shown;
  thread.OnProgress = [&](const String& text, int percent) { shown.emplace_back(text, percent); };
  thread.ReportProgress("A", 40);
  thread.SetStatusTextQuietly("B");
  thread.SetStageRange(0, 100);
  for (int p : {10, 39, 40, 40, 41, 41, 30}) thread.Row(p);
  const std::vector<std::pair<std::string, int>> expected = {{"A", 40}, {"B", 40}, {"B", 41}};
  EXPECT_EQ(shown, expected);
}

TEST_F(StitchingThreadTest, ATerminatedThreadShowsNoMoreProgress) {
  auto thread = IdleThread();
  int shown = 0;
  thread->OnProgress = [&](const String&, int) { ++shown; };
  thread->ReportProgress("A", 10);
  // After Terminate, even a higher percentage is not shown. The libraries' cancel byte is set as
  // well.
  thread->Terminate();
  thread->ReportProgress("A", 20);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(thread->Terminated());
  EXPECT_NE(*thread->CancelFlag(), 0);
}

TEST_F(StitchingThreadTest, TerminateThroughTheBaseClassSetsTheLibrariesCancelByte) {
  auto thread = IdleThread();
  // Calling Terminate through the TThread base pointer is enough for StitchingThread to set its
  // cancel byte.
  TThread* base = thread.get();
  base->Terminate();
  EXPECT_TRUE(base->Terminated());
  EXPECT_NE(*thread->CancelFlag(), 0);
}

TEST_F(StitchingThreadTest, StartsWithoutResultAndKeepsItsSteps) {
  auto thread = IdleThread();
  ASSERT_NE(thread, nullptr);
  EXPECT_TRUE(thread->Suspended());
  EXPECT_FALSE(thread->GetResult());
  EXPECT_EQ(thread->GetResultWidth(), 0);
  EXPECT_EQ(thread->GetResultHeight(), 0);
  EXPECT_EQ(thread->GetSteps(), StitchStepCreate);
  EXPECT_EQ(*thread->CancelFlag(), 0);
}

// Each project kind, and for fisheye the shot count, selects its own subclass. The three-shot
// project built with true gets the Raynox worker, and the one built with false does not. A null
// project yields no thread.
TEST_F(StitchingThreadTest, FactoryPicksTheWorkerByKindAndShotCount) {
  OneFEStitchingProject one(false);
  ThreeFEStitchingProject three(false), raynox(true);
  OSStitchingProject annular(0);
  CubicStitchingProject cube;
  // Each temporary unique_ptr deletes its thread at the end of the full expression in which it is
  // checked.
  auto make = [](StitchingProject& p) { return std::unique_ptr<StitchingThread>(CreateStitchingThread(&p, 0)); };
  EXPECT_NE(dynamic_cast<OneFEStitchingThread*>(make(one).get()), nullptr);
  EXPECT_NE(dynamic_cast<TwoFEStitchingThread*>(make(project_).get()), nullptr);
  auto plain = make(three);
  EXPECT_NE(dynamic_cast<ThreeFEStitchingThread*>(plain.get()), nullptr);
  EXPECT_EQ(dynamic_cast<RaynoxThreeFEStitchingThread*>(plain.get()), nullptr);
  EXPECT_NE(dynamic_cast<RaynoxThreeFEStitchingThread*>(make(raynox).get()), nullptr);
  EXPECT_NE(dynamic_cast<OSStitchingThread*>(make(annular).get()), nullptr);
  EXPECT_NE(dynamic_cast<CubicStitchingThread*>(make(cube).get()), nullptr);
  std::unique_ptr<StitchingThread> b(CreateStitchingThread(&project_, StitchStepCircles | StitchStepCreate));
  EXPECT_EQ(b->GetSteps(), StitchStepCircles | StitchStepCreate);
  EXPECT_EQ(CreateStitchingThread(nullptr, 0), nullptr);
}

TEST_F(StitchingThreadTest, AThreadCancelledBeforeItStartsCallsNoLibrary) {
  // Only the one-shot and annular detections run regardless of a cancel.
  ThreeFEStitchingProject three(false), raynox(true);
  SigmaORStitchingProject sigma(false);
  StandardORStitchingProject standard;
  CubicStitchingProject cube;
  for (StitchingProject* project :
       std::initializer_list<StitchingProject*>{&project_, &three, &raynox, &sigma, &standard, &cube}) {
    FakeLibraries fake;
    // The thread is cancelled before RunThread starts it. It must still finish exactly once, as
    // cancelled, with no error, no progress and no library call.
    StitchingThread* thread = CreateStitchingThread(project, StitchStepCreate);
    thread->Terminate();
    const rtest::RunOutcome run = rtest::RunThread(thread);
    EXPECT_TRUE(fake.calls.empty()) << project->GetKind();
    EXPECT_EQ(run.finishes, 1);
    EXPECT_TRUE(run.cancelled);
    EXPECT_TRUE(run.errorText.empty()) << run.errorText;
    EXPECT_TRUE(run.progress.empty());
  }
}

// A run whose stage takes a buffer and then works row by row, reporting
// each row as a library does.
class RowsThread : public StitchingThread {
 public:
  RowsThread() : StitchingThread(StitchStepCreate) {}

 protected:
  // Takes a 64 MiB buffer, relays 1000 rows at percentages 0 to 99, and stops early once
  // terminated. Only a run that gets through all of this allocates a 16 x 8 result.
  void RunStages() override {
    BeginStage(50508);
    const stitching::Bytes buffer = stitching::NewBytes(std::int64_t{64} << 20);
    for (int row = 0; row < 1000 && !Terminated(); ++row) ProgressRelay(this, row / 10);
    AllocateResult(16, 8);
  }
};

// Under a cgroup no allocation fails, the kernel kills instead: a run whose
// room before that limit is too small for its buffer, or shrinks while it
// works, stops and says that the memory ran out, as a failed allocation
// does; it is not taken for a cancel.
TEST(StitchingThreadMemory, ARunNearTheKernelsLimitStopsAndSaysTheMemoryRanOut) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  const struct {
    const char* name;
    std::function<std::uint64_t(int look)> room;
    bool outOfMemory;
  } cases[] = {
      {"plenty", [](int) { return 4096 * kMiB; }, false},
      {"too little for the buffer", [](int) { return 160 * kMiB; }, true},
      {"taken by another program meanwhile", [](int look) { return look < 20 ? 4096 * kMiB : 100 * kMiB; }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int looks = 0;
    // Each reading of the room left before a kill counts one look, so the third case shrinks from
    // 4096 MiB to 100 MiB after the twentieth look. In the second case the test expects 160 MiB to
    // count as too little for the 64 MiB buffer.
    SetRoomBeforeAKillReading([&] { return c.room(looks++); });
    auto* thread = new RowsThread();
    const rtest::RunOutcome run = rtest::RunThread(thread);
    // Clears the injected reading so that later runs and cases do not see it.
    SetRoomBeforeAKillReading({});
    EXPECT_EQ(run.finishes, 1);
    EXPECT_FALSE(run.cancelled);
    EXPECT_EQ(run.hadResult, !c.outOfMemory);
    EXPECT_EQ(run.errorText, c.outOfMemory ? "Not enough memory to load the pictures at this size." : "");
  }
}

// project_ has no images set, so the run fails before any library call. It must still finish once,
// free what it took, and report an error without a result.
TEST_F(StitchingThreadTest, AFailingStageStillFinishesOnceWithoutResult) {
  // No shots: the circle stage cannot read the first one.
  FakeLibraries fake;
  const rtest::RunOutcome run = rtest::RunThread(CreateStitchingThread(&project_, StitchStepCreate));
  EXPECT_EQ(run.finishes, 1);
  EXPECT_FALSE(run.cancelled);
  EXPECT_FALSE(run.hadResult);
  EXPECT_TRUE(run.freed);
  EXPECT_FALSE(run.errorText.empty());
  EXPECT_TRUE(fake.calls.empty());
}

}  // namespace
