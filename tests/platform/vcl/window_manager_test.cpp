// Forms on an X display that a window manager manages: the entry
// vcl_stacking_tests.openbox runs these cases through
// tests/support/with_openbox; on a display without one they are skipped. A
// window manager frames, places and maps a window in its own time, and
// moves it when the user drags it with the manager's own means; the form
// must know where its window shows all along, as must the toolkit's record
// that hints and drop-down lists are placed by.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QElapsedTimer>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "support/Harness.h"
#include "vcl/Vcl.h"
#include "vcl/internal/QtControls.h"

using namespace vcltest;

namespace {

class ManagedDisplay {
 public:
  ManagedDisplay() : connection_(xcb_connect(nullptr, nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  }
  ~ManagedDisplay() { xcb_disconnect(connection_); }
  ManagedDisplay(const ManagedDisplay&) = delete;
  ManagedDisplay& operator=(const ManagedDisplay&) = delete;

  // A window manager names its check window on the root window.
  bool ManagerRuns() {
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, root_, Atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    const bool named = r && r->format == 32 && xcb_get_property_value_length(r) >= 4;
    std::free(r);
    return named;
  }

  // Where the display shows the form's window; nothing while it does not.
  std::optional<TPoint> Shown(TForm* form) {
    const xcb_window_t window = Window(form);
    xcb_get_window_attributes_reply_t* a =
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr);
    const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    if (!viewable) return std::nullopt;
    xcb_translate_coordinates_reply_t* t = xcb_translate_coordinates_reply(
        connection_, xcb_translate_coordinates(connection_, window, root_, 0, 0), nullptr);
    std::optional<TPoint> at;
    if (t) at = TPoint{t->dst_x, t->dst_y};
    std::free(t);
    return at;
  }

  // Asks the window manager to move the window, as its own means of moving
  // windows (a drag with Alt held, the keyboard) do.
  void MoveByManager(TForm* form, TPoint to) {
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = Window(form);
    e.type = Atom("_NET_MOVERESIZE_WINDOW");
    // North-west gravity, x and y given, asked for by a pager or the user.
    e.data.data32[0] = 1u | (1u << 8) | (1u << 9) | (2u << 12);
    e.data.data32[1] = static_cast<std::uint32_t>(to.X);
    e.data.data32[2] = static_cast<std::uint32_t>(to.Y);
    xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&e));
    xcb_flush(connection_);
  }

 private:
  static xcb_window_t Window(TForm* form) {
    WidgetOf(form)->winId();
    return static_cast<xcb_window_t>(WidgetOf(form)->windowHandle()->winId());
  }
  xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(r);
    return atom;
  }

  xcb_connection_t* connection_;
  xcb_window_t root_ = 0;
};

TForm* ManagedForm(const String& name, TRect bounds, TFormStyle style) {
  TForm* f = nullptr;
  Application->CreateForm(f);
  f->SetName(name);
  f->SetBorderStyle(bsNone);
  f->SetFormStyle(style);
  f->SetActivateOnShow(style != fsStayOnTop);
  f->SetBoundsRect(bounds);
  return f;
}

String Where(TPoint p) { return std::to_string(p.X) + "," + std::to_string(p.Y); }

// Whether a window manager manages the display; an entry that asks for one
// waits for it to take the display.
bool WindowManagerRuns(ManagedDisplay& display) {
  if (std::getenv("RYN_TEST_WINDOW_MANAGER")) WaitUntil([&] { return display.ManagerRuns(); }, 10000);
  return display.ManagerRuns();
}

// Waits until the display shows the window and the form, the toolkit and
// the display have kept their places a while.
void SettleOn(ManagedDisplay& display, TForm* form) {
  String last;
  QElapsedTimer still;
  still.start();
  WaitUntil(
      [&] {
        const std::optional<TPoint> at = display.Shown(form);
        const QPoint mapped = WidgetOf(form)->mapToGlobal(QPoint(0, 0));
        const String now = (at ? Where(*at) : String("-")) + " " + Where(form->BoundsRect().TopLeft()) + " " +
                           Where({mapped.x(), mapped.y()});
        if (now != last) {
          last = now;
          still.restart();
        }
        return at && still.elapsed() >= 250;
      },
      4000);
}

}  // namespace

// A tool window hidden and shown again at a new place, again and again, as
// the editor's property panels are: each time the form, the toolkit's record
// and the display agree on the place it was given.
TEST(UnderAWindowManager, AFormShownAgainAndAgainKnowsWhereItsWindowShows) {
  ManagedDisplay display;
  if (!WindowManagerRuns(display)) GTEST_SKIP() << "no window manager on this display";
  TForm* main = ManagedForm("frmManagedMain", Bounds(0, 0, 800, 600), fsNormal);
  TForm* panel = ManagedForm("frmManagedPanel", Bounds(0, 145, 465, 166), fsStayOnTop);
  ASSERT_TRUE(ShowAndWait(main));
  const TPoint places[] = {{335, 235}, {120, 300}, {420, 160}, {0, 145}, {223, 235}};
  for (int round = 0; round < 15; ++round) {
    const TPoint place = places[round % 5];
    SCOPED_TRACE("round " + std::to_string(round) + " at " + Where(place));
    panel->Hide();
    panel->SetBounds(place.X, place.Y, 465, 166);
    panel->Show();
    SettleOn(display, panel);
    const std::optional<TPoint> shown = display.Shown(panel);
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(Where(*shown), Where(place));
    EXPECT_EQ(Where(panel->BoundsRect().TopLeft()), Where(place));
    const QPoint mapped = WidgetOf(panel)->mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(Where({mapped.x(), mapped.y()}), Where(place));
    if (HasFailure()) break;
  }
}

// Where the window manager moves a window, the form follows.
TEST(UnderAWindowManager, AFormFollowsAMoveByTheWindowManager) {
  ManagedDisplay display;
  if (!WindowManagerRuns(display)) GTEST_SKIP() << "no window manager on this display";
  TForm* main = ManagedForm("frmManagedMain", Bounds(0, 0, 800, 600), fsNormal);
  TForm* panel = ManagedForm("frmManagedPanel", Bounds(100, 200, 300, 200), fsStayOnTop);
  ASSERT_TRUE(ShowAndWait(main));
  panel->Show();
  SettleOn(display, panel);
  display.MoveByManager(panel, {260, 310});
  EXPECT_TRUE(WaitUntil([&] { return panel->BoundsRect() == Bounds(260, 310, 300, 200); }, 4000))
      << "the form says " << Where(panel->BoundsRect().TopLeft());
  SettleOn(display, panel);
  const std::optional<TPoint> shown = display.Shown(panel);
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(Where(*shown), "260,310");
}
