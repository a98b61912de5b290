// The monitors' work areas from what the display tells, on a table of
// desktops: the primary on the left, on the right and stacked, three
// monitors, panels on either monitor and along every edge, a panel whose
// band reaches over a neighbour, a monitor gone; and where a window lands
// on another monitor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vcl/MonitorAreas.h"

using namespace monitorareas;

namespace {

// Writes a rectangle as "left,top WxH", so a failed comparison prints both sides as readable text
// instead of opaque structs.
std::string Described(const TRect& r) {
  return std::to_string(r.Left) + "," + std::to_string(r.Top) + " " + std::to_string(r.Width()) + "x" +
         std::to_string(r.Height());
}

// Joins the rectangles with " | " in the order given, so the monitor order of a result is part of
// what gets compared.
std::string Described(const std::vector<TRect>& rs) {
  std::string out;
  for (const TRect& r : rs) out += (out.empty() ? "" : " | ") + Described(r);
  return out;
}

// A panel's strut of the partial form: a band along one edge over a span.
TStrut Top(int depth, int fromX, int toX) {
  // Only the top band's depth and span are set here; every other field keeps what TStrut's own
  // construction gives.
  TStrut s;
  s.top = depth;
  s.topFromX = fromX;
  s.topToX = toX;
  return s;
}
TStrut Bottom(int depth, int fromX, int toX) {
  TStrut s;
  s.bottom = depth;
  s.bottomFromX = fromX;
  s.bottomToX = toX;
  return s;
}
TStrut Left(int depth, int fromY, int toY) {
  TStrut s;
  s.left = depth;
  s.leftFromY = fromY;
  s.leftToY = toY;
  return s;
}
TStrut Right(int depth, int fromY, int toY) {
  TStrut s;
  s.right = depth;
  s.rightFromY = fromY;
  s.rightToY = toY;
  return s;
}

// A 1024x768 primary with a 1600x1200 monitor to its right, tops in line.
const std::vector<TRect> kSideBySide{Bounds(0, 0, 1024, 768), Bounds(1024, 0, 1600, 1200)};
// 2624 is 1024 + 1600 and 1200 is the taller monitor's height. Struts are measured from this
// screen's edges, not from a monitor's.
const TSize kSideBySideScreen{2624, 1200};
// The primary (1024x768) on the right of a 1280x1024 one.
const std::vector<TRect> kPrimaryRight{Bounds(1280, 0, 1024, 768), Bounds(0, 0, 1280, 1024)};
// The width is 1280 + 1024; the height is the taller monitor's 1024.
const TSize kPrimaryRightScreen{2304, 1024};
// Two 1280x1024 monitors, one above the other.
const std::vector<TRect> kStacked{Bounds(0, 0, 1280, 1024), Bounds(0, 1024, 1280, 1024)};
// The height is two monitors of 1024; the second monitor's top at y = 1024 is where its own bands
// start.
const TSize kStackedScreen{1280, 2048};
// Three in a row: 1024x768, 1600x1200, 1280x1024.
const std::vector<TRect> kThree{Bounds(0, 0, 1024, 768), Bounds(1024, 0, 1600, 1200), Bounds(2624, 0, 1280, 1024)};
// The width is 1024 + 1600 + 1280.
const TSize kThreeScreen{3904, 1200};

// Holds one desktop case: a label printed on failure, the monitors, the report (screen size,
// struts, published areas, one screen work area), and one expected area per monitor in monitor
// order.
struct AreasCase {
  const char* what;
  std::vector<TRect> monitors;
  TDesktopReport report;
  std::vector<TRect> expected;
};

}  // namespace

TEST(MonitorWorkAreas, EachMonitorLosesThePanelsOnItAndNoOther) {
  // In "panels from both edges", the old-form strut bands 20 rows along the whole screen's foot.
  // The 40-row bottom band already covers that, so the second monitor keeps 1200 - 30 - 40 = 1130
  // rows. The primary's foot at 768 lies far above the band, so it keeps all of its rows. In the
  // stacked case, the top band reaches 1050 from the screen top and the bottom band cuts 30 rows
  // off 2048, leaving 1050..2018, which is 968 rows.
  const AreasCase cases[] = {
      {"no panel", kSideBySide, {kSideBySideScreen, {}, {}, {}}, kSideBySide},
      {"a top dock over the second monitor",
       kSideBySide,
       {kSideBySideScreen, {Top(30, 1024, 2623)}, {}, {}},
       {Bounds(0, 0, 1024, 768), Bounds(1024, 30, 1600, 1170)}},
      {"a top dock over the primary",
       kSideBySide,
       {kSideBySideScreen, {Top(30, 0, 1023)}, {}, {}},
       {Bounds(0, 30, 1024, 738), Bounds(1024, 0, 1600, 1200)}},
      {"a left panel on the primary and a right one on the second",
       kSideBySide,
       {kSideBySideScreen, {Left(40, 0, 767), Right(64, 0, 1199)}, {}, {}},
       {Bounds(40, 0, 984, 768), Bounds(1024, 0, 1536, 1200)}},
      // The primary's foot lies 432 pixels above the screen's.
      {"a bottom panel along the shorter monitor's foot",
       kSideBySide,
       {kSideBySideScreen, {Bottom(432 + 30, 0, 1023)}, {}, {}},
       {Bounds(0, 0, 1024, 738), Bounds(1024, 0, 1600, 1200)}},
      {"a panel at the second monitor's inner edge, whose band reaches over the first",
       kSideBySide,
       {kSideBySideScreen, {Left(1024 + 48, 0, 1199)}, {}, {}},
       {Bounds(0, 0, 1024, 768), Bounds(1072, 0, 1552, 1200)}},
      {"panels from both edges of one monitor and a panel of the old form",
       kSideBySide,
       {kSideBySideScreen, {Top(30, 1024, 2623), Bottom(40, 1024, 2623), *StrutOf({0, 0, 0, 20}, kSideBySideScreen)},
        {}, {}},
       {Bounds(0, 0, 1024, 768), Bounds(1024, 30, 1600, 1130)}},
      {"the primary on the right with a top dock",
       kPrimaryRight,
       {kPrimaryRightScreen, {Top(30, 1280, 2303)}, {}, {}},
       {Bounds(1280, 30, 1024, 738), Bounds(0, 0, 1280, 1024)}},
      {"the primary on the right, a left panel on the other",
       kPrimaryRight,
       {kPrimaryRightScreen, {Left(40, 0, 1023)}, {}, {}},
       {Bounds(1280, 0, 1024, 768), Bounds(40, 0, 1240, 1024)}},
      {"stacked, a panel at the lower monitor's foot and one at its top",
       kStacked,
       {kStackedScreen, {Bottom(30, 0, 1279), Top(1024 + 26, 0, 1279)}, {}, {}},
       {Bounds(0, 0, 1280, 1024), Bounds(0, 1050, 1280, 968)}},
      {"three monitors, a panel on the third and one on the first",
       kThree,
       {kThreeScreen, {Right(50, 0, 1023), Bottom(432 + 30, 0, 1023)}, {}, {}},
       {Bounds(0, 0, 1024, 738), Bounds(1024, 0, 1600, 1200), Bounds(2624, 0, 1230, 1024)}},
      {"the monitor a panel stood on gone",
       {Bounds(0, 0, 1024, 768)},
       {kSideBySideScreen, {Top(30, 1024, 2623)}, {}, {}},
       {Bounds(0, 0, 1024, 768)}},
      {"the areas a desktop publishes, in another order, before the struts",
       kSideBySide,
       {kSideBySideScreen, {Top(30, 1024, 2623)}, {Bounds(1024, 24, 1600, 1176), Bounds(0, 0, 1024, 740)}, {}},
       {Bounds(0, 0, 1024, 740), Bounds(1024, 24, 1600, 1176)}},
      {"published areas that miss a monitor leave the struts to tell",
       kThree,
       {kThreeScreen, {Top(30, 1024, 2623)}, {Bounds(0, 0, 1024, 740), Bounds(1024, 24, 1600, 1176)}, {}},
       {Bounds(0, 0, 1024, 768), Bounds(1024, 30, 1600, 1170), Bounds(2624, 0, 1280, 1024)}},
      {"only the screen's one work area",
       kSideBySide,
       {kSideBySideScreen, {}, {}, Bounds(0, 30, 2624, 1170)},
       {Bounds(0, 30, 1024, 738), Bounds(1024, 30, 1600, 1170)}},
      {"a screen's work area that misses a monitor",
       kThree,
       {kThreeScreen, {}, {}, Bounds(0, 0, 2624, 1200)},
       kThree},
  };
  // Comparing the text forms makes a failure show the whole list of areas beside the case's label.
  for (const AreasCase& c : cases)
    EXPECT_EQ(Described(MonitorWorkAreas(c.monitors, c.report)), Described(c.expected)) << c.what;
}

TEST(MonitorWorkAreas, StrutsReadFromAPanelsValues) {
  const TSize screen{2624, 1200};
  const std::optional<TStrut> partial = StrutOf({0, 0, 30, 0, 0, 0, 0, 0, 1024, 2623, 0, 0}, screen);
  ASSERT_TRUE(partial);
  EXPECT_EQ(*partial, Top(30, 1024, 2623));
  const std::optional<TStrut> old = StrutOf({40, 0, 0, 0}, screen);
  ASSERT_TRUE(old);
  EXPECT_EQ(old->left, 40);
  EXPECT_EQ(old->leftFromY, 0);
  EXPECT_EQ(old->leftToY, 1199);
  EXPECT_EQ(old->topToX, 2623);
  EXPECT_FALSE(StrutOf({0, 0, 30}, screen));
  EXPECT_FALSE(StrutOf({0, 0, -30, 0}, screen));
  // A span that ends before it starts keeps nothing.
  const std::optional<TStrut> reversed = StrutOf({0, 0, 30, 0, 0, 0, 0, 0, 2623, 1024, 0, 0}, screen);
  ASSERT_TRUE(reversed);
  // The reversed band still comes back as a strut, yet leaves both monitors whole.
  EXPECT_EQ(Described(MonitorWorkAreas(kSideBySide, {screen, {*reversed}, {}, {}})), Described(kSideBySide));
}

// The window keeps its offset from its monitor's origin. For example, 400,300 on the large monitor
// becomes 1680,300 on the small one; that would end at x 2480, past 2304, so it moves left to
// 1504. Its foot at 880 passes 768, so it moves up to 188. A window larger than the target is cut
// down to the target.
TEST(MonitorWorkAreas, AWindowMovedOntoAnotherMonitorStandsThereAsItStoodOnItsOwn) {
  // These are the two monitors of kPrimaryRight: the small primary at x 1280 and the large one at
  // the origin.
  const TRect small = Bounds(1280, 0, 1024, 768), large = Bounds(0, 0, 1280, 1024);
  const struct {
    const char* what;
    TRect bounds, from, to, expected;
  } cases[] = {
      {"a window at its monitor's corner", Bounds(0, 0, 800, 580), large, small, Bounds(1280, 0, 800, 580)},
      {"a window inside", Bounds(100, 50, 400, 300), large, small, Bounds(1380, 50, 400, 300)},
      {"a window that would reach past the smaller monitor", Bounds(400, 300, 800, 580), large, small,
       Bounds(1504, 188, 800, 580)},
      {"a window covering its monitor", large, large, small, small},
      {"a window larger than the other monitor", Bounds(0, 0, 1200, 1000), large, small, small},
      {"to a larger monitor", Bounds(1300, 20, 600, 400), small, large, Bounds(20, 20, 600, 400)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Described(MovedOntoWorkArea(c.bounds, c.from, c.to)), Described(c.expected)) << c.what;
}

TEST(MonitorWorkAreas, TheMonitorShowingMostOfAWindowOrTheNearest) {
  // Columns 900..1200 put 124 columns on the primary and 176 on the second, so the second wins.
  // With a width of 200 the split is 124 to 76, so the primary wins.
  EXPECT_EQ(MonitorIndexFor(kSideBySide, Bounds(900, 100, 300, 200)), 1);
  EXPECT_EQ(MonitorIndexFor(kSideBySide, Bounds(900, 100, 200, 200)), 0);
  // Below the primary, where no monitor shows anything: the nearer one.
  EXPECT_EQ(MonitorIndexFor(kSideBySide, Bounds(100, 900, 100, 100)), 0);
  // Wholly below the primary's columns and 232 rows under its foot, yet only 14 columns left of
  // the second monitor, so the second is nearer.
  EXPECT_EQ(MonitorIndexFor(kSideBySide, Bounds(980, 1000, 30, 30)), 1);
  // An empty rectangle shows on no monitor; it lies at the second monitor's corner, at distance
  // zero.
  EXPECT_EQ(MonitorIndexFor(kPrimaryRight, Bounds(0, 0, 0, 0)), 1);
  EXPECT_EQ(MonitorIndexFor(kStacked, Bounds(10, 1500, 10, 10)), 1);
  EXPECT_EQ(MonitorIndexFor({}, Bounds(0, 0, 10, 10)), -1);
  // WhollyOn keeps the size and moves the window inside the area: a window that fits exactly goes
  // to the area's corner. A larger one is cut to the area. At -20,700, the left edge comes to 0
  // and the foot at 900 comes up to 768, giving a top of 568.
  EXPECT_EQ(Described(WhollyOn(Bounds(1164, 130, 1024, 768), Bounds(0, 0, 1024, 768))), "0,0 1024x768");
  EXPECT_EQ(Described(WhollyOn(Bounds(1124, 100, 1064, 798), Bounds(0, 0, 1024, 768))), "0,0 1024x768");
  EXPECT_EQ(Described(WhollyOn(Bounds(-20, 700, 300, 200), Bounds(0, 0, 1024, 768))), "0,568 300x200");
}
