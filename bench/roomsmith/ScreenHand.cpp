/*
 * Holds one X display connection, kept only when the server has the XTest extension, to fake
 * pointer motion and left-button presses and to fingerprint rectangles of the screen. Open hands
 * the connection to the private constructor, and the destructor closes it. Each faked event is
 * flushed at once, so it reaches the server without waiting for later requests.
 */
#include "ScreenHand.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <sched.h>
#include <unistd.h>

#include <algorithm>

struct ScreenHand::State {
  Display* display = nullptr;
};

std::unique_ptr<ScreenHand> ScreenHand::Open() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return nullptr;
  int event = 0, error = 0, major = 0, minor = 0;
  // Without XTest the connection is closed here, since no ScreenHand will own it.
  if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
    XCloseDisplay(display);
    return nullptr;
  }
  auto state = std::make_unique<State>();
  state->display = display;
  return std::unique_ptr<ScreenHand>(new ScreenHand(std::move(state)));
}

bool ScreenHand::StandAside() {
  cpu_set_t given;
  CPU_ZERO(&given);
  if (sched_getaffinity(0, sizeof given, &given) != 0) return false;
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  cpu_set_t others;
  CPU_ZERO(&others);
  // Others gets every online processor that is not in the given set: with 6 and 7 given of 8
  // online, it holds 0 to 5. When none is left, the thread stays where it was and false is
  // returned.
  for (long cpu = 0; cpu < online && cpu < CPU_SETSIZE; ++cpu)
    if (!CPU_ISSET(cpu, &given)) CPU_SET(cpu, &others);
  return CPU_COUNT(&others) > 0 && sched_setaffinity(0, sizeof others, &others) == 0;
}

ScreenHand::ScreenHand(std::unique_ptr<State> state) : state_(std::move(state)) {}

ScreenHand::~ScreenHand() { XCloseDisplay(state_->display); }

void ScreenHand::MoveTo(int x, int y) {
  // Screen -1 means the current screen, and x and y are root-window coordinates.
  XTestFakeMotionEvent(state_->display, -1, x, y, CurrentTime);
  XFlush(state_->display);
}

void ScreenHand::Press() {
  // Button 1 is the left button, and CurrentTime sends the event without delay.
  XTestFakeButtonEvent(state_->display, 1, True, CurrentTime);
  XFlush(state_->display);
}

void ScreenHand::Release() {
  XTestFakeButtonEvent(state_->display, 1, False, CurrentTime);
  XFlush(state_->display);
}

std::uint64_t ScreenHand::Look(int x, int y, int width, int height) {
  // Eight rows: the look costs the program's processors little while it
  // renders, and a turned camera moves every one of them.
  constexpr int kRows = 8;
  std::uint64_t hash = 1469598103934665603ull;
  const Window root = DefaultRootWindow(state_->display);
  for (int k = 0; k < kRows; ++k) {
    // Each row lies in the middle of one of eight equal bands: for a height of 800 from y, the
    // rows are y+50, y+150 and so on up to y+750.
    const int row = y + static_cast<int>((k + 0.5) * height / kRows);
    XImage* image = XGetImage(state_->display, root, x, row, static_cast<unsigned>(std::max(1, width)), 1, AllPlanes,
                              ZPixmap);
    // A row that cannot be read is skipped, and the hash stays as it was for that row.
    if (!image) continue;
    const auto* p = reinterpret_cast<const unsigned char*>(image->data);
    // The whole scanline, padding included, is folded in byte by byte with an xor and then a
    // multiply.
    for (int i = 0; i < image->bytes_per_line; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
    XDestroyImage(image);
  }
  return hash;
}
