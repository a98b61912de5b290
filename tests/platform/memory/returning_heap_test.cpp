// The allocator the editor links hands freed pages back by itself: holes
// left between blocks still in use go back to the system while the thread
// that freed them does nothing more, with no trim of the heap by anyone.
#include "returning_heap.h"

#include <gtest/gtest.h>

#include "support/reader_guards.h"
#include "support/written_blocks.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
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
  // nearly all of them resident until someone trims its heap. The linked
  // one gives them back over its delay of ten seconds, most of them by the
  // eighth.
  const double halfFreed = before + 128;
  const double lowest = LowestResidentWithin(std::chrono::seconds(20), halfFreed + 24);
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

// Waits up to ten seconds for the count of hand-backs to reach count.
bool HandBacksReach(const ryn::QuietHandBack& quiet, std::uint64_t count) {
  for (const Clock::time_point end = Clock::now() + std::chrono::seconds(10);
       quiet.HandBacks() < count && Clock::now() < end;)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return quiet.HandBacks() >= count;
}

// How often a thread of this process has stopped running: a sleeping thread
// woken by a clock adds one at every tick.
long Switches(pid_t thread) {
  std::ifstream in("/proc/self/task/" + std::to_string(thread) + "/status");
  long total = 0;
  for (std::string line; std::getline(in, line);)
    if (line.find("ctxt_switches:") != std::string::npos)
      total += std::strtol(line.c_str() + line.find(':') + 1, nullptr, 10);
  return total;
}

// Holes that go back only when someone asks: the quiet hand-back asks once
// the work that freed them is over and nothing in the process runs, and not
// while something does.
TEST(QuietHandBack, GivesFreePagesBackOnceTheProcessIsQuietAndNotBefore) {
  if (!kLinked) GTEST_SKIP() << "this build runs on the C library's allocator (a sanitizer build)";
  const auto control = reinterpret_cast<Control>(dlsym(RTLD_DEFAULT, "mallctl"));
  const std::optional<unsigned> arena = SlowArena(control);
  ASSERT_TRUE(arena);
  ryn::QuietHandBack quiet;
  ASSERT_TRUE(quiet.Watching());
  // Hand back what the start left.
  quiet.Arm();
  ASSERT_TRUE(HandBacksReach(quiet, 1));
  const double before = ResidentMiB();
  constexpr std::size_t kBytes = std::size_t{256} << 20;
  std::vector<void*> kept;
  std::thread([&] {
    unsigned a = *arena;
    control("thread.arena", nullptr, nullptr, &a, sizeof a);
    kept = FreeEverySecond(WrittenBlocks(kBytes));
  }).join();
  quiet.Arm();
  // Busy for a second: no hand-back while the process works.
  for (const Clock::time_point end = Clock::now() + std::chrono::seconds(1); Clock::now() < end;) {
  }
  EXPECT_EQ(quiet.HandBacks(), 1u) << "handed back while the process was busy";
  // Quiet now: within a few looks they go. The hand-back's call gives back
  // 128 MiB of small holes a range at a time, and with the whole suite
  // running beside it three seconds were once not enough.
  const double halfFreed = before + 128;
  const double lowest = LowestResidentWithin(std::chrono::seconds(10), halfFreed + 24);
  EXPECT_LE(lowest, halfFreed + 24) << "the freed pages stayed while the process was quiet";
  // The count goes up once the hand-back's call has returned.
  EXPECT_TRUE(HandBacksReach(quiet, 2));
  FreeAll(kept);
}

// The allocator's own threads give pages back by themselves over its delay
// after work that freed much, and that takes them processor time: no work
// of the program's, which the hand-back must not wait for. A thread of the
// test's own, named as the allocator names its threads, works meanwhile.
TEST(QuietHandBack, DoesNotWaitForTheAllocatorsOwnThreads) {
  std::atomic<int> handedBack{0};
  ryn::QuietHandBack quiet([&handedBack] { ++handedBack; });
  std::atomic<bool> stop{false};
  std::thread allocators([&stop] {
    pthread_setname_np(pthread_self(), "jemalloc_bg_thd");
    while (!stop) {
    }
  });
  const Clock::time_point armed = Clock::now();
  quiet.Arm();
  const bool handed = HandBacksReach(quiet, 1);
  stop = true;
  allocators.join();
  EXPECT_TRUE(handed) << "the hand-back waited for the allocator's own thread";
  EXPECT_LT(Clock::now() - armed, std::chrono::seconds(5));
}

// The hand-back's thread, asleep until work says it freed memory, costs an
// idle process no wakeup; armed, it looks until the process is quiet, hands
// back once however often it was armed meanwhile, and sleeps again. With a
// hand-back of the test's own, so that it runs on any allocator.
TEST(QuietHandBack, SleepsUntilWorkArmsItAndAfterItsHandBack) {
  std::atomic<int> handedBack{0};
  ryn::QuietHandBack quiet([&handedBack] { ++handedBack; });
  ASSERT_TRUE(quiet.Watching());
  pid_t thread = 0;
  for (const Clock::time_point end = Clock::now() + std::chrono::seconds(10); !thread && Clock::now() < end;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    thread = quiet.ThreadId();
  }
  ASSERT_NE(thread, 0);
  // Six looks' time: a thread that looked on a clock would have woken six times.
  const long asleep = Switches(thread);
  std::this_thread::sleep_for(ryn::QuietHandBack::kLook * 6);
  EXPECT_LE(Switches(thread) - asleep, 1) << "woke while no work had freed memory";
  EXPECT_EQ(handedBack, 0);

  // Armed during work, and again and again while it goes on.
  quiet.Arm();
  for (const Clock::time_point end = Clock::now() + std::chrono::seconds(1); Clock::now() < end;) {
    for (const Clock::time_point slice = Clock::now() + std::chrono::milliseconds(100); Clock::now() < slice;) {
    }
    quiet.Arm();
  }
  EXPECT_EQ(handedBack, 0) << "handed back while the process was busy";
  EXPECT_TRUE(HandBacksReach(quiet, 1)) << "never handed back once the process was quiet";

  const long after = Switches(thread);
  std::this_thread::sleep_for(ryn::QuietHandBack::kLook * 6);
  EXPECT_LE(Switches(thread) - after, 1) << "went on waking after its hand-back";
  EXPECT_EQ(handedBack, 1) << "handed back more than once for one spell of work";

  // Work again: once more.
  quiet.Arm();
  EXPECT_TRUE(HandBacksReach(quiet, 2));
}

}  // namespace
