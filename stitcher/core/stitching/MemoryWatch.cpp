#include "core/stitching/MemoryWatch.h"

#include <algorithm>
#include <mutex>
#include <utility>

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

}  // namespace ryn::stitcher
