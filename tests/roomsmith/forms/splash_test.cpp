/*
 * Checks the splash screen: the version text it builds from an update number, and the
 * single-instance rule, where showing the splash takes an InstanceLock under kInstanceName. The
 * second-instance and first-instance tests swap TfrmSplashScreen::ExitProcess for a lambda that
 * records the exit code, and restore it after Show.
 */
#include "EditorFixture.h"
#include "app/InstanceLock.h"
#include "app/StringTable.h"

using namespace vcltest;
using namespace rtest;

TEST(SplashVersion, ShowsTheUpdateNumberOnlyOnceThereIsOne) {
  // Update 0 leaves the update part out entirely.
  EXPECT_EQ(TfrmSplashScreen::VersionText(0), "version 1.0");
  EXPECT_EQ(TfrmSplashScreen::VersionText(3), "version 1.0 update 3");
}

// A second editor of the same user says so and ends with status 1; the
// lock of the first is not touched.
TEST_F(Editor, SecondInstanceWarnsAndExitsWithOne) {
  ryn::roomsmith::InstanceLock first;
  // The first lock is taken before the splash shows, so the splash finds the name already held.
  ASSERT_EQ(first.Acquire(TfrmSplashScreen::kInstanceName), ryn::roomsmith::InstanceLockResult::Acquired);
  MakeWindows();
  Application->CreateForm(frmSplashScreen);
  int exitCode = -1;
  auto saved = TfrmSplashScreen::ExitProcess;
  TfrmSplashScreen::ExitProcess = [&](int code) { exitCode = code; };
  ExpectModal("frmMessage", [](TForm* f) {
    auto* m = static_cast<TfrmMessage*>(f);
    EXPECT_EQ(m->frmMessageFormRyn->GetCaptionRyn(), "Warning");
    EXPECT_EQ(m->LabelText->Caption(), "Application is running. More instances are not allowed.");
    Screenshot(f, "second-instance");
    Click(m->BtnOk);
  });
  frmSplashScreen->Show();
  // The original is restored so that later tests get it back.
  TfrmSplashScreen::ExitProcess = saved;
  EXPECT_EQ(exitCode, 1);
  // The refused splash must not have released the first instance's lock.
  EXPECT_TRUE(first.Held());
}

TEST_F(Editor, FirstInstanceShowsTheVersion) {
  MakeWindows();
  Application->CreateForm(frmSplashScreen);
  int exitCode = -1;
  auto saved = TfrmSplashScreen::ExitProcess;
  TfrmSplashScreen::ExitProcess = [&](int code) { exitCode = code; };
  ASSERT_TRUE(ShowAndWait(frmSplashScreen));
  TfrmSplashScreen::ExitProcess = saved;
  // Still -1, so the first instance never asked to exit.
  EXPECT_EQ(exitCode, -1);
  EXPECT_EQ(frmSplashScreen->LabelVersion->Caption(), "version 1.0");
  EXPECT_EQ(frmSplashScreen->FormStyle(), fsStayOnTop);
  Screenshot(frmSplashScreen, "splash");
  // The lock is the process's until it ends: a second acquire is refused.
  ryn::roomsmith::InstanceLock second;
  // The lock the splash took is still held after Show, so this second acquire is refused.
  EXPECT_EQ(second.Acquire(TfrmSplashScreen::kInstanceName), ryn::roomsmith::InstanceLockResult::AlreadyHeld);
}
