// Pieces spread over the kept helpers: every piece runs once, on a lane of
// its own call, also when calls nest or come from several threads at once.
#include "parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "support/pinned_processors.h"

namespace {

// Runs count pieces with `lanes` lanes and checks each ran once and that no
// two pieces ran on one lane at the same time.
void CheckCall(int count, int lanes) {
  std::vector<std::atomic<int>> runs(count);
  std::vector<std::atomic<int>> inUse(std::max(lanes, 1));
  std::atomic<bool> clash{false}, badLane{false};
  stitcherRyn::parallelForLanes(count, lanes, [&](int i, int lane) {
    if (lane < 0 || lane >= std::max(lanes, 1)) {
      badLane = true;
      return;
    }
    if (inUse[lane].fetch_add(1) != 0) clash = true;
    runs[i].fetch_add(1);
    inUse[lane].fetch_sub(1);
  });
  for (int i = 0; i < count; ++i) ASSERT_EQ(runs[i].load(), 1) << "piece " << i << " of " << count;
  EXPECT_FALSE(clash.load());
  EXPECT_FALSE(badLane.load());
}

TEST(Parallel, EveryPieceRunsOnceOnALaneOfItsOwn) {
  for (const int count : {0, 1, 7, 100, 5000}) {
    CheckCall(count, stitcherRyn::laneCount(count));
    CheckCall(count, 1);
  }
}

TEST(Parallel, NestedCallsAndCallsFromSeveralThreadsAllFinish) {
  std::atomic<int> inner{0};
  stitcherRyn::parallelFor(16, [&](int) { stitcherRyn::parallelFor(10, [&](int) { inner.fetch_add(1); }); });
  EXPECT_EQ(inner.load(), 160);

  std::vector<std::thread> callers;
  for (int t = 0; t < 4; ++t)
    callers.emplace_back([] {
      for (int k = 0; k < 50; ++k) CheckCall(64, stitcherRyn::laneCount(64));
    });
  for (std::thread& c : callers) c.join();
}

// A process held to fewer processors than the machine has (taskset, a
// container, CI) spreads a call over those only.
TEST(Parallel, ACallSpreadsOverTheProcessorsTheThreadMayRunOn) {
  for (const int held : {1, 2}) {
    SCOPED_TRACE(held);
    const rtest::PinnedProcessors pinned(held);
    if (!pinned.ok()) GTEST_SKIP() << "fewer than " << held << " processors here";
    EXPECT_EQ(stitcherRyn::laneCount(1000), held);
    EXPECT_EQ(stitcherRyn::laneCount(1), 1);
  }
}

}  // namespace
