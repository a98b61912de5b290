// A window that closes on the close request sent by a second process.
#include "closerequest/CloseRequest.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include "run_peer.h"

namespace {

using peertest::Hex;
using peertest::RunPeer;

TEST(CloseRequestWindow, TheCloseWordClosesTheWindowAndOtherWordsDoNothing) {
  peertest::RuntimeFolder runtime;

  QWidget window;
  window.resize(200, 100);
  window.show();
  // Closes the window only for the close word and answers false for every other word, so those
  // words leave it shown and make the peer exit 1.
  CloseRequestReceiver receiver([&](std::uint32_t word) {
    if (word != kCloseRequestWord) return false;
    window.close();
    return true;
  });
  ASSERT_TRUE(receiver.listen("TfrmStitchingSelection")) << receiver.errorString();

  // Zero, the word just above the close word, and one more fixed value; none of them may close the
  // window.
  for (std::uint32_t other : {0u, kCloseRequestWord + 1, 0x434C564Bu}) {
    EXPECT_EQ(RunPeer({"class", "TfrmStitchingSelection", Hex(other)}), 1) << other;
    EXPECT_TRUE(window.isVisible()) << other;
  }
  EXPECT_EQ(RunPeer({"class", "TfrmStitchingSelection", Hex(kCloseRequestWord)}), 0);
  EXPECT_FALSE(window.isVisible());
}

}  // namespace

// A QApplication rather than a QCoreApplication, because the test shows a widget; it is made
// before InitGoogleTest so that Qt takes its own arguments out first.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
