#include "scene/DrawingPace.h"

#include <utility>

namespace ryn::roomsmith {

DrawingPace::DrawingPace(Marks marks, Clock::duration every, Clock::duration slice)
    : marks_(std::move(marks)), every_(every), slice_(slice) {}

DrawingPace::~DrawingPace() { Forget(); }

void DrawingPace::ReleaseThrough(std::size_t index) {
  for (std::size_t i = 0; i <= index && !pending_.empty(); ++i) {
    marks_.release(pending_.front().mark);
    pending_.pop_front();
  }
}

void DrawingPace::Forget() {
  if (!pending_.empty()) ReleaseThrough(pending_.size() - 1);
}

bool DrawingPace::KeepUp(Clock::duration lead, const Turn& turn) {
  const Clock::time_point now = marks_.now();
  if (pending_.empty() || now - pending_.back().at >= every_) pending_.push_back({marks_.set(), now});
  while (!pending_.empty()) {
    const bool late = marks_.now() - pending_.front().at > lead;
    // The drawing keeps its order: a mark not reached leaves every later
    // one unreached too, and the newest reached lets all before it go.
    if (marks_.reached(pending_.front().mark, late ? slice_ : Clock::duration::zero())) {
      ReleaseThrough(0);
      continue;
    }
    if (!late) break;
    if (!turn()) return false;
  }
  return true;
}

bool DrawingPace::CatchUp(const Turn& turn) {
  pending_.push_back({marks_.set(), marks_.now()});
  while (!marks_.reached(pending_.back().mark, slice_))
    if (!turn()) return false;
  Forget();
  return true;
}

}  // namespace ryn::roomsmith
