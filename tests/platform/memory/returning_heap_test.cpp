// The allocator the editor links hands freed pages back by itself: holes
// left between blocks still in use go back to the system while the thread
// that freed them does nothing more, with no trim of the heap by anyone.
#include "returning_heap.h"

#include <gtest/gtest.h>

#include "support/reader_guards.h"
#include "support/written_blocks.h"

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ResidentMiB() { return static_cast<double>(rtest::ResidentBytes()) / (1 << 20); }

std::vector<void*> WrittenBlocks(std::size_t bytes) { return rtest::WrittenBlocks(bytes, 104); }

using rtest::FreeEverySecond;

void FreeAll(const std::vector<void*>& blocks) {
  for (void* b : blocks) std::free(b);
}

// The lowest resident size seen within the allowed time, read every 50 ms
// until it is at or below goal.
double LowestResidentWithin(std::chrono::seconds allowed, double goal) {
  double lowest = ResidentMiB();
  for (const Clock::time_point end = Clock::now() + allowed; lowest > goal && Clock::now() < end;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    lowest = std::min(lowest, ResidentMiB());
  }
  return lowest;
}

#if defined(RYN_RETURNING_HEAP)
constexpr bool kLinked = true;
#else
constexpr bool kLinked = false;
#endif

TEST(ReturningHeap, TheLinkedAllocatorIsInUseWithItsOwnThread) {
  if (!kLinked) GTEST_SKIP() << "this build runs on the C library's allocator (a sanitizer build)";
  EXPECT_TRUE(ryn::freedPagesGoBackByThemselves());
}

// Where the blocks were made: on the thread that frees them, or on a worker
// that has ended since (the export's and the driver's threads).
struct Maker {
  const char* name;
  bool onWorker;
};

class FreedHoles : public testing::TestWithParam<Maker> {};

TEST_P(FreedHoles, GoBackWhileTheirThreadWaits) {
  if (!kLinked) GTEST_SKIP() << "this build runs on the C library's allocator (a sanitizer build)";
  constexpr std::size_t kBytes = std::size_t{256} << 20;
  std::vector<void*> kept;
  const double before = ResidentMiB();
  if (GetParam().onWorker) {
    std::thread([&] { kept = FreeEverySecond(WrittenBlocks(kBytes)); }).join();
  } else {
    std::vector<void*> blocks = WrittenBlocks(kBytes);
    ASSERT_GT(ResidentMiB(), before + 200) << "the blocks were not made resident";
    kept = FreeEverySecond(std::move(blocks));
  }
  // Half of 256 MiB lies in holes now; the C library's allocator keeps
  // nearly all of them resident until someone trims its heap.
  const double halfFreed = before + 128;
  const double lowest = LowestResidentWithin(std::chrono::seconds(10), halfFreed + 24);
  FreeAll(kept);
  EXPECT_LE(lowest, halfFreed + 24) << "the holes stayed resident (" << before << " MiB before the blocks)";
}

INSTANTIATE_TEST_SUITE_P(Makers, FreedHoles,
                         testing::Values(Maker{"ThisThread", false}, Maker{"AnEndedWorker", true}),
                         [](const testing::TestParamInfo<Maker>& info) { return std::string(info.param.name); });


using Control = int (*)(const char*, void*, std::size_t*, void*, std::size_t);

// An arena of the test's own whose free pages the allocator's thread holds
// for a minute before giving them back by itself; none where the linked
// allocator is not in use.
std::optional<unsigned> SlowArena(Control control) {
  unsigned arena = 0;
  std::size_t size = sizeof arena;
  if (!control || control("arenas.create", &arena, &size, nullptr, 0) != 0) return std::nullopt;
  ssize_t minute = 60'000;
  const std::string decay = "arena." + std::to_string(arena) + ".dirty_decay_ms";
  if (control(decay.c_str(), nullptr, nullptr, &minute, sizeof minute) != 0) return std::nullopt;
  return arena;
}

// Holes that go back only when someone asks: the quiet hand-back asks once
// nothing in the process runs, and not while something does.
TEST(QuietHandBack, GivesFreePagesBackOnceTheProcessIsQuietAndNotBefore) {
  if (!kLinked) GTEST_SKIP() << "this build runs on the C library's allocator (a sanitizer build)";
  const auto control = reinterpret_cast<Control>(dlsym(RTLD_DEFAULT, "mallctl"));
  const std::optional<unsigned> arena = SlowArena(control);
  ASSERT_TRUE(arena);
  ryn::QuietHandBack quiet;
  ASSERT_TRUE(quiet.Watching());
  // Let it see the quiet of the start and hand back what there is.
  std::this_thread::sleep_for(ryn::QuietHandBack::kLook * 3);
  const std::uint64_t handBacks = quiet.HandBacks();
  const double before = ResidentMiB();
  constexpr std::size_t kBytes = std::size_t{256} << 20;
  std::vector<void*> kept;
  std::thread([&] {
    unsigned a = *arena;
    control("thread.arena", nullptr, nullptr, &a, sizeof a);
    kept = FreeEverySecond(WrittenBlocks(kBytes));
  }).join();
  // Busy for a second: no hand-back while the process works.
  for (const Clock::time_point end = Clock::now() + std::chrono::seconds(1); Clock::now() < end;) {
  }
  EXPECT_EQ(quiet.HandBacks(), handBacks) << "handed back while the process was busy";
  // Quiet now: within a few looks they go. The hand-back's call gives back
  // 128 MiB of small holes a range at a time, and with the whole suite
  // running beside it three seconds were once not enough.
  const double halfFreed = before + 128;
  const double lowest = LowestResidentWithin(std::chrono::seconds(10), halfFreed + 24);
  EXPECT_LE(lowest, halfFreed + 24) << "the freed pages stayed while the process was quiet";
  // The count goes up once the hand-back's call has returned.
  for (const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
       quiet.HandBacks() == handBacks && Clock::now() < end;)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GT(quiet.HandBacks(), handBacks);
  FreeAll(kept);
}

}  // namespace
