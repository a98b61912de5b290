// A desktop panel on an X display, as a panel program shows one: a window
// of the dock kind that reserves a band along an edge of the screen (its
// strut), which window managers, and the class library, keep other windows
// out of. Plain xcb, for the window tests and the dock_window tool alike.
#pragma once

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "support/x_atoms.h"

namespace vcltest {

// The twelve values of _NET_WM_STRUT_PARTIAL: the bands' depths from the
// left, right, top and bottom edges of the screen, then the first and last
// pixel each runs along (left and right: y; top and bottom: x).
using StrutValues = std::array<std::uint32_t, 12>;

// Maps a dock window with those bounds, filled with colour (0xRRGGBB),
// reserving the strut; it stays until destroyed or its connection ends.
inline xcb_window_t MapDock(xcb_connection_t* c, int x, int y, int width, int height, const StrutValues& strut,
                            std::uint32_t colour = 0x303848) {
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t w = xcb_generate_id(c);
  const std::uint32_t values[] = {colour};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, static_cast<std::int16_t>(x),
                    static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                    static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_BACK_PIXEL, values);
  const xcb_atom_t dock = InternAtom(c, "_NET_WM_WINDOW_TYPE_DOCK");
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, InternAtom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 32, 1, &dock);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, InternAtom(c, "_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 32, 12,
                      strut.data());
  const std::uint32_t old[] = {strut[0], strut[1], strut[2], strut[3]};
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, InternAtom(c, "_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 32, 4, old);
  // A window manager places a dock where it asks to be.
  const char name[] = "dock";
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, sizeof name - 1, name);
  std::uint32_t hints[18] = {};
  hints[0] = 1u | 2u | 4u | 8u;  // the user's and the program's place and size
  hints[1] = static_cast<std::uint32_t>(x);
  hints[2] = static_cast<std::uint32_t>(y);
  hints[3] = static_cast<std::uint32_t>(width);
  hints[4] = static_cast<std::uint32_t>(height);
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
  xcb_map_window(c, w);
  xcb_flush(c);
  return w;
}

enum class DockEdge { Left, Right, Top, Bottom };

// Maps a dock depth pixels deep along one edge of a monitor (x, y, width,
// height on the screen), with the strut a panel there tells: its band
// counted from the screen's edge, over the monitor's span of it.
inline xcb_window_t MapDockAlong(xcb_connection_t* c, DockEdge edge, int depth, int x, int y, int width, int height) {
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, screen->root), nullptr);
  const int screenWidth = g ? g->width : screen->width_in_pixels, screenHeight = g ? g->height : screen->height_in_pixels;
  std::free(g);
  StrutValues s{};
  const auto u = [](int v) { return static_cast<std::uint32_t>(v); };
  switch (edge) {
    case DockEdge::Left:
      s[0] = u(x + depth), s[4] = u(y), s[5] = u(y + height - 1);
      return MapDock(c, x, y, depth, height, s);
    case DockEdge::Right:
      s[1] = u(screenWidth - (x + width - depth)), s[6] = u(y), s[7] = u(y + height - 1);
      return MapDock(c, x + width - depth, y, depth, height, s);
    case DockEdge::Top:
      s[2] = u(y + depth), s[8] = u(x), s[9] = u(x + width - 1);
      return MapDock(c, x, y, width, depth, s);
    case DockEdge::Bottom:
      s[3] = u(screenHeight - (y + height - depth)), s[10] = u(x), s[11] = u(x + width - 1);
      return MapDock(c, x, y + height - depth, width, depth, s);
  }
  return XCB_WINDOW_NONE;
}

}  // namespace vcltest
