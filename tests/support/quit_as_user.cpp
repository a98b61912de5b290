// Starts a real program on the X display, closes its windows the way a user
// does (the frame's close button: the window system's WM_DELETE_WINDOW
// request to each window, the notices first, then the main window) and
// passes only when the program then ends by itself with exit status 0.
//
//   quit_as_user --main TITLE [--close TITLE]... [--timeout SECONDS] [--end-display | --end-signal]
//                [--leftover PATH]... -- PROGRAM [ARGS]...
//
// With --end-display the program runs on an X server of the tool's own, which
// ends under it once the --main window shows, as when a remote session drops.
// The program must then end by itself with the toolkit's message and a
// non-zero exit status of its own, not of a signal, and no sanitizer report.
// With --end-signal it gets SIGTERM once the --main window shows, as at a
// logout, and must end by that signal.
//
// The program runs with fresh settings, a fresh runtime folder and a fresh
// temporary folder (TMPDIR) of its own, so it starts as on a new machine (its
// first notices show) and does not meet another instance. However it ends,
// it must leave its temporary folder empty. Each --leftover PATH is a file
// made below that folder before the start, as a process killed earlier left
// it ("%u" stands for the user id); the program must have removed it by
// the time its --main window shows (and, as above, leave nothing of the
// folders it lay in when it ends). Windows are found by their title among the top-level
// windows of the program's process; the display has no window manager, so
// they are the root window's children.
#include <xcb/xcb.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "x_atoms.h"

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
  xcb_atom_t Atom(const char* name) { return vcltest::InternAtom(connection_, name); }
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
  std::fprintf(stderr,
               "usage: quit_as_user --main TITLE [--close TITLE]... [--timeout SECONDS] [--end-display | "
               "--end-signal] [--leftover PATH]... -- PROGRAM [ARGS]...\n");
  return 2;
}

// An X server of our own, on the first free display; its number goes to
// DISPLAY for this process and the program. 0 when none could start.
pid_t StartOwnDisplay() {
  int fds[2];
  if (pipe(fds) != 0) return 0;
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  const std::string writeEnd = std::to_string(fds[1]);
  const char* args[] = {"Xvfb", "-displayfd", writeEnd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                        nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t server = 0;
  const bool started = posix_spawnp(&server, "Xvfb", &actions, nullptr, const_cast<char**>(args), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  std::string number;
  char c = 0;
  while (started && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (!started) return 0;
  if (number.empty()) {
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
    return 0;
  }
  setenv("DISPLAY", (":" + number).c_str(), 1);
  return server;
}

// What a program that lost its display left on its standard error: empty
// when it ended as it should.
std::string LostDisplayProblem(int status, const std::string& printed) {
  if (WIFSIGNALED(status))
    return "it died of signal " + std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) + ")";
  if (WEXITSTATUS(status) == 0) return "it exited with status 0";
  if (printed.find("ERROR: AddressSanitizer") != std::string::npos ||
      printed.find("ERROR: LeakSanitizer") != std::string::npos || printed.find("runtime error:") != std::string::npos)
    return "a sanitizer reported on its way out";
  if (printed.find("The X11 connection broke") == std::string::npos) return "the toolkit's message is missing";
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  std::string mainTitle;
  std::vector<std::string> closeFirst;
  int timeoutSeconds = 60;
  bool endDisplay = false;
  bool endSignal = false;
  std::vector<std::string> leftovers;
  int at = 1;
  for (; at < argc; ++at) {
    const std::string a = argv[at];
    if (a == "--") {
      ++at;
      break;
    }
    if (a == "--end-display") {
      endDisplay = true;
      continue;
    }
    if (a == "--end-signal") {
      endSignal = true;
      continue;
    }
    if (at + 1 >= argc) return QuitUsage();
    if (a == "--main")
      mainTitle = argv[++at];
    else if (a == "--close")
      closeFirst.emplace_back(argv[++at]);
    else if (a == "--timeout")
      timeoutSeconds = std::atoi(argv[++at]);
    else if (a == "--leftover")
      leftovers.emplace_back(argv[++at]);
    else
      return QuitUsage();
  }
  if (mainTitle.empty() || at >= argc || (endDisplay && endSignal)) return QuitUsage();

  pid_t server = 0;
  if (endDisplay && !(server = StartOwnDisplay())) {
    std::fprintf(stderr, "quit_as_user: cannot start an X server (Xvfb) of its own\n");
    return 1;
  }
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
  const fs::path temporary = folder / "tmp";
  fs::create_directory(temporary);
  setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
  setenv("TMPDIR", temporary.c_str(), 1);
  std::vector<fs::path> leftFiles;
  for (std::string path : leftovers) {
    for (size_t u = path.find("%u"); u != std::string::npos; u = path.find("%u"))
      path.replace(u, 2, std::to_string(geteuid()));
    const fs::path file = temporary / path;
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "left by a process that no longer runs";
    leftFiles.push_back(file);
  }
  unsetenv("RYN_SETTINGS_DIR");
  setenv("QT_QPA_PLATFORM", "xcb", 1);

  // The program's standard error, read when it lost its display.
  const fs::path printedPath = folder / "stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (endDisplay)
    posix_spawn_file_actions_addopen(&actions, 2, printedPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[at], &actions, nullptr, argv + at, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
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
      for (const fs::path& left : leftFiles)
        if (failure.empty() && fs::exists(left))
          failure = fs::relative(left, temporary).string() + " was left where it lay at the start";
      if (endSignal) {
        kill(pid, SIGTERM);
      } else if (endDisplay) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
        server = 0;
      } else {
        display.AskToClose(w->id);
      }
    } else if (!ended) {
      failure = "the main window \"" + mainTitle + "\" never showed";
    } else {
      failure = "the program ended before its main window was closed";
    }
  }
  while (failure.empty() && !exited() && Clock::now() < deadline) pause();
  if (!ended) {
    if (failure.empty())
      failure = endDisplay  ? "the program did not end after its display went away"
                : endSignal ? "the program did not end after SIGTERM"
                            : "the program did not end after its main window was closed";
    if (!endDisplay || server) {
      std::fprintf(stderr, "quit_as_user: open windows:");
      for (const QuitWindow& w : display.Windows(pid)) std::fprintf(stderr, " \"%s\"", w.title.c_str());
      std::fprintf(stderr, "\n");
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  if (server) {
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
  }
  std::string printed;
  if (endDisplay) {
    std::ifstream in(printedPath);
    printed.assign(std::istreambuf_iterator<char>(in), {});
    std::fprintf(stderr, "%s", printed.c_str());
  }
  std::string left;
  std::error_code listing;
  for (const auto& entry : fs::recursive_directory_iterator(temporary, listing))
    left += " " + fs::relative(entry.path(), temporary).string();
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  if (failure.empty() && !left.empty()) failure = "it left in its temporary folder:" + left;
  if (!failure.empty()) {
    std::fprintf(stderr, "quit_as_user: %s\n", failure.c_str());
    return 1;
  }
  if (endDisplay) {
    const std::string problem = LostDisplayProblem(status, printed);
    if (!problem.empty()) {
      std::fprintf(stderr, "quit_as_user: the program lost its display and %s\n", problem.c_str());
      return 1;
    }
    std::printf("quit_as_user: %s lost its display and ended with status %d and the toolkit's message\n", argv[at],
                WEXITSTATUS(status));
    return 0;
  }
  if (endSignal) {
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGTERM) {
      std::fprintf(stderr, "quit_as_user: after SIGTERM the program ended with status %d, not by that signal\n", status);
      return 1;
    }
    std::printf("quit_as_user: %s ended by SIGTERM and left nothing behind\n", argv[at]);
    return 0;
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
