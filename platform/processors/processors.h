// The processors a process may run on.
#pragma once

#include <cstddef>
#include <thread>

#if defined(__linux__)
#include <sched.h>

#include <cerrno>
#endif

namespace ryn {

// How many processors the calling thread may run on: the processors of its
// affinity mask, which taskset, a container's CPU set or a CI runner narrow,
// not the machine's total. A process held to two processors that started a
// worker per processor of the machine would have its workers take turns on
// those two, each costing its memory and its switches for nothing. Threads
// inherit the mask of the thread that starts them, so a count taken where
// work is spread is the count its helpers get. At least 1; the machine's
// count where the mask cannot be read.
inline int usableProcessors() {
#if defined(__linux__)
  // The mask must be as large as the kernel's, which may know more
  // processors than a default cpu_set_t holds; the kernel says EINVAL while
  // it is too small.
  for (int processors = CPU_SETSIZE; processors <= (1 << 20); processors *= 2) {
    cpu_set_t* set = CPU_ALLOC(processors);
    if (!set) break;
    const std::size_t bytes = CPU_ALLOC_SIZE(processors);
    const bool read = sched_getaffinity(0, bytes, set) == 0;
    const int count = read ? CPU_COUNT_S(bytes, set) : 0;
    const int error = errno;
    CPU_FREE(set);
    if (read) return count > 0 ? count : 1;
    if (error != EINVAL) break;
  }
#endif
  const unsigned all = std::thread::hardware_concurrency();
  return all > 0 ? static_cast<int>(all) : 1;
}

}  // namespace ryn
