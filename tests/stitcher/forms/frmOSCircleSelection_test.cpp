// The annular circle window over a recording stand-in of the viewer library:
// the ring it finds, the strip and the viewer each change renders, the flips
// and the ways out.
#include <algorithm>
#include <string>
#include <vector>

#include "PanoViewerTable.h"
#include "circle_shots.h"
#include "core/project/OSStitchingProject.h"
#include "core/stitching/StitchingThread.h"
#include "frmCrop.h"
#include "frmHelpTip.h"
#include "frmOSCircleSelection.h"
#include "frmOSMain.h"
#include "frmStitchingProgress.h"
#include "frmStitchingSelection.h"
#include "stitcher_fixture.h"
#include "core/project/MessageTexts.h"
#include "imagefiles/FileManager.h"
#include "imagefiles/ImageProcessing.h"
#include "stitcherRyn.h"
#include "views/CircleSelector.h"

using namespace ryn::stitcher;
using namespace vcltest;
using namespace stitchertest;

namespace {

// Everything the recording viewer library saw: the call names in order, and the strip size, angles
// and first pixel row passed when a viewer was made; refuse makes creation answer null.
struct OSRecorded {
  std::vector<std::string> calls;
  bool refuse = false;
  int rows = 0, width = 0;
  float vfov = 0, pitch = 0, maximum = 0;
  std::vector<unsigned char> firstRow;
};
// Global because the table's lambdas cannot capture; SetUp resets it before every test.
OSRecorded osRec;
// Only its address is used, as the handle handed back for a made viewer.
int osFakeViewer;

// PanoViewerLibrary takes its entries by position; the unrecorded ones do nothing, and the last
// answers 1 for any handle.
const PanoViewerLibrary kOSRecording = {
    [](int, int, int rows, int width, int, float, float vfov, float pitch, float, float, float maximum, float,
       const unsigned char* pixels, int, void*, void*) -> void* {
      osRec.calls.push_back("new");
      osRec.rows = rows, osRec.width = width, osRec.vfov = vfov, osRec.pitch = pitch, osRec.maximum = maximum;
      // Copies one row of three bytes per pixel, so pixels must hold at least width * 3 bytes.
      osRec.firstRow.assign(pixels, pixels + width * 3);
      return osRec.refuse ? nullptr : &osFakeViewer;
    },
    [](void*) { osRec.calls.push_back("delete"); },
    [](void*, int) { osRec.calls.push_back("frameRate"); },
    [](void*, float) {},
    [](void*, float) {},
    [](void*, float) {},
    [](void*, float) {},
    [](void*, int b, int, int) { osRec.calls.push_back("mouseDown " + std::to_string(b)); },
    [](void*, int, int, int) { osRec.calls.push_back("mouseUp"); },
    [](void*, int, int) {},
    [](void*, int) { osRec.calls.push_back("keyDown"); },
    [](void*, int) {},
    [] { osRec.calls.push_back("clearStates"); },
    [](int, int) { osRec.calls.push_back("maxWindowSize"); },
    [](int, int) {},
    [](void*) { return 1; },
};

// The ring: outer rim at +40 degrees, falling 120 degrees to the centre.
constexpr ShotCircle kRing{212, 206, 190};

class OSCircleWindowTest : public StitcherWindows {
 protected:
  void SetUp() override {
    osRec = OSRecorded();
    // Installed before the base SetUp, so the windows built there can already reach the recording
    // library.
    SetPanoViewerLibrary(&kOSRecording);
    StitcherWindows::SetUp();
    w = frmOSCircleSelection;
    SaveShot(rtest::AnnularPicture(rtest::MoonPanorama(), 420, 420, kRing.centerX, kRing.centerY, kRing.radius, 40,
                                   120),
             PathOf("ring.bmp"));
  }
  void TearDown() override {
    StitcherWindows::TearDown();
    // Cleared only after the base TearDown has run.
    SetPanoViewerLibrary(nullptr);
  }
  // The test expects SetImage to answer 0 for the saved ring picture; optic is passed straight to
  // the project.
  OSStitchingProject* Loaded(int optic = 0) {
    auto* project = new OSStitchingProject(optic);
    EXPECT_EQ(project->SetImage("ring", PathOf("ring.bmp"), 0), 0);
    return project;
  }
  // Joins the preview bitmap's rows at three bytes per pixel, so two strips can be compared byte
  // for byte.
  std::vector<unsigned char> Strip() const {
    TBitmap* b = w->ImagePreview->Picture()->Bitmap();
    std::vector<unsigned char> bytes;
    for (int y = 0; y < b->Height(); ++y) bytes.insert(bytes.end(), b->ScanLine(y), b->ScanLine(y) + b->Width() * 3);
    return bytes;
  }
  // Counts exact matches, so "mouseDown 1" and a call for another button are told apart.
  int Count(const std::string& call) const { return static_cast<int>(std::count(osRec.calls.begin(), osRec.calls.end(), call)); }
  // Press at from, move to to (the shape's pixels at the press) and release.
  void Drag(TPoint from, TPoint to) {
    TShape* shape = w->Selector()->Shape();
    // The release spot is fixed in screen terms before the press and turned back into shape pixels
    // afterwards, so if the shape moves during the drag the release still lands where to was at
    // the start.
    const TPoint screen = shape->ClientToScreen(to);
    Press(shape, from);
    MoveTo(shape, to);
    Release(shape, shape->ScreenToClient(screen));
  }
  TfrmOSCircleSelection* w = nullptr;
};

TEST(AnnularView, AnglesFollowTheOpticAndTheFlip) {
  const AnnularOptic optic = AnnularOpticOf(1);
  EXPECT_EQ(optic.verticalFov, 135);
  EXPECT_EQ(optic.centreElevation, -22.5);
  EXPECT_EQ(AnnularOpticOf(5).centreElevation, -26.5);
  // 720 columns: two columns a degree.
  const AnnularView plain = AnnularViewOf(optic, 10, 249, 720, 270, false);
  EXPECT_DOUBLE_EQ(plain.verticalFov, 120);
  EXPECT_DOUBLE_EQ(plain.pitch, 67.5 - 22.5 - 5 - 60);
  EXPECT_EQ(plain.first, 10);
  EXPECT_EQ(plain.last, 249);
  const AnnularView flipped = AnnularViewOf(optic, 10, 249, 720, 270, true);
  EXPECT_DOUBLE_EQ(flipped.verticalFov, 120);
  EXPECT_DOUBLE_EQ(flipped.pitch, -plain.pitch);
  // Flipping mirrors the row range inside the 270 rows, so 10..249 becomes 20..259.
  EXPECT_EQ(flipped.first, 270 - 249 - 1);
  EXPECT_EQ(flipped.last, 270 - 10 - 1);
}

TEST(AnnularView, ViewerLimitsUseThePanelsShape) {
  const double kDegree = 3.14159265358979323846 / 180;
  // H turns a vertical angle into the horizontal one for a 320 by 240 panel by scaling its
  // half-angle tangent by the aspect.
  auto H = [&](double v) { return 2 * std::atan(std::tan(v / 2 * kDegree) * 320 / 240) / kDegree; };
  const PreviewFovLimits l = AnnularViewerLimits(120, 320, 240);
  EXPECT_FLOAT_EQ(l.maximum, static_cast<float>(H(110)));
  EXPECT_FLOAT_EQ(l.start, static_cast<float>(H(90)));
  EXPECT_FLOAT_EQ(l.minimum, static_cast<float>(H(5)));
  EXPECT_FLOAT_EQ(l.unit, static_cast<float>(H(1)));
  // A wide panel widens every limit; a low strip starts at its maximum.
  EXPECT_GT(AnnularViewerLimits(120, 640, 240).maximum, l.maximum);
  // For a 40 degree strip the start is held to the maximum, H(38).
  const PreviewFovLimits low = AnnularViewerLimits(40, 320, 240);
  EXPECT_FLOAT_EQ(low.start, low.maximum);
  EXPECT_FLOAT_EQ(low.maximum, static_cast<float>(H(38)));
  // Even a 3 degree strip keeps its minimum at or below its maximum.
  EXPECT_LE(AnnularViewerLimits(3, 320, 240).minimum, AnnularViewerLimits(3, 320, 240).maximum);
}

// A new project has no circle, so Execute finds one from the picture and sets the mark angle to 0.
TEST_F(OSCircleWindowTest, FreshProjectFindsTheRingAndPointsTheMarkRight) {
  auto* project = Loaded();
  w->Execute(project);
  double cx = 0, cy = 0, r = 0, angle = -1;
  ASSERT_TRUE(project->GetDonut(&cx, &cy, &r, &angle));
  // The radius must be within 1 percent and the centre within 3 pixels of the drawn ring.
  EXPECT_NEAR(r, kRing.radius, 0.01 * kRing.radius);
  EXPECT_NEAR(cx, kRing.centerX, 3);
  EXPECT_NEAR(cy, kRing.centerY, 3);
  EXPECT_EQ(angle, 0);
  EXPECT_DOUBLE_EQ(w->Selector()->GetAngle(), 0);
  // The strip at its own size, which fits the preview, and the viewer shows it.
  TBitmap* strip = w->ImagePreview->Picture()->Bitmap();
  int naturalW = 0, naturalH = 0;
  // The buffer is freed with delete[] by the unique_ptr; unwrapping at the found circle gives the
  // strip's own size, which is then fitted into the 779 by 144 preview.
  std::unique_ptr<unsigned char[]> pixels(project->GetImageRGB(0, nullptr));
  unwrap_STCRyn(0, pixels.get(), 420, 420, cx, cy, r, 0, nullptr, &naturalW, &naturalH, nullptr, nullptr, nullptr);
  int fitW = 0, fitH = 0;
  ryn::imagefiles::FitSizeInside(779, 144, naturalW, naturalH, fitW, fitH);
  EXPECT_EQ(w->ImagePreview->Width(), 779);
  EXPECT_EQ(strip->Width(), fitW) << naturalW << "x" << naturalH;
  EXPECT_EQ(strip->Height(), fitH);
  EXPECT_NE(w->Viewer(), nullptr);
  // The viewer gets the strip's width but only the rows of the view's range.
  EXPECT_EQ(osRec.width, fitW);
  EXPECT_EQ(osRec.rows, w->LastView().last - w->LastView().first + 1);
  EXPECT_LE(osRec.maximum, static_cast<float>(AnnularViewerLimits(w->LastView().verticalFov, 320, 240).maximum));
  Screenshot(w, "fresh");
}

// A circle already in the project is kept; moving it with the keys and turning the mark each
// rebuild the viewer once.
TEST_F(OSCircleWindowTest, MarkChangesOnlyTheAngleAndMovesKeepIt) {
  auto* project = Loaded();
  project->SetDonut(210, 205, 188, 30);
  w->Execute(project);
  EXPECT_NEAR(w->Selector()->GetAngle(), 30, 1);
  // Creations made by Execute itself, taken as the baseline for the edits below.
  const int news = Count("new");

  // Ctrl+Right moves the centre right and keeps the angle; the rebuild makes one new viewer and
  // deletes the old one, so deletes catch up with the earlier creations.
  Key(w->Selector()->KeyPanel(), VK_RIGHT, ssCtrl);
  double cx = 0, cy = 0, r = 0, angle = 0;
  project->GetDonut(&cx, &cy, &r, &angle);
  EXPECT_GT(cx, 210);
  EXPECT_DOUBLE_EQ(cy, w->Selector()->GetCircle().centerY);
  EXPECT_EQ(angle, 30);
  EXPECT_EQ(Count("new"), news + 1);
  EXPECT_EQ(Count("delete"), news);

  // Drag the mark's end from 30 degrees to straight down.
  const int half = w->Selector()->Shape()->Height() / 2;
  const double a = 30 * 3.14159265358979323846 / 180;
  // The press sits on the mark 70 percent of the way out at 30 degrees (screen y grows downward,
  // hence the minus), and the release straight below the centre, which is 270 degrees.
  const int along = half * 7 / 10;
  Drag({half + static_cast<int>(along * std::cos(a)), half - static_cast<int>(along * std::sin(a))},
       {half, half + along});
  double cx2 = 0, cy2 = 0, r2 = 0;
  project->GetDonut(&cx2, &cy2, &r2, &angle);
  EXPECT_NEAR(angle, 270, 1e-4);
  // Turning the mark leaves the centre and radius exactly as they were.
  EXPECT_DOUBLE_EQ(cx2, cx);
  EXPECT_DOUBLE_EQ(cy2, cy);
  EXPECT_DOUBLE_EQ(r2, r);
  EXPECT_EQ(Count("new"), news + 2);
  Screenshot(w, "turned");
}

TEST_F(OSCircleWindowTest, FlippingTwiceRestoresStripAndPitch) {
  auto* project = Loaded(2);
  w->Execute(project);
  const std::vector<unsigned char> first = Strip();
  const AnnularView view = w->LastView();
  const float pitch = osRec.pitch;

  // A vertical flip negates the pitch and mirrors the row range inside the strip's height, as
  // AnnularViewOf does.
  Click(w->ButtonInvertY);
  EXPECT_TRUE(project->GetFlipVertical());
  EXPECT_FLOAT_EQ(osRec.pitch, -pitch);
  const int h = w->ImagePreview->Picture()->Bitmap()->Height();
  EXPECT_EQ(w->LastView().first, h - view.last - 1);
  EXPECT_NE(Strip(), first);
  Screenshot(w, "flipped");
  Click(w->ButtonInvertY);
  // The second flip gives back the exact bytes of the first strip.
  EXPECT_EQ(Strip(), first);
  EXPECT_FLOAT_EQ(osRec.pitch, pitch);
  EXPECT_EQ(w->LastView().first, view.first);

  Click(w->ButtonInvertX);
  const std::vector<unsigned char> mirrored = Strip();
  const int wd = w->ImagePreview->Picture()->Bitmap()->Width();
  // The first pixel of a row is now the last one of the plain strip.
  EXPECT_TRUE(std::equal(mirrored.begin(), mirrored.begin() + 3, first.begin() + (wd - 1) * 3));
  Click(w->ButtonInvertX);
  EXPECT_EQ(Strip(), first);
}

TEST_F(OSCircleWindowTest, WithoutAViewerTheStripStillShowsAndContinueStillRuns) {
  // Viewer creation answers null: the strip must still be drawn, clicks on the panel pass nothing
  // on, and Next still starts a run.
  osRec.refuse = true;
  auto* project = Loaded();
  w->Execute(project);
  EXPECT_EQ(w->Viewer(), nullptr);
  EXPECT_GT(w->ImagePreview->Picture()->Bitmap()->Width(), 0);
  // No viewer: the panel hears nothing and passes nothing on.
  Click(w->PanelViewer);
  EXPECT_EQ(Count("mouseDown 1"), 0);
  std::vector<StitchingProject*> runs;
  // The factory records the project and answers null, so no run starts and the window keeps its
  // project.
  frmStitchingProgress->ThreadFactory = [&](StitchingProject* p, int) -> StitchingThread* {
    runs.push_back(p);
    return nullptr;
  };
  Click(w->ButtonNext);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0], project);
  EXPECT_EQ(w->Project(), project);
  Screenshot(w, "no-viewer");
}

TEST_F(OSCircleWindowTest, ViewerHearsTheLeftButtonAndTheKeys) {
  w->Execute(Loaded());
  Click(w->PanelViewer, {40, 40});
  Click(w->PanelViewer, {40, 40}, mbRight);
  Key(w->PanelViewer, VK_LEFT);
  // The right click adds no "mouseDown 1" and no second "mouseUp".
  EXPECT_EQ(Count("mouseDown 1"), 1);
  EXPECT_EQ(Count("mouseUp"), 1);
  EXPECT_EQ(Count("keyDown"), 1);
}

TEST_F(OSCircleWindowTest, ClosingAsksAndLetsTheViewerGo) {
  auto* project = Loaded();
  w->Execute(project);
  // No keeps the window, its project and its viewer.
  AnswerMessageBox("ButtonNo");
  Click(w->ButtonCancel);
  EXPECT_TRUE(w->Visible());
  EXPECT_EQ(w->Project(), project);
  EXPECT_NE(w->Viewer(), nullptr);

  // Cleared so that only the close's calls remain: delete the viewer, clear the states, then set
  // the maximum window size.
  osRec.calls.clear();
  AnswerMessageBox("ButtonYes");
  Click(w->Frame()->ButtonClose());
  EXPECT_FALSE(w->Visible());
  EXPECT_EQ(w->Project(), nullptr);
  EXPECT_EQ(w->Viewer(), nullptr);
  EXPECT_EQ(w->Selector(), nullptr);
  // Yes drops the project, viewer and selector and shows the selection window again.
  EXPECT_EQ(osRec.calls, (std::vector<std::string>{"delete", "clearStates", "maxWindowSize"}));
  EXPECT_TRUE(frmStitchingSelection->Visible());
}

// ---- the annular source window, reached by going back from here ----------

// A run that makes a panorama without the libraries.
class AnnularRun : public StitchingThread {
 public:
  explicit AnnularRun(int steps) : StitchingThread(steps) {}

 protected:
  // Skips every stitching stage and just allocates a 120 by 40 result with a 360 by 120 degree
  // field.
  void RunStages() override {
    AllocateResult(120, 40);
    resultHFOV_ = 360;
    resultVFOV_ = 120;
  }
};

// Memory that runs out while the window opens: the window holds the project
// by then, so it says so in the program's words and shows with what it has,
// and Back still leads on with the project.
TEST_F(OSCircleWindowTest, PicturesRefusedTheirMemoryAreSaidAndTheWindowShowsHoldingTheProject) {
  auto* project = Loaded();
  String said;
  AnswerMessageBox("ButtonOK", &said);
  {
    // Picture memory is refused only inside this block; Execute must not throw, and at least one
    // picture must have been refused.
    RefusedPictures refused(64 * 1024);
    EXPECT_NO_THROW(w->Execute(project));
    EXPECT_GT(refused.Refused(), 0);
  }
  // The message box must show the program's own text for that message number.
  EXPECT_EQ(said, ryn::stitcher::LoadMessageText(50590));
  EXPECT_TRUE(w->Visible());
  EXPECT_EQ(w->Project(), project);
  Screenshot(w, "pictures-refused");
  // Called directly rather than through Click.
  w->ButtonBackClick(w->ButtonBack);
  EXPECT_TRUE(frmOSMain->Visible());
  EXPECT_EQ(frmOSMain->Project(), project);
}

TEST_F(OSCircleWindowTest, BackOpensTheAnnularWindowWithTheProject) {
  auto* project = Loaded();
  w->Execute(project);
  osRec.calls.clear();
  w->ButtonBackClick(w->ButtonBack);
  EXPECT_FALSE(w->Visible());
  EXPECT_EQ(w->Project(), nullptr);
  EXPECT_EQ(w->Viewer(), nullptr);
  // Back deletes the viewer exactly once and hands the project on to the annular window, which
  // shows its picture.
  EXPECT_EQ(Count("delete"), 1);
  EXPECT_TRUE(frmOSMain->Visible());
  EXPECT_EQ(frmOSMain->Project(), project);
  EXPECT_TRUE(frmOSMain->View(0).HasPicture());
  Screenshot(frmOSMain, "back-from-the-circle");
}

TEST_F(OSCircleWindowTest, TheAnnularWindowsContinueRunsAndHandsTheProjectOn) {
  auto* project = Loaded();
  frmOSMain->Execute(project);
  std::vector<int> steps;
  // A run that does not start leaves the window as it was.
  frmStitchingProgress->ThreadFactory = [&](StitchingProject* p, int s) -> StitchingThread* {
    EXPECT_EQ(p, project);
    steps.push_back(s);
    return nullptr;
  };
  // With the factory answering null, the annular window stays open with its project.
  Click(frmOSMain->ButtonNext);
  EXPECT_TRUE(frmOSMain->Visible());
  EXPECT_EQ(frmOSMain->Project(), project);

  frmStitchingProgress->ThreadFactory = [&](StitchingProject*, int s) -> StitchingThread* {
    steps.push_back(s);
    return new AnnularRun(s);
  };
  // The modal progress window is answered at once and does nothing.
  ExpectModal("frmStitchingProgress", [](TForm*) {});
  Click(frmOSMain->ButtonNext);
  // Both runs are asked for 3 steps; after the second the project moves to the crop window with
  // the 120 pixel wide result.
  EXPECT_EQ(steps, (std::vector<int>{3, 3})) << "the circles and the panorama";
  EXPECT_FALSE(frmOSMain->Visible());
  EXPECT_EQ(frmOSMain->Project(), nullptr);
  EXPECT_FALSE(frmOSMain->View(0).HasPicture());
  EXPECT_EQ(frmCrop->Project(), project);
  EXPECT_EQ(frmCrop->Result().Width(), 120);
}

TEST_F(OSCircleWindowTest, ClosingTheAnnularWindowAsksAndYesEndsTheStitching) {
  // The optics window shows again: its welcome tip is switched off here.
  ryn::imagefiles::FileManager().WriteRegistryString(TipSettingsKey(), "0", "FALSE");
  auto* project = Loaded();
  frmOSMain->Execute(project);
  String asked;
  AnswerMessageBox("ButtonNo", &asked);
  Click(frmOSMain->ButtonCancel);
  // Cancel asks this question, and No keeps the window, the project and its picture.
  EXPECT_EQ(asked, "Cancel stitching?");
  EXPECT_TRUE(frmOSMain->Visible());
  EXPECT_EQ(frmOSMain->Project(), project);
  EXPECT_TRUE(frmOSMain->View(0).HasPicture());

  AnswerMessageBox("ButtonYes");
  Click(frmOSMain->Frame()->ButtonClose());
  EXPECT_FALSE(frmOSMain->Visible());
  EXPECT_EQ(frmOSMain->Project(), nullptr);
  EXPECT_FALSE(frmOSMain->View(0).HasPicture());
  EXPECT_TRUE(frmStitchingSelection->Visible());
}

}  // namespace

namespace {

// With the real viewer library, as users see it.
TEST_F(StitcherWindows, AnnularCircleWindowShowsTheRealViewer) {
  // This fixture installs no recording library, so the window makes a real viewer; Pump(200) runs
  // before the screenshot is taken.
  SaveShot(rtest::AnnularPicture(rtest::MoonPanorama(), 420, 420, kRing.centerX, kRing.centerY, kRing.radius, 40, 120),
           PathOf("ring.bmp"));
  auto* project = new OSStitchingProject(0);
  ASSERT_EQ(project->SetImage("ring", PathOf("ring.bmp"), 0), 0);
  frmOSCircleSelection->Execute(project);
  EXPECT_NE(frmOSCircleSelection->Viewer(), nullptr);
  Pump(200);
  Screenshot(frmOSCircleSelection, "real-viewer");
}

}  // namespace
