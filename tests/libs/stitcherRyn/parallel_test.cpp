// Pieces spread over the kept helpers: every piece runs once, on a lane of
// its own call, also when calls nest or come from several threads at once;
// a piece refused its memory ends the call with that failure.
#include "parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <new>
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

// Memory refused to one piece, on whichever lane (the caller's own or a
// helper's), reaches the caller as that failure once the pieces begun have
// ended, instead of ending the process from a helper or leaving a helper
// at work on a caller gone; the helpers take the next call as before.
TEST(Parallel, APieceThatThrowsEndsTheCallWithItsFailure) {
  const int count = 64;
  for (const int failing : {0, 1, 17, count - 1}) {
    for (const bool ownHelpers : {false, true}) {
      SCOPED_TRACE(testing::Message() << "piece " << failing << (ownHelpers ? ", helpers of the call's own" : ""));
      std::atomic<int> running{0}, ended{0};
      const auto call = [&] {
        stitcherRyn::parallelFor(count, [&](int i) {
          running.fetch_add(1);
          // Long enough that the failure comes while other lanes still work.
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
          if (i == failing) {
            running.fetch_sub(1);
            throw std::bad_alloc();
          }
          running.fetch_sub(1);
          ended.fetch_add(1);
        });
      };
      if (ownHelpers) {
        // A call nested in a piece finds the kept helpers busy.
        std::atomic<bool> caught{false};
        stitcherRyn::parallelFor(2, [&](int i) {
          if (i != 0) return;
          try {
            call();
          } catch (const std::bad_alloc&) {
            caught = true;
          }
        });
        EXPECT_TRUE(caught.load());
      } else {
        EXPECT_THROW(call(), std::bad_alloc);
      }
      EXPECT_EQ(running.load(), 0) << "a piece still ran after the call had ended";
      EXPECT_LT(ended.load(), count);
      CheckCall(100, stitcherRyn::laneCount(100));
    }
  }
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
