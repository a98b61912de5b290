// An FTP transport that serves nothing: it records what it is asked, fails
// or blocks its connect on request, and says whether it was aborted.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "updater/FtpTransport.h"

namespace rtest {

// Shared between a test and its FakeTransport through a shared_ptr, so the test can set
// blockConnect or failConnect beforehand and read calls after the transport is gone. Every field
// is read and written under mutex, and each change is signalled on changed.
struct FakeTransportLog {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::string> calls;
  bool aborted = false;
  bool blockConnect = false;  // until Abort
  bool failConnect = false;

  void Add(std::string call) {
    std::lock_guard lock(mutex);
    calls.push_back(std::move(call));
    changed.notify_all();
  }
  std::vector<std::string> Calls() {
    std::lock_guard lock(mutex);
    return calls;
  }
  // Returns true as soon as any recorded call equals the given text, or false once the timeout
  // passes. A call recorded before the wait began counts too, because the predicate scans the
  // whole list.
  bool WaitForCall(const std::string& call, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, timeout, [&] {
      for (const auto& c : calls)
        if (c == call) return true;
      return false;
    });
  }
};

class FakeTransport final : public ryn::updater::FtpTransport {
 public:
  explicit FakeTransport(std::shared_ptr<FakeTransportLog> log) : log_(std::move(log)) {}

  // The call is logged before the lock is taken, because Add locks the same mutex. With
  // blockConnect set, Connect waits until Abort sets aborted and then throws. It also throws at
  // once when aborted or failConnect is already set.
  void Connect(const ryn::updater::FtpLogin& login) override {
    log_->Add("connect " + login.host + ":" + std::to_string(login.port) + " " + login.user);
    std::unique_lock lock(log_->mutex);
    if (log_->blockConnect) log_->changed.wait(lock, [&] { return log_->aborted; });
    if (log_->aborted || log_->failConnect) throw ryn::updater::TransportError("refused");
  }
  void ChangeDirectory(const std::string& path) override {
    log_->Add("cd " + path);
    // Every cd and get fails, so a check that gets past Connect never finds anything to download.
    throw ryn::updater::TransportError("no such folder");
  }
  void Download(const std::string& name, const std::string&) override {
    log_->Add("get " + name);
    throw ryn::updater::TransportError("no such file");
  }
  void Disconnect() noexcept override { log_->Add("disconnect"); }
  // Sets aborted under the lock and wakes a Connect blocked on changed. Abort adds nothing to
  // calls.
  void Abort() noexcept override {
    std::lock_guard lock(log_->mutex);
    log_->aborted = true;
    log_->changed.notify_all();
  }

 private:
  std::shared_ptr<FakeTransportLog> log_;
};

}  // namespace rtest
