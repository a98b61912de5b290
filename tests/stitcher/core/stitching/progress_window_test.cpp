// A run started the way the progress window starts it: events connected,
// free-on-terminate set, resumed, and a modal window waiting on the event
// loop until the finish event closes it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/project/FEStitchingProject.h"
#include "core/stitching/StitchingThread.h"
#include "core/stitching/StitchingThreadFactory.h"
#include "library_fake.h"
#include "support/Harness.h"
#include "support/project_fixture.h"
#include "vcl/Vcl.h"

using namespace ryn::stitcher;

namespace {

// Fixture for one run behind a modal progress window; Prepare must run before RunModal so the
// project has images, circle, matches and parameters.
class ProgressWindowTest : public rtest::ProjectTest {
 protected:
  // A two-shot project ready for its panorama.
  void Prepare() {
    for (int i = 0; i < 2; ++i) {
      const std::string path = Picture("shot" + std::to_string(i), rtest::Image(100, 80, 3, 100 + 100 * i));
      // A failed ASSERT here returns only from Prepare, not from the test, so the test body still
      // goes on to RunModal.
      ASSERT_EQ(project_.SetImage(path, path, i), 0);
    }
    project_.SetCircle(50, 40, 35);
    const MatchPoint p[3] = {{1, 2}, {3, 4}, {5, 6}};
    // The same three points serve as both lists of every pair.
    project_.SetControlPoints(p, 3, p, 3, p, 3, p, 3);
    project_.SetImageParameters(0, 0, 0, 0);
    project_.SetImageParameters(1, 180, 0, 0);
    project_.SetFisheyeFOV(190);
  }

  struct Seen {
    std::vector<std::pair<String, int>> progress;
    int finishes = 0;
    bool cancelled = false;
    bool result = false;
    // Starts true and is only ever and-ed, so a single callback off the window thread clears it
    // for the rest of the run.
    bool windowThreadOnly = true;
  };

  // Runs the thread behind a modal window; `cancelAt` > 0 presses Cancel
  // once the panorama shows that percentage.
  Seen RunModal(int cancelAt) {
    Seen seen;
    auto* window = new TForm(Application);
    window->SetName("frmProgress");
    StitchingThread* thread = CreateStitchingThread(&project_, StitchStepCreate);
    thread->OnProgress = [&, thread](const String& text, int percent) {
      seen.windowThreadOnly &= TThread::IsWindowThread();
      seen.progress.emplace_back(text, percent);
      // With cancelAt 5, the first panorama progress report at or above 5 percent terminates the
      // run; 0 never cancels.
      if (cancelAt > 0 && text == "Creating panorama" && percent >= cancelAt) thread->Terminate();
    };
    thread->OnFinish = [&, thread, window](bool cancelled) {
      seen.windowThreadOnly &= TThread::IsWindowThread();
      ++seen.finishes;
      seen.cancelled = cancelled;
      seen.result = static_cast<bool>(thread->GetResult());
      // Closing the modal with a result is what makes ShowModal below return.
      window->SetModalResult(cancelled ? mrCancel : mrOk);
    };
    // The thread frees itself, so the test never deletes it and instead waits on LiveCount below.
    thread->SetFreeOnTerminate(true);
    vcltest::ExpectModal("frmProgress", [](TForm*) {});
    // Resume comes before ShowModal; ShowModal then runs the event loop that carries both
    // callbacks onto the window thread.
    thread->Resume();
    window->ShowModal();
    // The run must be gone before seen and project_ go out of use.
    EXPECT_TRUE(vcltest::WaitUntil([] { return StitchingThread::LiveCount() == 0; }));
    Application->Reset();
    return seen;
  }

  rtest::FakeLibraries fake_;
  TwoFEStitchingProject project_;
};

TEST_F(ProgressWindowTest, ARunReportsToTheModalWindowAndClosesIt) {
  Prepare();
  const Seen seen = RunModal(0);
  EXPECT_EQ(seen.finishes, 1);
  EXPECT_FALSE(seen.cancelled);
  EXPECT_TRUE(seen.result);
  EXPECT_TRUE(seen.windowThreadOnly);
  ASSERT_FALSE(seen.progress.empty());
  EXPECT_EQ(seen.progress.front(), (std::pair<String, int>{"Creating panorama", 0}));
  EXPECT_EQ(seen.progress.back(), (std::pair<String, int>{"Creating panorama", 100}));
}

TEST_F(ProgressWindowTest, CancelFromTheWindowEndsTheRunOnceWithoutResult) {
  Prepare();
  const Seen seen = RunModal(5);
  EXPECT_EQ(seen.finishes, 1);
  EXPECT_TRUE(seen.cancelled);
  EXPECT_FALSE(seen.result);
  EXPECT_TRUE(seen.windowThreadOnly);
  unsigned char* stored = nullptr;
  int w, h;
  double a, b, c;
  // A cancelled run stores no result in the project.
  EXPECT_FALSE(project_.LoadResult(stored, w, h, a, b, c));
}

}  // namespace
