// A window that closes on the close request sent by a second process.
#include "CloseRequest.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

int runPeer(const QStringList& args) {
  QProcess peer;
  peer.start(QStringLiteral(CLOSEREQUEST_PEER), args);
  if (!peer.waitForStarted(5000)) return -1;
  QElapsedTimer t;
  t.start();
  while (peer.state() != QProcess::NotRunning && t.elapsed() < 10000) {
    QApplication::processEvents(QEventLoop::AllEvents, 10);
    peer.waitForFinished(5);
  }
  QApplication::processEvents();
  return peer.exitCode();
}

QString hex(std::uint32_t w) { return QStringLiteral("0x%1").arg(w, 8, 16, QLatin1Char('0')); }

TEST(CloseRequestWindow, TheCloseWordClosesTheWindowAndOtherWordsDoNothing) {
  char tmpl[] = "/tmp/closereq-XXXXXX";
  const std::string runtime = mkdtemp(tmpl);
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

  QWidget window;
  window.resize(200, 100);
  window.show();
  CloseRequestReceiver receiver([&](std::uint32_t word) {
    if (word != kCloseRequestWord) return false;
    window.close();
    return true;
  });
  ASSERT_TRUE(receiver.listen("TfrmStitchingSelection")) << receiver.errorString();

  for (std::uint32_t other : {0u, kCloseRequestWord + 1, 0x434C564Bu}) {
    EXPECT_EQ(runPeer({"class", "TfrmStitchingSelection", hex(other)}), 1) << other;
    EXPECT_TRUE(window.isVisible()) << other;
  }
  EXPECT_EQ(runPeer({"class", "TfrmStitchingSelection", hex(kCloseRequestWord)}), 0);
  EXPECT_FALSE(window.isVisible());

  std::error_code ec;
  std::filesystem::remove_all(runtime, ec);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
