/*
 * These tests check the thumbnail strip that ORImageList builds over a project's pictures:
 * thumbnail sizes, selection by mouse and arrow keys with Shift and Ctrl, and drag and drop that
 * reorders both the strip and the project. They also cover the drop markers, the scroll bar,
 * sorting, removal, and turning and mirroring. The fixture loads numbered pictures into the
 * project, hosts the strip on a panel of its own form, and counts selection callbacks along with
 * the size each one reports. Table-driven tests call Reset between cases so every Make starts with
 * an empty project.
 */
#include "views/ORImageList.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/project/ORStitchingProject.h"
#include "support/Harness.h"
#include "support/case_names.h"
#include "support/project_fixture.h"

using namespace ryn::stitcher;

namespace {

// A strip of 130-pixel thumbnails over a row of small landscape pictures, on
// a form of its own, as the one-row source window builds it.
class Strip : public rtest::ProjectTest {
 protected:
  // SetImage must return 0 for every picture. The selection flag allows Ctrl and Shift selection,
  // and the drag flag allows reordering by dragging.
  void Make(const std::vector<std::string>& names, int width = 900, bool selection = true, bool drag = true) {
    for (size_t i = 0; i < names.size(); ++i)
      ASSERT_EQ(project->SetImage(names[i], Picture(rtest::Numbered("p", static_cast<long long>(i)), Shot(static_cast<int>(i))),
                                 static_cast<int>(i)),
                0);
    form = new TForm(nullptr);
    form->SetName("frmStripTest");
    form->SetBounds(0, 0, width, 200);
    host = new TPanel(form);
    host->SetParent(form);
    host->SetBounds(0, 0, width, 200);
    host->SetColor(clGray);
    strip = std::make_unique<ORImageList>(project.get(), 130, selection, drag, host, false);
    strip->OnSelectionChanged = [](void* user, const ORImageItems& selected) {
      auto* self = static_cast<Strip*>(user);
      ++self->callbacks;
      self->lastReported = selected.size();
    };
    strip->SelectionChangedUser = this;
    ASSERT_TRUE(vcltest::ShowAndWait(form));
  }
  // The strip is destroyed before the form that hosts it, and a fresh project replaces the old
  // one, so the next Make fills indices from 0 in an empty project.
  void Reset() {
    strip.reset();
    delete form;
    form = nullptr;
    project = std::make_unique<StandardORStitchingProject>();
  }
  // The strip goes first, then its form, then the project fixture's own teardown.
  void TearDown() override {
    strip.reset();
    delete form;
    rtest::ProjectTest::TearDown();
  }

  // Small pictures whose colours tell them apart in screenshots.
  rtest::Image Shot(int i) const {
    // The pictures are 24 x 16 landscape, so a 130-wide thumbnail is 130 * 16 / 24 = 86 pixels
    // high. The channels depend on the index and wrap modulo 256 through the cast.
    rtest::Image img(24, 16);
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        unsigned char* p = img.at(x, y);
        p[0] = static_cast<unsigned char>(40 * i + 4 * x);
        p[1] = static_cast<unsigned char>(200 - 30 * i);
        p[2] = static_cast<unsigned char>(8 * y + 60 * (i % 3));
      }
    return img;
  }

  TControl* Thumb(int i) const { return strip->Item(i)->Image(); }
  // Returns one character per thumbnail, 'X' if it is selected and '.' if not.
  std::string Marks() const {
    std::string s;
    for (int i = 0; i < strip->Count(); ++i) s += strip->Item(i)->IsSelected() ? 'X' : '.';
    return s;
  }
  // The first letters of the names in strip order, in the same form ProjectOrder gives for the
  // project.
  std::string StripOrder() const {
    std::string s;
    for (int i = 0; i < strip->Count(); ++i) s += strip->Item(i)->GetName().substr(0, 1);
    return s;
  }
  std::string ProjectOrder() const {
    std::string s;
    for (int i = 0; i < project->GetImageCount(); ++i) s += project->GetImageName(i).substr(0, 1);
    return s;
  }
  // Selects exactly the thumbnails at these positions with Ctrl-clicks.
  void Select(std::initializer_list<int> positions) {
    // A click on the empty view clears the selection, and each Ctrl-click then adds one thumbnail.
    vcltest::Click(strip->ViewPanel(), {2, 2});
    for (int i : positions) vcltest::Click(Thumb(i), vcltest::kCentre, mbLeft, ssCtrl);
  }
  // A point of thumbnail `to`'s picture in the coordinates of thumbnail
  // `from`'s picture.
  TPoint PointOn(int from, int to, int x) const {
    // Mouse moves are sent to the thumbnail that was pressed, so a point over another thumbnail is
    // converted through screen coordinates into the pressed one's coordinates.
    const TPoint target = Thumb(to)->ClientToScreen({x, 10});
    return Thumb(from)->ScreenToClient(target);
  }
  // The first move goes 20 pixels sideways, past the 10-pixel threshold, to start the drag. The
  // release lands on the target, and Pump lets the drop finish.
  void DragPicture(int from, int to, int x) {
    vcltest::Press(Thumb(from));
    vcltest::MoveTo(Thumb(from), {Thumb(from)->Width() / 2 + 20, 10});
    vcltest::MoveTo(Thumb(from), PointOn(from, to, x));
    vcltest::Release(Thumb(to), {x, 10});
    vcltest::Pump(20);
  }

  std::unique_ptr<StandardORStitchingProject> project = std::make_unique<StandardORStitchingProject>();
  TForm* form = nullptr;
  TPanel* host = nullptr;
  std::unique_ptr<ORImageList> strip;
  int callbacks = 0;
  size_t lastReported = 0;
};

const std::vector<std::string> kFive{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"};

// Neighbouring panels start 140 pixels apart. The strip is 5 * 140 plus the last panel's 2-pixel
// edge, which is 702.
TEST_F(Strip, ThumbnailsFitTheSquareAndFollowTheProjectOrder) {
  Make(kFive);
  EXPECT_EQ(strip->ThumbWidth(), 130);
  EXPECT_EQ(strip->ThumbHeight(), 130 * 16 / 24);
  EXPECT_EQ(StripOrder(), "abcde");
  // Neighbours overlap by their 2-pixel edge.
  EXPECT_EQ(strip->Item(1)->Panel()->Left(), 142 - 2);
  EXPECT_EQ(strip->StripPanel()->Width(), 5 * 140 + 2);
  vcltest::Screenshot(form, "five");
}

// After the Ctrl-click that deselects thumbnail 1, a Shift-click on 0 selects 0 through 1, so the
// range runs from the last clicked thumbnail. The second plain click on 2 changes nothing and
// brings no callback, so the count is 9.
TEST_F(Strip, MouseSelectionFollowsShiftAndCtrl) {
  Make(kFive);
  const TShiftState none{}, ctrl{ssCtrl}, shift{ssShift};
  const struct {
    int picture;  // -1 a press on the empty view, -2 on thumbnail 2's margin
    TShiftState keys;
    const char* marks;
  } steps[] = {
      {1, none, ".X..."},   {3, ctrl, ".X.X."},  {1, ctrl, "...X."},  {0, shift, "XX..."},
      {-2, none, "....."},  {4, none, "....X"},  {2, shift, "..XXX"}, {-1, none, "....."},
      {2, none, "..X.."},   {2, none, "..X.."},
  };
  for (const auto& step : steps) {
    if (step.picture == -1)
      vcltest::Click(strip->ViewPanel(), {strip->ViewPanel()->Width() - 3, 3});
    else if (step.picture == -2)
      vcltest::Click(strip->Item(2)->Panel(), {2, 2});
    else
      vcltest::Click(Thumb(step.picture), vcltest::kCentre, mbLeft, step.keys);
    EXPECT_EQ(Marks(), step.marks) << "after a click on " << step.picture;
  }
  // Ten clicks, one of which (the repeated one) left the selection as it was.
  EXPECT_EQ(callbacks, 9);
}

// With Ctrl held, the toggle happens on release and not on press.
TEST_F(Strip, CtrlTogglesOnReleaseAndAPressKeepsASelectionForDragging) {
  Make(kFive);
  Select({1, 3});
  vcltest::Press(Thumb(2), vcltest::kCentre, mbLeft, ssCtrl);
  EXPECT_EQ(Marks(), ".X.X.");
  vcltest::Release(Thumb(2), vcltest::kCentre, mbLeft, ssCtrl);
  EXPECT_EQ(Marks(), ".XXX.");
  // A plain press on a selected thumbnail keeps the others; the release
  // without a drag narrows to it.
  vcltest::Press(Thumb(3));
  EXPECT_EQ(Marks(), ".XXX.");
  vcltest::Release(Thumb(3));
  EXPECT_EQ(Marks(), "...X.");
}

// Without multiple selection, Ctrl and Shift are ignored. A Ctrl-click on the thumbnail that is
// already selected changes nothing, so only 3 callbacks arrive, each reporting one thumbnail.
TEST_F(Strip, WithoutMultipleSelectionEveryClickSelectsOneThumbnail) {
  Make(kFive, 900, false, false);
  vcltest::Click(Thumb(1));
  vcltest::Click(Thumb(3), vcltest::kCentre, mbLeft, ssCtrl);
  EXPECT_EQ(Marks(), "...X.");
  vcltest::Click(Thumb(0), vcltest::kCentre, mbLeft, ssShift);
  EXPECT_EQ(Marks(), "X....");
  vcltest::Click(Thumb(0), vcltest::kCentre, mbLeft, ssCtrl);
  EXPECT_EQ(Marks(), "X....");
  EXPECT_EQ(callbacks, 3);
  EXPECT_EQ(lastReported, 1u);
}

// Each key goes to the panel of the current thumbnail. A Left at thumbnail 0 leaves the selection
// on it.
TEST_F(Strip, ArrowKeysMoveAndShiftArrowsExtend) {
  Make(kFive);
  vcltest::Click(Thumb(1));
  TWinControl* focus = strip->Item(1)->Panel();
  vcltest::Key(focus, VK_RIGHT);
  EXPECT_EQ(Marks(), "..X..");
  vcltest::Key(strip->Item(2)->Panel(), VK_RIGHT, ssShift);
  EXPECT_EQ(Marks(), "..XX.");
  vcltest::Key(strip->Item(3)->Panel(), VK_LEFT);
  vcltest::Key(strip->Item(2)->Panel(), VK_LEFT);
  vcltest::Key(strip->Item(1)->Panel(), VK_LEFT);
  vcltest::Key(strip->Item(0)->Panel(), VK_LEFT);
  EXPECT_EQ(Marks(), "X....");
  EXPECT_EQ(strip->Current(), strip->Item(0));
}

// Thumbnails b, c and e are selected and dragged by c. Dropping on the left half of a puts them
// before a (bcead), on the right half of e after e (adbce), and on the left half of d before d
// (abced).
TEST_F(Strip, DraggingASelectionMovesItToTheDropPosition) {
  const struct {
    int target;
    bool rightHalf;
    const char* order;
  } cases[] = {{0, false, "bcead"}, {4, true, "adbce"}, {3, false, "abced"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.order);
    Reset();
    Make(kFive);
    Select({1, 2, 4});
    const int x = c.rightHalf ? Thumb(c.target)->Width() - 5 : 5;
    DragPicture(2, c.target, x);
    EXPECT_EQ(StripOrder(), c.order);
    EXPECT_EQ(ProjectOrder(), c.order);
    EXPECT_EQ(Marks().find('X') != std::string::npos, true);
    // After the drop, no drop marker remains and the auto-scroll timer is stopped.
    for (int i = 0; i < strip->Count(); ++i) EXPECT_EQ(strip->Item(i)->DropMarkerShown(), 0);
    EXPECT_FALSE(strip->AutoScrollTimer()->Enabled());
  }
}

// The pointer is over the right part of c, so the gap between c and d shows: c reports 2 and d
// reports 1. The release moves a after c, giving bcade.
TEST_F(Strip, DropMarkersShowTheGapUnderThePointer) {
  Make(kFive);
  Select({0});
  vcltest::Press(Thumb(0));
  vcltest::MoveTo(Thumb(0), {Thumb(0)->Width() / 2 + 20, 10});
  ASSERT_TRUE(strip->Item(0)->Panel()->Dragging());
  EXPECT_TRUE(strip->AutoScrollTimer()->Enabled());
  vcltest::MoveTo(Thumb(0), PointOn(0, 2, Thumb(2)->Width() - 5));
  std::string markers;
  for (int i = 0; i < strip->Count(); ++i) markers += std::to_string(strip->Item(i)->DropMarkerShown());
  EXPECT_EQ(markers, "00210");
  vcltest::Pump(20);
  // The gap's two markers are drawn at the panels' facing edges.
  TPanel* left = strip->Item(2)->Panel();
  TPanel* right = strip->Item(3)->Panel();
  EXPECT_EQ(vcltest::GrabBitmap(left)->Canvas()->Pixels(left->Width() - 1, left->Height() / 2), 13483175);
  EXPECT_EQ(vcltest::GrabBitmap(right)->Canvas()->Pixels(0, right->Height() / 2), 13483175);
  vcltest::Screenshot(form, "drop-markers");
  vcltest::Release(Thumb(2), {Thumb(2)->Width() - 5, 10});
  EXPECT_EQ(ProjectOrder(), "bcade");
}

// Only horizontal travel counts, and a drag needs at least 10 pixels of it: 9 pixels sideways does
// not drag even with 60 pixels down. EndDrag(false) cancels a drag that started, so the order
// stays abcde.
TEST_F(Strip, OnlySidewaysTravelOfTenPixelsStartsADrag) {
  const struct {
    int dx, dy;
    bool drags;
  } cases[] = {{9, 60, false}, {-9, -40, false}, {10, 0, true}, {-12, 3, true}};
  Make(kFive);
  for (const auto& c : cases) {
    const TPoint centre{Thumb(2)->Width() / 2, Thumb(2)->Height() / 2};
    vcltest::Press(Thumb(2), centre);
    vcltest::MoveTo(Thumb(2), {centre.X + c.dx, centre.Y + c.dy});
    EXPECT_EQ(strip->Item(2)->Panel()->Dragging(), c.drags) << c.dx << "," << c.dy;
    if (c.drags) {
      strip->Item(2)->Panel()->EndDrag(false);
    } else {
      vcltest::Release(Thumb(2), {centre.X + c.dx, centre.Y + c.dy});
    }
    vcltest::Pump(10);
    EXPECT_EQ(ProjectOrder(), "abcde");
  }
}

// The strip is 702 wide, so it fits in 900 but not in 400. When it does not fit, a 15-pixel scroll
// bar takes height from the view, and the strip stays vertically centred in what remains.
TEST_F(Strip, TheScrollBarShowsOnlyWhenTheStripIsWiderThanTheView) {
  const struct {
    int width;
    bool scrolls;
  } cases[] = {{900, false}, {400, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    Reset();
    Make(kFive, c.width);
    TPanel* outer = strip->OuterPanel();
    EXPECT_EQ(strip->ViewPanel()->Height(), outer->Height() - (c.scrolls ? 15 : 0));
    EXPECT_EQ(strip->StripPanel()->Left(), 0);
    EXPECT_EQ(strip->StripPanel()->Top(), (strip->ViewPanel()->Height() - strip->StripPanel()->Height()) / 2);
    if (c.scrolls) {
      EXPECT_EQ(strip->ScrollBar()->Max(), strip->StripPanel()->Width());
      EXPECT_EQ(strip->ScrollBar()->PageSize(), outer->Width());
      // The arrow keys bring the last thumbnail into view.
      vcltest::Click(Thumb(0));
      for (int i = 0; i < 4; ++i) vcltest::Key(strip->Item(i)->Panel(), VK_RIGHT);
      EXPECT_EQ(Marks(), "....X");
      TPanel* last = strip->Item(4)->Panel();
      // Moving right onto the last thumbnail scrolls until its right edge meets the outer panel's
      // right edge. The scroll bar position then equals the strip's negated Left.
      EXPECT_EQ(last->Left() + last->Width() + strip->StripPanel()->Left(), outer->Width());
      EXPECT_EQ(strip->ScrollBar()->Position(), -strip->StripPanel()->Left());
      vcltest::Screenshot(form, "scrolled");
    }
  }
}

// The sort ignores case, so "A.jpg" comes before "b". Sorting clears the selection without a
// callback, and a descending sort gives cbA.
TEST_F(Strip, SortingComparesNamesWithoutCase) {
  Make({"b.jpg", "A.jpg", "c.jpg"});
  vcltest::Click(Thumb(1));
  const int before = callbacks;
  strip->SortByName(true);
  EXPECT_EQ(StripOrder(), "Abc");
  EXPECT_EQ(ProjectOrder(), "Abc");
  EXPECT_EQ(Marks(), "...");
  EXPECT_EQ(callbacks, before);
  strip->SortByName(false);
  EXPECT_EQ(ProjectOrder(), "cbA");
}

TEST_F(Strip, RemovingThumbnailsRemovesTheirPicturesAndAnEmptyStripSelectsNothing) {
  Make(kFive);
  Select({1, 3});
  strip->RemoveItems(strip->GetSelectedItems());
  EXPECT_EQ(ProjectOrder(), "ace");
  EXPECT_EQ(StripOrder(), "ace");
  EXPECT_EQ(lastReported, 0u);
  // With 3 thumbnails left, index 4 wraps to thumbnail 1, and -1 selects nothing.
  strip->SelectItem(4);  // 4 modulo 3
  EXPECT_EQ(Marks(), ".X.");
  strip->SelectItem(-1);
  EXPECT_EQ(Marks(), "...");
  vcltest::Click(Thumb(0));
  strip->RemoveItems(strip->GetSelectedItems());
  strip->RemoveItems({strip->Item(0), strip->Item(1)});
  // Once every thumbnail is removed, the project is empty and there is no anchor. SelectItem and
  // an arrow key are still sent to the empty strip.
  EXPECT_EQ(project->GetImageCount(), 0);
  EXPECT_EQ(strip->Count(), 0);
  EXPECT_EQ(strip->Anchor(), nullptr);
  strip->SelectItem(3);
  vcltest::Key(strip->ViewPanel(), VK_RIGHT);
}

// A quarter turn swaps the thumbnail's width and height, the panel becomes 4 pixels taller than
// the new height, and the project's rotation reads 3. The top-left green value of the thumbnail
// must match the project's turned picture within 12.
TEST_F(Strip, TurningAndMirroringReachTheProject) {
  Make({"a.jpg", "b.jpg"});
  const int w = strip->ThumbWidth(), h = strip->ThumbHeight();
  strip->RotateQuarterTurn();
  EXPECT_EQ(strip->ThumbWidth(), h);
  EXPECT_EQ(strip->ThumbHeight(), w);
  EXPECT_EQ(strip->Item(0)->Image()->Width(), h);
  EXPECT_EQ(strip->Item(0)->Panel()->Height(), w + 4);
  EXPECT_EQ(project->GetRotation(), 3);
  // The thumbnail shows what the project now delivers, scaled.
  std::unique_ptr<unsigned char[]> turned(project->GetImageRGB(0, nullptr));
  auto shown = vcltest::GrabBitmap(strip->Item(0)->Image());
  const unsigned char* topLeft = shown->ScanLine(0);
  EXPECT_NEAR(topLeft[1], turned[1], 12);
  // FlipHorizontal toggles the project's mirroring rather than setting it.
  const bool mirrored = project->GetFlipHorizontal();
  strip->FlipHorizontal();
  EXPECT_NE(project->GetFlipHorizontal(), mirrored);
  vcltest::Screenshot(form, "turned");
}

}  // namespace
