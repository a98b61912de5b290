// A real FTP server on loopback for one test: ftp_server.py run by the
// system's Python, serving a folder the test fills, ended by its process id.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Passed to posix_spawn so that the server process inherits the test's environment.
extern char** environ;

namespace rtest {

class LoopbackFtpServer {
 public:
  static constexpr const char* kUser = "kelvora";
  static constexpr const char* kPassword = "s3cret pass";

  // `bytesPerSecond` above 0 throttles every download to that rate.
  explicit LoopbackFtpServer(const std::string& root, int bytesPerSecond = 0) {
    // The pipe carries the child's standard output back. The child's write end becomes its fd 1,
    // and the child closes its copy of the read end.
    int out[2];
    if (pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string rate = std::to_string(bytesPerSecond);
    std::vector<std::string> args = {"/usr/bin/python3", RYN_FTP_SERVER_SCRIPT, root, "--user", kUser,
                                     "--password", kPassword, "--rate", rate};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // When the spawn fails, pid_ is -1. That skips both the read loop and the destructor's kill,
    // and leaves port_ at 0, so ok() returns false.
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so that read returns 0 once the child exits or closes
    // stdout, rather than waiting forever on a pipe the parent itself holds open.
    close(out[1]);
    // The server prints its port once it listens.
    std::string line;
    pollfd p{out[0], POLLIN, 0};
    // Reads until a newline arrives, the output ends, or poll sees no data for 10 s. stoi then
    // takes the leading digits, so "2121\n" gives port 2121.
    while (pid_ > 0 && line.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
      char buffer[64];
      const ssize_t n = read(out[0], buffer, sizeof buffer);
      if (n <= 0) break;
      line.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    if (line.find('\n') != std::string::npos) port_ = std::stoi(line);
  }
  LoopbackFtpServer(const LoopbackFtpServer&) = delete;
  LoopbackFtpServer& operator=(const LoopbackFtpServer&) = delete;
  // Sends SIGTERM, then blocks in waitpid until the server has exited, so no child process is left
  // behind when the fixture goes.
  ~LoopbackFtpServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }

  bool ok() const { return port_ > 0; }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// Creates any missing parent folders first. The stream is binary, so text such as "\r\n" is
// written byte for byte.
inline void WriteFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline bool FileExists(const std::string& path) {
  std::error_code ignored;
  // Uses symlink_status, so a dangling link still counts as present. Errors such as a missing path
  // give false through the error code instead of throwing.
  return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

}  // namespace rtest
