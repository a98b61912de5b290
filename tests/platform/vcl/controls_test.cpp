/*
 * Builds controls on shown forms and checks alignment and anchors, mouse and key event order,
 * standard controls, pictures, colours, coordinates, cursors, name lookup, screenshots and timers.
 * Each test takes a form from ShownForm and adds controls with Make, which sets owner, name,
 * bounds and parent, or with Plain, which adds a flat panel with an alignment. Input goes through
 * the harness's Click, Press, MoveTo, Hover, Key and Type helpers. EventLog turns mouse events
 * into short words so that a whole sequence can be compared at once.
 */
#include <gtest/gtest.h>

#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QWidget>

#include "shown_form.h"

using namespace vcltest;

namespace {

template <class T>
T* Make(TWinControl* parent, const String& name, TRect bounds = Bounds(0, 0, 50, 20)) {
  // The main form owns the control when there is one; otherwise the parent does.
  auto* c = new T(Application->MainForm() ? static_cast<TComponent*>(Application->MainForm()) : parent);
  c->SetName(name);
  c->SetBoundsRect(bounds);
  c->SetParent(parent);
  return c;
}

TPanel* Plain(TWinControl* parent, const String& name, TRect bounds, TAlign align = alNone) {
  auto* p = Make<TPanel>(parent, name, bounds);
  // bvNone drops the bevel, so aligned children get the whole client area, whereas the default
  // raised bevel insets them by one pixel.
  p->SetBevelOuter(bvNone);
  p->SetAlign(align);
  return p;
}

// Records events as short words, in order.
struct EventLog {
  std::vector<String> events;
  void Hook(TControl* c) {
    // Each down event writes down, then R for the right button, then 2 when ssDouble is held, then
    // @x,y; a right press at (5, 6) gives downR@5,6.
    c->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState s, int x, int y) {
      events.push_back(String("down") + (b == mbRight ? "R" : "") + (s.Contains(ssDouble) ? "2" : "") + "@" +
                       std::to_string(x) + "," + std::to_string(y));
    };
    c->OnMouseUp = [this](TObject*, TMouseButton b, TShiftState, int, int) { events.push_back(b == mbRight ? "upR" : "up"); };
    c->OnClick = [this](TObject*) { events.push_back("click"); };
    c->OnDblClick = [this](TObject*) { events.push_back("dblclick"); };
    c->OnMouseEnter = [this](TObject*) { events.push_back("enter"); };
    c->OnMouseLeave = [this](TObject*) { events.push_back("leave"); };
  }
};

using Strings = std::vector<String>;

}  // namespace

TEST(Screen, IsTheConfiguredOffscreenDesktop) {
  EXPECT_EQ(Screen->Width(), 1280);
  EXPECT_EQ(Screen->Height(), 1024);
  // The work area equals the whole screen, so nothing on the desktop takes space from it.
  EXPECT_EQ(Screen->WorkAreaRect(), Rect(0, 0, 1280, 1024));
}

TEST(Align, TopBottomLeftRightThenClientWhateverTheCreationOrder) {
  // Both creation orders must give the same layout, so sides are placed by alignment kind rather
  // than by the order controls were added.
  for (bool reversed : {false, true}) {
    TForm* f = ShownForm();
    TPanel* host = Plain(f, "Host", Bounds(0, 0, 200, 100));
    std::vector<std::pair<String, TAlign>> order = {
        {"Top", alTop}, {"Bottom", alBottom}, {"Left", alLeft}, {"Right", alRight}, {"Client", alClient}};
    if (reversed) std::reverse(order.begin(), order.end());
    for (auto& [name, align] : order) {
      // Left is 20 wide and Top 10 high, while the others are 25 by 15, so each strip's size can
      // be traced in the results.
      TPanel* p = Plain(host, name, Bounds(0, 0, name == "Left" ? 20 : 25, name == "Top" ? 10 : 15));
      p->SetAlign(align);
    }
    auto at = [&](const char* n) { return Find<TControl>(f, n)->BoundsRect(); };
    EXPECT_EQ(at("Top"), Bounds(0, 0, 200, 10)) << reversed;
    // Bottom keeps its 15 rows at 100 - 15 = 85; Left and Right share the 75 rows between Top and
    // Bottom, Right sits at 200 - 25 = 175, and Client takes the remaining 175 - 20 = 155 columns.
    EXPECT_EQ(at("Bottom"), Bounds(0, 85, 200, 15)) << reversed;
    EXPECT_EQ(at("Left"), Bounds(0, 10, 20, 75)) << reversed;
    EXPECT_EQ(at("Right"), Bounds(175, 10, 25, 75)) << reversed;
    EXPECT_EQ(at("Client"), Bounds(20, 10, 155, 75)) << reversed;

    // Every resize of the parent re-aligns.
    host->SetBounds(0, 0, 300, 200);
    // At 300 by 200 the Bottom strip moves to 185, the side strips grow to 175 rows, and Client
    // grows to 300 - 20 - 25 = 255.
    EXPECT_EQ(at("Bottom"), Bounds(0, 185, 300, 15)) << reversed;
    EXPECT_EQ(at("Right"), Bounds(275, 10, 25, 175)) << reversed;
    EXPECT_EQ(at("Client"), Bounds(20, 10, 255, 175)) << reversed;
    // Reset clears the forms so that the second round starts empty.
    Application->Reset();
  }
}

TEST(Align, SameSideControlsStackByPositionAndTheNewestWinsTies) {
  TForm* f = ShownForm();
  TPanel* host = Plain(f, "Host", Bounds(0, 0, 100, 100));
  TPanel* a = Plain(host, "A", Bounds(0, 0, 10, 10), alTop);
  // Below starts lower than A, so it stacks under it at Top 10.
  TPanel* below = Plain(host, "Below", Bounds(0, 50, 10, 10), alTop);
  EXPECT_EQ(a->Top(), 0);
  EXPECT_EQ(below->Top(), 10);
  // Set at the top, a new one goes above the others.
  TPanel* first = Plain(host, "First", Bounds(0, 0, 10, 5), alTop);
  EXPECT_EQ(first->Top(), 0);
  // A and Below move down by First's 5 rows, to 5 and 15.
  EXPECT_EQ(a->Top(), 5);
  EXPECT_EQ(below->Top(), 15);
}

TEST(Align, HiddenControlsGiveBackTheirSpaceAndAutoSizeReAligns) {
  TForm* f = ShownForm();
  TPanel* host = Plain(f, "Host", Bounds(0, 0, 200, 50));
  auto* image = Make<TImage>(host, "Image", Bounds(0, 0, 10, 10));
  image->SetAlign(alLeft);
  image->SetAutoSize(true);
  TPanel* rest = Plain(host, "Rest", Bounds(0, 0, 10, 10), alClient);
  // With AutoSize on and no picture yet, the image is 0 wide, so Rest starts at 0.
  EXPECT_EQ(image->Width(), 0);  // no picture yet
  EXPECT_EQ(rest->Left(), 0);

  // Resizing only the bitmap makes the image resize itself and the host re-align.
  image->Picture()->Bitmap()->SetSize(30, 8);
  EXPECT_EQ(image->BoundsRect(), Bounds(0, 0, 30, 50));  // width from the picture, height from the panel
  EXPECT_EQ(rest->BoundsRect(), Bounds(30, 0, 170, 50));

  // A hidden alLeft image takes no space, so Rest gets all 200 columns.
  image->Hide();
  EXPECT_EQ(rest->BoundsRect(), Bounds(0, 0, 200, 50));
  image->Show();
  EXPECT_EQ(rest->Left(), 30);
}

TEST(Align, RaisedBevelInsetsTheSharedAreaAndResizeComesAfterRealigning) {
  TForm* f = ShownForm();
  auto* host = Make<TPanel>(f, "Host", Bounds(0, 0, 100, 60));  // default raised bevel, 1 pixel
  TPanel* client = Plain(host, "Client", Bounds(0, 0, 5, 5), alClient);
  // The one-pixel bevel shrinks the 100 by 60 area to 98 by 58 at (1, 1).
  EXPECT_EQ(client->BoundsRect(), Bounds(1, 1, 98, 58));
  int seenWidth = -1;
  // The handler reads the child's width, which shows whether aligning has already run: 150 - 2 =
  // 148 means it has.
  host->OnResize = [&](TObject*) { seenWidth = client->Width(); };
  host->SetWidth(150);
  EXPECT_EQ(seenWidth, 148);
}

TEST(Anchors, RightAnchoredControlsFollowTheParentsRightEdge) {
  TForm* f = ShownForm();
  TPanel* host = Plain(f, "Host", Bounds(0, 0, 200, 100));
  TPanel* pinned = Plain(host, "Pinned", Bounds(150, 10, 40, 20));
  pinned->SetAnchors(akTop | akRight);
  TPanel* stretched = Plain(host, "Stretched", Bounds(10, 50, 180, 20));
  stretched->SetAnchors(akLeft | akTop | akRight | akBottom);
  // The host grows by 60 and 30: Pinned keeps its right gap of 10 by moving to 210, and Stretched,
  // anchored on every side, grows to 240 by 50.
  host->SetBounds(0, 0, 260, 130);
  EXPECT_EQ(pinned->BoundsRect(), Bounds(210, 10, 40, 20));
  EXPECT_EQ(stretched->BoundsRect(), Bounds(10, 50, 240, 50));
}

TEST(Mouse, ClickComesBeforeMouseUpForTheLeftButtonOnly) {
  TForm* f = ShownForm();
  TPanel* p = Plain(f, "Target", Bounds(10, 10, 100, 50));
  EventLog log;
  log.Hook(p);
  Click(p, Point(5, 6));
  Click(p, Point(5, 6), mbRight);
  // A left click gives down, click, up; a right click gives no click; enter comes first as the
  // pointer reaches the panel.
  EXPECT_EQ(log.events, (Strings{"enter", "down@5,6", "click", "up", "downR@5,6", "upR"}));
}

TEST(Mouse, ReleasingOutsideTheControlGivesMouseUpButNoClick) {
  TForm* f = ShownForm();
  TPanel* p = Plain(f, "Target", Bounds(10, 10, 100, 50));
  EventLog log;
  log.Hook(p);
  std::vector<TPoint> moves;
  p->OnMouseMove = [&](TObject*, TShiftState s, int x, int y) {
    if (s.Contains(ssLeft)) moves.push_back({x, y});
  };
  Press(p, Point(5, 5));
  MoveTo(p, Point(150, 5));  // captured: the panel still hears it
  Release(p, Point(150, 5));
  // Leaving during the press raises leave, and the release outside gives up but no click.
  EXPECT_EQ(log.events, (Strings{"enter", "down@5,5", "leave", "up"}));
  ASSERT_FALSE(moves.empty());
  // Moves during the press keep coming in panel coordinates even outside the panel.
  EXPECT_EQ(moves.back(), Point(150, 5));
}

TEST(Mouse, DoubleClickOrder) {
  TForm* f = ShownForm();
  TPanel* p = Plain(f, "Target", Bounds(10, 10, 100, 50));
  EventLog log;
  log.Hook(p);
  DoubleClick(p, Point(3, 4));
  // A double click gives a full first click, then dblclick ahead of the second down, which carries
  // ssDouble.
  EXPECT_EQ(log.events, (Strings{"enter", "down@3,4", "click", "up", "dblclick", "down2@3,4", "up"}));
}

// A handler reads when the user acted, as the window system stamped the
// event: a press made long before the program gets to it keeps its time.
TEST(Mouse, HandlersReadTheTimeTheWindowSystemGaveTheirEvent) {
  TForm* f = ShownForm();
  TPanel* p = Plain(f, "Target", Bounds(10, 10, 100, 50));
  std::vector<std::uint32_t> times;
  p->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { times.push_back(GetMessageTime()); };
  p->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { times.push_back(GetMessageTime()); };
  // The stamp is set explicitly for both events, so the check shows each handler reading its own
  // event's time rather than the time it runs.
  const std::uint32_t pressed = static_cast<std::uint32_t>(NextMouseEventTime()) + 60000;
  SetNextMouseEventTime(pressed);
  Press(p, Point(5, 5));
  SetNextMouseEventTime(pressed + 30);
  Release(p, Point(5, 5));
  EXPECT_EQ(times, (std::vector<std::uint32_t>{pressed, pressed + 30}));
}

TEST(Mouse, EnterAndLeaveFollowThePointer) {
  TForm* f = ShownForm();
  TPanel* a = Plain(f, "A", Bounds(0, 0, 50, 50));
  TPanel* b = Plain(f, "B", Bounds(100, 0, 50, 50));
  EventLog la, lb;
  la.Hook(a);
  lb.Hook(b);
  Hover(a);
  // Hovering over b makes a hear leave before b hears enter.
  Hover(b);
  Leave(b);
  EXPECT_EQ(la.events, (Strings{"enter", "leave"}));
  EXPECT_EQ(lb.events, (Strings{"enter", "leave"}));
}

TEST(Mouse, DisabledControlsRaiseNothing) {
  TForm* f = ShownForm();
  TPanel* p = Plain(f, "Target", Bounds(10, 10, 100, 50));
  EventLog log;
  log.Hook(p);
  // A disabled panel hears neither the click nor the leave.
  p->SetEnabled(false);
  Click(p);
  Leave(p);
  EXPECT_TRUE(log.events.empty());
}

TEST(Mouse, GraphicControlsLieUnderWindowedSiblings) {
  TForm* f = ShownForm();
  TPanel* panel = Plain(f, "Panel", Bounds(0, 0, 100, 100));
  auto* image = Make<TImage>(f, "Image", Bounds(0, 0, 100, 100));  // created later, still below
  int panelClicks = 0, imageClicks = 0;
  panel->OnClick = [&](TObject*) { ++panelClicks; };
  image->OnClick = [&](TObject*) { ++imageClicks; };
  // The click at (50, 50) reaches the panel even though the image was created after it.
  Click(panel, Point(50, 50));
  EXPECT_EQ(panelClicks, 1);
  EXPECT_EQ(imageClicks, 0);

  TPanel* other = Plain(f, "Other", Bounds(0, 0, 100, 100));
  int otherClicks = 0;
  other->OnClick = [&](TObject*) { ++otherClicks; };
  // BringToFront lifts the panel above Other, which was created later, so the click reaches the
  // panel.
  panel->BringToFront();
  Click(panel, Point(50, 50));
  EXPECT_EQ(panelClicks, 2);
  EXPECT_EQ(otherClicks, 0);
}

TEST(Keys, FormWithKeyPreviewSeesKeysFirstAndMaySwallowThem) {
  TForm* f = ShownForm();
  auto* edit = Make<TEdit>(f, "Edit", Bounds(10, 10, 100, 21));
  edit->SetFocus();
  Strings log;
  f->SetKeyPreview(true);
  f->OnKeyDown = [&](TObject*, WORD& key, TShiftState) {
    log.push_back("form " + std::to_string(key));
    // Setting key to 0 swallows it, so the edit never logs 27.
    if (key == VK_ESCAPE) key = 0;
  };
  edit->OnKeyDown = [&](TObject*, WORD& key, TShiftState) { log.push_back("edit " + std::to_string(key)); };
  edit->OnKeyPress = [&](TObject*, char& ch) {
    if (ch == 'x') ch = 0;  // refused
    if (ch == 'a') ch = 'b';  // replaced
  };
  int changes = 0;
  edit->OnChange = [&](TObject*) { ++changes; };
  Key(edit, VK_ESCAPE);
  Key(edit, 'A');
  // Escape is logged only by the form, while A (65) goes to the form and then to the edit.
  EXPECT_EQ(log, (Strings{"form 27", "form 65", "edit 65"}));
  Type(edit, "xyz");
  EXPECT_EQ(edit->Text(), "byz");
  // The earlier A key typed an a that became b; the refused x adds nothing, so b, y and z make
  // three changes.
  EXPECT_EQ(changes, 3);
  // Setting Text in code also raises OnChange.
  edit->SetText("set");
  EXPECT_EQ(changes, 4);
}

TEST(StandardControls, CheckBoxRaisesOnClickForEveryChange) {
  TForm* f = ShownForm();
  auto* box = Make<TCheckBox>(f, "Box", Bounds(10, 10, 120, 20));
  box->SetCaption("Transparency");
  int clicks = 0;
  box->OnClick = [&](TObject*) { ++clicks; };
  Click(box, Point(100, 10));
  EXPECT_TRUE(box->Checked());
  box->SetChecked(false);
  box->SetChecked(false);
  // The click checks the box, and the first SetChecked(false) unchecks it; the repeat changes
  // nothing, so there are two clicks in all.
  EXPECT_EQ(clicks, 2);
}

TEST(StandardControls, ComboBoxItemsAndIndex) {
  TForm* f = ShownForm();
  auto* combo = Make<TComboBox>(f, "Combo", Bounds(10, 10, 120, 21));
  combo->SetStyle(csDropDownList);
  int changes = 0;
  combo->OnChange = [&](TObject*) { ++changes; };
  combo->SetSorted(true);
  combo->Items()->Add("metres");
  combo->Items()->Add("Feet");
  combo->Items()->Add("inches");
  // Sorting ignores case, so the order is Feet, inches, metres.
  EXPECT_EQ(combo->Items()->Strings(0), "Feet");
  combo->SetItemIndex(2);
  EXPECT_EQ(combo->Text(), "metres");
  EXPECT_EQ(changes, 0);  // set by code: no OnChange
  // An index past the end clears the selection to -1.
  combo->SetItemIndex(7);
  EXPECT_EQ(combo->ItemIndex(), -1);
}

TEST(StandardControls, UpDownStepsItsAssociateWithinItsRange) {
  TForm* f = ShownForm();
  auto* edit = Make<TEdit>(f, "Edit", Bounds(10, 10, 60, 21));
  auto* ud = Make<TUpDown>(f, "UpDown", Bounds(0, 0, 16, 21));
  ud->SetMin(0);
  ud->SetMax(3);
  ud->SetAssociate(edit);
  // The associate gives up the updown's width: the 60-wide edit becomes 60 - 16 = 44, and the
  // updown sits at 10 + 44 = 54.
  EXPECT_EQ(edit->Width(), 44);
  EXPECT_EQ(ud->Left(), 54);
  EXPECT_EQ(edit->Text(), "0");
  std::vector<TUDBtnType> clicks;
  ud->OnClick = [&](TObject*, TUDBtnType b) { clicks.push_back(b); };
  // (8, 3) lies in the upper half, the next button, while (8, 18) in the lower half steps back.
  Click(ud, Point(8, 3));
  EXPECT_EQ(ud->Position(), 1);
  EXPECT_EQ(edit->Text(), "1");
  edit->SetText("3");  // typed
  Click(ud, Point(8, 3));
  // The typed 3 is read back as the position, so a next step from there stays at Max.
  EXPECT_EQ(ud->Position(), 3);  // stays at Max
  Click(ud, Point(8, 18));
  EXPECT_EQ(edit->Text(), "2");
  EXPECT_EQ(clicks, (std::vector<TUDBtnType>{btNext, btNext, btPrev}));
  ud->SetWrap(true);
  ud->SetPosition(3);
  ud->Step(btNext);
  // With Wrap on, a next step from Max 3 goes to Min 0.
  EXPECT_EQ(ud->Position(), 0);
}

TEST(StandardControls, LabelSizesToItsCaption) {
  TForm* f = ShownForm();
  auto* label = Make<TLabel>(f, "Label", Bounds(0, 0, 10, 10));
  label->SetCaption("&Open");
  // A single & marks an accelerator and is dropped, while && shows one &.
  EXPECT_EQ(label->DisplayText(), "Open");
  const int w1 = label->Width();
  label->SetCaption("&Open a much longer caption && more");
  EXPECT_EQ(label->DisplayText(), "Open a much longer caption & more");
  EXPECT_GT(label->Width(), w1);
  EXPECT_GT(label->Height(), 0);
}

// A word wider than a wrapped label, as a long path is, goes on as many
// lines as it needs instead of running out of the label, and the label's
// measure counts the lines it draws.
TEST(StandardControls, WrappedLabelBreaksAWordWiderThanItself) {
  TForm* f = ShownForm();
  auto* label = Make<TLabel>(f, "LabelPath", Bounds(0, 0, 10, 10));
  label->SetAutoSize(false);
  label->SetBoundsRect(Bounds(10, 10, 120, 300));
  label->SetWordWrap(true);
  label->Font()->SetColor(clWhite);
  label->SetColor(clBlack);
  label->SetCaption("Path: /home/anna/Pictures/Panoramas/lake_shore_at_dusk_final.jpg");
  // A very large width leaves the text unbroken, giving the height of one line.
  const int line = label->WrappedTextHeight(100000);
  const int lines = label->WrappedTextHeight(label->Width()) / line;
  EXPECT_GE(lines, 4);
  EXPECT_EQ(label->WrappedTextHeight(label->Width()), lines * line);
  const QImage shot = Grab(label);
  int lastInked = -1;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if (QColorToColor(shot.pixelColor(x, y)) == clWhite) lastInked = y;
  // The last white pixel falls within the band of the last line, so every counted line is drawn.
  EXPECT_GT(lastInked, (lines - 1) * line) << "the last line is drawn";
  EXPECT_LT(lastInked, lines * line);
}

TEST(Pictures, ImagePlacesAndKeysItsPicture) {
  TForm* f = ShownForm();
  f->SetColor(clRed);
  auto* image = Make<TImage>(f, "Image", Bounds(0, 0, 40, 20));
  TBitmap* b = image->Picture()->Bitmap();
  b->SetPixelFormat(pf24bit);
  b->SetSize(4, 2);
  b->Canvas()->Brush()->SetColor(clAqua);
  b->Canvas()->FillRect(Rect(0, 0, 4, 2));
  b->Canvas()->SetPixels(1, 0, clBlue);
  EXPECT_EQ(image->DestRect(), Bounds(0, 0, 4, 2));
  image->SetCenter(true);
  // Centred in 40 by 20, the 4 by 2 picture sits at (40 - 4) / 2 = 18 and (20 - 2) / 2 = 9.
  EXPECT_EQ(image->DestRect(), Bounds(18, 9, 4, 2));
  image->SetStretch(true);
  EXPECT_EQ(image->DestRect(), Bounds(0, 0, 40, 20));
  image->SetProportional(true);
  // Proportional keeps the 2:1 aspect, which matches the 40 by 20 box, so the picture still fills
  // it.
  EXPECT_EQ(image->DestRect(), Bounds(0, 0, 40, 20));

  image->SetStretch(false);
  image->SetCenter(false);
  image->Picture()->Bitmap()->SetTransparentColor(clAqua);
  // The aqua background becomes the key, so the form's red shows through at (0, 0).
  image->SetTransparent(true);
  const QImage shot = Grab(f);
  EXPECT_EQ(QColorToColor(shot.pixelColor(0, 0)), clRed);   // keyed out: the form shows
  EXPECT_EQ(QColorToColor(shot.pixelColor(1, 0)), clBlue);  // the picture's own pixel

  image->SetAutoSize(true);
  // AutoSize shrinks the image to the picture's 4 by 2.
  EXPECT_EQ(image->Width(), 4);
  EXPECT_EQ(image->Height(), 2);
}

TEST(Pictures, TransparentPanelShowsWhatLiesBehindIt) {
  TForm* f = ShownForm();
  TPanel* back = Plain(f, "Back", Bounds(0, 0, 100, 100));
  back->SetColor(clNavy);
  TPanel* front = Plain(back, "Front", Bounds(10, 10, 50, 50));
  front->SetColor(clYellow);
  EXPECT_EQ(QColorToColor(Grab(f).pixelColor(20, 20)), clYellow);
  front->SetTransparent(true);
  // With transparency the navy of Back shows at (20, 20), yet the transparent panel still takes
  // the click.
  EXPECT_EQ(QColorToColor(Grab(f).pixelColor(20, 20)), clNavy);
  int clicks = 0;
  front->OnClick = [&](TObject*) { ++clicks; };
  Click(front);
  EXPECT_EQ(clicks, 1);
}

TEST(Pictures, ShapeDrawsPenAndBrush) {
  TForm* f = ShownForm();
  auto* shape = Make<TShape>(f, "Shape", Bounds(10, 10, 30, 20));
  shape->Pen()->SetColor(clBlue);
  shape->Brush()->SetColor(clYellow);
  const QImage shot = Grab(shape);
  // The pen draws the outline at both corners and the brush fills the middle.
  EXPECT_EQ(QColorToColor(shot.pixelColor(0, 0)), clBlue);
  EXPECT_EQ(QColorToColor(shot.pixelColor(29, 19)), clBlue);
  EXPECT_EQ(QColorToColor(shot.pixelColor(15, 10)), clYellow);
}

TEST(Controls, ParentColourFollowsTheParent) {
  TForm* f = ShownForm();
  TPanel* host = Plain(f, "Host", Bounds(0, 0, 100, 100));
  auto* label = Make<TLabel>(host, "Label", Bounds(0, 0, 10, 10));
  EXPECT_TRUE(label->ParentColor());
  host->SetColor(0x8D7252);
  // A label with ParentColor takes each new colour of the host.
  EXPECT_EQ(label->Color(), 0x8D7252);
  label->SetColor(clWhite);
  host->SetColor(clBlack);
  // Giving the label its own colour stops it from following the host.
  EXPECT_EQ(label->Color(), clWhite);
}

TEST(Controls, ClientAndScreenCoordinates) {
  TForm* f = ShownForm();  // at 100, 80
  TPanel* host = Plain(f, "Host", Bounds(10, 20, 100, 100));
  TPanel* inner = Plain(host, "Inner", Bounds(5, 6, 10, 10));
  // The form at (100, 80), plus the host at (10, 20), plus Inner at (5, 6), plus the point (1, 2)
  // gives (116, 108).
  EXPECT_EQ(inner->ClientToScreen(Point(1, 2)), Point(116, 108));
  EXPECT_EQ(inner->ScreenToClient(Point(116, 108)), Point(1, 2));
  EXPECT_EQ(WidgetOf(inner)->mapToGlobal(QPoint(1, 2)), QPoint(116, 108));
}

TEST(Controls, CursorsOfControlsAndTheBusyScreen) {
  TForm* f = ShownForm();
  TPanel* p = Plain(f, "P", Bounds(0, 0, 10, 10));
  p->SetCursor(crHandPoint);
  EXPECT_EQ(WidgetOf(p)->cursor().shape(), Qt::PointingHandCursor);
  Screen->SetCursor(crHourGlass);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  // The busy screen cursor is an application-wide override, which crDefault removes again.
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  Screen->SetCursor(crDefault);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

  TBitmap arrow(8, 8, pf24bit);
  // The bitmap is stored as cursor 5 with its hot spot at (1, 1), so a control can then select it
  // by that number.
  Screen->SetCursors(5, &arrow, 1, 1);
  p->SetCursor(5);
  EXPECT_EQ(WidgetOf(p)->cursor().shape(), Qt::BitmapCursor);
}

TEST(Controls, FindsByNameThroughOwnersAndParents) {
  TForm* f = ShownForm(400, 300, "frmOne");
  TPanel* host = Plain(f, "Host", Bounds(0, 0, 100, 100));
  auto* inner = new TPanel(host);  // owned by the panel, not the form
  inner->SetName("Inner");
  inner->SetParent(host);
  // Lookup ignores case and reaches Inner through the panel that owns it.
  EXPECT_EQ(FindIn(f, "inner"), inner);
  EXPECT_EQ(FindAnywhere("frmOne.Inner"), inner);
  EXPECT_EQ(FindAnywhere("Inner"), inner);
  // A form name that matches no form gives nullptr.
  EXPECT_EQ(FindAnywhere("frmOther.Inner"), nullptr);
}

TEST(Harness, ScreenshotsGoToTheirFolder) {
  TForm* f = ShownForm(64, 48);
  const String path = Screenshot(f, "form");
  const QFileInfo info(QString::fromStdString(path));
  EXPECT_TRUE(info.exists());
  EXPECT_EQ(QImage(QString::fromStdString(path)).size(), QSize(64, 48));
  // The file is removed so that screenshots do not pile up between runs.
  QFile::remove(info.filePath());
}

TEST(Timer, FiresUntilDisabled) {
  auto* timer = new TTimer(Application);
  timer->SetInterval(5);
  int ticks = 0;
  timer->OnTimer = [&](TObject*) {
    // The handler disables the timer on its third tick, and the later Pump shows that no further
    // tick arrives.
    if (++ticks == 3) timer->SetEnabled(false);
  };
  EXPECT_TRUE(WaitUntil([&] { return ticks >= 3; }));
  Pump(30);
  EXPECT_EQ(ticks, 3);
}
