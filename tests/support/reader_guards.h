// Helpers for tests of readers of outside files: a named pipe nobody writes
// to, and the process's peak resident memory around one read.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

namespace rtest {

// A named pipe in a fresh folder, with no writer. A reader that opens it the
// blocking way would wait for ever; a helper thread comes in as a writer
// after a grace period so such a fault fails its test instead of hanging the
// suite, and `WriterWasNeeded` tells that it had to.
class PipeWithoutWriter {
 public:
  explicit PipeWithoutWriter(const std::string& name) {
    std::string pattern = (std::filesystem::temp_directory_path() / "ryn-pipe-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) return;
    folder_ = pattern;
    path_ = folder_ + "/" + name;
    if (::mkfifo(path_.c_str(), 0600) != 0) path_.clear();
    rescuer_ = std::thread([this] { Rescue(); });
  }
  ~PipeWithoutWriter() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    if (rescuer_.joinable()) rescuer_.join();
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  PipeWithoutWriter(const PipeWithoutWriter&) = delete;
  PipeWithoutWriter& operator=(const PipeWithoutWriter&) = delete;

  // Empty when the pipe could not be made.
  const std::string& path() const { return path_; }
  bool WriterWasNeeded() const { return rescued_.load(); }

 private:
  void Rescue() {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done_ && std::chrono::steady_clock::now() < giveUp) {
      if (wake_.wait_for(lock, std::chrono::seconds(2), [this] { return done_; })) return;
      // Succeeds only while a reader has the pipe open, i.e. is stuck in it.
      const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        rescued_ = true;
        ::close(fd);
      }
    }
  }

  std::string folder_;
  std::string path_;
  std::thread rescuer_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::atomic<bool> rescued_{false};
};

// A size line of /proc/self/status ("VmHWM:" the peak resident size,
// "VmRSS:" the present one) in bytes, 0 when unknown.
inline std::int64_t StatusBytes(const std::string& line) {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == line) {
      std::int64_t kilobytes = 0;
      status >> kilobytes;
      return kilobytes * 1024;
    }
    status.ignore(1 << 16, '\n');
  }
  return 0;
}
inline std::int64_t PeakResidentBytes() { return StatusBytes("VmHWM:"); }
inline std::int64_t ResidentBytes() { return StatusBytes("VmRSS:"); }

// Starts a new peak at the present resident size; false when the kernel does
// not let us, and the peak cannot be measured.
inline bool ResetPeakResident() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return clear.good();
}

}  // namespace rtest
