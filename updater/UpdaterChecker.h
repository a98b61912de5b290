// The background check: logs in to the update server, fetches the two update
// descriptions (the separate updater's first, then the program's) and leaves
// an empty marker file in the program folder for each that is newer than the
// copy the updater last left there. It never runs what it downloads, and
// nothing it downloads names a path.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "updater/FtpTransport.h"
#include "updater/UpdateDescription.h"

namespace ryn::updater {

class UpdaterChecker {
 public:
  enum : int { kNotStarted = 0, kRunning = 1, kFinished = 2 };

  // The transport is the caller's and must outlive the checker.
  UpdaterChecker(FtpTransport* transport, std::string programFolder, std::string defaultServer);
  // Stops a running check and waits for its thread.
  ~UpdaterChecker();
  UpdaterChecker(const UpdaterChecker&) = delete;
  UpdaterChecker& operator=(const UpdaterChecker&) = delete;

  // What to check and where to put the downloads; ignored once started, as
  // the thread reads both.
  void Prepare(const UpdateDescription& description, const std::string& downloadFolder);
  // Starts the one check of this checker; false when it ran already or no
  // thread could be made.
  bool Start();
  // Asks a running check to end: it stops at its next step, and a running
  // transfer is aborted.
  void Stop();
  // Waits for a started check to end.
  void Wait();

  int State() const { return state_.load(); }
  const std::string& DownloadFolder() const { return downloadFolder_; }

 private:
  void Execute();
  void CheckOne(const std::string& serverFolder, const std::string& code);
  void TestAbort() const;

  FtpTransport* transport_;
  std::string programFolder_;
  std::string defaultServer_;
  UpdateDescription description_;
  std::string downloadFolder_;
  std::atomic<int> state_{kNotStarted};
  std::atomic<bool> abort_{false};
  std::thread thread_;
};

}  // namespace ryn::updater
