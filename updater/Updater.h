// The update component a program's main window owns: the automatic-check
// schedule, the background check for newer update descriptions, and the
// hand-over to the separate updater program when the user agrees to install.
//
//   ryn::updater::Updater updater({.processMessages = [] { Application->ProcessMessages(); }});
//   if (updater.CheckForUpdates(description) && userAgrees) updater.InstallUpdates(description);
//
// Destroying it stops a running check, waits for it and removes its downloads.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "updater/DownloadFolder.h"
#include "updater/FtpTransport.h"
#include "updater/RegistryHelpers.h"
#include "updater/UpdateDescription.h"

namespace ryn::updater {

class UpdaterChecker;

inline constexpr const char* kDefaultFtpServer = "ftp.kelvora.com";
// The separate updater's files in the program folder, and what a self-update
// leaves there to replace them.
inline constexpr const char* kUpdaterProgram = "Kelvora Updater.exe";
inline constexpr const char* kUpdaterFileStem = "Kelvora Updater.";
inline constexpr const char* kNewUpdaterProgram = "upd.exe";
inline constexpr const char* kNewUpdaterFileStem = "upd.";

struct AutomaticCheckSettings {
  bool enabled = true;
  int days = 3;
  Date nextCheck;
};

struct UpdaterOptions {
  // The folder of the updater, the markers and the installed descriptions;
  // empty for the running program's own folder.
  std::string programFolder;
  // Today's local date; empty for the system clock.
  Clock today;
  // The FTP client; null for the one on libcurl.
  std::unique_ptr<FtpTransport> transport;
  // Download folders; empty functions for private folders in the system's
  // temporary folder.
  DownloadFolders downloadFolders;
  // Runs the window thread's pending messages (Application->ProcessMessages)
  // while InstallUpdates waits for the updater's own update; empty to block.
  std::function<void()> processMessages;
  // The host used while the settings name none.
  std::string defaultServer = kDefaultFtpServer;
};

class Updater {
 public:
  // The language files of the updater, in the order they are replaced.
  static constexpr const char* kLanguageExtensions[] = {"ENU", "ESP"};

  explicit Updater(UpdaterOptions options = {});
  ~Updater();
  Updater(const Updater&) = delete;
  Updater& operator=(const Updater&) = delete;

  // True when an update marker waits in the program folder. Otherwise starts
  // the background check when it is due, moves the next check on, and returns
  // false. Raises ERegistryException when the schedule cannot be stored.
  bool CheckForUpdates(const UpdateDescription& description);

  // Hands every pending marker to the separate updater: its own update first,
  // waited for (messages pumped) and its new files put in place, then the
  // program's update, not waited for. Markers are removed once started.
  // Always true; a call made from inside the pump of a running one does nothing.
  bool InstallUpdates(const UpdateDescription& description);

  // While InstallUpdates waits, runs `action` when it is done (true);
  // otherwise false, and the caller acts now. For a close the user asks for
  // meanwhile: closing the window under the running call would pull the
  // component away from it.
  bool DeferWhileInstalling(std::function<void()> action);
  bool IsInstalling() const { return installing_; }

  // Stores a new schedule only when the flag or the days differ from the
  // stored ones; the next check then lies that many days ahead (today when
  // disabled).
  void SetAutomaticCheck(const UpdateDescription& description, bool enabled, int days);
  AutomaticCheckSettings GetAutomaticCheck(const UpdateDescription& description);
  bool IsAutomaticCheckDue(const UpdateDescription& description);

  // The current update number of the installed description, 0 without one.
  int GetLastUpdateNumber(const UpdateDescription& description);

  // Ends a running check soon; the destructor waits for it.
  void StopChecker();
  // 0 not started, 1 running, 2 finished.
  int CheckerState() const;

  const std::string& ProgramFolder() const { return programFolder_; }

 private:
  Date Today() const;
  bool Exists(const std::string& name) const;
  void RunSelfUpdate(const UpdateDescription& description);

  std::string programFolder_;
  Clock today_;
  std::unique_ptr<FtpTransport> transport_;
  DownloadFolders downloadFolders_;
  std::function<void()> processMessages_;
  std::unique_ptr<UpdaterChecker> checker_;
  std::string downloadFolder_;
  bool installing_ = false;
  std::vector<std::function<void()>> deferred_;
};

// The folder of the running program file, without a trailing '/'.
std::string ExecutableFolder();

}  // namespace ryn::updater
