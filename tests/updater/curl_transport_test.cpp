/*
 * Tests the FTP transport from CreateCurlFtpTransport against a loopback FTP server that serves a
 * temporary folder. The first test walks one connection through folder changes, downloads, the
 * download size limit and Abort; the second feeds Connect bad passwords, malformed hosts and
 * out-of-range ports, then a good login.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ftp_fixture.h"
#include "temp_folder.h"
#include "updater/FtpTransport.h"

using namespace ryn::updater;

namespace {

// The small description file is 17 bytes: "Update 1\n" is 9 and "Count 0\n" is 8.
TEST(CurlTransport, FollowsFoldersOnTheServerAndRefusesWhatIsNotThere) {
  rtest::TempFolder root;
  rtest::WriteFile(root / "updates/Kelvora Updater/1.0/update-up.upd", "Update 1\nCount 0\n");
  rtest::WriteFile(root / "updates/big.upd", std::string(5000, 'x'));
  rtest::LoopbackFtpServer server(root.path());
  ASSERT_TRUE(server.ok());
  rtest::TempFolder local;
  FtpLimits limits;
  // 4096 sits between the 17-byte file, which must arrive, and the 5000-byte big.upd, which must
  // be refused.
  limits.maxDownloadBytes = 4096;
  auto ftp = CreateCurlFtpTransport(limits);
  ftp->Connect({"127.0.0.1", server.port(), rtest::LoopbackFtpServer::kUser, rtest::LoopbackFtpServer::kPassword});

  EXPECT_THROW(ftp->ChangeDirectory("./missing"), TransportError);
  // This path is relative to the server root, so the failed change above must have left the
  // working folder where it was.
  ftp->ChangeDirectory("./updates/Kelvora Updater/1.0");
  ftp->Download("update-up.upd", local / "got.upd");
  EXPECT_EQ(std::filesystem::file_size(local / "got.upd"), 17u);
  // A file missing on the server throws and leaves no empty local file behind.
  EXPECT_THROW(ftp->Download("update-st.upd", local / "missing.upd"), TransportError);
  EXPECT_FALSE(rtest::FileExists(local / "missing.upd"));

  // Above the size limit nothing is kept.
  ftp->ChangeDirectory("../..");
  // "../.." took the working folder from updates/…/1.0 back to updates, where big.upd lies.
  EXPECT_THROW(ftp->Download("big.upd", local / "big.upd"), TransportError);
  EXPECT_FALSE(rtest::FileExists(local / "big.upd"));

  // Once aborted, every step fails.
  ftp->Abort();
  EXPECT_THROW(ftp->ChangeDirectory("."), TransportError);
  // Disconnect is still expected to return normally after Abort.
  ftp->Disconnect();
}

TEST(CurlTransport, RefusesLoginsThatAreNotPlainHostsAndPorts) {
  rtest::TempFolder root;
  rtest::LoopbackFtpServer server(root.path());
  ASSERT_TRUE(server.ok());
  auto ftp = CreateCurlFtpTransport();
  // A wrong password fails at Connect, not at a later step.
  EXPECT_THROW(ftp->Connect({"127.0.0.1", server.port(), "kelvora", "wrong"}), TransportError);
  const std::string port = std::to_string(server.port());
  // Each host carries something other than a bare name or address: nothing, a port, a user, a
  // path, a leading dash, an unclosed bracket, a space or a '#'.
  const std::vector<std::string> hosts = {"", "127.0.0.1:" + port, "user@127.0.0.1", "127.0.0.1/updates",
                                         "-oProxy", "[::1", "local host", "127.0.0.1#x"};
  for (const std::string& host : hosts) {
    EXPECT_THROW(ftp->Connect({host, server.port(), "anonymous", ""}), TransportError) << host;
  }
  // Ports outside 1 to 65535 are refused before any connection is tried.
  for (const int badPort : {0, -1, 65536})
    EXPECT_THROW(ftp->Connect({"127.0.0.1", badPort, "anonymous", ""}), TransportError) << badPort;
  // After all these refusals, the same transport still logs in.
  ftp->Connect({"127.0.0.1", server.port(), "anonymous", ""});
}

}  // namespace
