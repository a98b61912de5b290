/*
 * Tests fisheye projects of one, two and three shots, each built with MakeProject. The Fisheye
 * fixture fills slots with 10x6 noise shots. The FisheyeCascade fixture also sets a circle,
 * control points, a field of view, shot orientations and a stored result, and its Look method
 * takes a snapshot of which of these are still held after one change. Other tests cover SetImage's
 * return codes, writes kept within a buffer of the project's size, quarter turns, swapping the
 * shot order, pairing of control-point counts, colour limits, each variant's defaults, and the
 * settings key names used for each shot count and for the converter lens.
 */
#include "core/project/FEStitchingProject.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/project/Settings.h"
#include "support/project_fixture.h"

using namespace ryn::stitcher;

namespace {

using rtest::Bytes;
using rtest::ResultState;

class Fisheye : public rtest::ProjectTest {
 protected:
  // Shots are wider than tall, so a quarter turn shows up as 6x10.
  rtest::Image Shot(int i) const { return rtest::noiseImage(10, 6, 200 + i); }
  std::string ShotFile(int i) { return Picture("shot" + std::to_string(i), Shot(i)); }

  // The ASSERT inside this void helper returns only from Fill, so a test that calls it keeps
  // running after a failed load.
  void Fill(FEStitchingProject& project) {
    for (int i = 0; i < project.GetShotCount(); ++i) ASSERT_EQ(project.SetImage("s", ShotFile(i), i), 0);
  }
};

// Any count other than 1 or 2 gives three shots, and the converter-lens flag is not passed to the
// two-shot kind.
std::unique_ptr<FEStitchingProject> MakeProject(int shots, bool raynox = false) {
  switch (shots) {
    case 1: return std::make_unique<OneFEStitchingProject>(raynox);
    case 2: return std::make_unique<TwoFEStitchingProject>();
    default: return std::make_unique<ThreeFEStitchingProject>(raynox);
  }
}

// Return codes: 2 for an index outside the slots or an unreadable file, 1 for any width or height
// other than that of the shots held, and 0 otherwise. Replacing slot 0 with shot 5 keeps the count
// at 2.
TEST_F(Fisheye, SetImageAcceptsOnlyShotsThatFitTheSlots) {
  const std::string taller = Picture("taller", rtest::noiseImage(10, 9, 1));
  const std::string shorter = Picture("shorter", rtest::noiseImage(10, 5, 1));
  const std::string wider = Picture("wider", rtest::noiseImage(11, 6, 1));
  const struct {
    int shots;
    int index;
    std::string file;
    int result;
    int count;  // shots held afterwards
  } cases[] = {
      {3, 3, ShotFile(0), 2, 2},   {3, -1, ShotFile(0), 2, 2}, {3, 2, Missing(), 2, 2},
      {3, 2, ShotFile(2), 0, 3},   {3, 0, ShotFile(5), 0, 2},  {1, 1, ShotFile(0), 2, 1},
      // Another height with the same width would overrun the buffers that
      // hold every shot at the first one's size.
      {3, 2, taller, 1, 2},        {3, 2, shorter, 1, 2},      {3, 2, wider, 1, 2},
      {2, 1, taller, 1, 1},
      // Replacing the only shot held: nothing to fit.
      {1, 0, taller, 0, 1},
  };
  for (const auto& c : cases) {
    auto project = MakeProject(c.shots);
    // Slots 0 and 1 hold shots (slot 0 only for fewer shots).
    for (int i = 0; i < std::min(2, c.shots - (c.shots == 2)); ++i) project->SetImage("s", ShotFile(i), i);
    EXPECT_EQ(project->SetImage("n", c.file, c.index), c.result) << c.shots << " shots, index " << c.index;
    EXPECT_EQ(project->GetImageCount(), c.count) << c.shots << " shots, index " << c.index;
  }
}

// Both orders are run, because whichever shot is loaded first sets the size and the other one is
// refused with 1.
TEST_F(Fisheye, ATallerShotCannotOverrunTheSharedBuffer) {
  for (const bool tallerFirst : {false, true}) {
    TwoFEStitchingProject project;
    const std::string normal = ShotFile(0);
    const std::string taller = Picture("taller", rtest::noiseImage(10, 40, 3));
    ASSERT_EQ(project.SetImage("a", tallerFirst ? taller : normal, 0), 0);
    EXPECT_EQ(project.SetImage("b", tallerFirst ? normal : taller, 1), 1);
    // Every shot held goes into a buffer of the project's size, and no further.
    const size_t bytes = static_cast<size_t>(project.GetWidth()) * project.GetHeight() * 3;
    for (int shot = 0; shot < 2; ++shot)
      for (const double blue : {0.5, 0.7}) {
        project.SetColorParameter(shot, ColorBlue, blue);
        Bytes buffer(bytes + 16, 0xCD);
        // Only slot 0 holds a shot, since the second load was refused.
        EXPECT_EQ(project.GetImageRGB(shot, buffer.data()) != nullptr, shot == 0);
        EXPECT_EQ(Bytes(buffer.end() - 16, buffer.end()), Bytes(16, 0xCD)) << shot;
      }
  }
}

TEST_F(Fisheye, ShotsComeTurnedMirroredAndCorrected) {
  ThreeFEStitchingProject project(false);
  Fill(project);
  project.RotateQuarterTurn();
  project.RotateQuarterTurn();
  project.RotateQuarterTurn();  // one quarter clockwise
  // After the turn, width and height swap to 6x10, while the source width still reports the shot
  // as read, 10.
  EXPECT_EQ(project.GetWidth(), 6);
  EXPECT_EQ(project.GetHeight(), 10);
  EXPECT_EQ(project.GetSourceWidth(), 10);
  EXPECT_EQ(rtest::ImageOf(project, 2), rtest::Turned(Shot(2), 1));

  project.SetColorParameter(1, ColorSaturation, 0.2);
  project.SetColorParameter(1, ColorGamma, 0.6);
  // The colour change on shot 1 leaves shot 0 turned but otherwise unchanged.
  EXPECT_EQ(rtest::ImageOf(project, 1), rtest::Adjusted(rtest::Turned(Shot(1), 1), 6, 10, 0.5, 0.5, 0.6, 0.2));
  EXPECT_EQ(rtest::ImageOf(project, 0), rtest::Turned(Shot(0), 1));
  unsigned char buffer[1] = {9};
  EXPECT_EQ(project.GetImageRGB(3, buffer), nullptr);
  EXPECT_EQ(project.GetImageRGB(-1, buffer), nullptr);
  // A two-shot project holding only slot 0 returns null for slot 1. Like the out-of-range reads
  // above, this must leave the buffer's marker byte 9 alone.
  TwoFEStitchingProject half;
  half.SetImage("a", ShotFile(0), 0);
  EXPECT_EQ(half.GetImageRGB(1, buffer), nullptr);
  EXPECT_FALSE(half.HasImage(1));
  EXPECT_TRUE(half.HasImage(0));
  EXPECT_EQ(buffer[0], 9);
}

TEST_F(Fisheye, FourQuarterTurnsGiveTheOriginalBytes) {
  OneFEStitchingProject project(false);
  Fill(project);
  for (int i = 0; i < 4; ++i) project.RotateQuarterTurn();
  // Four quarter turns give back the shot's bytes, and so does reading them again after
  // ReleasePixels.
  EXPECT_EQ(rtest::ImageOf(project, 0), Shot(0).pixels);
  project.ReleasePixels();
  EXPECT_EQ(rtest::ImageOf(project, 0), Shot(0).pixels);
}

class FisheyeCascade : public Fisheye {
 protected:
  // The order of steps matters: a new circle drops the field of view, control points and
  // orientations, so the circle is set first and the result is given last. The cast picks
  // whichever SetControlPoints arity the kind has; the one-shot kind gets none.
  void Prepare(FEStitchingProject& project) {
    Fill(project);
    project.SetCircle(5, 3, 3);
    const MatchPoint points[2] = {{1, 1}, {2, 2}};
    if (auto* two = dynamic_cast<TwoFEStitchingProject*>(&project))
      two->SetControlPoints(points, 2, points, 2, points, 2, points, 2);
    if (auto* three = dynamic_cast<ThreeFEStitchingProject*>(&project))
      three->SetControlPoints(points, 2, points, 2, points, 2, points, 2, points, 2, points, 2);
    project.SetFisheyeFOV(190);
    // Yaw i * 120 gives each shot a different orientation.
    for (int i = 0; i < project.GetShotCount(); ++i) project.SetImageParameters(i, i * 120, 1, 2);
    rtest::GiveResult(project);
  }

  struct Found {
    bool circle, fov, controlPoints, orientations;
    ResultState result;
    // Defaulted equality lets EXPECT_EQ compare whole snapshots.
    bool operator==(const Found&) const = default;
  };
  static bool ControlPoints(FEStitchingProject& project) {
    if (auto* two = dynamic_cast<TwoFEStitchingProject*>(&project)) return two->HasControlPoints();
    if (auto* three = dynamic_cast<ThreeFEStitchingProject*>(&project)) return three->HasControlPoints();
    return true;  // one shot has none to lose
  }
  static Found Look(FEStitchingProject& project) {
    bool anyOrientation = false;
    // Orientations count as present if any shot has them, and null asks only whether a value is
    // held.
    for (int i = 0; i < project.GetShotCount(); ++i) anyOrientation |= project.GetImageParameters(i, nullptr);
    return {project.HasCircle(), project.GetFisheyeFOV(nullptr), ControlPoints(project), anyOrientation,
            rtest::ResultOf(project)};
  }
};

// Each row makes one change and lists what must survive it. A new or turned shot drops everything.
// Lens and search settings, and clearing the orientations, drop the orientations and the result.
// Clearing the field of view drops the field of view and the result. A colour change, even on an
// empty slot, drops only the result. Setting the same values, a new field of view, toggling fine
// tuning, or a shot that is refused keeps everything.
TEST_F(FisheyeCascade, EachChangeForgetsWhatDependsOnIt) {
  const std::string replacement = Picture("replacement", rtest::noiseImage(10, 6, 77));
  using Op = std::function<void(FEStitchingProject&)>;
  const bool T = true, F = false;
  const struct {
    const char* what;
    Op op;
    bool circle, fov, controlPoints, orientations, result;
  } cases[] = {
      {"shot replaced", [&](auto& p) { p.SetImage("r", replacement, 0); }, F, F, F, F, F},
      {"quarter turn", [](auto& p) { p.RotateQuarterTurn(); }, F, F, F, F, F},
      {"forced lens", [](auto& p) { p.SetForceLens(!p.GetForceLens(), p.GetLensValue()); }, T, T, T, F, F},
      {"lens value", [](auto& p) { p.SetForceLens(p.GetForceLens(), 200); }, T, T, T, F, F},
      {"find roll", [](auto& p) { p.SetFindRoll(!p.GetFindRoll()); }, T, T, T, F, F},
      {"find pitch", [](auto& p) { p.SetFindPitch(!p.GetFindPitch()); }, T, T, T, F, F},
      {"orientations cleared", [](auto& p) { p.ClearImageParameters(); }, T, T, T, F, F},
      {"field of view cleared", [](auto& p) { p.ClearFisheyeFOV(); }, T, F, T, T, F},
      {"colour", [](auto& p) { p.SetColorParameter(0, ColorRed, 0.1); }, T, T, T, T, F},
      {"colour of an empty slot", [](auto& p) { p.SetColorParameter(5, ColorRed, 0.1); }, T, T, T, T, F},
      // Nothing changes:
      {"field of view", [](auto& p) { p.SetFisheyeFOV(200); }, T, T, T, T, T},
      {"fine tuning", [](auto& p) { p.SetApplyFineTuning(!p.GetApplyFineTuning()); }, T, T, T, T, T},
      {"same lens", [](auto& p) { p.SetForceLens(p.GetForceLens(), p.GetLensValue()); }, T, T, T, T, T},
      {"same find pitch", [](auto& p) { p.SetFindPitch(p.GetFindPitch()); }, T, T, T, T, T},
      {"unreadable shot", [&](auto& p) { p.SetImage("x", Missing(), 0); }, T, T, T, T, T},
      {"shot outside the slots", [&](auto& p) { p.SetImage("x", replacement, 3); }, T, T, T, T, T},
  };
  for (const auto& c : cases)
    for (const int shots : {1, 2, 3}) {
      auto project = MakeProject(shots);
      Prepare(*project);
      ASSERT_EQ(Look(*project), (Found{T, T, T, T, rtest::kResultKept})) << c.what;
      c.op(*project);
      // A single shot's orientation is always known.
      const bool orientations = shots == 1 || c.orientations;
      // And it has no control points to lose.
      const bool controlPoints = shots == 1 || c.controlPoints;
      // The row's values are used except where the shot count overrides them, and its result flag
      // is mapped to the kept or gone state.
      const Found expected{c.circle, c.fov, controlPoints, orientations,
                           c.result ? rtest::kResultKept : rtest::kResultGone};
      EXPECT_EQ(Look(*project), expected) << c.what << ", " << shots << " shots";
    }
}

TEST_F(FisheyeCascade, NewCircleOrControlPointsForgetWhatWasFoundBefore) {
  for (const int shots : {1, 2, 3}) {
    auto project = MakeProject(shots);
    Prepare(*project);
    project->SetCircle(4, 2, 2);
    // A new circle keeps its own radius but drops the field of view and the result. It also drops
    // the control points and orientations, except that one shot always reports both.
    EXPECT_EQ(Look(*project), (Found{true, false, shots == 1, shots == 1, rtest::kResultGone})) << shots;
    double x, y, r;
    EXPECT_TRUE(project->GetCircle(&x, &y, &r));
    EXPECT_EQ(r, 2);
  }
  TwoFEStitchingProject two;
  Prepare(two);
  const MatchPoint points[1] = {{3, 3}};
  two.SetControlPoints(points, 1, points, 1, points, 1, points, 1);
  // New control points keep the circle but drop the field of view, orientations and result.
  EXPECT_EQ(Look(two), (Found{true, false, true, false, rtest::kResultGone}));
  ThreeFEStitchingProject three(true);
  Prepare(three);
  three.InvertOrder();
  // Swapping the order also drops the control points, since they belong to particular shot pairs.
  EXPECT_EQ(Look(three), (Found{true, false, false, false, rtest::kResultGone}));
}

// Lists are stored in pairs (0,1), (2,3) and (4,5), and both lists of a pair keep the smaller of
// the two counts, with a negative count read as zero. For example, {5, 7, 4, 9} stores {5, 5, 4,
// 4}, and {6, 9, 1, 1, -2, 4} stores {6, 6, 1, 1, 0, 0}.
TEST_F(Fisheye, ControlPointPairsShareTheirFirstCount) {
  // Point i has y = 100 + i, so the last y of a list shows both where it started and how long it
  // is.
  std::vector<MatchPoint> source(10);
  for (int i = 0; i < 10; ++i) source[i] = {double(i), double(100 + i)};
  const MatchPoint* p = source.data();
  const struct {
    std::vector<int> counts;
    std::vector<size_t> stored;
  } cases[] = {
      {{5, 7, 4, 9}, {5, 5, 4, 4}},
      {{0, 3, 2, 2}, {0, 0, 2, 2}},
      // A second list shorter than its pair's count is not read past its end.
      {{7, 5, 4, 9}, {5, 5, 4, 4}},
      {{3, 3, 2, 8, 0, 1}, {3, 3, 2, 2, 0, 0}},
      {{6, 9, 1, 1, -2, 4}, {6, 6, 1, 1, 0, 0}},
  };
  for (const auto& c : cases) {
    // Each list starts with a marker point, so a matching size shows that GetControlPoints
    // replaced the contents rather than appending to them.
    std::vector<MatchPointList> lists(c.counts.size(), MatchPointList{{-1, -1}});
    if (c.counts.size() == 4) {
      TwoFEStitchingProject project;
      // Nothing is held before the first SetControlPoints call, so the getter reports false.
      EXPECT_FALSE(project.GetControlPoints(&lists[0], nullptr, nullptr, nullptr));
      project.SetControlPoints(p, c.counts[0], p + 1, c.counts[1], p + 2, c.counts[2], p + 3, c.counts[3]);
      EXPECT_TRUE(project.GetControlPoints(&lists[0], &lists[1], &lists[2], &lists[3]));
      EXPECT_TRUE(project.GetControlPoints(nullptr, nullptr, nullptr, nullptr));
    } else {
      ThreeFEStitchingProject project(false);
      // Lists 4 and 5 both start at p + 4, which is why the check below caps the start offset at
      // 4.
      project.SetControlPoints(p, c.counts[0], p + 1, c.counts[1], p + 2, c.counts[2], p + 3, c.counts[3], p + 4,
                               c.counts[4], p + 4, c.counts[5]);
      EXPECT_TRUE(project.GetControlPoints(&lists[0], &lists[1], &lists[2], &lists[3], &lists[4], &lists[5]));
    }
    for (size_t i = 0; i < lists.size(); ++i) {
      ASSERT_EQ(lists[i].size(), c.stored[i]) << "list " << i << " of case " << c.counts[0] << c.counts[1];
      if (!lists[i].empty()) {
        // Worked: in the first case, list 1 starts at p + 1 with 5 points, so its last y is 100 +
        // 1 + 5 - 1 = 105.
        EXPECT_EQ(lists[i].back().y, 100 + std::min<size_t>(i, 4) + c.stored[i] - 1);
      }
    }
  }
}

TEST_F(Fisheye, InvertOrderExchangesTheOuterShots) {
  ThreeFEStitchingProject project(false);
  Fill(project);
  // Slots 0 and 2 swap places, and the middle shot stays where it is.
  project.InvertOrder();
  EXPECT_EQ(rtest::ImageOf(project, 0), Shot(2).pixels);
  EXPECT_EQ(rtest::ImageOf(project, 1), Shot(1).pixels);
  EXPECT_EQ(rtest::ImageOf(project, 2), Shot(0).pixels);
}

TEST_F(Fisheye, OneShotAlwaysKnowsItsOrientation) {
  OneFEStitchingProject project(true);
  EXPECT_TRUE(project.HasAllImageParameters());
  // A single shot ignores any orientation it is given and reads back zeros over the prefilled 1s.
  project.SetImageParameters(0, 10, 20, 30);
  Orientation o{1, 1, 1};
  EXPECT_TRUE(project.GetImageParameters(0, &o));
  EXPECT_EQ(o.yaw, 0);
  EXPECT_EQ(o.pitch, 0);
  EXPECT_EQ(o.roll, 0);
  EXPECT_FALSE(project.IsFull360());

  // Three shots cover a full circle but need an orientation for every shot before all are reported
  // present. The loop-closing yaw is absent until it is set.
  ThreeFEStitchingProject three(false);
  EXPECT_TRUE(three.IsFull360());
  EXPECT_FALSE(three.HasAllImageParameters());
  for (int i = 0; i < 3; ++i) three.SetImageParameters(i, i, 0, 0);
  EXPECT_TRUE(three.HasAllImageParameters());
  three.SetImageParameters(7, 1, 1, 1);  // outside the shots: ignored
  EXPECT_FALSE(three.GetImageParameters(7, nullptr));
  EXPECT_FALSE(three.GetLoopClosingYaw(nullptr));
  three.SetLoopClosingYaw(358);
  double yaw = 0;
  EXPECT_TRUE(three.GetLoopClosingYaw(&yaw));
  EXPECT_EQ(yaw, 358);
}

TEST_F(Fisheye, ColoursOfEmptySlotsReadNeutral) {
  TwoFEStitchingProject project;
  project.SetImage("a", ShotFile(0), 0);
  // The colour of an empty slot is not kept, and it reads 0.5, as an index outside the slots does.
  project.SetColorParameter(1, ColorContrast, 0.9);
  EXPECT_EQ(project.GetColorParameter(1, ColorContrast), 0.5);
  EXPECT_EQ(project.GetColorParameter(4, ColorContrast), 0.5);
  // -1 is clamped to 0.0, and the reset brings the parameter back to the neutral 0.5.
  project.SetColorParameter(0, ColorContrast, -1);
  EXPECT_EQ(project.GetColorParameter(0, ColorContrast), 0.0);
  project.ResetColorParameters(0);
  EXPECT_EQ(project.GetColorParameter(0, ColorContrast), 0.5);
}

// One shot starts with lens 0 and no fine tuning, roll search or pitch search. Two and three shots
// start at 185 with all three turned on.
TEST_F(Fisheye, VariantsStartWithTheirDefaults) {
  const struct {
    int shots;
    bool raynox;
    double lens;
    bool fineTuning, findRoll, findPitch, manual;
  } cases[] = {
      {1, false, 0.0, false, false, false, false},  {1, true, 0.0, false, false, false, false},
      {2, false, 185.0, true, true, true, false},   {3, false, 185.0, true, true, true, false},
      // The converter lens has no automatic stitching: manual from the start.
      {3, true, 185.0, true, true, true, true},
  };
  for (const auto& c : cases) {
    auto project = MakeProject(c.shots, c.raynox);
    EXPECT_EQ(project->GetKind(), ProjectKindFE);
    EXPECT_EQ(project->GetShotCount(), c.shots);
    EXPECT_EQ(project->GetLensValue(), c.lens) << c.shots << c.raynox;
    EXPECT_TRUE(project->GetAutoColorCorrection());
    EXPECT_FALSE(project->GetForceLens());
    EXPECT_EQ(project->GetApplyFineTuning(), c.fineTuning) << c.shots << c.raynox;
    EXPECT_EQ(project->GetFindRoll(), c.findRoll) << c.shots << c.raynox;
    EXPECT_EQ(project->GetFindPitch(), c.findPitch) << c.shots << c.raynox;
    EXPECT_EQ(project->IsManualMode(), c.manual) << c.shots << c.raynox;
    EXPECT_FALSE(project->HasCircle());
    EXPECT_FALSE(project->GetFisheyeFOV(nullptr));
  }
}

// Each variant reads keys under its own prefix. The one-shot kind loads none of them but still
// saves its lens. Lens values are stored in hundredths: "17000" loads as 170.0 and 180.5 saves as
// "18050".
TEST_F(Fisheye, SettingsFollowTheShotCountAndConverterLens) {
  for (const char* prefix : {"OneFE", "RaynoxOneFE", "TwoFE", "ThreeFE", "RaynoxThreeFE"})
    WriteSettingString(kStitcherSettingsKey, String(prefix) + "ForceLens", "1");
  WriteSettingString(kStitcherSettingsKey, "RaynoxThreeFELastLensSelected", "17000");
  WriteSettingString(kStitcherSettingsKey, "ThreeFELastLensSelected", "19000");
  EXPECT_FALSE(OneFEStitchingProject(true).GetForceLens());  // one shot reads nothing
  EXPECT_TRUE(TwoFEStitchingProject().GetForceLens());
  EXPECT_EQ(ThreeFEStitchingProject(true).GetLensValue(), 170.0);
  EXPECT_EQ(ThreeFEStitchingProject(false).GetLensValue(), 190.0);

  OneFEStitchingProject one(true);
  one.SetForceLens(false, 180.5);
  one.SaveSettings();
  EXPECT_EQ(ReadSettingString(kStitcherSettingsKey, "RaynoxOneFELastLensSelected", ""), "18050");
}

}  // namespace
