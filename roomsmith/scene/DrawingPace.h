// How far the drawing may fall behind the thread that hands it over. The
// software renderer takes a context's work in batches and draws them on
// threads of its own while the calling thread goes on: a render could queue
// more than a second of drawing ahead of what was drawn, and all of it is
// drawn before anything the context is given later. A render stopped by a
// drag then left the user's live picture behind that queue. Marks are set
// as the work goes in; while the oldest mark not yet reached is older than
// the lead, the caller waits for it in slices and turns its message pump
// between them, so that a request to stop is heard while it waits. Plain
// C++: the marks are the caller's (fences of the drawing context).
//
// A mark is not free: the renderer hands its batch over at each one, and a
// drawing split into many small batches costs its threads more the more of
// them there are. Where the drawing keeps up (many processors), every mark
// is reached before the next is due and a long way between marks queues
// little; where it falls behind (few), marks close together bound what a
// stop leaves queued. So the way between marks doubles, up to the lead,
// while every mark is found reached when the next is due, and goes back to
// the least when one is not, or when the work waits for one.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>

namespace ryn::roomsmith {

class DrawingPace {
 public:
  using Clock = std::chrono::steady_clock;
  using Mark = void*;
  struct Marks {
    // A mark after everything handed over so far.
    std::function<Mark()> set;
    // Whether the drawing has reached the mark, waiting at most that long.
    std::function<bool(Mark, Clock::duration)> reached;
    std::function<void(Mark)> release;
    std::function<Clock::time_point()> now = [] { return Clock::now(); };
  };
  // every: the least time between two marks; slice: the longest wait
  // between two turns.
  DrawingPace(Marks marks, Clock::duration every, Clock::duration slice);
  ~DrawingPace();
  DrawingPace(const DrawingPace&) = delete;
  DrawingPace& operator=(const DrawingPace&) = delete;

  // A turn between two slices of a wait: runs the message pump when it is
  // due; false when the work was asked to stop.
  using Turn = std::function<bool()>;
  // Offered as the work goes in: marks it when the last mark set is old
  // enough, then waits while the oldest mark not reached is older than
  // lead. False when a turn said stop (the wait ends there).
  bool KeepUp(Clock::duration lead, const Turn& turn);
  // Waits until everything handed over so far is drawn. False when a turn
  // said stop.
  bool CatchUp(const Turn& turn);
  // Lets every mark go, reached or not.
  void Forget();
  std::size_t Pending() const { return pending_.size(); }

 private:
  struct Placed {
    Mark mark;
    Clock::time_point at;
  };
  // Lets the marks up to and including the index go.
  void ReleaseThrough(std::size_t index);
  // Lets the marks the drawing has reached go, waiting for none.
  void ReleaseReached();

  Marks marks_;
  Clock::duration every_, slice_;
  // The time from the last mark to the next.
  Clock::duration spacing_;
  std::deque<Placed> pending_;
  // When the last mark was set (none yet: nullopt).
  std::optional<Clock::time_point> lastMark_;
};

}  // namespace ryn::roomsmith
