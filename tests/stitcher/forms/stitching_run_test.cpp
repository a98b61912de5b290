// The windows around a stitching run: the progress window with a stand-in
// thread, the finish routing per project kind, and the choice of automatic or
// manual stitching.
#include <atomic>
#include <functional>
#include <stdexcept>
#include <chrono>
#include <thread>

#include "StitchingFinishRoute.h"
#include "core/project/CubicStitchingProject.h"
#include "core/project/FEStitchingProject.h"
#include "core/project/MessageTexts.h"
#include "core/project/ORStitchingProject.h"
#include "core/project/OSStitchingProject.h"
#include "core/stitching/StitchingThread.h"
#include "frmCrop.h"
#include "frmPointsSelection.h"
#include "frmResize.h"
#include "frmStitchingModeSelection.h"
#include "frmStitchingProgress.h"
#include "stitcher_fixture.h"
#include "vcl/Bars.h"

using namespace vcltest;
using namespace stitchertest;
using namespace ryn::stitcher;

namespace {

// A run whose stages the test writes: a real thread with its events and
// synchronisation, without the libraries.
class ScriptedThread : public StitchingThread {
 public:
  // The step mask goes to the base thread. The script runs in place of the real stages.
  ScriptedThread(int steps, std::function<void(ScriptedThread&)> stages) : StitchingThread(steps), stages_(std::move(stages)) {}
  // Gives the run a result of the given size, with a field of view of 360 by 90 degrees, as a
  // finished run would leave it.
  void Result(int width, int height) {
    AllocateResult(width, height);
    resultHFOV_ = 360;
    resultVFOV_ = 90;
  }
  // Polls every millisecond so the run stays alive until the window's cancel reaches the thread.
  void WaitForCancel() {
    while (!Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

 protected:
  // Called on the run's own thread, so a script's throw or wait happens where a real stage's
  // would.
  void RunStages() override { stages_(*this); }

 private:
  std::function<void(ScriptedThread&)> stages_;
};

class ProgressWindowTest : public StitcherWindows {
 protected:
  // Every run the window starts gets these stages; the steps it asked for are kept.
  void Stages(std::function<void(ScriptedThread&)> stages) {
    // stages is captured by value, so every run the window starts, including a second one, gets
    // the same script. Each request's step mask is recorded.
    frmStitchingProgress->ThreadFactory = [this, stages](StitchingProject*, int steps) {
      requestedSteps_.push_back(steps);
      return new ScriptedThread(steps, stages);
    };
  }
  std::vector<int> requestedSteps_;
};

TEST_F(ProgressWindowTest, ShowsTextAndPercentAndIgnoresARepeat) {
  // The same text and percent given twice leave the captions as they were. A new text at an
  // unchanged percent still replaces the label.
  frmStitchingProgress->StitchingProgress("Matching pictures", 40);
  EXPECT_EQ(frmStitchingProgress->Label->Caption(), "Matching pictures");
  EXPECT_EQ(frmStitchingProgress->ProgressBar->Position(), 40);
  EXPECT_EQ(frmStitchingProgress->ProgressBar->Caption(), "40%");
  frmStitchingProgress->StitchingProgress("Matching pictures", 40);
  EXPECT_EQ(frmStitchingProgress->Label->Caption(), "Matching pictures");
  EXPECT_EQ(frmStitchingProgress->ProgressBar->Caption(), "40%");
  frmStitchingProgress->StitchingProgress("Creating panorama", 40);
  EXPECT_EQ(frmStitchingProgress->Label->Caption(), "Creating panorama");
}

// Cancel, and the frame's close button while a run goes on, both stop the
// run; the window closes only once the run has ended.
TEST_F(ProgressWindowTest, CancelEndsTheRunWithoutACropWindow) {
  // The run reports 30%, holds a result and then blocks, so the cancel arrives while a panorama
  // exists.
  Stages([](ScriptedThread& t) {
    t.ReportProgress("Creating panorama", 30);
    t.Result(64, 32);
    t.WaitForCancel();
  });
  for (const char* how : {"ButtonCancel", "frame"}) {
    SCOPED_TRACE(how);
    ExpectModal("frmStitchingProgress", [how](TForm* form) {
      // Progress comes from the run's thread, so the script waits for the label instead of reading
      // it at once.
      ASSERT_TRUE(WaitUntil([&] { return Find<TLabel>(form, "Label")->Caption() == "Creating panorama"; }));
      EXPECT_EQ(Find<TProgressBar>(form, "ProgressBar")->Caption(), "30%");
      if (String(how) == "frame") {
        Click(static_cast<TfrmStitchingProgress*>(form)->Frame()->ButtonClose());
      } else {
        Screenshot(form, "running");
        Click(Find<TControl>(form, how));
      }
    });
    auto* project = new CubicStitchingProject();
    // False means the caller still owns the project, which is why the test deletes it below.
    EXPECT_FALSE(frmStitchingProgress->Execute(project, true, true));
    EXPECT_FALSE(frmCrop->Visible());
    EXPECT_EQ(frmStitchingProgress->CurrentThread(), nullptr);
    // The thread count must fall to zero, so cancelling does not leave a thread running behind a
    // closed window.
    EXPECT_TRUE(WaitUntil([] { return StitchingThread::LiveCount() == 0; }));
    delete project;
  }
}

// A one-row fisheye project whose overlaps hold matches, too few to stitch,
// answered No: the same window runs again with circles and panorama.
TEST_F(ProgressWindowTest, TooFewMatchesAnsweredNoRunsAgain) {
  struct MatchedSigma : SigmaORStitchingProject {
    MatchedSigma() : SigmaORStitchingProject(false) {}
    // Claiming all matches routes the end of a run without parameters to the question that
    // restarts on No.
    bool HasAllMatches() const override { return true; }
  };
  auto* project = new MatchedSigma();
  for (int i = 0; i < 2; ++i) {
    const String path = PathOf("shot" + IntToStr(i) + ".bmp");
    WriteBmp(path, 40, 30);
    project->SetImage(path, path, i);
  }
  ASSERT_EQ(project->GetImageCount(), 2);
  int runs = 0;
  frmStitchingProgress->ThreadFactory = [&](StitchingProject* p, int steps) {
    requestedSteps_.push_back(steps);
    const bool second = ++runs == 2;
    // The first run does nothing. The second places the two shots 90 degrees apart and builds a 40
    // x 20 result, so only the restart reaches the crop window.
    return new ScriptedThread(steps, [p, second](ScriptedThread& t) {
      if (!second) return;
      for (int i = 0; i < 2; ++i) static_cast<ORStitchingProject*>(p)->SetImageParameters(i, i * 90.0, 0, 0);
      t.Result(40, 20);
    });
  };
  ExpectModal("frmStitchingProgress", [](TForm*) {});
  AnswerMessageBox("ButtonNo");
  // The window opens again for the second run.
  ExpectModal("frmStitchingProgress", [](TForm*) {});
  ASSERT_TRUE(frmStitchingProgress->Execute(project, true, true));
  // The restart asks for the same step mask as the first run.
  EXPECT_EQ(requestedSteps_, (std::vector<int>{3, 3}));
  EXPECT_TRUE(frmCrop->Visible());
  EXPECT_EQ(frmCrop->Result().Width(), 40);
}

TEST_F(ProgressWindowTest, TheCropWindowShowsTheResultWhenExecuteReturns) {
  Stages([](ScriptedThread& t) { t.Result(80, 40); });
  ExpectModal("frmStitchingProgress", [](TForm*) {});
  auto* const given = new CubicStitchingProject();
  auto* project = given;
  // On success, Execute clears the caller's pointer: the crop window now holds the project.
  ASSERT_TRUE(frmStitchingProgress->Execute(project, true, true));
  EXPECT_EQ(project, nullptr);
  EXPECT_TRUE(frmCrop->Visible());
  EXPECT_EQ(frmCrop->Project(), given);
  EXPECT_EQ(frmCrop->Result().Width(), 80);
  EXPECT_EQ(frmCrop->Result().Height(), 40);
  EXPECT_TRUE(frmCrop->Result());
  EXPECT_EQ(requestedSteps_, std::vector<int>{StitchStepCreate});
}

TEST_F(ProgressWindowTest, NoParametersAsksForControlPoints) {
  // Empty stages leave the two-fisheye project without parameters, which leads to the question
  // about control points.
  Stages([](ScriptedThread&) {});
  for (const char* answer : {"ButtonNo", "ButtonYes"}) {
    SCOPED_TRACE(answer);
    // Two fisheyes without control points: the run found no parameters.
    auto* project = new TwoFEStitchingProject();
    for (int shot = 0; shot < 2; ++shot) {
      const String path = PathOf("shot" + IntToStr(shot) + ".bmp");
      WriteBmp(path, 64, 48);
      ASSERT_EQ(project->SetImage(path, path, shot), 0);
    }
    project->SetCircle(32, 24, 22);
    ExpectModal("frmStitchingProgress", [answer](TForm*) {});
    String asked;
    bool progressShown = true;
    ExpectModal("frmMessageBox", [&](TForm* form) {
      // Asked over the window the run started from, the run's window gone.
      progressShown = frmStitchingProgress->Visible();
      asked = Find<TLabel>(form, "LabelMessage")->Caption();
      Click(Find<TControl>(form, answer));
    });
    const bool yes = String(answer) == "ButtonYes";
    // The control points window renders its first views.
    if (yes) ExpectModal("frmPointsSelectionProgress", [](TForm*) {});
    EXPECT_EQ(frmStitchingProgress->Execute(project, true, true), yes);
    EXPECT_NE(asked.find("Sorry, no pictures parameters were detected."), String::npos);
    EXPECT_FALSE(progressShown);
    EXPECT_EQ(frmPointsSelection->Visible(), yes);
    if (!yes) delete project;
  }
}

// A run routed to the crop window that built no panorama: an ordinary row
// whose search kept no parameters, a fisheye row with enough matches and
// none, the kinds with no points to place, and a run that broke off. Each
// says so; none returns to its source window in silence.
TEST_F(ProgressWindowTest, ARunWithoutAPanoramaSaysSo) {
  // Two 40 x 30 shots and three matches: the row holds matches but no parameters.
  const auto loaded = [this](ORStitchingProject* row) {
    for (int i = 0; i < 2; ++i) {
      const String path = PathOf("row" + IntToStr(i) + ".bmp");
      WriteBmp(path, 40, 30);
      row->SetImage(path, path, i);
    }
    const MatchPoint p[3] = {{1, 2}, {3, 4}, {5, 6}};
    row->SetMatches(0, p, 3, p, 3);
    return row;
  };
  struct Case {
    const char* what;
    std::function<StitchingProject*()> project;
    bool breaksOff;
    const char* button;  // the answer, a question's No or the notice's Ok
    const char* said;
  };
  const Case cases[] = {
      {"ordinary row without parameters", [&] { return loaded(new StandardORStitchingProject()); }, false,
       "ButtonNo", "Do you want to manually insert control points?"},
      {"fisheye row with enough matches, without parameters",
       [&] { return loaded(new SigmaORStitchingProject(true)); }, false, "ButtonNo",
       "Do you want to manually insert control points?"},
      {"cube faces without a panorama", [] { return new CubicStitchingProject(); }, false, "ButtonOK",
       "Sorry, no pictures parameters were detected."},
      {"annular shot without a panorama", [] { return new OSStitchingProject(0); }, false, "ButtonOK",
       "Sorry, no pictures parameters were detected."},
      {"a run that broke off", [] { return new CubicStitchingProject(); }, true, "ButtonOK", "disk full"},
      {"a fisheye row that broke off before its matches", [] { return new SigmaORStitchingProject(true); }, true,
       "ButtonOK", "disk full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const bool breaksOff = c.breaksOff;
    Stages([breaksOff](ScriptedThread&) {
      // The exception is thrown on the run's thread. Its message is expected in the box shown
      // afterwards.
      if (breaksOff) throw std::runtime_error("disk full");
    });
    StitchingProject* project = c.project();
    ExpectModal("frmStitchingProgress", [](TForm*) {});
    String said;
    // Names the screenshot after the case's index in the table.
    const String shot = "said_" + IntToStr(static_cast<int>(&c - cases));
    const String button = c.button;
    ExpectModal("frmMessageBox", [&said, shot, button](TForm* form) {
      EXPECT_FALSE(frmStitchingProgress->Visible()) << "said with the run's window closed";
      said = Find<TLabel>(form, "LabelMessage")->Caption();
      Screenshot(form, shot);
      Click(Find<TControl>(form, button));
    });
    // Every case ends with Execute false, no crop window and no thread left, whether it was asked,
    // told or broke off.
    EXPECT_FALSE(frmStitchingProgress->Execute(project, true, true));
    EXPECT_NE(said.find(c.said), String::npos) << said;
    EXPECT_FALSE(frmCrop->Visible());
    EXPECT_EQ(frmStitchingProgress->CurrentThread(), nullptr);
    delete project;
  }
}

// Ok tells the caller to let go of the project: it is said only when the
// next window holds it. A field of view choice that is cancelled, and a
// control points window that cannot take the project, leave it with the
// caller.
TEST_F(ProgressWindowTest, TheProjectStaysWithTheCallerWhenTheNextWindowDoesNotTakeIt) {
  Stages([](ScriptedThread&) {});
  {
    SCOPED_TRACE("field of view cancelled");
    auto* project = new OneFEStitchingProject(false);
    ExpectModal("frmStitchingProgress", [](TForm*) {});
    ExpectModal("frmOneFEFOVSelection", [](TForm* form) { Click(Find<TControl>(form, "ButtonCancel")); });
    EXPECT_FALSE(frmStitchingProgress->Execute(project, true, false));
    EXPECT_FALSE(frmCrop->Visible());
    delete project;
  }
  {
    SCOPED_TRACE("control points window refusing a project without its circle");
    // With no pictures and no circle, Yes still leads nowhere: the control points window does not
    // take the project.
    auto* project = new TwoFEStitchingProject();
    ExpectModal("frmStitchingProgress", [](TForm*) {});
    AnswerMessageBox("ButtonYes");
    EXPECT_FALSE(frmStitchingProgress->Execute(project, true, true));
    EXPECT_NE(frmPointsSelection->Project(), project);
    EXPECT_FALSE(frmPointsSelection->Visible());
    delete project;
  }
}

// A field of view chosen after a run without its panorama is the one the
// panorama is made with: the run goes on and the crop window takes it.
TEST_F(ProgressWindowTest, AChosenFieldOfViewGoesOnToThePanorama) {
  Stages([](ScriptedThread& t) {
    // The first run, without the create step, builds nothing and leads to the field of view
    // window. The run after OK asks for circles and create, and produces the 60 x 30 result.
    if (t.GetSteps() & StitchStepCreate) t.Result(60, 30);
  });
  auto* const given = new OneFEStitchingProject(false);
  auto* project = given;
  ExpectModal("frmStitchingProgress", [](TForm*) {});
  ExpectModal("frmOneFEFOVSelection", [](TForm* form) { Click(Find<TControl>(form, "ButtonOK")); });
  ASSERT_TRUE(frmStitchingProgress->Execute(project, true, false));
  EXPECT_EQ(requestedSteps_, (std::vector<int>{StitchStepCircles, StitchStepCircles | StitchStepCreate}));
  EXPECT_EQ(frmCrop->Project(), given);
  EXPECT_EQ(frmCrop->Result().Width(), 60);
}

TEST_F(ProgressWindowTest, StepsByProjectKind) {
  Stages([](ScriptedThread&) {});
  const struct {
    StitchingProject* project;
    int steps;
  } cases[] = {{new OSStitchingProject(0), 3}, {new SigmaORStitchingProject(false), 3},
               {new StandardORStitchingProject(), 2}, {new CubicStitchingProject(), 2}};
  for (const auto& c : cases) {
    requestedSteps_.clear();
    // Returning no thread ends Execute with false at once. Only the step mask asked for each kind
    // is checked.
    frmStitchingProgress->ThreadFactory = [this](StitchingProject*, int steps) {
      requestedSteps_.push_back(steps);
      return nullptr;
    };
    StitchingProject* project = c.project;
    EXPECT_FALSE(frmStitchingProgress->Execute(project, true, true));
    EXPECT_EQ(requestedSteps_, std::vector<int>{c.steps}) << "kind " << c.project->GetKind();
    delete c.project;
  }
}

TEST(StitchingFinishRoute, ByProjectKindAndOutcome) {
  using R = TStitchingFinishRoute;
  // Cases differ in kind, subkind and shot count. Every other fact keeps its default.
  auto facts = [](int kind, int subkind, int shots) {
    TStitchingFinishFacts f;
    f.kind = kind;
    f.subkind = subkind;
    f.shots = shots;
    return f;
  };
  struct Case {
    const char* what;
    TStitchingFinishFacts facts;
    bool cancelled;
    R route;
  };
  std::vector<Case> cases = {
      {"annular", facts(1, 0, 0), false, R::Crop},
      {"cube faces", facts(4, 0, 0), false, R::Crop},
      {"cancelled cube faces", facts(4, 0, 0), true, R::Cancel},
      {"sigma, nothing", facts(2, 1, 0), false, R::AskPointsElseCancel},
      {"standard, no matches", facts(2, 2, 0), false, R::AskPointsElseCancel},
      {"one fisheye without panorama", facts(3, 0, 1), false, R::FieldOfView},
      {"two fisheyes without points", facts(3, 0, 2), false, R::AskPointsElseCancel},
      {"three fisheyes without points", facts(3, 0, 3), false, R::AskPointsElseCancel},
  };
  // Cases that need one more flag are built and then changed. Each assignment starts from a fresh
  // facts value, so a flag set for the previous case does not carry over.
  Case c = {"sigma, enough matches", facts(2, 1, 0), false, R::Crop};
  c.facts.hasEnoughMatches = true;
  cases.push_back(c);
  c = {"sigma, all parameters", facts(2, 1, 0), false, R::Crop};
  c.facts.hasAllImageParameters = true;
  cases.push_back(c);
  c = {"sigma, matches but too few", facts(2, 1, 0), false, R::AskPointsElseRestart};
  c.facts.hasAllMatches = true;
  cases.push_back(c);
  c = {"cancelled sigma with parameters", facts(2, 1, 0), true, R::Cancel};
  c.facts.hasAllImageParameters = true;
  cases.push_back(c);
  c = {"standard, all matches", facts(2, 2, 0), false, R::Crop};
  c.facts.hasAllMatches = true;
  cases.push_back(c);
  c = {"one fisheye with panorama", facts(3, 0, 1), false, R::Crop};
  c.facts.stepsCreate = true;
  cases.push_back(c);
  c = {"two fisheyes with points", facts(3, 0, 2), false, R::Crop};
  c.facts.hasControlPoints = true;
  cases.push_back(c);
  c = {"three fisheyes with points", facts(3, 0, 3), false, R::Crop};
  c.facts.hasControlPoints = true;
  cases.push_back(c);
  // Cancelled runs route to Cancel even when the facts would otherwise lead to the crop window.
  for (const Case& k : cases) EXPECT_EQ(RouteStitchingFinish(k.cancelled, k.facts), k.route) << k.what;
}

TEST(StitchingFinishRoute, ARunWithoutAPanoramaIsNeverSilent) {
  using R = TStitchingFinishRoute;
  struct Case {
    const char* what;
    int kind, subkind, shots;
    bool error;
    R route;
  };
  const Case cases[] = {
      {"ordinary row", 2, 2, 0, false, R::AskPointsElseCancel},
      {"fisheye row", 2, 1, 0, false, R::AskPointsElseCancel},
      {"two fisheyes", 3, 0, 2, false, R::AskPointsElseCancel},
      {"three fisheyes", 3, 0, 3, false, R::AskPointsElseCancel},
      {"one fisheye", 3, 0, 1, false, R::ReportNoParameters},
      {"annular", 1, 0, 0, false, R::ReportNoParameters},
      {"cube faces", 4, 0, 0, false, R::ReportNoParameters},
      {"ordinary row that broke off", 2, 2, 0, true, R::ReportError},
      {"cube faces that broke off", 4, 0, 0, true, R::ReportError},
  };
  // A run that broke off reports its error whatever the kind. Otherwise, kinds with points to
  // place ask, and the rest report that no parameters were found.
  for (const Case& c : cases) {
    TStitchingFinishFacts f;
    f.kind = c.kind;
    f.subkind = c.subkind;
    f.shots = c.shots;
    EXPECT_EQ(RouteRunWithoutPanorama(c.error, f), c.route) << c.what;
  }
}

// Facts read from real projects, so a route never rests on the wrong class.
TEST(StitchingFinishRoute, FactsOfRealProjects) {
  TwoFEStitchingProject two;
  // The shot count comes from the project's class, and stepsCreate comes from the step mask passed
  // in.
  EXPECT_EQ(StitchingFinishFactsOf(&two, StitchStepCreate).shots, 2);
  EXPECT_TRUE(StitchingFinishFactsOf(&two, StitchStepCreate).stepsCreate);
  SigmaORStitchingProject sigma(false);
  EXPECT_EQ(StitchingFinishFactsOf(&sigma, 0).subkind, 1);
  StandardORStitchingProject standard;
  EXPECT_EQ(StitchingFinishFactsOf(&standard, 0).subkind, 2);
}

// --- mode selection -----------------------------------------------------------

template <class Base>
class CountingProject : public Base {
 public:
  using Base::Base;
  // Counts saves instead of writing settings, so the test sees how often the window saves.
  void SaveSettings() override { ++saves; }
  int saves = 0;
};

class ModeSelectionTest : public StitcherWindows {};

TEST_F(ModeSelectionTest, ClosingChoosesNothingAndClearsTheManualFlag) {
  CountingProject<StandardORStitchingProject> project;
  project.SetManualMode(true);
  ExpectModal("frmStitchingModeSelection", [](TForm* form) {
    Screenshot(form, "window");
    form->Close();
  });
  // Closing returns 0, and it also clears a manual flag set before.
  EXPECT_EQ(frmStitchingModeSelection->Execute(&project), 0);
  EXPECT_FALSE(project.IsManualMode());
  EXPECT_EQ(project.saves, 0);
}

TEST_F(ModeSelectionTest, AChoiceSetsTheFlagAndSavesOnlyOneRowSettings) {
  const struct {
    const char* button;
    int choice;
  } buttons[] = {{"ButtonManual", 1}, {"ButtonAutomatic", 2}};
  for (const auto& b : buttons) {
    SCOPED_TRACE(b.button);
    CountingProject<StandardORStitchingProject> row;
    ExpectModal("frmStitchingModeSelection", [&](TForm* form) { Click(Find<TControl>(form, b.button)); });
    // Manual returns 1 and Automatic returns 2. Only the standard row saves its settings, once per
    // choice.
    EXPECT_EQ(frmStitchingModeSelection->Execute(&row), b.choice);
    EXPECT_EQ(row.IsManualMode(), b.choice == 1);
    EXPECT_EQ(row.saves, 1);

    CountingProject<TwoFEStitchingProject> fisheye;
    ExpectModal("frmStitchingModeSelection", [&](TForm* form) { Click(Find<TControl>(form, b.button)); });
    EXPECT_EQ(frmStitchingModeSelection->Execute(&fisheye), b.choice);
    EXPECT_EQ(fisheye.IsManualMode(), b.choice == 1);
    EXPECT_EQ(fisheye.saves, 0);
  }
}

// Pictures loaded above the recommended size for a run that searches by
// itself: when that run finds no parameters, the question recommends the
// smaller size between its lines. Loaded at the recommended size, it does not.
TEST_F(ProgressWindowTest, NoParametersAtALargeSizeRecommendsTheSmallerOne) {
  Stages([](ScriptedThread&) {});
  WriteBmp(PathOf("large.bmp"), 2400, 1800);
  for (const int preset : {0, 2}) {
    SCOPED_TRACE(preset);
    // The resize window sets the size pictures are loaded at. Presets 0 and 2 give a load above
    // and at the recommended size.
    ExpectModal("frmResize", [preset](TForm* form) {
      auto* combo = Find<TComboBox>(form, "ComboBoxResize");
      combo->SetItemIndex(preset);
      combo->OnChange(combo);
      Click(Find<TControl>(form, "ButtonOk"));
    });
    int width = 0, height = 0;
    // The size chosen here, not the 64 x 48 shots of the project below, decides whether the note
    // appears.
    ASSERT_TRUE(frmResize->Execute(PathOf("large.bmp"), 1024, width, height, true));
    auto* project = new TwoFEStitchingProject();
    for (int shot = 0; shot < 2; ++shot) {
      const String path = PathOf("shot" + IntToStr(shot) + ".bmp");
      WriteBmp(path, 64, 48);
      ASSERT_EQ(project->SetImage(path, path, shot), 0);
    }
    project->SetCircle(32, 24, 22);
    ExpectModal("frmStitchingProgress", [](TForm*) {});
    String asked;
    ExpectModal("frmMessageBox", [&](TForm* form) {
      asked = Find<TLabel>(form, "LabelMessage")->Caption();
      if (preset == 0) Screenshot(form, "no_parameters_large_size");
      Click(Find<TControl>(form, "ButtonNo"));
    });
    EXPECT_FALSE(frmStitchingProgress->Execute(project, true, true));
    // For 2400 x 1800, the note recommends 50%, which is 1200 x 900. It sits between the
    // no-parameters line and the question.
    const String note = "\nThe source images were loaded above the recommended size: 50% (1200 x 900 pixels) is "
                        "recommended for the automatic search.\n";
    if (preset == 0) {
      EXPECT_EQ(asked, "Sorry, no pictures parameters were detected." + note +
                           "Do you want to manually insert control points?");
    } else {
      // Loaded at the recommended size, the question is the stored message text alone.
      EXPECT_EQ(asked, LoadMessageText(50516));
    }
    delete project;
  }
}

}  // namespace
