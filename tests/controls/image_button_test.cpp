/*
 * Tests for TImageButtonRyn, a button whose picture is cut from a strip of four equal parts, one
 * each for normal, highlight, pressed and disabled. The plain tests check how parts are sized and
 * cut, that SetStateImage keeps its own copy, and that a key colour lets the background show
 * through. The ButtonOnForm fixture puts an autosized button on a shown form and records every
 * mouse event the button reports, in order. Tests then drive Hover, Press, Release and Leave and
 * compare the state, the colour Shown reads and the whole event list.
 */
#include <gtest/gtest.h>

#include "controls/ImageButtonRyn.h"
#include "control_fixtures.h"

using namespace vcltest;

namespace {

// Each part gets a colour no other part uses, so the colour shown tells which part was cut;
// BSSelected has no part of its own and is expected to show kPressed.
constexpr TColor kNormal = clRed;
constexpr TColor kHighlight = clLime;
constexpr TColor kPressed = clBlue;
constexpr TColor kDisabled = clYellow;

// The colour the button's picture shows, checked at both ends of its width so
// that a part cut at the wrong offset shows up.
TColor Shown(TImageButtonRyn* b) {
  TBitmap* pic = b->Picture()->Bitmap();
  const TColor left = pic->Canvas()->Pixels(0, 0);
  const TColor right = pic->Canvas()->Pixels(pic->Width() - 1, pic->Height() - 1);
  // -2 equals none of the four part colours, so a picture that mixes two parts fails the
  // comparison instead of matching one of them.
  return left == right ? left : -2;
}

// A button with a 10 x 8 part strip on a shown form.
struct ButtonOnForm : ::testing::Test {
  TForm* form = nullptr;
  TImageButtonRyn* button = nullptr;
  // Filled by the handlers set in SetUp and compared whole, so both the order of events and the
  // absence of enter and leave are checked.
  std::vector<String> events;

  void SetUp() override {
    form = ctest::NewForm("frmButtons", Bounds(100, 80, 200, 120));
    button = new TImageButtonRyn(form);
    button->SetName("ButtonNext");
    button->SetParent(form);
    // The zero size is replaced by autosize once the strip is set, giving 10 x 8.
    button->SetBounds(20, 20, 0, 0);
    button->SetAutoSize(true);
    auto strip = ctest::ColourStrip({kNormal, kHighlight, kPressed, kDisabled}, 10, 8);
    // The strip is freed when SetUp returns, so the test relies on the button keeping a copy of
    // it.
    button->SetStateImage(strip.get());
    button->OnClick = [this](TObject*) { events.push_back("click"); };
    button->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) { events.push_back("down"); };
    button->OnMouseUp = [this](TObject*, TMouseButton, TShiftState, int, int) { events.push_back("up"); };
    button->OnMouseEnter = [this](TObject*) { events.push_back("enter"); };
    button->OnMouseLeave = [this](TObject*) { events.push_back("leave"); };
    form->AfterConstruction();
    ASSERT_TRUE(ShowAndWait(form));
  }
};

}  // namespace

TEST(ImageButton, StartsNormalWithAnEmptyStripOfItsOwn) {
  // No owner or parent, so only the state and picture logic runs, with no mouse input.
  TImageButtonRyn b(nullptr);
  EXPECT_EQ(b.GetState(), BSNormal);
  ASSERT_NE(b.GetStateImage(), nullptr);
  EXPECT_TRUE(b.GetStateImage()->Empty());
  EXPECT_EQ(b.Picture()->Bitmap()->PixelFormat(), pf24bit);
}

TEST(ImageButton, PartsAreAQuarterOfTheStripWideAndTheLeftoverColumnsNeverShow) {
  // 4 x 10 + 3 columns: parts are 10 wide, at 0, 10, 20 and 30.
  for (int extra : {0, 1, 2, 3}) {
    SCOPED_TRACE(extra);
    TImageButtonRyn b(nullptr);
    b.SetAutoSize(true);
    // The test expects the part width to be the strip width divided by four, rounded down: with
    // extra = 3 the strip is 43 wide, 43 / 4 gives 10, and columns 40 to 42 belong to no part.
    auto strip = ctest::ColourStrip({kNormal, kHighlight, kPressed, kDisabled}, 10, 8, extra);
    b.SetStateImage(strip.get());
    EXPECT_EQ(b.Picture()->Width(), 10);
    EXPECT_EQ(b.Picture()->Height(), 8);
    EXPECT_EQ(b.Width(), 10);
    EXPECT_EQ(b.Height(), 8);
    // BSDisabled is the only case expected to clear Enabled, and the closing BSNormal checks that
    // leaving it sets Enabled back.
    const struct {
      TButtonStateRyn state;
      TColor shown;
      bool enabled;
    } cases[] = {
        {BSNormal, kNormal, true},     {BSHighlight, kHighlight, true}, {BSPressed, kPressed, true},
        {BSSelected, kPressed, true},  {BSDisabled, kDisabled, false},  {BSNormal, kNormal, true},
    };
    for (const auto& c : cases) {
      b.SetState(c.state);
      EXPECT_EQ(b.GetState(), c.state);
      EXPECT_EQ(Shown(&b), c.shown) << "state " << int(c.state);
      EXPECT_EQ(b.Enabled(), c.enabled) << "state " << int(c.state);
    }
  }
}

TEST(ImageButton, TheStripIsACopyAndNullOrEmptyGivesAnEmptyPicture) {
  TImageButtonRyn b(nullptr);
  b.SetAutoSize(true);
  auto strip = ctest::ColourStrip({kNormal, kHighlight, kPressed, kDisabled}, 6, 5);
  b.SetStateImage(strip.get());
  // Painting the caller's bitmap afterwards must not reach the strip the button holds, which still
  // reads kNormal.
  strip->Canvas()->SetPixels(0, 0, clBlack);  // the caller's bitmap is its own
  EXPECT_NE(b.GetStateImage(), strip.get());
  EXPECT_EQ(b.GetStateImage()->Canvas()->Pixels(0, 0), kNormal);

  // Null clears both the stored strip and the picture, and autosize shrinks the button to 0 x 0.
  b.SetStateImage(nullptr);
  EXPECT_TRUE(b.GetStateImage()->Empty());
  EXPECT_TRUE(b.Picture()->Bitmap()->Empty());
  EXPECT_EQ(b.Width(), 0);
  EXPECT_EQ(b.Height(), 0);

  b.SetStateImage(strip.get());
  EXPECT_EQ(b.Width(), 6);
  // An empty bitmap is expected to behave like null.
  TBitmap empty;
  b.SetStateImage(&empty);
  EXPECT_EQ(b.Width(), 0);
  EXPECT_EQ(b.Height(), 0);
}

TEST(ImageButton, AStripChangedInPlaceShowsAfterItIsAppliedAgain) {
  // What a frame does when it is loaded: the button's own strip handed back to it.
  TImageButtonRyn b(nullptr);
  b.GetStateImage()->SetPixelFormat(pf24bit);
  b.GetStateImage()->SetSize(16, 4);
  b.GetStateImage()->Canvas()->Brush()->SetColor(clTeal);
  b.GetStateImage()->Canvas()->FillRect(Rect(0, 0, 16, 4));
  EXPECT_TRUE(b.Picture()->Bitmap()->Empty());
  // Handing the button its own strip must re-cut the picture even though the pointer is unchanged:
  // 16 / 4 gives a 4-wide part, all teal.
  b.SetStateImage(b.GetStateImage());
  EXPECT_EQ(b.Picture()->Width(), 4);
  EXPECT_EQ(Shown(&b), clTeal);
}

TEST_F(ButtonOnForm, TheMouseMovesItThroughHighlightAndPressed) {
  // The cursor is checked before and after hovering: crDefault first, crHandPoint once the pointer
  // is over the button.
  EXPECT_EQ(button->Cursor(), crDefault);
  Hover(button);
  EXPECT_EQ(button->GetState(), BSHighlight);
  EXPECT_EQ(Shown(button), kHighlight);
  EXPECT_EQ(button->Cursor(), crHandPoint);
  Press(button);
  EXPECT_EQ(button->GetState(), BSPressed);
  EXPECT_EQ(Shown(button), kPressed);
  // OnClick is reported between down and up, so a click handler runs before OnMouseUp does.
  Release(button);
  EXPECT_EQ(button->GetState(), BSHighlight);
  Leave(button);
  EXPECT_EQ(button->GetState(), BSNormal);
  EXPECT_EQ(Shown(button), kNormal);
  // Enter and leave are the button's own business.
  EXPECT_EQ(events, (std::vector<String>{"down", "click", "up"}));
}

TEST_F(ButtonOnForm, DraggingOutAndBackInWhilePressed) {
  Hover(button);
  Press(button);
  MoveTo(button, {40, 30});  // off the button, button still held
  EXPECT_EQ(button->GetState(), BSNormal);
  // Moving back in while still held gives highlight, not pressed.
  MoveTo(button, {5, 4});
  EXPECT_EQ(button->GetState(), BSHighlight);
  Release(button, {5, 4});
  // The release finds it highlighted, not pressed, so it drops to normal.
  EXPECT_EQ(button->GetState(), BSNormal);
  // The release over the button still reports a click, even though the state it found was
  // highlight.
  EXPECT_EQ(events, (std::vector<String>{"down", "click", "up"}));
}

TEST_F(ButtonOnForm, AWindowClosedByItsButtonShowsItPlainWhenItOpensAgain) {
  // Closed by the click, as a close cross or an OK button closes its window,
  // and closed while merely pointed at.
  const struct {
    const char* what;
    std::function<void()> act;
  } cases[] = {
      {"click", [this] {
         // This handler stays set for the next case as well, but that case never clicks.
         button->OnClick = [this](TObject*) { form->Hide(); };
         Click(button);
       }},
      {"hover", [this] {
         Hover(button);
         form->Hide();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.act();
    EXPECT_FALSE(form->Visible());
    // Showing the window again must bring the button back to normal, whatever state it was in when
    // the window was hidden.
    ASSERT_TRUE(ShowAndWait(form));
    EXPECT_EQ(button->GetState(), BSNormal);
    EXPECT_EQ(Shown(button), kNormal);
    // The pointer coming back highlights it as before.
    Leave(button);
    Hover(button);
    EXPECT_EQ(button->GetState(), BSHighlight);
    Leave(button);
  }
}

TEST_F(ButtonOnForm, ASelectedButtonIgnoresTheMouseButStillReportsClicks) {
  // Set by code, so the mouse tests below start from a selected button.
  button->SetState(BSSelected);
  Hover(button);
  EXPECT_EQ(button->GetState(), BSSelected);
  Press(button);
  EXPECT_EQ(button->GetState(), BSSelected);
  EXPECT_EQ(Shown(button), kPressed);
  Release(button);
  EXPECT_EQ(button->GetState(), BSSelected);
  Leave(button);
  EXPECT_EQ(button->GetState(), BSSelected);
  // Only the click reaches the handlers: a selected button reports no down or up.
  EXPECT_EQ(events, (std::vector<String>{"click"}));
  EXPECT_EQ(button->Cursor(), crHandPoint);
}

TEST_F(ButtonOnForm, WhatTheClickHandlerSetsOutlastsTheRelease) {
  const struct {
    const char* what;
    std::function<void()> handler;
    TButtonStateRyn after;
  } cases[] = {
      {"nothing", [] {}, BSHighlight},
      {"selects", [this] { button->SetState(BSSelected); }, BSSelected},
      {"disables", [this] { button->SetState(BSDisabled); }, BSDisabled},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Reset at the start of each case, because the cases before leave the button selected or
    // disabled.
    button->SetState(BSNormal);
    // c is captured by reference and lives for the whole iteration; the handler is replaced on
    // each pass.
    button->OnClick = [&](TObject*) { c.handler(); };
    Click(button);
    EXPECT_EQ(button->GetState(), c.after);
    // Moves the pointer off so the next case starts with it outside the button.
    Leave(button);
  }
}

TEST_F(ButtonOnForm, ADisabledButtonHearsNothingUntilEnabledAgain) {
  button->SetState(BSDisabled);
  EXPECT_FALSE(button->Enabled());
  Click(button);
  EXPECT_EQ(button->GetState(), BSDisabled);
  EXPECT_EQ(Shown(button), kDisabled);
  EXPECT_TRUE(events.empty());
  Leave(button);
  // Setting normal again is what turns Enabled back on.
  button->SetState(BSNormal);
  EXPECT_TRUE(button->Enabled());
  EXPECT_EQ(Shown(button), kNormal);
  Click(button);
  EXPECT_EQ(events, (std::vector<String>{"down", "click", "up"}));
}

TEST_F(ButtonOnForm, HighlightedByCodeItShowsPressedWhenTheMouseEnters) {
  // The test expects a mouse entering a button that code has already set to BSHighlight to move it
  // on to BSPressed.
  button->SetState(BSHighlight);
  Hover(button);
  EXPECT_EQ(button->GetState(), BSPressed);
}

TEST(ImageButton, AKeyColouredStripShowsWhatLiesBehindTheButton) {
  TForm* form = ctest::NewForm("frmKeyed", Bounds(100, 80, 200, 120));
  auto* back = new TPanel(form);
  back->SetParent(form);
  back->SetBevelOuter(bvNone);
  back->SetBounds(0, 0, 200, 120);
  back->SetColor(clNavy);
  auto* button = new TImageButtonRyn(form);
  button->SetParent(back);
  button->SetAutoSize(true);
  button->SetBounds(10, 10, 0, 0);
  // Each part: its colour on the left half, the key colour on the right.
  auto strip = ctest::ColourStrip({kNormal, kHighlight, kPressed, kDisabled}, 10, 8);
  strip->Canvas()->Brush()->SetColor(clAqua);
  // Fills the right half of each 10-wide part: x from k * 10 + 5, 5 pixels wide.
  for (int k = 0; k < 4; ++k) strip->Canvas()->FillRect(Bounds(k * 10 + 5, 0, 5, 8));
  button->SetStateImage(strip.get());
  // Set on the cut picture after SetStateImage; switching to BSDisabled below must still leave the
  // key colour working.
  button->Picture()->Bitmap()->SetTransparentColor(clAqua);
  button->SetTransparent(true);
  form->AfterConstruction();
  ASSERT_TRUE(ShowAndWait(form));
  for (TButtonStateRyn state : {BSNormal, BSDisabled}) {
    button->SetState(state);
    const QImage shot = Grab(form);
    // With the panel at the form's origin and the button at (10, 10), point (12, 12) falls 2
    // pixels into the part's coloured half and (17, 12) falls 7 pixels in, inside the keyed half,
    // where the navy panel must show.
    EXPECT_EQ(QColorToColor(shot.pixelColor(12, 12)), state == BSNormal ? kNormal : kDisabled);
    EXPECT_EQ(QColorToColor(shot.pixelColor(17, 12)), clNavy);
  }
}

TEST_F(ButtonOnForm, DrawsItsPartOnTheWindow) {
  Hover(button);
  const QImage shot = Grab(form);
  // The button covers x 20 to 29 and y 20 to 27, so (29, 27) is its last pixel and (30, 20) lies
  // just past its right edge.
  EXPECT_EQ(QColorToColor(shot.pixelColor(20, 20)), kHighlight);
  EXPECT_EQ(QColorToColor(shot.pixelColor(29, 27)), kHighlight);
  EXPECT_NE(QColorToColor(shot.pixelColor(30, 20)), kHighlight);
}
