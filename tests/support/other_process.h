// A process of the test's own, forked, that makes what it owns and then
// waits to be ended as the test chooses: by a signal, as a logout or a kill
// ends a program, or by exit(), as a program that returns from main or loses
// its display does.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace rtest {

// Runs `body` in the child and then waits to be told how to end, as a
// program waits in its message loop; the constructor returns once `body` is
// done (Started), or once the child ended without finishing it.
class OtherProcess {
 public:
  explicit OtherProcess(const std::function<void()>& body) {
    int ready[2], order[2];
    if (pipe(ready) != 0 || pipe(order) != 0) return;
    // What is buffered would otherwise be written twice, once by the child.
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      close(order[1]);
      body();
      char c = 'r';
      if (write(ready[1], &c, 1) != 1) _exit(100);
      // A byte tells how to end: 'x' exit(1), 'q' exit(0); otherwise it
      // waits for a signal.
      char how = 0;
      if (read(order[0], &how, 1) == 1) {
        if (how == 'x') std::exit(1);
        if (how == 'q') std::exit(0);
      }
      for (;;) pause();
    }
    close(ready[1]);
    close(order[0]);
    order_ = order[1];
    char c = 0;
    started_ = read(ready[0], &c, 1) == 1;
    close(ready[0]);
  }
  OtherProcess(const OtherProcess&) = delete;
  OtherProcess& operator=(const OtherProcess&) = delete;
  ~OtherProcess() {
    if (order_ >= 0) close(order_);
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  bool Started() const { return started_; }
  // Ends it with a signal, or with 'x' or 'q' as above; its wait status.
  int End(int signal, char how = 0) {
    if (signal)
      kill(pid_, signal);
    else if (write(order_, &how, 1) != 1)
      return -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    ended_ = true;
    return status;
  }

 private:
  pid_t pid_ = -1;
  int order_ = -1;
  bool started_ = false;
  bool ended_ = false;
};

}  // namespace rtest
