// The one-fisheye field of view: the range by lens model, typed values, the
// preview and what stays in the project.
#include "circle_shots.h"
#include "core/project/FEStitchingProject.h"
#include "frmOneFEFOVSelection.h"
#include "stitcher_fixture.h"

using namespace ryn::stitcher;
using namespace vcltest;
using namespace stitchertest;

namespace {

class FovWindowTest : public StitcherWindows {
 protected:
  OneFEStitchingProject* Project(bool converter) {
    SaveShot(MoonFisheye(0), PathOf("shot.bmp"));
    project_.reset(new OneFEStitchingProject(converter));
    EXPECT_EQ(project_->SetImage("shot", PathOf("shot.bmp"), 0), 0);
    project_->SetCircle(kShotCircle.centerX, kShotCircle.centerY, kShotCircle.radius);
    return project_.get();
  }
  // Types text into the edit and presses Enter, inside the modal window.
  static void Enter(TForm* form, const String& text) {
    auto* edit = Find<TEdit>(form, "EditFOV");
    edit->SetText(text);
    Key(edit, VK_RETURN);
  }
  std::unique_ptr<OneFEStitchingProject> project_;
};

TEST(FisheyeFovRange, ConverterLensIsNarrower) {
  EXPECT_EQ(FisheyeFovRangeFor(false).minimum, 150);
  EXPECT_EQ(FisheyeFovRangeFor(false).maximum, 200);
  EXPECT_EQ(FisheyeFovRangeFor(true).minimum, 170);
  EXPECT_EQ(FisheyeFovRangeFor(true).maximum, 185);
}

TEST_F(FovWindowTest, TypedValuesAreHeldToTheLensRange) {
  const struct {
    bool converter;
    const char* typed;
    double stored;
    int bar;
    const char* shown;
  } cases[] = {{false, "120", 150, 150, "150"}, {true, "120", 170, 170, "170"}, {false, "250", 200, 200, "200"},
               {true, "190", 185, 185, "185"},  {false, "175.555", 175.555, 175, "175.55"},
               {false, "183,07", 183.07, 183, "183.07"}, {true, " 172,5 ", 172.5, 172, "172.5"}};
  for (const auto& c : cases) {
    auto* project = Project(c.converter);
    ExpectModal("frmOneFEFOVSelection", [&](TForm* form) {
      Enter(form, c.typed);
      EXPECT_EQ(frmOneFEFOVSelection->TrackBarFOV->Position(), c.bar) << c.typed;
      EXPECT_EQ(frmOneFEFOVSelection->EditFOV->Text(), InLocale(c.shown)) << c.typed;
      Click(Find<TControl>(form, "ButtonOK"));
    });
    EXPECT_TRUE(frmOneFEFOVSelection->Execute(project)) << c.typed;
    double fov = 0;
    ASSERT_TRUE(project->GetFisheyeFOV(&fov));
    EXPECT_DOUBLE_EQ(fov, c.stored) << c.typed;
  }
}

// Text that is no number is said, naming it, and stays as typed: the bar's
// value in its place would be a field of view nobody chose. Ok does not
// take it either; the last value shown stays in the project.
TEST_F(FovWindowTest, TextThatIsNoNumberIsSaidAndStaysAsTyped) {
  auto* project = Project(false);
  std::vector<String> said(2);
  ExpectModal("frmOneFEFOVSelection", [&](TForm* form) {
    frmOneFEFOVSelection->TrackBarFOV->SetPosition(190);
    AnswerMessageBox("ButtonOK", &said[0]);
    Enter(form, "wide");
    EXPECT_EQ(frmOneFEFOVSelection->EditFOV->Text(), "wide");
    EXPECT_EQ(frmOneFEFOVSelection->TrackBarFOV->Position(), 190);
    Screenshot(form, "refused");
    AnswerMessageBox("ButtonOK", &said[1]);
    frmOneFEFOVSelection->EditFOV->SetText("185°");
    Click(Find<TControl>(form, "ButtonOK"));
    EXPECT_TRUE(form->Visible());
    EXPECT_EQ(frmOneFEFOVSelection->EditFOV->Text(), "185°");
    Click(Find<TControl>(form, "ButtonCancel"));
  });
  // Cancel answers false, but what was shown last stays in the project.
  EXPECT_FALSE(frmOneFEFOVSelection->Execute(project));
  EXPECT_EQ(said, (std::vector<String>{"Invalid FOV value: \"wide\" is not a number.",
                                       "Invalid FOV value: \"185°\" is not a number."}));
  double fov = 0;
  ASSERT_TRUE(project->GetFisheyeFOV(&fov));
  EXPECT_DOUBLE_EQ(fov, 190);
  EXPECT_EQ(frmOneFEFOVSelection->Image->Picture()->Bitmap()->Width(), 0);
}

// A value typed and not confirmed with Enter counts when Ok is pressed.
TEST_F(FovWindowTest, OkTakesAValueTypedAndNotConfirmed) {
  auto* project = Project(false);
  ExpectModal("frmOneFEFOVSelection", [&](TForm* form) {
    frmOneFEFOVSelection->EditFOV->SetText("176,5");
    Click(Find<TControl>(form, "ButtonOK"));
  });
  EXPECT_TRUE(frmOneFEFOVSelection->Execute(project));
  double fov = 0;
  ASSERT_TRUE(project->GetFisheyeFOV(&fov));
  EXPECT_DOUBLE_EQ(fov, 176.5);
}

// The preview is the front half of the shot unwrapped with the value: the
// wider the lens, the more of the front half the shot covers.
TEST_F(FovWindowTest, PreviewShowsTheFrontHalfAtTheValue) {
  auto* project = Project(false);
  int litNarrow = 0, litWide = 0;
  auto lit = [](TImage* image) {
    TBitmap* b = image->Picture()->Bitmap();
    int n = 0;
    for (int y = 0; y < b->Height(); ++y)
      for (int x = 0; x < b->Width(); ++x) n += b->ScanLine(y)[3 * x] > 20;
    return n;
  };
  ExpectModal("frmOneFEFOVSelection", [&](TForm* form) {
    auto* image = Find<TImage>(form, "Image");
    EXPECT_EQ(image->Picture()->Bitmap()->Width(), 150);
    EXPECT_EQ(image->Picture()->Bitmap()->Height(), 150);
    frmOneFEFOVSelection->TrackBarFOV->SetPosition(150);
    litNarrow = lit(image);
    frmOneFEFOVSelection->TrackBarFOV->SetPosition(200);
    litWide = lit(image);
    Screenshot(form, "wide");
    Click(Find<TControl>(form, "ButtonOK"));
  });
  EXPECT_TRUE(frmOneFEFOVSelection->Execute(project));
  EXPECT_GT(litNarrow, 150 * 150 / 2);
  EXPECT_GT(litWide, litNarrow + 150 * 20);
  double fov = 0;
  project->GetFisheyeFOV(&fov);
  EXPECT_DOUBLE_EQ(fov, 200);
}

}  // namespace
