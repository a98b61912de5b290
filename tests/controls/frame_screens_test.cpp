// Both window frames driven with the mouse on the screen the entry gives
// (a small one, a large one, two monitors side by side), as a user drives a
// window that starts maximized: the maximize box, then drags of the
// caption, the edges and the size grip, again and again. After every step
// the window is as a window manager would keep it: no larger than the
// desktop's work area, no smaller for a drag outwards, and with its caption
// where the user can take it again.
#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <vector>

#include "controls/FormRyn.h"
#include "controls/FormRyn2.h"
#include "controls/FrameGeometry.h"
#include "controls/FrameSkins.h"
#include "control_fixtures.h"

using namespace vcltest;

namespace {

// The windows of the programs the frames serve: designed at 1024x768 with
// the least sizes of the editor's main window and the stitcher's pages.
constexpr TRect kDesigned = Bounds(0, 0, 1024, 768);

std::vector<TRect> Monitors() {
  std::vector<TRect> out;
  for (int i = 0; i < Screen->MonitorCount(); ++i) out.push_back(Screen->MonitorWorkAreaRect(i));
  return out;
}

// The screen rectangle of a control of a shown form.
TRect OnScreen(TControl* c) {
  const TPoint at = c->ClientOrigin();
  return Bounds(at.X, at.Y, c->Width(), c->Height());
}

// Whether r (right and bottom exclusive) lies whole on one monitor.
bool OnAMonitor(const TRect& r) {
  for (const TRect& m : Monitors())
    if (r.Left >= m.Left && r.Top >= m.Top && r.Right <= m.Right && r.Bottom <= m.Bottom) return true;
  return false;
}

String Text(const TRect& r) {
  return std::to_string(r.Left) + "," + std::to_string(r.Top) + " " + std::to_string(r.Width()) + "x" +
         std::to_string(r.Height());
}

enum class Part { MaximizeBox, Caption, LeftEdge, TopEdge, RightEdge, Grip };

// A step: a click on the maximize box, a drag of the caption by a part of
// the desktop's size, or a drag of an edge or the grip to a point of the
// desktop (its size times the fractions, plus pixels). An edge takes the
// coordinate across it.
struct Step {
  Part part;
  double fx = 0, fy = 0;
  int px = 0, py = 0;
};

struct Route {
  const char* what;
  std::vector<Step> steps;
};

std::vector<Step> Repeated(int times, const std::vector<Step>& steps) {
  std::vector<Step> out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), steps.begin(), steps.end());
  return out;
}

const Route kRoutes[] = {
    {"the maximize box, the grip to the corner, then the caption, the top and the right edge three times",
     [] {
       std::vector<Step> s = {{Part::MaximizeBox}, {Part::Grip, 1, 1}};
       const auto round = Repeated(3, {{Part::Caption, -1.0 / 3, 1.0 / 3}, {Part::TopEdge, 0, 0}, {Part::RightEdge, 1, 0}});
       s.insert(s.end(), round.begin(), round.end());
       return s;
     }()},
    {"the grip, the left and the top edge far past the desktop, moved about between",
     Repeated(2, {{Part::MaximizeBox},
                  {Part::Grip, 1, 1, 400, 400},
                  {Part::Caption, 0.5, 0.5},
                  {Part::LeftEdge, 0, 0, -400},
                  {Part::TopEdge, 0, 0, 0, -400},
                  {Part::Caption, -0.75, -0.75},
                  {Part::Grip, 1, 1, 400, 400},
                  {Part::MaximizeBox}})},
    {"the caption dragged off every side of the desktop",
     {{Part::MaximizeBox},
      {Part::Caption, -2, 0},
      {Part::Caption, 4, 0},
      {Part::Caption, 0, 2},
      {Part::Caption, -2, -4},
      {Part::RightEdge, 1, 0, 300}}},
    {"moved across the middle of the desktop, then the left edge outwards by 30 and the right edge to the far side",
     {{Part::MaximizeBox},
      {Part::Caption, 0.44, 0},
      {Part::LeftEdge, 0.44, 0, -30},
      {Part::RightEdge, 1, 0},
      {Part::LeftEdge, 0, 0}}},
};

template <class Frame>
class FramesOnTheScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    // An entry that names its screen checks that the platform took it.
    if (const char* wanted = std::getenv("RYN_TEST_SCREEN")) {
      const TRect d = Screen->DesktopWorkAreaRect();
      ASSERT_EQ(std::to_string(d.Width()) + "x" + std::to_string(d.Height()) + "/" +
                    std::to_string(Screen->MonitorCount()),
                String(wanted));
    }
  }

  void Open(int minWidth, int minHeight) {
    form = ctest::NewForm("frmOnTheScreen", kDesigned);
    frame = new Frame(form);
    frame->SetName("frmOnTheScreenRyn");
    frame->SetParent(form);
    frame->SetMinWidthRyn(minWidth);
    frame->SetMinHeightRyn(minHeight);
    SkinFrameRyn(frame, true, true);
    form->AfterConstruction();
    frame->Maximize();
    ASSERT_TRUE(ShowAndWait(form));
  }

  void Close() {
    delete form;
    form = nullptr;
  }

  TPoint Target(const Step& s) const {
    const TRect d = Screen->DesktopWorkAreaRect();
    return {d.Left + static_cast<int>(s.fx * d.Width()) + s.px, d.Top + static_cast<int>(s.fy * d.Height()) + s.py};
  }

  // The control that grabs a part and the point on it, in its coordinates;
  // each frame's top edge lies where its caption bar leaves it.
  std::pair<TControl*, TPoint> Grab(Part part) const {
    switch (part) {
      case Part::Caption: return {frame->PanelHeaderInner(), {frame->PanelHeaderInner()->Width() / 3, 20}};
      case Part::LeftEdge: return {frame->FrameImage(10), {3, frame->FrameImage(10)->Height() / 2}};
      case Part::TopEdge: return {TopEdge(), {TopEdge()->Width() / 2, 2}};
      case Part::RightEdge: return {frame->FrameImage(4), {5, frame->FrameImage(4)->Height() / 2}};
      case Part::Grip: {
        TImage* grip = frame->FrameImage(6);
        return {grip, {grip->Width() - 3, grip->Height() - 3}};
      }
      default: return {frame->ButtonMaximize(), kCentre};
    }
  }
  TControl* TopEdge() const;

  void Do(const Step& s) {
    if (s.part == Part::MaximizeBox) {
      Click(frame->ButtonMaximize());
      return;
    }
    auto [control, from] = Grab(s.part);
    TPoint to = from;
    if (s.part == Part::Caption) {
      const TRect d = Screen->DesktopWorkAreaRect();
      to = {from.X + static_cast<int>(s.fx * d.Width()), from.Y + static_cast<int>(s.fy * d.Height())};
    } else {
      const TPoint at = control->ClientOrigin();
      const TPoint target = Target(s);
      if (s.part != Part::TopEdge) to.X = target.X - at.X;
      if (s.part == Part::TopEdge || s.part == Part::Grip) to.Y = target.Y - at.Y;
    }
    Hover(control, from);
    Press(control, from);
    MoveTo(control, to);
    // The stitcher's window has followed its caption; the mouse is over the
    // point it pressed again.
    Release(control, s.part == Part::Caption && std::is_same_v<Frame, TFormRyn> ? from : to);
  }

  // What a window manager keeps, after a step from the bounds before.
  void ExpectKept(const Step& s, const TRect& before, const TRect& gripBefore, const TRect& boxesBefore) const {
    const TRect now = form->BoundsRect();
    const TRect desktop = Screen->DesktopWorkAreaRect();
    EXPECT_LE(now.Width(), std::max(desktop.Width(), frame->MinWidthRyn())) << Text(now);
    EXPECT_LE(now.Height(), std::max(desktop.Height(), frame->MinHeightRyn())) << Text(now);
    // The caption one can take: past the sizing band, short of the boxes.
    const int captionEnd = std::min(OnScreen(frame->ButtonMaximize()).Left, OnScreen(frame->ButtonMinimize()).Left);
    bool grabbable = false;
    for (const TRect& m : Monitors()) {
      const int across = std::min(captionEnd, m.Right) - std::max(now.Left + frameryn::kSizingBand, m.Left);
      if (now.Top >= m.Top && now.Top <= m.Bottom - 48 && across >= 48) grabbable = true;
    }
    EXPECT_TRUE(grabbable) << "no monitor shows the caption of " << Text(now);
    // Which sides the drag took outwards.
    const TPoint target = Target(s);
    bool across = false, down = false;
    switch (s.part) {
      case Part::LeftEdge: across = target.X < before.Left; break;
      case Part::RightEdge: across = target.X > before.Right; break;
      case Part::TopEdge: down = target.Y < before.Top; break;
      case Part::Grip:
        across = target.X > before.Right;
        down = target.Y > before.Bottom;
        break;
      case Part::Caption:
        EXPECT_EQ(Text(Bounds(0, 0, now.Width(), now.Height())), Text(Bounds(0, 0, before.Width(), before.Height())));
        break;
      case Part::MaximizeBox: break;
    }
    // An edge drag does not carry the grip or the boxes off the monitors
    // (into the part of the desktop's box below a lower monitor).
    if (s.part != Part::Caption && s.part != Part::MaximizeBox) {
      const TRect gripAfter = OnScreen(frame->FrameImage(6)), boxesAfter = OnScreen(frame->ButtonMaximize());
      if (OnAMonitor(gripBefore)) {
        EXPECT_TRUE(OnAMonitor(gripAfter)) << "the grip went to " << Text(gripAfter);
      }
      if (OnAMonitor(boxesBefore)) {
        EXPECT_TRUE(OnAMonitor(boxesAfter)) << "the boxes went to " << Text(boxesAfter);
      }
    }
    if (across) {
      EXPECT_GE(now.Width(), before.Width()) << "an outward drag shrank " << Text(before) << " to " << Text(now);
    }
    if (down) {
      EXPECT_GE(now.Height(), before.Height()) << "an outward drag shrank " << Text(before) << " to " << Text(now);
    }
    EXPECT_TRUE(ctest::DesktopBoxes().empty());
  }

  // The desktop as the user sees it: the monitors' work areas, and the
  // window where it lies on them.
  void SaveDesktop(const String& name) const {
    const TRect d = Screen->DesktopWorkAreaRect();
    const String desktopName = std::to_string(d.Width()) + "x" + std::to_string(d.Height()) + "-" +
                               std::to_string(Screen->MonitorCount()) + "-" + name;
    QImage desktop(d.Width(), d.Height(), QImage::Format_RGB32);
    desktop.fill(QColor(20, 20, 20));
    QPainter p(&desktop);
    for (const TRect& m : Monitors()) p.fillRect(m.Left - d.Left, m.Top - d.Top, m.Width(), m.Height(), QColor(38, 48, 58));
    p.drawImage(form->Left() - d.Left, form->Top() - d.Top, vcltest::Grab(form));
    p.end();
    SaveScreenshot(desktop, desktopName);
  }

  void Drive(int minWidth, int minHeight, const char* who) {
    int row = 0;
    for (const Route& r : kRoutes) {
      SCOPED_TRACE(std::string(who) + ": " + r.what);
      Open(minWidth, minHeight);
      int n = 0;
      for (const Step& s : r.steps) {
        SCOPED_TRACE("step " + std::to_string(++n));
        const TRect before = form->BoundsRect();
        const TRect grip = OnScreen(frame->FrameImage(6)), boxes = OnScreen(frame->ButtonMaximize());
        Do(s);
        ExpectKept(s, before, grip, boxes);
        if (this->HasFailure()) break;
      }
      SaveDesktop(std::string(who) + "-route" + std::to_string(++row));
      Close();
      if (this->HasFailure()) break;
    }
  }

  TForm* form = nullptr;
  Frame* frame = nullptr;
};

template <>
TControl* FramesOnTheScreen<TFormRyn>::TopEdge() const {
  return frame->FrameImage(1);
}
template <>
TControl* FramesOnTheScreen<TFormRyn2>::TopEdge() const {
  return frame->PanelHeaderInner();
}

using EditorFrameOnTheScreen = FramesOnTheScreen<TFormRyn2>;
using StitcherFrameOnTheScreen = FramesOnTheScreen<TFormRyn>;

}  // namespace

TEST_F(EditorFrameOnTheScreen, DragsOfCaptionEdgesAndGripKeepTheWindowAsAWindowManagerWould) {
  Drive(800, 550, "editor");
}

TEST_F(StitcherFrameOnTheScreen, DragsOfCaptionEdgesAndGripKeepTheWindowAsAWindowManagerWould) {
  Drive(800, 580, "stitcher");
}

// The maximize box of a window that started maximized gives back its
// designed size where the screen holds it, and otherwise the screen's
// work area: never a window larger than the screen.
TEST_F(EditorFrameOnTheScreen, TheMaximizeBoxRestoresAWindowTheScreenHolds) {
  Open(800, 550);
  Click(frame->ButtonMaximize());
  const TRect area = Screen->WorkAreaRectFor(kDesigned);
  const TRect expected = Bounds(area.Left, area.Top, std::min(1024, area.Width()), std::min(768, area.Height()));
  EXPECT_EQ(form->BoundsRect(), expected);
  SaveDesktop("restored");
  Close();
}
