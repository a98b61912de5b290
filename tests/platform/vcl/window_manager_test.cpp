// Forms on an X display that a window manager manages: the entry
// vcl_stacking_tests.openbox runs these cases through
// tests/support/with_openbox; on a display without one they are skipped. A
// window manager frames, places and maps a window in its own time, and
// moves it when the user drags it with the manager's own means; the form
// must know where its window shows all along, as must the toolkit's record
// that hints and drop-down lists are placed by.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <cstdlib>
#include <optional>
#include <string>

#include "support/Harness.h"
#include "support/x_display.h"
#include "vcl/Vcl.h"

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
