/*
 * Tests the one-row stitching project in its two kinds: the fisheye one (Sigma) and the
 * ordinary-lens one (Standard). They cover how pictures are placed, refused, reordered and
 * removed, and how they are turned, mirrored and colour-corrected when read. They also check which
 * recorded stages a change forgets. OneRow fills a project with small noise pictures named a, b, c
 * in that order. Cascade builds on it by recording a circle, matches, lens, loop yaw, orientations
 * and a result in the order a run leaves them, then checks what survives each operation. Settings
 * written before construction are read under each kind's own prefix.
 */
#include "core/project/ORStitchingProject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "core/project/Settings.h"
#include "support/project_fixture.h"

using namespace ryn::stitcher;

namespace {

using rtest::Bytes;
using rtest::ResultState;

// Every picture is 12 × 8 pixels with a noise seed of 100 plus its index, so any two pictures
// differ byte for byte and each can be rebuilt for comparison.
class OneRow : public rtest::ProjectTest {
 protected:
  // Landscape pictures, each its own noise.
  rtest::Image Shot(int i) const { return rtest::noiseImage(12, 8, 100 + i); }

  // Pictures a, b, c (and d ready to add), in that order.
  void Fill(ORStitchingProject& project, int count = 3) {
    // Each picture is set at its own index, so Fill(project, 3) leaves the row reading "abc". A
    // result of 0 from SetImage means the picture was taken, as the placement cases below show.
    for (int i = 0; i < count; ++i) {
      const std::string name(1, static_cast<char>('a' + i));
      ASSERT_EQ(project.SetImage(name, Picture(name, Shot(i)), i), 0);
    }
  }

  // Joins the one-letter names in row order, so a whole order compares as one string such as
  // "adbc".
  static std::string Names(const ORStitchingProject& project) {
    std::string names;
    for (int i = 0; i < project.GetImageCount(); ++i) names += project.GetImageName(i);
    return names;
  }
};

// An index past the end appends and a negative one puts the picture first. A result of 2 marks a
// picture that cannot be read, and 1 one whose size differs from the row's, even when it is only
// the same size stood on its side. A refused picture leaves the order as it was.
TEST_F(OneRow, SetImagePlacesOrRefusesPictures) {
  const struct {
    int index;
    const char* file;  // "d" a fitting picture, else a misfit
    int result;
    const char* order;
  } cases[] = {
      {10, "d", 0, "abcd"},     {3, "d", 0, "abcd"},       {-4, "d", 0, "dabc"},       {0, "d", 0, "dabc"},
      {1, "d", 0, "adbc"},      {1, "missing", 2, "abc"},  {1, "taller", 1, "abc"},    {1, "wider", 1, "abc"},
      {1, "turned", 1, "abc"},
  };
  const std::string d = Picture("d", Shot(3));
  const std::string taller = Picture("taller", rtest::noiseImage(12, 9, 1));
  const std::string wider = Picture("wider", rtest::noiseImage(13, 8, 1));
  // Holds as many pixels as the row's pictures, 8 × 12 against 12 × 8, so only its orientation
  // makes it a misfit.
  const std::string turned = Picture("turned", rtest::noiseImage(8, 12, 1));
  for (const auto& c : cases) {
    // A fresh project per case, so an earlier insertion never shifts where a later case's index
    // lands.
    StandardORStitchingProject project;
    Fill(project);
    const String file = String(c.file) == "d"        ? d
                        : String(c.file) == "taller" ? taller
                        : String(c.file) == "wider"  ? wider
                        : String(c.file) == "turned" ? turned
                                                     : Missing();
    EXPECT_EQ(project.SetImage("d", file, c.index), c.result) << c.file << " at " << c.index;
    EXPECT_EQ(Names(project), c.order) << c.file << " at " << c.index;
  }
  // The first picture may have any size.
  SigmaORStitchingProject empty(false);
  // Index 5 on an empty row is taken as well, and the row then adopts the picture's 8-pixel width
  // as its source width.
  EXPECT_EQ(empty.SetImage("t", turned, 5), 0);
  EXPECT_EQ(empty.GetSourceWidth(), 8);
}

// For a row of three, -1 and 3 both fall outside. Each reader then answers with an empty name, id
// 0 or a null pointer.
TEST_F(OneRow, IndexReadersAnswerNothingOutsideTheRow) {
  StandardORStitchingProject project;
  Fill(project);
  unsigned char buffer[3] = {7, 7, 7};
  for (const int index : {-1, 3}) {
    EXPECT_EQ(project.GetImageName(index), "");
    EXPECT_EQ(project.GetImageId(index), 0);
    EXPECT_EQ(project.GetImageOriginalRGB(index), nullptr);
    EXPECT_EQ(project.GetImageRGB(index, buffer), nullptr);
  }
  // The buffer still holds 7, so a read outside the row writes nothing into the caller's memory.
  EXPECT_EQ(buffer[0], 7);
  EXPECT_NE(project.GetImageId(0), project.GetImageId(1));
  // The original RGB is the untouched source: 12 × 8 × 3 = 288 bytes equal to the noise the
  // picture was made from.
  EXPECT_EQ(Bytes(project.GetImageOriginalRGB(1), project.GetImageOriginalRGB(1) + 12 * 8 * 3), Shot(1).pixels);
}

TEST_F(OneRow, PicturesComeTurnedMirroredAndCorrected) {
  StandardORStitchingProject project;
  Fill(project, 2);
  project.ToggleFlipHorizontal();
  project.RotateQuarterTurn();
  // A horizontal mirror followed by a quarter turn is kept as rotation 3 with a vertical flip
  // instead. The visible size swaps to 8 × 12 while the source width stays 12.
  EXPECT_EQ(project.GetRotation(), 3);
  EXPECT_FALSE(project.GetFlipHorizontal());
  EXPECT_TRUE(project.GetFlipVertical());
  EXPECT_EQ(project.GetWidth(), 8);
  EXPECT_EQ(project.GetHeight(), 12);
  EXPECT_EQ(project.GetSourceWidth(), 12);
  // What the user sees: the mirrored picture turned a quarter counter-clockwise.
  const Bytes mirrored = rtest::Turned(Shot(0), 0, true);
  // The mirrored bytes are wrapped in a 12 × 8 image so that rtest::Turned can apply the quarter
  // turn to them.
  rtest::Image seen(12, 8);
  seen.pixels = mirrored;
  EXPECT_EQ(rtest::ImageOf(project, 0), rtest::Turned(seen, 3));

  project.SetColorParameter(1, ColorSaturation, 0.1);
  project.SetColorParameter(1, ColorGamma, 0.7);
  // Picture 1 is turned and flipped the same way, then adjusted at 8 × 12 with the gamma and
  // saturation just set and 0.5 for the other two values. Picture 0's colours are left untouched
  // by these calls.
  const Bytes expected = rtest::Adjusted(rtest::Turned(Shot(1), 3, false, true), 8, 12, 0.5, 0.5, 0.7, 0.1);
  EXPECT_EQ(rtest::ImageOf(project, 1), expected);
  // The buffer is four bytes longer than the picture and filled with 0xAB. The call must return
  // the buffer itself and write exactly width × height × 3 bytes, leaving the tail as it was.
  Bytes buffer(expected.size() + 4, 0xAB);
  EXPECT_EQ(project.GetImageRGB(1, buffer.data()), buffer.data());
  EXPECT_EQ(Bytes(buffer.begin(), buffer.end() - 4), expected);
  EXPECT_EQ(buffer.back(), 0xAB);
}

TEST_F(OneRow, FourQuarterTurnsGiveTheOriginalBytes) {
  SigmaORStitchingProject project(false);
  Fill(project, 2);
  project.ToggleFlipHorizontal();
  // Four quarter turns bring the rotation back to 0 while the mirror stays, and a second toggle
  // then restores the source bytes exactly.
  for (int i = 0; i < 4; ++i) project.RotateQuarterTurn();
  EXPECT_EQ(project.GetRotation(), 0);
  EXPECT_EQ(rtest::ImageOf(project, 1), rtest::Turned(Shot(1), 0, true));
  project.ToggleFlipHorizontal();
  EXPECT_EQ(rtest::ImageOf(project, 1), Shot(1).pixels);
}

TEST_F(OneRow, PicturesAreReadAgainAfterRelease) {
  StandardORStitchingProject project;
  Fill(project, 2);
  project.RotateQuarterTurn();
  const Bytes before = rtest::ImageOf(project, 1);
  // After the held pixels are dropped, the next read must load and turn the picture again and give
  // the same bytes as before.
  project.ReleasePixels();
  EXPECT_EQ(rtest::ImageOf(project, 1), before);
}

// A row of three with everything found: circle, matches, lens, loop, orientations, result.
class Cascade : public OneRow {
 protected:
  // Only the fisheye kind has SetCircle, hence the dynamic_cast. The circle at (6, 4) with radius
  // 5 lies within the 12 × 8 pictures.
  void Prepare(ORStitchingProject& project) {
    Fill(project);
    project.SetFullPanorama(true);
    if (auto* sigma = dynamic_cast<SigmaORStitchingProject*>(&project)) sigma->SetCircle(6, 4, 5);
    // As a run leaves it: the lens it matched with, the matches, then the
    // lens its search settled on.
    project.SetLensHFOV(58);
    // Three points on every side of every overlap, with the loop closed, so all three overlaps are
    // matched.
    const MatchPoint points[3] = {{1, 1}, {2, 2}, {3, 3}};
    for (int n = 0; n < 3; ++n) project.SetMatches(n, points, 3, points, 3);
    project.SetLensHFOV(60);
    project.SetLoopClosingYaw(355);
    // Orientations of 0, 120 and 240 for the three pictures.
    for (int n = 0; n < 3; ++n) project.SetImageParameters(n, n * 120, 0, 0);
    rtest::GiveResult(project);
  }

  // One flag per stage plus the state of the result. The defaulted == lets a whole state be
  // checked in one expectation.
  struct Found {
    bool matches, lens, loop, orientations;
    ResultState result;
    bool operator==(const Found&) const = default;
  };
  // Asks each picture whether it has its matches and orientation, then expects these "any" answers
  // to equal the project's "all" answers. A stage must therefore be wholly present or wholly gone,
  // and a half-forgotten stage fails here.
  static Found Look(ORStitchingProject& project) {
    bool anyMatches = false, anyOrientation = false;
    for (int i = 0; i < project.GetImageCount(); ++i) {
      // GetMatches returns 0 when the picture's overlap has both lists; null list pointers ask
      // only whether they exist.
      anyMatches |= project.GetMatches(i, nullptr, nullptr) == 0;
      anyOrientation |= project.GetImageParameters(i, nullptr);
    }
    EXPECT_EQ(anyMatches, project.HasAllMatches());
    EXPECT_EQ(anyOrientation, project.HasAllImageParameters());
    return {anyMatches, project.HasLensHFOV(), project.GetLoopClosingYaw(nullptr), anyOrientation,
            rtest::ResultOf(project)};
  }
};

TEST_F(Cascade, EachChangeForgetsWhatDependsOnIt) {
  const std::string d = Picture("d", Shot(3));
  const std::string wider = Picture("wider", rtest::noiseImage(13, 8, 1));
  using Op = std::function<void(ORStitchingProject&)>;
  const bool T = true, F = false;
  // Each row lists what must remain after its operation. Separate columns cover the kinds where
  // they differ. The last flag keeps its default except in the first seven rows. So adding,
  // removing or reordering pictures, turning, mirroring or opening the loop also forgets the
  // fisheye circle. Even an empty reorder that keeps the order counts as a change.
  const struct {
    const char* what;
    Op op;
    // An ordinary row that forgets its matches forgets its lens with them.
    bool matchesSigma, matchesStandard, lens, loopSigma, loopStandard, orientations, result;
    bool circle = true;  // a fisheye row's circle
  } cases[] = {
      {"picture added", [&](auto& p) { p.SetImage("d", d, 10); }, F, F, F, F, T, F, F, F},
      {"picture removed", [](auto& p) { p.RemoveImage(p.GetImageId(1)); }, F, F, F, F, T, F, F, F},
      {"reordered", [](auto& p) { p.ReorderImages({p.GetImageId(2)}); }, F, F, F, F, T, F, F, F},
      {"reordered as it was", [](auto& p) { p.ReorderImages({}); }, F, F, F, F, T, F, F, F},
      {"quarter turn", [](auto& p) { p.RotateQuarterTurn(); }, F, F, F, F, T, F, F, F},
      {"mirror", [](auto& p) { p.ToggleFlipHorizontal(); }, F, F, F, F, T, F, F, F},
      {"partial loop", [](auto& p) { p.SetFullPanorama(false); }, F, F, F, F, T, F, F, F},
      {"matches cleared", [](auto& p) { p.ClearMatches(); }, F, F, F, F, T, F, F},
      {"lens field of view", [](auto& p) { p.SetLensHFOV(70); }, T, T, T, F, T, F, F},
      {"lens field of view cleared", [](auto& p) { p.ClearLensHFOV(); }, T, T, F, F, T, F, F},
      {"forced lens", [](auto& p) { p.SetForceLens(true, p.GetLensValue()); }, T, F, T, F, F, F, F},
      {"lens value", [](auto& p) { p.SetForceLens(p.GetForceLens(), 24); }, T, T, T, F, F, F, F},
      {"find roll", [](auto& p) { p.SetFindRoll(!p.GetFindRoll()); }, T, T, T, F, F, F, F},
      {"find pitch", [](auto& p) { p.SetFindPitch(!p.GetFindPitch()); }, T, T, T, F, F, F, F},
      {"fine tuning", [](auto& p) { p.SetApplyFineTuning(!p.GetApplyFineTuning()); }, T, T, T, T, T, F, F},
      {"orientations cleared", [](auto& p) { p.ClearImageParameters(); }, T, T, T, T, T, F, F},
      // Nothing changes:
      {"same loop", [](auto& p) { p.SetFullPanorama(true); }, T, T, T, T, T, T, T},
      {"same lens", [](auto& p) { p.SetForceLens(p.GetForceLens(), p.GetLensValue()); }, T, T, T, T, T, T, T},
      {"same find roll", [](auto& p) { p.SetFindRoll(p.GetFindRoll()); }, T, T, T, T, T, T, T},
      {"same fine tuning", [](auto& p) { p.SetApplyFineTuning(p.GetApplyFineTuning()); }, T, T, T, T, T, T, T},
      {"colour", [](auto& p) { p.SetColorParameter(1, ColorContrast, 0.9); }, T, T, T, T, T, T, T},
      {"unknown id removed", [](auto& p) { p.RemoveImage(-5); }, T, T, T, T, T, T, T},
      {"unreadable picture", [&](auto& p) { p.SetImage("x", Missing(), 0); }, T, T, T, T, T, T, T},
      {"misfit picture", [&](auto& p) { p.SetImage("x", wider, 0); }, T, T, T, T, T, T, T},
  };
  for (const auto& c : cases) {
    // Both kinds are prepared fresh for every case. They are walked through base pointers, so one
    // generic lambda drives either kind.
    SigmaORStitchingProject sigma(false);
    StandardORStitchingProject standard;
    for (ORStitchingProject* project : std::initializer_list<ORStitchingProject*>{&sigma, &standard}) {
      Prepare(*project);
      // The full prepared state is asserted first, so any loss seen afterwards comes from the
      // operation alone.
      ASSERT_EQ(Look(*project), (Found{T, T, T, T, rtest::kResultKept})) << c.what;
      c.op(*project);
      const bool isSigma = project == &sigma;
      // The lens column is ANDed with the ordinary row's matches. For "forced lens", the fisheye
      // project keeps matches and lens but loses its loop yaw. The ordinary project loses its
      // matches and, with them, its lens, while its loop yaw stays.
      const Found expected{isSigma ? c.matchesSigma : c.matchesStandard,
                           c.lens && (isSigma || c.matchesStandard), isSigma ? c.loopSigma : c.loopStandard,
                           c.orientations,
                           c.result ? rtest::kResultKept : rtest::kResultGone};
      EXPECT_EQ(Look(*project), expected) << c.what << (isSigma ? " (fisheye)" : " (ordinary lens)");
    }
    // Only the fisheye project has a circle to check.
    EXPECT_EQ(sigma.HasCircle(), c.circle) << c.what;
  }
}

// An ordinary row's run matches the pictures with the lens the project
// holds, and may take that lens for the one measured on them: a setting of
// the search changed after a run leaves the row the lens its matches were
// made with, or none, never one the last search found. A forced lens that
// comes, goes or changes is a lens to match with again.
TEST_F(Cascade, ASearchSettingLeavesAnOrdinaryRowTheLensOfItsMatches) {
  // ByTheRun sets lens 58 before the matches, as a run would. ByHand sets matches and marks them
  // as the user's with no lens first. NotYet sets lens 58 but no matches, orientations or result.
  enum class Matched { ByTheRun, ByHand, NotYet };
  using Op = std::function<void(StandardORStitchingProject&)>;
  // 0 stands for no lens because lens is preset to kNone before GetLensHFOV is called, and the
  // expectations read 0 where no lens is left.
  constexpr double kNone = 0, kMatchedWith = 58, kSearched = 60;
  const Op forceLens = [](auto& p) { p.SetForceLens(true, 31); };
  const Op findPitch = [](auto& p) { p.SetFindPitch(true); };
  const struct {
    const char* what;
    Matched matched;
    bool forcedBefore;
    Op op;
    bool matches;
    double lens;
  } cases[] = {
      {"lens forced", Matched::ByTheRun, false, forceLens, false, kNone},
      {"another lens forced", Matched::ByTheRun, true, [](auto& p) { p.SetForceLens(true, 33); }, false, kNone},
      {"lens no longer forced", Matched::ByTheRun, true, [](auto& p) { p.SetForceLens(false, 31); }, false, kNone},
      {"unforced lens value", Matched::ByTheRun, false, [](auto& p) { p.SetForceLens(false, 24); }, true,
       kMatchedWith},
      {"find roll", Matched::ByTheRun, false, [](auto& p) { p.SetFindRoll(false); }, true, kMatchedWith},
      {"find pitch", Matched::ByTheRun, false, findPitch, true, kMatchedWith},
      {"fine tuning", Matched::ByTheRun, false, [](auto& p) { p.SetApplyFineTuning(false); }, true, kMatchedWith},
      {"find pitch, lens forced", Matched::ByTheRun, true, findPitch, true, kMatchedWith},
      // Control points are the user's, and come without a lens.
      {"lens forced, control points", Matched::ByHand, false, forceLens, true, kNone},
      {"find pitch, control points", Matched::ByHand, false, findPitch, true, kNone},
      // A run stopped after its lens, before its matches.
      {"lens forced, no matches", Matched::NotYet, false, forceLens, false, kNone},
      {"find pitch, no matches", Matched::NotYet, false, findPitch, false, kNone},
  };
  const MatchPoint points[3] = {{1, 1}, {2, 2}, {3, 3}};
  for (const auto& c : cases) {
    StandardORStitchingProject project;
    Fill(project);
    project.SetFullPanorama(true);
    // A lens forced beforehand lets later cases change it from 31 to 33 or stop forcing it.
    if (c.forcedBefore) project.SetForceLens(true, 31);
    if (c.matched == Matched::ByHand) {
      for (int n = 0; n < 3; ++n) project.SetMatches(n, points, 3, points, 3);
      project.SetMatchesPlacedByHand();
    } else {
      project.SetLensHFOV(kMatchedWith);
      // The loop runs only for ByTheRun, so a NotYet row keeps lens 58 with no matches.
      for (int n = 0; c.matched == Matched::ByTheRun && n < 3; ++n) project.SetMatches(n, points, 3, points, 3);
    }
    // A run that found its matches then settles on lens 60 and records orientations and a result.
    if (c.matched != Matched::NotYet) {
      project.SetLensHFOV(kSearched);
      for (int n = 0; n < 3; ++n) project.SetImageParameters(n, n * 120, 0, 0);
      rtest::GiveResult(project);
    }
    c.op(project);
    double lens = kNone;
    project.GetLensHFOV(&lens);
    // Every case here loses the orientations and the result. The by-hand mark survives every
    // operation in this table. Traced for "unforced lens value": the matches stay and the lens
    // falls back from 60 to the 58 they were made with.
    EXPECT_EQ(project.HasAllMatches(), c.matches) << c.what;
    EXPECT_EQ(lens, c.lens) << c.what;
    EXPECT_EQ(project.MatchesPlacedByHand(), c.matched == Matched::ByHand) << c.what;
    EXPECT_FALSE(project.HasAllImageParameters()) << c.what;
    EXPECT_EQ(rtest::ResultOf(project), rtest::kResultGone) << c.what;
  }
}

TEST_F(Cascade, NewCircleForgetsTheMatches) {
  SigmaORStitchingProject project(false);
  Prepare(project);
  project.SetCircle(7, 5, 4);
  // A new circle forgets every later stage. The circle itself is stored exactly as given, as the
  // reads below show.
  EXPECT_EQ(Look(project), (Found{false, false, false, false, rtest::kResultGone}));
  double x, y, r;
  EXPECT_TRUE(project.GetCircle(&x, &y, &r));
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 5);
  EXPECT_EQ(r, 4);
}

TEST_F(OneRow, MatchesLiveInTheOverlapsPictures) {
  SigmaORStitchingProject project(false);
  Fill(project);
  project.SetFullPanorama(true);
  const MatchPoint mine[2] = {{1, 2}, {3, 4}};
  const MatchPoint next[3] = {{5, 6}, {7, 8}, {9, 10}};
  // The closing overlap: the last picture's right list, the first one's left list.
  project.SetMatches(2, mine, 2, next, 3);
  MatchPointList a, b;
  // Overlap indices wrap modulo the picture count. Here -1 reads overlap 2, the closing one just
  // set, and the 4 below writes overlap 1.
  EXPECT_EQ(project.GetMatches(-1, &a, &b), 0);
  EXPECT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[2].x, 9);
  // Only the closing overlap is filled, so the full row is not yet matched throughout.
  EXPECT_FALSE(project.HasAllMatches());

  // The first list missing: 1, and the second record left alone.
  MatchPointList untouched = {{42, 42}};
  EXPECT_EQ(project.GetMatches(0, &a, &untouched), 1);
  EXPECT_EQ(untouched.size(), 1u);
  // The second list missing: 1 after the first was copied.
  project.SetMatches(0, next, 3, mine, 2);
  project.SetMatches(4, mine, 2, next, 1);  // overlap 1
  a.clear();
  EXPECT_EQ(project.GetMatches(0, &a, &b), 0);
  EXPECT_TRUE(project.HasAllMatches());
  // Opening the loop forgets every match, as the Cascade table's partial-loop row also expects.
  // Overlaps 0 and 1 must therefore be set again.
  project.SetFullPanorama(false);
  EXPECT_FALSE(project.HasAllMatches());
  project.SetMatches(0, next, 3, mine, 2);
  project.SetMatches(1, mine, 2, next, 1);
  // An open row of three needs only overlaps 0 and 1.
  EXPECT_TRUE(project.HasAllMatches());
  a.clear();
  EXPECT_EQ(project.GetMatches(2, &a, &b), 1);
  EXPECT_EQ(a.size(), 0u);  // picture 2 has no right list: nothing copied
}

// The control points window's pairs stay the user's until a match of the
// run's own replaces one, or the matches are forgotten with the pictures.
TEST_F(OneRow, ControlPointsStayTheUsersUntilTheMatchesChange) {
  const MatchPoint points[3] = {};
  const std::function<void(ORStitchingProject&)> changes[] = {
      [&](ORStitchingProject& p) { p.SetMatches(1, points, 3, points, 3); },
      [](ORStitchingProject& p) { p.ClearMatches(); },
      [](ORStitchingProject& p) { p.RotateQuarterTurn(); },
      [](ORStitchingProject& p) { p.SetFullPanorama(true); },
  };
  // Each change runs on a fresh project that starts as an open row. Setting the panorama full is
  // then a real change.
  for (const auto& change : changes) {
    StandardORStitchingProject project;
    Fill(project);
    EXPECT_FALSE(project.MatchesPlacedByHand());
    // Only overlaps 0 and 1 get pairs, which is all an open row of three uses.
    for (int n = 0; n < 2; ++n) project.SetMatches(n, points, 3, points, 3);
    project.SetMatchesPlacedByHand();
    // Lens, orientations and result come and go without touching the pairs.
    project.SetLensHFOV(50);
    project.SetImageParameters(0, 0, 0, 0);
    project.SetFindPitch(true);
    EXPECT_TRUE(project.MatchesPlacedByHand());
    change(project);
    EXPECT_FALSE(project.MatchesPlacedByHand());
  }
}

TEST_F(OneRow, EnoughMatchesMeansThreePointsOnEachSide) {
  const struct {
    bool full;
    int counts[6];  // right of 0, left of 1, right of 1, left of 2, right of 2, left of 0
    bool enough;
  } cases[] = {
      {false, {3, 3, 3, 3, 0, 0}, true},  {false, {3, 2, 3, 3, 0, 0}, false}, {false, {3, 3, 3, 2, 0, 0}, false},
      {true, {3, 3, 3, 3, 3, 3}, true},   {true, {3, 3, 3, 3, 2, 3}, false},  {true, {3, 3, 3, 3, 3, 0}, false},
      {false, {9, 4, 5, 3, 0, 0}, true},
  };
  const MatchPoint points[9] = {};
  for (const auto& c : cases) {
    SigmaORStitchingProject project(false);
    Fill(project);
    project.SetFullPanorama(c.full);
    // Picture n's call fills the right list of n and the left list of n + 1. Enough means at least
    // three points on both sides of every overlap in use. The 0s of an open row's closing overlap
    // are ignored. Lists of 9, 4, 5 and 3 still pass, since the two sides of an overlap need not
    // be equal.
    for (int n = 0; n < 3; ++n) project.SetMatches(n, points, c.counts[2 * n], points, c.counts[2 * n + 1]);
    EXPECT_EQ(project.HasEnoughMatches(), c.enough) << c.full << " " << c.counts[1] << c.counts[3] << c.counts[4];
  }
}

TEST_F(OneRow, ReorderFollowsTheIds) {
  const struct {
    std::vector<int> order;  // positions of the pictures a, b, c; negative: an unknown id
    const char* result;
  } cases[] = {
      {{2, 0}, "cab"}, {{2, 1, 0}, "cba"}, {{}, "abc"}, {{-1, 2}, "acb"}, {{0, 1, 2, 0}, "abc"},
      // a moved behind the place its id asks for is not searched there again
      {{1, -1, 0}, "bac"},
  };
  for (const auto& c : cases) {
    StandardORStitchingProject project;
    Fill(project);
    std::vector<int> ids;
    // 9999999 is an id no picture has.
    for (const int position : c.order) ids.push_back(position < 0 ? 9999999 : project.GetImageId(position));
    project.ReorderImages(ids);
    // The cases agree with filling slots in turn: the picture whose id names a slot is moved into
    // it if found at or after that slot, and an unknown id leaves the slot as it is. For {2, 0}, c
    // moves to slot 0, giving "cab", and a already sits in slot 1.
    EXPECT_EQ(Names(project), c.result);
  }
  StandardORStitchingProject project;
  Fill(project);
  project.RemoveImage(project.GetImageId(1));
  EXPECT_EQ(Names(project), "ac");
}

TEST_F(OneRow, FullFrameCircleFollowsThePictureSize) {
  const struct {
    int w, h;
    bool turned;
    double x, y, r;
  } cases[] = {
      {300, 200, false, 150, 100, 180.27756377319946},
      {301, 201, false, 150, 100, std::sqrt(301.0 * 301 + 201 * 201) * 0.5},
      {301, 201, true, 100, 150, std::sqrt(301.0 * 301 + 201 * 201) * 0.5},
      // The sum of squares passes 2^31.
      {50000, 2, false, 25000, 1, std::sqrt(2500000004.0) * 0.5},
  };
  // A project built with true gets its circle from the first picture. The centre is each side
  // halved and rounded down, so 301 × 201 gives (150, 100). The radius is half the diagonal: for
  // 300 × 200 it is √130000 / 2 ≈ 180.2776. A quarter turn swaps the centre's coordinates.
  for (const auto& c : cases) {
    SigmaORStitchingProject project(true);
    ASSERT_EQ(project.SetImage("p", Picture("p", rtest::Image(c.w, c.h)), 0), 0);
    if (c.turned) project.RotateQuarterTurn();
    EXPECT_TRUE(project.HasCircle());
    double x = 0, y = 0, r = 0;
    EXPECT_TRUE(project.GetCircle(&x, &y, &r));
    EXPECT_EQ(x, c.x) << c.w;
    EXPECT_EQ(y, c.y) << c.w;
    EXPECT_DOUBLE_EQ(r, c.r) << c.w;
  }
  // A project built with false has no circle until one is set. GetCircle then returns false even
  // with null pointers.
  SigmaORStitchingProject circular(false);
  EXPECT_FALSE(circular.HasCircle());
  EXPECT_FALSE(circular.GetCircle(nullptr, nullptr, nullptr));
}

TEST_F(OneRow, FocalLengthsFollowTheFilmAlongTheLongSide) {
  StandardORStitchingProject project;
  Fill(project, 1);  // 12 × 8, the aspect of 3000 × 2000
  // The film's 36 mm side lies along the picture's long side, so 50 mm gives 2·atan(18/50) ≈
  // 39.5978°.
  EXPECT_NEAR(project.FocalLengthToHFOV(50), 39.5978, 1e-4);
  EXPECT_NEAR(project.HFOVToFocalLength(project.FocalLengthToHFOV(35)), 35, 1e-9);
  double narrow = 0, wide = 0;
  // The range runs from a 70 mm lens at the narrow end to a 12 mm lens at the wide end.
  project.GetHFOVRange(&narrow, &wide);
  EXPECT_NEAR(narrow, 2 * std::atan(18.0 / 70) * 180 / M_PI, 1e-12);
  EXPECT_NEAR(wide, 2 * std::atan(18.0 / 12) * 180 / M_PI, 1e-12);
  double untouched = -1;
  // With one pointer null, nothing is written, not even to the other.
  project.GetHFOVRange(&untouched, nullptr);
  EXPECT_EQ(untouched, -1);

  project.RotateQuarterTurn();  // 8 × 12: the 24 mm side lies across
  // Turned to 8 × 12, the 24 mm side lies across, giving 2·atan(12/50) ≈ 26.9915°.
  EXPECT_NEAR(project.FocalLengthToHFOV(50), 26.9915, 1e-4);
  EXPECT_NEAR(project.HFOVToFocalLength(26.9915), 50, 1e-3);
}

TEST_F(OneRow, ColoursAreSetPerPictureModuloTheCount) {
  StandardORStitchingProject project;
  Fill(project);
  // Index -1 wraps to picture 2, which index 5 also reaches. The 1.7 is held at 1.0, while the
  // other pictures keep the default 0.5.
  project.SetColorParameter(-1, ColorSaturation, 1.7);
  EXPECT_EQ(project.GetColorParameter(2, ColorSaturation), 1.0);
  EXPECT_EQ(project.GetColorParameter(5, ColorSaturation), 1.0);
  EXPECT_EQ(project.GetColorParameter(0, ColorSaturation), 0.5);
  project.ResetColorParameters(2);
  EXPECT_EQ(project.GetColorParameter(2, ColorSaturation), 0.5);

  // An empty row takes and answers nothing.
  StandardORStitchingProject empty;
  // With no pictures the index cannot wrap to anything. Every setter is ignored, and every reader
  // gives the default, 1 or false.
  empty.SetColorParameter(3, 0, 0.1);
  empty.SetMatches(0, nullptr, 0, nullptr, 0);
  empty.SetImageParameters(0, 1, 2, 3);
  EXPECT_EQ(empty.GetColorParameter(3, 0), 0.5);
  EXPECT_EQ(empty.GetMatches(0, nullptr, nullptr), 1);
  EXPECT_FALSE(empty.GetImageParameters(0, nullptr));
  EXPECT_EQ(empty.GetWidth(), 0);
}

TEST_F(OneRow, KindsStartWithTheirLensDefaults) {
  const struct {
    int subkind;
    double lens;
  } cases[] = {{ORSubkindSigma, 170.0}, {ORSubkindStandard, 50.0}};
  for (const auto& c : cases) {
    std::unique_ptr<ORStitchingProject> project;
    if (c.subkind == ORSubkindSigma)
      project = std::make_unique<SigmaORStitchingProject>(false);
    else
      project = std::make_unique<StandardORStitchingProject>();
    EXPECT_EQ(project->GetKind(), ProjectKindOR);
    EXPECT_EQ(project->GetSubkind(), c.subkind);
    EXPECT_EQ(project->GetLensValue(), c.lens);
    EXPECT_TRUE(project->GetAutoColorCorrection());
    EXPECT_TRUE(project->GetApplyFineTuning());
    EXPECT_FALSE(project->GetForceLens());
    EXPECT_TRUE(project->GetFindRoll());
    EXPECT_FALSE(project->GetFindPitch());
    EXPECT_FALSE(project->IsFull360());
    EXPECT_FALSE(project->HasLensHFOV());
    EXPECT_FALSE(project->GetLoopClosingYaw(nullptr));
  }
}

TEST_F(OneRow, SettingsAreReadUnderTheSubkindsPrefix) {
  // The lens setting is stored in hundredths, so "1050" reads as 10.5. Each kind reads only the
  // keys under its own prefix.
  WriteSettingString(kStitcherSettingsKey, "SigmaORLastLensSelected", "1050");
  WriteSettingString(kStitcherSettingsKey, "StandardORFindPitch", "1");
  SigmaORStitchingProject sigma(true);
  StandardORStitchingProject standard;
  EXPECT_EQ(sigma.GetLensValue(), 10.5);
  EXPECT_FALSE(sigma.GetFindPitch());
  EXPECT_EQ(standard.GetLensValue(), 50.0);
  EXPECT_TRUE(standard.GetFindPitch());

  // Saving keeps whole hundredths, dropping the rest: 10.999 is written as "1099", not "1100".
  standard.SetForceLens(true, 10.999);
  standard.SaveSettings();
  EXPECT_EQ(ReadSettingString(kStitcherSettingsKey, "StandardORLastLensSelected", ""), "1099");
  EXPECT_EQ(ReadSettingString(kStitcherSettingsKey, "StandardORForceLens", ""), "1");
}

}  // namespace
