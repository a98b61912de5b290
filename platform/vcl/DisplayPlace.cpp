#include "vcl/internal/DisplayPlace.h"

#include <QGuiApplication>
#include <QWindow>
#include <xcb/xcb.h>

#include <cstdlib>

namespace {
int gQueries = 0;
}  // namespace

int DisplayPlaceQueries() { return gQueries; }

TDisplayPlace DisplayPlaceOf(const QWindow* window) {
  TDisplayPlace place;
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11 || !window || !window->handle()) return place;
  ++gQueries;
  xcb_connection_t* connection = x11->connection();
  const auto id = static_cast<xcb_window_t>(window->winId());
  xcb_get_window_attributes_reply_t* attributes =
      xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id), nullptr);
  xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr);
  if (attributes && geometry) {
    place.known = true;
    place.shown = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    if (place.shown) {
      xcb_translate_coordinates_reply_t* corner = xcb_translate_coordinates_reply(
          connection, xcb_translate_coordinates(connection, id, geometry->root, 0, 0), nullptr);
      if (corner)
        place.at = QPoint(corner->dst_x, corner->dst_y);
      else
        place.known = false;
      std::free(corner);
    }
  }
  std::free(attributes);
  std::free(geometry);
  return place;
}
