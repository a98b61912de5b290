/*
 * Starts a program by absolute path with posix_spawn, after checking that neither the file nor its
 * folder can be changed by anyone but the current user or root. StartProgram leaves reaping to its
 * caller and StartProgramDetached hands it to a detached thread. ApplicationExecuter waits on a
 * thread of its own, then sets done_ under mutex_ and wakes doneChanged_, so Resume must run
 * before Done or WaitDone can turn true.
 */
#include "updater/ApplicationExecuter.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

extern char** environ;

namespace ryn::updater {

namespace {

// Empty text when the owner is the effective user or root and no group or other write bit is set;
// `what` only names the object in the reason.
std::string UnsafeOwnerOrRights(const struct stat& st, const char* what) {
  if (st.st_uid != geteuid() && st.st_uid != 0) return std::string(what) + " belongs to another user";
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return std::string(what) + " can be changed by other users";
  return {};
}

}  // namespace

std::string UnsafeProgramReason(const std::string& path) {
  if (path.empty() || path.front() != '/') return "not an absolute path";
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return "missing";
  if (!S_ISREG(st.st_mode)) return "not a plain file";
  if (std::string reason = UnsafeOwnerOrRights(st, "the program"); !reason.empty()) return reason;
  if (access(path.c_str(), X_OK) != 0) return "not executable";
  // Whoever may write the folder may swap the file.
  const std::string folder = path.substr(0, std::max<size_t>(path.rfind('/'), 1));
  struct stat folderStat {};
  if (stat(folder.c_str(), &folderStat) != 0 || !S_ISDIR(folderStat.st_mode)) return "no folder";
  return UnsafeOwnerOrRights(folderStat, "its folder");
}

pid_t StartProgram(const std::string& path, const std::vector<std::string>& arguments) {
  if (!UnsafeProgramReason(path).empty()) return -1;
  std::vector<char*> argv;
  // argv[0] is the path itself; the pointers point into path and arguments, which outlive the
  // spawn call.
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawnattr_t attr;
  if (posix_spawnattr_init(&attr) != 0) return -1;
  // A session of its own, so the updater outlives the program it replaces,
  // with the signal handling every fresh program expects.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  // posix_spawn returns an error number instead of setting errno, and pid is only meaningful when
  // that number is 0.
  const int error = posix_spawn(&pid, path.c_str(), nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  return error == 0 ? pid : -1;
}

bool StartProgramDetached(const std::string& path, const std::vector<std::string>& arguments) {
  const pid_t pid = StartProgram(path, arguments);
  if (pid < 0) return false;
  try {
    std::thread([pid] {
      // Retries waitpid only when a signal interrupted it; any other failure ends the loop.
      while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // Without a thread the process is reaped when this program ends.
  }
  return true;
}

ApplicationExecuter::ApplicationExecuter(std::string programPath, std::vector<std::string> arguments)
    : programPath_(std::move(programPath)), arguments_(std::move(arguments)) {}

ApplicationExecuter::~ApplicationExecuter() { Join(); }

void ApplicationExecuter::Resume() {
  // A second call while the thread is still joinable does nothing.
  if (thread_.joinable()) return;
  try {
    // The thread uses this; the destructor joins it, so the object outlives it.
    thread_ = std::thread([this] { Execute(); });
  } catch (const std::system_error&) {
    std::lock_guard lock(mutex_);
    done_ = true;
  }
}

void ApplicationExecuter::Execute() {
  const pid_t pid = StartProgram(programPath_, arguments_);
  if (pid > 0) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  {
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  doneChanged_.notify_all();
}

bool ApplicationExecuter::Done() const {
  std::lock_guard lock(mutex_);
  return done_;
}

bool ApplicationExecuter::WaitDone(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // The predicate makes a call after the end return true at once and ignores spurious wakeups;
  // false means the timeout passed first.
  return doneChanged_.wait_for(lock, timeout, [this] { return done_; });
}

void ApplicationExecuter::Join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace ryn::updater
