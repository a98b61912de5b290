/*
 * Times every malloc_trim call in the process by defining the function in front of the C
 * library's, and keeps those times for the one TrimCalls watch that is live. The watch publishes
 * its record through an atomic pointer. The interposed function records only the calls made on the
 * thread that made the watch, under the record's mutex, which the readers take too.
 */
#include "TrimCalls.h"

#include <dlfcn.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace benchsession {

struct TrimRecord {
  // Captured when the watch is made, so the constructing thread is the one watched.
  std::thread::id thread = std::this_thread::get_id();
  std::mutex lock;
  std::vector<double> times;
};

namespace {

// The watch that keeps calls; one at a time.
std::atomic<TrimRecord*> watching{nullptr};

}  // namespace

// A newer watch replaces any earlier one in watching.
TrimCalls::TrimCalls() : record_(std::make_unique<TrimRecord>()) { watching.store(record_.get()); }

TrimCalls::~TrimCalls() { watching.store(nullptr); }

std::size_t TrimCalls::Count() const {
  std::lock_guard<std::mutex> hold(record_->lock);
  return record_->times.size();
}

double TrimCalls::MedianMs() const {
  std::vector<double> t;
  {
    std::lock_guard<std::mutex> hold(record_->lock);
    t = record_->times;
  }
  if (t.empty()) return 0;
  // For an even count this is the upper median: with four times it is the third smallest.
  std::nth_element(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(t.size() / 2), t.end());
  return t[t.size() / 2];
}

double TrimCalls::LongestMs() const {
  std::lock_guard<std::mutex> hold(record_->lock);
  return record_->times.empty() ? 0 : *std::max_element(record_->times.begin(), record_->times.end());
}

}  // namespace benchsession

// In front of the C library's: the executable's own definition is the one
// every caller in the process binds to.
extern "C" int malloc_trim(std::size_t pad) noexcept {
  using Trim = int (*)(std::size_t);
  // Looked up once; RTLD_NEXT finds the next definition after this executable's, which is the C
  // library's.
  static const Trim library = reinterpret_cast<Trim>(dlsym(RTLD_NEXT, "malloc_trim"));
  const auto start = std::chrono::steady_clock::now();
  // Without the library's function nothing is trimmed and 0 is returned, yet the call is still
  // timed.
  const int gaveBack = library ? library(pad) : 0;
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (benchsession::TrimRecord* record = benchsession::watching.load();
      record && record->thread == std::this_thread::get_id()) {
    std::lock_guard<std::mutex> hold(record->lock);
    record->times.push_back(ms);
  }
  return gaveBack;
}
