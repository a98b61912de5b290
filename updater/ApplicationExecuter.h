// Starting the separate updater program: by its absolute path with a list of
// arguments, never through a shell or a search of PATH, and only when no one
// but its owner (the user or root) can change the file or its folder.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ryn::updater {

// Why a program file may not be started; empty text when it may.
std::string UnsafeProgramReason(const std::string& path);

// Starts the program; its process id, or -1 when it is unsafe or cannot be
// started. The caller reaps the process.
pid_t StartProgram(const std::string& path, const std::vector<std::string>& arguments);

// Starts the program and forgets it: a detached thread reaps it whenever it
// ends. False when it could not be started.
bool StartProgramDetached(const std::string& path, const std::vector<std::string>& arguments);

// Runs one program on a thread of its own and waits for it to end, so that
// the window thread can keep pumping its messages meanwhile.
class ApplicationExecuter {
 public:
  ApplicationExecuter(std::string programPath, std::vector<std::string> arguments);
  // Waits for the thread, and so for the program.
  ~ApplicationExecuter();
  ApplicationExecuter(const ApplicationExecuter&) = delete;
  ApplicationExecuter& operator=(const ApplicationExecuter&) = delete;

  // Starts the thread, which starts the program; done at once when no thread
  // can be made.
  void Resume();
  // True once the program has ended or could not be started.
  bool Done() const;
  // Waits up to `timeout` for Done.
  bool WaitDone(std::chrono::milliseconds timeout);
  void Join();

 private:
  void Execute();

  std::string programPath_;
  std::vector<std::string> arguments_;
  mutable std::mutex mutex_;
  std::condition_variable doneChanged_;
  bool done_ = false;
  std::thread thread_;
};

}  // namespace ryn::updater
