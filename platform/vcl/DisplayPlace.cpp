/*
 * Finds where a Qt window sits on an X display and what the desktop keeps for panels, through xcb.
 * DisplayPlaceOf asks the toolkit's own X connection for one window's map state and screen corner,
 * counting each query that reaches the server. A single DesktopWatch, on a connection of its own,
 * reads the screen size, work areas and panel struts into a report. It also selects property, map
 * and destroy events on the root and on every candidate panel window, and calls the installed
 * action once per burst of relevant events. ReadDesktopReport and WatchDesktopReport are the entry
 * points; where no X display exists they give false or do nothing.
 */
#include "vcl/internal/DisplayPlace.h"

#include <QGuiApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "vcl/internal/QtControls.h"

namespace {
// Counts only the queries that reach the X server; calls that return early in DisplayPlaceOf are
// not counted.
int gQueries = 0;
}  // namespace

int DisplayPlaceQueries() { return gQueries; }

// Without an X11 application, a window or its native handle, the default place (not known) comes
// back with no server round trip. Known is set only when both the attribute and geometry replies
// arrive and, for a viewable window, the translation to root coordinates succeeds; an unmapped
// window is known but not shown and keeps the default corner.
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

namespace {

// The struts, work areas and panels of the display, read and watched on a
// connection of the class library's own: what it selects to hear of the
// root window and the panels' windows goes to it alone, so the toolkit's
// own handling of those windows' events is untouched.
class DesktopWatch : public QObject {
 public:
  // Null where the platform has no X display.
  static DesktopWatch* Get() {
    // The QPointer reads null once the watch is destroyed, so a later call builds a new one
    // instead of handing out a freed object.
    static QPointer<DesktopWatch> watch;
    if (watch) return watch;
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11) return nullptr;
    // A connection that failed must still be disconnected to free it.
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
      xcb_disconnect(c);
      return nullptr;
    }
    watch = new DesktopWatch(c);
    return watch;
  }

  ~DesktopWatch() override { xcb_disconnect(c_); }

  void SetAction(std::function<void()> changed) { changed_ = std::move(changed); }

  bool Read(monitorareas::TDesktopReport& report) {
    // Reset first, so any field no reply fills stays at its default; the function always returns
    // true.
    report = {};
    const xcb_get_geometry_cookie_t geometryAsked = xcb_get_geometry(c_, root_);
    const xcb_get_property_cookie_t desktopAsked = Property(root_, Atom("_NET_CURRENT_DESKTOP"), XCB_ATOM_CARDINAL, 1);
    const xcb_get_property_cookie_t clientsAsked = Property(root_, Atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 4096);
    const xcb_query_tree_cookie_t treeAsked = xcb_query_tree(c_, root_);
    if (xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c_, geometryAsked, nullptr)) {
      report.screen = TSize{g->width, g->height};
      std::free(g);
    }
    const std::vector<std::uint32_t> desktop = Values(desktopAsked);
    // With no _NET_CURRENT_DESKTOP property, desktop 0 is assumed.
    const std::uint32_t current = desktop.empty() ? 0 : desktop.front();
    // The windows that may be panels: those a window manager manages, and
    // the top-level ones, which are the panels where none runs.
    std::vector<xcb_window_t> windows;
    for (std::uint32_t w : Values(clientsAsked)) windows.push_back(w);
    // Records whether a window manager publishes a client list; Tells uses it to decide whether a
    // new top-level window matters.
    managedList_ = !windows.empty();
    if (xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c_, treeAsked, nullptr)) {
      const xcb_window_t* children = xcb_query_tree_children(tree);
      windows.insert(windows.end(), children, children + xcb_query_tree_children_length(tree));
      std::free(tree);
    }
    // A managed window may also be a child of the root; removing duplicates keeps it from being
    // asked twice and its strut from being counted twice.
    std::sort(windows.begin(), windows.end());
    windows.erase(std::unique(windows.begin(), windows.end()), windows.end());

    // Desktop 2, for example, gives "_GTK_WORKAREAS_D2"; the atom is kept so Tells recognises
    // changes to that property.
    workAreasAtom_ = Atom(("_GTK_WORKAREAS_D" + std::to_string(current)).c_str());
    const xcb_get_property_cookie_t workAreaAsked = Property(root_, Atom("_NET_WORKAREA"), XCB_ATOM_CARDINAL, 4096);
    const xcb_get_property_cookie_t publishedAsked = Property(root_, workAreasAtom_, XCB_ATOM_CARDINAL, 4096);
    struct Asked {
      xcb_window_t window;
      xcb_get_window_attributes_cookie_t attributes;
      xcb_get_property_cookie_t partial, whole;
    };
    std::vector<Asked> asked;
    asked.reserve(windows.size());
    // Every window's requests are sent before any reply is awaited, so the round trips overlap.
    for (xcb_window_t w : windows) {
      asked.push_back({w, xcb_get_window_attributes(c_, w), Property(w, Atom("_NET_WM_STRUT_PARTIAL"), XCB_ATOM_CARDINAL, 12),
                       Property(w, Atom("_NET_WM_STRUT"), XCB_ATOM_CARDINAL, 4)});
      // A window that gains a strut, or a panel that hides or goes, tells.
      if (heard_.insert(w).second) {
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c_, w, XCB_CW_EVENT_MASK, &mask);
      }
    }
    const std::vector<std::uint32_t> workArea = Values(workAreaAsked);
    if (workArea.size() >= 4) {
      // _NET_WORKAREA holds four values (x, y, width, height) per desktop. With 8 values and
      // desktop 1, indices 4 to 7 are used; a list too short for the current desktop falls back to
      // the first four.
      const std::size_t at = workArea.size() >= 4 * (current + 1) ? 4 * current : 0;
      report.workArea = Bounds(static_cast<int>(workArea[at]), static_cast<int>(workArea[at + 1]),
                               static_cast<int>(workArea[at + 2]), static_cast<int>(workArea[at + 3]));
    }
    const std::vector<std::uint32_t> published = Values(publishedAsked);
    // Values come in groups of four; a trailing incomplete group is dropped.
    for (std::size_t i = 0; i + 4 <= published.size(); i += 4)
      report.published.push_back(Bounds(static_cast<int>(published[i]), static_cast<int>(published[i + 1]),
                                        static_cast<int>(published[i + 2]), static_cast<int>(published[i + 3])));
    panels_.clear();
    for (const Asked& a : asked) {
      xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(c_, a.attributes, nullptr);
      const bool shown = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
      std::free(attributes);
      std::vector<std::uint32_t> values = Values(a.partial);
      // _NET_WM_STRUT_PARTIAL has 12 values; anything else falls back to the 4-value
      // _NET_WM_STRUT.
      if (values.size() != 12) values = Values(a.whole);
      // Hidden windows and windows without struts are skipped; panels_ is rebuilt on each reading,
      // so unmap and destroy events only matter for windows with a strut now.
      if (!shown || values.empty()) continue;
      if (std::optional<monitorareas::TStrut> strut =
              monitorareas::StrutOf(std::vector<long>(values.begin(), values.end()), report.screen)) {
        report.struts.push_back(*strut);
        panels_.insert(a.window);
      }
    }
    // Events that came in with the replies wait in the connection's queue,
    // where the socket's notifier never hears of them.
    QTimer::singleShot(0, this, GuardedSlot([this] { Drain(); }));
    return true;
  }

 private:
  // Parented to the application so it is destroyed with it, and the destructor then closes the
  // connection.
  explicit DesktopWatch(xcb_connection_t* c) : QObject(qGuiApp), c_(c) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    // Substructure notify on the root reports maps, unmaps and destroys of top-level windows. The
    // flush sends the selection now rather than with the next request.
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c_);
    notifier_ = new QSocketNotifier(xcb_get_file_descriptor(c_), QSocketNotifier::Read, this);
    QObject::connect(notifier_, &QSocketNotifier::activated, this, GuardedSlot([this] { Drain(); }));
  }

  // Names are interned once and cached, including a failed lookup stored as XCB_ATOM_NONE, which
  // is never retried.
  xcb_atom_t Atom(const char* name) {
    const auto known = atoms_.find(name);
    if (known != atoms_.end()) return known->second;
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
        c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(r);
    atoms_[name] = atom;
    return atom;
  }

  // Reads from offset 0 without deleting; words is the length in 32-bit units, so 12 covers a full
  // partial strut.
  xcb_get_property_cookie_t Property(xcb_window_t w, xcb_atom_t property, xcb_atom_t type, std::uint32_t words) {
    return xcb_get_property(c_, 0, w, property, type, 0, words);
  }

  std::vector<std::uint32_t> Values(xcb_get_property_cookie_t asked) {
    std::vector<std::uint32_t> out;
    if (xcb_get_property_reply_t* r = xcb_get_property_reply(c_, asked, nullptr)) {
      if (r->format == 32) {
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
        // The value length is in bytes, hence the division by 4; any other format, a missing
        // property or an error gives an empty vector.
        out.assign(v, v + xcb_get_property_value_length(r) / 4);
      }
      std::free(r);
    }
    return out;
  }

  bool Tells(const xcb_generic_event_t* e) {
    // The high bit marks events sent by another client; masking it treats them like server events.
    switch (e->response_type & 0x7f) {
      case XCB_PROPERTY_NOTIFY: {
        const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
        // Strut changes matter on any window; the other properties matter only on the root.
        if (p->atom == Atom("_NET_WM_STRUT_PARTIAL") || p->atom == Atom("_NET_WM_STRUT")) return true;
        return p->window == root_ && (p->atom == Atom("_NET_CLIENT_LIST") || p->atom == Atom("_NET_WORKAREA") ||
                                      p->atom == Atom("_NET_CURRENT_DESKTOP") || p->atom == workAreasAtom_);
      }
      case XCB_MAP_NOTIFY: {
        // A window manager lists the windows it maps; without one, a new
        // top-level window may be a panel.
        const auto* m = reinterpret_cast<const xcb_map_notify_event_t*>(e);
        // The event field equals the root only when the map was heard through the root's
        // substructure selection, that is, for a top-level window.
        return panels_.count(m->window) || (!managedList_ && m->event == root_);
      }
      case XCB_UNMAP_NOTIFY:
        return panels_.count(reinterpret_cast<const xcb_unmap_notify_event_t*>(e)->window) > 0;
      case XCB_DESTROY_NOTIFY: {
        const xcb_window_t w = reinterpret_cast<const xcb_destroy_notify_event_t*>(e)->window;
        heard_.erase(w);
        return panels_.count(w) > 0;
      }
      default:
        return false;
    }
  }

  void Drain() {
    bool told = false;
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
      // Tells is called before the ||, so it runs for every event, including a DestroyNotify,
      // which also updates heard_.
      told = Tells(e) || told;
      std::free(e);
    }
    // pending_ merges bursts: drains that find relevant events before the timer fires lead to a
    // single call of the action.
    if (told && !pending_) {
      pending_ = true;
      QTimer::singleShot(0, this, GuardedSlot([this] {
        pending_ = false;
        if (changed_) changed_();
      }));
    }
  }

  xcb_connection_t* c_;
  xcb_window_t root_ = 0;
  QSocketNotifier* notifier_ = nullptr;
  std::map<std::string, xcb_atom_t> atoms_;
  xcb_atom_t workAreasAtom_ = XCB_ATOM_NONE;
  // The windows this connection hears of, and those that were panels at
  // the last reading.
  std::set<xcb_window_t> heard_, panels_;
  bool managedList_ = false;
  bool pending_ = false;
  std::function<void()> changed_;
};

}  // namespace

bool ReadDesktopReport(monitorareas::TDesktopReport& report) {
  DesktopWatch* watch = DesktopWatch::Get();
  // False where there is no X display or the watch's connection could not be opened.
  return watch && watch->Read(report);
}

void WatchDesktopReport(std::function<void()> changed) {
  // The first call creates the watch; a later call replaces the action.
  if (DesktopWatch* watch = DesktopWatch::Get()) watch->SetAction(std::move(changed));
}
