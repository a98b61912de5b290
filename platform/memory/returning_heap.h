// Whether this process's allocator gives freed pages back by itself, and the
// hand-back of what it still holds once the process has gone quiet.
#pragma once

#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace ryn {

namespace returning_heap_detail {

using Control = int (*)(const char*, void*, std::size_t*, void*, std::size_t);

inline Control AllocatorControl() { return reinterpret_cast<Control>(dlsym(RTLD_DEFAULT, "mallctl")); }

inline std::chrono::nanoseconds ProcessorTime() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

}  // namespace returning_heap_detail

// True when the allocator linked through ryn_returning_heap is the one in
// use and its own thread is handing freed pages back; false on the C
// library's allocator (the sanitizer builds, whose runtime brings its own).
inline bool freedPagesGoBackByThemselves() {
  const auto control = returning_heap_detail::AllocatorControl();
  bool running = false;
  std::size_t size = sizeof running;
  return control && control("background_thread", &running, &size, nullptr, 0) == 0 && running;
}

// The allocator's own thread gives a page back only once it has stayed free
// for its delay, so that work which frees and takes again at once (the
// driver's drawing, an export's tiles) does not pay for the same pages over
// and over. The price is what the last second of work freed, still resident
// while the user looks at its result: a finished picture's buffers, a plan
// that was closed. This thread watches the whole process's processor time
// and, once a quarter second has passed with next to none of it used, asks
// the allocator to give back every page free at that moment, once per quiet
// spell. Nothing waits for it: no thread of the program is running then,
// and one that starts meanwhile allocates beside it. Where the linked
// allocator is not in use it does not start.
class QuietHandBack {
 public:
  static constexpr std::chrono::milliseconds kLook{250};
  // A process using less than this share of one processor over a look is quiet.
  static constexpr int kQuietPerMille = 20;

  QuietHandBack() {
    if (!freedPagesGoBackByThemselves()) return;
    thread_ = std::make_unique<std::thread>([this] { Watch(); });
  }
  ~QuietHandBack() {
    // A child forked from this process has no such thread to wait for.
    if (getpid() != owner_) {
      static_cast<void>(thread_.release());
      return;
    }
    {
      const std::lock_guard lock(mutex_);
      ending_ = true;
    }
    wake_.notify_all();
    if (thread_) thread_->join();
  }
  QuietHandBack(const QuietHandBack&) = delete;
  QuietHandBack& operator=(const QuietHandBack&) = delete;

  bool Watching() const { return thread_ != nullptr; }
  // How many quiet spells have had their free pages handed back.
  std::uint64_t HandBacks() const {
    const std::lock_guard lock(mutex_);
    return handBacks_;
  }

 private:
  void Watch() {
    using returning_heap_detail::ProcessorTime;
    std::chrono::nanoseconds last = ProcessorTime();
    bool handedBack = false;
    std::unique_lock lock(mutex_);
    while (!wake_.wait_for(lock, kLook, [this] { return ending_; })) {
      const std::chrono::nanoseconds now = ProcessorTime();
      const bool quiet = (now - last) * 1000 < std::chrono::nanoseconds(kLook) * kQuietPerMille;
      last = now;
      if (!quiet) {
        handedBack = false;
        continue;
      }
      if (handedBack) continue;
      lock.unlock();
      // Every arena's pages that are free now, whatever their age (4096 is
      // the allocator's index for all arenas at once).
      if (const auto control = returning_heap_detail::AllocatorControl())
        control("arena.4096.purge", nullptr, nullptr, nullptr, 0);
      lock.lock();
      ++handBacks_;
      handedBack = true;
      // The hand-back's own time is not the program's.
      last = ProcessorTime();
    }
  }

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool ending_ = false;
  std::uint64_t handBacks_ = 0;
  const pid_t owner_ = getpid();
  std::unique_ptr<std::thread> thread_;
};

// Starts the quiet hand-back for the rest of the process; later calls do nothing.
inline void handFreePagesBackWhenQuiet() { static QuietHandBack watcher; }

}  // namespace ryn
