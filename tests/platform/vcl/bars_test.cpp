// Track bars, scroll bars and progress bars driven through the mouse and keys.
#include <gtest/gtest.h>

#include <QApplication>

#include "shown_form.h"

using namespace vcltest;

namespace {

TPoint Centre(const TRect& r) { return {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2}; }

TTrackBar* Slider(TForm* f) {
  auto* bar = Place<TTrackBar>(f, "TrackBarContrast", Bounds(20, 20, 300, 45));
  bar->SetMax(100);
  bar->SetFrequency(10);
  return bar;
}

TColor PixelAt(TControl* c, TPoint p) { return QColorToColor(Grab(c).pixelColor(p.X, p.Y)); }

}  // namespace

TEST(TrackBar, DraggingTheThumbMovesThePositionAndFiresItsEvents) {
  TForm* f = ShownForm();
  TTrackBar* bar = Slider(f);
  bar->SetPosition(70);
  const TPoint at70 = Centre(bar->ThumbRect());
  bar->SetPosition(0);

  std::vector<int> changes;
  int seenOnMouseUp = -1;
  bar->OnChange = [&](TObject*) { changes.push_back(bar->Position()); };
  bar->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { seenOnMouseUp = bar->Position(); };

  const TPoint thumb = Centre(bar->ThumbRect());
  Press(bar, thumb);
  MoveTo(bar, {(thumb.X + at70.X) / 2, thumb.Y});
  MoveTo(bar, at70);
  Release(bar, at70);
  EXPECT_EQ(bar->Position(), 70);
  ASSERT_GE(changes.size(), 2u);  // it followed the drag, not only the release
  EXPECT_EQ(changes.back(), 70);
  EXPECT_EQ(seenOnMouseUp, 70);  // a handler of the release reads the new position

  // Past either end the thumb stops there.
  for (auto [to, expected] : {std::pair{bar->Width() + 50, 100}, std::pair{-50, 0}}) {
    const TPoint from = Centre(bar->ThumbRect());
    Press(bar, from);
    MoveTo(bar, {to, from.Y});
    Release(bar, {to, from.Y});
    EXPECT_EQ(bar->Position(), expected) << to;
  }
}

TEST(TrackBar, KeysAndPressesBesideTheThumbStep) {
  TForm* f = ShownForm();
  TTrackBar* bar = Slider(f);
  bar->SetPosition(50);
  bar->SetPageSize(10);
  int seenOnKeyUp = -1;
  bar->OnKeyUp = [&](TObject*, WORD& key, TShiftState) {
    if (key == VK_LEFT || key == VK_RIGHT) seenOnKeyUp = bar->Position();
  };
  bar->SetFocus();
  Key(bar, VK_RIGHT);
  EXPECT_EQ(bar->Position(), 51);
  EXPECT_EQ(seenOnKeyUp, 51);
  Key(bar, VK_LEFT);
  Key(bar, VK_LEFT);
  EXPECT_EQ(seenOnKeyUp, 49);
  Key(bar, VK_NEXT);
  EXPECT_EQ(bar->Position(), 59);
  Key(bar, VK_END);
  EXPECT_EQ(bar->Position(), 100);
  Key(bar, VK_HOME);
  EXPECT_EQ(bar->Position(), 0);

  // A click beside the thumb moves a page toward it.
  const TRect thumb = bar->ThumbRect();
  Click(bar, {thumb.Right + 60, Centre(thumb).Y});
  EXPECT_EQ(bar->Position(), 10);
}

TEST(TrackBar, PositionStaysInItsRangeAndEveryChangeIsTold) {
  TForm* f = ShownForm();
  auto* bar = Place<TTrackBar>(f, "TrackBarJPEGQuality", Bounds(0, 0, 200, 45));
  std::vector<int> changes;
  bar->OnChange = [&](TObject*) { changes.push_back(bar->Position()); };
  bar->SetMin(50);  // drags the position along
  bar->SetMax(100);
  bar->SetPosition(95);
  bar->SetPosition(95);  // no change, no event
  bar->SetPosition(130);
  bar->SetMax(80);
  bar->SetPosition(-5);
  EXPECT_EQ(changes, (std::vector<int>{50, 95, 100, 80, 50}));
}

TEST(ScrollBar, ArrowsTrackAndThumbMoveThePositionUpToTheLastPage) {
  TForm* f = ShownForm();
  auto* bar = Place<TScrollBar>(f, "ScrollBar", Bounds(10, 200, 300, 15));
  bar->SetMax(200);
  bar->SetPageSize(50);
  bar->SetLargeChange(50);
  std::vector<int> changes;
  bar->OnChange = [&](TObject*) { changes.push_back(bar->Position()); };

  Click(bar, Centre(bar->PartRect(sbpArrowRightBottom)));
  EXPECT_EQ(bar->Position(), 1);
  Click(bar, Centre(bar->PartRect(sbpTrackRightBottom)));
  EXPECT_EQ(bar->Position(), 51);
  Click(bar, Centre(bar->PartRect(sbpArrowLeftTop)));
  EXPECT_EQ(bar->Position(), 50);

  // The thumb drags no further than the last page: 200 - 50 + 1.
  const TPoint thumb = Centre(bar->PartRect(sbpThumb));
  Press(bar, thumb);
  MoveTo(bar, {thumb.X + 250, thumb.Y + 30});
  Release(bar, {thumb.X + 250, thumb.Y + 30});
  EXPECT_EQ(bar->Position(), 151);
  EXPECT_EQ(bar->PartRect(sbpThumb).Right, bar->PartRect(sbpArrowRightBottom).Left);

  // Code may go to the very end; a step back from there lands on the last page.
  bar->SetPosition(200);
  EXPECT_EQ(bar->Position(), 200);
  Click(bar, Centre(bar->PartRect(sbpArrowLeftTop)));
  EXPECT_EQ(bar->Position(), 151);
  EXPECT_EQ(changes.back(), 151);

  // Held down on the track, it keeps paging until the thumb reaches the pointer.
  bar->SetPosition(0);
  const TRect arrowRight = bar->PartRect(sbpArrowRightBottom);
  Press(bar, {arrowRight.Left - 1, 7});
  EXPECT_TRUE(WaitUntil([&] { return bar->Position() == 151; }, 5000)) << bar->Position();
  Release(bar, {arrowRight.Left - 1, 7});
  Press(bar, Centre(bar->PartRect(sbpArrowLeftTop)));
  EXPECT_TRUE(WaitUntil([&] { return bar->Position() <= 146; }, 5000)) << bar->Position();
  Release(bar, Centre(bar->PartRect(sbpArrowLeftTop)));
  const int stopped = bar->Position();
  Pump(200);
  EXPECT_EQ(bar->Position(), stopped);
}

TEST(ScrollBar, ThumbShowsThePageShareAndVanishesWhenAllFits) {
  TForm* f = ShownForm();
  auto* bar = Place<TScrollBar>(f, "ScrollBar", Bounds(10, 200, 330, 15));  // 300-pixel track
  struct Case {
    int max, page, position;
    TRect thumb;
  } cases[] = {
      {99, 50, 0, Bounds(15, 0, 150, 15)},     // half the range shows: half the track
      {99, 50, 50, Bounds(165, 0, 150, 15)},   // the last page puts it at the end
      {99, 25, 38, Bounds(129, 0, 75, 15)},    // 38 of 75 steps along 225 free pixels
      {99, 0, 99, Bounds(300, 0, 15, 15)},     // no page: a square thumb
      {99, 100, 0, TRect()},                   // everything fits: no thumb
      {0, 0, 0, TRect()},                      // an empty range: no thumb
  };
  for (const Case& c : cases) {
    bar->SetPageSize(c.page);
    bar->SetParams(c.position, 0, c.max);
    EXPECT_EQ(bar->PartRect(sbpThumb), c.thumb) << c.max << " " << c.page << " " << c.position;
    if (c.thumb.IsEmpty()) {
      EXPECT_EQ(bar->PartRect(sbpTrackLeftTop), Bounds(15, 0, 300, 15));
      EXPECT_TRUE(bar->PartRect(sbpTrackRightBottom).IsEmpty());
    }
  }
  bar->SetParams(0, 0, 99);
  bar->SetEnabled(false);
  EXPECT_TRUE(bar->PartRect(sbpThumb).IsEmpty());
}

TEST(ScrollBar, OwnerDrawnPartsReplaceTheDefaultLook) {
  TForm* f = ShownForm();
  auto* bar = Place<TScrollBar>(f, "ScrollBar", Bounds(10, 200, 300, 15));
  bar->SetColor(TColor(5718065));
  bar->SetParams(100, 0, 300);
  bar->SetPageSize(100);
  std::vector<int> drawn;
  bar->OnDrawPart = [&](TObject*, TCanvas* canvas, const TRect& r, TScrollBarPart part, bool, bool, bool,
                        bool& defaultDraw) {
    drawn.push_back(part);
    EXPECT_EQ(r, bar->PartRect(part));
    if (part == sbpTrackLeftTop || part == sbpTrackRightBottom) {
      canvas->Brush()->SetColor(TColor(8810588));
      canvas->FillRect(r);
      defaultDraw = false;
    }
  };
  const TPoint trackBefore = Centre(bar->PartRect(sbpTrackLeftTop));
  const TPoint trackAfter = Centre(bar->PartRect(sbpTrackRightBottom));
  const TPoint thumb = Centre(bar->PartRect(sbpThumb));

  // Without OwnerDraw the handler is not asked.
  Grab(bar);
  EXPECT_TRUE(drawn.empty());
  EXPECT_NE(PixelAt(bar, trackBefore), TColor(8810588));

  bar->SetOwnerDraw(true);
  const QImage shot = Grab(bar);
  std::sort(drawn.begin(), drawn.end());
  EXPECT_EQ(drawn, (std::vector<int>{1, 2, 3, 6, 7}));
  EXPECT_EQ(QColorToColor(shot.pixelColor(trackBefore.X, trackBefore.Y)), TColor(8810588));
  EXPECT_EQ(QColorToColor(shot.pixelColor(trackAfter.X, trackAfter.Y)), TColor(8810588));
  EXPECT_EQ(QColorToColor(shot.pixelColor(thumb.X, thumb.Y)), TColor(5718065));
}

TEST(ProgressBar, ShowsItsPercentageAndFillsItsShare) {
  TForm* f = ShownForm();
  auto* bar = Place<TProgressBar>(f, "ProgressBar", Bounds(10, 10, 202, 40));  // 200 pixels inside the frame
  bar->SetColor(clWhite);
  bar->SetBarColor(TColor(4233727));
  bar->SetShowPercent(true);
  EXPECT_EQ(bar->Caption(), "0%");
  struct Case {
    int min, max, position;
    String caption;
    int filled;
  } cases[] = {
      {0, 100, 16, "16%", 32}, {0, 100, 100, "100%", 200}, {0, 3, 1, "33%", 66},
      {0, 3, 2, "66%", 133},   {50, 100, 75, "50%", 100},  {0, 100, 0, "0%", 0},
  };
  for (const Case& c : cases) {
    bar->SetMin(c.min);
    bar->SetMax(c.max);
    bar->SetPosition(c.position);
    EXPECT_EQ(bar->Caption(), c.caption) << c.position << " of " << c.min << ".." << c.max;
    EXPECT_EQ(bar->FilledRect().Width(), c.filled) << c.caption;
    // The top rows lie clear of the caption.
    const QImage shot = Grab(bar);
    if (c.filled > 0) {
      EXPECT_EQ(QColorToColor(shot.pixelColor(c.filled, 3)), TColor(4233727)) << c.caption;
    }
    if (c.filled < 200) {
      EXPECT_EQ(QColorToColor(shot.pixelColor(c.filled + 1, 3)), clWhite) << c.caption;
    }
  }

  // Without ShowPercent the caption is the window's to set, as any text.
  bar->SetShowPercent(false);
  bar->SetCaption("Loading");
  bar->SetPosition(10);
  EXPECT_EQ(bar->Caption(), "Loading");
}
