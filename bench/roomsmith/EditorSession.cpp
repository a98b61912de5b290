/*
 * Starts the editor's toolkit and every window inside a benchmark process, with its own folders,
 * then drives two session steps through the window harness: waiting for the 3D view's render to
 * settle, and exporting its picture through the export dialog. The constructor must have started
 * the windows before either step, since both reach frmMain. Held keeps the temporary home and the
 * QApplication alive until the destructor resets the Application.
 */
#include "EditorSession.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "forms/RoomsmithStart.h"
#include "forms/View3DMode.h"
#include "forms/frmExportDialog.h"
#include "forms/frmMain.h"
#include "support/Harness.h"
#include "support/temp_folder.h"
#include "vcl/Forms.h"

namespace benchsession {

namespace fs = std::filesystem;
using namespace vcltest;
namespace rs = ryn::roomsmith;

struct EditorProcess::Held {
  rtest::TempFolder home;
  std::unique_ptr<QApplication> app;
};

EditorProcess::EditorProcess(int& argc, char** argv) : held_(std::make_unique<Held>()) {
  const char* display = std::getenv("DISPLAY");
  // Without a display the constructor returns before any toolkit exists, so Started() stays false
  // and the destructor has nothing to reset.
  if (!display || !*display) {
    std::fprintf(stderr, "The editor draws with OpenGL and needs an X display: run it under xvfb-run.\n");
    return;
  }
  // A platform already set is kept; only an empty one becomes xcb.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
  const fs::path home = held_->home.path();
  for (const char* d : {"settings", "run"}) fs::create_directories(home / d);
  // The run folder, given below as XDG_RUNTIME_DIR, is open to its owner alone.
  fs::permissions(home / "run", fs::perms::owner_all);
  ::setenv("RYN_SETTINGS_DIR", (home / "settings").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / "settings").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
  ::setenv("ROOMSMITH_PROGRAM_DIR", ROOMSMITH_PROGRAM_DIR, 1);
  // The environment above is set before the QApplication is made, so the toolkit starts with these
  // folders and this platform.
  held_->app = std::make_unique<QApplication>(argc, argv);
  Application->Initialize(argc, argv);
  Application->SetTitle("Kelvora Roomsmith");
  Install();
  // A render at the largest size may keep a scripted window open a while.
  SetModalDeadline(10 * 60 * 1000);
  CreateRoomsmithWindows(nullptr);
  // The driver notice comes with the splash's end, as at every start.
  ExpectModal("frmForumWeb", mrOk);
  // Started only when the main window shows and every pending harness script, such as the notice's
  // answer, has run within a minute.
  started_ = ShowAndWait(frmMain) && WaitUntil([] { return PendingScripts() == 0; }, 60 * 1000);
  if (!started_) std::fprintf(stderr, "The main window did not start.\n");
}

EditorProcess::~EditorProcess() {
  // Reset only when the toolkit was made.
  if (held_->app) Application->Reset();
}

bool RenderSettled() {
  return WaitUntil(
      [] {
        // A failed cast, with no 3D view or another mode, counts as settled, so the wait ends at
        // once outside the 3D view.
        const auto* v = dynamic_cast<const rs::uVis3DMode*>(frmMain->View3D());
        return !v || (!v->IsRendering() && !v->IsPilotRunning());
      },
      10 * 60 * 1000);
}

bool ExportThroughDialog(const fs::path& picture) {
  // Removed first, so the exists() check below shows that this export wrote the file.
  fs::remove(picture);
  bool exported = false;
  // The script runs while the dialog is modal, inside the Export click, so exported is set by the
  // time that click returns.
  ExpectModal("frmExportDialog", [&](TForm*) {
    ExpectSaveDialog(picture.string());
    Click(frmExportDialog->BtnOk);
    exported = frmExportDialog->LastExportFile() == picture.string();
    Click(frmExportDialog->ImageButtonHide);
  });
  Click(frmMain->ImageButtonExport);
  return exported && fs::exists(picture);
}

}  // namespace benchsession
