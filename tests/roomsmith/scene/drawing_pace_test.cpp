#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <vector>

#include "scene/DrawingPace.h"

namespace ryn::roomsmith {
namespace {

using namespace std::chrono_literals;
using Clock = DrawingPace::Clock;

// A drawing that reaches each mark at a time the case sets (never, unless
// set), on a clock that moves only while someone waits.
struct FakeDrawing {
  Clock::time_point now{};
  std::uintptr_t next = 1;
  std::map<std::uintptr_t, Clock::time_point> drawnAt;
  std::vector<Clock::time_point> setAt;
  int released = 0;
  // When the next mark set will be reached, counted from its setting.
  Clock::duration lag = Clock::duration::max();

  DrawingPace::Marks Marks() {
    DrawingPace::Marks m;
    m.set = [this] {
      const std::uintptr_t id = next++;
      setAt.push_back(now);
      drawnAt[id] = lag == Clock::duration::max() ? Clock::time_point::max() : now + lag;
      return reinterpret_cast<DrawingPace::Mark>(id);
    };
    m.reached = [this](DrawingPace::Mark mark, Clock::duration wait) {
      const Clock::time_point at = drawnAt.at(reinterpret_cast<std::uintptr_t>(mark));
      if (at <= now + wait) {
        if (at > now) now = at;
        return true;
      }
      now += wait;
      return false;
    };
    m.release = [this](DrawingPace::Mark) { ++released; };
    m.now = [this] { return now; };
    return m;
  }
};

constexpr auto kEvery = 5ms, kSlice = 5ms, kLead = 40ms;

TEST(DrawingPace, MarksTheWorkAtMostEveryIntervalAndWaitsForNoMarkWithinTheLead) {
  FakeDrawing d;
  d.lag = 30ms;  // the drawing keeps within the lead
  DrawingPace pace(d.Marks(), kEvery, kSlice);
  int turns = 0;
  for (int ms = 0; ms <= 60; ms += 2) {
    d.now = Clock::time_point{} + std::chrono::milliseconds(ms);
    ASSERT_TRUE(pace.KeepUp(kLead, [&] { return ++turns, true; }));
  }
  EXPECT_EQ(turns, 0);
  const std::vector<int> expected{0, 6, 12, 18, 24, 30, 36, 42, 48, 54, 60};
  std::vector<int> marked;
  for (Clock::time_point t : d.setAt)
    marked.push_back(static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::time_point{}).count()));
  EXPECT_EQ(marked, expected);
  // The marks reached are let go as they are passed.
  EXPECT_EQ(d.released + static_cast<int>(pace.Pending()), static_cast<int>(d.setAt.size()));
  EXPECT_LE(pace.Pending(), 6u);
}

std::vector<int> SetAtMs(const FakeDrawing& d) {
  std::vector<int> ms;
  for (Clock::time_point t : d.setAt)
    ms.push_back(static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::time_point{}).count()));
  return ms;
}

// Offered every millisecond for 200 ms (the clock never set back: a wait may
// have moved it on), the drawing reaching each mark the lag after it is set,
// a lag that may change at a time.
std::vector<int> MarksOverOffers(Clock::duration lag, Clock::duration lagFrom50ms) {
  FakeDrawing d;
  DrawingPace pace(d.Marks(), kEvery, kSlice);
  for (int ms = 0; ms <= 200; ++ms) {
    d.now = std::max(d.now, Clock::time_point{} + std::chrono::milliseconds(ms));
    d.lag = d.now - Clock::time_point{} < 50ms ? lag : lagFrom50ms;
    EXPECT_TRUE(pace.KeepUp(kLead, [] { return true; }));
  }
  return SetAtMs(d);
}

// Each mark hands the drawing its batch: where the drawing keeps up, the way
// between marks doubles up to the lead rather than a mark coming at every
// offer; where it falls behind, marks come at the least interval.
TEST(DrawingPace, TheWayBetweenMarksDoublesUpToTheLeadWhileTheDrawingKeepsUp) {
  struct Case {
    const char* name;
    Clock::duration lag, lagFrom50ms;
    std::vector<int> marks;
  };
  const Case cases[] = {
      {"the drawing keeps up", 0ms, 0ms, {0, 5, 15, 35, 75, 115, 155, 195}},
      {"each mark reached only after the next is due", 7ms, 7ms, {0, 5, 10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60,
                                                                   65, 70, 75, 80, 85, 90, 95, 100, 105, 110, 115,
                                                                   120, 125, 130, 135, 140, 145, 150, 155, 160, 165,
                                                                   170, 175, 180, 185, 190, 195, 200}},
      // The mark set at 75 ms is not reached when the next is due at 115
      // (it is at 120, after a wait): from then on the marks close together
      // again.
      {"the drawing falls behind the lead at 50 ms", 0ms, 45ms,
       {0, 5, 15, 35, 75, 115, 120, 125, 130, 135, 140, 145, 150, 155, 160, 165, 170, 175, 180, 185, 190, 195, 200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(MarksOverOffers(c.lag, c.lagFrom50ms), c.marks);
  }
}

// The drawing falls 100 ms behind: every mark older than the lead holds the
// work until it is reached (the one set at 0 ms at 100, the one set at 45 ms
// at 145), and the pump turns once a slice meanwhile; a stop asked in a turn
// ends the wait there.
TEST(DrawingPace, AMarkOlderThanTheLeadIsWaitedForWithThePumpTurningUntilAStop) {
  struct Case {
    const char* name;
    int stopAtTurn;  // 0: never
    bool kept;
    Clock::duration waitedUntil;
  };
  const Case cases[] = {
      {"the drawing catches up", 0, true, 145ms},
      {"stopped at the first turn", 1, false, 50ms},
      {"stopped at the fourth turn", 4, false, 65ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDrawing d;
    d.lag = 100ms;
    DrawingPace pace(d.Marks(), kEvery, kSlice);
    int turns = 0;
    const auto turn = [&] { return ++turns != c.stopAtTurn; };
    ASSERT_TRUE(pace.KeepUp(kLead, turn));  // the first mark, at 0
    d.now = Clock::time_point{} + 45ms;     // 5 ms past the lead
    EXPECT_EQ(pace.KeepUp(kLead, turn), c.kept);
    EXPECT_EQ(d.now - Clock::time_point{}, c.waitedUntil);
    if (c.stopAtTurn > 0) EXPECT_EQ(turns, c.stopAtTurn);
    else EXPECT_EQ(turns, 18);  // 100 ms in slices of 5, less the two that end on a reached mark
  }
}

TEST(DrawingPace, CatchingUpWaitsForAllHandedOverAndLetsEveryMarkGo) {
  FakeDrawing d;
  d.lag = 20ms;
  int turns = 0;
  {
    DrawingPace pace(d.Marks(), kEvery, kSlice);
    for (int ms : {0, 10, 20}) {
      d.now = Clock::time_point{} + std::chrono::milliseconds(ms);
      ASSERT_TRUE(pace.KeepUp(kLead, [&] { return ++turns, true; }));
    }
    d.lag = 70ms;
    ASSERT_TRUE(pace.CatchUp([&] { return ++turns, true; }));
    EXPECT_EQ(d.now - Clock::time_point{}, 90ms);
    EXPECT_EQ(pace.Pending(), 0u);
    EXPECT_EQ(d.released, 4);
    // A stop while catching up leaves the marks to whoever forgets them.
    d.lag = Clock::duration::max();
    ASSERT_TRUE(pace.KeepUp(kLead, [] { return true; }));
    EXPECT_FALSE(pace.CatchUp([] { return false; }));
    EXPECT_EQ(pace.Pending(), 2u);
  }
  EXPECT_EQ(d.released, 6) << "the pace lets its marks go when it goes";
  EXPECT_GT(turns, 0);
}

}  // namespace
}  // namespace ryn::roomsmith
