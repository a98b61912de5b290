// Forms on an X display that a window manager manages: the entry
// vcl_stacking_tests.openbox runs these cases through
// tests/support/own_display --openbox; on a display without one they are
// skipped. A window manager frames, places and maps a window in its own time, and
// moves it when the user drags it with the manager's own means; the form
// must know where its window shows all along, as must the toolkit's record
// that hints and drop-down lists are placed by.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/Harness.h"
#include "support/x_display.h"
#include "vcl/Vcl.h"
#include "vcl/internal/DisplayPlace.h"

using namespace vcltest;

namespace {

TForm* ManagedForm(const String& name, TRect bounds, TFormStyle style) {
  TForm* f = nullptr;
  Application->CreateForm(f);
  f->SetName(name);
  f->SetBorderStyle(bsNone);
  f->SetFormStyle(style);
  f->SetActivateOnShow(style != fsStayOnTop);
  f->SetBoundsRect(bounds);
  return f;
}

String Where(TPoint p) { return std::to_string(p.X) + "," + std::to_string(p.Y); }

// Whether a window manager manages the display; an entry that asks for one
// waits for it to take the display.
bool WindowManagerRuns(XDisplayProbe& display) {
  if (std::getenv("RYN_TEST_WINDOW_MANAGER")) WaitUntil([&] { return display.WindowManagerRuns(); }, 10000);
  return display.WindowManagerRuns();
}

// Waits until the display shows the window and the form, the toolkit and
// the display have kept their places a while.
void SettleOn(XDisplayProbe& display, TForm* form) {
  String last;
  QElapsedTimer still;
  still.start();
  WaitUntil(
      [&] {
        const std::optional<TPoint> at = display.Shown(form);
        const QPoint mapped = WidgetOf(form)->mapToGlobal(QPoint(0, 0));
        const String now = (at ? Where(*at) : String("-")) + " " + Where(form->BoundsRect().TopLeft()) + " " +
                           Where({mapped.x(), mapped.y()});
        if (now != last) {
          last = now;
          still.restart();
        }
        return at && still.elapsed() >= 250;
      },
      4000);
}

}  // namespace

// A tool window hidden and shown again at a new place, again and again, as
// the editor's property panels are: each time the form, the toolkit's record
// and the display agree on the place it was given.
TEST(UnderAWindowManager, AFormShownAgainAndAgainKnowsWhereItsWindowShows) {
  XDisplayProbe display;
  if (!WindowManagerRuns(display)) GTEST_SKIP() << "no window manager on this display";
  TForm* main = ManagedForm("frmManagedMain", Bounds(0, 0, 800, 600), fsNormal);
  TForm* panel = ManagedForm("frmManagedPanel", Bounds(0, 145, 465, 166), fsStayOnTop);
  ASSERT_TRUE(ShowAndWait(main));
  const TPoint places[] = {{335, 235}, {120, 300}, {420, 160}, {0, 145}, {223, 235}};
  for (int round = 0; round < 15; ++round) {
    const TPoint place = places[round % 5];
    SCOPED_TRACE("round " + std::to_string(round) + " at " + Where(place));
    panel->Hide();
    panel->SetBounds(place.X, place.Y, 465, 166);
    panel->Show();
    SettleOn(display, panel);
    const std::optional<TPoint> shown = display.Shown(panel);
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(Where(*shown), Where(place));
    EXPECT_EQ(Where(panel->BoundsRect().TopLeft()), Where(place));
    const QPoint mapped = WidgetOf(panel)->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(Where({mapped.x(), mapped.y()}), Where(place));
    if (HasFailure()) break;
  }
}

// Where the window manager moves a window, the form follows.
TEST(UnderAWindowManager, AFormFollowsAMoveByTheWindowManager) {
  XDisplayProbe display;
  if (!WindowManagerRuns(display)) GTEST_SKIP() << "no window manager on this display";
  TForm* main = ManagedForm("frmManagedMain", Bounds(0, 0, 800, 600), fsNormal);
  TForm* panel = ManagedForm("frmManagedPanel", Bounds(100, 200, 300, 200), fsStayOnTop);
  ASSERT_TRUE(ShowAndWait(main));
  panel->Show();
  SettleOn(display, panel);
  display.MoveByManager(panel, {260, 310});
  EXPECT_TRUE(WaitUntil([&] { return panel->BoundsRect() == Bounds(260, 310, 300, 200); }, 4000))
      << "the form says " << Where(panel->BoundsRect().TopLeft());
  SettleOn(display, panel);
  const std::optional<TPoint> shown = display.Shown(panel);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(Where(*shown), "260,310");
}

namespace {

// The form, the toolkit's record and the display all at bounds.
void ExpectShownAt(XDisplayProbe& display, TForm* form, TRect bounds) {
  const std::optional<TPoint> shown = display.Shown(form);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(Where(*shown), Where(bounds.TopLeft()));
  EXPECT_EQ(form->BoundsRect(), bounds);
  const QRect g = WidgetOf(form)->geometry();
  EXPECT_EQ(Bounds(g.x(), g.y(), g.width(), g.height()), bounds);
}

}  // namespace

// A form the program moves again and again, as the stitcher's frame moves
// its window while the caption is dragged: the manager's reports come back
// behind the moves, and each is an answer to one of them, not a place to
// ask the display about.
TEST(UnderAWindowManager, AFormMovedAgainAndAgainAsksTheDisplayNothing) {
  XDisplayProbe display;
  if (!WindowManagerRuns(display)) GTEST_SKIP() << "no window manager on this display";
  TForm* form = ManagedForm("frmManagedMoving", Bounds(100, 100, 400, 300), fsNormal);
  ASSERT_TRUE(ShowAndWait(form));
  SettleOn(display, form);
  const int before = DisplayPlaceQueries();
  for (int i = 1; i <= 50; ++i) {
    form->SetLeft(100 + 4 * i);
    form->SetTop(100 + 3 * i);
    Application->ProcessMessages();
  }
  SettleOn(display, form);
  EXPECT_EQ(DisplayPlaceQueries() - before, 0);
  ExpectShownAt(display, form, Bounds(300, 250, 400, 300));
}

// Bounds set in quick succession, a side at a time as the frames set them
// when an edge drag ends, and back and forth: while the reports of the
// earlier ones come in, the form keeps the bounds it was last given, and
// its window ends there.
TEST(UnderAWindowManager, AFormGivenBoundsInQuickSuccessionKeepsTheLast) {
  XDisplayProbe display;
  if (!WindowManagerRuns(display)) GTEST_SKIP() << "no window manager on this display";
  TForm* form = ManagedForm("frmManagedSized", Bounds(100, 100, 400, 300), fsNormal);
  ASSERT_TRUE(ShowAndWait(form));
  SettleOn(display, form);
  const struct {
    const char* what;
    std::function<void()> set;
    TRect last;
  } rounds[] = {
      {"an edge drag's release",
       [&] {
         form->SetTop(60);
         form->SetLeft(80);
         form->SetWidth(520);
         form->SetHeight(410);
       },
       Bounds(80, 60, 520, 410)},
      {"there and back",
       [&] {
         form->SetBounds(300, 200, 300, 200);
         form->SetBounds(80, 60, 520, 410);
         form->SetBounds(300, 200, 300, 200);
       },
       Bounds(300, 200, 300, 200)},
      {"moved back to where it was",
       [&] {
         form->SetLeft(250);
         form->SetLeft(300);
       },
       Bounds(300, 200, 300, 200)},
  };
  for (const auto& r : rounds) {
    SCOPED_TRACE(r.what);
    r.set();
    std::vector<TRect> seen;
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 600) {
      Pump(5);
      if (form->BoundsRect() != r.last) seen.push_back(form->BoundsRect());
    }
    EXPECT_TRUE(seen.empty()) << "the form went to " << seen.front().Left << "," << seen.front().Top << " "
                              << seen.front().Width() << "x" << seen.front().Height();
    ExpectShownAt(display, form, r.last);
  }
}

// A form moved on past where the window manager lets it go (it keeps a
// strip of every window on the screen, and answers each such move with the
// same place): the toolkit hears of that place once and drops the answers
// that repeat it, yet the form knows where its window shows, as a window
// placed beside it asks.
TEST(UnderAWindowManager, AFormMovedPastWhereTheManagerLetsItGoKnowsWhereItShows) {
  XDisplayProbe display;
  if (!WindowManagerRuns(display)) GTEST_SKIP() << "no window manager on this display";
  TForm* form = ManagedForm("frmManagedHeld", Bounds(300, 300, 400, 300), fsNormal);
  ASSERT_TRUE(ShowAndWait(form));
  SettleOn(display, form);
  const int bottom = Screen->WorkAreaRect().Bottom;
  for (const int top : {bottom - 100, bottom - 10, bottom - 5, bottom + 20}) {
    form->SetTop(top);
    Pump(200);
  }
  SettleOn(display, form);
  const std::optional<TPoint> shown = display.Shown(form);
  ASSERT_TRUE(shown.has_value());
  ASSERT_LT(shown->Y, bottom - 5) << "the window manager let the window go where it was asked";
  EXPECT_TRUE(WaitUntil([&] { return form->Top() == shown->Y; }, 3000))
      << "the form says " << Where(form->BoundsRect().TopLeft()) << ", the display shows " << Where(*shown);
  ExpectShownAt(display, form, Bounds(300, shown->Y, 400, 300));

  // Moved past the manager's place again and hidden at once, before the
  // form could look at the answer, then shown: the manager maps it where it
  // kept it, a report that changes nothing either.
  const int kept = shown->Y;
  form->SetTop(bottom - 5);
  Pump(15);
  form->Hide();
  Pump(100);
  form->Show();
  SettleOn(display, form);
  const std::optional<TPoint> again = display.Shown(form);
  ASSERT_TRUE(again.has_value());
  ASSERT_EQ(again->Y, kept) << "the window manager showed the window elsewhere than before";
  EXPECT_TRUE(WaitUntil([&] { return form->Top() == kept; }, 3000))
      << "shown again, the form says " << Where(form->BoundsRect().TopLeft()) << ", the display shows "
      << Where(*again);
}
