// What the two window frames do alike: edge resizing with the box on the
// desktop, maximize and restore, the header buttons and loading.
#include <gtest/gtest.h>

#include "controls/FormRyn.h"
#include "controls/FormRyn2.h"
#include "controls/FrameGeometry.h"
#include "controls/FrameSkins.h"
#include "control_fixtures.h"

using namespace vcltest;

namespace {

// The window every test here starts from: left 100, top 80, 400 wide and 300 tall, so its
// exclusive right and bottom are 500 and 380, and the inclusive ones the resize box reports are
// 499 and 379.
constexpr TRect kStart = Bounds(100, 80, 400, 300);

// How a test reaches the top-left corner of each frame: the stitcher's frame
// through its header picture in the margin, the editor's through its caption
// bar, which doubles as the top edge.
TControl* TopLeftCorner(TFormRyn* f) { return f->FrameImage(0); }
// On the editor's frame the point {2, 2} of the caption bar lies in both its left and top sizing
// bands, so a drag from there moves the top-left corner.
TControl* TopLeftCorner(TFormRyn2* f) { return f->PanelHeaderInner(); }

// Fixture for the behaviour both frames share: each test gets a shown form at kStart with one
// frame of the tested type inside it.
template <class Frame>
struct FramedForm : ::testing::Test {
  // Created in SetUp; the frame is created with the form as its owner.
  TForm* form = nullptr;
  Frame* frame = nullptr;

  // The order matters: the frame is parented and skinned before AfterConstruction, which is where
  // Loaded sizes the edges from the pictures, and the form is shown only after that so the edges
  // have their final sizes. A failed show stops the test before any mouse input.
  void SetUp() override {
    form = ctest::NewForm("frmFramed", kStart);
    frame = new Frame(form);
    frame->SetName("frmFramedRyn");
    frame->SetParent(form);
    SkinFrameRyn(frame, true, true);
    form->AfterConstruction();
    ASSERT_TRUE(ShowAndWait(form));
  }

  // Exclusive right and bottom, so it compares directly with Bounds(left, top, width, height).
  TRect Placed() const { return form->BoundsRect(); }
  // A drag with the left button from a point of control to another, the
  // pointer arriving first as a real one does.
  void Drag(TControl* control, TPoint from, TPoint to) {
    // Hovering first lets the frame pick the cursor of the band under the pointer before the
    // press; the press then acts on that cursor, as the right-edge test checks with crSizeWE.
    Hover(control, from);
    Press(control, from);
    MoveTo(control, to);
    Release(control, to);
  }
};

using FrameTypes = ::testing::Types<TFormRyn, TFormRyn2>;
// Each TYPED_TEST below runs once with TFormRyn and once with TFormRyn2, reached through
// this->form, this->frame and TypeParam.
TYPED_TEST_SUITE(FramedForm, FrameTypes);

}  // namespace

// SizingCursor maps a point of a 400x300 frame to a cursor and reports through left and top which
// edge of each axis it takes. The cases show the bands: x of 9 or less and 391 or more are sizing
// edges while 10 and 390 are not, and likewise 9 and 291 on the other axis. A point in two bands
// gets a diagonal cursor, e.g. {0, 295} is left and bottom, so crSizeNESW with left true and top
// false.
TEST(FrameGeometry, CursorOfEveryBandAndTheEdgesItMoves) {
  const struct {
    int x, y;
    TCursor cursor;
    bool left, top;
  } cases[] = {
      {2, 3, crSizeNWSE, true, true},     {9, 150, crSizeWE, true, false},   {0, 295, crSizeNESW, true, false},
      {395, 9, crSizeNESW, false, true},  {391, 200, crSizeWE, false, false}, {399, 291, crSizeNWSE, false, false},
      {200, 0, crSizeNS, false, true},    {200, 299, crSizeNS, false, false}, {10, 10, crDefault, false, false},
      {390, 290, crDefault, false, false},
  };
  for (const auto& c : cases) {
    // The flags start as the opposite of the expected answer, so each case proves that
    // SizingCursor writes both of them rather than leaving them untouched.
    bool left = !c.left;
    bool top = !c.top;
    EXPECT_EQ(frameryn::SizingCursor(400, 300, c.x, c.y, left, top), c.cursor) << c.x << "," << c.y;
    EXPECT_EQ(left, c.left) << c.x << "," << c.y;
    EXPECT_EQ(top, c.top) << c.x << "," << c.y;
  }
}

// MovedEdges moves the edges a cursor names by dx -5 and dy 7: the cursor picks the axes and left
// and top pick the side of each. For example crSizeWE with left true moves only the left edge 100
// to 95, ignoring dy, and crSizeNWSE with both false moves right 499 to 494 and bottom 379 to 386.
TEST(FrameGeometry, EdgesMovedByEachCursor) {
  const TRect start(100, 80, 499, 379);
  const struct {
    TCursor cursor;
    bool left, top;
    TRect moved;
  } cases[] = {
      {crSizeWE, true, false, {95, 80, 499, 379}},   {crSizeWE, false, false, {100, 80, 494, 379}},
      {crSizeNS, false, true, {100, 87, 499, 379}},  {crSizeNS, false, false, {100, 80, 499, 386}},
      {crSizeNWSE, true, true, {95, 87, 499, 379}},  {crSizeNWSE, false, false, {100, 80, 494, 386}},
      {crSizeNESW, false, true, {100, 87, 494, 379}}, {crSizeNESW, true, false, {95, 80, 499, 386}},
  };
  for (const auto& c : cases) {
    TRect out;
    EXPECT_TRUE(frameryn::MovedEdges(start, c.cursor, c.left, c.top, -5, 7, out));
    EXPECT_EQ(out, c.moved) << "cursor " << c.cursor << " left " << c.left << " top " << c.top;
  }
  TRect out;
  // With crDefault there is no edge to move, so the call reports false; out is not checked then.
  EXPECT_FALSE(frameryn::MovedEdges(start, crDefault, false, false, -5, 7, out));
}

// MaximizedBounds keeps the work area's top-left corner and only grows a side that is short of the
// least size: a work area 640x370 at 50,30 with a least size 800x580 gives right 50+800=850 and
// bottom 30+580=610, while a work area larger than the least size comes back unchanged.
TEST(FrameGeometry, MaximizedBoundsGrowFromTheWorkAreasTopLeftToTheLeastSize) {
  EXPECT_EQ(frameryn::MaximizedBounds(Rect(0, 30, 1280, 1000), 800, 580), Rect(0, 30, 1280, 1000));
  EXPECT_EQ(frameryn::MaximizedBounds(Rect(50, 30, 690, 400), 800, 580), Rect(50, 30, 850, 610));
}

// The frames size their windows themselves: an edge dragged past the
// desktop's work area stops there, and the window grows no larger than that
// work area, as a window manager would stop it; an outward drag never
// shrinks the window, wherever it lies.
TEST(FrameGeometry, EdgesDraggedOutwardsStopAtTheDesktopsWorkArea) {
  // The work area is exclusive of its right and bottom, while the window rectangles are inclusive,
  // so an edge stopped by this area lands on 1279 or 999.
  const TRect area = Rect(0, 30, 1280, 1000);
  const TRect twoMonitors = Rect(0, 0, 2048, 768);
  const TRect start(100, 80, 499, 379);
  // For example, the window from 400 to 1069 is 670 rows tall; its top dragged up to 30 would make
  // it 1040 rows, more than the area's 970, so the top stops at 1069-970+1=100. A window already
  // as tall or as wide as the area refuses a further outward move of that side. The least height
  // 1200, above the area's 970, lets a window of exactly 1200 rows keep its size but not grow. A
  // move inwards below the least size is passed through unchanged.
  const struct {
    const char* what;
    TRect desktop, start, moved;
    int minWidth, minHeight;
    TRect kept;
  } cases[] = {
      {"the right edge past the work area", area, start, {100, 80, 3000, 379}, 100, 100, {100, 80, 1279, 379}},
      {"the size grip past both edges", area, start, {100, 80, 3000, 3760}, 100, 100, {100, 80, 1279, 999}},
      {"the left and top edges past the work area", area, start, {-500, -200, 499, 379}, 100, 100, {0, 30, 499, 379}},
      {"inside the work area", area, start, {50, 40, 600, 500}, 100, 100, {50, 40, 600, 500}},
      {"inwards below the least size: the least size's to refuse", area, start, {100, 80, 150, 379}, 100, 100,
       {100, 80, 150, 379}},
      {"a work area lower than the least height", area, {100, 30, 499, 1229}, {100, 30, 499, 1300}, 100, 1200,
       {100, 30, 499, 1229}},
      // A window moved partly off the screen grows only to the work area's size.
      {"the top edge of a window as tall as the work area, moved down", area, {-533, 400, 1066, 1369},
       {-533, 30, 1066, 1369}, 100, 100, {-533, 400, 1066, 1369}},
      {"the right edge of a window as wide as the work area, moved left", area, {-533, 400, 746, 1369},
       {-533, 400, 1279, 1369}, 100, 100, {-533, 400, 746, 1369}},
      {"the top edge of a window moved down, up to the work area's height", area, {-533, 400, 746, 1069},
       {-533, 30, 746, 1069}, 100, 100, {-533, 100, 746, 1069}},
      // Edges that already lie past the work area stay where they are.
      {"the top edge above a panel added since, dragged up", area, {100, 0, 499, 379}, {100, -5, 499, 379}, 100, 100,
       {100, 0, 499, 379}},
      {"the left edge past the work area, dragged further left", area, {-40, 80, 499, 379}, {-90, 80, 499, 379}, 100,
       100, {-40, 80, 499, 379}},
      {"a window larger than the work area, its grip dragged out", area, {0, 30, 1999, 1529}, {0, 30, 2099, 1629}, 100,
       100, {0, 30, 1999, 1529}},
      // Two monitors side by side: the drag is bounded by both together.
      {"the left edge of a window on both monitors, dragged left", twoMonitors, {900, 0, 1923, 767},
       {870, 0, 1923, 767}, 800, 550, {870, 0, 1923, 767}},
      {"the right edge of a window on the first monitor, onto the second", twoMonitors, {100, 0, 1023, 767},
       {100, 0, 1523, 767}, 800, 550, {100, 0, 1523, 767}},
      {"the right edge past the second monitor", twoMonitors, {100, 0, 1023, 767}, {100, 0, 2523, 767}, 800, 550,
       {100, 0, 2047, 767}},
  };
  // Each case names itself in the failure message so a broken rule shows which situation failed.
  for (const auto& c : cases)
    EXPECT_EQ(frameryn::EdgesOnWorkArea(c.start, c.moved, c.desktop, c.minWidth, c.minHeight), c.kept) << c.what;
}

// A caption dragged off the screen leaves enough of the window on a
// monitor's work area that the user can take the caption again; the
// window keeps its size.
TEST(FrameGeometry, ACaptionDraggedOffTheScreenStaysWhereTheUserCanTakeIt) {
  // CaptionKeptOnScreen returns the top-left corner that keeps 48 pixels of the window on a work
  // area when it would otherwise leave. Off to the left, Bounds(-900, 80, 400, 300) becomes -352,
  // so its right lies at 48; off to the right 1500 becomes 1280-48=1232; below, a top of 1200
  // becomes 1000-48=952. A top above the work area goes to the area's top, and with no monitors
  // the point is left as moved.
  const std::vector<TRect> one = {Rect(0, 30, 1280, 1000)};
  const std::vector<TRect> two = {Rect(0, 0, 1024, 768), Rect(1024, 0, 2048, 768)};
  const struct {
    const char* what;
    std::vector<TRect> areas;
    TRect moved;
    TPoint kept;
  } cases[] = {
      {"on the screen", one, Bounds(100, 80, 400, 300), {100, 80}},
      {"mostly off to the left", one, Bounds(-340, 80, 400, 300), {-340, 80}},
      {"off to the left", one, Bounds(-900, 80, 400, 300), {-352, 80}},
      {"off to the right", one, Bounds(1500, 80, 400, 300), {1232, 80}},
      {"below", one, Bounds(100, 1200, 400, 300), {100, 952}},
      {"caption above the work area", one, Bounds(100, -20, 400, 300), {100, 30}},
      {"larger than the work area, off to the left and up", one, Bounds(-2500, -300, 1600, 1200), {-1552, 30}},
      {"across both monitors", two, Bounds(900, 100, 1024, 600), {900, 100}},
      {"off the second monitor's right", two, Bounds(2100, 100, 1024, 600), {2000, 100}},
      {"below the first monitor", two, Bounds(200, 900, 1024, 600), {200, 720}},
      {"no monitors", {}, Bounds(-900, -900, 400, 300), {-900, -900}},
  };
  // The point alone is compared: the window keeps its size.
  for (const auto& c : cases) EXPECT_EQ(frameryn::CaptionKeptOnScreen(c.moved, c.areas), c.kept) << c.what;
}

// Two monitors of different heights leave a part of the box that holds
// them which no monitor shows (below the lower one). The caption one can
// take (past the sizing band, short of the boxes) stays on a monitor after a
// caption drag; an edge drag stops where the grip and the boxes it carries
// still lie whole on a monitor.
TEST(FrameGeometry, DragsOnMonitorsOfDifferentHeightsKeepCaptionGripAndBoxesShown) {
  // The first monitor is 768 tall and the second 1200, so the box around both has a part left of
  // 1024 and below 768 that no monitor shows. The grabbable caption starts captionLeft into the
  // window and ends captionRight short of its right: far to the right, 2566+10=2576 leaves
  // 2624-2576=48 pixels of it on the second monitor, and far to the left, -662+800-90=48. A
  // caption below the lower monitor stops at 768-48=720, unless it reaches onto the taller one:
  // from 610 it crosses 1024 by far more than 48 pixels and keeps 900.
  const std::vector<TRect> monitors = {Rect(0, 0, 1024, 768), Rect(1024, 0, 2624, 1200)};
  frameryn::ReachableParts parts;
  parts.captionLeft = 10;
  parts.captionRight = 90;
  parts.captionHeight = 35;
  parts.boxesWidth = 90;
  parts.gripSize = 15;
  const struct {
    const char* what;
    TRect moved;
    TPoint kept;
  } captions[] = {
      {"across both monitors", Bounds(50, 48, 1600, 1100), {50, 48}},
      {"far to the right: the boxes alone would show", Bounds(2600, 100, 800, 580), {2566, 100}},
      {"far to the left", Bounds(-1000, 100, 800, 580), {-662, 100}},
      {"its caption below the lower monitor", Bounds(100, 900, 800, 580), {100, 720}},
      {"its caption below the lower monitor, reaching onto the taller one", Bounds(600, 900, 800, 580), {600, 900}},
  };
  for (const auto& c : captions)
    EXPECT_EQ(frameryn::CaptionKeptOnScreen(c.moved, monitors, frameryn::kKeptOnScreen, parts), c.kept) << c.what;

  // The window starts across both monitors, its grip on the taller one.
  const TRect across(50, 48, 1649, 1147);
  // EdgesOnMonitors stops an edge drag whose grip or boxes would land in the part no monitor
  // shows, choosing the nearer way out. From Rect(100, 100, 900, 700) to a grip at 1000,1100,
  // moving the right to 1113 is 113 pixels away against 333 to the lower monitor's bottom 767, so
  // the right moves; from 600,1100 the 333 to 767 wins over 513. A right edge whose boxes would
  // lie below the lower monitor stops at 1113, with the 90 pixels of boxes from 1024 on the taller
  // monitor.
  const struct {
    const char* what;
    TRect start, moved, kept;
  } edges[] = {
      {"the grip inwards, to below the lower monitor: it stops on the taller one", across, {50, 48, 1000, 1199},
       {50, 48, 1113, 1199}},
      {"the bottom edge down, the grip on the taller one", across, {50, 48, 1649, 1199}, {50, 48, 1649, 1199}},
      {"the right edge in, its boxes below nothing: they stop on the taller one", {50, 800, 1649, 1147},
       {50, 800, 900, 1147}, {50, 800, 1113, 1147}},
      {"the grip within the lower monitor", Rect(100, 100, 900, 700), {100, 100, 1000, 760}, {100, 100, 1000, 760}},
      {"the grip from the lower monitor down past it: onto the taller one, the nearer", Rect(100, 100, 900, 700),
       {100, 100, 1000, 1100}, {100, 100, 1113, 1100}},
      {"the grip from the lower monitor far down past it: at its bottom, the nearer", Rect(100, 100, 500, 700),
       {100, 100, 600, 1100}, {100, 100, 600, 767}},
      {"the top edge of a window on the taller monitor, up", Rect(1200, 300, 2000, 900), {1200, -50, 2000, 900},
       {1200, 0, 2000, 900}},
  };
  for (const auto& c : edges)
    EXPECT_EQ(frameryn::EdgesOnMonitors(c.start, c.moved, monitors, parts, 800, 550), c.kept) << c.what;
}

// A restore gives back the remembered bounds where they fit; bounds from a
// larger screen are fitted into the one they land on.
TEST(FrameGeometry, ARestoreFitsTheRememberedBoundsIntoTheScreen) {
  // RestoredBounds moves remembered bounds back inside the area, shrinking a side only where the
  // area is smaller and never below the least size. Off to the right, 700+900=1600 moves left to
  // 1280-900=380; 1160 rows on a 1024-row area become 1024 at the top; a least size of 800x550
  // wins even over a 640x480 area, placed at its top-left.
  const struct {
    const char* what;
    TRect remembered, area;
    int minWidth, minHeight;
    TRect restored;
  } cases[] = {
      {"fits", Bounds(50, 40, 900, 650), Rect(0, 0, 1280, 1024), 800, 550, Bounds(50, 40, 900, 650)},
      {"the design size on a smaller screen", Bounds(0, 0, 1024, 768), Rect(0, 0, 800, 600), 800, 550,
       Bounds(0, 0, 800, 600)},
      {"off to the right", Bounds(700, 100, 900, 650), Rect(0, 0, 1280, 1024), 800, 550, Bounds(380, 100, 900, 650)},
      {"above a panel", Bounds(100, 0, 900, 650), Rect(0, 30, 1280, 1024), 800, 550, Bounds(100, 30, 900, 650)},
      {"taller than the work area", Bounds(100, 200, 900, 1160), Rect(0, 0, 1280, 1024), 800, 580,
       Bounds(100, 0, 900, 1024)},
      {"least size larger than the work area", Bounds(100, 50, 900, 650), Rect(0, 0, 640, 480), 800, 550,
       Bounds(0, 0, 800, 550)},
      {"on the second monitor", Bounds(1500, 0, 1024, 768), Rect(1024, 0, 2048, 768), 800, 550,
       Bounds(1024, 0, 1024, 768)},
  };
  for (const auto& c : cases)
    EXPECT_EQ(frameryn::RestoredBounds(c.remembered, c.area, c.minWidth, c.minHeight), c.restored) << c.what;
}

// A tool window kept in the settings from a larger screen, or from one more
// to the side, comes back with its caption bar on this one.
TEST(FrameGeometry, BoundsKeptFromAnotherScreenComeBackOntoThisOne) {
  // KeptOnScreen keeps 48 pixels of a tool window on the work area: partly or far off to the right
  // both become 1280-48=1232, off to the left -62 so the right lies at 48, and below becomes 952.
  // A window larger than the area is cut to the area's size, keeping its left of -50, and a
  // 20-pixel sliver, smaller than that margin, is brought fully in at 1280-20=1260.
  const TRect area = Rect(0, 30, 1280, 1000);
  const struct {
    const char* what;
    TRect kept, placed;
  } cases[] = {
      {"on the screen", Bounds(874, 162, 110, 380), Bounds(874, 162, 110, 380)},
      {"partly off to the right", Bounds(1250, 162, 110, 380), Bounds(1232, 162, 110, 380)},
      {"off to the right", Bounds(2500, 162, 110, 380), Bounds(1232, 162, 110, 380)},
      {"off to the left", Bounds(-900, 162, 110, 380), Bounds(-62, 162, 110, 380)},
      {"below", Bounds(874, 1500, 110, 380), Bounds(874, 952, 110, 380)},
      {"caption above the work area", Bounds(874, -200, 110, 380), Bounds(874, 30, 110, 380)},
      {"larger than the work area", Bounds(-50, 0, 3000, 2000), Bounds(-50, 30, 1280, 970)},
      {"a sliver smaller than the margin", Bounds(1400, 162, 20, 20), Bounds(1260, 162, 20, 20)},
  };
  for (const auto& c : cases) EXPECT_EQ(frameryn::KeptOnScreen(c.kept, area), c.placed) << c.what;
}

// The frame built without an owner or parent, before any Loaded, with the values a designer starts
// from.
TEST(FormRyn, BuiltWithItsDefaultsAndParts) {
  TFormRyn f(nullptr);
  EXPECT_EQ(f.Color(), 9269842);
  EXPECT_EQ(f.BevelOuter(), bvNone);
  EXPECT_EQ(f.Align(), alClient);
  EXPECT_EQ(f.GetCaptionRyn(), "Kelvora Window Caption");
  EXPECT_EQ(f.GetCaptionMarginRyn(), 4);
  EXPECT_EQ(f.GetFontRyn()->Name(), "Arial");
  EXPECT_EQ(f.GetFontRyn()->Size(), 12);
  EXPECT_EQ(f.GetFontRyn()->Style(), 0u);
  EXPECT_EQ(f.GetFontRyn()->Color(), 14540253);
  EXPECT_TRUE(f.ResizeableRyn());
  EXPECT_FALSE(f.MinimizeAppRyn());
  EXPECT_EQ(f.MinWidthRyn(), 100);
  EXPECT_EQ(f.MinHeightRyn(), 100);
  // A ResizeBox with Left -1 stands for no box being shown.
  EXPECT_EQ(f.ResizeBox().Left, -1);
  EXPECT_EQ(f.WindowStateRyn(), wsNormal);

  EXPECT_EQ(f.PanelHeader()->Align(), alTop);
  EXPECT_EQ(f.PanelHeader()->Height(), 35);
  EXPECT_EQ(f.PanelBottom()->Align(), alBottom);
  EXPECT_EQ(f.PanelBottom()->Height(), 15);
  EXPECT_EQ(f.PanelLeft()->Width(), 10);
  EXPECT_EQ(f.PanelRight()->Width(), 10);
  for (TPanel* p : {f.PanelHeader(), f.PanelBottom(), f.PanelLeft(), f.PanelRight(), f.PanelHeaderInner()}) {
    EXPECT_EQ(p->Color(), 9269842);
    EXPECT_EQ(p->BevelOuter(), bvNone);
  }
  EXPECT_TRUE(f.PanelHeaderInner()->Transparent());
  EXPECT_EQ(f.PanelHeaderInner()->Parent(), f.PanelHeader());
  EXPECT_EQ(f.LabelCaption()->Parent(), f.PanelHeaderInner());
  EXPECT_EQ(f.LabelCaption()->Layout(), tlCenter);
  EXPECT_TRUE(f.LabelCaption()->Transparent());

  // The twelve images lie three to each edge, in the order header, right, bottom, left;
  // ImagesAlign and ImagesAutosize hold each image's layout in that same order.
  TPanel* edgeOf[12] = {f.PanelHeader(), f.PanelHeader(), f.PanelHeader(), f.PanelRight(),  f.PanelRight(), f.PanelRight(),
                        f.PanelBottom(), f.PanelBottom(), f.PanelBottom(), f.PanelLeft(), f.PanelLeft(),  f.PanelLeft()};
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(f.FrameImage(i)->Parent(), edgeOf[i]) << i;
    EXPECT_EQ(f.FrameImage(i)->Align(), TFormRyn::ImagesAlign[i]) << i;
    EXPECT_EQ(f.FrameImage(i)->AutoSize(), TFormRyn::ImagesAutosize[i]) << i;
    // An image either sizes itself to its picture or stretches to fill its place, never both.
    EXPECT_EQ(f.FrameImage(i)->Stretch(), !TFormRyn::ImagesAutosize[i]) << i;
  }
  EXPECT_EQ(TFormRyn::ImagesAlign[4], alClient);
  EXPECT_FALSE(TFormRyn::ImagesAutosize[7]);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(f.HeaderButton(i)->Visible()) << i;
    EXPECT_EQ(f.HeaderButton(i)->Parent(), f.PanelHeaderInner()) << i;
  }
  // Image indexes run 0 to 11, and a button index below zero is refused with EListError too.
  EXPECT_THROW(f.GetImageRyn(12), EListError);
  EXPECT_THROW(f.SetButtonRyn(-1, nullptr), EListError);
}

// The form's caption comes only from Loaded, which AfterConstruction runs.
TEST(FormRyn, LoadedSizesEachEdgeFromItsFirstPictureAndHandsTheCaptionToTheForm) {
  TForm* form = ctest::NewForm("frmLoading", kStart);
  auto* frame = new TFormRyn(form);
  frame->SetParent(form);
  frame->SetCaption("frmLoadingRyn");
  // Pictures changed in place, so only Loaded sizes the edges from them.
  auto picture = [&](int index, int w, int h) {
    TBitmap* b = frame->GetImageRyn(index);
    b->SetPixelFormat(pf24bit);
    b->SetSize(w, h);
  };
  picture(2, 40, 28);   // header: images 0 and 1 are empty
  picture(5, 7, 24);    // right
  picture(9, 12, 24);   // left: 9 comes before 11
  picture(11, 20, 24);  // bottom: no picture, keeps its 15
  auto strip = ctest::ColourStrip({clRed, clLime, clBlue, clYellow}, 19, 19);
  frame->SetButtonRyn(TFormRyn::CloseButton, strip.get());
  frame->SetCaptionRyn("  Kelvora Stitcher");
  // Before Loaded the header keeps its built height of 35 and the form's caption stays empty,
  // since the pictures were changed in place and SetCaptionRyn does not copy to the form.
  EXPECT_EQ(frame->PanelHeader()->Height(), 35);
  EXPECT_EQ(form->Caption(), "");

  form->AfterConstruction();
  // Loaded takes each edge's size from the first of its pictures that is not empty: 28 from image
  // 2, 7 from image 5 and 12 from image 9, while the bottom without one keeps 15.
  EXPECT_EQ(frame->PanelHeader()->Height(), 28);
  EXPECT_EQ(frame->PanelRight()->Width(), 7);
  EXPECT_EQ(frame->PanelLeft()->Width(), 12);
  EXPECT_EQ(frame->PanelBottom()->Height(), 15);
  EXPECT_EQ(frame->Caption(), "");
  EXPECT_EQ(form->Caption(), "  Kelvora Stitcher");
  // The caption panel follows the new header height.
  EXPECT_EQ(frame->PanelHeaderInner()->Height(), 28 - 4);
  for (int i = 0; i < 3; ++i) {
    TImageButtonRyn* b = frame->HeaderButton(i);
    EXPECT_TRUE(b->Visible()) << i;
    EXPECT_EQ(b->Anchors(), akTop | akRight) << i;
    // HeaderButton(0) is the close button here, the only one given a strip, and takes the strip's
    // 19-pixel frame width.
    EXPECT_EQ(b->Width(), i == 0 ? 19 : 0) << i;  // a button without a strip shows nothing
  }
  // Only Loaded copies the caption to the form.
  frame->SetCaptionRyn("Another");
  EXPECT_EQ(form->Caption(), "  Kelvora Stitcher");
}

// SetImageRyn copies the picture into the frame's own bitmap and resizes the edge at once, using a
// height for the header and bottom and a width for the sides; the stack bitmap b can then go out
// of scope each round.
TEST(FormRyn, SettingAPictureSizesItsEdgeAtOnce) {
  TFormRyn f(nullptr);
  const struct {
    int index;
    TPanel* edge;
    bool height;
  } cases[] = {{1, f.PanelHeader(), true}, {4, f.PanelRight(), false}, {7, f.PanelBottom(), true}, {10, f.PanelLeft(), false}};
  for (const auto& c : cases) {
    TBitmap b(13, 31);
    f.SetImageRyn(c.index, &b);
    EXPECT_EQ(c.height ? c.edge->Height() : c.edge->Width(), c.height ? 31 : 13) << c.index;
    EXPECT_NE(f.GetImageRyn(c.index), &b);
    EXPECT_EQ(f.GetImageRyn(c.index)->Width(), 13);
  }
  // A null picture empties the image but leaves the edge at the size it last had.
  f.SetImageRyn(1, nullptr);
  EXPECT_EQ(f.PanelHeader()->Height(), 31);
  EXPECT_TRUE(f.GetImageRyn(1)->Empty());
}

// With a margin of 2 the caption panel is inset 2 from the header's left, top and right but
// reaches its bottom at 35, so it is 33 tall; the label sits one pixel above the centre of that
// height.
TEST(FormRyn, CaptionMarginTwoOnAThirtyFivePixelHeader) {
  TForm* form = ctest::NewForm("frmMargin", kStart);
  auto* frame = new TFormRyn(form);
  frame->SetParent(form);
  frame->SetCaptionMarginRyn(2);
  TPanel* inner = frame->PanelHeaderInner();
  EXPECT_EQ(inner->BoundsRect(), Rect(2, 2, 398, 35));
  EXPECT_EQ(inner->Height(), 33);
  TLabel* label = frame->LabelCaption();
  EXPECT_EQ(label->Left(), 0);
  EXPECT_EQ(label->Top(), (33 - label->Height()) / 2 - 1);
  // The caption panel keeps its margins when the window changes its width.
  form->SetWidth(500);
  EXPECT_EQ(inner->BoundsRect(), Rect(2, 2, 498, 35));
}

// The frame does not move the window during an edge drag: it shows a box on the desktop and places
// the window only on release.
TYPED_TEST(FramedForm, DraggingTheRightEdgeBy30MakesTheWindow30Wider) {
  TImage* east = this->frame->FrameImage(4);
  const TPoint at{5, east->Height() / 2};
  Hover(east, at);
  EXPECT_EQ(east->Cursor(), crSizeWE);
  Press(east, at);
  // A press alone shows no box yet.
  EXPECT_EQ(this->frame->ResizeBox().Left, -1);
  MoveTo(east, {at.X + 30, at.Y});
  // The window waits; a box of the new size shows on the desktop.
  EXPECT_EQ(this->Placed(), kStart);
  // 30 wider than 400 is 430, so the inclusive right is 100+430-1=529.
  EXPECT_EQ(this->frame->ResizeBox(), Rect(100, 80, 100 + 430 - 1, 80 + 300 - 1));
  EXPECT_EQ(ctest::DesktopBoxes(), std::vector<TRect>{Rect(100, 80, 529, 379)});
  Release(east, {at.X + 30, at.Y});
  EXPECT_EQ(this->Placed(), Bounds(100, 80, 430, 300));
  EXPECT_EQ(this->frame->ResizeBox().Left, -1);
  EXPECT_TRUE(ctest::DesktopBoxes().empty());
}

// ExpectModal runs the callback once the named form shows modally, so the whole drag happens
// inside ShowModal's loop and the callback ends that loop with mrOk; the form is hidden first so
// ShowModal can show it.
TYPED_TEST(FramedForm, AModalWindowFollowsItsEdgeToTheReleaseAndLeavesNoBox) {
  // The box on the desktop shows while a modal window waits: it must not
  // take the rest of the drag from the window that is resized.
  this->form->Hide();
  TImage* east = this->frame->FrameImage(4);
  const TPoint at{5, east->Height() / 2};
  std::vector<TRect> during;
  TRect placed;
  ExpectModal("frmFramed", [&](TForm* f) {
    Hover(east, at);
    Press(east, at);
    MoveTo(east, {at.X + 10, at.Y});
    MoveTo(east, {at.X + 20, at.Y});
    MoveTo(east, {at.X + 30, at.Y});
    during = ctest::DesktopBoxes();
    Release(east, {at.X + 30, at.Y});
    placed = f->BoundsRect();
    f->SetModalResult(mrOk);
  });
  this->form->ShowModal();
  // Three moves still give a single box, and only the last size shows in it.
  EXPECT_EQ(during, std::vector<TRect>{Rect(100, 80, 529, 379)});
  EXPECT_EQ(placed, Bounds(100, 80, 430, 300));
  EXPECT_TRUE(ctest::DesktopBoxes().empty());
}

// Dragging the corner by -20,-10 gives the exclusive Rect(80, 70, 500, 380): width 420 and height
// 310, while right and bottom stay put.
TYPED_TEST(FramedForm, DraggingTheTopLeftCornerMovesOnlyTheLeftAndTopEdges) {
  TControl* corner = TopLeftCorner(this->frame);
  this->Drag(corner, {2, 2}, {2 - 20, 2 - 10});
  EXPECT_EQ(this->Placed(), Rect(80, 70, 500, 380));
}

// With a least width of 150, a move 250 to the left leaves 400-250=150 columns, inclusive right
// 249; one more pixel would leave 149, so the move is refused and the box keeps its last size.
TYPED_TEST(FramedForm, TheMinimumSizeStopsTheBoxAtTheLastSizeThatFits) {
  this->frame->SetMinWidthRyn(150);
  TImage* east = this->frame->FrameImage(4);
  const TPoint at{5, 20};
  Hover(east, at);
  Press(east, at);
  MoveTo(east, {at.X - 250, at.Y});  // 150 wide: fits
  EXPECT_EQ(this->frame->ResizeBox(), Rect(100, 80, 249, 379));
  MoveTo(east, {at.X - 251, at.Y});  // 149: refused, the last box stays
  EXPECT_EQ(this->frame->ResizeBox(), Rect(100, 80, 249, 379));
  EXPECT_EQ(ctest::DesktopBoxes().size(), 1u);
  // Releasing at a refused point places the last box that fitted, not the pointer's point.
  Release(east, {at.X - 251, at.Y});
  EXPECT_EQ(this->Placed(), Bounds(100, 80, 150, 300));
}

// Image 7 lies in the bottom edge; without a move the drag starts no box.
TYPED_TEST(FramedForm, APressAndReleaseWithoutMovingChangesNothing) {
  TImage* south = this->frame->FrameImage(7);
  this->Drag(south, {50, 10}, {50, 10});
  EXPECT_EQ(this->Placed(), kStart);
  EXPECT_TRUE(ctest::DesktopBoxes().empty());
}

TYPED_TEST(FramedForm, WithoutResizingTheEdgesShowNoSizingCursorsAndStayPut) {
  this->frame->SetResizeableRyn(false);
  TImage* east = this->frame->FrameImage(4);
  this->Drag(east, {5, 20}, {45, 20});
  EXPECT_EQ(east->Cursor(), crDefault);
  EXPECT_EQ(this->Placed(), kStart);
  EXPECT_TRUE(ctest::DesktopBoxes().empty());
}

// Restore before any Maximize has nothing remembered and changes nothing. Maximize remembers
// kStart and covers the work area while the form itself stays wsNormal; a second Maximize, even
// after the window was moved, keeps the first remembered bounds, which Restore then gives back.
TYPED_TEST(FramedForm, MaximizeTwiceKeepsTheFirstBoundsAndRestoreWithoutMaximizeDoesNothing) {
  this->frame->Restore();
  EXPECT_EQ(this->Placed(), kStart);
  EXPECT_EQ(this->frame->WindowStateRyn(), wsNormal);

  this->frame->Maximize();
  EXPECT_EQ(this->Placed(), Screen->WorkAreaRect());
  EXPECT_EQ(this->frame->WindowStateRyn(), wsMaximized);
  EXPECT_EQ(this->form->WindowState(), wsNormal);  // a normal window over the work area
  this->form->SetBounds(10, 10, 600, 500);          // moved while maximized
  this->frame->Maximize();                           // nothing: already maximized
  EXPECT_EQ(this->Placed(), Bounds(10, 10, 600, 500));
  this->frame->Restore();
  EXPECT_EQ(this->Placed(), kStart);
  EXPECT_EQ(this->frame->WindowStateRyn(), wsNormal);
}

// The least width wins over a narrower work area, and the height still follows the area.
TYPED_TEST(FramedForm, AWorkAreaNarrowerThanTheMinimumWidthGivesExactlyTheMinimumWidth) {
  const TRect area = Screen->WorkAreaRect();
  this->frame->SetMinWidthRyn(area.Width() + 120);
  this->frame->Maximize();
  EXPECT_EQ(this->Placed(), Bounds(area.Left, area.Top, area.Width() + 120, area.Height()));
}

// The bounds remembered at Maximize are 400x300; Restore raises them to the least size set since,
// keeping their top-left corner.
TYPED_TEST(FramedForm, RestoreRaisesRememberedBoundsToTheMinimumSize) {
  this->frame->Maximize();
  this->frame->SetMinWidthRyn(500);
  this->frame->SetMinHeightRyn(350);
  this->frame->Restore();
  EXPECT_EQ(this->Placed(), Bounds(100, 80, 500, 350));
}

// fromRight measures from the window's right to the maximize button's left; it stays the same
// after the window grows to the work area, so the buttons are anchored to the right.
TYPED_TEST(FramedForm, HeaderButtonsFollowTheRightEdgeAndDoTheirWork) {
  TImageButtonRyn* max = this->frame->ButtonMaximize();
  auto fromRight = [&] { return this->form->Width() - (max->ClientOrigin().X - this->form->Left()); };
  const int before = fromRight();
  EXPECT_GT(before, max->Width());
  EXPECT_LT(before, 60);
  Click(max);
  EXPECT_EQ(this->Placed(), Screen->WorkAreaRect());
  EXPECT_EQ(fromRight(), before);
  Click(max);
  EXPECT_EQ(this->Placed(), kStart);

  // A null strip hides the button and empties its state picture.
  this->frame->SetButtonRyn(TypeParam::MaximizeButton, nullptr);
  EXPECT_FALSE(max->Visible());
  EXPECT_TRUE(max->GetStateImage()->Empty());

  // Minimizing acts on the form only; the frame's own state stays wsNormal.
  Click(this->frame->ButtonMinimize());
  EXPECT_EQ(this->form->WindowState(), wsMinimized);
  EXPECT_EQ(this->frame->WindowStateRyn(), wsNormal);
}

TYPED_TEST(FramedForm, MinimizingTheApplicationInstead) {
  int minimized = 0;
  Application->OnMinimize = [&](TObject*) { ++minimized; };
  this->frame->SetMinimizeAppRyn(true);
  this->frame->Minimize();
  // The handler is cleared before the check so the lambda holding a reference to the local count
  // is not left on Application.
  Application->OnMinimize = nullptr;
  EXPECT_EQ(minimized, 1);
}

// The close button goes through the form's OnCloseQuery: refused the first time the form stays
// visible, allowed the second time it hides.
TYPED_TEST(FramedForm, TheCloseButtonAsksTheFormsCloseQuery) {
  bool allow = false;
  int asked = 0;
  this->form->OnCloseQuery = [&](TObject*, bool& canClose) {
    ++asked;
    canClose = allow;
  };
  Click(this->frame->ButtonClose());
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(this->form->Visible());
  allow = true;
  Click(this->frame->ButtonClose());
  EXPECT_FALSE(this->form->Visible());
}

// The stitcher's frame moves the window with every move of its caption, shows no box, and does so
// even while maximized.
TEST(FormRyn, TheWindowFollowsItsCaptionAtOnceWhateverItsState) {
  TForm* form = ctest::NewForm("frmMoving", kStart);
  auto* frame = new TFormRyn(form);
  frame->SetParent(form);
  frame->SetResizeableRyn(false);
  form->AfterConstruction();
  ASSERT_TRUE(ShowAndWait(form));
  // Points are in the label's coordinates: once the window has followed the
  // mouse, the mouse is back over the point it pressed.
  TLabel* label = frame->LabelCaption();
  Press(label, {5, 5});
  MoveTo(label, {30, 15});
  // A move from 5,5 to 30,15 in the label's coordinates is 25 across and 10 down, so 100,80
  // becomes 125,90.
  EXPECT_EQ(form->BoundsRect(), Bounds(125, 90, 400, 300));
  MoveTo(label, {30, 15});
  // The label moved with the window, so the same label point is again 25 and 10 away and the
  // window moves as much again.
  EXPECT_EQ(form->BoundsRect(), Bounds(150, 100, 400, 300));
  Release(label, {5, 5});
  EXPECT_EQ(form->BoundsRect(), Bounds(150, 100, 400, 300));
  EXPECT_TRUE(ctest::DesktopBoxes().empty());
  // A move without the left button held is only a move.
  Hover(frame->PanelHeaderInner(), {200, 10});
  EXPECT_EQ(form->BoundsRect(), Bounds(150, 100, 400, 300));

  frame->Maximize();
  Press(frame->PanelHeaderInner(), {200, 10});
  MoveTo(frame->PanelHeaderInner(), {150, 10});
  Release(frame->PanelHeaderInner(), {200, 10});
  // A move of 50 to the left moves the maximized window too, without leaving the maximized state.
  EXPECT_EQ(form->Left(), -50);
  EXPECT_EQ(frame->WindowStateRyn(), wsMaximized);
}

// --- the editor's frame ------------------------------------------------------

namespace {
using EditorFrame = FramedForm<TFormRyn2>;
}  // namespace

// In the editor's frame the caption panel covers the whole header and only the label is placed by
// the two margins, so changing the margins or the width moves the label but not the panel.
TEST(FormRyn2, CaptionSitsAtItsMarginsInAPanelCoveringTheHeader) {
  TForm* form = ctest::NewForm("frmMargins", kStart);
  auto* frame = new TFormRyn2(form);
  frame->SetParent(form);
  EXPECT_EQ(frame->GetCaptionMarginRyn(), 4);
  EXPECT_EQ(frame->GetCaptionTopMarginRyn(), 4);
  TPanel* inner = frame->PanelHeaderInner();
  TLabel* label = frame->LabelCaption();
  EXPECT_EQ(inner->BoundsRect(), Rect(0, 0, 400, 35));
  EXPECT_EQ(label->Left(), 4);
  EXPECT_EQ(label->Top(), 4);

  frame->SetCaptionTopMarginRyn(8);
  frame->SetCaptionMarginRyn(12);
  EXPECT_EQ(label->Top(), 8);
  EXPECT_EQ(label->Left(), 12);
  EXPECT_EQ(inner->BoundsRect(), Rect(0, 0, 400, 35));
  form->SetWidth(520);
  EXPECT_EQ(inner->BoundsRect(), Rect(0, 0, 520, 35));
  EXPECT_EQ(label->Top(), 8);

  // Loaded keeps both margins across a header sized from its pictures.
  TBitmap header(40, 30);
  frame->SetImageRyn(0, &header);
  // Loaded shrinks the panel to the 30-pixel header from picture 0 and keeps the label at its
  // margins.
  form->AfterConstruction();
  EXPECT_EQ(inner->BoundsRect(), Rect(0, 0, 520, 30));
  EXPECT_EQ(label->Top(), 8);
  EXPECT_EQ(label->Left(), 12);
}

// Unlike the stitcher's frame, the editor's frame drags its caption as a box: the press shows a
// box of the window's own bounds, the moves shift it by 50,20, and only the release places the
// window.
TEST_F(EditorFrame, ACaptionDragMovesABoxAndTheWindowOnlyOnRelease) {
  TPanel* inner = frame->PanelHeaderInner();
  Hover(inner, {200, 20});
  EXPECT_EQ(inner->Cursor(), crDefault);
  Press(inner, {200, 20});
  EXPECT_EQ(frame->ResizeBox(), Bounds(100, 80, 400, 300));
  MoveTo(inner, {230, 28});
  MoveTo(inner, {250, 40});
  EXPECT_EQ(form->BoundsRect(), kStart);
  EXPECT_EQ(frame->ResizeBox(), Bounds(150, 100, 400, 300));
  EXPECT_EQ(ctest::DesktopBoxes(), std::vector<TRect>{Bounds(150, 100, 400, 300)});
  Release(inner, {250, 40});
  EXPECT_EQ(form->BoundsRect(), Bounds(150, 100, 400, 300));
  EXPECT_EQ(frame->ResizeBox().Left, -1);
  EXPECT_TRUE(ctest::DesktopBoxes().empty());
}

// The top few pixels of the editor's caption bar are its top sizing band: y 5 shows crSizeNS and y
// 20 does not. Dragged up by 20, the top moves 80 to 60 and the height grows from 300 to 320.
TEST_F(EditorFrame, TheCaptionBarsOuterBandIsTheTopEdge) {
  TPanel* inner = frame->PanelHeaderInner();
  Hover(inner, {200, 5});
  EXPECT_EQ(inner->Cursor(), crSizeNS);
  Press(inner, {200, 5});
  MoveTo(inner, {200, -15});
  EXPECT_EQ(frame->ResizeBox(), Rect(100, 60, 499, 379));
  Release(inner, {200, -15});
  EXPECT_EQ(form->BoundsRect(), Bounds(100, 60, 400, 320));
  // Back in the middle of the bar the caption drags again.
  Hover(inner, {200, 20});
  EXPECT_EQ(inner->Cursor(), crDefault);
}

// Drags of the size grip and of the top-left corner far past the screen,
// again and again: the window grows to the work area's edges and no further.
TEST_F(EditorFrame, AWindowSizedPastTheScreenStopsAtTheWorkArea) {
  // Repeating the grip drag checks that a window already at the work area's edges neither grows
  // nor shrinks when dragged out again; the area's Right and Bottom are exclusive, like the
  // compared rectangle.
  const TRect area = Screen->WorkAreaRect();
  TImage* grip = frame->FrameImage(6);
  const TPoint at{grip->Width() - 3, grip->Height() - 3};
  for (int i = 0; i < 3; ++i) {
    Drag(grip, at, {at.X + 2500, at.Y + 2500});
    EXPECT_EQ(form->BoundsRect(), Rect(100, 80, area.Right, area.Bottom)) << i;
  }
  Drag(frame->PanelHeaderInner(), {2, 2}, {-2500, -2500});
  EXPECT_EQ(form->BoundsRect(), area);
  EXPECT_TRUE(ctest::DesktopBoxes().empty());
}

// A maximized editor window shows no sizing cursor on its edges or the caption's top band, and
// neither an edge nor a caption drag moves it or shows a box.
TEST_F(EditorFrame, AMaximizedWindowNeitherResizesNorDrags) {
  frame->Maximize();
  const TRect area = Screen->WorkAreaRect();
  TImage* east = frame->FrameImage(4);
  Hover(east, {5, 20});
  EXPECT_EQ(east->Cursor(), crDefault);
  Press(east, {5, 20});
  MoveTo(east, {-40, 20});
  Release(east, {-40, 20});
  EXPECT_EQ(form->BoundsRect(), area);

  TPanel* inner = frame->PanelHeaderInner();
  Hover(inner, {300, 5});
  EXPECT_EQ(inner->Cursor(), crDefault);
  Press(inner, {300, 20});
  MoveTo(inner, {350, 60});
  EXPECT_TRUE(ctest::DesktopBoxes().empty());
  Release(inner, {350, 60});
  EXPECT_EQ(form->BoundsRect(), area);
  EXPECT_EQ(frame->WindowStateRyn(), wsMaximized);
}

// The caption drag's box is gone once the window is placed; the edge drag then starts from the new
// left of 110, giving one box with inclusive right 110+420-1=529.
TEST_F(EditorFrame, AnEdgeResizeRightAfterACaptionDragShowsOnlyTheResizeBox) {
  TPanel* inner = frame->PanelHeaderInner();
  Hover(inner, {200, 20});
  Press(inner, {200, 20});
  MoveTo(inner, {210, 20});
  Release(inner, {210, 20});
  EXPECT_EQ(form->BoundsRect(), Bounds(110, 80, 400, 300));

  TImage* east = frame->FrameImage(4);
  Hover(east, {5, 20});
  Press(east, {5, 20});
  MoveTo(east, {25, 20});
  EXPECT_EQ(ctest::DesktopBoxes(), std::vector<TRect>{Rect(110, 80, 529, 379)});
  Release(east, {25, 20});
  EXPECT_EQ(form->BoundsRect(), Bounds(110, 80, 420, 300));
}

// After the right press the desktop shows a single box with the window's own bounds, and releasing
// both buttons leaves no box and the window at kStart.
TEST_F(EditorFrame, ASecondPressDuringACaptionDragLeavesOneBox) {
  TPanel* inner = frame->PanelHeaderInner();
  Hover(inner, {200, 20});
  Press(inner, {200, 20});
  MoveTo(inner, {220, 20});
  Press(inner, {220, 20}, mbRight);
  EXPECT_EQ(ctest::DesktopBoxes(), std::vector<TRect>{kStart});
  Release(inner, {220, 20}, mbRight);
  Release(inner, {220, 20});
  EXPECT_TRUE(ctest::DesktopBoxes().empty());
  EXPECT_EQ(form->BoundsRect(), kStart);
}

TEST(FrameButtons, OnlyTheEditorsFrameDragsAnEdgeWithTheRightButton) {
  // Shows the form, drags the right edge 20 with the right button and returns the width that
  // results.
  auto rightDrag = [](TForm* form, TImage* east) {
    EXPECT_TRUE(ShowAndWait(form));
    Hover(east, {5, 20});
    Press(east, {5, 20}, mbRight);
    MoveTo(east, {25, 20});
    Release(east, {25, 20}, mbRight);
    return form->Width();
  };
  TForm* stitcher = ctest::NewForm("frmStitcher", kStart);
  auto* f1 = new TFormRyn(stitcher);
  f1->SetParent(stitcher);
  SkinFrameRyn(f1, false, false);
  stitcher->AfterConstruction();
  // The stitcher's frame ignores the right button, so its width stays 400.
  EXPECT_EQ(rightDrag(stitcher, f1->FrameImage(4)), 400);

  TForm* editor = ctest::NewForm("frmEditor", kStart);
  auto* f2 = new TFormRyn2(editor);
  f2->SetParent(editor);
  SkinFrameRyn(f2, false, false);
  editor->AfterConstruction();
  // The editor's frame takes the right-button drag like a left one, so its width grows by 20 to
  // 420.
  EXPECT_EQ(rightDrag(editor, f2->FrameImage(4)), 420);
}
