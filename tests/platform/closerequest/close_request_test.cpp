/*
 * Drives the close-request channel from both ends: a CloseRequestReceiver in this process listens
 * under a window class name, and the peer program started by RunPeer sends one word and reports
 * the outcome as its exit code (0 handled, 1 not handled, 2 no receiver, 3 failed). Each test gets
 * a fresh runtime folder, so the socket folder is made anew every time. The tests cover delivery
 * and the handler's answer, the folder's mode and owner, refused names and folders, one receiver
 * per name, split and silent peers, a handler that destroys its own receiver, and a peer running
 * as another user.
 */
#include "closerequest/CloseRequest.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "run_peer.h"

namespace {

using peertest::Hex;
using peertest::RunPeer;
using peertest::RuntimeFolder;

// Makes the application once for the whole binary and never deletes it; argc and argv are static
// because QCoreApplication keeps referring to them for as long as it lives.
QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "closerequest_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* a = new QCoreApplication(argc, argv);
  return *a;
}

// Every test gets its own runtime folder.
class CloseRequest : public ::testing::Test {
 protected:
  // The application must exist before any test body runs, because RunPeer and the tests pump its
  // event loop.
  CloseRequest() { app(); }
  RuntimeFolder folder_;
  // Binds to folder_.path, which works only because folder_ is declared, and so constructed,
  // before this member.
  const std::string& runtime_ = folder_.path;
};

TEST_F(CloseRequest, ASecondProcessDeliversWordsAndLearnsTheAnswer) {
  std::vector<std::uint32_t> seen;
  // Records every word and answers true only for the close word, which is what turns the peer's
  // exit code into 0 or 1.
  CloseRequestReceiver receiver([&](std::uint32_t w) {
    seen.push_back(w);
    return w == kCloseRequestWord;
  });
  ASSERT_TRUE(receiver.listen("TfrmStitchingSelection")) << receiver.errorString();
  // RuntimeFolder points XDG_RUNTIME_DIR at runtime_, so the socket lives at
  // runtime_/kelvora/<class name>.
  EXPECT_EQ(receiver.path(), runtime_ + "/kelvora/TfrmStitchingSelection");

  // The handler sees 0x12345678 but returns false, so the peer exits 1; the close word returns
  // true, so the peer exits 0.
  EXPECT_EQ(RunPeer({"class", "TfrmStitchingSelection", Hex(0x12345678u)}), 1);
  EXPECT_EQ(RunPeer({"class", "TfrmStitchingSelection", Hex(kCloseRequestWord)}), 0);
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{0x12345678u, kCloseRequestWord}));
  // Another class name reaches nobody.
  EXPECT_EQ(RunPeer({"class", "TfrmMain", Hex(kCloseRequestWord)}), 2);
  // The peer aimed at another name exited 2 and added nothing to seen.
  EXPECT_EQ(seen.size(), 2u);
}

TEST_F(CloseRequest, TheFolderIsPrivateToTheUser) {
  CloseRequestReceiver receiver([](std::uint32_t) { return true; });
  ASSERT_TRUE(receiver.listen("TfrmMain"));
  struct stat st {};
  ASSERT_EQ(lstat((runtime_ + "/kelvora").c_str(), &st), 0);
  // Only the permission bits are compared, because st_mode also carries the file-type bits.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, geteuid());
}

TEST_F(CloseRequest, RefusesUnsafeFoldersAndNames) {
  CloseRequestReceiver receiver([](std::uint32_t) { return true; });
  // Each name is empty, climbs with "..", contains a slash or a space, or starts with a dot; both
  // listening and sending must refuse all of them.
  for (const char* name : {"", "../TfrmMain", "a/b", "T frm", ".hidden"}) {
    EXPECT_FALSE(receiver.listen(name)) << name;
    EXPECT_EQ(sendCloseRequestWord(name, kCloseRequestWord, 100), SendResult::Failed) << name;
  }

  const std::string dir = runtime_ + "/kelvora";
  // A kelvora folder made beforehand with mode 0755 must be refused rather than used, by the
  // receiver and the sender alike.
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  EXPECT_FALSE(receiver.listen("TfrmMain"));
  EXPECT_NE(receiver.errorString().find("open to other users"), std::string::npos) << receiver.errorString();
  EXPECT_EQ(sendCloseRequestWord("TfrmMain", kCloseRequestWord, 100), SendResult::Failed);

  ASSERT_EQ(rmdir(dir.c_str()), 0);
  ASSERT_EQ(mkdir((runtime_ + "/elsewhere").c_str(), 0700), 0);
  // A link in kelvora's place is refused even though its target is private.
  ASSERT_EQ(symlink((runtime_ + "/elsewhere").c_str(), dir.c_str()), 0);
  EXPECT_FALSE(receiver.listen("TfrmMain"));
  EXPECT_NE(receiver.errorString().find("not a folder"), std::string::npos) << receiver.errorString();
}

TEST_F(CloseRequest, OneLiveReceiverPerNameAndADeadOnesSocketIsReplaced) {
  auto first = std::make_unique<CloseRequestReceiver>([](std::uint32_t) { return true; });
  ASSERT_TRUE(first->listen("TfrmMain"));
  CloseRequestReceiver second([](std::uint32_t) { return false; });
  EXPECT_FALSE(second.listen("TfrmMain"));
  EXPECT_NE(second.errorString().find("already listens"), std::string::npos);

  // A program that died left its socket file behind.
  const std::string path = first->path();
  first.reset();
  ::sockaddr_un addr {};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, path.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  // bind succeeds only if the first receiver's socket file is gone; closing without listening
  // leaves a socket file nobody accepts on, as a dead program would.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);
  // A connection to that stale file is refused, which the sender reports as NoReceiver rather than
  // Failed.
  EXPECT_EQ(sendCloseRequestWord("TfrmMain", kCloseRequestWord, 100), SendResult::NoReceiver);
  // second may take over the name now; its handler answers false, so the peer exits 1.
  EXPECT_TRUE(second.listen("TfrmMain")) << second.errorString();
  EXPECT_EQ(RunPeer({"class", "TfrmMain", Hex(kCloseRequestWord)}), 1);
}

TEST_F(CloseRequest, WordsArrivingInPiecesAndQuietPeersAreHandled) {
  std::vector<std::uint32_t> seen;
  CloseRequestReceiver receiver([&](std::uint32_t w) {
    seen.push_back(w);
    return true;
  });
  ASSERT_TRUE(receiver.listen("TfrmMain"));
  ::sockaddr_un addr {};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, receiver.path().c_str());

  // A peer that connects and says nothing does not hold up the next one.
  const int quiet = ::socket(AF_UNIX, SOCK_STREAM, 0);
  // This connection stays silent for the whole test, so the word from slow must still get through
  // while it is open.
  ASSERT_EQ(::connect(quiet, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

  const int slow = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(::connect(slow, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const unsigned char bytes[4] = {0x43, 0x56, 0x4C, 0x4B};  // the close word, low byte first
  ASSERT_EQ(::send(slow, bytes, 2, 0), 2);
  // About 100 ms of event pumping with only half a word sent: the receiver must wait for the rest
  // rather than deliver anything.
  for (int k = 0; k < 20; ++k) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_TRUE(seen.empty());
  ASSERT_EQ(::send(slow, bytes + 2, 2, 0), 2);
  QElapsedTimer t;
  t.start();
  while (seen.empty() && t.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_EQ(seen, std::vector<std::uint32_t>{kCloseRequestWord});
  ::close(slow);
  ::close(quiet);
}

TEST_F(CloseRequest, AReceiverMayBeDestroyedByItsOwnHandler) {
  std::unique_ptr<CloseRequestReceiver> receiver;
  // The handler destroys the receiver from inside its own callback, yet the answer must still
  // reach the peer, which exits 0.
  receiver = std::make_unique<CloseRequestReceiver>([&](std::uint32_t) {
    receiver.reset();
    return true;
  });
  ASSERT_TRUE(receiver->listen("TfrmMain"));
  EXPECT_EQ(RunPeer({"class", "TfrmMain", Hex(kCloseRequestWord)}), 0);
  EXPECT_EQ(receiver, nullptr);
  // Pumping events lets any cleanup that runs after the handler finish before the name is checked
  // as free.
  for (int k = 0; k < 10; ++k) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_EQ(sendCloseRequestWord("TfrmMain", kCloseRequestWord, 100), SendResult::NoReceiver);
}

TEST_F(CloseRequest, APeerOfAnotherUserIsTurnedAway) {
  // The peer can switch to uid 65534 only when run as root.
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  // A socket in a folder anyone may enter, so that only the credential check stands in the way.
  const std::string open = runtime_ + "/open";
  ASSERT_EQ(mkdir(open.c_str(), 0777), 0);
  ASSERT_EQ(chmod(open.c_str(), 0777), 0);
  // The runtime folder opens up to 0755 so that the other user can reach the 0777 folder inside
  // it.
  ASSERT_EQ(chmod(runtime_.c_str(), 0755), 0);
  bool called = false;
  CloseRequestReceiver receiver([&](std::uint32_t) {
    called = true;
    return true;
  });
  // listenAt binds at an explicit path, so the kelvora folder checks do not apply here.
  ASSERT_TRUE(receiver.listenAt(open + "/TfrmMain")) << receiver.errorString();
  // A world-writable socket means file permissions cannot stop the other user; only the receiver's
  // check of the peer's credentials turns it away.
  ASSERT_EQ(chmod(receiver.path().c_str(), 0777), 0);
  // Neither a careful sender (which checks the receiver in turn) nor a raw one gets through.
  EXPECT_EQ(RunPeer({"path", QString::fromStdString(receiver.path()), Hex(kCloseRequestWord), "65534"}), 3);
  // In the raw sender, exit 3 means the receiver sent no answer byte within three seconds.
  EXPECT_EQ(RunPeer({"raw", QString::fromStdString(receiver.path()), Hex(kCloseRequestWord), "65534"}), 3);
  EXPECT_FALSE(called);
  // The same user still gets through.
  EXPECT_EQ(RunPeer({"path", QString::fromStdString(receiver.path()), Hex(kCloseRequestWord)}), 0);
  EXPECT_TRUE(called);
}

}  // namespace
