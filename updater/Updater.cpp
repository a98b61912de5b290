/*
 * Ties the check schedule kept in the settings to a background UpdaterChecker and hands any
 * markers it leaves to the separate updater program. CheckForUpdates makes the download folder
 * once, prepares the checker, reports a waiting marker, or starts the check when due and moves
 * NextCheck on. InstallUpdates runs the updater's own update first, waiting for it, then starts
 * the program's update without waiting. InstallScope raises installing_ for that span, so a call
 * re-entered from the message pump returns at once and deferred actions run afterwards. The
 * destructor stops and waits for the checker before deleting its downloads.
 */
#include "updater/Updater.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>

#include "updater/ApplicationExecuter.h"
#include "updater/LastUpdateInfo.h"
#include "updater/UpdaterChecker.h"

namespace ryn::updater {

namespace {

// A whole decimal number, as the settings hold it; nothing for other text.
std::optional<int> ParseInt(const std::string& text) {
  try {
    size_t end = 0;
    // end must reach the whole text, so "12abc" stops at 2 of 5 characters and gives nothing; the
    // range test keeps a long that does not fit an int out.
    const long value = std::stol(text, &end);
    if (end != text.size() || value < INT_MIN || value > INT_MAX) return std::nullopt;
    return static_cast<int>(value);
  } catch (const std::exception&) {
    // stol throws for text without digits (the empty string included) and for numbers beyond long.
    return std::nullopt;
  }
}

// Keeps the flag up for exactly the length of one install.
class InstallScope {
 public:
  // The destructor lowers the flag even when the install throws, so installing_ never stays up.
  explicit InstallScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~InstallScope() { flag_ = false; }
  InstallScope(const InstallScope&) = delete;
  InstallScope& operator=(const InstallScope&) = delete;

 private:
  bool& flag_;
};

}  // namespace

std::string ExecutableFolder() {
  std::string path(PATH_MAX, '\0');
  // readlink writes no terminating null; n is the length, and a failure falls back to the current
  // folder ".".
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0) return ".";
  path.resize(static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  // "/opt/app/prog" gives "/opt/app"; "/prog" has its slash at 0 and gives "/".
  return slash == 0 ? "/" : path.substr(0, slash);
}

Updater::Updater(UpdaterOptions options)
    : programFolder_(options.programFolder.empty() ? ExecutableFolder() : std::move(options.programFolder)),
      today_(std::move(options.today)),
      transport_(options.transport ? std::move(options.transport) : CreateCurlFtpTransport()),
      downloadFolders_(std::move(options.downloadFolders)),
      processMessages_(std::move(options.processMessages)) {
  while (programFolder_.size() > 1 && programFolder_.back() == '/') programFolder_.pop_back();
  // Either function missing replaces both, so create and remove always come as a pair.
  if (!downloadFolders_.create || !downloadFolders_.remove) downloadFolders_ = PrivateDownloadFolders();
  // The checker holds only a raw pointer to transport_, so it must go before transport_ does.
  checker_ = std::make_unique<UpdaterChecker>(transport_.get(), programFolder_, options.defaultServer);
}

Updater::~Updater() {
  // The thread writes into downloadFolder_, so it is stopped and joined before the folder is
  // removed.
  StopChecker();
  checker_->Wait();
  if (!downloadFolder_.empty()) downloadFolders_.remove(downloadFolder_);
  checker_.reset();
}

Date Updater::Today() const { return today_ ? today_() : LocalToday(); }

bool Updater::Exists(const std::string& name) const {
  struct stat st {};
  // lstat counts a symbolic link as present even when its target is gone.
  return lstat((programFolder_ + "/" + name).c_str(), &st) == 0;
}

bool Updater::CheckForUpdates(const UpdateDescription& description) {
  // One folder for the one check of a run: a later call keeps it rather than
  // pulling it from under a running check.
  if (downloadFolder_.empty()) downloadFolder_ = downloadFolders_.create();
  // An empty result means no folder could be made, and no check runs.
  if (downloadFolder_.empty()) return false;
  // Ignored once the checker has started, so the first call's description stays in use.
  checker_->Prepare(description, downloadFolder_);

  // A waiting marker wins: no check starts and NextCheck stays where it is.
  if (Exists(MarkerFileName(description.productCode)) || Exists(MarkerFileName(kUpdaterCode))) return true;

  if (IsAutomaticCheckDue(description)) {
    checker_->Start();
    const AutomaticCheckSettings schedule = GetAutomaticCheck(description);
    // The check is only due while enabled, so this is normally today plus days: days 3 on the 10th
    // stores the 13th. It moves on even when Start refuses a second run.
    SetRegistryDate(AutomaticKey(description), "NextCheck",
                    schedule.enabled ? AddDays(Today(), schedule.days) : Today());
  }
  return false;
}

void Updater::SetAutomaticCheck(const UpdateDescription& description, bool enabled, int days) {
  const AutomaticCheckSettings current = GetAutomaticCheck(description);
  // Saving unchanged values would push NextCheck forward, so nothing is written.
  if (current.enabled == enabled && current.days == days) return;
  const std::string key = AutomaticKey(description);
  SetRegistryString(key, "Enabled", enabled ? "1" : "0");
  SetRegistryString(key, "Days", std::to_string(days));
  SetRegistryDate(key, "NextCheck", enabled ? AddDays(Today(), days) : Today());
}

AutomaticCheckSettings Updater::GetAutomaticCheck(const UpdateDescription& description) {
  const std::string key = AutomaticKey(description);
  AutomaticCheckSettings settings;
  // Only "1" enables; a missing value counts as enabled, anything else as disabled.
  settings.enabled = GetRegistryString(key, "Enabled", "1") == "1";
  settings.days = ParseInt(GetRegistryString(key, "Days", "3")).value_or(3);
  // A missing NextCheck is reported as today plus the days.
  settings.nextCheck = GetRegistryDate(key, "NextCheck", AddDays(Today(), settings.days));
  return settings;
}

bool Updater::IsAutomaticCheckDue(const UpdateDescription& description) {
  const std::string key = AutomaticKey(description);
  if (GetRegistryString(key, "Enabled", "1") != "1") return false;
  const Date today = Today();
  // A missing NextCheck defaults to today, which makes a first check due at once.
  return std::chrono::sys_days(GetRegistryDate(key, "NextCheck", today)) <= std::chrono::sys_days(today);
}

int Updater::GetLastUpdateNumber(const UpdateDescription& description) {
  LastUpdateInfo info;
  return info.Read(programFolder_ + "/" + DescriptionFileName(description.productCode)) ? info.current : 0;
}

void Updater::StopChecker() { checker_->Stop(); }

int Updater::CheckerState() const { return checker_->State(); }

bool Updater::DeferWhileInstalling(std::function<void()> action) {
  if (!installing_) return false;
  deferred_.push_back(std::move(action));
  return true;
}

void Updater::RunSelfUpdate(const UpdateDescription& description) {
  const std::string& folder = programFolder_;
  ApplicationExecuter executer(folder + "/" + kUpdaterProgram,
                               {kUpdaterProductName, kUpdaterCode, description.updaterVersion, folder, "None",
                                description.productName + " " + description.version});
  executer.Resume();
  // The windows keep painting while the updater replaces itself.
  while (!executer.Done()) {
    if (processMessages_) processMessages_();
    // Pumping polls every 10 ms to keep the windows responsive; without a pump it blocks in 1 s
    // waits.
    executer.WaitDone(std::chrono::milliseconds(processMessages_ ? 10 : 1000));
  }
  std::remove((folder + "/" + MarkerFileName(kUpdaterCode)).c_str());
  // rename replaces the installed file in one step: when it fails, the old
  // updater is still there.
  std::rename((folder + "/" + kNewUpdaterProgram).c_str(), (folder + "/" + kUpdaterProgram).c_str());
  // A failed rename is ignored and leaves that older file in place.
  for (const char* extension : kLanguageExtensions)
    std::rename((folder + "/" + kNewUpdaterFileStem + extension).c_str(),
                (folder + "/" + kUpdaterFileStem + extension).c_str());
  executer.Join();
}

bool Updater::InstallUpdates(const UpdateDescription& description) {
  // The nested call from the pump returns true at once.
  if (installing_) return true;
  {
    InstallScope scope(installing_);
    // This runs first, so the program's update below is started with the updater's replaced files.
    if (Exists(MarkerFileName(kUpdaterCode))) RunSelfUpdate(description);
    const std::string marker = MarkerFileName(description.productCode);
    if (Exists(marker)) {
      const std::string& folder = programFolder_;
      StartProgramDetached(folder + "/" + kUpdaterProgram,
                           {description.productName, description.productCode, description.version, folder,
                            description.mainWindowClass, description.productName + " " + description.version});
      std::remove((folder + "/" + marker).c_str());
    }
  }
  // Whatever was asked meanwhile happens now, in the order it was asked.
  std::vector<std::function<void()>> actions;
  // Emptied before running: installing_ is already false, so an action asking to defer now gets
  // false and acts at once.
  actions.swap(deferred_);
  for (auto& action : actions) action();
  return true;
}

}  // namespace ryn::updater
