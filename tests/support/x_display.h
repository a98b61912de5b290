// The X display a window test runs on, read and asked directly: whether a
// window manager manages it, where the display really shows a form's window
// (the toolkit's record of it can be wrong), and a move asked of the window
// manager as its own means of moving windows ask it. On the test platform
// there is no display and it knows nothing. The test links libxcb.
#pragma once

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "support/x_atoms.h"
#include "support/x_dock.h"
#include "vcl/Forms.h"
#include "vcl/internal/QtControls.h"

namespace vcltest {

class XDisplayProbe {
 public:
  XDisplayProbe() {
    if (QGuiApplication::platformName() != "xcb") return;
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_)) {
      xcb_disconnect(connection_);
      connection_ = nullptr;
      return;
    }
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  }
  ~XDisplayProbe() {
    if (connection_) xcb_disconnect(connection_);
  }
  XDisplayProbe(const XDisplayProbe&) = delete;
  XDisplayProbe& operator=(const XDisplayProbe&) = delete;

  bool Real() const { return connection_ != nullptr; }

  // A window manager names its check window on the root window.
  bool WindowManagerRuns() {
    if (!connection_) return false;
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, root_, Atom("_NET_SUPPORTING_WM_CHECK"), XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    const bool named = r && r->format == 32 && xcb_get_property_value_length(r) >= 4;
    std::free(r);
    return named;
  }

  // Where the display shows the form's window now; nothing while it does
  // not show it.
  std::optional<TPoint> Shown(TForm* form) {
    if (!connection_) return std::nullopt;
    SettleProgram();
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

  // The colour the display shows at a point of the form's window, as
  // 0x00RRGGBB; nothing while it shows no picture of it there.
  std::optional<std::uint32_t> ShownColour(TForm* form, int x, int y) {
    if (!connection_) return std::nullopt;
    SettleProgram();
    xcb_get_image_reply_t* r = xcb_get_image_reply(
        connection_, xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, Window(form), static_cast<std::int16_t>(x),
                                   static_cast<std::int16_t>(y), 1, 1, ~0u),
        nullptr);
    std::optional<std::uint32_t> colour;
    // A pixel of a 24-bit display comes as a 32-bit word: blue, green, red.
    if (r && r->depth == 24 && xcb_get_image_data_length(r) >= 4) {
      const std::uint8_t* p = xcb_get_image_data(r);
      colour = (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
    }
    std::free(r);
    return colour;
  }

  // Asks the window manager to move the window, as its own means of moving
  // windows (a drag with Alt held, the keyboard) do.
  void MoveByManager(TForm* form, TPoint to) {
    if (!connection_) return;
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

  // Asks the window manager to change the window's state as its own means
  // (a key, a pager, a title bar's button) do: states "maximized" (both
  // ways) or "fullscreen", added or taken away.
  void SetStateByManager(TForm* form, const char* state, bool add) {
    if (!connection_) return;
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = Window(form);
    e.type = Atom("_NET_WM_STATE");
    e.data.data32[0] = add ? 1u : 0u;
    if (std::string(state) == "maximized") {
      e.data.data32[1] = Atom("_NET_WM_STATE_MAXIMIZED_VERT");
      e.data.data32[2] = Atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    } else {
      e.data.data32[1] = Atom("_NET_WM_STATE_FULLSCREEN");
    }
    e.data.data32[3] = 2;  // asked for by the user, not by the program
    xcb_send_event(connection_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&e));
    xcb_flush(connection_);
  }

  // Whether the window manager says the form's window is in that state
  // ("maximized": both ways; "fullscreen").
  bool InStateByManager(TForm* form, const char* state) {
    if (!connection_) return false;
    xcb_get_property_reply_t* r = xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, Window(form), Atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64),
        nullptr);
    int found = 0;
    if (r && r->format == 32) {
      const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r));
      for (int i = 0; i < xcb_get_property_value_length(r) / 4; ++i) {
        if (std::string(state) == "maximized")
          found += atoms[i] == Atom("_NET_WM_STATE_MAXIMIZED_VERT") || atoms[i] == Atom("_NET_WM_STATE_MAXIMIZED_HORZ");
        else
          found += atoms[i] == Atom("_NET_WM_STATE_FULLSCREEN") ? 2 : 0;
      }
    }
    std::free(r);
    return found == 2;
  }

  // Shows a desktop panel depth pixels deep along an edge of the monitor
  // at bounds; it stays until RemoveDock or the probe goes.
  xcb_window_t ShowDock(DockEdge edge, int depth, const TRect& monitor) {
    if (!connection_) return XCB_WINDOW_NONE;
    return MapDockAlong(connection_, edge, depth, monitor.Left, monitor.Top, monitor.Width(), monitor.Height());
  }
  void RemoveDock(xcb_window_t dock) {
    if (!connection_ || dock == XCB_WINDOW_NONE) return;
    xcb_destroy_window(connection_, dock);
    xcb_flush(connection_);
  }

 private:
  // The display serves each connection in its own turn: what the program
  // has already sent may still wait behind this connection's request. A
  // round trip on the program's own connection has it drawn first.
  static void SettleProgram() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11) return;
    xcb_connection_t* program = x11->connection();
    std::free(xcb_get_input_focus_reply(program, xcb_get_input_focus(program), nullptr));
  }
  // After a change of window kind the widget's own id can still name the
  // window the toolkit replaced; the window handle's names the one shown.
  static xcb_window_t Window(TForm* form) {
    WidgetOf(form)->winId();
    return static_cast<xcb_window_t>(WidgetOf(form)->windowHandle()->winId());
  }
  xcb_atom_t Atom(const char* name) { return vcltest::InternAtom(connection_, name); }

  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = 0;
};

}  // namespace vcltest
