// Starts a real program on the X display, closes its windows the way a user
// does (the frame's close button: the window system's WM_DELETE_WINDOW
// request to each window, the notices first, then the main window) and
// passes only when the program then ends by itself with exit status 0.
//
//   quit_as_user --main TITLE [--close TITLE]... [--timeout SECONDS] -- PROGRAM [ARGS]...
//
// The program runs with fresh settings and a fresh runtime folder of its own,
// so it starts as on a new machine (its first notices show) and does not meet
// another instance. Windows are found by their title among the top-level
// windows of the program's process; the display has no window manager, so
// they are the root window's children.
#include <xcb/xcb.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct QuitWindow {
  xcb_window_t id = 0;
  std::string title;
};

class QuitDisplay {
 public:
  QuitDisplay() {
    connection_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection_)) return;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    pidAtom_ = Atom("_NET_WM_PID");
    nameAtom_ = Atom("_NET_WM_NAME");
    utf8Atom_ = Atom("UTF8_STRING");
    protocolsAtom_ = Atom("WM_PROTOCOLS");
    deleteAtom_ = Atom("WM_DELETE_WINDOW");
  }
  ~QuitDisplay() { xcb_disconnect(connection_); }
  bool Ok() const { return !xcb_connection_has_error(connection_); }

  // The program's mapped top-level windows, lowest first.
  std::vector<QuitWindow> Windows(pid_t pid) {
    std::vector<QuitWindow> out;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr);
    if (!tree) return out;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
      const xcb_window_t w = children[i];
      xcb_get_window_attributes_reply_t* a =
          xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, w), nullptr);
      const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
      std::free(a);
      if (!viewable || Cardinal(w, pidAtom_) != std::optional<std::uint32_t>(static_cast<std::uint32_t>(pid))) continue;
      out.push_back({w, Text(w, nameAtom_, utf8Atom_)});
    }
    std::free(tree);
    return out;
  }

  // What the frame's close button makes the window manager send.
  void AskToClose(xcb_window_t w) {
    xcb_client_message_event_t e{};
    e.response_type = XCB_CLIENT_MESSAGE;
    e.format = 32;
    e.window = w;
    e.type = protocolsAtom_;
    e.data.data32[0] = deleteAtom_;
    e.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(connection_, 0, w, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&e));
    xcb_flush(connection_);
  }

 private:
  xcb_atom_t Atom(const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
        connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(r);
    return atom;
  }
  std::optional<std::uint32_t> Cardinal(xcb_window_t w, xcb_atom_t property) {
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(connection_, xcb_get_property(connection_, 0, w, property, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    std::optional<std::uint32_t> value;
    if (r && r->format == 32 && xcb_get_property_value_length(r) >= 4)
      value = *static_cast<const std::uint32_t*>(xcb_get_property_value(r));
    std::free(r);
    return value;
  }
  std::string Text(xcb_window_t w, xcb_atom_t property, xcb_atom_t type) {
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(connection_, xcb_get_property(connection_, 0, w, property, type, 0, 1024), nullptr);
    std::string value;
    if (r) value.assign(static_cast<const char*>(xcb_get_property_value(r)), static_cast<size_t>(xcb_get_property_value_length(r)));
    std::free(r);
    return value;
  }

  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = 0;
  xcb_atom_t pidAtom_ = 0, nameAtom_ = 0, utf8Atom_ = 0, protocolsAtom_ = 0, deleteAtom_ = 0;
};

int QuitUsage() {
  std::fprintf(stderr, "usage: quit_as_user --main TITLE [--close TITLE]... [--timeout SECONDS] -- PROGRAM [ARGS]...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string mainTitle;
  std::vector<std::string> closeFirst;
  int timeoutSeconds = 60;
  int at = 1;
  for (; at < argc; ++at) {
    const std::string a = argv[at];
    if (a == "--") {
      ++at;
      break;
    }
    if (at + 1 >= argc) return QuitUsage();
    if (a == "--main")
      mainTitle = argv[++at];
    else if (a == "--close")
      closeFirst.emplace_back(argv[++at]);
    else if (a == "--timeout")
      timeoutSeconds = std::atoi(argv[++at]);
    else
      return QuitUsage();
  }
  if (mainTitle.empty() || at >= argc) return QuitUsage();

  QuitDisplay display;
  if (!display.Ok()) {
    std::fprintf(stderr, "quit_as_user: no X display; run under xvfb-run\n");
    return 1;
  }

  namespace fs = std::filesystem;
  char folderTemplate[] = "/tmp/quit_as_user.XXXXXX";
  if (!mkdtemp(folderTemplate)) return 1;
  const fs::path folder = folderTemplate;
  fs::create_directory(folder / "config");
  fs::create_directory(folder / "runtime");
  fs::permissions(folder / "runtime", fs::perms::owner_all, fs::perm_options::replace);
  setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
  unsetenv("RYN_SETTINGS_DIR");
  setenv("QT_QPA_PLATFORM", "xcb", 1);

  pid_t pid = 0;
  if (posix_spawn(&pid, argv[at], nullptr, nullptr, argv + at, environ) != 0) {
    std::fprintf(stderr, "quit_as_user: cannot start %s\n", argv[at]);
    return 1;
  }
  const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
  int status = 0;
  bool ended = false;
  const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); };
  const auto exited = [&] {
    if (!ended && waitpid(pid, &status, WNOHANG) == pid) ended = true;
    return ended;
  };
  const auto find = [&](const std::string& title) -> std::optional<QuitWindow> {
    for (const QuitWindow& w : display.Windows(pid))
      if (w.title == title) return w;
    return std::nullopt;
  };
  const auto waitFor = [&](const std::string& title) {
    while (!exited() && Clock::now() < deadline) {
      if (auto w = find(title)) return w;
      pause();
    }
    return std::optional<QuitWindow>();
  };
  std::string failure;
  for (const std::string& title : closeFirst) {
    std::optional<QuitWindow> w = waitFor(title);
    if (!w) {
      failure = "the window \"" + title + "\" never showed";
      break;
    }
    // A moment to settle, as a user reads before clicking.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    display.AskToClose(w->id);
    while (!exited() && Clock::now() < deadline && find(title)) pause();
  }
  if (failure.empty()) {
    if (std::optional<QuitWindow> w = waitFor(mainTitle)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      display.AskToClose(w->id);
    } else if (!ended) {
      failure = "the main window \"" + mainTitle + "\" never showed";
    } else {
      failure = "the program ended before its main window was closed";
    }
  }
  while (failure.empty() && !exited() && Clock::now() < deadline) pause();
  if (!ended) {
    if (failure.empty()) failure = "the program did not end after its main window was closed";
    std::fprintf(stderr, "quit_as_user: open windows:");
    for (const QuitWindow& w : display.Windows(pid)) std::fprintf(stderr, " \"%s\"", w.title.c_str());
    std::fprintf(stderr, "\n");
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  if (!failure.empty()) {
    std::fprintf(stderr, "quit_as_user: %s\n", failure.c_str());
    return 1;
  }
  if (WIFSIGNALED(status)) {
    std::fprintf(stderr, "quit_as_user: the program died of signal %d (%s)\n", WTERMSIG(status), strsignal(WTERMSIG(status)));
    return 1;
  }
  if (WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "quit_as_user: the program exited with status %d\n", WEXITSTATUS(status));
    return 1;
  }
  std::printf("quit_as_user: %s ended with status 0\n", argv[at]);
  return 0;
}
