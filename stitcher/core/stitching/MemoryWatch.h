// Under a memory cgroup, or on a machine whose memory other programs fill,
// no allocation fails: the kernel ends the process once the memory is gone.
// A run therefore looks at the room left itself, before its large buffers
// and while its stages work, and stops as if an allocation had failed, so
// that the user hears of it instead of losing the program.
#pragma once

#include <cstdint>
#include <functional>

namespace ryn::stitcher {

// What a run keeps free under the limit: the libraries' own small buffers
// and the growth between two looks.
inline constexpr std::uint64_t kRunMemoryMargin = std::uint64_t{128} << 20;

// The memory the process may still take before the kernel steps in: the
// least of what the machine has available and what its memory cgroups leave.
// The address-space limit is not among them: an allocation past it fails.
std::uint64_t RoomBeforeAKill();
// Tests put a reading of their own; an empty one puts the system's back.
void SetRoomBeforeAKillReading(std::function<std::uint64_t()> reading);

// Whether `bytes` more leave the margin free.
bool RoomFor(std::uint64_t bytes);

// What a step of the windows keeps free under an address-space limit, where
// a failed allocation is an error the step reports rather than a kill: the
// toolkit's and the libraries' small allocations meanwhile.
inline constexpr std::uint64_t kAddressSpaceMargin = std::uint64_t{16} << 20;

// The memory a step of the windows (a save, a window that opens) may take
// now: RoomBeforeAKill less the run's margin, and under an address-space
// limit no more than the limit leaves beside the address space held, less
// its own margin. Read again before every such step, since other programs
// and the cgroup's other processes may have taken memory since the last
// look.
std::uint64_t RoomForAStep();
// Whether a step taking `bytes` more fits in RoomForAStep.
bool StepFits(std::uint64_t bytes);

// Under an address-space limit every thread's own allocator arena reserves
// 64 MiB of address space it never gives back, half a gigabyte for a run on
// eight processors, which pictures can then not have; and once a large
// block went back to the system, the allocator would keep blocks up to its
// size in its heap, where their address space stays after they are freed.
// There the allocator is held to kArenasUnderALimit arenas, the run's
// threads sharing them, and every block from kOwnMappingUnderALimit on gets
// a mapping of its own that goes when it is freed, as soon as the program
// looks at its memory for pictures; whether it now is. Arenas made before
// stay: the first look comes before any run.
inline constexpr int kArenasUnderALimit = 2;
inline constexpr int kOwnMappingUnderALimit = 1 << 20;
bool KeepTheAllocatorLeanUnderALimit();
// What the roads need beside their pictures under an address-space limit,
// with the arenas held few, is this much less than elsewhere, where the page
// cache a cgroup counts needs room; the room for pictures counts on it.
inline constexpr std::uint64_t kArenaSpaceSpared = std::uint64_t{248} << 20;

}  // namespace ryn::stitcher
