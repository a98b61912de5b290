// A level row of eight ordinary shots run with the options of the settings
// window: a lens forced as it is marked, a second run after one that found
// no parameters, and the pitch search. The shots are cut from a real
// panorama with a known lens, at exposures from -0.25 to +0.30 EV as a
// camera on automatic gives them, small enough for the sanitizer build;
// those of a row shot by hand at the size the loading window recommends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/project/ORStitchingProject.h"
#include "core/stitching/StitchingThreadFactory.h"
#include "imagefiles/ImageProcessing.h"
#include "stitcherRyn.h"
#include "support/project_fixture.h"
#include "support/row_horizon.h"
#include "support/synthetic_shots.h"
#include "field_row.h"
#include "thread_runner.h"

using namespace ryn::stitcher;

namespace {

using fieldrow::ApplySettings;
using fieldrow::Exposed;
using fieldrow::FieldBandPanorama;
using rtest::Image;

constexpr double kPi = 3.141592653589793;
constexpr int kShots = 8;

// The field of view of a focal length on 36 mm film, landscape.
double FieldOfView(double focalLength) { return 2 * std::atan(18 / focalLength) * 180 / kPi; }

class LevelRow : public rtest::ProjectTest {
 protected:
  void SetUp() override { ASSERT_GT(pano_.width, 0) << "tests/data/moon_panorama.jpg"; }

  // Eight level shots 45 degrees apart through a lens of `focalLength` mm,
  // loaded as the loading window loads them.
  void Shoot(StandardORStitchingProject& project, double focalLength, const Image& pano, const std::string& stem) {
    for (int i = 0; i < kShots; ++i) {
      const double ev = -0.25 + 0.55 * i / (kShots - 1);
      const Image shot = Exposed(rtest::RectilinearShot(pano, 240, 180, FieldOfView(focalLength), 45.0 * i, 0, 0), ev);
      const std::string path = Picture(stem + std::to_string(i), shot);
      ASSERT_EQ(project.SetImage(path, path, i), 0);
    }
  }

  // Continue after the settings: the row declared a full turn, the
  // automatic run.
  static rtest::RunOutcome Run(StandardORStitchingProject& project) {
    project.SetFullPanorama(true);
    return rtest::RunThread(CreateStitchingThread(&project, StitchStepCreate));
  }

  // How far the worst yaw is from its 45-degree step after picture 0.
  static double WorstYawStep(const StandardORStitchingProject& project) {
    double worst = 0;
    for (int i = 0; i < kShots; ++i) {
      Orientation o{};
      project.GetImageParameters(i, &o);
      worst = std::max(worst, std::abs(o.yaw - 45.0 * i));
    }
    return worst;
  }

  const Image& pano_ = rtest::MoonPanorama();
};

// Where a level row's run puts the horizon: every shot saw it along its
// middle row, so the latitude the run's lens and orientation give the
// points of that row, from edge to edge, is how far the panorama's horizon
// lies off level there. The largest over the row, in degrees.
double WorstHorizon(const StandardORStitchingProject& project, int width, int height) {
  double fov = 0, worst = 0;
  project.GetLensHFOV(&fov);
  for (int i = 0; i < kShots; ++i) {
    Orientation o{};
    project.GetImageParameters(i, &o);
    double points[10], lonLat[10];
    for (int k = 0; k < 5; ++k) {
      points[2 * k] = width * k / 4.0;
      points[2 * k + 1] = height / 2.0;
    }
    photoORToUnwrapPoints_STCRyn(width, height, fov, o.yaw, o.pitch, o.roll, points, 0, lonLat, 5);
    std::printf(" %.2f/%.2f/%.2f", o.yaw, o.pitch, o.roll);
    for (int k = 0; k < 5; ++k) worst = std::max(worst, std::abs(lonLat[2 * k + 1]) * 180 / kPi);
  }
  return worst;
}

// The field panorama: a flat sky above the horizon, the field below it.
const Image& FieldPanorama() {
  static const Image pano = rtest::LoadJpeg(rtest::TestDataFolder() / "field_panorama.jpg");
  return pano;
}

// The focal length a user types is the one marked on the lens, and a
// marking may be a few percent off the real focal length: enough to turn
// the row's chain 8 to 12 degrees past its turn or short of it with the
// marked lens. Within the marking's tolerance the row is placed with the
// lens its turn asks for; well outside it the run still finds no
// parameters (see the second-run test below).
TEST_F(LevelRow, WithTheMarkedFocalLengthForcedStitches) {
  struct Case {
    double real;
    double marked;
  };
  // 31.5 is the German "31,5" as the settings window reads it.
  for (const Case c : {Case{32.4, 31.18}, Case{30.2, 31.18}, Case{30.5, 31.5}}) {
    SCOPED_TRACE("real " + std::to_string(c.real) + " mm, marked " + std::to_string(c.marked) + " mm");
    StandardORStitchingProject project;
    Shoot(project, c.real, pano_, "marked");
    ApplySettings(project, {.forceLens = true, .lens = c.marked, .fineTuning = false});
    const rtest::RunOutcome run = Run(project);
    double fov = 0, closing = 0;
    EXPECT_FALSE(run.cancelled);
    ASSERT_TRUE(run.hadResult);
    ASSERT_TRUE(project.GetLensHFOV(&fov));
    ASSERT_TRUE(project.GetLoopClosingYaw(&closing));
    const double found = project.HFOVToFocalLength(fov);
    std::printf("real %.2f mm, marked %.2f mm: lens %.2f mm, closing yaw %.2f, worst yaw step %.2f\n", c.real,
                c.marked, found, closing, WorstYawStep(project));
    EXPECT_EQ(run.hfov, 360);
    EXPECT_NEAR(found, c.real, 0.02 * c.real);
    EXPECT_NEAR(found, c.marked, 0.05 * c.marked);
    EXPECT_NEAR(closing, 360, 8.0);
    EXPECT_LT(WorstYawStep(project), 3.0);
  }
}

// A run that found no parameters (a forced lens far from the pictures')
// leaves nothing behind that decides the next one: with the lens unforced
// the same project stitches exactly as a new project with those settings.
TEST_F(LevelRow, SecondRunAfterOneWithoutParametersStitchesAsANewProject) {
  const double real = 31.18;
  StandardORStitchingProject project;
  Shoot(project, real, pano_, "retry");
  ApplySettings(project, {.forceLens = true, .lens = 40, .fineTuning = false});
  const rtest::RunOutcome failed = Run(project);
  EXPECT_FALSE(failed.cancelled);
  EXPECT_FALSE(failed.hadResult);
  EXPECT_FALSE(project.HasAllImageParameters());
  EXPECT_FALSE(project.HasAllMatches());
  EXPECT_FALSE(project.HasLensHFOV());

  // "Force lens to be" unticked: the window keeps the typed value.
  ApplySettings(project, {.forceLens = false, .lens = 40, .fineTuning = false});
  const rtest::RunOutcome retry = Run(project);

  StandardORStitchingProject fresh;
  Shoot(fresh, real, pano_, "fresh");
  ApplySettings(fresh, {.forceLens = false, .lens = 40, .fineTuning = false});
  const rtest::RunOutcome first = Run(fresh);

  ASSERT_TRUE(first.hadResult) << "a new project stitches these shots";
  ASSERT_TRUE(retry.hadResult);
  double fov = 0, closing = 0, freshFov = 0, freshClosing = 0;
  project.GetLensHFOV(&fov);
  project.GetLoopClosingYaw(&closing);
  fresh.GetLensHFOV(&freshFov);
  fresh.GetLoopClosingYaw(&freshClosing);
  std::printf("second run: lens %.3f, closing %.2f; new project: lens %.3f, closing %.2f\n", fov, closing, freshFov,
              freshClosing);
  EXPECT_EQ(fov, freshFov);
  EXPECT_EQ(closing, freshClosing);
  EXPECT_EQ(retry.width, first.width);
  EXPECT_EQ(retry.height, first.height);
  EXPECT_EQ(retry.result, first.result);
}

// "Find Pitch values" on a level row declared a full turn: the search
// chains each picture's pitch and roll from its predecessor and closes the
// turn in yaw alone, so along the row they wander by degrees and the
// horizon climbs and drops at the seam. The loop closed in pitch and roll
// keeps it within a degree of level.
TEST_F(LevelRow, FoundPitchKeepsAFullTurnLevel) {
  for (const bool tuning : {false, true}) {
    SCOPED_TRACE(tuning ? "with fine tuning" : "without fine tuning");
    StandardORStitchingProject project;
    for (int i = 0; i < kShots; ++i) {
      const double ev = -0.25 + 0.55 * i / (kShots - 1);
      const Image shot = Exposed(rtest::RectilinearShot(FieldPanorama(), 320, 240, 60, 45.0 * i, 0, 0), ev);
      const std::string path = Picture("level" + std::to_string(i), shot);
      ASSERT_EQ(project.SetImage(path, path, i), 0);
    }
    // The lens forced to the shots' own spares the test the lens scan,
    // which has no part in where the pitches go.
    ApplySettings(project, {.forceLens = true, .lens = 31.18, .findPitch = true, .fineTuning = tuning});
    const rtest::RunOutcome run = Run(project);
    ASSERT_TRUE(run.hadResult);
    std::printf("level row, pitch searched%s:", tuning ? ", tuned" : "");
    const double worst = WorstHorizon(project, 320, 240);
    std::printf("; horizon off level by up to %.2f degrees\n", worst);
    EXPECT_LT(worst, 1.0);
  }
}

// A row that is not a full turn has no loop to close: its pitches and
// rolls are the search's own, as the search gives them for the run's
// matches.
TEST_F(LevelRow, FoundPitchLeavesAPartialRowAsSearched) {
  constexpr int kPartial = 5;
  StandardORStitchingProject project;
  for (int i = 0; i < kPartial; ++i) {
    const Image shot = rtest::RectilinearShot(FieldPanorama(), 320, 240, 60, 45.0 * i, 0, 0);
    const std::string path = Picture("partial" + std::to_string(i), shot);
    ASSERT_EQ(project.SetImage(path, path, i), 0);
  }
  ApplySettings(project, {.findPitch = true, .fineTuning = false});
  project.SetFullPanorama(false);
  const rtest::RunOutcome run = rtest::RunThread(CreateStitchingThread(&project, 0));
  ASSERT_FALSE(run.cancelled);
  ASSERT_TRUE(project.HasAllImageParameters());

  std::vector<MatchPointList> lists(2 * (kPartial - 1));
  std::vector<RynPicturePairPoints> records;
  for (int i = 0; i < kPartial - 1; ++i) {
    ASSERT_EQ(project.GetMatches(i, &lists[2 * i], &lists[2 * i + 1]), 0);
    records.push_back({reinterpret_cast<const double*>(lists[2 * i].data()), static_cast<int>(lists[2 * i].size()),
                       reinterpret_cast<const double*>(lists[2 * i + 1].data()),
                       static_cast<int>(lists[2 * i + 1].size())});
  }
  // The search as the run calls it: the lens free, pitch and roll searched.
  double fov = 0, closing = 0;
  std::vector<RynOrientation> searched(kPartial + 1);
  getBestParametersOR_STCRyn(320, 240, records.data(), kPartial, 0, &fov, searched.data(), 0, 0, 1, 1, &closing,
                             nullptr, nullptr, nullptr);
  for (int i = 0; i < kPartial; ++i) {
    Orientation o{};
    project.GetImageParameters(i, &o);
    EXPECT_EQ(o.yaw, searched[i].yaw) << "picture " << i;
    EXPECT_EQ(o.pitch, searched[i].pitch) << "picture " << i;
    EXPECT_EQ(o.roll, searched[i].roll) << "picture " << i;
  }
}

// ---- a row shot by hand, searched in pitch, with false matches ----

constexpr double kHandFov = 60;

// How a shot of a row held by hand was taken: its aim (yaw, pitch, roll in
// degrees) and its exposure in stops.
struct HandShot {
  Orientation aim;
  double ev;
};
using HandRow = std::vector<HandShot>;

// Aimed every 45 degrees, within 1.3 degrees of level, as a row shot
// without a tripod comes out.
HandRow EvenHandRow() {
  constexpr double pitches[kShots] = {0.3, -0.4, 0.5, -0.2, 0.35, -0.5, 0.25, -0.3};
  constexpr double rolls[kShots] = {-0.6, 1.1, -0.25, 0.9, -1.2, 0.35, -0.85, 1.3};
  HandRow row;
  for (int i = 0; i < kShots; ++i) row.push_back({{45.0 * i, pitches[i], rolls[i]}, -0.25 + 0.55 * i / (kShots - 1)});
  return row;
}

// Where a run puts the true horizon, per 6-degree bin of yaw from picture
// 0's (see support/row_horizon.h); degrees.
std::vector<double> HorizonPerBin(const StandardORStitchingProject& project, const HandRow& shots) {
  double fov = 0;
  project.GetLensHFOV(&fov);
  std::vector<Orientation> found(kShots), aims;
  for (int i = 0; i < kShots; ++i) {
    project.GetImageParameters(i, &found[i]);
    aims.push_back(shots[i].aim);
  }
  return rtest::HorizonPerBin(found, fov, project.GetWidth(), aims, kHandFov);
}

class TiltedFieldRow : public rtest::ProjectTest {
 protected:
  void SetUp() override { ASSERT_GT(FieldBandPanorama().width, 0) << "tests/data/field_row_pitch_band.jpg"; }

  // Eight 2400 x 1800 shots held a little tilted, saved as the loading
  // window saves them at its recommended half size; their files.
  std::vector<std::string> Shots(const HandRow& row = EvenHandRow()) {
    std::vector<std::string> paths;
    for (int i = 0; i < kShots; ++i) {
      const Orientation& aim = row[i].aim;
      const Image shot = Exposed(
          rtest::RectilinearShot(FieldBandPanorama(), 2400, 1800, kHandFov, aim.yaw, aim.pitch, aim.roll), row[i].ev);
      std::unique_ptr<TBitmap> half(ryn::imagefiles::ResizeBitmap(1, rtest::BitmapOf(shot).get(), 1200, 900));
      EXPECT_TRUE(half);
      if (!half) return {};
      paths.push_back(temp / ("hand" + std::to_string(i) + ".bmp"));
      half->SaveToFile(paths.back());
    }
    return paths;
  }

  // The shots loaded into a project as a full turn.
  static void Load(StandardORStitchingProject& project, const std::vector<std::string>& shots) {
    for (int i = 0; i < static_cast<int>(shots.size()); ++i) ASSERT_EQ(project.SetImage(shots[i], shots[i], i), 0);
    project.SetFullPanorama(true);
  }

  // The row's parameters found again with the pitch search on or off, from
  // the matches the project holds.
  static std::vector<double> Horizon(StandardORStitchingProject& project, bool findPitch) {
    project.SetFindPitch(findPitch);
    project.ClearImageParameters();
    const rtest::RunOutcome run = rtest::RunThread(CreateStitchingThread(&project, 0));
    EXPECT_FALSE(run.cancelled);
    EXPECT_TRUE(project.HasAllImageParameters());
    if (!project.HasAllImageParameters()) return std::vector<double>(60, 99);
    return HorizonPerBin(project, EvenHandRow());
  }
};

// "Find Pitch values" on a row shot by hand, lens forced to the shots' own,
// fine tuning on: its horizon stays within a degree of level all round and
// steps no more from one 6-degree bin to the next than the same row's with
// the pitch left to the search's level chain. On the field, the matching
// locks one pair of this row onto the wrong stretch of skyline; the other
// case adds a pair whose matches all sit on a furrow 2 degrees off in the
// next picture, which agree with each other and not with the turn.
TEST_F(TiltedFieldRow, FoundPitchLeavesNoHorizonStepAtFalseMatches) {
  StandardORStitchingProject project;
  Load(project, Shots());
  ApplySettings(project, {.forceLens = true, .lens = 31.18});
  ASSERT_FALSE(rtest::RunThread(CreateStitchingThread(&project, 0)).cancelled);
  ASSERT_TRUE(project.HasAllMatches());
  std::vector<MatchPointList> here(kShots), next(kShots);
  for (int i = 0; i < kShots; ++i) ASSERT_EQ(project.GetMatches(i, &here[i], &next[i]), 0);

  struct Case {
    const char* name;
    int pair;  // -1: as matched
    double raise[6];
  };
  for (const Case& c : {Case{"as matched", -1, {}},
                        Case{"one pair 2 degrees off in height", 5, {38, 34, 40, 33, 37, 35}}}) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < kShots; ++i) {
      MatchPointList moved = next[i];
      for (std::size_t k = 0; i == c.pair && k < moved.size() && k < 6; ++k) moved[k].y -= c.raise[k];
      project.SetMatches(i, here[i].data(), static_cast<int>(here[i].size()), moved.data(),
                         static_cast<int>(moved.size()));
    }
    const rtest::HorizonFigures off = rtest::Figures(Horizon(project, false));
    const rtest::HorizonFigures on = rtest::Figures(Horizon(project, true));
    std::printf("tilted field row, %s: pitch left off %.2f to %.2f, largest step %.2f; found %.2f to %.2f, %.2f\n",
                c.name, off.lowest, off.highest, off.largestStep, on.lowest, on.highest, on.largestStep);
    EXPECT_LT(std::max(-on.lowest, on.highest), 1.0);
    EXPECT_LE(on.largestStep, off.largestStep);
  }
}

// The lens left to the run as well, on a row held as unevenly as by hand:
// aimed up to 2 degrees off every 45, exposures as they come. The matching
// on the field fills up two of its eight pairs from three finds and one,
// all false, and locks the closing pair onto the wrong stretch of skyline;
// the search takes those pairs' yaws from their false matches, which put
// the closing pair 8 to 13 degrees short. With "Find Pitch values" the
// pictures place those pairs where they meet, with "Find Roll values" or
// without: every picture within 1.5 degrees of its aim counted from the
// first, the horizon within 1.5 degrees of level all round, and no further
// from level, nor stepped more from one 6-degree bin to the next, than the
// same shots with the option off give (0.2 degrees of measuring
// tolerance); the option off is the least the option on gives.
TEST_F(TiltedFieldRow, HeldUnevenlyWithTheLensLeftToTheRunIsPlacedWhereItsPicturesMeet) {
  const HandRow row = {{{0.037, 0.699, 0.552}, -0.241},  {{43.240, 0.965, -1.069}, 0.101},
                       {{91.128, 0.048, 1.290}, -0.193}, {{134.034, -0.207, 0.104}, 0.248},
                       {{180.885, 0.300, 1.013}, 0.090}, {{223.028, 0.679, -1.183}, 0.059},
                       {{268.986, 0.079, 0.616}, 0.176}, {{315.879, 1.088, 1.245}, -0.151}};
  const std::vector<std::string> shots = Shots(row);
  ASSERT_EQ(shots.size(), static_cast<std::size_t>(kShots));
  for (const bool roll : {true, false}) {
    SCOPED_TRACE(roll ? "roll searched" : "roll left off");
    rtest::HorizonFigures figures[2];
    for (const bool pitch : {false, true}) {
      StandardORStitchingProject project;
      Load(project, shots);
      ApplySettings(project, {.findRoll = roll, .findPitch = pitch});
      const rtest::RunOutcome run = rtest::RunThread(CreateStitchingThread(&project, 0));
      ASSERT_FALSE(run.cancelled);
      ASSERT_EQ(run.finishes, 1);
      ASSERT_TRUE(project.HasAllImageParameters()) << (pitch ? "pitch searched" : "pitch left off");
      figures[pitch] = rtest::Figures(HorizonPerBin(project, row));
      double worstYaw = 0;
      std::printf("row held unevenly, %s, %s: yaws off by", roll ? "roll searched" : "roll left off",
                  pitch ? "pitch searched" : "pitch left off");
      for (int i = 0; i < kShots; ++i) {
        Orientation o{};
        project.GetImageParameters(i, &o);
        const double off = std::remainder(o.yaw - (row[i].aim.yaw - row[0].aim.yaw), 360.0);
        std::printf(" %.2f", off);
        worstYaw = std::max(worstYaw, std::abs(off));
      }
      std::printf("; horizon %.2f to %.2f, largest step %.2f\n", figures[pitch].lowest, figures[pitch].highest,
                  figures[pitch].largestStep);
      if (pitch) {
        EXPECT_LT(worstYaw, 1.5);
        EXPECT_LT(figures[pitch].Worst(), 1.5);
      }
    }
    EXPECT_LE(figures[1].Worst(), figures[0].Worst() + 0.2);
    EXPECT_LE(figures[1].largestStep, figures[0].largestStep + 0.2);
  }
}

}  // namespace
