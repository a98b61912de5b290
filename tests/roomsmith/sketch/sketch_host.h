// A bare form with a work area and sketch mode on it, for the sketch mode
// and sketch window tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#if __has_include("support/Harness.h")
#include "support/Harness.h"
#else
#include "testing/Harness.h"
#endif

#include "controls/KeyPanel.h"
#include "sketch/SketchMode.h"

namespace sketchtest {

using namespace vcltest;
using namespace ryn::roomsmith;

constexpr int kAreaWidth = 800, kAreaHeight = 600;

// A bare form with a work area, sketch mode on it scrolled to the canvas
// origin at zoom 1: work-area pixels are canvas units.
struct SketchModeTest : ::testing::Test {
  TForm* form = nullptr;
  TKeyPanel* work = nullptr;
  std::unique_ptr<uSketchMode> sketch;

  void SetUp() override {
    form = new TForm(Application);
    form->SetName("frmSketchHost");
    form->SetBorderStyle(bsNone);
    form->SetBounds(120, 60, kAreaWidth, kAreaHeight);
    work = new TKeyPanel(form);
    work->SetName("WorkingArea");
    work->SetParent(form);
    work->SetAlign(alClient);
    work->SetBevelOuter(bvNone);
    form->AfterConstruction();
    ASSERT_TRUE(ShowAndWait(form));
    sketch = std::make_unique<uSketchMode>(work);
    sketch->Scroll() = SketchScroll{0, 0};
    sketch->Canvas().UnitIndex = 3;
    sketch->SnapButton = false;
    ASSERT_TRUE(sketch->Activate());
    Pump();
  }
  void TearDown() override { sketch.reset(); }

  TControl* View() { return sketch->Canvas().View(); }
  uSetObj& Model() { return sketch->Model(); }
  void ClickAt(int x, int y, TMouseButton b = mbLeft) { Click(View(), {x, y}, b); }
  void Drag(TPoint from, TPoint to) {
    Hover(View(), from);
    Press(View(), from);
    MoveTo(View(), {(from.X + to.X) / 2, (from.Y + to.Y) / 2});
    MoveTo(View(), to);
    Release(View(), to);
  }
  const uPoint* PointAt(double x, double y) { return Model().FindPointNear(x, y, 1); }
};

}  // namespace sketchtest
