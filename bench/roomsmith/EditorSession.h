// The editor's windows inside a benchmark's process, started as the program
// starts them, and the steps of a session that several benchmarks take
// through them: the window harness drives the buttons and answers the
// dialogs, as in the window tests. OpenGL needs an X display (xvfb-run).
#pragma once

#include <filesystem>
#include <memory>

namespace benchsession {

// The program's own folders as a first start finds them (settings, the
// single-instance lock and socket, the build's data folder), the toolkit,
// every window of the program, and the driver notice answered as the splash
// ends. Lives for the whole of main; Started() says whether the main window
// came up (why not went to standard error).
class EditorProcess {
 public:
  EditorProcess(int& argc, char** argv);
  ~EditorProcess();
  EditorProcess(const EditorProcess&) = delete;
  EditorProcess& operator=(const EditorProcess&) = delete;
  bool Started() const { return started_; }

 private:
  struct Held;
  std::unique_ptr<Held> held_;
  bool started_ = false;
};

// Waits until the 3D view has no render on its way.
bool RenderSettled();

// The 3D view's picture exported through the export dialog to picture and
// the dialog hidden again, from the main window's Export button; true when
// the picture was written.
bool ExportThroughDialog(const std::filesystem::path& picture);

}  // namespace benchsession
