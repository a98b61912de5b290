// The driver's warm-up for the 3D view: what it leaves in the driver's cache
// folder covers what the view's pictures then draw; its program ends at
// once whenever the editor asks, and with the editor however it ends; it is
// collected when it ends, runs once for a driver and a build, and not at all
// where the driver can keep nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "scene/Scene3D.h"
#include "scene/SceneRenderer.h"
#include "support/temp_folder.h"
#include "tests/roomsmith/decoration/egl_canvas.h"
#include "tests/roomsmith/scene/SamplePlan.h"
#include "views/GLWarmUp.h"

namespace rs = ryn::roomsmith;
namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// The machine code the driver keeps: a file per piece in its cache folder.
int KeptPieces(const fs::path& folder) {
  int n = 0;
  std::error_code e;
  for (fs::recursive_directory_iterator it(folder, e), end; it != end; it.increment(e))
    if (it->is_regular_file() && it->path().filename() != "index" && it->path().filename() != rs::kGLWarmUpMark) ++n;
  return n;
}

std::string ReadWhole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWhole(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// A child of this process, as the kernel lists it: its pid, its state
// letter ('Z' for a zombie) and its name (cut to 15 characters).
struct Child {
  pid_t pid;
  char state;
  std::string name;
};

// A process's stat line; empty once the process is gone. One that ends while
// the line is read fails the read itself (ESRCH), which the streams would
// throw for.
std::string StatLine(const fs::path& file) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char line[1024];
  const ssize_t n = read(fd, line, sizeof line);
  close(fd);
  return n > 0 ? std::string(line, static_cast<std::size_t>(n)) : std::string();
}

std::vector<Child> Children() {
  std::vector<Child> children;
  std::error_code e;
  for (fs::directory_iterator it("/proc", e), end; it != end; it.increment(e)) {
    const std::string entry = it->path().filename().string();
    if (entry.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = StatLine(it->path() / "stat");
    const auto open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 4 >= stat.size()) continue;
    const char state = stat[close + 2];
    const long parent = std::strtol(stat.c_str() + close + 4, nullptr, 10);
    if (parent == getpid())
      children.push_back({static_cast<pid_t>(std::atol(stat.c_str())), state, stat.substr(open + 1, close - open - 1)});
  }
  return children;
}

// The warm-up programs among them, by the name the kernel gives them.
std::vector<Child> WarmUps() {
  std::vector<Child> found;
  for (const Child& c : Children())
    if (std::string(rs::kGLWarmUpProgram).rfind(c.name, 0) == 0 && c.name.size() >= 12) found.push_back(c);
  return found;
}

template <typename Pred>
bool Within(std::chrono::milliseconds most, Pred done) {
  const auto end = std::chrono::steady_clock::now() + most;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// At the idle priority, beside builds on every processor, a whole warm-up
// may take minutes.
constexpr auto kWholeWarmUp = 600s;

// The driver writes its cache on a thread of each display; ending the
// display waits for what it still has to write.
void EndWindowlessDisplay() {
  auto getPlatformDisplay =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (!getPlatformDisplay) return;
  const EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display != EGL_NO_DISPLAY) eglTerminate(display);
}

// A cache folder of the test's own, set before the driver first starts in
// this process (each case below runs in a process of its own).
struct FreshCache {
  FreshCache() {
    std::string name = (fs::temp_directory_path() / "roomsmith_warm_up_XXXXXX").string();
    if (mkdtemp(name.data())) folder = name;
    ::setenv("MESA_SHADER_CACHE_DIR", folder.c_str(), 1);
    ::unsetenv("MESA_SHADER_CACHE_DISABLE");
  }
  ~FreshCache() {
    std::error_code e;
    fs::remove_all(folder, e);
  }
  fs::path folder;
};

// The 3D view's pictures of the sample plan, drawn as the view draws them:
// the live one, the quick shadowed one and the whole idle render, shown on
// the view's framebuffer and read back.
void DrawTheViewsPictures() {
  constexpr int kWidth = 160, kHeight = 120;
  rtest::EglCanvas canvas(kWidth, kHeight);
  ASSERT_TRUE(canvas.ok());
  const rs::TextureGlCalls previous = rs::SetTextureGlCalls(rs::OpenGlTextureCalls());
  {
    rtest::SamplePlan plan(ROOMSMITH_PROGRAM_DIR "/");
    rs::uTexLib cache;
    rs::SceneSettings settings;
    settings.programFolder = ROOMSMITH_PROGRAM_DIR "/";
    rs::uScene3D scene(plan.mode, plan.sketch, settings, &cache);
    plan.mode.GetRoomTextures().UploadAll();
    cache.UploadAll();
    scene.GetFurnitureTable().UploadTextures();
    scene.GetOpeningTable().UploadTextures();
    rs::uSceneRenderer renderer(scene);
    renderer.InitGLState();
    rs::RenderView view;
    view.width = kWidth;
    view.height = kHeight;
    view.distance = 900;
    view.tilt = 45;
    view.heading = 20;
    renderer.PaintLive(view);
    ASSERT_TRUE(renderer.UseTarget(kWidth, kHeight));
    renderer.SetCamera(view);
    EXPECT_TRUE(renderer.QuickRender(view));
    renderer.ShowOnOuter();
    EXPECT_TRUE(renderer.RenderPilot(view));
    renderer.ShowFinishedPicture();
    renderer.ShowOnOuter();
    renderer.ReleaseTarget();
    (void)rs::uSceneRenderer::ReadPicture(kWidth, kHeight);
    glFinish();
    renderer.FreeTarget();
  }
  rs::SetTextureGlCalls(previous);
}

TEST(GLWarmUp, LeavesTheCodeOfEveryPictureOfTheViewInTheDriversCache) {
  FreshCache fresh;
  ASSERT_FALSE(fresh.folder.empty());
  ASSERT_GT(rs::DrawGLWarmUp(ROOMSMITH_PROGRAM_DIR "/"), 0) << "no windowless OpenGL context";
  const int warmed = KeptPieces(fresh.folder);
  ASSERT_GT(warmed, 0) << "the driver keeps no cache here";
  // Where the editor looks before it starts a warm-up is where the driver
  // put it.
  EXPECT_EQ(KeptPieces(rs::DriverCacheFolder()), warmed) << rs::DriverCacheFolder();
  DrawTheViewsPictures();
  EndWindowlessDisplay();
  // What a context drawing the pictures compiled of its own: the warm-up
  // draws a furnished plan up to its quick picture and the rest of the
  // view's drawing in kind, not call for call, so it leaves a few pieces to
  // the view (a tenth of what it warms, of the finished picture's passes);
  // a warm-up that lost a kind of drawing leaves many more.
  const int own = KeptPieces(fresh.folder) - warmed;
  EXPECT_LE(own, warmed / 4) << warmed << " pieces warmed";
}

// The program beside the editor's, as the start runs it: at the idle
// priority it may take minutes on a busy machine, so it is only started
// and ended here (its drawing is the case above's).
TEST(GLWarmUp, EndsAtOnceWhenAsked) {
  FreshCache fresh;
  const std::string folder = ROOMSMITH_PROGRAM_DIR "/";
  for (const auto after : {0ms, 300ms}) {
    rs::StartGLWarmUp(folder);
    // A second start while one runs starts no second one.
    rs::StartGLWarmUp(folder);
    EXPECT_FALSE(rs::AwaitGLWarmUp(after)) << "nothing started";
    const auto asked = std::chrono::steady_clock::now();
    rs::StopGLWarmUp();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 5s);
    EXPECT_TRUE(rs::AwaitGLWarmUp(0ms));
    EXPECT_FALSE(rs::GLWarmUpFinished());
    // Asked again with none running: nothing happens.
    rs::StopGLWarmUp();
  }
}

TEST(GLWarmUp, NoneWithoutItsProgramOrWhereTheDriverKeepsNoCache) {
  FreshCache fresh;
  rs::StartGLWarmUp(fresh.folder.string() + "/");
  EXPECT_TRUE(rs::AwaitGLWarmUp(0ms));
  EXPECT_FALSE(rs::GLWarmUpFinished());
  // The driver's switch under its present name and under its old one.
  for (const char* name : {"MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DISABLE"}) {
    ::setenv(name, "true", 1);
    rs::StartGLWarmUp(ROOMSMITH_PROGRAM_DIR "/");
    EXPECT_TRUE(rs::AwaitGLWarmUp(0ms)) << name;
    EXPECT_FALSE(rs::GLWarmUpFinished()) << name;
    rs::StopGLWarmUp();
    ::unsetenv(name);
  }
}

// The driver's own order, found by trying it: its variable for the folder
// (the present name, else the old one), else the user's cache folder, else
// .cache in the home the password database gives the account, which the
// driver takes whatever $HOME says. A variable set to nothing names a folder
// the driver cannot make: it keeps no cache at all.
TEST(GLWarmUp, LooksForTheDriversCacheWhereTheDriverKeepsIt) {
  using Text = std::optional<std::string>;
  struct Case {
    Text shaderDir, glslDir, cacheHome, accountHome;
    bool off, singleFile, database;
    const char* folder;
  };
  const Case cases[] = {
      {"/s", "/g", "/x", "/a", false, false, false, "/s/mesa_shader_cache"},
      {{}, "/g", "/x", "/a", false, false, false, "/g/mesa_shader_cache"},
      {{}, {}, "/x", "/a", false, false, false, "/x/mesa_shader_cache"},
      {{}, {}, {}, "/a", false, false, false, "/a/.cache/mesa_shader_cache"},
      {"", {}, "/x", "/a", false, false, false, ""},
      {{}, "", "/x", "/a", false, false, false, ""},
      {{}, {}, "", "/a", false, false, false, ""},
      {{}, {}, {}, {}, false, false, false, ""},
      {{}, {}, {}, "", false, false, false, ""},
      {"/s", {}, {}, "/a", true, false, false, ""},
      {{}, {}, {}, "/a", false, true, false, "/a/.cache/mesa_shader_cache_sf"},
      {{}, {}, "/x", "/a", false, false, true, "/x/mesa_shader_cache_db"},
      {{}, {}, {}, "/a", false, true, true, "/a/.cache/mesa_shader_cache_sf"},
  };
  for (const Case& c : cases) {
    rs::DriverCacheSettings settings;
    settings.shaderCacheDir = c.shaderDir;
    settings.glslCacheDir = c.glslDir;
    settings.cacheHome = c.cacheHome;
    settings.accountHome = c.accountHome;
    settings.switchedOff = c.off;
    settings.singleFile = c.singleFile;
    settings.database = c.database;
    const auto shown = [](const Text& t) { return t ? "'" + *t + "'" : std::string("-"); };
    EXPECT_EQ(rs::DriverCacheFolder(settings), c.folder)
        << shown(c.shaderDir) << " " << shown(c.glslDir) << " " << shown(c.cacheHome) << " " << shown(c.accountHome);
  }
}

// The same read from this process's environment and password database.
TEST(GLWarmUp, ReadsTheDriversVariablesAndTheAccountsHomeNotHome) {
  // A user the password database does not know (a bare uid) has none.
  const passwd* account = getpwuid(getuid());
  const std::string expected = account && account->pw_dir && *account->pw_dir
                                   ? std::string(account->pw_dir) + "/.cache/mesa_shader_cache"
                                   : std::string();
  rtest::ScopedEnv shaderDir("MESA_SHADER_CACHE_DIR", std::nullopt), glslDir("MESA_GLSL_CACHE_DIR", std::nullopt),
      cacheHome("XDG_CACHE_HOME", std::nullopt), home("HOME", "/elsewhere/home"),
      singleFile("MESA_DISK_CACHE_SINGLE_FILE", std::nullopt), database("MESA_DISK_CACHE_DATABASE", std::nullopt);
  EXPECT_EQ(rs::DriverCacheFolder(), expected);
  {
    rtest::ScopedEnv set("XDG_CACHE_HOME", "");
    EXPECT_EQ(rs::DriverCacheFolder(), "");
  }
  // The switch: the present name wins whenever it is set, even empty; the
  // driver's words for yes in any case.
  using Text = std::optional<std::string>;
  const struct {
    Text present, old;
    bool off;
  } switches[] = {
      {"1", {}, true},     {"TRUE", {}, true}, {"y", {}, true},   {"Yes", {}, true}, {"0", {}, false},
      {"2", {}, false},    {"", "1", false},   {{}, "1", true},   {{}, "no", false}, {"false", "true", false},
  };
  for (const auto& c : switches) {
    rtest::ScopedEnv present("MESA_SHADER_CACHE_DISABLE", c.present), old("MESA_GLSL_CACHE_DISABLE", c.old);
    EXPECT_EQ(rs::CurrentDriverCacheSettings().switchedOff, c.off)
        << (c.present ? *c.present : "-") << " " << (c.old ? *c.old : "-");
  }
}

// A whole warm-up, as the start runs it: nothing has to wait for it for it
// to be collected when it ends, it marks the cache, and a start that finds
// the cache so marked for this driver and this build draws nothing again;
// a mark for another driver or build is drawn over.
TEST(GLWarmUp, CollectedWhenItEndsAndRunOnceForADriverAndABuild) {
  const std::string folder = ROOMSMITH_PROGRAM_DIR "/";
  std::string mark;
  {
    FreshCache fresh;
    const fs::path markFile = fs::path(rs::DriverCacheFolder()) / rs::kGLWarmUpMark;
    WriteWhole(markFile, "renderer another\n");
    rs::StartGLWarmUp(folder);
    ASSERT_EQ(WarmUps().size(), 1u) << "nothing started";
    ASSERT_TRUE(Within(kWholeWarmUp, [] {
      const auto w = WarmUps();
      return w.empty() || w.front().state == 'Z';
    })) << "still drawing";
    EXPECT_TRUE(Within(2s, [] { return WarmUps().empty(); })) << "left as a zombie";
    EXPECT_TRUE(rs::AwaitGLWarmUp(0ms));
    ASSERT_TRUE(rs::GLWarmUpFinished());
    EXPECT_GT(KeptPieces(fresh.folder), 0);
    mark = ReadWhole(markFile);
    EXPECT_NE(mark.find("renderer "), std::string::npos) << mark;
    EXPECT_NE(mark, "renderer another\n");
  }
  FreshCache fresh;
  WriteWhole(fs::path(rs::DriverCacheFolder()) / rs::kGLWarmUpMark, mark);
  rs::StartGLWarmUp(folder);
  ASSERT_TRUE(rs::AwaitGLWarmUp(kWholeWarmUp));
  EXPECT_TRUE(rs::GLWarmUpFinished());
  EXPECT_EQ(KeptPieces(fresh.folder), 0) << "drawn again";
}

// The editor gone at once after starting it, before the warm-up could ask
// to be ended with it, or later: the warm-up ends, at once drawing nothing.
// This process takes it over as its new parent to see it end.
TEST(GLWarmUp, EndsWhenTheEditorIsGone) {
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  for (const auto after : {0ms, 300ms}) {
    SCOPED_TRACE(after.count());
    FreshCache fresh;
    const pid_t editor = fork();
    ASSERT_GE(editor, 0);
    if (editor == 0) {
      rs::StartGLWarmUp(ROOMSMITH_PROGRAM_DIR "/");
      if (after.count() > 0) std::this_thread::sleep_for(after);
      raise(SIGKILL);
      _exit(3);
    }
    int status = 0;
    ASSERT_EQ(waitpid(editor, &status, 0), editor);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::vector<Child> orphans = WarmUps();
    ASSERT_EQ(orphans.size(), 1u) << "nothing started";
    const pid_t warmUp = orphans.front().pid;
    const bool ended = Within(60s, [&] { return waitpid(warmUp, &status, WNOHANG) == warmUp; });
    if (!ended) {
      kill(warmUp, SIGKILL);
      waitpid(warmUp, &status, 0);
    }
    EXPECT_TRUE(ended) << "still running a minute after its editor";
    EXPECT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "ran to its end";
    if (after.count() == 0) {
      EXPECT_EQ(KeptPieces(fresh.folder), 0);
    }
  }
  prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// Where the driver's cache folder lies on a mount of its own, in a child
// process with mounts of its own: whether a warm-up starts. 77: no mounts
// can be made here.
enum class CacheMount { ReadOnly, Full, Roomy };

// This process with mounts of its own, where nothing it mounts reaches the
// rest of the system; false where none can be had.
bool OwnMounts() {
  if (geteuid() == 0) {
    if (unshare(CLONE_NEWNS) != 0) return false;
  } else {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
    std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
  }
  return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

int StartsOnMount(CacheMount kind, const fs::path& at) {
  if (!OwnMounts()) return 77;
  const char* size = kind == CacheMount::Roomy ? "size=256m" : "size=4m";
  if (mount("tmpfs", at.c_str(), "tmpfs", 0, size) != 0) return 77;
  if (kind == CacheMount::ReadOnly && mount(nullptr, at.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, size) != 0) return 77;
  if (kind == CacheMount::Full) {
    std::ofstream fill(at / "fill", std::ios::binary);
    const std::string block(1 << 16, 'x');
    while (fill.write(block.data(), static_cast<std::streamsize>(block.size())) && fill.flush()) {
    }
  }
  ::setenv("MESA_SHADER_CACHE_DIR", at.c_str(), 1);
  rs::StartGLWarmUp(ROOMSMITH_PROGRAM_DIR "/");
  const bool started = !rs::AwaitGLWarmUp(0ms);
  rs::StopGLWarmUp();
  return started ? 1 : 0;
}

TEST(GLWarmUp, NoneWhereTheDriversCacheCannotBeWritten) {
  const struct {
    CacheMount kind;
    const char* name;
    bool starts;
  } cases[] = {
      {CacheMount::ReadOnly, "read-only", false},
      {CacheMount::Full, "full", false},
      {CacheMount::Roomy, "roomy", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FreshCache fresh;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(StartsOnMount(c.kind, fresh.folder));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) {
      GTEST_SKIP() << "no mounts of a process's own here";
    }
    EXPECT_EQ(WEXITSTATUS(status), c.starts ? 1 : 0) << (c.starts ? "none started" : "started");
  }
}

// With mounts of its own, the password database names `home` as the home of
// this process's user.
bool AccountHomeIs(const fs::path& home, const fs::path& scratch) {
  const fs::path passwd = scratch / "passwd";
  std::ofstream(passwd) << "user:x:" << getuid() << ":" << getgid() << ":user:" << home.string() << ":/bin/sh\n";
  return mount(passwd.c_str(), "/etc/passwd", nullptr, MS_BIND, nullptr) == 0;
}

bool MountReadOnly(const fs::path& folder) {
  return mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
         mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

int FilesBelow(const fs::path& folder) {
  int n = 0;
  std::error_code e;
  for (fs::recursive_directory_iterator it(folder, e), end; it != end; it.increment(e)) ++n;
  return n;
}

// The warm-up for a user whose $HOME is not the home the password database
// gives the account (a service account, a container run with a bare uid,
// $HOME pointed elsewhere): the start starts it where the driver can keep
// its cache below the account's home, whatever $HOME allows, and its work
// leaves the driver's code and its mark there and nothing below $HOME; the
// start does not start it where the account's home is missing or read-only.
TEST(GLWarmUp, FollowsTheDriverToTheAccountsHomeWhateverHomeSays) {
  enum class Account { Writable, Missing, ReadOnly };
  const struct {
    const char* name;
    Account account;
    bool homeReadOnly;
    int outcome;  // 0 none started, 1 started, and its work drawn and marked
  } cases[] = {
      {"account's home writable, $HOME read-only", Account::Writable, true, 1},
      {"account's home missing", Account::Missing, false, 0},
      {"account's home read-only, $HOME writable", Account::ReadOnly, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rtest::TempFolder root;
    const fs::path home = root / "home", account = root / (c.account == Account::Missing ? "gone" : "account");
    fs::create_directories(home);
    if (c.account != Account::Missing) fs::create_directories(account);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (!OwnMounts() || !AccountHomeIs(account, root.path())) _exit(77);
      if (c.account == Account::ReadOnly && !MountReadOnly(account)) _exit(77);
      if (c.homeReadOnly && !MountReadOnly(home)) _exit(77);
      for (const char* name : {"MESA_SHADER_CACHE_DIR", "MESA_GLSL_CACHE_DIR", "XDG_CACHE_HOME",
                               "MESA_SHADER_CACHE_DISABLE", "MESA_GLSL_CACHE_DISABLE"})
        ::unsetenv(name);
      ::setenv("HOME", home.c_str(), 1);
      ::setenv("RYN_SETTINGS_DIR", (root / "settings").c_str(), 1);
      rs::StartGLWarmUp(ROOMSMITH_PROGRAM_DIR "/");
      const bool started = !rs::AwaitGLWarmUp(0ms);
      rs::StopGLWarmUp();
      if (!started) _exit(0);
      // Its whole work here, not at the idle priority, which a busy machine
      // may keep waiting for minutes.
      _exit(rs::RunGLWarmUp(ROOMSMITH_PROGRAM_DIR "/") == rs::GLWarmUpOutcome::Drawn ? 1 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) {
      GTEST_SKIP() << "no mounts of a process's own here";
    }
    EXPECT_EQ(WEXITSTATUS(status), c.outcome);
    EXPECT_EQ(FilesBelow(home), 0) << "written below $HOME";
    if (c.account == Account::Missing) {
      EXPECT_FALSE(fs::exists(account));
    }
    if (c.outcome == 1) {
      const fs::path cache = account / ".cache/mesa_shader_cache";
      EXPECT_GT(KeptPieces(cache), 0);
      EXPECT_NE(ReadWhole(cache / rs::kGLWarmUpMark).find("renderer "), std::string::npos);
    }
  }
}

// A mark that cannot be written (here a folder has its name): the log says
// why, the editor's settings remember it for this cache folder, driver and
// build, and the next run draws nothing; the program counts both done.
TEST(GLWarmUp, AMarkThatCannotBeWrittenIsRememberedAndNotDrawnAgain) {
  FreshCache fresh;
  rtest::TempFolder settings;
  rtest::ScopedEnv store("RYN_SETTINGS_DIR", settings.path());
  const fs::path markFile = fs::path(rs::DriverCacheFolder()) / rs::kGLWarmUpMark;
  fs::create_directories(markFile / "taken");
  testing::internal::CaptureStderr();
  const rs::GLWarmUpOutcome first = rs::RunGLWarmUp(ROOMSMITH_PROGRAM_DIR "/");
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_EQ(first, rs::GLWarmUpOutcome::DrawnUnmarked) << log;
  EXPECT_TRUE(rs::Succeeded(first));
  EXPECT_GT(KeptPieces(fresh.folder), 0);
  EXPECT_NE(log.find("cannot write " + markFile.string()), std::string::npos) << log;
  EXPECT_NE(log.find("later starts do not draw it again"), std::string::npos) << log;
  EXPECT_EQ(rs::RunGLWarmUp(ROOMSMITH_PROGRAM_DIR "/"), rs::GLWarmUpOutcome::FoundUnmarkable);
}

}  // namespace
