// Both window frames, and the windows opened beside them, on a desktop of
// two monitors as X reports them: a 1024x768 one (the primary) and a
// 1600x1200 one to its right, their tops in line, so that the box holding
// both has a part below the first that no monitor shows. The entry starts
// that display; on one monitor the cases skip.
#include <gtest/gtest.h>

#include <QProcess>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "controls/FormRyn.h"
#include "controls/FormRyn2.h"
#include "controls/FrameGeometry.h"
#include "controls/FrameSkins.h"
#include "control_fixtures.h"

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

  void MaximizeAndRestore();
  void DragIntoTheAreaNoMonitorShows();
  void LoseTheMonitor();
  void DragTheCaptionWhileTheWindowManagerMaximized();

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
