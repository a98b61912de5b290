// The main form of a program closes on the close request a second process
// sends, through its close query; other words leave it alone.
#include "closerequest/CloseRequestForm.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/Harness.h"
#include "run_peer.h"

using namespace vcltest;

namespace {

// The peer's exit code: 0 taken, 1 not taken, 2 nobody listening.
int RunPeer(std::uint32_t word) { return peertest::RunPeer({"class", "TfrmStitchingSelection", peertest::Hex(word)}); }

// The program's main form, shown and listening for close requests.
void ShowListeningMainForm(TForm*& f) {
  Application->CreateForm(f);
  f->SetName("frmStitchingSelection");
  f->SetBorderStyle(bsNone);
  f->SetBounds(100, 100, 640, 573);
  ASSERT_TRUE(ShowAndWait(f));
  auto* listener = new TCloseRequestListener(f);
  ASSERT_TRUE(listener->Listen("TfrmStitchingSelection")) << listener->ErrorString();
}

}  // namespace

TEST(CloseRequestForm, TheCloseWordClosesTheMainFormThroughItsCloseQuery) {
  peertest::RuntimeFolder runtime;
  TForm* f = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowListeningMainForm(f));
  int asked = 0;
  bool allow = false;
  f->OnCloseQuery = [&](TObject*, bool& canClose) {
    ++asked;
    canClose = allow;
  };

  for (std::uint32_t other : {0u, kCloseRequestWord + 1, 0x434C564Bu}) {
    EXPECT_EQ(RunPeer(other), 1) << other;
    Pump(20);
    EXPECT_TRUE(f->Visible()) << other;
  }
  EXPECT_EQ(asked, 0);

  // The word is taken even when the form's close query then says no.
  EXPECT_EQ(RunPeer(kCloseRequestWord), 0);
  EXPECT_TRUE(WaitUntil([&] { return asked == 1; }));
  EXPECT_TRUE(f->Visible());

  allow = true;
  EXPECT_EQ(RunPeer(kCloseRequestWord), 0);
  EXPECT_TRUE(WaitUntil([&] { return !f->Visible(); }));
  EXPECT_TRUE(Application->Terminated());

  // Gone with its form.
  Application->Reset();
  EXPECT_EQ(RunPeer(kCloseRequestWord), 2);
}

// A second word while the close query asks the user: the question on the
// screen answers both words. Once answered, the form closes at that answer,
// with no second question.
TEST(CloseRequestForm, ASecondWordWhileTheCloseIsAskedIsAnsweredByThatClose) {
  peertest::RuntimeFolder runtime;
  TForm* f = nullptr;
  ASSERT_NO_FATAL_FAILURE(ShowListeningMainForm(f));
  auto* question = new TForm(Application);
  question->SetName("frmQuestion");
  question->SetBounds(200, 200, 300, 150);
  int asked = 0;
  f->OnCloseQuery = [&](TObject*, bool& canClose) {
    ++asked;
    canClose = question->ShowModal() == mrYes;
  };

  std::thread updater;
  std::atomic<bool> sent{false};
  ExpectModal("frmQuestion", [&](TForm* q) {
    updater = std::thread([&] {
      EXPECT_EQ(sendCloseRequestWord("TfrmStitchingSelection", kCloseRequestWord, 4000), SendResult::Handled);
      sent = true;
    });
    // Answered once the second word has had its turn.
    LaterWhen([&] { return sent.load(); }, [q] { Later([q] { q->SetModalResult(mrYes); }, 100); });
  });
  // What a second question would meet.
  ExpectModal("frmQuestion", mrYes);
  EXPECT_EQ(RunPeer(kCloseRequestWord), 0);
  EXPECT_TRUE(WaitUntil([] { return Application->Terminated(); }));
  updater.join();
  Pump(50);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(DropScripts(), 1) << "the question came back";
  EXPECT_FALSE(f->Visible());
  Application->Reset();
}
