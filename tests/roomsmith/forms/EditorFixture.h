// The editor's windows made as the program makes them, in folders of the
// test's own: program folder, settings and the private socket folder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../EditorHarness.h"
#include "forms/frmAskForSaveChanges.h"
#include "forms/frmMain.h"
#include "forms/frmMessage.h"
#include "forms/EditorLook.h"
#include "forms/frmSplashScreen.h"
#include "model/NumberText.h"

namespace rtest {

// A slider value in the log, as "%f" writes it in the "C" locale: the tests
// run in German too.
inline std::string Number(float v) { return ryn::roomsmith::FixedNumber(v, 6); }

// Records what the main window asks of its controllers, in order.
struct Calls {
  // Entries in the order the fakes were called. ShowMain clears it so tests see only what follows
  // showing the window.
  std::vector<std::string> log;
  void Add(const std::string& s) { log.push_back(s); }
  // True if any entry equals s exactly.
  bool Has(const std::string& s) const { return std::find(log.begin(), log.end(), s) != log.end(); }
};

// Logs each call into the shared Calls, which must outlive the fake; the fixture's member does. It
// reports a fixed drawing scale of 2 and a 2048 by 1536 canvas until SetCanvasSize changes the
// size.
class FakeSketch : public ryn::roomsmith::SketchController {
 public:
  explicit FakeSketch(Calls& calls) : c_(calls) {}
  void Activate() override { c_.Add("sketch.Activate"); }
  void Deactivate() override { c_.Add("sketch.Deactivate"); }
  void Clear() override { c_.Add("sketch.Clear"); }
  void Redraw() override { c_.Add("sketch.Redraw"); }
  // Number writes six decimals whatever the locale, so the log text stays the same under German
  // settings.
  void ScrollHorizontal(float v) override { c_.Add("sketch.ScrollH " + Number(v)); }
  void ScrollVertical(float v) override { c_.Add("sketch.ScrollV " + Number(v)); }
  float CanvasWidth() const override { return width; }
  float CanvasHeight() const override { return height; }
  // Tests fill the public model member; the caller gets its address.
  const ryn::roomsmith::uSetObj* Model() const override { return &model; }
  float DrawingScale() const override { return 2.0f; }
  void MoveContent(int dx, int dy) override { c_.Add("sketch.Move " + std::to_string(dx) + " " + std::to_string(dy)); }
  // Stores the new size and logs it truncated to whole units, so 1024.7 logs as "1024".
  void SetCanvasSize(float w, float h) override {
    width = w;
    height = h;
    c_.Add("sketch.Canvas " + std::to_string(int(w)) + " " + std::to_string(int(h)));
  }
  float width = 2048, height = 1536;
  ryn::roomsmith::uSetObj model;

 private:
  Calls& c_;
};

class FakeDecoration : public ryn::roomsmith::DecorationController {
 public:
  explicit FakeDecoration(Calls& calls) : c_(calls) {}
  // A null sketch is logged differently, so tests can tell whether the main window passed one.
  void Activate(ryn::roomsmith::SketchController* s) override { c_.Add(s ? "decoration.Activate" : "decoration.Activate without sketch"); }
  void Deactivate() override { c_.Add("decoration.Deactivate"); }
  void Clear() override { c_.Add("decoration.Clear"); }
  void ScrollHorizontal(float v) override { c_.Add("decoration.ScrollH " + Number(v)); }
  void ScrollVertical(float v) override { c_.Add("decoration.ScrollV " + Number(v)); }
  void ShowPropertyPanel() override { c_.Add("decoration.ShowPropertyPanel"); }
  void HidePropertyPanel() override { c_.Add("decoration.HidePropertyPanel"); }
  void HideToolWindows() override { c_.Add("decoration.HideToolWindows"); }
  // Returns whatever positions the test put into furniture.
  std::vector<ryn::roomsmith::PointF> FurniturePositions() const override { return furniture; }
  // Scale and heights are truncated to int in the log, so a scale of 2.5 logs as "2".
  void OffsetContent(int dx, int dy, float scale, float oldHeight, float newHeight) override {
    c_.Add("decoration.Offset " + std::to_string(dx) + " " + std::to_string(dy) + " " + std::to_string(int(scale)) + " " +
           std::to_string(int(oldHeight)) + " " + std::to_string(int(newHeight)));
  }
  std::vector<ryn::roomsmith::PointF> furniture;

 private:
  Calls& c_;
};

// A decoration mode that does nothing but hand its model to whoever builds
// from it: for the 3D view and the export on a plan made by the test.
class ModelDecoration : public ryn::roomsmith::DecorationController {
 public:
  // Holds a reference to a model owned by the test, which must outlive this controller.
  // BuildModelFromSketch hands out its address; every other method does nothing.
  explicit ModelDecoration(ryn::roomsmith::uTextureMode& model) : model_(model) {}
  void Activate(ryn::roomsmith::SketchController*) override {}
  void Deactivate() override {}
  void Clear() override {}
  void ScrollHorizontal(float) override {}
  void ScrollVertical(float) override {}
  void ShowPropertyPanel() override {}
  void HidePropertyPanel() override {}
  void HideToolWindows() override {}
  ryn::roomsmith::uTextureMode* BuildModelFromSketch() override { return &model_; }

 private:
  ryn::roomsmith::uTextureMode& model_;
};

class Fake3D : public ryn::roomsmith::View3DController {
 public:
  explicit Fake3D(Calls& calls) : c_(calls) {}
  // Both controller arguments are ignored; only the call is logged.
  void Activate(ryn::roomsmith::SketchController*, ryn::roomsmith::DecorationController*) override { c_.Add("3d.Activate"); }
  void Deactivate() override { c_.Add("3d.Deactivate"); }
  void FieldOfViewChanged(float v) override { c_.Add("3d.Fov " + Number(v)); }
  void OutdoorLightChanged(float v) override { c_.Add("3d.Outdoor " + Number(v)); }
  void IndoorLightChanged(float v) override { c_.Add("3d.Indoor " + Number(v)); }
  void UpdateToolButtons() override { c_.Add("3d.UpdateToolButtons"); }
  void StopRenderPilot() override { c_.Add("3d.StopRenderPilot"); }
  void SetAutoRender(bool on) override { c_.Add(on ? "3d.AutoRender on" : "3d.AutoRender off"); }
  void StopIdleTimer() override { c_.Add("3d.StopIdleTimer"); }
  void OnIdleTimer() override { c_.Add("3d.OnIdleTimer"); }
  void RestartIdleTimer() override { c_.Add("3d.RestartIdleTimer"); }
  // Keeps the last sun position for the test. Both coordinates stay at -1 until the first call.
  void SetSunPosition(float x, float y) override {
    sunX = x;
    sunY = y;
    c_.Add("3d.SetSunPosition");
  }
  void RequestRedraw() override { c_.Add("3d.RequestRedraw"); }
  float sunX = -1, sunY = -1;

 private:
  Calls& c_;
};

class FakeDocument : public ryn::roomsmith::DocumentStore {
 public:
  explicit FakeDocument(Calls& calls) : c_(calls) {}
  // Reports whatever the test set in changed.
  bool Changed() override { return changed; }
  // Runs the working hook first, then logs. Any write made once Application has been terminated is
  // logged with a different prefix, so tests can tell it apart. It returns true in every case.
  bool Write(const std::string& path) override {
    if (working) working();
    // A file written once the program agreed to end is a fault of its own.
    c_.Add((Application->Terminated() ? "write after the end " : "write ") + path);
    return true;
  }
  // Runs the working hook, logs the path and returns true.
  bool Read(const std::string& path) override {
    if (working) working();
    c_.Add("read " + path);
    return true;
  }
  bool changed = false;
  // Runs while a file is read or written, as the time a large plan takes.
  std::function<void()> working;

 private:
  Calls& c_;
};

// An FTP client that is never reached.
class NoFtp : public ryn::updater::FtpTransport {
 public:
  // Connect throws, so any update check fails at once without a network. The other calls do
  // nothing.
  void Connect(const ryn::updater::FtpLogin&) override { throw ryn::updater::TransportError("no server in tests"); }
  void ChangeDirectory(const std::string&) override {}
  void Download(const std::string&, const std::string&) override {}
  void Disconnect() noexcept override {}
  void Abort() noexcept override {}
};

class Editor : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name joins the process id and the test name, so concurrent runs and different
    // tests get separate folders, for example roomsmith_forms_4242_ShowsMain.
    root = std::filesystem::temp_directory_path() /
           ("roomsmith_forms_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left by an earlier run of the same test before the folders are made.
    std::filesystem::remove_all(root);
    for (const char* d : {"program", "settings", "run"}) std::filesystem::create_directories(root / d);
    // owner_all gives the owner full rights and everyone else none. This keeps the runtime folder
    // private, as XDG_RUNTIME_DIR requires.
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all);
    ::setenv("ROOMSMITH_PROGRAM_DIR", (root / "program").c_str(), 1);
    ::setenv("RYN_SETTINGS_DIR", (root / "settings").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (root / "run").c_str(), 1);
  }
  void TearDown() override {
    // Resets Application first, then nulls the global form pointers so no later test reaches this
    // test's forms, and removes the folders last.
    Application->Reset();
    frmMain = nullptr;
    frmMessage = nullptr;
    frmAskForSaveChanges = nullptr;
    frmSplashScreen = nullptr;
    std::filesystem::remove_all(root);
  }

  // The windows the main window talks to, with recording controllers.
  void MakeWindows(bool withControllers = true) {
    // Main, message and ask-for-save forms, made through Application as the program makes them.
    Application->CreateForm(frmMain);
    Application->CreateForm(frmMessage);
    Application->CreateForm(frmAskForSaveChanges);
    ryn::updater::UpdaterOptions options;
    options.programFolder = (root / "program").string();
    // The updater works in the test's program folder with a transport that cannot connect.
    options.transport = std::make_unique<NoFtp>();
    frmMain->SetUpdater(std::make_unique<ryn::updater::Updater>(std::move(options)));
    // DecorationEditor passes false so it can install the real decoration controller instead of
    // the fakes.
    if (withControllers) {
      auto s = std::make_unique<FakeSketch>(calls);
      auto d = std::make_unique<FakeDecoration>(calls);
      auto v = std::make_unique<Fake3D>(calls);
      auto doc = std::make_unique<FakeDocument>(calls);
      // Raw pointers are kept before ownership moves into frmMain. They stay valid only while
      // frmMain holds the controllers.
      sketch = s.get();
      decoration = d.get();
      view3D = v.get();
      document = doc.get();
      frmMain->SetSketchController(std::move(s));
      frmMain->SetDecorationController(std::move(d));
      frmMain->SetView3DController(std::move(v));
      frmMain->SetDocumentStore(std::move(doc));
    }
  }

  void ShowMain() {
    // Fails the test if the main window does not show.
    ASSERT_TRUE(vcltest::ShowAndWait(frmMain));
    calls.log.clear();
  }

  // Root of the program, settings and run folders made for this test.
  std::filesystem::path root;
  Calls calls;
  FakeSketch* sketch = nullptr;
  FakeDecoration* decoration = nullptr;
  Fake3D* view3D = nullptr;
  FakeDocument* document = nullptr;
};

}  // namespace rtest
