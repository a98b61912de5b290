// What the close-request tests share: the peer program that sends a word from
// a second process, and a runtime folder of each test's own.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace peertest {

// Runs the peer with args, the event loop going on meanwhile so that a
// receiver in this process can answer; the peer's exit code.
inline int RunPeer(const QStringList& args) {
  QProcess peer;
  peer.start(QStringLiteral(CLOSEREQUEST_PEER), args);
  if (!peer.waitForStarted(5000)) return -1;
  QElapsedTimer t;
  t.start();
  while (peer.state() != QProcess::NotRunning && t.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    peer.waitForFinished(5);
  }
  QCoreApplication::processEvents();
  return peer.exitCode();
}

// A word as the peer's command line takes it.
inline QString Hex(std::uint32_t w) { return QStringLiteral("0x%1").arg(w, 8, 16, QLatin1Char('0')); }

// A fresh $XDG_RUNTIME_DIR for as long as the object lives.
struct RuntimeFolder {
  std::string path;
  std::string saved;
  bool hadSaved = false;

  RuntimeFolder() {
    char tmpl[] = "/tmp/closereq-XXXXXX";
    path = mkdtemp(tmpl);
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) {
      saved = old;
      hadSaved = true;
    }
    setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
  }
  ~RuntimeFolder() {
    if (hadSaved) {
      setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  RuntimeFolder(const RuntimeFolder&) = delete;
  RuntimeFolder& operator=(const RuntimeFolder&) = delete;
};

}  // namespace peertest
