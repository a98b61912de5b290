/*
 * Tests cube-face projects and single-picture annular projects through their public calls, using
 * the ProjectTest fixture to write picture files, give a missing path and supply a temporary
 * folder. Most tests build a fresh project, load pictures with SetImage, call GiveResult so a
 * stitched result is held, make one change, and then read ResultOf to see whether that change kept
 * or dropped the result. Other tests check which held state (faces, ring, mirrors, colours)
 * survives a new picture. Focal length is checked as it round-trips through the settings store in
 * hundredths. A last test checks that each project kind removes its numbered working folder when
 * it is deleted.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "core/project/CubicStitchingProject.h"
#include "core/project/FEStitchingProject.h"
#include "core/project/ORStitchingProject.h"
#include "core/project/OSStitchingProject.h"
#include "core/project/Settings.h"
#include "support/case_names.h"
#include "support/project_fixture.h"

using namespace ryn::stitcher;

namespace {

using rtest::Bytes;

// Face(i) is a square noise image whose seed 300 + i gives each face different pixels, 8x8 unless
// another size is asked for.
class Cube : public rtest::ProjectTest {
 protected:
  rtest::Image Face(int i, int size = 8) const { return rtest::noiseImage(size, size, 300 + i); }
};

// Return codes as the table expects them: 2 for a face index outside the ones accepted (6 and -1)
// or an unreadable file, 1 for a picture that is not square or does not match the faces already
// held, and 0 otherwise. A face of another size is accepted when no other face is held.
TEST_F(Cube, SetImageTakesSquareFacesOfOneSize) {
  const std::string face = Picture("face", Face(0));
  const std::string flat = Picture("flat", rtest::noiseImage(8, 7, 1));
  const std::string larger = Picture("larger", Face(1, 9));
  const struct {
    const char* what;
    bool others;  // faces 1 and 2 held before
    int face;
    std::string file;
    int result;
  } cases[] = {
      {"face 6", true, 6, face, 2},           {"face -1", true, -1, face, 2},
      {"unreadable", true, 0, Missing(), 2},  {"fitting", true, 0, face, 0},
      {"not square, first", false, 0, flat, 1}, {"not square", true, 0, flat, 1},
      {"another size", true, 0, larger, 1},   {"another size, alone", false, 0, larger, 0},
      {"replacing a held face", true, 1, face, 0},
  };
  for (const auto& c : cases) {
    CubicStitchingProject project;
    if (c.others) {
      // Faces 1 and 2 go in first at 8x8, so the picture under test must match their size.
      for (const int i : {1, 2}) ASSERT_EQ(project.SetImage("f", Picture(rtest::Numbered("f", i), Face(i)), i), 0);
    }
    // The result is given before the call under test, so ResultOf afterwards shows whether
    // SetImage dropped it; every row expects it kept, accepted faces included.
    rtest::GiveResult(project);
    EXPECT_EQ(project.SetImage("n", c.file, c.face), c.result) << c.what;
    // Worked counts: "fitting" adds face 0 to the two held, giving 3; "replacing a held face"
    // rewrites face 1, so the count stays 2; "another size, alone" gives 0 + 1 = 1.
    EXPECT_EQ(project.GetImageCount(), (c.others ? 2 : 0) + (c.result == 0 && c.face == 0)) << c.what;
    // New faces forget nothing.
    EXPECT_EQ(rtest::ResultOf(project), rtest::kResultKept) << c.what;
  }
}

TEST_F(Cube, FacesComeAsReadOrCorrected) {
  CubicStitchingProject project;
  // With no face loaded the width reads 0; it becomes 8 once faces 3 and 5 are in.
  EXPECT_EQ(project.GetWidth(), 0);
  for (const int i : {3, 5}) ASSERT_EQ(project.SetImage("f", Picture(rtest::Numbered("f", i), Face(i)), i), 0);
  EXPECT_EQ(project.GetWidth(), 8);
  EXPECT_EQ(project.GetHeight(), 8);
  EXPECT_EQ(project.GetSourceWidth(), 8);
  EXPECT_EQ(rtest::ImageOf(project, 5), Face(5).pixels);
  unsigned char buffer[1] = {4};
  // Face 0 is in range but empty, so it returns null like 6 and -1, and the buffer's marker byte 4
  // must stay unwritten.
  for (const int face : {6, -1, 0}) EXPECT_EQ(project.GetImageRGB(face, buffer), nullptr) << face;
  EXPECT_EQ(buffer[0], 4);

  rtest::GiveResult(project);
  project.SetColorParameter(3, ColorSaturation, 0.3);
  project.SetColorParameter(3, ColorGamma, 0.45);
  EXPECT_EQ(rtest::ResultOf(project), rtest::kResultGone);
  // Only gamma and saturation were changed; the two 0.5 values are the parameters left at their
  // neutral reading.
  EXPECT_EQ(rtest::ImageOf(project, 3), rtest::Adjusted(Face(3).pixels, 8, 8, 0.5, 0.5, 0.45, 0.3));
  EXPECT_EQ(project.GetColorParameter(3, ColorGamma), 0.45);
  // An empty face and an out-of-range face both read the neutral 0.5.
  EXPECT_EQ(project.GetColorParameter(0, ColorGamma), 0.5);
  EXPECT_EQ(project.GetColorParameter(6, ColorGamma), 0.5);

  // Colours of an empty face are not kept, yet the result still goes.
  rtest::GiveResult(project);
  project.SetColorParameter(0, ColorGamma, 0.1);
  EXPECT_EQ(project.GetColorParameter(0, ColorGamma), 0.5);
  EXPECT_EQ(rtest::ResultOf(project), rtest::kResultGone);

  rtest::GiveResult(project);
  // Unlike a colour change, a new focal length keeps the stored result.
  project.SetFocalLength(10);
  EXPECT_EQ(rtest::ResultOf(project), rtest::kResultKept);
  // Pixels are still served after ReleasePixels, so a caller may release them at any time.
  project.ReleasePixels();
  EXPECT_EQ(rtest::ImageOf(project, 5), Face(5).pixels);
}

// CubicLastLensUsed holds the focal length as a whole number of hundredths. Any stored text that
// is not such a number ("abc", empty, absent, or "10.5" with a point) loads as 18.0. Saving drops
// the fraction of a hundredth rather than rounding, so 10.999 gives "1099".
TEST_F(Cube, FocalLengthIsStoredInHundredths) {
  const struct {
    const char* stored;  // null: nothing stored
    double loaded;
  } loads[] = {{"1050", 10.5}, {"1800", 18.0}, {"2400", 24.0}, {"abc", 18.0}, {"", 18.0}, {nullptr, 18.0},
               {"10.5", 18.0}};
  for (const auto& c : loads) {
    // Each row gets its own empty folder through the environment variable, so a load sees only
    // what that row wrote.
    rtest::TempFolder fresh;
    rtest::ScopedEnv env(ryn::settings::kFolderVariable, fresh.path());
    if (c.stored) WriteSettingString(kStitcherSettingsKey, "CubicLastLensUsed", c.stored);
    EXPECT_DOUBLE_EQ(CubicStitchingProject().GetFocalLength(), c.loaded) << (c.stored ? c.stored : "(none)");
  }
  const struct {
    double focal;
    const char* saved;
  } saves[] = {{10.5, "1050"}, {10.999, "1099"}, {18.0, "1800"}, {8.25, "825"}};
  for (const auto& c : saves) {
    CubicStitchingProject project;
    project.SetFocalLength(c.focal);
    project.SaveSettings();
    EXPECT_EQ(ReadSettingString(kStitcherSettingsKey, "CubicLastLensUsed", ""), c.saved) << c.focal;
    // The one-row names stay untouched.
    EXPECT_EQ(ReadSettingString(kStitcherSettingsKey, "LastLensSelected", "none"), "none");
  }
}

TEST_F(Cube, SquareFacesTakeTheFilmsLongSide) {
  CubicStitchingProject project;
  ASSERT_EQ(project.SetImage("f", Picture("f", Face(0)), 0), 0);
  // 18 is half of the long side named in the test; at f = 18 the angle is 2 * atan(1) = 90
  // degrees, as the next line checks exactly.
  for (const double f : {10.0, 18.0, 35.0})
    EXPECT_DOUBLE_EQ(project.FocalLengthToHFOV(f), 2 * std::atan(18 / f) * 180 / M_PI) << f;
  EXPECT_DOUBLE_EQ(project.FocalLengthToHFOV(18), 90.0);
}

class Annular : public rtest::ProjectTest {
 protected:
  // Both pictures are non-square and of different sizes, so a source-size check shows which one is
  // held.
  const rtest::Image img = rtest::noiseImage(9, 7, 400);
  const rtest::Image other = rtest::noiseImage(5, 4, 401);
};

TEST_F(Annular, AnUnreadablePictureKeepsThePreviousOne) {
  OSStitchingProject project(3);
  EXPECT_EQ(project.GetOpticType(), 3);
  EXPECT_EQ(project.GetImageCount(), 0);
  // Load fails while no picture is held.
  EXPECT_FALSE(project.Load());
  EXPECT_EQ(project.GetPixels(), nullptr);
  EXPECT_EQ(project.GetWidth(), 0);

  ASSERT_EQ(project.SetImage("ring", Picture("ring", img), 0), 0);
  project.SetDonut(4, 3, 3, 0);
  rtest::GiveResult(project);
  // An unreadable file returns 2 and leaves the picture, its ring and the stored result exactly as
  // before.
  EXPECT_EQ(project.SetImage("gone", Missing(), 0), 2);
  EXPECT_EQ(project.GetImageCount(), 1);
  EXPECT_EQ(project.GetWidth(), 9);
  EXPECT_EQ(Bytes(project.GetPixels(), project.GetPixels() + img.pixels.size()), img.pixels);
  EXPECT_TRUE(project.HasDonut());
  EXPECT_EQ(rtest::ResultOf(project), rtest::kResultKept);
}

TEST_F(Annular, ANewPictureForgetsRingMirrorsAndResult) {
  OSStitchingProject project(0);
  ASSERT_EQ(project.SetImage("ring", Picture("ring", img), 0), 0);
  project.SetDonut(4, 3, 3, 12);
  project.ToggleFlipHorizontal();
  project.ToggleFlipVertical();
  rtest::GiveResult(project);
  // Index 7 is accepted here, and ImageOf with index 3 returns the one picture, so this kind does
  // not use the index to pick a slot.
  ASSERT_EQ(project.SetImage("other", Picture("other", other), 7), 0);
  EXPECT_FALSE(project.HasDonut());
  EXPECT_FALSE(project.GetFlipHorizontal());
  EXPECT_FALSE(project.GetFlipVertical());
  EXPECT_EQ(rtest::ResultOf(project), rtest::kResultGone);
  EXPECT_EQ(project.GetSourceWidth(), 5);
  EXPECT_EQ(project.GetSourceHeight(), 4);
  EXPECT_EQ(rtest::ImageOf(project, 3), other.pixels);
}

TEST_F(Annular, RingForgetsTheResultButMirrorsAndColoursDoNot) {
  OSStitchingProject project(5);
  ASSERT_EQ(project.SetImage("ring", Picture("ring", img), 0), 0);
  rtest::GiveResult(project);
  project.ToggleFlipHorizontal();
  project.ToggleFlipVertical();
  // Brightness is clamped to 1.0, and the image below is not mirrored even though both flips were
  // toggled.
  project.SetColorParameter(ColorBrightness, 1.4);
  EXPECT_EQ(rtest::ResultOf(project), rtest::kResultKept);
  EXPECT_TRUE(project.GetFlipHorizontal());
  EXPECT_EQ(project.GetColorParameter(ColorBrightness), 1.0);
  EXPECT_EQ(rtest::ImageOf(project, 0), rtest::Adjusted(img.pixels, 9, 7, 0.5, 1.0, 0.5, 0.5));

  project.SetDonut(4.5, 3.5, 3, 0);
  EXPECT_EQ(rtest::ResultOf(project), rtest::kResultGone);
  double x, y, r, a = -1;
  // Values come back in the order they were set, and null pointers are allowed for any of them.
  EXPECT_TRUE(project.GetDonut(&x, &y, &r, &a));
  EXPECT_EQ(x, 4.5);
  EXPECT_EQ(r, 3);
  EXPECT_EQ(a, 0);
  EXPECT_TRUE(project.GetDonut(nullptr, nullptr, nullptr, nullptr));

  project.ReleasePixels();
  EXPECT_TRUE(project.Load());
  // Parameter index 9 reads the neutral 0.5.
  EXPECT_EQ(project.GetColorParameter(9), 0.5);
}

TEST_F(Annular, HasNoLensSettings) {
  OSStitchingProject project(2);
  // The annular kind writes no settings for a forced lens, so no settings folder appears under the
  // temporary folder.
  project.SetForceLens(true, 3.0);
  project.SaveSettings();
  project.LoadSettings();
  EXPECT_TRUE(project.IsFull360());
  EXPECT_FALSE(std::filesystem::exists(temp / "settings"));
}

// Every kind the wizard makes goes with its working folder.
TEST_F(Cube, EveryKindIsDeletedWithItsWorkingFolder) {
  // Each project stores a 1x1 result and loads it back, so each has its own working folder.
  // LoadResult allocates the buffer, which the caller frees with delete[].
  const std::string picture = Picture("p", Face(0));
  std::vector<StitchingProject*> projects = {
      new OSStitchingProject(0),         new SigmaORStitchingProject(true),    new StandardORStitchingProject(),
      new OneFEStitchingProject(true),   new TwoFEStitchingProject(),          new ThreeFEStitchingProject(false),
      new CubicStitchingProject(),
  };
  for (StitchingProject* project : projects) {
    ASSERT_EQ(project->SetImage("p", picture, 0), 0) << project->GetKind();
    const unsigned char pixels[3] = {1, 2, 3};
    project->StoreResult(pixels, 1, 1, 360, 180, 0);
    unsigned char* buffer = nullptr;
    int w, h;
    double a, b, c;
    ASSERT_TRUE(project->LoadResult(buffer, w, h, a, b, c));
    delete[] buffer;
  }
  // Only folders whose names are all digits are counted, so the picture files and any other
  // folders in the temporary tree do not count.
  const auto folders = [&] {
    size_t n = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(temp.path()))
      n += entry.is_directory() && entry.path().filename().string().find_first_not_of("0123456789") == std::string::npos;
    return n;
  };
  EXPECT_EQ(folders(), projects.size());
  for (StitchingProject* project : projects) DeleteStitchingProject(project);
  EXPECT_EQ(folders(), 0u);
  // A null project is accepted.
  DeleteStitchingProject(nullptr);
}

}  // namespace
