/*
 * Estimates how much memory the process may still take before the kernel kills it. The estimate
 * comes from a test-supplied reading when one is set, otherwise from MemAvailable and the cgroup
 * room, combined by MemoryLeft. RoomFor and RoomForAStep subtract safety margins, and RoomForAStep
 * also caps the result by what the address-space limit leaves. LeanNow tightens the allocator's
 * settings under such a limit, first during static initialisation.
 */
#include "core/stitching/MemoryWatch.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include <malloc.h>
#include <sys/resource.h>

#include <atomic>

#include "memory_budget.h"

namespace ryn::stitcher {

namespace {

// Guards the test reading, which one thread may replace while run threads call RoomBeforeAKill.
std::mutex gReadingLock;

std::function<std::uint64_t()>& Reading() {
  static std::function<std::uint64_t()> reading;
  return reading;
}

}  // namespace

std::uint64_t RoomBeforeAKill() {
  {
    const std::lock_guard<std::mutex> lock(gReadingLock);
    // The reading is called with the non-recursive lock held, so a reading that calls
    // SetRoomBeforeAKillReading would deadlock.
    if (Reading()) return Reading()();
  }
  ryn::MemoryLimits limits;
  limits.machine = ryn::KilobyteField(ryn::memory_detail::FileText("/proc/meminfo"), "MemAvailable");
  limits.cgroup = ryn::ReadCgroupRoom();
  return ryn::MemoryLeft(limits);
}

void SetRoomBeforeAKillReading(std::function<std::uint64_t()> reading) {
  const std::lock_guard<std::mutex> lock(gReadingLock);
  Reading() = std::move(reading);
}

bool RoomFor(std::uint64_t bytes) {
  const std::uint64_t room = RoomBeforeAKill();
  // The first test keeps the unsigned subtraction from wrapping. For example, 100 MiB of room
  // against the 128 MiB margin gives false instead of a huge value.
  return room >= kRunMemoryMargin && room - kRunMemoryMargin >= bytes;
}

std::uint64_t RoomForAStep() {
  const std::uint64_t beforeAKill = RoomBeforeAKill();
  // Clamps at zero rather than wrapping. For example, 300 MiB of room leaves 172 MiB.
  std::uint64_t room = beforeAKill > kRunMemoryMargin ? beforeAKill - kRunMemoryMargin : 0;
  rlimit addressSpace{};
  if (getrlimit(RLIMIT_AS, &addressSpace) == 0 && addressSpace.rlim_cur != RLIM_INFINITY) {
    ryn::MemoryLimits limits;
    limits.addressSpace = ryn::AddressSpaceLimitBytes(addressSpace.rlim_cur);
    // A missing VmSize field counts as nothing mapped.
    limits.mapped = ryn::KilobyteField(ryn::memory_detail::FileText("/proc/self/status"), "VmSize").value_or(0);
    const std::uint64_t left = ryn::MemoryLeft(limits);
    room = std::min(room, left > kAddressSpaceMargin ? left - kAddressSpaceMargin : 0);
  }
  return room;
}

bool StepFits(std::uint64_t bytes) { return RoomForAStep() >= bytes; }

namespace {

bool LeanNow() {
  // Latches success only, so a failed attempt is tried again on the next call.
  static std::atomic<bool> held{false};
  if (held) return true;
  rlimit addressSpace{};
  if (getrlimit(RLIMIT_AS, &addressSpace) != 0 || addressSpace.rlim_cur == RLIM_INFINITY) return false;
  // mallopt returns 1 on success. If the arena cap fails, the threshold is never set, and held
  // stays false.
  if (mallopt(M_ARENA_MAX, kArenasUnderALimit) != 1 || mallopt(M_MMAP_THRESHOLD, kOwnMappingUnderALimit) != 1)
    return false;
  held = true;
  return true;
}

// A limit set before the program starts (`ulimit -v`) is met before any
// thread of the toolkit's makes an arena of its own: once the allocator has
// made nine arenas it fixes their most for good.
[[maybe_unused]] const bool gLeanFromTheStart = LeanNow();

}  // namespace

bool KeepTheAllocatorLeanUnderALimit() { return LeanNow(); }

}  // namespace ryn::stitcher
