// The full-or-partial choice of a row.
#include "frmORStitchingSettings.h"

#include "core/project/ORStitchingProject.h"
#include "stitcher_fixture.h"

using namespace ryn::stitcher;
using namespace vcltest;
using namespace stitchertest;

namespace {

using ORStitchingSettingsTest = StitcherWindows;

// Each case opens the settings window modally, then either clicks the named button or closes the
// window through its frame, and checks what Execute answers and whether the project ends as a full
// loop.
TEST_F(ORStitchingSettingsTest, TheChosenButtonSetsTheLoopAndClosingByTheFrameKeepsIt) {
  const struct {
    const char* button;  // null: the window is closed by its frame
    bool startFull;
    bool result;
    bool full;
  } cases[] = {{"ButtonFull", false, true, true},
               {"ButtonPartial", true, true, false},
               {nullptr, true, false, true},
               {nullptr, false, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button ? c.button : "frame");
    // A fresh project for every case, so the start value of one case cannot carry into the next.
    StandardORStitchingProject project;
    project.SetFullPanorama(c.startFull);
    ExpectModal("frmORStitchingSettings", [&c](TForm* form) {
      // Closing by the frame answers false and keeps the start value; the last two cases check
      // this for both start values.
      if (!c.button) {
        form->Close();
        return;
      }
      Screenshot(form, c.button);
      Click(Find<TControl>(form, c.button));
    });
    EXPECT_EQ(frmORStitchingSettings->Execute(&project), c.result);
    EXPECT_EQ(project.IsFull360(), c.full);
  }
  // Checked once after the loop, on the window as the last case left it.
  EXPECT_EQ(frmORStitchingSettings->Frame()->GetCaptionRyn(), "  Kelvora Stitcher");
}

}  // namespace
