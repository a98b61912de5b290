// The main window with the real decoration mode on a recording sketch that
// holds a plan drawn by the test, and the preferences it reads.
#pragma once

#include <memory>

#include "EditorFixture.h"
#include "forms/DecorationController.h"
#include "forms/frmProperties.h"

namespace rtest {

class DecorationEditor : public Editor {
 protected:
  // The program folder is the built one when given (textures and fonts).
  void MakeDecorationWindows(const char* programFolder = nullptr) {
    if (programFolder) ::setenv("ROOMSMITH_PROGRAM_DIR", programFolder, 1);
    MakeWindows(false);
    prefs = new TfrmProperties(Application);
    auto s = std::make_unique<FakeSketch>(calls);
    sketch = s.get();
    frmMain->SetSketchController(std::move(s));
    auto d = std::make_unique<ryn::roomsmith::DecorationModeController>(frmMain, prefs);
    decoration = d.get();
    frmMain->SetDecorationController(std::move(d));
  }

  // Two rooms side by side sharing a wall, in canvas units.
  static void TwoRooms(ryn::roomsmith::uSetObj& s, float x, float y, float w, float h) {
    s.AddSegment(x, y, x + w, y);
    s.AddSegment(x + w, y, x + 2 * w, y);
    s.AddSegment(x + 2 * w, y, x + 2 * w, y + h);
    s.AddSegment(x + 2 * w, y + h, x + w, y + h);
    s.AddSegment(x + w, y + h, x, y + h);
    s.AddSegment(x, y + h, x, y);
    s.AddSegment(x + w, y, x + w, y + h);
  }

  TfrmProperties* prefs = nullptr;
  FakeSketch* sketch = nullptr;
  ryn::roomsmith::DecorationModeController* decoration = nullptr;
};

}  // namespace rtest
