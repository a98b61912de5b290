// The editor left alone wakes no processor: nothing of it runs on a clock
// while nobody uses it, as a laptop needs of a desktop program for its deep
// sleep states. The editor is made by the program's own start, with the
// allocator the program links, and left in each place a user leaves it
// (the plan after the start, the finished 3D picture, decoration mode, the
// export dialog open); then the context switches of every thread of the
// process are counted over a quiet spell of the event loop. A thread woken
// by a clock of its own shows a switch at every tick, however loaded the
// machine; one that waits for something to happen shows none. Where the
// window itself keeps a clock by design (decoration mode's edge scrolling,
// a focused field's caret), what that clock sets to work is left out, and
// every other thread of the program must still sleep.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <utility>

#include "forms/ModeControllers.h"
#include "forms/RoomsmithStart.h"
#include "forms/frmExportDialog.h"
#include "forms/frmMain.h"
#include "forms/frmSplashScreen.h"
#include "settings/SettingsStore.h"
#include "support/own_editor_folder.h"
#include "updater/UpdateDescription.h"
#include "vcl/Dialogs.h"
#include "vcl/Forms.h"

namespace {

using Clock = std::chrono::steady_clock;

// The exit code that tells CTest the tests were skipped.
constexpr int kSkipped = 77;
// A spell long enough that a clock ticking every second shows in it twice.
constexpr auto kSpell = std::chrono::milliseconds(2500);
// Spells tried before the process counts as never settling: the work of
// the last step (a hand-back of freed pages, the views' release of their
// drawing, the allocator's delay) ends within the first ones.
constexpr int kSpells = 8;
// A thread's switches in one spell that still mean no clock of its own.
constexpr int kAllowed = 1;

// Up to this many threads are told apart; the editor runs about twenty.
constexpr int kMostThreads = 256;

struct ThreadSwitches {
  pid_t id = 0;
  char name[16] = {};
  long switches = 0;
};

struct ProcessSwitches {
  std::array<ThreadSwitches, kMostThreads> threads{};
  int count = 0;
};

// Reads a small file of /proc into buf without allocating: an allocation
// freed by the count itself would set the allocator's thread to work.
int ReadProcFile(const char* path, char* buf, int size) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  int got = 0;
  for (ssize_t n; got < size - 1 && (n = ::read(fd, buf + got, static_cast<std::size_t>(size - 1 - got))) > 0;)
    got += static_cast<int>(n);
  ::close(fd);
  buf[got] = '\0';
  return got;
}

long StatusField(const char* status, const char* field) {
  const char* at = std::strstr(status, field);
  return at ? std::strtol(at + std::strlen(field), nullptr, 10) : 0;
}

// Every thread of the process: its id, its name and its context switches
// so far, the ones it made waiting and the ones it was made to make. The
// threads are listed from the kernel's directory entries, read into a
// buffer of its own, since the C library's directory reading allocates.
void ReadSwitches(ProcessSwitches& out) {
  out.count = 0;
  const int dir = ::open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return;
  alignas(8) char entries[8192];
  for (long n; (n = ::syscall(SYS_getdents64, dir, entries, sizeof entries)) > 0;) {
    for (long at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(entries + at);
      at += entry->d_reclen;
      if (entry->d_name[0] < '0' || entry->d_name[0] > '9' || out.count == kMostThreads) continue;
      ThreadSwitches& t = out.threads[static_cast<std::size_t>(out.count)];
      t.id = static_cast<pid_t>(std::strtol(entry->d_name, nullptr, 10));
      char path[64], status[4096];
      std::snprintf(path, sizeof path, "/proc/self/task/%d/status", t.id);
      if (ReadProcFile(path, status, sizeof status) == 0) continue;  // ended meanwhile
      t.switches = StatusField(status, "voluntary_ctxt_switches:") + StatusField(status, "nonvoluntary_ctxt_switches:");
      std::snprintf(path, sizeof path, "/proc/self/task/%d/comm", t.id);
      ReadProcFile(path, t.name, sizeof t.name);
      if (char* end = std::strchr(t.name, '\n')) *end = '\0';
      ++out.count;
    }
  }
  ::close(dir);
}

// The event loop as the program turns it when nothing happens: waiting.
void WaitInEventLoop(std::chrono::milliseconds span) {
  QEventLoop loop;
  QTimer::singleShot(span, &loop, &QEventLoop::quit);
  loop.exec();
}

// Turns the event loop until done says so, at most `most`.
bool TurnUntil(const std::function<bool()>& done, std::chrono::seconds most) {
  const Clock::time_point end = Clock::now() + most;
  while (!done()) {
    if (Clock::now() > end) return false;
    Application->ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// What the window's own clock sets to work: the reader of its connection
// to the display, and the allocator's thread, which gives back what the
// clock's handling freed.
bool SetToWorkByTheWindow(const ThreadSwitches& thread) {
  return thread.id == getpid() || std::strcmp(thread.name, "QXcbEventQueue") == 0 ||
         std::strcmp(thread.name, "jemalloc_bg_thd") == 0;
}

// Quiet spells until one in which no thread woke more often than it may;
// an empty text then, else the threads that woke in the last spell. Where
// the window runs a clock of its own by design, only the other threads are
// counted.
std::string WakersOfAQuietSpell(bool windowTicks) {
  static ProcessSwitches before, after;
  std::string wakers;
  for (int spell = 0; spell < kSpells; ++spell) {
    ReadSwitches(before);
    WaitInEventLoop(kSpell);
    ReadSwitches(after);
    wakers.clear();
    for (int i = 0; i < after.count; ++i) {
      const ThreadSwitches& thread = after.threads[static_cast<std::size_t>(i)];
      if (windowTicks && SetToWorkByTheWindow(thread)) continue;
      long was = 0;
      for (int j = 0; j < before.count; ++j) {
        const ThreadSwitches& earlier = before.threads[static_cast<std::size_t>(j)];
        if (earlier.id == thread.id) was = earlier.switches;
      }
      const long woke = thread.switches - was;
      // The window's thread is woken once more, by the spell's own end.
      const long allowed = thread.id == getpid() ? kAllowed + 1 : kAllowed;
      if (woke > allowed)
        wakers += "  " + std::string(thread.name) + " (thread " + std::to_string(thread.id) + "): " +
                  std::to_string(woke) + "\n";
    }
    if (wakers.empty()) return wakers;
  }
  return wakers;
}

// Answers the start's notices; the export dialog's showing runs the case's
// script.
std::function<void(TForm*)> gExportScript;

class CancellingDialogs : public TDialogService {
 public:
  bool ExecuteFileDialog(TOpenDialog&) override { return false; }
  bool ExecuteColorDialog(TColorDialog&) override { return false; }
  int MessageBox(const String&, const String&, int) override { return 1; }
};

// The start over: its splash gone, the driver notice answered, the update
// check done and the plan named on the command line read.
void AwaitTheStart() {
  static bool started = false;
  if (started) return;
  ASSERT_TRUE(TurnUntil([] { return frmMain->Visible() && frmSplashScreen && !frmSplashScreen->Visible(); },
                        std::chrono::seconds(60)));
  ASSERT_TRUE(TurnUntil([] { return frmMain->GetMode() == emSketch; }, std::chrono::seconds(30)));
  started = true;
}

struct Place {
  const char* name;
  // Leaves the editor where the user left it; the spells are counted inside.
  std::function<void(const std::function<void()>& count)> enter;
  // Why the window's thread ticks there by design, when it does.
  const char* windowClock = nullptr;
};

void OnThePlan(const std::function<void()>& count) {
  frmMain->ImageButtonSketchClick(frmMain);
  count();
}

void InDecoration(const std::function<void()>& count) {
  frmMain->ImageButtonTextureClick(frmMain);
  count();
}

// Entering the view renders its finished picture before the click returns.
void AtTheFinished3DPicture(const std::function<void()>& count) {
  frmMain->ImageButton3DClick(frmMain);
  ASSERT_TRUE(TurnUntil([] { return frmMain->ImageButtonTool3DRenderPilot->GetState() == BSSelected; },
                        std::chrono::seconds(240)))
      << "the 3D picture was not finished";
  count();
  frmMain->ImageButtonTextureClick(frmMain);
}

// The spells are counted while the dialog waits for the user.
void WithTheExportDialogOpen(const std::function<void()>& count) {
  frmMain->ImageButtonTextureClick(frmMain);
  gExportScript = [count](TForm*) {
    QTimer::singleShot(0, [count] {
      count();
      frmExportDialog->ImageButtonHideClick(frmExportDialog);
    });
  };
  frmMain->ImageButtonExportClick(frmMain);
  gExportScript = nullptr;
}

class IdleEditor : public testing::TestWithParam<Place> {};

TEST_P(IdleEditor, NoThreadWakesWhileNobodyUsesIt) {
  AwaitTheStart();
  if (HasFatalFailure()) return;
  std::string wakers = "never counted";
  const bool windowTicks = GetParam().windowClock != nullptr;
  GetParam().enter([&wakers, windowTicks] { wakers = WakersOfAQuietSpell(windowTicks); });
  EXPECT_EQ(wakers, "") << "threads of the idle editor woke in every spell of "
                        << std::chrono::duration_cast<std::chrono::milliseconds>(kSpell).count()
                        << " ms; in the last one:\n"
                        << wakers;
}

INSTANTIATE_TEST_SUITE_P(Places, IdleEditor,
                         testing::Values(Place{"OnThePlanAfterTheStart", OnThePlan},
                                         Place{"AtTheFinished3DPicture", AtTheFinished3DPicture},
                                         Place{"InDecorationMode", InDecoration,
                                               "the mode's edge-scroll timer runs while the mode is active, every "
                                               "100 ms, for an item carried to the view's edge"},
                                         Place{"WithTheExportDialogOpen", WithTheExportDialogOpen,
                                               "the caret of the dialog's focused size field blinks"}),
                         [](const testing::TestParamInfo<Place>& info) { return std::string(info.param.name); });

// The update check must not look for a server off this machine.
void KeepUpdateCheckLocal() {
  const auto d = ryn::updater::RoomsmithUpdateDescription();
  ryn::settings::WriteValue(ryn::updater::FtpKey(d), "server", "127.0.0.1");
  ryn::settings::WriteValue(ryn::updater::FtpKey(d), "port", "9");
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    std::fprintf(stderr, "The idle editor needs an X display; run it under xvfb-run. Skipped.\n");
    return kSkipped;
  }
  if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  const std::filesystem::path root = rtest::OwnEditorFolder("roomsmith_idle", ROOMSMITH_PROGRAM_DIR);
  if (root.empty()) return 1;
  // The driver's warm-up beside the program is a process of its own and
  // does not run here: with its cache off it is not started.
  ::setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
  int status = 1;
  try {
    Application->Initialize(argc, argv);
    KeepUpdateCheckLocal();
    CancellingDialogs dialogs;
    SetDialogService(&dialogs);
    SetModalHook([](TForm* form) {
      if (form == frmExportDialog) {
        if (gExportScript) gExportScript(form);
      } else {
        form->SetModalResult(mrOk);
      }
    });
    CreateRoomsmithWindows(ROOMSMITH_PROGRAM_DIR "/Samples/TwoRooms.rsm");
    // The cases run from the event loop once the main window shows: the
    // start turns the loop while it shows its windows, and a case run from
    // in there would wait for a window whose showing it holds up.
    QTimer start;
    start.setInterval(50);
    QObject::connect(&start, &QTimer::timeout, [&start, &status] {
      if (!frmMain || !frmMain->Visible()) return;
      start.stop();
      status = RUN_ALL_TESTS();
      Application->Terminate();
    });
    start.start();
    Application->Run();
    SetDialogService(nullptr);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "roomsmith_idle_tests: %s\n", e.what());
    status = 1;
  }
  std::filesystem::remove_all(root);
  return status;
}
