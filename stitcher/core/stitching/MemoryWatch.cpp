#include "core/stitching/MemoryWatch.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include <sys/resource.h>

#include "memory_budget.h"

namespace ryn::stitcher {

namespace {

std::mutex gReadingLock;

std::function<std::uint64_t()>& Reading() {
  static std::function<std::uint64_t()> reading;
  return reading;
}

}  // namespace

std::uint64_t RoomBeforeAKill() {
  {
    const std::lock_guard<std::mutex> lock(gReadingLock);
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
  return room >= kRunMemoryMargin && room - kRunMemoryMargin >= bytes;
}

std::uint64_t RoomForAStep() {
  std::uint64_t room = RoomBeforeAKill();
  rlimit addressSpace{};
  if (getrlimit(RLIMIT_AS, &addressSpace) == 0 && addressSpace.rlim_cur != RLIM_INFINITY) {
    ryn::MemoryLimits limits;
    limits.addressSpace = ryn::AddressSpaceLimitBytes(addressSpace.rlim_cur);
    limits.mapped = ryn::KilobyteField(ryn::memory_detail::FileText("/proc/self/status"), "VmSize").value_or(0);
    room = std::min(room, ryn::MemoryLeft(limits));
  }
  return room;
}

bool StepFits(std::uint64_t bytes) {
  const std::uint64_t room = RoomForAStep();
  return room >= kRunMemoryMargin && room - kRunMemoryMargin >= bytes;
}

}  // namespace ryn::stitcher
