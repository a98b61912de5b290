/*
 * Keeps a queue of marks, oldest first, each with the time it was set. KeepUp adds a mark once the
 * spacing has passed and adapts that spacing. It then waits in slices on the front mark while that
 * mark is older than the lead. CatchUp waits on a fresh mark, and the destructor releases whatever
 * marks remain.
 */
#include "scene/DrawingPace.h"

#include <algorithm>
#include <utility>

namespace ryn::roomsmith {

DrawingPace::DrawingPace(Marks marks, Clock::duration every, Clock::duration slice)
    : marks_(std::move(marks)), every_(every), slice_(slice), spacing_(every) {}

DrawingPace::~DrawingPace() { Forget(); }

void DrawingPace::ReleaseThrough(std::size_t index) {
  // Stops early when fewer marks are pending than asked for, so an index past the end releases
  // them all.
  for (std::size_t i = 0; i <= index && !pending_.empty(); ++i) {
    marks_.release(pending_.front().mark);
    pending_.pop_front();
  }
}

void DrawingPace::ReleaseReached() {
  while (!pending_.empty() && marks_.reached(pending_.front().mark, Clock::duration::zero())) ReleaseThrough(0);
}

void DrawingPace::Forget() {
  if (!pending_.empty()) ReleaseThrough(pending_.size() - 1);
}

bool DrawingPace::KeepUp(Clock::duration lead, const Turn& turn) {
  const Clock::time_point now = marks_.now();
  if (!lastMark_ || now - *lastMark_ >= spacing_) {
    if (lastMark_) {
      ReleaseReached();
      // Doubling runs while every mark was reached, up to the larger of every and lead. With every
      // 10 ms and lead 80 ms, the spacing goes 10, 20, 40, 80 and stays there.
      spacing_ = pending_.empty() ? std::min(spacing_ * 2, std::max(every_, lead)) : every_;
    }
    pending_.push_back({marks_.set(), now});
    lastMark_ = now;
  }
  while (!pending_.empty()) {
    const bool late = marks_.now() - pending_.front().at > lead;
    // The drawing keeps its order: a mark not reached leaves every later
    // one unreached too, and the newest reached lets all before it go.
    if (marks_.reached(pending_.front().mark, late ? slice_ : Clock::duration::zero())) {
      ReleaseThrough(0);
      continue;
    }
    if (!late) break;
    // Behind the lead: the marks close together again.
    spacing_ = every_;
    if (!turn()) return false;
  }
  return true;
}

bool DrawingPace::CatchUp(const Turn& turn) {
  const Clock::time_point now = marks_.now();
  pending_.push_back({marks_.set(), now});
  lastMark_ = now;
  // Marks are reached in order, so a reached newest mark means all are drawn, and Forget then
  // releases every pending one.
  while (!marks_.reached(pending_.back().mark, slice_))
    if (!turn()) return false;
  Forget();
  return true;
}

}  // namespace ryn::roomsmith
