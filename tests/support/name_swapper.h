// Another user at work in a folder both may write (a group's scratch folder,
// a TMPDIR inherited through su or sudo): a process of its own that exchanges
// two names there (renameat2 with RENAME_EXCHANGE) as fast as it can, so that
// a name a program checked a moment ago may lead elsewhere when it is used.
// Run by root, the process first becomes the unprivileged user 65534, so the
// folder must be open to that user (mode 0777, not sticky); any other user
// swaps as itself.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace rtest {

class NameSwapper {
 public:
  NameSwapper(const std::string& folder, const std::string& first, const std::string& second) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setresgid(65534, 65534, 65534) != 0 ||
                             setresuid(65534, 65534, 65534) != 0))
        _exit(1);
      const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
      if (dir < 0) _exit(2);
      bool told = false;
      for (;;) {
        const bool swapped = renameat2(dir, first.c_str(), dir, second.c_str(), RENAME_EXCHANGE) == 0;
        // The first exchange that worked tells the test the swapping is under way.
        if (swapped && !told) {
          told = true;
          const char c = 's';
          if (write(ready[1], &c, 1) != 1) _exit(3);
          close(ready[1]);
        }
      }
    }
    close(ready[1]);
    char c = 0;
    swapping_ = pid_ > 0 && read(ready[0], &c, 1) == 1;
    close(ready[0]);
  }
  NameSwapper(const NameSwapper&) = delete;
  NameSwapper& operator=(const NameSwapper&) = delete;
  ~NameSwapper() { Stop(); }

  // Whether the swapping is under way (both names there, and the user may
  // exchange them).
  bool Swapping() const { return swapping_; }
  // Ends the swapping; either name may hold either thing afterwards.
  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool swapping_ = false;
};

}  // namespace rtest
