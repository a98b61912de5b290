// Independent pieces of one call spread over the machine's processors. Each
// piece writes only its own results and the caller combines them in a fixed
// order afterwards, so what a call returns never depends on the spread.
#pragma once

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace stitcherRyn {

// How many processors a call of count pieces spreads over.
inline int laneCount(int count) {
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<int>(std::clamp<long>(count, 1, processors));
}

// body(i, lane) for every i in [0, count), in no particular order, lane
// (below lanes) naming the processor's share so that a piece may use working
// memory of its lane; returns once all have run. body must not throw.
template <class Body>
void parallelForLanes(int count, int lanes, const Body& body) {
  std::atomic<int> next{0};
  const auto work = [&](int lane) {
    for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1)) body(i, lane);
  };
  std::vector<std::thread> helpers;
  for (int lane = 1; lane < lanes; ++lane) {
    try {
      helpers.emplace_back(work, lane);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the ones there share the rest
    }
  }
  work(0);
  for (std::thread& h : helpers) h.join();
}

// body(i) for every i in [0, count), in no particular order.
template <class Body>
void parallelFor(int count, const Body& body) {
  parallelForLanes(count, laneCount(count), [&](int i, int) { body(i); });
}

}  // namespace stitcherRyn

namespace stitcherRyn {

// body(first, end) for consecutive ranges of [0, count) of about grain
// items each; a count of no more than grain runs on the calling thread.
template <class Body>
void parallelRanges(int count, int grain, const Body& body) {
  grain = std::max(grain, 1);
  const int pieces = (count + grain - 1) / grain;
  parallelFor(pieces, [&](int i) { body(i * grain, std::min(count, (i + 1) * grain)); });
}

}  // namespace stitcherRyn
