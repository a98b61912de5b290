// Whether this process's allocator gives freed pages back by itself, and the
// hand-back of what it still holds once work that freed it is over and the
// process has gone quiet.
#pragma once

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace ryn {

namespace returning_heap_detail {

using Control = int (*)(const char*, void*, std::size_t*, void*, std::size_t);

inline Control AllocatorControl() { return reinterpret_cast<Control>(dlsym(RTLD_DEFAULT, "mallctl")); }

// The allocator's own threads, as the kernel names them.
inline constexpr char kAllocatorThread[] = "jemalloc_bg_thd";

// Reads a small file of /proc whole; false when it is gone.
inline bool ReadSmallFile(const char* path, char* buffer, std::size_t size) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const ssize_t got = read(fd, buffer, size - 1);
  close(fd);
  if (got <= 0) return false;
  buffer[got] = '\0';
  return true;
}

// The processor time of the allocator's own threads. They give pages back
// by themselves, over the allocator's delay, after work that freed much:
// counted as the program's, their giving back kept the program from ever
// looking quiet until they were done, and the hand-back came only then.
inline std::chrono::nanoseconds AllocatorThreadsTime() {
  std::chrono::nanoseconds total{0};
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) return total;
  while (const dirent* task = readdir(tasks)) {
    if (task->d_name[0] < '0' || task->d_name[0] > '9') continue;
    const long id = std::strtol(task->d_name, nullptr, 10);
    char path[64], text[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%ld/comm", id);
    const bool allocators =
        ReadSmallFile(path, text, sizeof text) && std::strncmp(text, kAllocatorThread, sizeof kAllocatorThread - 1) == 0;
    if (!allocators) continue;
    // Its time on the processor in nanoseconds, first of three figures.
    std::snprintf(path, sizeof path, "/proc/self/task/%ld/schedstat", id);
    if (ReadSmallFile(path, text, sizeof text)) total += std::chrono::nanoseconds(std::strtoll(text, nullptr, 10));
  }
  closedir(tasks);
  return total;
}

// The program's processor time: the whole process's but the allocator's
// own threads'.
inline std::chrono::nanoseconds ProcessorTime() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec) - AllocatorThreadsTime();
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

// Every arena's pages that are free now, whatever their age; nothing where
// the linked allocator is not in use.
inline void handEveryFreePageBack() {
  // 4096 is the allocator's index for all arenas at once.
  if (const auto control = returning_heap_detail::AllocatorControl())
    control("arena.4096.purge", nullptr, nullptr, nullptr, 0);
}

// The allocator's own thread gives a page back only once it has stayed free
// for its delay, so that work which frees and takes again at once (the
// driver's drawing, an export's tiles) does not pay for the same pages over
// and over. The price is what the last work freed, still resident while the
// user looks at its result: a finished picture's buffers, a plan that was
// closed. Work that frees much says so (Arm); this thread then watches the
// program's processor time (the allocator's own threads left out) and, once a quarter second has passed with
// next to none of it used, hands every page free at that moment back, once,
// and sleeps until work says so again. Nothing waits for it: no thread of
// the program is running then, and one that starts meanwhile allocates
// beside it. Asleep it costs the process no wakeup at all: a program nobody
// uses keeps the processor in its deep sleep states.
class QuietHandBack {
 public:
  static constexpr std::chrono::milliseconds kLook{250};
  // A process using less than this share of one processor over a look is quiet.
  static constexpr int kQuietPerMille = 20;

  // Where the linked allocator is in use, hands its free pages back; where
  // it is not, does not start.
  QuietHandBack() {
    if (freedPagesGoBackByThemselves()) Start(handEveryFreePageBack);
  }
  // Runs handBack in place of the allocator's, whatever allocator is in use.
  explicit QuietHandBack(std::function<void()> handBack) { Start(std::move(handBack)); }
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
  // Work has freed memory: hand it back at the next quiet look. From any
  // thread; what is freed after a call until the hand-back goes with it.
  void Arm() {
    {
      const std::lock_guard lock(mutex_);
      if (armed_) return;
      armed_ = true;
      if (looking_) return;
    }
    wake_.notify_all();
  }
  // How many quiet spells have had their free pages handed back.
  std::uint64_t HandBacks() const {
    const std::lock_guard lock(mutex_);
    return handBacks_;
  }
  // The watcher's thread, as the kernel names it (for counting its wakeups).
  pid_t ThreadId() const {
    const std::lock_guard lock(mutex_);
    return threadId_;
  }

 private:
  void Start(std::function<void()> handBack) {
    handBack_ = std::move(handBack);
    thread_ = std::make_unique<std::thread>([this] { Watch(); });
  }

  void Watch() {
    using returning_heap_detail::ProcessorTime;
    // Named, so that a count of the process's threads says which one woke.
    pthread_setname_np(pthread_self(), "quiet_hand_back");
    std::unique_lock lock(mutex_);
    threadId_ = gettid();
    for (;;) {
      wake_.wait(lock, [this] { return ending_ || armed_; });
      if (ending_) return;
      looking_ = true;
      std::chrono::nanoseconds last = ProcessorTime();
      bool quiet = false;
      while (!quiet) {
        if (wake_.wait_for(lock, kLook, [this] { return ending_; })) return;
        const std::chrono::nanoseconds now = ProcessorTime();
        quiet = (now - last) * 1000 < std::chrono::nanoseconds(kLook) * kQuietPerMille;
        last = now;
      }
      // What was freed before this moment goes now; work that arms again
      // from here on is looked at anew.
      armed_ = false;
      looking_ = false;
      lock.unlock();
      handBack_();
      lock.lock();
      ++handBacks_;
    }
  }

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool ending_ = false;
  bool armed_ = false;
  bool looking_ = false;
  std::uint64_t handBacks_ = 0;
  pid_t threadId_ = 0;
  const pid_t owner_ = getpid();
  std::function<void()> handBack_;
  std::unique_ptr<std::thread> thread_;
};

// Work that freed much calls this once it is done (a closed plan, a left
// scene, a finished render or export): the pages free then go back once the
// process has gone quiet, rather than only after the allocator's delay.
// The first call starts the hand-back for the rest of the process.
inline void handFreePagesBackOnceQuiet() {
  static QuietHandBack watcher;
  watcher.Arm();
}

}  // namespace ryn
