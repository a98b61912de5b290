// The cube-face source window: the cross of faces, choosing a face, its
// colours, the focal length and Continue.
#include "frmCubicMain.h"

#include "core/project/CubicStitchingProject.h"
#include "frmStitchingProgress.h"
#include "core/stitching/StitchingThread.h"
#include "stitcher_fixture.h"

using namespace ryn::stitcher;

using namespace vcltest;
using namespace stitchertest;

namespace {
String CubicDataFile(const String& name) { return String(TESTS_DATA_DIR) + "/" + name; }
const char* const kFaces[6] = {"front", "right", "back", "left", "top", "bottom"};
}  // namespace

TEST(CubeLayout, FacesFormACrossCentredInTheClient) {
  const auto boxes = CubeFaceBoxes(800, 500);
  // b = 153, x0 = 79, y0 = 10; the middle row at y0 + b + 10.
  const struct {
    int face, left, top;
  } cases[] = {{3, 79, 173}, {0, 242, 173}, {1, 405, 173}, {2, 568, 173}, {4, 242, 10}, {5, 242, 336}};
  for (const auto& c : cases) {
    EXPECT_EQ(boxes[c.face].Left, c.left) << kFaces[c.face];
    EXPECT_EQ(boxes[c.face].Top, c.top) << kFaces[c.face];
    EXPECT_EQ(boxes[c.face].Width(), 153);
    EXPECT_EQ(boxes[c.face].Height(), 153);
  }
  // A wide client is limited by its width.
  EXPECT_EQ(CubeFaceBoxes(450, 900)[0].Width(), 100);
}

TEST(CubeLayout, FocalLengthIsRoundedAndLimitedAndNeedsANumber) {
  const struct {
    const char* text;
    std::optional<double> result;
  } cases[] = {{"25", 18},          {"9.999", 10},      {"12.345", 12.35}, {"12,345", 12.35},
               {"12.344", 12.34},   {"5", 10},          {"abc", std::nullopt}, {"", std::nullopt},
               {"12mm", std::nullopt}};
  for (const auto& c : cases) {
    const std::optional<double> typed = TypedFocalLength(c.text);
    ASSERT_EQ(typed.has_value(), c.result.has_value()) << c.text;
    if (typed) {
      EXPECT_DOUBLE_EQ(*typed, *c.result) << c.text;
    }
  }
}

class CubicWindowTest : public StitcherWindows {
 protected:
  CubicStitchingProject* OpenWithFaces(int count) {
    auto* project = new CubicStitchingProject();
    for (int i = 0; i < count; ++i) {
      const String file = CubicDataFile(String("field_cube_") + kFaces[i] + ".jpg");
      EXPECT_EQ(project->SetImage(file, file, i), 0);
    }
    frmCubicMain->Execute(project);
    return project;
  }
};

TEST_F(CubicWindowTest, ShowsTheFacesWithNoneCurrent) {
  auto* project = OpenWithFaces(6);
  project->SetFocalLength(12.5);
  frmCubicMain->Execute(project);
  EXPECT_EQ(frmCubicMain->EditLens->Text(), InLocale("12.5"));
  EXPECT_EQ(frmCubicMain->CurrentFace(), -1);
  EXPECT_EQ(frmCubicMain->ButtonChangeImage->State(), BSDisabled);
  EXPECT_FALSE(frmCubicMain->Sliders[0]->Enabled());
  for (int i = 0; i < 6; ++i) {
    auto* bitmap = frmCubicMain->Images[i]->Picture()->Bitmap();
    EXPECT_EQ(bitmap->Width(), frmCubicMain->Images[i]->Width()) << kFaces[i];
    EXPECT_EQ(bitmap->Height(), bitmap->Width()) << kFaces[i];
  }
  Screenshot(frmCubicMain, "faces");
}

TEST_F(CubicWindowTest, ClickingANameLabelMakesItsFaceCurrent) {
  auto* project = OpenWithFaces(6);
  project->SetColorParameter(4, 1, 0.7);
  Click(frmCubicMain->Names[4]);
  EXPECT_EQ(frmCubicMain->CurrentFace(), 4);
  EXPECT_EQ(frmCubicMain->Borders[4]->Color(), static_cast<TColor>(4233727));
  EXPECT_EQ(frmCubicMain->Borders[0]->Color(), clWhite);
  EXPECT_EQ(frmCubicMain->Sliders[0]->Position(), 70);
  EXPECT_TRUE(frmCubicMain->Sliders[0]->Enabled());
  EXPECT_EQ(frmCubicMain->ButtonChangeImage->State(), BSNormal);
  Click(frmCubicMain->Images[1]);
  EXPECT_EQ(frmCubicMain->CurrentFace(), 1);

  frmCubicMain->Sliders[2]->SetPosition(20);
  WORD key = VK_LEFT;
  frmCubicMain->Sliders[2]->OnKeyUp(frmCubicMain->Sliders[2], key, {});
  EXPECT_DOUBLE_EQ(project->GetColorParameter(1, 2), 0.2);
  Screenshot(frmCubicMain, "right-face-desaturated");
  Click(frmCubicMain->ButtonReset);
  EXPECT_DOUBLE_EQ(project->GetColorParameter(1, 2), 0.5);
}

TEST_F(CubicWindowTest, ASliderShowsTheSamePositionWhenItsFaceIsChosenAgain) {
  OpenWithFaces(6);
  // 29 and 58 hundredths are a little less than that in binary.
  for (int position : {0, 29, 57, 58, 100}) {
    SCOPED_TRACE(position);
    Click(frmCubicMain->Images[1]);
    frmCubicMain->Sliders[0]->SetPosition(position);
    WORD key = VK_RIGHT;
    frmCubicMain->Sliders[0]->OnKeyUp(frmCubicMain->Sliders[0], key, {});
    Click(frmCubicMain->Images[4]);
    Click(frmCubicMain->Images[1]);
    EXPECT_EQ(frmCubicMain->Sliders[0]->Position(), position);
  }
}

// Enter in the lens field: a number with either separator is the focal
// length, limited and shown as the desktop writes it; text that is no
// number is said and stays, and the project keeps its lens.
TEST_F(CubicWindowTest, LensFieldTakesTypedFocalLengths) {
  auto* project = OpenWithFaces(6);
  const struct {
    const char* text;
    double stored;
    const char* shown;  // null: refused, the text stays
  } cases[] = {{"25", 18, "18"},        {"9.999", 10, "10"}, {"12,5", 12.5, "12.5"}, {"abc", 12.5, nullptr},
               {"14.25", 14.25, "14.25"}, {"14,5mm", 14.25, nullptr}, {"", 14.25, nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(String("typed \"") + c.text + "\"");
    String said;
    if (!c.shown) AnswerMessageBox("ButtonOK", &said);
    frmCubicMain->EditLens->SetText(c.text);
    Key(frmCubicMain->EditLens, VK_RETURN);
    EXPECT_DOUBLE_EQ(project->GetFocalLength(), c.stored);
    EXPECT_EQ(frmCubicMain->EditLens->Text(), c.shown ? InLocale(c.shown) : String(c.text));
    if (!c.shown) {
      EXPECT_EQ(said, String("Invalid lens value: \"") + c.text + "\" is not a number.");
    }
  }
}

// Continue with a lens that is no number says so and starts no run.
TEST_F(CubicWindowTest, ContinueWithALensThatIsNoNumberStartsNoRun) {
  auto* project = OpenWithFaces(6);
  int runs = 0;
  frmStitchingProgress->ThreadFactory = [&](StitchingProject*, int) -> StitchingThread* {
    ++runs;
    return nullptr;
  };
  String said;
  AnswerMessageBox("ButtonOK", &said);
  frmCubicMain->EditLens->SetText("12,5mm");
  Click(frmCubicMain->ButtonNext);
  EXPECT_EQ(runs, 0);
  EXPECT_EQ(said, "Invalid lens value: \"12,5mm\" is not a number.");
  EXPECT_EQ(frmCubicMain->EditLens->Text(), "12,5mm");
  EXPECT_EQ(frmCubicMain->Project(), project);
  EXPECT_TRUE(frmCubicMain->Visible());
}

// The run decides what missing faces give; the window does not hold it back.
TEST_F(CubicWindowTest, ContinueWithMissingFacesStillStartsTheRun) {
  auto* project = OpenWithFaces(4);
  Screenshot(frmCubicMain, "four-faces");
  std::vector<StitchingProject*> runs;
  // A run that cannot start leaves the window as it was.
  frmStitchingProgress->ThreadFactory = [&](StitchingProject* p, int) -> StitchingThread* {
    runs.push_back(p);
    return nullptr;
  };
  frmCubicMain->EditLens->SetText("25");
  Click(frmCubicMain->ButtonNext);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], project);
  // The lens typed last counts for the run.
  EXPECT_DOUBLE_EQ(project->GetFocalLength(), 18);
  EXPECT_EQ(frmCubicMain->Project(), project);
  EXPECT_TRUE(frmCubicMain->Visible());
}

// A name chosen earlier, in another folder, is not offered for a face.
TEST_F(CubicWindowTest, ChangeOpensWithoutAnEarlierFileName) {
  OpenWithFaces(6);
  frmCubicMain->OpenPictureDialog->SetFileName("/elsewhere/img_00.jpg");
  frmCubicMain->OpenPictureDialog->Files()->Add("/elsewhere/img_00.jpg");
  Click(frmCubicMain->Names[0]);
  String offered = "not asked";
  ExpectOpenDialog("", [&offered](TOpenDialog& d) { offered = d.FileName(); });
  Click(frmCubicMain->ButtonChangeImage);
  EXPECT_EQ(offered, "");
  EXPECT_EQ(frmCubicMain->OpenPictureDialog->Files()->Count(), 0);
}
