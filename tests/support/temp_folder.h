// A fresh folder per test, removed with everything in it afterwards, and
// environment variables set for the length of one test.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace rtest {

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ryntest.XXXXXX").string();
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    std::error_code ignored;
    // Tests take rights away from folders; give them back so removal works.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
      if (it->is_directory(ignored) && !it->is_symlink(ignored))
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(path_, ignored);
  }

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() { Set(old_); }

 private:
  void Set(const std::optional<std::string>& value) {
    if (value)
      setenv(name_.c_str(), value->c_str(), 1);
    else
      unsetenv(name_.c_str());
  }
  std::string name_;
  std::optional<std::string> old_;
};

// Runs `body` in `count` forked processes at once (each told its number) and
// waits for all of them; true when every one exited with status 0. A child
// leaves through _exit so the test framework's state is never torn down twice.
inline bool RunInChildren(int count, const std::function<bool(int)>& body) {
  std::vector<pid_t> children;
  for (int i = 0; i < count; ++i) {
    const pid_t pid = fork();
    if (pid == 0) _exit(body(i) ? 0 : 1);
    if (pid < 0) return false;
    children.push_back(pid);
  }
  bool allOk = true;
  for (const pid_t pid : children) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      allOk = false;
  }
  return allOk;
}

// Runs `body` in a child process bound by file permissions: a root caller's
// child becomes the unprivileged user 65534 first, any other keeps its user.
// Folders the child must reach have to be open to that user.
inline bool RunWithoutRootRights(const std::function<bool()>& body) {
  return RunInChildren(1, [&](int) {
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
         setresuid(65534, 65534, 65534) != 0))
      return false;
    return body();
  });
}

// A folder in which this process may not create files: one below `inside`
// without write rights, or, for root, whom rights do not bind, the kernel's
// /sys/kernel, which refuses new files to everyone. Empty when there is none.
inline std::string FolderRefusingNewFiles(const std::string& inside) {
  const auto refuses = [](const std::string& folder) {
    const std::string probe = folder + "/.ryntest-probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
      ::close(fd);
      ::unlink(probe.c_str());
      return false;
    }
    return errno == EACCES || errno == EPERM;
  };
  const std::string own = inside + "/locked";
  if (::mkdir(own.c_str(), 0700) == 0 && ::chmod(own.c_str(), 0500) == 0 && refuses(own)) return own;
  if (refuses("/sys/kernel")) return "/sys/kernel";
  return {};
}

}  // namespace rtest
