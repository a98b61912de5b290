// Independent pieces of one call spread over the processors the process may
// run on. Each piece writes only its own results and the caller combines
// them in a fixed order afterwards, so what a call returns never depends on
// the spread.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "processors.h"

namespace stitcherRyn {

// How many processors a call of count pieces spreads over.
inline int laneCount(int count) { return std::clamp(count, 1, ryn::usableProcessors()); }

namespace detail {

// One call's pieces: whoever joins takes a lane and then pieces until none
// is left; the caller is lane 0. A piece that throws (memory refused) ends
// the call: the pieces not yet begun are skipped, and the caller rethrows
// the first failure once every piece begun has ended. Nothing throws on a
// helper thread, where it would end the process, and the caller never
// leaves while a helper still works on its pieces.
struct Job {
  void (*run)(const void* body, int piece, int lane) = nullptr;
  const void* body = nullptr;
  int count = 0, lanes = 0;
  std::atomic<int> next{0}, done{0}, lane{1};
  std::atomic<bool> failed{false};
  std::exception_ptr failure;  // the first, under mutex
  std::mutex mutex;
  std::condition_variable finished;

  // Returns once no piece is left to take (not once all are done).
  void work(int ownLane) {
    for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
      if (!failed.load()) {
        try {
          run(body, i, ownLane);
        } catch (...) {
          std::lock_guard<std::mutex> lock(mutex);
          if (!failure) failure = std::current_exception();
          failed.store(true);
        }
      }
      if (done.fetch_add(1) + 1 == count) {
        std::lock_guard<std::mutex> lock(mutex);
        finished.notify_all();
      }
    }
  }

  void rethrowFailure() {
    if (failure) std::rethrow_exception(failure);
  }
};

// Helper threads kept for the whole process. Starting threads for every
// call would make each call wait for the last of its helpers to be
// scheduled, even one that arrives after the work is gone; kept helpers
// that arrive late find nothing to do and the call has long returned. One
// call at a time uses them; a call made while they are busy (from another
// thread, or from inside a piece) starts helpers of its own.
class HelperPool {
 public:
  static HelperPool& instance() {
    static HelperPool pool;
    return pool;
  }

  // False when the helpers are busy with another call.
  bool tryRun(const std::shared_ptr<Job>& job) {
    if (busy_.exchange(true)) return false;
    start();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job_ = job;
      ++generation_;
    }
    wake_.notify_all();
    job->work(0);
    {
      std::unique_lock<std::mutex> lock(job->mutex);
      job->finished.wait(lock, [&] { return job->done.load() == job->count; });
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job_.reset();
    }
    busy_.store(false);
    return true;
  }

  ~HelperPool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
  }

 private:
  void start() {
    if (!threads_.empty()) return;
    const int helpers = ryn::usableProcessors() - 1;
    for (int i = 0; i < helpers; ++i) {
      try {
        threads_.emplace_back([this] { serve(); });
      } catch (const std::system_error&) {
        break;  // no more threads to be had: the ones there share the work
      }
    }
  }

  void serve() {
    unsigned long long seen = 0;
    for (;;) {
      std::shared_ptr<Job> job;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return stop_ || (job_ && generation_ != seen); });
        if (stop_) return;
        seen = generation_;
        job = job_;
      }
      const int lane = job->lane.fetch_add(1);
      if (lane < job->lanes) job->work(lane);
    }
  }

  std::atomic<bool> busy_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  std::shared_ptr<Job> job_;
  unsigned long long generation_ = 0;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace detail

// body(i, lane) for every i in [0, count), in no particular order, lane
// (below lanes) naming the processor's share so that a piece may use working
// memory of its lane; returns once all have run. What body throws reaches
// the caller once the pieces begun have ended; the rest are not run.
template <class Body>
void parallelForLanes(int count, int lanes, const Body& body) {
  if (count <= 0) return;
  lanes = std::clamp(lanes, 1, count);
  if (lanes == 1) {
    for (int i = 0; i < count; ++i) body(i, 0);
    return;
  }
  auto job = std::make_shared<detail::Job>();
  job->run = [](const void* b, int i, int lane) { (*static_cast<const Body*>(b))(i, lane); };
  job->body = &body;
  job->count = count;
  job->lanes = lanes;
  if (detail::HelperPool::instance().tryRun(job)) {
    job->rethrowFailure();
    return;
  }

  std::vector<std::thread> helpers;
  for (int lane = 1; lane < lanes; ++lane) {
    try {
      helpers.emplace_back([&job, lane] { job->work(lane); });
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the ones there share the rest
    }
  }
  job->work(0);
  for (std::thread& h : helpers) h.join();
  job->rethrowFailure();
}

// body(i) for every i in [0, count), in no particular order.
template <class Body>
void parallelFor(int count, const Body& body) {
  parallelForLanes(count, laneCount(count), [&](int i, int) { body(i); });
}

// body(first, end) for consecutive ranges of [0, count) of about grain
// items each; a count of no more than grain runs on the calling thread.
template <class Body>
void parallelRanges(int count, int grain, const Body& body) {
  grain = std::max(grain, 1);
  const int pieces = (count + grain - 1) / grain;
  parallelFor(pieces, [&](int i) { body(i * grain, std::min(count, (i + 1) * grain)); });
}

}  // namespace stitcherRyn
