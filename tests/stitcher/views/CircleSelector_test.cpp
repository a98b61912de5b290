// The circle selector on a form of its own: where the circle and the mark
// land in the view, what the mouse and the keys do to them, what a resize
// keeps, and which of it the owner hears.
#include "views/CircleSelector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "support/Harness.h"
#include "support/synthetic_images.h"

using namespace ryn::stitcher;
using namespace vcltest;

namespace {

class Selector : public ::testing::Test {
 protected:
  // A width x height gradient in a panel of panelWidth x panelHeight.
  void Make(int width, int height, const SelectorCircle* circle, double angle, bool mark, int panelWidth = 800,
            int panelHeight = 600) {
    picture = rtest::gradientImage(width, height);
    form = new TForm(nullptr);
    form->SetName("frmSelectorTest");
    form->SetBounds(0, 0, panelWidth + 20, panelHeight + 20);
    host = new TPanel(form);
    host->SetParent(form);
    host->SetBounds(10, 10, panelWidth, panelHeight);
    host->SetColor(clBlack);
    host->SetBevelOuter(bvNone);
    selector = std::make_unique<CircleSelector_CS>(host, picture.data(), width, height, circle, angle, mark);
    selector->OnCircleChange = [](void* user, SelectorCircle c) {
      auto* self = static_cast<Selector*>(user);
      self->circles.push_back(c);
    };
    selector->CircleChangeUser = this;
    selector->OnAngleChange = [](void* user, double a) { static_cast<Selector*>(user)->angles.push_back(a); };
    selector->AngleChangeUser = this;
    ASSERT_TRUE(ShowAndWait(form));
  }
  void TearDown() override {
    selector.reset();
    delete form;
  }

  TRect ShapeBounds() const { return selector->Shape()->BoundsRect(); }
  // The mark's pixels in the shown bitmap, and their number.
  int MarkPixels() const {
    int n = 0;
    TBitmap* bitmap = selector->Image()->Picture()->Bitmap();
    for (int y = 0; y < selector->ViewHeight(); ++y)
      for (int x = 0; x < selector->ViewWidth(); ++x) {
        const unsigned char* p = bitmap->ScanLine(y) + 3 * x;
        const bool red = p[0] == 0 && p[1] == 0 && p[2] == 255;
        EXPECT_EQ(red, selector->MarkAt(x, y)) << x << "," << y;
        n += red;
      }
    return n;
  }
  // Press at from, move to to (both in the shape's pixels at the press) and
  // release there, wherever the shape has gone meanwhile.
  void Drag(TPoint from, TPoint to, TMouseButton button = mbLeft) {
    TShape* shape = selector->Shape();
    const TPoint screen = shape->ClientToScreen(to);
    Press(shape, from, button);
    MoveTo(shape, to);
    Release(shape, shape->ScreenToClient(screen), button);
  }
  // A point of the shape, from the circle's centre in shape pixels.
  TPoint FromCentre(int dx, int dy) const {
    const int half = selector->Shape()->Height() / 2;
    return {half + dx, half + dy};
  }

  rtest::Image picture;
  TForm* form = nullptr;
  TPanel* host = nullptr;
  std::unique_ptr<CircleSelector_CS> selector;
  std::vector<SelectorCircle> circles;
  std::vector<double> angles;
};

const SelectorCircle kCircle{100, 400, 300};  // radius, centre, on 1600 x 1200

TEST_F(Selector, SourceCircleBecomesAHalfSizeShapeAndComesBackWhole) {
  Make(1600, 1200, &kCircle, 0, false);
  EXPECT_EQ(selector->ViewWidth(), 800);
  EXPECT_EQ(selector->ViewHeight(), 600);
  EXPECT_EQ(ShapeBounds(), Bounds(150, 100, 100, 100));
  const SelectorCircle c = selector->GetCircle();
  EXPECT_DOUBLE_EQ(c.radius, 100);
  EXPECT_DOUBLE_EQ(c.centerX, 400);
  EXPECT_DOUBLE_EQ(c.centerY, 300);
  EXPECT_DOUBLE_EQ(selector->GetAngle(), -1.0);
  EXPECT_EQ(MarkPixels(), 0);
  Screenshot(form, "circle");
}

// A picture of another shape than the panel sits in the middle of it.
TEST_F(Selector, ViewIsCentredInThePanel) {
  Make(1000, 1000, &kCircle, 0, false, 800, 600);
  EXPECT_EQ(selector->KeyPanel()->BoundsRect(), Bounds(100, 0, 600, 600));
}

TEST_F(Selector, MarkStartsAtTheGivenAngleOrStraightUp) {
  const struct {
    double angle;
    double expected;
  } cases[] = {{-1, 90}, {0, 0}, {90, 90}, {180, 180}, {270, 270}, {45, 45}};
  for (const auto& c : cases) {
    Make(1600, 1200, &kCircle, c.angle, true);
    EXPECT_NEAR(selector->GetAngle(), c.expected, 1.2) << c.angle;
    EXPECT_GT(MarkPixels(), 40) << c.angle;
    TearDown();
    selector.reset();
    form = nullptr;
  }
  Make(1600, 1200, &kCircle, -1, true);
  // Straight up: the column through the centre is red from the centre to
  // just short of the rim, and nothing below the centre is.
  EXPECT_DOUBLE_EQ(selector->GetAngle(), 90);
  EXPECT_TRUE(selector->MarkAt(200, 120));
  EXPECT_TRUE(selector->MarkAt(200, 102));
  EXPECT_FALSE(selector->MarkAt(200, 99));
  EXPECT_FALSE(selector->MarkAt(200, 155));
  Screenshot(form, "mark-up");
}

TEST_F(Selector, SetAngleMovesTheMarkAndRestoresThePictureBehindIt) {
  Make(1600, 1200, &kCircle, 0, true);
  const TBitmap* bitmap = selector->Image()->Picture()->Bitmap();
  selector->SetAngle(180);
  EXPECT_NEAR(selector->GetAngle(), 180, 1e-9);
  // Where the mark pointed right, the picture is back.
  for (int x = 205; x < 245; ++x) {
    EXPECT_FALSE(selector->MarkAt(x, 150));
    const unsigned char* p = const_cast<TBitmap*>(bitmap)->ScanLine(150) + 3 * x;
    const unsigned char* v = picture.at(2 * x, 300);
    EXPECT_EQ(p[1], v[1]) << x;
  }
  EXPECT_TRUE(selector->MarkAt(170, 150));
  EXPECT_TRUE(circles.empty());
  EXPECT_TRUE(angles.empty());
}

// Step 1 or 10 moves, 2 or 20 resizes about the centre; each reports once.
TEST_F(Selector, ArrowKeysMoveAndResize) {
  const struct {
    WORD key;
    TShiftState shift;
    int dx, dy, dd;
  } cases[] = {
      {VK_LEFT, {}, -1, 0, 0},          {VK_RIGHT, {}, 1, 0, 0},         {VK_UP, {}, 0, -1, 0},
      {VK_DOWN, {}, 0, 1, 0},           {VK_LEFT, ssCtrl, -10, 0, 0},    {VK_DOWN, ssCtrl, 0, 10, 0},
      {VK_UP, ssShift, -1, -1, 2},      {VK_DOWN, ssShift, 1, 1, -2},    {VK_UP, ssShift | ssCtrl, -10, -10, 20},
      {VK_DOWN, ssShift | ssCtrl, 10, 10, -20},
  };
  Make(1600, 1200, &kCircle, 0, true);
  for (const auto& c : cases) {
    const TRect before = ShapeBounds();
    const double angle = selector->GetAngle();
    circles.clear();
    Key(selector->KeyPanel(), c.key, c.shift);
    const TRect after = ShapeBounds();
    EXPECT_EQ(after.Left - before.Left, c.dx) << c.key << " " << c.shift.Bits;
    EXPECT_EQ(after.Top - before.Top, c.dy) << c.key << " " << c.shift.Bits;
    EXPECT_EQ(after.Width() - before.Width(), c.dd) << c.key << " " << c.shift.Bits;
    EXPECT_EQ(after.Height(), after.Width());
    ASSERT_EQ(circles.size(), 1u) << c.key << " " << c.shift.Bits;
    EXPECT_DOUBLE_EQ(circles[0].radius, after.Width());  // half the view diameter, doubled to source
    EXPECT_NEAR(selector->GetAngle(), angle, 1.5);
  }
  // Other keys and Shift with Left or Right change nothing and say nothing.
  circles.clear();
  const TRect before = ShapeBounds();
  Key(selector->KeyPanel(), VK_LEFT, ssShift);
  Key(selector->KeyPanel(), VK_RIGHT, ssShift);
  Key(selector->KeyPanel(), 'A');
  EXPECT_EQ(ShapeBounds(), before);
  EXPECT_TRUE(circles.empty());
  EXPECT_GT(MarkPixels(), 40);
}

TEST_F(Selector, KeysNeverShrinkACircleOf50OrLess) {
  const SelectorCircle small{60, 400, 300};  // a 60-pixel shape
  Make(1600, 1200, &small, 0, false);
  ASSERT_EQ(ShapeBounds().Width(), 60);
  Key(selector->KeyPanel(), VK_DOWN, ssShift | ssCtrl);
  EXPECT_EQ(ShapeBounds().Width(), 40);
  EXPECT_EQ(circles.size(), 1u);
  Key(selector->KeyPanel(), VK_DOWN, ssShift | ssCtrl);
  Key(selector->KeyPanel(), VK_DOWN, ssShift);
  EXPECT_EQ(ShapeBounds().Width(), 40);
  EXPECT_EQ(circles.size(), 1u);
  // Growing still works.
  Key(selector->KeyPanel(), VK_UP, ssShift);
  EXPECT_EQ(ShapeBounds().Width(), 42);
}

TEST_F(Selector, LeftDragMovesTheCircleAndReportsOnRelease) {
  Make(1600, 1200, &kCircle, 30, true);
  const double angle = selector->GetAngle();
  TShape* shape = selector->Shape();
  // Away from the mark, which points up and right.
  Press(shape, FromCentre(-20, 20));
  MoveTo(shape, FromCentre(-20 + 30, 20 + 12));
  EXPECT_TRUE(circles.empty());
  Release(shape, FromCentre(-20, 20));
  EXPECT_EQ(ShapeBounds(), Bounds(180, 112, 100, 100));
  ASSERT_EQ(circles.size(), 1u);
  EXPECT_DOUBLE_EQ(circles[0].centerX, 460);
  EXPECT_DOUBLE_EQ(circles[0].centerY, 324);
  EXPECT_DOUBLE_EQ(circles[0].radius, 100);
  EXPECT_TRUE(angles.empty());
  // The mark went with the circle.
  EXPECT_NEAR(selector->GetAngle(), angle, 1e-9);
  EXPECT_TRUE(selector->MarkAt(230 + 10, 162 - 6));
  Screenshot(form, "moved");
}

TEST_F(Selector, ClickInsideReportsTheCircleAndAPressOutsideDoesNothing) {
  Make(1600, 1200, &kCircle, 0, false);
  Click(selector->Shape(), FromCentre(0, 10));
  ASSERT_EQ(circles.size(), 1u);
  EXPECT_DOUBLE_EQ(circles[0].radius, 100);
  // The shape's corner lies outside the circle.
  Press(selector->Shape(), {2, 2});
  MoveTo(selector->Shape(), {30, 30});
  Release(selector->Shape(), {30, 30});
  EXPECT_EQ(ShapeBounds(), Bounds(150, 100, 100, 100));
  EXPECT_EQ(circles.size(), 1u);
}

// Without a mark, a press where a mark would be moves the circle.
TEST_F(Selector, WithoutAMarkEveryDragMoves) {
  Make(1600, 1200, &kCircle, 0, false);
  Press(selector->Shape(), FromCentre(25, 0));
  MoveTo(selector->Shape(), FromCentre(25, 10));
  Release(selector->Shape(), FromCentre(25, 0));
  EXPECT_EQ(ShapeBounds(), Bounds(150, 110, 100, 100));
  EXPECT_EQ(circles.size(), 1u);
  EXPECT_TRUE(angles.empty());
}

TEST_F(Selector, RightDragResizesAboutTheCentre) {
  Make(1600, 1200, &kCircle, 0, true);
  Drag(FromCentre(0, 10), FromCentre(0, 10 - 20), mbRight);  // up: larger
  EXPECT_EQ(ShapeBounds(), Bounds(140, 90, 120, 120));
  ASSERT_EQ(circles.size(), 1u);
  EXPECT_DOUBLE_EQ(circles[0].radius, 120);
  EXPECT_DOUBLE_EQ(circles[0].centerX, 400);
  // The mark follows the rim.
  EXPECT_NEAR(selector->MarkEndX(), 200 + 60, 1.0);
  EXPECT_NEAR(selector->GetAngle(), 0, 1e-9);
}

// One long downward move would take the diameter to nothing or below: the
// circle stays a circle of radius one view pixel about the same centre.
TEST_F(Selector, RightDragFarDownKeepsAPositiveRadius) {
  for (int travel : {100, 101, 400}) {
    Make(1600, 1200, &kCircle, 0, true);
    TShape* shape = selector->Shape();
    Press(shape, FromCentre(0, -40), mbRight);
    MoveTo(shape, FromCentre(0, -40 + travel));
    Release(shape, FromCentre(0, -40 + travel), mbRight);
    EXPECT_EQ(ShapeBounds().Width(), 2) << travel;
    ASSERT_EQ(circles.size(), 1u) << travel;
    EXPECT_GE(circles[0].radius, 1.0) << travel;
    EXPECT_NEAR(circles[0].centerX, 400, 2) << travel;
    EXPECT_NEAR(circles[0].centerY, 300, 2) << travel;
    // Pressing the tiny circle and growing it again works.
    Key(selector->KeyPanel(), VK_UP, ssShift | ssCtrl);
    EXPECT_EQ(ShapeBounds().Width(), 22) << travel;
    EXPECT_TRUE(std::isfinite(selector->GetAngle()));
    TearDown();
    selector.reset();
    form = nullptr;
    circles.clear();
  }
}

TEST_F(Selector, DraggingTheMarkTurnsItAndReportsOnlyTheAngle) {
  Make(1600, 1200, &kCircle, 0, true);
  Drag(FromCentre(40, 0), FromCentre(0, -30));
  EXPECT_NEAR(selector->GetAngle(), 90, 1e-9);
  ASSERT_EQ(angles.size(), 1u);
  EXPECT_NEAR(angles[0], 90, 1e-9);
  EXPECT_TRUE(circles.empty());
  EXPECT_EQ(ShapeBounds(), Bounds(150, 100, 100, 100));
  Screenshot(form, "mark-turned");
}

// The centre gives the mark no direction: it keeps the one it had and stays
// usable.
TEST_F(Selector, MarkDraggedOntoTheCentreKeepsItsDirection) {
  Make(1600, 1200, &kCircle, 0, true);
  TShape* shape = selector->Shape();
  Press(shape, FromCentre(40, 0));
  MoveTo(shape, FromCentre(-30, -30));  // 135 degrees
  MoveTo(shape, FromCentre(0, 0));
  Release(shape, FromCentre(0, 0));
  ASSERT_EQ(angles.size(), 1u);
  EXPECT_NEAR(angles[0], 135, 1e-4);
  EXPECT_NEAR(selector->GetAngle(), 135, 1e-4);
  EXPECT_GT(MarkPixels(), 40);
  // And it can be dragged on from there.
  Press(shape, FromCentre(-25, -25));
  MoveTo(shape, FromCentre(0, 30));
  Release(shape, FromCentre(0, 30));
  EXPECT_NEAR(selector->GetAngle(), 270, 1e-4);
}

TEST_F(Selector, CursorTellsWhatAPressWouldDo) {
  Make(1600, 1200, &kCircle, 0, true);
  TShape* shape = selector->Shape();
  Hover(shape, {2, 2});
  EXPECT_EQ(shape->Cursor(), crDefault);
  Hover(shape, FromCentre(30, 0));
  EXPECT_EQ(shape->Cursor(), crHandPoint);
  Hover(shape, FromCentre(0, 30));
  EXPECT_EQ(shape->Cursor(), crSizeAll);
}

TEST_F(Selector, PanelResizeKeepsTheSourceCircleAndTheAngle) {
  Make(1600, 1200, &kCircle, 60, true);
  const double angle = selector->GetAngle();
  host->SetBounds(10, 10, 500, 300);
  Pump(10);
  EXPECT_EQ(selector->ViewWidth(), 400);
  EXPECT_EQ(selector->ViewHeight(), 300);
  EXPECT_EQ(selector->KeyPanel()->BoundsRect(), Bounds(50, 0, 400, 300));
  const SelectorCircle c = selector->GetCircle();
  EXPECT_NEAR(c.radius, 100, 4);
  EXPECT_NEAR(c.centerX, 400, 4);
  EXPECT_NEAR(c.centerY, 300, 4);
  EXPECT_NEAR(selector->GetAngle(), angle, 2.5);
  EXPECT_GT(MarkPixels(), 15);
  host->SetBounds(10, 10, 800, 600);
  Pump(10);
  EXPECT_EQ(ShapeBounds(), Bounds(150, 100, 100, 100));
  EXPECT_TRUE(circles.empty());
  EXPECT_TRUE(angles.empty());
  Screenshot(form, "resized");
}

TEST_F(Selector, SetImageAndSetCircleKeepTheRestAndStayQuiet) {
  Make(1600, 1200, &kCircle, 200, true);
  const double angle = selector->GetAngle();
  const rtest::Image other = rtest::discImage(1600, 1200, 800, 600, 500);
  selector->SetImage(other.data());
  EXPECT_EQ(ShapeBounds(), Bounds(150, 100, 100, 100));
  EXPECT_NEAR(selector->GetAngle(), angle, 1e-9);
  // The new picture is shown, with the mark over it.
  TBitmap* bitmap = selector->Image()->Picture()->Bitmap();
  EXPECT_EQ(bitmap->ScanLine(300)[3 * 400], other.at(800, 600)[0]);
  EXPECT_GT(MarkPixels(), 40);
  selector->SetCircle({400, 800, 600});
  EXPECT_EQ(ShapeBounds(), Bounds(200, 100, 400, 400));
  EXPECT_NEAR(selector->GetAngle(), angle, 0.5);
  EXPECT_TRUE(circles.empty());
  EXPECT_TRUE(angles.empty());
  Screenshot(form, "other-picture");
}

// Without a circle the control finds the one in the picture.
TEST_F(Selector, DetectsTheCircleWhenGivenNone) {
  picture = rtest::discImage(900, 600, 440, 310, 250);
  form = new TForm(nullptr);
  form->SetBounds(0, 0, 460, 320);
  host = new TPanel(form);
  host->SetParent(form);
  host->SetBounds(0, 0, 450, 300);
  selector = std::make_unique<CircleSelector_CS>(host, picture.data(), 900, 600, nullptr, 0, false);
  const SelectorCircle c = selector->GetCircle();
  EXPECT_NEAR(c.radius, 250, 6);
  EXPECT_NEAR(c.centerX, 440, 6);
  EXPECT_NEAR(c.centerY, 310, 6);
}

}  // namespace
