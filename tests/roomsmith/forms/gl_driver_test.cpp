// The editor's start on the OpenGL driver its test entry gives it: where the
// work area's context cannot be made, or is made but cannot draw, the start
// notice says so, and no warm-up of the driver starts; where it draws, the
// notice is the plain one of every start. RYN_TEST_GL_FAILURE names what the
// notice must say the driver fails at; unset, the driver draws.
#include <cctype>
#include <cstdlib>
#include <string>

#include "PrefsFixture.h"

using namespace vcltest;
using namespace rtest;

namespace {

constexpr const char* kPlainNotice =
    "This program uses OpenGL for visualization. If you experiment strange artifacts or speed problems you may need "
    "to install the latest drivers for your video device. Please visit the following link for support and additional "
    "information.";

// The entries' screenshots side by side, named after the failure.
std::string Shot(const char* what, const char* failure) {
  std::string name = what;
  for (const char* c = failure; c && *c && name.size() < 60; ++c)
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '-';
  return name;
}

TEST_F(EditorWithDialogs, TheStartNoticeSaysWhereOpenGLCannotDraw) {
  const char* failure = std::getenv("RYN_TEST_GL_FAILURE");
  MakeAll();
  InstallDriverNotice(frmMain, frmForumWeb);
  bool warmUpAsked = false;
  frmMain->GLContextMade = [&] { warmUpAsked = true; };
  String shown;
  ExpectModal("frmForumWeb", [&](TForm* f) {
    shown = frmForumWeb->LabelText->Caption();
    Screenshot(f, Shot("driver-notice-", failure));
    Click(frmForumWeb->BtnOk);
  });
  ShowMain();
  ASSERT_TRUE(WaitUntil([] { return !frmMain->TimerSplash->Enabled(); }, 8000));
  Pump(100);
  EXPECT_EQ(PendingScripts(), 0) << "no notice";
  // The notice's own text comes back for the next time it shows.
  EXPECT_EQ(frmForumWeb->LabelText->Caption(), kPlainNotice);
  if (!failure) {
    EXPECT_NE(frmMain->WorkAreaGLContext(), nullptr);
    EXPECT_EQ(frmMain->GLContextFailure(), "");
    EXPECT_EQ(shown, kPlainNotice);
    EXPECT_TRUE(warmUpAsked);
    return;
  }
  EXPECT_EQ(frmMain->WorkAreaGLContext(), nullptr);
  EXPECT_EQ(shown, std::string(kPlainNotice) + "\n\nOpenGL cannot draw here: " + failure +
                       ". Sketch mode works without it; decoration mode and the 3D view stay empty.");
  EXPECT_FALSE(warmUpAsked);
  // The modes still switch, and the work area shows its colour.
  for (const int mode : {2, 3, 1}) {
    frmMain->SetMode(mode);
    EXPECT_EQ(frmMain->GetMode(), mode);
  }
  EXPECT_FALSE(frmMain->WorkAreaView->Render());
  Screenshot(frmMain, Shot("main-window-", failure));
}

}  // namespace
