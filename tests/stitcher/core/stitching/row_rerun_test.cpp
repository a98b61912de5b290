// A row stitched, a choice the user makes before a run changed (a setting of
// the settings window, or a full or partial panorama), and the row stitched
// again: the second run delivers what a new project with that choice
// delivers, to the byte. The row is held by hand, eight 60 degree shots of
// 1600 x 1200 cut from the field panorama and loaded at half size, as the
// loading window recommends. With the lens left to it, the run on these
// shots detects one lens, matches with it, finds the turn left open by the
// search's own lens, and closes it with a third: what a run keeps is never
// all one lens.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/project/ORStitchingProject.h"
#include "core/stitching/StitchingThreadFactory.h"
#include "imagefiles/ImageProcessing.h"
#include "support/project_fixture.h"
#include "support/synthetic_shots.h"
#include "field_row.h"
#include "thread_runner.h"

using namespace ryn::stitcher;

namespace {

using fieldrow::ApplySettings;
using fieldrow::Exposed;
using fieldrow::FieldBandPanorama;
using fieldrow::RowSettings;
using rtest::Image;

// Where each shot was aimed (degrees) and how it was exposed (stops): every
// 45 degrees, by up to 2 degrees off in yaw and 1.3 in pitch and roll.
struct HeldShot {
  double yaw, pitch, roll, ev;
};
constexpr HeldShot kHeldRow[] = {
    {0.037, 0.699, 0.552, -0.241},   {43.240, 0.965, -1.069, 0.101}, {91.128, 0.048, 1.290, -0.193},
    {134.034, -0.207, 0.104, 0.248}, {180.885, 0.300, 1.013, 0.090}, {223.028, 0.679, -1.183, 0.059},
    {268.986, 0.079, 0.616, 0.176},  {315.879, 1.088, 1.245, -0.151},
};
constexpr int kHeldShots = static_cast<int>(std::size(kHeldRow));

// What the user chooses before a run: the settings window's settings, then
// full or partial in the window Continue opens.
struct Choice {
  RowSettings settings;
  bool full = true;
  bool operator==(const Choice&) const = default;
};

// What a run hands the crop window, and the crop it leaves in the project.
struct Delivered {
  bool result = false;
  int width = 0, height = 0;
  double hfov = 0, vfov = 0, pitch = 0;
  double crop[4] = {};
  std::vector<unsigned char> bytes;
};

// Everything but the bytes in words, exactly; the bytes by a checksum.
std::string Described(const Delivered& d) {
  std::uint64_t sum = 1469598103934665603ull;
  for (const unsigned char b : d.bytes) sum = (sum ^ b) * 1099511628211ull;
  char text[320];
  std::snprintf(text, sizeof text,
                "%s %dx%d, %.17g x %.17g degrees, pitch %.17g, crop %.17g %.17g %.17g %.17g, bytes %016llx",
                d.result ? "result" : "no result", d.width, d.height, d.hfov, d.vfov, d.pitch, d.crop[0], d.crop[1],
                d.crop[2], d.crop[3], static_cast<unsigned long long>(sum));
  return text;
}

class ChoiceChangedBetweenRuns : public rtest::ProjectTest {
 protected:
  // The shots as the loading window leaves them, made once for the program.
  static const std::vector<Image>& LoadedShots() {
    static const std::vector<Image> shots = [] {
      std::vector<Image> out;
      for (const HeldShot& s : kHeldRow) {
        const Image shot =
            Exposed(rtest::RectilinearShot(FieldBandPanorama(), 1600, 1200, 60, s.yaw, s.pitch, s.roll), s.ev);
        std::unique_ptr<TBitmap> half(ryn::imagefiles::ResizeBitmap(1, rtest::BitmapOf(shot).get(), 800, 600));
        Image loaded(800, 600);
        for (int y = 0; half && y < loaded.height; ++y)
          std::copy(half->ScanLine(y), half->ScanLine(y) + loaded.width * 3, loaded.at(0, y));
        out.push_back(std::move(loaded));
      }
      return out;
    }();
    return shots;
  }

  void SetUp() override {
    ASSERT_GT(FieldBandPanorama().width, 0) << "tests/data/field_row_pitch_band.jpg";
    for (int i = 0; i < kHeldShots; ++i) files_.push_back(Picture("held" + std::to_string(i), LoadedShots()[i]));
  }

  void Load(StandardORStitchingProject& project) {
    for (int i = 0; i < kHeldShots; ++i) ASSERT_EQ(project.SetImage(files_[i], files_[i], i), 0);
  }

  // Ok in the settings window, Continue, Full or Partial, Automatic.
  static Delivered Run(StandardORStitchingProject& project, const Choice& choice) {
    ApplySettings(project, choice.settings);
    project.SetFullPanorama(choice.full);
    const rtest::RunOutcome run = rtest::RunThread(CreateStitchingThread(&project, StitchStepCreate));
    EXPECT_FALSE(run.cancelled);
    EXPECT_EQ(run.errorText, "");
    Delivered d{run.hadResult, run.width, run.height, run.hfov, run.vfov, run.pitch, {}, run.result};
    project.GetCrop(&d.crop[0], &d.crop[1], &d.crop[2], &d.crop[3]);
    return d;
  }

  // A new project's run with the choice, made once a test.
  const Delivered& Fresh(const Choice& choice) {
    for (const auto& [made, delivered] : fresh_)
      if (made == choice) return delivered;
    StandardORStitchingProject project;
    Load(project);
    fresh_.emplace_back(choice, Run(project, choice));
    return fresh_.back().second;
  }

  // A choice changed as the user changes it.
  struct Step {
    const char* what;
    std::function<void(Choice&)> change;
  };

  // A project run with the defaults, then once more after every step, each
  // run against a new project's.
  void Walk(std::initializer_list<Step> steps) {
    StandardORStitchingProject project;
    Load(project);
    Choice choice;
    fresh_.emplace_back(choice, Run(project, choice));
    ASSERT_TRUE(fresh_.back().second.result) << "the row stitches with the defaults";
    for (const Step& step : steps) {
      step.change(choice);
      const Delivered again = Run(project, choice);
      const Delivered& fresh = Fresh(choice);
      std::printf("%-32s %s\n", step.what, Described(again).c_str());
      EXPECT_EQ(Described(again), Described(fresh)) << step.what;
      EXPECT_TRUE(again.bytes == fresh.bytes) << step.what;
    }
  }

  std::vector<std::string> files_;
  std::deque<std::pair<Choice, Delivered>> fresh_;
};

// The lens forced after a run whose lens was left to it, forced to another
// focal length, and left to the run again ("Force lens to be" unticked
// keeps the value typed).
TEST_F(ChoiceChangedBetweenRuns, ALensForcedOrLeftToTheRunStitchesAsInANewProject) {
  Walk({
      {"lens forced to 31.18 mm", [](Choice& c) { c.settings = {.forceLens = true, .lens = 31.18}; }},
      {"lens forced to 33 mm", [](Choice& c) { c.settings.lens = 33; }},
      {"lens left to the run", [](Choice& c) { c.settings.forceLens = false; }},
  });
}

// The roll and the pitch searches changed, and changed back.
TEST_F(ChoiceChangedBetweenRuns, RollAndPitchSearchesChangedAndChangedBackStitchAsInANewProject) {
  Walk({
      {"roll not searched", [](Choice& c) { c.settings.findRoll = false; }},
      {"roll searched", [](Choice& c) { c.settings.findRoll = true; }},
      {"pitch searched", [](Choice& c) { c.settings.findPitch = true; }},
      {"pitch not searched", [](Choice& c) { c.settings.findPitch = false; }},
  });
}

// Fine tuning, automatic colour correction and the full turn changed, and
// changed back.
TEST_F(ChoiceChangedBetweenRuns, TuningColoursAndTheTurnChangedAndChangedBackStitchAsInANewProject) {
  Walk({
      {"no fine tuning", [](Choice& c) { c.settings.fineTuning = false; }},
      {"fine tuning", [](Choice& c) { c.settings.fineTuning = true; }},
      {"no colour correction", [](Choice& c) { c.settings.colourCorrection = false; }},
      {"colour correction", [](Choice& c) { c.settings.colourCorrection = true; }},
      {"partial panorama", [](Choice& c) { c.full = false; }},
      {"full panorama", [](Choice& c) { c.full = true; }},
  });
}

}  // namespace
