// The main form of a program closes on the close request a second process
// sends, through its close query; other words leave it alone.
#include "closerequest/CloseRequestForm.h"

#include <gtest/gtest.h>

#include "support/Harness.h"
#include "run_peer.h"

using namespace vcltest;

namespace {

// The peer's exit code: 0 taken, 1 not taken, 2 nobody listening.
int RunPeer(std::uint32_t word) { return peertest::RunPeer({"class", "TfrmStitchingSelection", peertest::Hex(word)}); }

}  // namespace

TEST(CloseRequestForm, TheCloseWordClosesTheMainFormThroughItsCloseQuery) {
  peertest::RuntimeFolder runtime;
  TForm* f;
  Application->CreateForm(f);
  f->SetName("frmStitchingSelection");
  f->SetBorderStyle(bsNone);
  f->SetBounds(100, 100, 640, 573);
  ASSERT_TRUE(ShowAndWait(f));
  auto* listener = new TCloseRequestListener(f);
  ASSERT_TRUE(listener->Listen("TfrmStitchingSelection")) << listener->ErrorString();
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
