// The calling thread held to fewer processors for the length of a scope, as
// taskset or a container's CPU set holds a whole process: threads it starts
// meanwhile inherit the narrower mask.
#pragma once

#include <sched.h>

#include <vector>

namespace rtest {

// The processor numbers in the calling thread's mask, in order.
inline std::vector<int> ProcessorsOfThisThread() {
  std::vector<int> out;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return out;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &set)) out.push_back(cpu);
  return out;
}

class PinnedProcessors {
 public:
  // The first `count` processors of the thread's present mask; ok() is false
  // (and nothing changes) when it has fewer.
  explicit PinnedProcessors(int count) {
    CPU_ZERO(&before_);
    if (count < 1 || sched_getaffinity(0, sizeof before_, &before_) != 0) return;
    const std::vector<int> all = ProcessorsOfThisThread();
    if (static_cast<int>(all.size()) < count) return;
    cpu_set_t narrow;
    CPU_ZERO(&narrow);
    for (int i = 0; i < count; ++i) CPU_SET(all[static_cast<std::size_t>(i)], &narrow);
    ok_ = sched_setaffinity(0, sizeof narrow, &narrow) == 0;
  }
  ~PinnedProcessors() {
    if (ok_) sched_setaffinity(0, sizeof before_, &before_);
  }
  PinnedProcessors(const PinnedProcessors&) = delete;
  PinnedProcessors& operator=(const PinnedProcessors&) = delete;

  bool ok() const { return ok_; }

 private:
  cpu_set_t before_;
  bool ok_ = false;
};

}  // namespace rtest
