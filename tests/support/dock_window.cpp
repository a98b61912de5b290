// Shows a desktop panel on the X display in DISPLAY until it is ended, for
// driving the programs by hand beside one (tests/support/x_dock.h):
//
//   dock_window top|bottom|left|right DEPTH X,Y,WIDTH,HEIGHT
//
// puts a panel DEPTH pixels deep along that edge of the monitor at X,Y of
// that size, reserving its band as a panel program does.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "x_dock.h"

int main(int argc, char** argv) {
  using vcltest::DockEdge;
  int depth = 0, x = 0, y = 0, width = 0, height = 0;
  const std::string edge = argc == 4 ? argv[1] : "";
  const DockEdge edges[] = {DockEdge::Top, DockEdge::Bottom, DockEdge::Left, DockEdge::Right};
  const char* names[] = {"top", "bottom", "left", "right"};
  int which = -1;
  for (int i = 0; i < 4; ++i)
    if (edge == names[i]) which = i;
  if (which < 0 || std::sscanf(argv[2], "%d", &depth) != 1 ||
      std::sscanf(argv[3], "%d,%d,%d,%d", &x, &y, &width, &height) != 4 || depth <= 0 || width <= 0 || height <= 0) {
    std::fprintf(stderr, "usage: dock_window top|bottom|left|right DEPTH X,Y,WIDTH,HEIGHT\n");
    return 2;
  }
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fprintf(stderr, "dock_window: no X display\n");
    return 1;
  }
  vcltest::MapDockAlong(c, edges[which], depth, x, y, width, height);
  // The panel stays as long as its connection: until the display or this
  // program ends.
  while (xcb_generic_event_t* e = xcb_wait_for_event(c)) std::free(e);
  xcb_disconnect(c);
  return 0;
}
