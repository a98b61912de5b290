// The random user gets out of every loop it is caught in, or says it cannot:
// a drag of the toolkit's is let go, a second one in the same gesture too,
// a step that never returns fails the run even while the event loop turns,
// but one that waits on work showing its progress is no hang.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.h"

extern char** environ;

namespace {

std::string Text(const std::string& path) {
  std::ifstream in(path);
  return {std::istreambuf_iterator<char>(in), {}};
}

struct ProbeRun {
  bool ended = false;  // within the deadline
  int status = -1;
  std::string printed;
  std::string log;
};

// Runs the probe with the random user inside, letting go after 1 s and
// counting 8 s without progress as a hang; `more` adds to the environment or
// overrides it ("NAME=value").
ProbeRun RunProbe(const char* probe, int deadlineSeconds, const std::vector<std::string>& more = {}) {
  rtest::TempFolder tmp;
  ::mkdir((tmp / "run").c_str(), 0700);
  std::vector<std::string> own{"RYN_EXERCISE_SEED=1", "RYN_EXERCISE_EVENTS=12", "RYN_EXERCISE_SECONDS=30",
                               "RYN_EXERCISE_HANG=8", "RYN_EXERCISE_LETGO=1", "QT_QPA_PLATFORM=xcb",
                               "RYN_EXERCISE_OUT=" + tmp.path(), "RYN_SETTINGS_DIR=" + tmp / "settings",
                               "XDG_CONFIG_HOME=" + tmp / "settings", "XDG_RUNTIME_DIR=" + tmp / "run",
                               std::string("RYN_PROBE=") + probe};
  own.insert(own.end(), more.begin(), more.end());
  const auto nameOf = [](const std::string& v) { return v.substr(0, v.find('=')); };
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string inherited = *e;
    if (std::none_of(own.begin(), own.end(), [&](const std::string& v) { return nameOf(v) == nameOf(inherited); }))
      env.push_back(inherited);
  }
  // The last word on a name wins.
  for (auto v = own.rbegin(); v != own.rend(); ++v)
    if (std::none_of(env.begin(), env.end(), [&](const std::string& e) { return nameOf(e) == nameOf(*v); }))
      env.push_back(*v);
  std::vector<char*> envp;
  for (std::string& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string program = EXERCISER_PROBE;
  char* argv[] = {program.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, (tmp / "printed.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  ProbeRun run;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(deadlineSeconds);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      run.printed = Text(tmp / "printed.txt");
      run.log = Text(tmp / "exercise.log");
      return run;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  run.ended = true;
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.printed = Text(tmp / "printed.txt");
  run.log = Text(tmp / "exercise.log");
  return run;
}

TEST(Exerciser, LetsGoOfEveryDragOfTheToolkitsInOneGesture) {
  const ProbeRun run = RunProbe("drags", 120);
  ASSERT_TRUE(run.ended) << "the run sat in a drag:\n" << run.printed << run.log;
  EXPECT_EQ(run.status, 0) << run.log;
  EXPECT_NE(run.printed.find("probe: drag 1 ended\nprobe: drag 2 ended"), std::string::npos) << run.printed;
  EXPECT_NE(run.log.find("\nEND"), std::string::npos) << run.log;
}

TEST(Exerciser, AStepThatNeverReturnsFailsTheRunWhileTheLoopTurns) {
  const ProbeRun run = RunProbe("stuck", 120);
  ASSERT_TRUE(run.ended) << "the run sat in the loop:\n" << run.printed << run.log;
  EXPECT_EQ(run.status, 97);
  EXPECT_NE(run.printed.find("probe: stuck"), std::string::npos) << run.printed;
  EXPECT_NE(run.log.find("FAIL: the random user made no progress for"), std::string::npos) << run.log;
}

// Longer than the hang bound (8 s), as a long render is: the event loop
// turns and a progress bar moves, and the run goes on once the work ends.
TEST(Exerciser, WorkThatShowsItsProgressIsNoHang) {
  const ProbeRun run = RunProbe("busy", 120);
  ASSERT_TRUE(run.ended) << "the run sat in the work:\n" << run.printed << run.log;
  EXPECT_EQ(run.status, 0) << run.log;
  EXPECT_NE(run.printed.find("probe: busy ended"), std::string::npos) << run.printed;
  EXPECT_EQ(run.log.find("FAIL"), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("\nEND"), std::string::npos) << run.log;
}

// The controls a run's log names as pressed in one window: by clicks, double
// clicks, drags and answers, with the wheel and keys left out (they go to the
// control aimed at itself).
std::set<std::string> NamedAsPressed(const std::string& log, const std::string& window) {
  const std::regex pressed("^#[0-9]+ (?:(?:right )?click|double click|drag) " + window + "\\.([A-Za-z_0-9]*)\\(|" +
                           "^#[0-9]+ answer " + window + " with ([A-Za-z_0-9]*)");
  std::set<std::string> names;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);)
    if (std::smatch m; std::regex_search(line, m, pressed)) names.insert(m[1].matched ? m[1].str() : m[2].str());
  return names;
}

// A click aimed at a button that lies under another presses the one on top,
// and the log says so: the box's answer aims at its Cancel and presses No.
TEST(Exerciser, TheLogNamesTheControlAPressReaches) {
  const ProbeRun run = RunProbe("covered", 120);
  ASSERT_TRUE(run.ended) << run.printed << run.log;
  EXPECT_EQ(run.status, 0) << run.log;
  // The fixture: what lies behind is never pressed.
  EXPECT_EQ(run.printed.find("pressed ButtonCancel"), std::string::npos) << run.printed;
  EXPECT_EQ(run.printed.find("pressed PanelBehind"), std::string::npos) << run.printed;
  EXPECT_NE(run.log.find("answer frmCoveredBox with ButtonNo"), std::string::npos) << run.log;
  const std::set<std::string> named = NamedAsPressed(run.log, "frmCoveredBox");
  EXPECT_FALSE(named.empty()) << run.log;
  for (const std::string& name : named)
    EXPECT_NE(run.printed.find("probe: pressed " + name + "\n"), std::string::npos)
        << "the log names " << name << " as pressed:\n" << run.printed << run.log;
}

// Finishing meets a run whose end asks a question that starts it again when
// answered No, as the stitcher's row of fisheye shots without parameters
// does: the user stops the work instead of answering its question forever,
// and the program ends.
TEST(Exerciser, FinishingStopsWorkThatItsQuestionStartsAgain) {
  const ProbeRun run = RunProbe("restarts", 150, {"RYN_EXERCISE_EVENTS=0"});
  ASSERT_TRUE(run.ended) << run.printed << run.log;
  EXPECT_EQ(run.status, 0) << run.log;
  // The fixture: No started the work again before the user stopped it.
  EXPECT_NE(run.printed.find("probe: work again\nprobe: work stopped through"), std::string::npos) << run.printed;
  EXPECT_EQ(run.log.find("FAIL"), std::string::npos) << run.log;
  EXPECT_NE(run.log.find("\nEND"), std::string::npos) << run.log;
}

// A run's log without what may differ between two runs of one seed by
// right: the seconds its random events took.
std::string Comparable(const std::string& log) {
  return std::regex_replace(log, std::regex("(random events done: [0-9]+) in [^\n]*"), "$1");
}

// The controls the log sends keys to, one for each key, in order.
std::vector<std::string> KeysInLog(const std::string& log) {
  const std::regex key("^#[0-9]+ key .* to frmProbe\\.([A-Za-z_0-9]+)\\("),
      typed("^#[0-9]+ type \"([^\"]*)\" into ([A-Za-z_0-9]+)$");
  std::vector<std::string> names;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    if (std::smatch m; std::regex_search(line, m, key)) names.push_back(m[1]);
    if (std::smatch m; std::regex_search(line, m, typed)) names.insert(names.end(), m[1].length(), m[2]);
  }
  return names;
}

std::vector<std::string> KeysPrinted(const std::string& printed) {
  const std::regex key("^probe: key to ([A-Za-z_0-9]+)$");
  std::vector<std::string> names;
  std::istringstream lines(printed);
  for (std::string line; std::getline(lines, line);)
    if (std::smatch m; std::regex_search(line, m, key)) names.push_back(m[1]);
  return names;
}

// Two runs of one seed whose timing differs as two machines' does: the first
// event later, the work taking longer, the keyboard moved and a window laid
// out anew in the window system's own time. They must meet the same events,
// and each key must reach the control the log names.
struct ReplayTiming {
  const char* what;
  std::vector<std::string> first, second;
};

void PrintTo(const ReplayTiming& timing, std::ostream* out) { *out << timing.what; }

class ExerciserReplay : public ::testing::TestWithParam<ReplayTiming> {};

TEST_P(ExerciserReplay, GivesTheSameEventsWhateverTheTiming) {
  const ReplayTiming& timing = GetParam();
  std::vector<std::string> first{"RYN_EXERCISE_EVENTS=60", "RYN_EXERCISE_SECONDS=200", "RYN_EXERCISE_DELAY=500"};
  std::vector<std::string> second{"RYN_EXERCISE_EVENTS=60", "RYN_EXERCISE_SECONDS=200", "RYN_EXERCISE_DELAY=1500"};
  first.insert(first.end(), timing.first.begin(), timing.first.end());
  second.insert(second.end(), timing.second.begin(), timing.second.end());
  const ProbeRun a = RunProbe("replay", 240, first);
  const ProbeRun b = RunProbe("replay", 240, second);
  ASSERT_TRUE(a.ended && b.ended) << a.log << b.log;
  EXPECT_EQ(a.status, 0) << a.log;
  EXPECT_EQ(b.status, 0) << b.log;
  EXPECT_EQ(Comparable(a.log), Comparable(b.log));
  for (const ProbeRun* run : {&a, &b}) {
    const std::vector<std::string> keys = KeysInLog(run->log);
    EXPECT_FALSE(keys.empty()) << run->log;
    EXPECT_EQ(keys, KeysPrinted(run->printed)) << run->log << run->printed;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Timings, ExerciserReplay,
    ::testing::Values(
        // Work that ends before the loop turns again, and work the user waits
        // for (or stops at once).
        ReplayTiming{"work", {"RYN_PROBE_WORK_MS=0"}, {"RYN_PROBE_WORK_MS=1500"}},
        // The keyboard left where the clicks put it, and moved away from it
        // every few milliseconds.
        ReplayTiming{"keyboard", {"RYN_PROBE_WORK_MS=0"}, {"RYN_PROBE_WORK_MS=0", "RYN_PROBE_FOCUS_MS=5"}},
        // A window given its size at once, and only when the window manager
        // gets round to it.
        ReplayTiming{"layout", {"RYN_PROBE_WORK_MS=0"}, {"RYN_PROBE_WORK_MS=0", "RYN_PROBE_LAYOUT_MS=150"}},
        // A work area that scrolls on its own timer while the pointer lies
        // near its edge, and whose presses there take long enough for the
        // timer to fall due.
        ReplayTiming{"edge", {"RYN_PROBE=edge"}, {"RYN_PROBE=edge", "RYN_PROBE_PRESS_MS=150"}},
        // The same area paging on that timer while a button holds it.
        ReplayTiming{"holding",
                     {"RYN_PROBE=edge", "RYN_PROBE_PAGING=1"},
                     {"RYN_PROBE=edge", "RYN_PROBE_PAGING=1", "RYN_PROBE_PRESS_MS=150"}}),
    [](const ::testing::TestParamInfo<ReplayTiming>& info) { return std::string(info.param.what); });

}  // namespace
