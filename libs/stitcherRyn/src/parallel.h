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

// body(i) for every i in [0, count), in no particular order; returns once all
// have run. body must not throw.
template <class Body>
void parallelFor(int count, const Body& body) {
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  const unsigned lanes = static_cast<unsigned>(std::clamp<long>(count, 0, processors));
  std::atomic<int> next{0};
  const auto work = [&] {
    for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1)) body(i);
  };
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < lanes; ++t) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the ones there share the rest
    }
  }
  work();
  for (std::thread& h : helpers) h.join();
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
