/*
 * Tests for several smaller controls: TKeyPanel taking the arrow keys, TUPanel choosing how it
 * paints from a refresher number, TMImgButton showing one whole bitmap per state, TBotonImagen's
 * defaults and caption fitting, and TTrackBarMouse reporting its new position in OnMouseUp.
 * ShownForm runs a build callback that adds controls to a new form, then shows the form. Solid
 * makes single-colour 24-bit bitmaps to feed the controls. TUPanel's paint routines live in a
 * static registry, so that test unregisters what it registered.
 */
#include <gtest/gtest.h>

#include "controls/BotonImagen.h"
#include "controls/KeyPanel.h"
#include "controls/MImgButton.h"
#include "controls/TrackBarMouse.h"
#include "controls/UPanel.h"
#include "control_fixtures.h"

using namespace vcltest;

namespace {

// Uses EXPECT, not ASSERT, because gtest's ASSERT macros can only be used in functions returning
// void.
TForm* ShownForm(const std::function<void(TForm*)>& build) {
  TForm* form = ctest::NewForm("frmSmall", Bounds(100, 80, 300, 200));
  build(form);
  form->AfterConstruction();
  // The build callback has already run, so every control exists before the form is shown.
  EXPECT_TRUE(ShowAndWait(form));
  return form;
}

// Callers pass .get() of the returned temporary to setters; the bitmap is freed at the end of that
// statement, so the tests rely on each setter keeping its own copy.
std::unique_ptr<TBitmap> Solid(int w, int h, TColor colour) {
  auto b = std::make_unique<TBitmap>(w, h, pf24bit);
  b->Canvas()->Brush()->SetColor(colour);
  b->Canvas()->FillRect(Rect(0, 0, w, h));
  return b;
}

}  // namespace

TEST(KeyPanel, AFocusedKeyPanelGetsTheArrowKeysAndKeepsTheFocus) {
  TKeyPanel* panel = nullptr;
  TEdit* edit = nullptr;
  std::vector<WORD> down;
  std::vector<WORD> up;
  ShownForm([&](TForm* f) {
    edit = new TEdit(f);
    edit->SetParent(f);
    edit->SetBounds(10, 10, 100, 24);
    // The edit is a tab stop the focus could move to, so the final checks show that the arrow keys
    // did not take the focus away from the panel.
    edit->SetTabStop(true);
    panel = new TKeyPanel(f);
    panel->SetParent(f);
    panel->SetBounds(10, 50, 200, 100);
    panel->OnKeyDown = [&](TObject*, WORD& key, TShiftState) { down.push_back(key); };
    panel->OnKeyUp = [&](TObject*, WORD& key, TShiftState) { up.push_back(key); };
  });
  panel->SetFocus();
  // Waits until the focus arrives rather than checking straight after SetFocus.
  ASSERT_TRUE(WaitUntil([&] { return panel->Focused(); }));
  for (WORD key : {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN}) Key(panel, key);
  EXPECT_EQ(down, (std::vector<WORD>{VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN}));
  // Each key's release arrives in the same order as its press.
  EXPECT_EQ(up, down);
  EXPECT_TRUE(panel->Focused());
  EXPECT_FALSE(edit->Focused());
}

TEST(UPanel, RefresherChoosesBetweenPlainPaintingARoutineAndNothing) {
  TPanel* back = nullptr;
  TUPanel* panel = nullptr;
  TForm* form = ShownForm([&](TForm* f) {
    back = new TPanel(f);
    back->SetParent(f);
    back->SetBevelOuter(bvNone);
    back->SetBounds(0, 0, 300, 200);
    back->SetColor(clNavy);
    panel = new TUPanel(f);
    panel->SetParent(back);
    panel->SetBevelOuter(bvNone);
    panel->SetBounds(20, 20, 100, 60);
    panel->SetColor(clYellow);
  });
  const int red = TUPanel::RegisterPaintRoutine([](TUPanel* p) {
    p->Canvas()->Brush()->SetColor(clRed);
    p->Canvas()->FillRect(Rect(0, 0, 10, 10));
  });
  // The test expects registered numbers to start above 1, because 0 and 1 already have meanings as
  // refreshers.
  EXPECT_GT(red, 1);
  const int other = TUPanel::RegisterPaintRoutine([](TUPanel*) {});
  EXPECT_NE(other, red);

  const struct {
    int refresher;
    TColor corner;  // at (5, 5) of the panel
    TColor middle;  // at (50, 30)
  } cases[] = {
      {0, clYellow, clYellow}, {1, clNavy, clNavy},     {-4, clNavy, clNavy},
      {red, clRed, clNavy},    {other, clNavy, clNavy}, {red + 1000, clNavy, clNavy},
  };
  for (const auto& c : cases) {
    panel->SetRefresher(c.refresher);
    const QImage shot = Grab(form);
    // The panel sits at (20, 20) on a back panel that starts at the form's origin, so panel point
    // (5, 5) is grab point (25, 25) and (50, 30) is (70, 50).
    EXPECT_EQ(QColorToColor(shot.pixelColor(25, 25)), c.corner) << "refresher " << c.refresher;
    EXPECT_EQ(QColorToColor(shot.pixelColor(70, 50)), c.middle) << "refresher " << c.refresher;
  }
  TUPanel::UnregisterPaintRoutine(red);
  TUPanel::UnregisterPaintRoutine(other);
  // Once unregistered, the number paints nothing, just like a number that was never registered.
  panel->SetRefresher(red);
  EXPECT_EQ(QColorToColor(Grab(form).pixelColor(25, 25)), clNavy);
  EXPECT_GT(TUPanel::RegisterPaintRoutine([](TUPanel*) {}), other);  // numbers are not reused
}

TEST(MImgButton, ShowsTheWholeBitmapOfItsStateScaledToThePicture) {
  TMImgButton b(nullptr);
  b.SetAutoSize(true);
  b.SetimgHighlight(Solid(4, 4, clLime).get());
  b.SetimgPressed(Solid(4, 4, clBlue).get());
  b.SetimgDissabled(Solid(4, 4, clGray).get());
  // Set last, and autosize takes the 12 x 8 size from it; the 4 x 4 bitmaps must then be
  // stretched, so (11, 7) shows their colour too.
  b.SetimgNormal(Solid(12, 8, clRed).get());
  EXPECT_EQ(b.Width(), 12);
  EXPECT_EQ(b.Height(), 8);
  const struct {
    TEstados state;
    TColor shown;
    bool enabled;
  } cases[] = {{SNormal, clRed, true},    {SHighlight, clLime, true}, {SPressed, clBlue, true},
               {SSelected, clBlue, true}, {SDisabled, clGray, false}, {SNormal, clRed, true}};
  for (const auto& c : cases) {
    b.SetEstado(c.state);
    TCanvas* shown = b.Picture()->Bitmap()->Canvas();
    EXPECT_EQ(shown->Pixels(0, 0), c.shown) << int(c.state);
    EXPECT_EQ(shown->Pixels(11, 7), c.shown) << int(c.state);
    EXPECT_EQ(b.Enabled(), c.enabled) << int(c.state);
  }
}

TEST(MImgButton, FollowsTheMouseUnlessSelected) {
  TMImgButton* b = nullptr;
  std::vector<String> events;
  ShownForm([&](TForm* f) {
    b = new TMImgButton(f);
    b->SetParent(f);
    b->SetAutoSize(true);
    b->SetBounds(20, 20, 0, 0);
    b->SetimgNormal(Solid(30, 20, clRed).get());
    b->OnMouseEnter = [&](TObject*) { events.push_back("enter"); };
    b->OnMouseLeave = [&](TObject*) { events.push_back("leave"); };
    b->OnMouseMove = [&](TObject*, TShiftState, int, int) { events.push_back("move"); };
  });
  Hover(b);
  EXPECT_EQ(b->Estado(), SHighlight);
  EXPECT_EQ(b->Cursor(), crHandPoint);
  Press(b);
  EXPECT_EQ(b->Estado(), SPressed);
  // Dragging off while held drops the state to normal; coming back in returns it to pressed.
  MoveTo(b, {60, 60});
  EXPECT_EQ(b->Estado(), SNormal);
  MoveTo(b, {5, 5});  // back in with the button still held
  EXPECT_EQ(b->Estado(), SPressed);
  Release(b, {5, 5});
  EXPECT_EQ(b->Estado(), SHighlight);
  Leave(b);
  EXPECT_EQ(b->Estado(), SNormal);
  // Dragging out and back in reports leave and enter again, and OnMouseMove is expected never to
  // report anything.
  EXPECT_EQ(events, (std::vector<String>{"enter", "leave", "enter", "leave"}));

  b->SetEstado(SSelected);
  Click(b);
  Leave(b);
  // A selected button keeps its state through a click and a leave.
  EXPECT_EQ(b->Estado(), SSelected);
}

TEST(BotonImagen, StartsAsAGreyBoldArialCaptionButton) {
  TBotonImagen b(nullptr);
  EXPECT_EQ(b.Width(), 92);
  EXPECT_EQ(b.Height(), 36);
  EXPECT_FALSE(b.Transparent());
  EXPECT_EQ(b.Font()->Name(), "Arial");
  EXPECT_EQ(b.Font()->Height(), -16);
  // The shown value is checked as it stands.
  EXPECT_EQ(b.Font()->Color(), 15790320);
  EXPECT_EQ(b.Font()->Style(), unsigned(fsBold));
  EXPECT_EQ(b.ROColor(), clWhite);
  EXPECT_EQ(b.Estado(), 0);
  EXPECT_EQ(b.Picture()->Width(), 0);
}

TEST(BotonImagen, ACaptionTooLongIsDrawnInASmallerFontDownToSizeZero) {
  TBotonImagen b(nullptr);
  auto back = Solid(92, 36, clNavy);
  b.Picture()->Bitmap()->Assign(back.get());
  // Picture() holds the background, while the TImage base picture is what is drawn; the test
  // expects the background copied into it.
  TBitmap* shown = b.TImage::Picture()->Bitmap();
  EXPECT_EQ(shown->Width(), 92);  // the background, copied
  EXPECT_EQ(shown->Canvas()->Pixels(0, 0), clNavy);

  b.SetCaption("OK");
  EXPECT_EQ(shown->Canvas()->Font()->Size(), 12);
  // The font is expected to shrink until the caption's text width is below the 92-pixel button
  // width.
  b.SetCaption("A caption far too long for it");
  const int smaller = shown->Canvas()->Font()->Size();
  EXPECT_LT(smaller, 12);
  EXPECT_GT(smaller, 0);
  EXPECT_LT(shown->Canvas()->TextWidth(b.Caption()), 92);
  // 400 W characters never fit, so shrinking stops at size 0.
  b.SetCaption(String(400, 'W'));
  EXPECT_EQ(shown->Canvas()->Font()->Size(), 0);
  // The control's own font is left as it was.
  EXPECT_EQ(b.Font()->Size(), 12);
}

TEST(BotonImagen, EstadoOneBlocksTheClickAndTheMouse) {
  TBotonImagen* b = nullptr;
  int clicks = 0;
  ShownForm([&](TForm* f) {
    b = new TBotonImagen(f);
    b->SetParent(f);
    b->SetBounds(20, 20, 92, 36);
    b->OnClick = [&](TObject*) { ++clicks; };
  });
  // 7 is out of range, and the test expects it to give 0; hovering then gives 3.
  b->SetEstado(7);
  EXPECT_EQ(b->Estado(), 0);
  Hover(b);
  EXPECT_EQ(b->Estado(), 3);
  Click(b);
  EXPECT_EQ(clicks, 1);
  Leave(b);
  EXPECT_EQ(b->Estado(), 0);

  // Estado 1 suppresses the click, and the state stays 1 through a click and a leave.
  b->SetEstado(1);
  Click(b);
  Leave(b);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(b->Estado(), 1);
}

TEST(TrackBarMouse, MouseUpAfterADragReadsTheNewPosition) {
  TTrackBarMouse* bar = nullptr;
  std::vector<String> events;
  ShownForm([&](TForm* f) {
    bar = new TTrackBarMouse(f);
    bar->SetParent(f);
    bar->SetBounds(10, 10, 260, 45);
    bar->SetMax(100);
    bar->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { events.push_back("down"); };
    bar->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) {
      events.push_back("up@" + std::to_string(bar->Position()));
    };
  });
  const TRect thumb = bar->ThumbRect();
  // Presses at the thumb's centre, so the move drags the thumb.
  const TPoint from{(thumb.Left + thumb.Right) / 2, (thumb.Top + thumb.Bottom) / 2};
  Press(bar, from);
  // Drags near the right end of the 260-wide bar, where the position reaches its maximum of 100.
  MoveTo(bar, {255, from.Y});
  Release(bar, {255, from.Y});
  // OnMouseUp already reads 100, so the position is updated before that handler runs.
  EXPECT_EQ(events, (std::vector<String>{"down", "up@100"}));
}
