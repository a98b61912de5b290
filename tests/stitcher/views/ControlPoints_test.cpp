// Control points and their pairs: where a point is kept, where its label
// goes, and the current list the pairs join and leave.
#include <gtest/gtest.h>

#include "views/ControlPoints.h"

using namespace ryn::stitcher;

namespace {

// Each pair joins the current pair list when it is constructed, so TearDown empties that list to
// keep one test's pairs out of the next.
class ControlPointsTest : public ::testing::Test {
 protected:
  void TearDown() override { DeleteAllPairs(); }
};

// A point shown in a 100 x 50 view and kept at twice that.
ControlPoint* Point(int x, int y) {
  // The view is 100 x 50 and the store is 200 x 100, so with the scaled flag set, (x, y) are view
  // pixels and are doubled in storage.
  auto* p = new ControlPoint(100, 50, 200, 100);
  p->SetPosition(x, y, true);
  return p;
}

TEST_F(ControlPointsTest, PositionsScaleAndStayInsideTheStoreSpace) {
  // A case names a position, whether it is given in view pixels, and where it should be kept and
  // shown.
  struct Case {
    int x, y;
    bool scaled;
    int storeX, storeY, shownX, shownY;
  } cases[] = {
      {10, 20, true, 20, 40, 10, 20},
      {33, 7, false, 33, 7, 17, 4},     // 16.5 and 3.5 round half up
      {150, 60, true, 199, 99, 100, 50},  // beyond the view: the last store pixel
      {-5, -1, true, 0, 0, 0, 0},
      {500, 500, false, 199, 99, 100, 50},
  };
  // Store positions are clamped to 0..199 and 0..99. The shown value is the stored one halved and
  // rounded half up. For example, 33 becomes 16.5 and then 17, and a clamped 199 becomes 99.5 and
  // then 100, one past the last view column.
  for (const Case& c : cases) {
    ControlPoint p(100, 50, 200, 100);
    p.SetPosition(c.x, c.y, c.scaled);
    EXPECT_EQ(p.GetX(false), c.storeX) << c.x;
    EXPECT_EQ(p.GetY(false), c.storeY) << c.y;
    EXPECT_EQ(p.GetX(true), c.shownX) << c.x;
    EXPECT_EQ(p.GetY(true), c.shownY) << c.y;
  }
}

// The square label sits 4 pixels from the point, to the right and below it. If it would cross the
// right or bottom edge it moves to the left or above instead. A point at x 95 in a 100-wide view
// therefore gets Right 91.
TEST_F(ControlPointsTest, LabelTurnsAwayFromTheEdgesItWouldCross) {
  TBitmap bitmap(100, 50, pf24bit);
  struct Case {
    int x, y;
    bool left, up;
  } cases[] = {{10, 10, false, false}, {95, 10, true, false}, {10, 45, false, true}, {95, 45, true, true}};
  for (const Case& c : cases) {
    ControlPoint p(100, 50, 200, 100);
    // Before any Draw the label rectangle is empty, so no point hits it.
    EXPECT_FALSE(p.HitLabel(0, 0));  // nothing drawn yet
    p.SetPosition(c.x, c.y, true);
    p.Draw(0, 0, 100, 50, 7, bitmap.Canvas(), false, false);
    const TRect r = p.Label();
    EXPECT_EQ(r.Right - r.Left, r.Bottom - r.Top);
    if (c.left) EXPECT_EQ(r.Right, c.x - 4) << c.x;
    else EXPECT_EQ(r.Left, c.x + 4) << c.x;
    if (c.up) EXPECT_EQ(r.Bottom, c.y - 4) << c.y;
    else EXPECT_EQ(r.Top, c.y + 4) << c.y;
    // A hit includes Left and Top but not Right and Bottom.
    EXPECT_TRUE(p.HitLabel(r.Left, r.Top));
    EXPECT_FALSE(p.HitLabel(r.Right, r.Bottom));
  }
}

// At (30, 30) the cross covers rows 30 and 31 and columns 30 and 31. Its arms run from 27 to 34,
// so 26 and 35 stay black, and (29, 27) lies outside the vertical arm.
TEST_F(ControlPointsTest, CrossIsTwoPixelsThickInTheCrossColour) {
  TBitmap bitmap(60, 60, pf24bit);
  bitmap.Canvas()->Brush()->SetColor(clBlack);
  bitmap.Canvas()->FillRect({0, 0, 60, 60});
  ControlPoint p(60, 60, 120, 120);
  p.SetPosition(30, 30, true);
  p.Draw(0, 0, 60, 60, 1, bitmap.Canvas(), false, false);
  TCanvas* c = bitmap.Canvas();
  for (TPoint on : {TPoint{27, 30}, TPoint{34, 31}, TPoint{30, 27}, TPoint{31, 34}, TPoint{30, 30}, TPoint{31, 31}})
    EXPECT_EQ(c->Pixels(on.X, on.Y), ControlPointCrossColor) << on.X << "," << on.Y;
  for (TPoint off : {TPoint{26, 30}, TPoint{35, 30}, TPoint{30, 26}, TPoint{29, 27}})
    EXPECT_EQ(c->Pixels(off.X, off.Y), clBlack) << off.X << "," << off.Y;
}

// A new pair becomes the selected one, and completing a pair with SetRight selects it.
// FirstIncompletePair returns the earliest pair that has no right point.
TEST_F(ControlPointsTest, PairsJoinTheListSelectOneAndRenumberOnDeletion) {
  EXPECT_EQ(PairCount(), 0);
  auto* first = new ControlPointsPair(Point(10, 10));
  EXPECT_TRUE(first->IsSelected());
  EXPECT_EQ(FirstIncompletePair(), first);
  first->SetRight(Point(20, 20));
  auto* second = new ControlPointsPair(Point(30, 10));
  auto* third = new ControlPointsPair(Point(50, 10));
  EXPECT_EQ(PairCount(), 3);
  EXPECT_FALSE(first->IsSelected());
  EXPECT_EQ(SelectedPair(), third);
  EXPECT_EQ(FirstIncompletePair(), second);
  second->SetRight(Point(1, 1));
  EXPECT_EQ(SelectedPair(), second);

  // Deleting a pair takes it out of the list, and the indices of the pairs after it drop by one.
  delete first;
  EXPECT_EQ(PairCount(), 2);
  EXPECT_EQ(PairIndex(second), 0);  // shown as number 1 now
  EXPECT_EQ(PairAt(1), third);
  EXPECT_EQ(PairAt(2), nullptr);

  delete second;
  delete third;
  EXPECT_EQ(PairCount(), 0);
  EXPECT_EQ(DetachPairList(), nullptr);  // the last pair took the list with it
}

// Pair b is drawn almost over pair a, so both labels overlap. The search returns the later pair,
// and its last argument picks which side's point to test.
TEST_F(ControlPointsTest, LabelSearchPrefersTheLastPairAndLooksAtOneSide) {
  TBitmap bitmap(100, 50, pf24bit);
  auto* a = new ControlPointsPair(Point(20, 20));
  auto* b = new ControlPointsPair(Point(21, 20));
  a->Draw(0, 0, 100, 50, 1, bitmap.Canvas(), 0, false);
  b->Draw(0, 0, 100, 50, 2, bitmap.Canvas(), 0, false);
  const TRect r = b->GetPoint(0)->Label();
  EXPECT_EQ(PairAtLabel(r.Left + 1, r.Top + 1, 0), b);
  EXPECT_EQ(PairAtLabel(r.Left + 1, r.Top + 1, 1), nullptr);  // no right points
  EXPECT_FALSE(a->HitLabel(r.Left + 1, r.Top + 1, 1));
}

// DetachPairList hands over the current list and leaves an empty one in its place. AttachPairList
// brings a detached list back, and DeletePairList removes only the list it is given.
TEST_F(ControlPointsTest, DetachedListsKeepTheirPairsApart) {
  new ControlPointsPair(Point(1, 1));
  new ControlPointsPair(Point(2, 2));
  PairList* step1 = DetachPairList();
  ASSERT_NE(step1, nullptr);
  EXPECT_EQ(PairCount(), 0);
  new ControlPointsPair(Point(3, 3));
  EXPECT_EQ(PairCount(), 1);
  PairList* step2 = DetachPairList();
  AttachPairList(step1);
  EXPECT_EQ(PairCount(), 2);
  DeletePairList(step2);  // leaves the current list alone
  EXPECT_EQ(PairCount(), 2);
  DeleteAllPairs();
  EXPECT_EQ(PairCount(), 0);
}

}  // namespace
