// Every window that starts a stitching run hands its project to the next
// window through the run: one holder at a time, however the progress window
// ends. The hard case is a click on the progress window's close button that
// the event loop handles right after the run's finish, in the same turn: the
// finish has given the project to the crop window, the close then turns the
// progress window's answer into Cancel.
#include <functional>

#include "PanoViewerTable.h"
#include "circle_shots.h"
#include "core/project/CubicStitchingProject.h"
#include "core/project/FEStitchingProject.h"
#include "core/project/ORStitchingProject.h"
#include "core/project/OSStitchingProject.h"
#include "core/stitching/StitchingThread.h"
#include "frmCrop.h"
#include "frmCubicMain.h"
#include "frmFECircleSelection.h"
#include "frmORMain.h"
#include "frmOSCircleSelection.h"
#include "frmOSMain.h"
#include "frmPointsSelection.h"
#include "frmSigmaCircleSelection.h"
#include "frmStandardORAligning.h"
#include "frmStitchingProgress.h"
#include "stitcher_fixture.h"

using namespace vcltest;
using namespace stitchertest;
using namespace ryn::stitcher;

namespace {

// A run that succeeds without the libraries (a small panorama, and the
// matches and orientations a row's run leaves, so that every kind goes on to
// the crop window), after which the user's close of the progress window is
// handled before the window's modal loop sees the finish's answer.
class FinishThenClose : public StitchingThread {
 public:
  FinishThenClose(int steps, StitchingProject* project) : StitchingThread(steps), project_(project) {}

 protected:
  void RunStages() override {
    if (auto* row = dynamic_cast<ORStitchingProject*>(project_)) {
      const MatchPoint points[3] = {{10, 10}, {20, 12}, {30, 14}};
      for (int n = 0; n < row->GetImageCount(); ++n) {
        row->SetMatches(n, points, 3, points, 3);
        row->SetImageParameters(n, 360.0 * n / row->GetImageCount(), 0, 0);
      }
    }
    AllocateResult(64, 32);
    resultHFOV_ = 360;
    resultVFOV_ = 90;
    // The window hooked its finish before the thread started; the close
    // comes right after it, in the same turn.
    TStitchingFinishEvent finish = OnFinish;
    OnFinish = [finish](bool cancelled) {
      if (finish) finish(cancelled);
      frmStitchingProgress->Close();
    };
  }

 private:
  StitchingProject* project_;
};

// No viewer for the annular window's preview: the run is what counts here.
PanoViewerLibrary NoViewer() {
  PanoViewerLibrary table = DefaultPanoViewerLibrary();
  table.newViewer = [](auto...) -> void* { return nullptr; };
  return table;
}
const PanoViewerLibrary kNoViewer = NoViewer();

class RunHandOverTest : public StitcherWindows {
 protected:
  void SetUp() override {
    SetPanoViewerLibrary(&kNoViewer);
    StitcherWindows::SetUp();
    frmStitchingProgress->ThreadFactory = [](StitchingProject* p, int steps) -> StitchingThread* {
      return new FinishThenClose(steps, p);
    };
  }
  void TearDown() override {
    StitcherWindows::TearDown();
    SetPanoViewerLibrary(nullptr);
  }

  // Pictures written by write(path, i), loaded into project.
  template <class P>
  P* Loaded(P* project, const std::function<void(const String& path, int i)>& write, int count) {
    for (int i = 0; i < count; ++i) {
      // Appended, not inserted before the number: GCC's -Wrestrict takes
      // the inlined insert for an overlapping copy.
      String name = "p";
      name += IntToStr(i);
      const String path = PathOf(name + ".bmp");
      write(path, i);
      EXPECT_EQ(project->SetImage(path, path, i), 0);
    }
    return project;
  }
  StandardORStitchingProject* Row(int count) {
    auto* row = Loaded(new StandardORStitchingProject(), [](const String& p, int) { WriteBmp(p, 160, 120); }, count);
    row->SetFullPanorama(false);
    return row;
  }
  OSStitchingProject* Ring() {
    return Loaded(
        new OSStitchingProject(0),
        [](const String& p, int) {
          SaveShot(rtest::AnnularPicture(rtest::MoonPanorama(), 160, 160, 80, 80, 72, 40, 120), p);
        },
        1);
  }
  static void Fisheyes(const String& p, int i) {
    SaveShot(rtest::FisheyeShot(rtest::MoonPanorama(), 200, 132, 100, 66, 84, 180, 120.0 * i, 0, 0), p);
  }
};

struct Kind {
  const char* name;
  // Opens the window with a new project and answers what its Next asks
  // before the run; returns the project.
  std::function<StitchingProject*()> open;
  TForm* (*window)();
  // What the window holds now.
  StitchingProject* (*held)();
  void (*next)();
};

}  // namespace

TEST_F(RunHandOverTest, ACloseInTheSameTurnAsTheFinishLeavesTheProjectWithTheCropWindowAlone) {
  const Kind kinds[] = {
      {"cube faces",
       []() -> StitchingProject* {
         auto* p = new CubicStitchingProject();
         frmCubicMain->Execute(p);
         return p;
       },
       []() -> TForm* { return frmCubicMain; }, [] { return frmCubicMain->Project(); },
       [] { Click(frmCubicMain->ButtonNext); }},
      {"annular picture",
       [this]() -> StitchingProject* {
         auto* p = Ring();
         frmOSMain->Execute(p);
         return p;
       },
       []() -> TForm* { return frmOSMain; }, [] { return frmOSMain->Project(); },
       [] { Click(frmOSMain->ButtonNext); }},
      {"annular circle",
       [this]() -> StitchingProject* {
         auto* p = Ring();
         frmOSCircleSelection->Execute(p);
         return p;
       },
       []() -> TForm* { return frmOSCircleSelection; },
       []() -> StitchingProject* { return frmOSCircleSelection->Project(); },
       [] { Click(frmOSCircleSelection->ButtonNext); }},
      {"one fisheye's circle",
       [this]() -> StitchingProject* {
         auto* p = Loaded(new OneFEStitchingProject(false), Fisheyes, 1);
         frmFECircleSelection->Execute(p);
         ExpectModal("frmOneFEFOVSelection", mrOk);
         return p;
       },
       []() -> TForm* { return frmFECircleSelection; },
       []() -> StitchingProject* { return frmFECircleSelection->Project(); },
       [] { Click(frmFECircleSelection->ButtonNext); }},
      {"fisheye row's circle",
       [this]() -> StitchingProject* {
         auto* p = Loaded(new SigmaORStitchingProject(false), Fisheyes, 3);
         frmSigmaCircleSelection->Execute(p, false);
         return p;
       },
       []() -> TForm* { return frmSigmaCircleSelection; },
       []() -> StitchingProject* { return frmSigmaCircleSelection->Project(); },
       [] { Click(frmSigmaCircleSelection->ButtonNext); }},
      {"row of pictures",
       [this]() -> StitchingProject* {
         auto* p = Row(2);
         frmORMain->Execute(p);
         ExpectModal("frmORStitchingSettings", [](TForm* f) { Click(Find<TControl>(f, "ButtonPartial")); });
         ExpectModal("frmStitchingModeSelection", [](TForm* f) { Click(Find<TControl>(f, "ButtonAutomatic")); });
         return p;
       },
       []() -> TForm* { return frmORMain; }, [] { return frmORMain->Project(); },
       [] { Click(frmORMain->ButtonNext); }},
      {"control points",
       [this]() -> StitchingProject* {
         auto* p = Row(2);
         ExpectModal("frmPointsSelectionProgress", [](TForm*) {});
         frmPointsSelection->Execute(p, true);
         EXPECT_TRUE(WaitUntil([] { return !frmPointsSelection->View(1).Empty(); }));
         Pump(50);
         TImage* left = Find<TImage>(frmPointsSelection, "ImageLeft");
         TImage* right = Find<TImage>(frmPointsSelection, "ImageRight");
         for (int i = 0; i < 3; ++i) {
           Click(left, PointsViewTarget(0, 40 + 45 * i, 100 + 40 * i));
           Click(right, PointsViewTarget(1, 30 + 45 * i, 100 + 40 * i));
         }
         return p;
       },
       []() -> TForm* { return frmPointsSelection; }, [] { return frmPointsSelection->Project(); },
       [] { Click(frmPointsSelection->ButtonNext); }},
      {"aligning",
       [this]() -> StitchingProject* {
         StitchingProject* p = PlacedMoonRow("a", 160, 120);
         ExpectModal("frmHelpTip", mrOk);
         frmStandardORAligning->Execute(p);
         EXPECT_TRUE(WaitUntil([] { return frmStandardORAligning->Visible(); }));
         Pump(30);
         return p;
       },
       []() -> TForm* { return frmStandardORAligning; }, [] { return frmStandardORAligning->Project(); },
       [] { Click(frmStandardORAligning->ButtonNext); }},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    StitchingProject* project = k.open();
    ASSERT_EQ(k.held(), project);
    ExpectModal("frmStitchingProgress", [](TForm*) {});
    k.next();
    EXPECT_EQ(PendingScripts(), 0);
    EXPECT_FALSE(frmStitchingProgress->Visible());
    // One holder: the crop window; the window the run started from has let
    // go and closed.
    EXPECT_EQ(frmCrop->Project(), project);
    EXPECT_TRUE(frmCrop->Visible());
    EXPECT_EQ(k.held(), nullptr);
    EXPECT_FALSE(k.window()->Visible());
  }
  Screenshot(frmCrop, "after-the-last-kind");
}
