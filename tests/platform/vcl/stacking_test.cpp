// Window stacking on an X display without a window manager (Xvfb, the xcb
// platform), where nothing but the program itself keeps a tool window above
// the main window or a modal dialog above the tool windows. The order is read
// from the X server: the root window's children, lowest first; so are the
// size hints a window manager would keep a window to.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QImage>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "support/Harness.h"
#include "support/x_atoms.h"
#include "vcl/Vcl.h"
#include "vcl/internal/QtControls.h"

using namespace vcltest;

namespace {

class XStacking {
 public:
  XStacking() : connection_(xcb_connect(nullptr, nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    transientAtom_ = Atom("WM_TRANSIENT_FOR");
  }
  ~XStacking() { xcb_disconnect(connection_); }

  // The mapped top-level windows, lowest first.
  std::vector<xcb_window_t> Order() {
    std::vector<xcb_window_t> out;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr);
    if (!tree) return out;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
      xcb_get_window_attributes_reply_t* a =
          xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, children[i]), nullptr);
      if (a && a->map_state == XCB_MAP_STATE_VIEWABLE) out.push_back(children[i]);
      std::free(a);
    }
    std::free(tree);
    return out;
  }

  // True when `upper` lies above `lower` on the screen.
  bool Above(TForm* upper, TForm* lower) {
    const std::vector<xcb_window_t> order = Order();
    const auto u = std::find(order.begin(), order.end(), Id(upper));
    const auto l = std::find(order.begin(), order.end(), Id(lower));
    return u != order.end() && l != order.end() && u > l;
  }

  std::optional<xcb_window_t> TransientFor(TForm* form) { return TransientFor(Id(form)); }
  std::optional<xcb_window_t> TransientFor(xcb_window_t window) {
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, transientAtom_, XCB_ATOM_WINDOW, 0, 1), nullptr);
    std::optional<xcb_window_t> value;
    if (r && r->format == 32 && xcb_get_property_value_length(r) >= 4)
      value = *static_cast<const xcb_window_t*>(xcb_get_property_value(r));
    std::free(r);
    return value;
  }

  // _NET_WM_USER_TIME of the window: 0 tells a window manager not to give it
  // the keyboard when it maps it.
  std::optional<std::uint32_t> UserTime(TForm* form) {
    const xcb_atom_t atom = Atom("_NET_WM_USER_TIME");
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, HandleId(form), atom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    std::optional<std::uint32_t> value;
    if (r && r->format == 32 && xcb_get_property_value_length(r) >= 4)
      value = *static_cast<const std::uint32_t*>(xcb_get_property_value(r));
    std::free(r);
    return value;
  }

  // The window the server gives the keys to.
  xcb_window_t InputFocus() {
    xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr);
    const xcb_window_t focus = r ? r->focus : static_cast<xcb_window_t>(XCB_NONE);
    std::free(r);
    return focus;
  }

  // The least size in the window's size hints (WM_NORMAL_HINTS), which a
  // window manager keeps the window to; nothing when they name none.
  std::optional<TSize> MinSize(TForm* form) {
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        connection_,
        xcb_get_property(connection_, 0, HandleId(form), XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 0, 18),
        nullptr);
    std::optional<TSize> value;
    // Flags, four obsolete fields, then the least width and height.
    constexpr std::uint32_t kMinSizeFlag = 1u << 4;
    if (r && r->format == 32 && xcb_get_property_value_length(r) >= 7 * 4) {
      const auto* hints = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
      if (hints[0] & kMinSizeFlag) value = TSize{static_cast<int>(hints[5]), static_cast<int>(hints[6])};
    }
    std::free(r);
    return value;
  }

  // Resizes the window as a client of the display does, with no window
  // manager to keep it to its hints.
  void Resize(TForm* form, int width, int height) {
    const std::uint32_t size[] = {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
    xcb_configure_window(connection_, HandleId(form), XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
    xcb_flush(connection_);
  }
  // The window's size on the server.
  TSize Size(TForm* form) {
    xcb_get_geometry_reply_t* r =
        xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, HandleId(form)), nullptr);
    const TSize size = r ? TSize{r->width, r->height} : TSize{};
    std::free(r);
    return size;
  }

  static xcb_window_t Id(TForm* form) { return static_cast<xcb_window_t>(WidgetOf(form)->winId()); }
  // After a change of window kind the widget's own id can still name the
  // window the toolkit replaced; the window handle's names the one shown.
  static xcb_window_t HandleId(TForm* form) {
    WidgetOf(form)->winId();
    return static_cast<xcb_window_t>(WidgetOf(form)->windowHandle()->winId());
  }

 private:
  xcb_atom_t Atom(const char* name) { return vcltest::InternAtom(connection_, name); }

  xcb_connection_t* connection_;
  xcb_window_t root_ = 0;
  xcb_atom_t transientAtom_ = 0;
};

TForm* StackedForm(TComponent* owner, const String& name, TRect bounds, TFormStyle style = fsNormal) {
  auto* f = new TForm(owner);
  if (owner == Application && !Application->MainForm()) {
    delete f;
    Application->CreateForm(f);
  } else {
    f->AfterConstruction();
  }
  f->SetName(name);
  f->SetBorderStyle(bsNone);
  f->SetFormStyle(style);
  f->SetBoundsRect(bounds);
  return f;
}

// What the display shows is settled once the toolkit has sent its requests
// and the server has answered them.
bool StackedSoon(XStacking& x, TForm* upper, TForm* lower) {
  return WaitUntil([&] { return x.Above(upper, lower); }, 2000);
}

}  // namespace

// A window's least size reaches a window manager as its size hints, and
// the program keeps to it too; a window without one names none.
TEST(SizeHints, TheLeastSizeOfAWindowIsInItsSizeHints) {
  XStacking x;
  TForm* free = StackedForm(Application, "frmFree", Bounds(0, 0, 400, 300));
  TForm* held = StackedForm(Application, "frmHeld", Bounds(50, 50, 400, 300));
  held->Constraints()->SetMinWidth(320);
  held->Constraints()->SetMinHeight(240);
  ASSERT_TRUE(ShowAndWait(free));
  ASSERT_TRUE(ShowAndWait(held));
  EXPECT_TRUE(WaitUntil([&] { return x.MinSize(held) == TSize{320, 240}; }, 2000));
  EXPECT_EQ(x.MinSize(free), std::nullopt);
  held->SetBounds(60, 70, 200, 100);
  EXPECT_EQ(held->BoundsRect(), Bounds(60, 70, 320, 240));
  // A least size above the window's size grows the window at once.
  held->Constraints()->SetMinWidth(500);
  EXPECT_EQ(held->BoundsRect(), Bounds(60, 70, 500, 240));
  EXPECT_TRUE(WaitUntil([&] { return x.MinSize(held) == TSize{500, 240}; }, 2000));
  EXPECT_TRUE(WaitUntil([&] { return x.Size(held) == TSize{500, 240}; }, 2000));
  // Made smaller behind the program's back, the window comes back to its
  // least size, and the form says the size the window has.
  x.Resize(held, 300, 200);
  EXPECT_TRUE(WaitUntil([&] { return x.Size(held) == TSize{500, 240}; }, 2000));
  EXPECT_EQ(held->BoundsRect(), Bounds(60, 70, 500, 240));
  x.Resize(held, 640, 480);
  EXPECT_TRUE(WaitUntil([&] { return held->Width() == 640 && held->Height() == 480; }, 2000));
}

// The editor's Tools window: owned by the application, stay on top, over the
// main window's work area. Clicking the work area brings the main window
// forward (as a window manager does on a click, and as the program does
// itself); the tool window must stay above it and belong to it.
TEST(Stacking, AToolWindowStaysAboveTheMainWindowBroughtForward) {
  XStacking x;
  TForm* main = StackedForm(Application, "frmMainWindow", Bounds(0, 0, 800, 600));
  TForm* tools = StackedForm(Application, "frmTools", Bounds(40, 120, 110, 380), fsStayOnTop);
  ASSERT_TRUE(ShowAndWait(main));
  ASSERT_TRUE(ShowAndWait(tools));
  main->BringToFront();
  EXPECT_TRUE(StackedSoon(x, tools, main)) << "the tool window went behind the main window";
  EXPECT_EQ(x.TransientFor(tools), std::optional<xcb_window_t>(XStacking::Id(main)));
  // Hidden and shown again (the Toolbar button), it comes back above.
  tools->Hide();
  main->BringToFront();
  tools->Show();
  main->BringToFront();
  EXPECT_TRUE(StackedSoon(x, tools, main));
}

// A reused modal window opened from a window above the main one (the control
// points window asking "Cancel stitching?") shows above its opener and above
// every tool window, and stays there when the main window comes forward.
TEST(Stacking, AModalWindowStaysAboveItsOpenerAndEveryToolWindow) {
  XStacking x;
  TForm* main = StackedForm(Application, "frmMainWindow", Bounds(0, 0, 800, 600));
  TForm* tools = StackedForm(Application, "frmTools", Bounds(40, 120, 110, 380), fsStayOnTop);
  TForm* opener = StackedForm(Application, "frmOpener", Bounds(100, 100, 600, 400));
  TForm* question = StackedForm(Application, "frmQuestion", Bounds(250, 200, 300, 150));
  ASSERT_TRUE(ShowAndWait(main));
  ASSERT_TRUE(ShowAndWait(tools));
  // Shown and hidden once before, as a window made at start and reused.
  question->Show();
  question->Hide();
  ASSERT_TRUE(ShowAndWait(opener));
  opener->BringToFront();
  // The question belongs to the window that is active when it opens; the
  // display makes the opener active a moment after it comes forward.
  ASSERT_TRUE(WaitUntil([&] { return Screen->ActiveForm() == opener; }, 2000));
  bool aboveOpener = false, aboveTools = false, aboveAfterMainForward = false;
  std::optional<xcb_window_t> transientFor;
  ExpectModal("frmQuestion", [&](TForm* f) {
    aboveOpener = StackedSoon(x, f, opener);
    aboveTools = StackedSoon(x, f, tools);
    transientFor = x.TransientFor(f);
    main->BringToFront();
    tools->BringToFront();
    aboveAfterMainForward = StackedSoon(x, f, tools) && StackedSoon(x, f, main);
    f->SetModalResult(mrOk);
  });
  EXPECT_EQ(question->ShowModal(), mrOk);
  EXPECT_TRUE(aboveOpener) << "the modal window opened under its opener";
  EXPECT_TRUE(aboveTools) << "a tool window covers the modal window";
  EXPECT_TRUE(aboveAfterMainForward);
  EXPECT_EQ(transientFor, std::optional<xcb_window_t>(XStacking::Id(opener)));
}

// The editor shows its Tools before its main window. Once the main window
// shows, the tool window must belong to it like one shown after it, and no
// longer stay above every window: a window manager lays a borderless window
// that fills the screen above such windows.
TEST(Stacking, AToolWindowShownBeforeTheMainWindowBelongsToItOnceItShows) {
  XStacking x;
  TForm* main = Application->MainForm() ? Application->MainForm()
                                        : StackedForm(Application, "frmMainWindow", Bounds(0, 0, 800, 600));
  main->Hide();
  TForm* tools = StackedForm(Application, "frmEarlyTools", Bounds(40, 120, 110, 380), fsStayOnTop);
  ASSERT_TRUE(ShowAndWait(tools));
  EXPECT_TRUE(WidgetOf(tools)->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  ASSERT_TRUE(ShowAndWait(main));
  EXPECT_FALSE(WidgetOf(tools)->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(WaitUntil(
      [&] {
        return x.TransientFor(XStacking::HandleId(tools)) == std::optional<xcb_window_t>(XStacking::HandleId(main));
      },
      2000))
      << "the tool window does not belong to the main window";
  EXPECT_TRUE(tools->Visible());
  EXPECT_EQ(tools->Left(), 40);
  delete tools;
}

// A track bar's ticks look the same whether its window is the active one or
// not: the toolkit's own took the dark shade of the highlight in the active
// window, which vanished on the skins' dark panels.
TEST(ActiveWindow, TrackBarTicksKeepTheirShadeWhenTheWindowComesForward) {
  TForm* sliders = StackedForm(Application, "frmSliders", Bounds(0, 0, 300, 120));
  sliders->SetColor(static_cast<TColor>(9269842));
  auto* bar = new TTrackBar(sliders);
  bar->SetName("TrackBarJPEGQuality");
  bar->SetParent(sliders);
  bar->SetBounds(20, 20, 150, 28);
  bar->SetMin(50);
  bar->SetMax(100);
  bar->SetFrequency(25);
  bar->SetPosition(95);
  TForm* other = StackedForm(Application, "frmOther", Bounds(400, 0, 200, 100));
  ASSERT_TRUE(ShowAndWait(sliders));
  sliders->BringToFront();
  ASSERT_TRUE(WaitUntil([&] { return Screen->ActiveForm() == sliders; }, 2000));
  const QImage active = Grab(bar);
  ASSERT_TRUE(ShowAndWait(other));
  other->BringToFront();
  ASSERT_TRUE(WaitUntil([&] { return Screen->ActiveForm() == other; }, 2000));
  const QImage inactive = Grab(bar);
  const int below = bar->ThumbRect().Bottom + 1;
  ASSERT_LT(below, bar->Height());
  const QRect ticks(0, below, bar->Width(), bar->Height() - below);
  EXPECT_EQ(active.copy(ticks), inactive.copy(ticks));
  // One at each end and one between, on the bar's background.
  const QColor background = active.pixelColor(0, ticks.top());
  int marked = 0;
  for (int x = 0; x < bar->Width(); ++x)
    for (int y = ticks.top(); y < bar->Height(); ++y)
      if (active.pixelColor(x, y) != background) {
        ++marked;
        break;
      }
  EXPECT_EQ(marked, 3);
  SaveScreenshot(active, "ticks-active");
}

// A tool window shown beside the work (the editor's property panel showing a
// selection) leaves the keyboard with the window the user works in; a form
// shown as usual takes it.
TEST(Stacking, AToolWindowShownWithoutActivationLeavesTheKeyboardWhereItWas) {
  XStacking x;
  TForm* main = StackedForm(Application, "frmMainWindow", Bounds(0, 0, 800, 600));
  TForm* panel = StackedForm(Application, "frmPanel", Bounds(40, 120, 200, 300), fsStayOnTop);
  panel->SetActivateOnShow(false);
  ASSERT_TRUE(ShowAndWait(main));
  ASSERT_TRUE(WaitUntil([&] { return Screen->ActiveForm() == main && x.InputFocus() == XStacking::Id(main); }, 2000));
  ASSERT_TRUE(ShowAndWait(panel));
  Pump(200);
  EXPECT_EQ(Screen->ActiveForm(), main);
  EXPECT_EQ(x.InputFocus(), XStacking::Id(main));
  EXPECT_EQ(x.UserTime(panel), std::optional<std::uint32_t>(0)) << "a window manager would give it the keyboard";
  EXPECT_TRUE(StackedSoon(x, panel, main)) << "shown without the keyboard, still above";
  // Shown again, as the editor's panels are with every selection.
  panel->Hide();
  ASSERT_TRUE(ShowAndWait(panel));
  EXPECT_EQ(x.UserTime(panel), std::optional<std::uint32_t>(0));
  EXPECT_EQ(Screen->ActiveForm(), main);
  TForm* other = StackedForm(Application, "frmOther", Bounds(300, 200, 200, 150));
  ASSERT_TRUE(ShowAndWait(other));
  EXPECT_TRUE(WaitUntil([&] { return Screen->ActiveForm() == other; }, 2000));
}

// When a modal window closes, the keys go back to the window the user worked
// in, not to whichever window the display or a window manager picks next
// (the editor's toolbar, after the save dialog of the main window).
TEST(Stacking, AClosedModalWindowGivesTheKeyboardBackToItsOpener) {
  XStacking x;
  TForm* main = StackedForm(Application, "frmMainWindow", Bounds(0, 0, 800, 600));
  TForm* tools = StackedForm(Application, "frmTools", Bounds(40, 120, 110, 380), fsStayOnTop);
  tools->SetActivateOnShow(false);
  TForm* question = StackedForm(Application, "frmQuestion", Bounds(250, 200, 300, 150));
  ASSERT_TRUE(ShowAndWait(main));
  ASSERT_TRUE(ShowAndWait(tools));
  ASSERT_TRUE(WaitUntil([&] { return Screen->ActiveForm() == main; }, 2000));
  ExpectModal("frmQuestion", [&](TForm* f) {
    EXPECT_TRUE(WaitUntil([&] { return Screen->ActiveForm() == f; }, 2000));
    f->SetModalResult(mrOk);
  });
  EXPECT_EQ(question->ShowModal(), mrOk);
  EXPECT_TRUE(WaitUntil([&] { return Screen->ActiveForm() == main && x.InputFocus() == XStacking::Id(main); }, 2000))
      << "the keys went elsewhere";
}

// Help asked for again at a page that fills the screen: a window shown
// again, or asked for while it shows, comes to the front and takes the keys,
// with no window manager to bring it forward. A window shown beside the work
// comes forward too and leaves the keys where they were.
TEST(Stacking, AWindowAskedForAgainComesToTheFront) {
  XStacking x;
  // Hidden, as the stitcher's main window is while its pages show: the
  // windows below belong to none.
  TForm* main = Application->MainForm() ? Application->MainForm()
                                        : StackedForm(Application, "frmMainWindow", Bounds(0, 0, 800, 600));
  main->Hide();
  TForm* help = StackedForm(Application, "frmHelpPage", Bounds(300, 200, 400, 300));
  TForm* page = StackedForm(Application, "frmFullPage", Bounds(0, 0, 1000, 800));
  TForm* panel = StackedForm(Application, "frmBesidePanel", Bounds(40, 120, 200, 300));
  panel->SetActivateOnShow(false);
  ASSERT_TRUE(ShowAndWait(help));
  ASSERT_TRUE(ShowAndWait(panel));
  help->Hide();
  panel->Hide();
  ASSERT_TRUE(ShowAndWait(page));
  page->BringToFront();
  ASSERT_TRUE(WaitUntil([&] { return Screen->ActiveForm() == page; }, 2000));

  help->Show();
  EXPECT_TRUE(StackedSoon(x, help, page)) << "shown again under the page";
  EXPECT_TRUE(WaitUntil([&] { return Screen->ActiveForm() == help && x.InputFocus() == XStacking::Id(help); }, 2000));
  page->BringToFront();
  ASSERT_TRUE(StackedSoon(x, page, help));
  ASSERT_TRUE(WaitUntil([&] { return Screen->ActiveForm() == page; }, 2000));
  help->Show();
  EXPECT_TRUE(StackedSoon(x, help, page)) << "asked for while showing, it stayed under the page";
  EXPECT_TRUE(WaitUntil([&] { return Screen->ActiveForm() == help && x.InputFocus() == XStacking::Id(help); }, 2000));

  page->BringToFront();
  ASSERT_TRUE(WaitUntil([&] { return Screen->ActiveForm() == page; }, 2000));
  for (const char* when : {"shown again", "asked for while showing"}) {
    SCOPED_TRACE(when);
    panel->Show();
    EXPECT_TRUE(StackedSoon(x, panel, page));
    Pump(200);
    EXPECT_EQ(Screen->ActiveForm(), page);
    EXPECT_EQ(x.InputFocus(), XStacking::Id(page));
    page->BringToFront();
    ASSERT_TRUE(StackedSoon(x, page, panel));
  }
  delete panel;
  delete page;
  delete help;
}
