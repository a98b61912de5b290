// The heap's peak around a piece of work, in bytes asked of the allocator:
// exact, unlike the resident size, which counts only pages written to. Every
// allocation of the process is counted (the C library's malloc family, and
// new, which goes through it), from any library. A test program that uses it
// links tests/support/heap_meter.cpp (the ryn_heap_meter object library).
#pragma once

#include <cstdint>

namespace rtest {

// Starts a new peak at the heap's present size when made.
class HeapPeak {
 public:
  HeapPeak();
  // How far the heap grew above its size at the start, at its highest since.
  std::int64_t Bytes() const;

 private:
  std::int64_t start_;
};

// What the process holds from the allocator now, counted from the program's
// start (so only the difference of two readings means anything).
std::int64_t HeapInUse();

}  // namespace rtest
