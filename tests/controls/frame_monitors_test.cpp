// Both window frames, and the windows opened beside them, on a desktop of
// two monitors as X reports them: a 1024x768 one (the primary) and a
// 1600x1200 one to its right, their tops in line, so that the box holding
// both has a part below the first that no monitor shows. The entry starts
// that display; on one monitor the cases skip.
#include <gtest/gtest.h>

#include <QProcess>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "controls/FormRyn.h"
#include "controls/FormRyn2.h"
#include "controls/FrameGeometry.h"
#include "controls/FrameSkins.h"
#include "control_fixtures.h"
#include "support/x_display.h"

using namespace vcltest;

namespace {

String Described(const TRect& r) {
  return std::to_string(r.Left) + "," + std::to_string(r.Top) + " " + std::to_string(r.Width()) + "x" +
         std::to_string(r.Height());
}

bool UnderAWindowManager() { return std::getenv("RYN_TEST_WINDOW_MANAGER") != nullptr; }

// Whether r (right and bottom exclusive) lies whole on one monitor.
bool WholeOnAMonitor(const TRect& r) {
  for (int i = 0; i < Screen->MonitorCount(); ++i) {
    const TRect m = Screen->MonitorWorkAreaRect(i);
    if (r.Left >= m.Left && r.Top >= m.Top && r.Right <= m.Right && r.Bottom <= m.Bottom) return true;
  }
  return false;
}

// The screen rectangle of a control of a shown form.
TRect ScreenRectOf(TControl* c) {
  const TPoint at = c->ClientOrigin();
  return Bounds(at.X, at.Y, c->Width(), c->Height());
}

bool Xrandr(const QStringList& arguments) { return QProcess::execute("xrandr", arguments) == 0; }

template <class Frame>
class FramesOnTwoMonitors : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Screen->MonitorCount() < 2) GTEST_SKIP() << "one monitor";
    ASSERT_EQ(Screen->MonitorWorkAreaRect(0), Bounds(0, 0, 1024, 768));
    ASSERT_EQ(Screen->MonitorWorkAreaRect(1), Bounds(1024, 0, 1600, 1200));
  }
  void TearDown() override { delete form; }

  void Open(const TRect& bounds, int minWidth = 800, int minHeight = 580) {
    form = ctest::NewForm("frmOnTwoMonitors", bounds);
    frame = new Frame(form);
    frame->SetName("frmOnTwoMonitorsRyn");
    frame->SetParent(form);
    frame->SetMinWidthRyn(minWidth);
    frame->SetMinHeightRyn(minHeight);
    SkinFrameRyn(frame, true, true);
    form->AfterConstruction();
    ASSERT_TRUE(ShowAndWait(form));
    ASSERT_TRUE(WaitUntil([&] { return form->BoundsRect() == bounds; })) << Described(form->BoundsRect());
  }

  // Waits for the window system to report bounds, and tells them.
  TRect Settled(const TRect& expected) {
    WaitUntil([&] { return form->BoundsRect() == expected; }, 2000);
    return form->BoundsRect();
  }

  void DragCaptionBy(int dx, int dy) {
    TControl* caption = frame->PanelHeaderInner();
    const TPoint from{caption->Width() / 3, 20};
    Hover(caption, from);
    Press(caption, from);
    MoveTo(caption, {from.X + dx, from.Y + dy});
    // The stitcher's window has followed the mouse, which is over the point
    // it pressed again.
    Release(caption, std::is_same_v<Frame, TFormRyn> ? from : TPoint{from.X + dx, from.Y + dy});
    Pump(50);
  }

  void DragGripTo(const TPoint& target) {
    TImage* grip = frame->FrameImage(6);
    const TPoint from{grip->Width() - 3, grip->Height() - 3};
    const TPoint at = grip->ClientOrigin();
    Hover(grip, from);
    Press(grip, from);
    MoveTo(grip, {target.X - at.X, target.Y - at.Y});
    Release(grip, {target.X - at.X, target.Y - at.Y});
    Pump(50);
  }

  // A part of the caption one can take, the boxes and the grip each lie
  // whole on a monitor.
  void ExpectReachable(const char* after) {
    const TRect boxes = ScreenRectOf(frame->ButtonClose());
    const TRect maximize = ScreenRectOf(frame->ButtonMaximize());
    const TRect grip = ScreenRectOf(frame->FrameImage(6));
    EXPECT_TRUE(WholeOnAMonitor(boxes) && WholeOnAMonitor(maximize)) << after << ": the boxes at " << Described(maximize);
    EXPECT_TRUE(WholeOnAMonitor(grip)) << after << ": the grip at " << Described(grip);
    ExpectCaptionToTake(after);
  }
  void ExpectCaptionToTake(const char* after) {
    const TRect maximize = ScreenRectOf(frame->ButtonMaximize());
    const TRect w = form->BoundsRect();
    const int captionEnd = std::min(maximize.Left, ScreenRectOf(frame->ButtonMinimize()).Left);
    bool grabbable = false;
    for (int i = 0; i < Screen->MonitorCount(); ++i) {
      const TRect m = Screen->MonitorWorkAreaRect(i);
      const int across = std::min(captionEnd, m.Right) - std::max(w.Left + frameryn::kSizingBand, m.Left);
      if (w.Top >= m.Top && w.Top + 35 <= m.Bottom && across >= frameryn::kKeptOnScreen) grabbable = true;
    }
    EXPECT_TRUE(grabbable) << after << ": no monitor shows caption to take of " << Described(w);
  }

  // A drag pressed at from on control (its coordinates), moved by by; then
  // the pointer, where it stays on the screen, as control's coordinates
  // once the window moved under it.
  static TPoint Under(TControl* control, TPoint screen) {
    const TPoint at = control->ClientOrigin();
    return {screen.X - at.X, screen.Y - at.Y};
  }

  // Waits for a window manager the entry asked for.
  void AwaitWindowManager() {
    if (UnderAWindowManager()) WaitUntil([&] { return display.WindowManagerRuns(); }, 10000);
  }

  void MaximizeAndRestore();
  void DragIntoTheAreaNoMonitorShows();
  void LoseTheMonitor();
  void LoseTheMonitorDuringADrag(bool grip);
  void DragTheCaptionWhileTheWindowManagerMaximized();
  void GiveRoomToAPanelOnOneMonitor();
  void FollowTheWindowManagersMaximizeAndFullScreen();

  XDisplayProbe display;

  TForm* form = nullptr;
  Frame* frame = nullptr;
};

template <class Frame>
void FramesOnTwoMonitors<Frame>::MaximizeAndRestore() {
  const TRect designed = Bounds(1100, 200, 800, 580);
  Open(designed);
  Click(frame->ButtonMaximize());
  EXPECT_EQ(Settled(Bounds(1024, 0, 1600, 1200)), Bounds(1024, 0, 1600, 1200));
  Screenshot(form, "maximized");
  Click(frame->ButtonMaximize());
  EXPECT_EQ(Settled(designed), designed);
}

// The drags of the report: a window across both monitors, its grip dragged
// to below the lower one, its right edge inwards there; then its caption
// into the part no monitor shows and far off to either side. An edge drag
// keeps the grip and the boxes on a monitor, a caption drag a part of the
// caption to take.
template <class Frame>
void FramesOnTwoMonitors<Frame>::DragIntoTheAreaNoMonitorShows() {
  if (UnderAWindowManager()) GTEST_SKIP() << "the window manager keeps windows its own way";
  Open(Bounds(1024, 0, 1600, 1100));
  DragCaptionBy(50 - 1024, 48);
  EXPECT_EQ(form->BoundsRect(), Bounds(50, 48, 1600, 1100));
  ExpectCaptionToTake("the caption to 50,48");
  DragGripTo({1000, 1199});
  ExpectReachable("the grip to 1000,1199");
  EXPECT_EQ(form->BoundsRect().TopLeft(), (TPoint{50, 48}));
  Screenshot(form, "grip-dragged");
  for (const TPoint by : {TPoint{0, 900}, TPoint{-3000, 0}, TPoint{4000, 0}}) {
    DragCaptionBy(by.X, by.Y);
    ExpectCaptionToTake(("the caption by " + std::to_string(by.X) + "," + std::to_string(by.Y)).c_str());
  }
}

// A window left on a monitor that goes comes wholly onto the one that stays.
template <class Frame>
void FramesOnTwoMonitors<Frame>::LoseTheMonitor() {
  Open(Bounds(1124, 100, 800, 580));
  ASSERT_TRUE(Xrandr({"--delmonitor", "M1"}));
  const bool gone = WaitUntil([] { return Screen->MonitorCount() == 1; });
  const bool moved = gone && WaitUntil([&] { return WholeOnAMonitor(form->BoundsRect()); });
  const TRect after = form->BoundsRect();
  ASSERT_TRUE(Xrandr({"--setmonitor", "M1", "1600/423x1200/317+1024+0", "none"}));
  ASSERT_TRUE(WaitUntil([] { return Screen->MonitorCount() == 2; }));
  ASSERT_TRUE(gone);
  EXPECT_TRUE(moved) << Described(after);
}

// A monitor that goes in the middle of a drag of a window on it: the window
// ends wholly on the monitor that stays, however the drag was under way
// (its caption or its grip) and wherever the pointer was let go, as every
// other window on the monitor that went.
template <class Frame>
void FramesOnTwoMonitors<Frame>::LoseTheMonitorDuringADrag(bool grip) {
  AwaitWindowManager();
  Open(Bounds(1124, 100, 800, 580));
  TControl* held = grip ? static_cast<TControl*>(frame->FrameImage(6)) : frame->PanelHeaderInner();
  const TPoint from = grip ? TPoint{held->Width() - 3, held->Height() - 3} : TPoint{held->Width() / 3, 20};
  const TPoint origin = held->ClientOrigin();
  const TPoint pressedAt{origin.X + from.X, origin.Y + from.Y};
  Hover(held, from);
  Press(held, from);
  MoveTo(held, {from.X + 40, from.Y + 30});
  ASSERT_TRUE(Xrandr({"--delmonitor", "M1"}));
  const bool gone = WaitUntil([] { return Screen->MonitorCount() == 1; });
  if (gone) WaitUntil([&] { return WholeOnAMonitor(form->BoundsRect()); }, 2000);
  // The pointer has stayed where it was on the screen, now over no monitor;
  // a caption is moved on from there, a grip let go there at once.
  TPoint letGo{pressedAt.X + 40, pressedAt.Y + 30};
  if (!grip) {
    letGo = {pressedAt.X + 60, pressedAt.Y + 45};
    MoveTo(held, Under(held, letGo));
  }
  Release(held, Under(held, letGo));
  Pump(100);
  const TRect after = Settled(form->BoundsRect());
  const bool whole = WholeOnAMonitor(after);
  Screenshot(form, grip ? "monitor-lost-under-grip" : "monitor-lost-under-caption");
  ASSERT_TRUE(Xrandr({"--setmonitor", "M1", "1600/423x1200/317+1024+0", "none"}));
  ASSERT_TRUE(WaitUntil([] { return Screen->MonitorCount() == 2; }));
  ASSERT_TRUE(gone);
  EXPECT_TRUE(whole) << Described(after);
}

// A panel on one monitor takes its room there only, as soon as it shows: a
// window maximized there gives it room, and takes the room back when it
// goes; the other monitor keeps all of its own. With the panel on either
// monitor, along its top or its left edge.
template <class Frame>
void FramesOnTwoMonitors<Frame>::GiveRoomToAPanelOnOneMonitor() {
  AwaitWindowManager();
  ASSERT_TRUE(display.Real());
  const TRect m0 = Screen->MonitorRect(0), m1 = Screen->MonitorRect(1);
  const struct {
    const char* what;
    DockEdge edge;
    int depth;
    TRect monitor, window, room, other;
  } panels[] = {
      {"a top panel on the second monitor", DockEdge::Top, 30, m1, Bounds(1100, 200, 800, 580),
       Bounds(1024, 30, 1600, 1170), m0},
      {"a left panel on the primary", DockEdge::Left, 40, m0, Bounds(100, 100, 800, 580), Bounds(40, 0, 984, 768), m1},
      {"a top panel on the primary", DockEdge::Top, 30, m0, Bounds(100, 100, 800, 580), Bounds(0, 30, 1024, 738), m1},
  };
  for (const auto& p : panels) {
    SCOPED_TRACE(p.what);
    Open(p.window);
    Click(frame->ButtonMaximize());
    EXPECT_EQ(Settled(p.monitor), p.monitor);
    const xcb_window_t dock = display.ShowDock(p.edge, p.depth, p.monitor);
    const int index = p.monitor == m0 ? 0 : 1;
    EXPECT_TRUE(WaitUntil([&] { return Screen->MonitorWorkAreaRect(index) == p.room; }))
        << Described(Screen->MonitorWorkAreaRect(index));
    EXPECT_EQ(Screen->MonitorWorkAreaRect(1 - index), p.other);
    EXPECT_EQ(Settled(p.room), p.room);
    Screenshot(form, "beside-a-panel");
    // Maximized again beside the panel.
    Click(frame->ButtonMaximize());
    EXPECT_EQ(Settled(p.window), p.window);
    Click(frame->ButtonMaximize());
    EXPECT_EQ(Settled(p.room), p.room);
    display.RemoveDock(dock);
    EXPECT_EQ(Settled(p.monitor), p.monitor);
    delete form;
    form = nullptr;
    if (HasFatalFailure()) return;
  }
}

// The window manager's own maximize and full screen, asked for as its key
// or a pager asks: the window stays so, neither the caption nor the grip
// moves it off the screen it fills, and the frame's maximize box gives it
// back its bounds from before.
template <class Frame>
void FramesOnTwoMonitors<Frame>::FollowTheWindowManagersMaximizeAndFullScreen() {
  if (!UnderAWindowManager()) GTEST_SKIP() << "no window manager";
  AwaitWindowManager();
  const TRect designed = Bounds(1100, 200, 800, 580);
  Open(designed);
  const struct {
    const char* state;
    TRect filled;
  } states[] = {{"maximized", Screen->MonitorWorkAreaRect(1)}, {"fullscreen", Screen->MonitorRect(1)}};
  for (const auto& s : states) {
    SCOPED_TRACE(s.state);
    display.SetStateByManager(form, s.state, true);
    EXPECT_TRUE(WaitUntil([&] { return form->WindowState() == wsMaximized && form->BoundsRect() == s.filled; }))
        << Described(form->BoundsRect());
    Pump(600);
    EXPECT_TRUE(display.InStateByManager(form, s.state));
    EXPECT_EQ(form->WindowState(), wsMaximized);
    EXPECT_EQ(form->BoundsRect(), s.filled);
    DragCaptionBy(-600, 60);
    DragGripTo({1700, 900});
    Pump(300);
    EXPECT_EQ(form->BoundsRect(), s.filled) << "after the drags";
    EXPECT_TRUE(display.InStateByManager(form, s.state)) << "after the drags";
    Screenshot(form, std::string("by-the-window-manager-") + s.state);
    Click(frame->ButtonMaximize());
    EXPECT_EQ(Settled(designed), designed);
    EXPECT_EQ(form->WindowState(), wsNormal);
    EXPECT_FALSE(display.InStateByManager(form, s.state));
    // The box maximizes as ever after.
    Click(frame->ButtonMaximize());
    EXPECT_EQ(Settled(Screen->MonitorWorkAreaRect(1)), Screen->MonitorWorkAreaRect(1));
    Click(frame->ButtonMaximize());
    EXPECT_EQ(Settled(designed), designed);
  }
}

// A window the window manager maximized stays put under a drag of the
// program's own caption: it moved, still maximized, off its boxes.
template <class Frame>
void FramesOnTwoMonitors<Frame>::DragTheCaptionWhileTheWindowManagerMaximized() {
  if (!UnderAWindowManager()) GTEST_SKIP() << "no window manager";
  Open(Bounds(1100, 200, 800, 580));
  form->SetWindowState(wsMaximized);
  ASSERT_TRUE(WaitUntil([&] { return form->WindowState() == wsMaximized && form->Width() > 800; }));
  Pump(200);
  const TRect maximized = form->BoundsRect();
  DragCaptionBy(-1000, 45);
  Pump(300);
  EXPECT_EQ(form->BoundsRect(), maximized);
  ExpectReachable("the caption drag");
  form->SetWindowState(wsNormal);
}

using EditorFrameOnTwoMonitors = FramesOnTwoMonitors<TFormRyn2>;
using StitcherFrameOnTwoMonitors = FramesOnTwoMonitors<TFormRyn>;

}  // namespace

TEST_F(EditorFrameOnTwoMonitors, TheMaximizeBoxFillsTheMonitorHoldingTheWindowAndRestoresThere) { MaximizeAndRestore(); }
TEST_F(StitcherFrameOnTwoMonitors, TheMaximizeBoxFillsTheMonitorHoldingTheWindowAndRestoresThere) {
  MaximizeAndRestore();
}

TEST_F(EditorFrameOnTwoMonitors, DragsIntoTheAreaNoMonitorShowsLeaveCaptionBoxesAndGripOnAMonitor) {
  DragIntoTheAreaNoMonitorShows();
}
TEST_F(StitcherFrameOnTwoMonitors, DragsIntoTheAreaNoMonitorShowsLeaveCaptionBoxesAndGripOnAMonitor) {
  DragIntoTheAreaNoMonitorShows();
}

TEST_F(EditorFrameOnTwoMonitors, AWindowOnAMonitorThatGoesComesOntoOneThatStays) { LoseTheMonitor(); }
TEST_F(StitcherFrameOnTwoMonitors, AWindowOnAMonitorThatGoesComesOntoOneThatStays) { LoseTheMonitor(); }

TEST_F(EditorFrameOnTwoMonitors, AMonitorGoneDuringACaptionDragLeavesTheWindowWhollyOnOneThatStays) {
  LoseTheMonitorDuringADrag(false);
}
TEST_F(StitcherFrameOnTwoMonitors, AMonitorGoneDuringACaptionDragLeavesTheWindowWhollyOnOneThatStays) {
  LoseTheMonitorDuringADrag(false);
}
TEST_F(EditorFrameOnTwoMonitors, AMonitorGoneDuringAGripDragLeavesTheWindowWhollyOnOneThatStays) {
  LoseTheMonitorDuringADrag(true);
}
TEST_F(StitcherFrameOnTwoMonitors, AMonitorGoneDuringAGripDragLeavesTheWindowWhollyOnOneThatStays) {
  LoseTheMonitorDuringADrag(true);
}

TEST_F(EditorFrameOnTwoMonitors, APanelOnOneMonitorTakesItsRoomFromTheMaximizedWindowThere) {
  GiveRoomToAPanelOnOneMonitor();
}
TEST_F(StitcherFrameOnTwoMonitors, APanelOnOneMonitorTakesItsRoomFromTheMaximizedWindowThere) {
  GiveRoomToAPanelOnOneMonitor();
}

TEST_F(EditorFrameOnTwoMonitors, TheWindowManagersMaximizeAndFullScreenHoldAndTheBoxRestores) {
  FollowTheWindowManagersMaximizeAndFullScreen();
}
TEST_F(StitcherFrameOnTwoMonitors, TheWindowManagersMaximizeAndFullScreenHoldAndTheBoxRestores) {
  FollowTheWindowManagersMaximizeAndFullScreen();
}

// The stitcher's frame moves its window by the caption while it is
// maximized: dragged onto the other monitor, it is restored there.
TEST_F(StitcherFrameOnTwoMonitors, AWindowDraggedOntoTheOtherMonitorWhileMaximizedIsRestoredThere) {
  Open(Bounds(100, 100, 800, 580));
  Click(frame->ButtonMaximize());
  EXPECT_EQ(Settled(Bounds(0, 0, 1024, 768)), Bounds(0, 0, 1024, 768));
  DragCaptionBy(1200, 50);
  Settled(Bounds(1200, 50, 1024, 768));
  ASSERT_EQ(Screen->MonitorIndexFor(form->BoundsRect()), 1) << Described(form->BoundsRect());
  Click(frame->ButtonMaximize());
  EXPECT_EQ(Settled(Bounds(1124, 100, 800, 580)), Bounds(1124, 100, 800, 580));
}

TEST_F(EditorFrameOnTwoMonitors, ACaptionDragLeavesAWindowTheWindowManagerMaximized) {
  DragTheCaptionWhileTheWindowManagerMaximized();
}
TEST_F(StitcherFrameOnTwoMonitors, ACaptionDragLeavesAWindowTheWindowManagerMaximized) {
  DragTheCaptionWhileTheWindowManagerMaximized();
}

// What a window opens (a tool window it owns, a modal window, one centred
// on the screen) opens on its monitor, where the user works.
TEST(WindowsOnTwoMonitors, WindowsOpenOnTheMonitorOfTheirWindow) {
  if (Screen->MonitorCount() < 2) GTEST_SKIP() << "one monitor";
  TForm* main = ctest::NewForm("frmMainOnM1", Bounds(1300, 150, 600, 400));
  ASSERT_TRUE(ShowAndWait(main));
  TForm* tool = new TForm(main);
  tool->SetName("frmToolOfM1");
  tool->SetBorderStyle(bsNone);
  tool->SetBoundsRect(Bounds(100, 145, 200, 300));
  ASSERT_TRUE(ShowAndWait(tool));
  EXPECT_EQ(tool->BoundsRect(), Bounds(1124, 145, 200, 300));
  TForm* centred = ctest::NewForm("frmCentred", Bounds(0, 0, 400, 300));
  centred->SetPosition(poScreenCenter);
  TRect shownAt;
  ExpectModal("frmCentred", [&](TForm* f) {
    shownAt = f->BoundsRect();
    f->SetModalResult(mrOk);
  });
  main->Show();
  centred->ShowModal();
  EXPECT_EQ(shownAt, Bounds(1024 + 600, 450, 400, 300));
  TForm* dialog = ctest::NewForm("frmDialog", Bounds(300, 200, 300, 200));
  ExpectModal("frmDialog", [&](TForm* f) {
    shownAt = f->BoundsRect();
    f->SetModalResult(mrOk);
  });
  main->Show();
  dialog->ShowModal();
  EXPECT_EQ(shownAt, Bounds(1324, 200, 300, 200));
  delete dialog;
  delete centred;
  delete main;
}

// Both frames on whatever monitors the entry's display has: the primary on
// the right of a larger one, monitors stacked, three in a row. The maximize
// box fills each monitor's work area and restores there; a program's main
// window opens on the primary monitor, maximized there where it maximizes
// itself as it shows; a window that fills its monitor, opened beside a
// window on another, fills that one, whatever their sizes.
namespace {

template <class Frame>
class FramesOnEveryLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Screen->MonitorCount() < 2) GTEST_SKIP() << "one monitor";
  }

 public:
  // A framed window of the frame's kind, not yet shown; the application's
  // main window when main.
  TForm* NewFramed(const String& name, const TRect& bounds, bool main = false) {
    TForm* f = nullptr;
    if (main)
      Application->CreateForm(f);
    else
      f = new TForm(Application);
    f->SetName(name);
    f->SetBorderStyle(bsNone);
    f->SetBoundsRect(bounds);
    auto* frame = new Frame(f);
    frame->SetName(name + "Ryn");
    frame->SetParent(f);
    frame->SetMinWidthRyn(400);
    frame->SetMinHeightRyn(300);
    SkinFrameRyn(frame, true, true);
    f->AfterConstruction();
    frames[f] = frame;
    return f;
  }

  TRect Settled(TForm* f, const TRect& expected) {
    WaitUntil([&] { return f->BoundsRect() == expected; }, 2000);
    return f->BoundsRect();
  }

  std::map<TForm*, Frame*> frames;
};

using EditorFrameOnEveryLayout = FramesOnEveryLayout<TFormRyn2>;
using StitcherFrameOnEveryLayout = FramesOnEveryLayout<TFormRyn>;

template <class Fixture>
void MaximizeOnEachMonitor(Fixture& t) {
  for (int i = 0; i < Screen->MonitorCount(); ++i) {
    const TRect area = Screen->MonitorWorkAreaRect(i);
    SCOPED_TRACE("monitor " + std::to_string(i) + " at " + Described(area));
    const TRect designed = Bounds(area.Left + 30, area.Top + 20, 600, 400);
    TForm* f = t.NewFramed("frmOnMonitor" + std::to_string(i), designed);
    ASSERT_TRUE(ShowAndWait(f));
    ASSERT_EQ(t.Settled(f, designed), designed);
    Click(t.frames[f]->ButtonMaximize());
    EXPECT_EQ(t.Settled(f, area), area);
    Screenshot(f, "maximized-on-monitor-" + std::to_string(i));
    Click(t.frames[f]->ButtonMaximize());
    EXPECT_EQ(t.Settled(f, designed), designed);
    delete f;
  }
}

template <class Fixture>
void OpenTheMainWindowOnThePrimary(Fixture& t) {
  // Placed where the program's places count from on a desktop whose
  // primary monitor is at the screen's corner.
  TForm* main = t.NewFramed("frmMainOfLayout", Bounds(0, 0, 640, 480), true);
  auto* frame = t.frames[main];
  main->OnShow = [frame](TObject*) { frame->Maximize(); };
  ASSERT_TRUE(ShowAndWait(main));
  const TRect primary = Screen->MonitorWorkAreaRect(0);
  EXPECT_EQ(t.Settled(main, primary), primary);
  Screenshot(main, "main-window-maximized");
  Click(frame->ButtonMaximize());
  const TRect restored = Bounds(primary.Left, primary.Top, 640, 480);
  EXPECT_EQ(t.Settled(main, restored), restored);

  // A page that fills the monitor it was made on, opened beside the main
  // window: it fills the main window's monitor, its every part on it.
  for (int i = 0; i < Screen->MonitorCount(); ++i) {
    const TRect area = Screen->MonitorWorkAreaRect(i);
    SCOPED_TRACE("main window on monitor " + std::to_string(i));
    main->SetBoundsRect(Bounds(area.Left + 10, area.Top + 10, 640, 480));
    t.Settled(main, Bounds(area.Left + 10, area.Top + 10, 640, 480));
    const TRect other = Screen->MonitorWorkAreaRect((i + 1) % Screen->MonitorCount());
    TForm* page = t.NewFramed("frmPageOfLayout", Bounds(other.Left + 50, other.Top + 50, 640, 480));
    t.frames[page]->Maximize();
    ASSERT_EQ(page->BoundsRect(), other);
    ASSERT_TRUE(ShowAndWait(page));
    EXPECT_EQ(t.Settled(page, area), area);
    Click(t.frames[page]->ButtonMaximize());
    const TRect back = Bounds(area.Left + 50, area.Top + 50, 640, 480);
    EXPECT_EQ(t.Settled(page, back), back);
    delete page;
  }
}

}  // namespace

TEST_F(EditorFrameOnEveryLayout, TheMaximizeBoxFillsEachMonitorAndRestoresThere) { MaximizeOnEachMonitor(*this); }
TEST_F(StitcherFrameOnEveryLayout, TheMaximizeBoxFillsEachMonitorAndRestoresThere) { MaximizeOnEachMonitor(*this); }
TEST_F(EditorFrameOnEveryLayout, TheMainWindowOpensOnThePrimaryAndPagesOnTheMonitorOfTheirWindow) {
  OpenTheMainWindowOnThePrimary(*this);
}
TEST_F(StitcherFrameOnEveryLayout, TheMainWindowOpensOnThePrimaryAndPagesOnTheMonitorOfTheirWindow) {
  OpenTheMainWindowOnThePrimary(*this);
}
