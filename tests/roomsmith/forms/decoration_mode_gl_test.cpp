// Decoration mode in the main window on an X display: entering it from
// sketch mode rebuilds the plan and draws it in the work area's OpenGL view,
// leaving it gives the view back.
#include "DecorationFixture.h"
#include "FramePixels.h"
#include "forms/SketchController.h"
#include "forms/frmPropertiesWinDoor.h"

using namespace vcltest;
using namespace rtest;
using namespace ryn::roomsmith;

class DecorationModeGl : public DecorationEditor {
 protected:
  void SetUp() override {
    DecorationEditor::SetUp();
    MakeDecorationWindows(ROOMSMITH_PROGRAM_DIR);
    ASSERT_TRUE(ShowAndWait(frmMain));
    if (!frmMain->WorkAreaGLContext()) GTEST_SKIP() << "no OpenGL on this display";
    view = frmMain->WorkAreaView;
    // A sketch canvas of half the view at drawing scale 2 fills the view
    // exactly: canvas point (x, y) shows at pixel (2x, 2y).
    sketch->width = view->Width() / 2.0f;
    sketch->height = view->Height() / 2.0f;
    // Far from the floors' wood and the ground's grass.
    wall = RGB(30, 60, 220);
    prefs->WallColor = wall;
  }

  Rgb Pixel(int x, int y) {
    TBitmap picture;
    view->ReadPixels(&picture);
    return At(picture, x, y);
  }

  TOpenGLControl* view = nullptr;
  TColor wall = 0;
};

TEST_F(DecorationModeGl, EnteringDecorationDrawsTheTwoRoomPlanAndLeavingGivesTheViewBack) {
  TwoRooms(sketch->model, 100, 100, 150, 120);
  Click(frmMain->ImageButtonTexture);
  ASSERT_EQ(frmMain->GetMode(), emDecoration);
  ASSERT_TRUE(decoration->IsActive());
  const uTextureMode& model = decoration->Model();
  ASSERT_EQ(model.GetRooms()->GetCount(), 3) << "the ground and two rooms";
  EXPECT_EQ(model.GetWalls()->GetWallCount(), 7);
  EXPECT_EQ(model.GetSelectionKind(), kSelectRooms);
  EXPECT_FALSE(model.IsIlluminationMode());
  EXPECT_EQ(decoration->OffsetX(), 0.0f);
  EXPECT_EQ(decoration->OffsetY(), 0.0f);

  ASSERT_TRUE(view->Render());
  const Rgb wallColour{GetRValue(wall), GetGValue(wall), GetBValue(wall)};
  // The wall between the rooms, its two outer walls, and the floors and
  // the ground away from them.
  for (auto [x, y] : {std::pair{500, 300}, {203, 300}, {797, 300}, {350, 203}})
    EXPECT_TRUE(Near(Pixel(x, y), wallColour, 40)) << x << "," << y << " " << Pixel(x, y);
  for (auto [x, y] : {std::pair{350, 320}, {650, 320}, {80, 600}})
    EXPECT_FALSE(Near(Pixel(x, y), wallColour, 40)) << x << "," << y << " " << Pixel(x, y);
  Screenshot(frmMain, "decoration-two-rooms");

  // Illumination mode does not outlast the mode.
  decoration->Model().SetIlluminationMode(true);
  Click(frmMain->ImageButtonSketch);
  EXPECT_FALSE(decoration->IsActive());
  ASSERT_TRUE(view->Render());
  EXPECT_EQ(Pixel(500, 300).r, GetRValue(look::kWorkArea)) << "the work area's own picture again";
  EXPECT_EQ(Pixel(500, 300).b, GetBValue(look::kWorkArea));

  // What changed in the sketch meanwhile is there on the way back.
  sketch->model.AddSegment(400, 220, 400, 300);
  sketch->model.AddSegment(400, 300, 550, 300);
  sketch->model.AddSegment(550, 300, 550, 220);
  sketch->model.AddSegment(550, 220, 400, 220);
  Click(frmMain->ImageButtonTexture);
  EXPECT_EQ(decoration->Model().GetRooms()->GetCount(), 4);
  EXPECT_FALSE(decoration->Model().IsIlluminationMode());
  ASSERT_TRUE(view->Render());
  EXPECT_TRUE(Near(Pixel(950, 597), wallColour, 40)) << Pixel(950, 597);
  Screenshot(frmMain, "decoration-three-rooms");
}

TEST_F(DecorationModeGl, AnOpenSketchGivesOnlyTheGroundWithEveryWall) {
  sketch->model.AddSegment(100, 100, 400, 100);
  sketch->model.AddSegment(400, 100, 400, 250);
  Click(frmMain->ImageButtonTexture);
  const uTextureMode& model = decoration->Model();
  ASSERT_EQ(model.GetRooms()->GetCount(), 1);
  EXPECT_EQ(model.GetWalls()->GetWallCount(), 2);
  for (float h : model.GetWalls()->GetWallHeights()) EXPECT_EQ(h, static_cast<float>(prefs->WallHeight));
  // The ground's texture covers the whole view. Walls that bound no room
  // are drawn as free-standing outer walls, which the plan does not draw yet.
  ASSERT_TRUE(view->Render());
  const Rgb white{255, 255, 255}, workArea{GetRValue(look::kWorkArea), GetGValue(look::kWorkArea), GetBValue(look::kWorkArea)};
  for (auto [x, y] : {std::pair{3, 3}, {view->Width() - 4, view->Height() - 4}, {500, 350}}) {
    EXPECT_FALSE(Near(Pixel(x, y), white, 30)) << x << "," << y;
    EXPECT_FALSE(Near(Pixel(x, y), workArea, 30)) << x << "," << y;
  }
  Screenshot(frmMain, "decoration-ground-only");
}

TEST_F(DecorationModeGl, TheSlidersScrollThePlan) {
  // A canvas as large as the view at scale 2: the plan is twice the view,
  // and a slider's whole run moves it by one view. With both sliders at 0
  // the canvas' top-left corner is at the view's.
  sketch->width = static_cast<float>(view->Width());
  sketch->height = static_cast<float>(view->Height());
  TwoRooms(sketch->model, 100, 100, 150, 120);
  Click(frmMain->ImageButtonTexture);
  // The mode keeps its own fractions, a new document's halves.
  EXPECT_FLOAT_EQ(decoration->OffsetX(), -view->Width() / 2.0f);
  EXPECT_FLOAT_EQ(frmMain->HorizontalSlider->GetPosition(), 0.5f);
  frmMain->HorizontalSlider->SetPosition(0);
  frmMain->VerticalSlider->SetPosition(0);
  EXPECT_FLOAT_EQ(decoration->OffsetX(), 0.0f);
  EXPECT_FLOAT_EQ(decoration->OffsetY(), -static_cast<float>(view->Height()));
  ASSERT_TRUE(view->Render());
  const Rgb wallColour{GetRValue(wall), GetGValue(wall), GetBValue(wall)};
  EXPECT_TRUE(Near(Pixel(500, 300), wallColour, 40)) << Pixel(500, 300);

  frmMain->HorizontalSlider->SetPosition(0.25f);
  EXPECT_FLOAT_EQ(decoration->ScrollFractionX(), 0.25f);
  const int shift = view->Width() / 4;
  EXPECT_NEAR(decoration->OffsetX(), -view->Width() / 4.0f, 1e-3);
  ASSERT_TRUE(view->Render());
  EXPECT_TRUE(Near(Pixel(500 - shift, 300), wallColour, 40)) << Pixel(500 - shift, 300);
  EXPECT_FALSE(Near(Pixel(500 - shift - 150, 300), wallColour, 40)) << "a floor";
  Screenshot(frmMain, "decoration-scrolled");
}

TEST_F(DecorationModeGl, ANewDocumentEmptiesThePlan) {
  TwoRooms(sketch->model, 100, 100, 150, 120);
  Click(frmMain->ImageButtonTexture);
  frmMain->HorizontalSlider->SetPosition(0.8f);
  ASSERT_EQ(decoration->Model().GetRooms()->GetCount(), 3);
  frmMain->NewDocument();
  EXPECT_EQ(frmMain->GetMode(), emSketch);
  EXPECT_FALSE(decoration->IsActive());
  EXPECT_EQ(decoration->Model().GetRooms()->GetCount(), 0) << "not even the ground";
  EXPECT_EQ(decoration->Model().GetRoomTextures().GetCount(), 0);
  EXPECT_FLOAT_EQ(decoration->ScrollFractionX(), 0.5f);
  EXPECT_EQ(decoration->Model().GetZoom(), 1.0f);
}

TEST_F(DecorationModeGl, ASelectedDoorShowsInOrangeWithItsPanelBeside) {
  TwoRooms(sketch->model, 100, 100, 150, 120);
  Click(frmMain->ImageButtonTexture);
  const uSetWall2D& walls = *decoration->Model().GetWalls();
  int shared = -1;
  for (int w = 0; w < walls.GetWallCount(); ++w)
    if (walls.GetWall(w).x1 == 500 && walls.GetWall(w).x2 == 500) shared = w;
  ASSERT_GE(shared, 0);
  decoration->SetSelectionKind(kSelectDoors);
  const uWall2D& wall = walls.GetWall(shared);
  auto door = std::make_unique<uObjInWall>();
  door->SetKind(kDoorOneWing);
  door->SetRaising(0);
  const float midY = (wall.y1 + wall.y2) / 2;
  decoration->Openings().BindNew(std::move(door), 500, midY, 0.5f, shared, wall).SetSelected(true);
  auto stair = std::make_unique<uStair2D>();
  stair->AddPoint(260, midY - 60);
  stair->AddPoint(440, midY - 60);
  stair->BuildStepLines();
  decoration->Stairs().Add(std::move(stair));
  decoration->ShowOpeningSelection();
  EXPECT_TRUE(decoration->WinDoorPanel()->Visible());
  EXPECT_EQ(decoration->WinDoorPanel()->HeaderCaption(), "Door properties");

  ASSERT_TRUE(view->Render());
  // The selected door's jambs, across the wall at the door's ends, are
  // orange; nothing else near the wall is.
  const int centre = view->Height() - static_cast<int>(midY);
  const Rgb orange{255, 153, 0};
  TBitmap picture;
  view->ReadPixels(&picture);
  int orangeNear = 0, orangeAway = 0;
  for (int y = centre - 60; y <= centre + 60; ++y)
    for (int x = 485; x <= 515; ++x)
      (std::abs(y - centre) <= 20 ? orangeNear : orangeAway) += Near(At(picture, x, y), orange, 3) ? 1 : 0;
  EXPECT_GT(orangeNear, 20);
  EXPECT_EQ(orangeAway, 0);
  Screenshot(frmMain, "decoration-door-and-stair");
  Screenshot(decoration->WinDoorPanel(), "door-panel-over-the-plan");
}

TEST_F(Editor, WithTheRealSketchModeTheWorkAreaShowsThePlanInPlaceOfTheSketch) {
  ::setenv("ROOMSMITH_PROGRAM_DIR", ROOMSMITH_PROGRAM_DIR, 1);
  MakeWindows(false);
  auto s = std::make_unique<SketchModeController>(frmMain);
  SketchModeController* sketchMode = s.get();
  frmMain->SetSketchController(std::move(s));
  auto d = std::make_unique<DecorationModeController>(frmMain, nullptr);
  DecorationModeController* decoration = d.get();
  frmMain->SetDecorationController(std::move(d));
  ASSERT_TRUE(ShowAndWait(frmMain));
  if (!frmMain->WorkAreaGLContext()) GTEST_SKIP() << "no OpenGL on this display";
  // Two rooms round the canvas' middle, which the sliders show.
  uSetObj& model = sketchMode->Sketch().Model();
  const float cx = sketchMode->CanvasWidth() / 2, cy = sketchMode->CanvasHeight() / 2;
  model.AddSegment(cx - 200, cy - 100, cx, cy - 100);
  model.AddSegment(cx, cy - 100, cx + 200, cy - 100);
  model.AddSegment(cx + 200, cy - 100, cx + 200, cy + 100);
  model.AddSegment(cx + 200, cy + 100, cx, cy + 100);
  model.AddSegment(cx, cy + 100, cx - 200, cy + 100);
  model.AddSegment(cx - 200, cy + 100, cx - 200, cy - 100);
  model.AddSegment(cx, cy - 100, cx, cy + 100);
  sketchMode->Redraw();
  Screenshot(frmMain, "real-sketch");

  Click(frmMain->ImageButtonTexture);
  ASSERT_TRUE(decoration->IsActive());
  EXPECT_FALSE(sketchMode->Sketch().Active());
  EXPECT_FALSE(sketchMode->Toolbar()->Visible());
  EXPECT_EQ(decoration->Model().GetRooms()->GetCount(), 3);
  // What the window shows over the work area is the view's plan, not the
  // sketch's picture.
  TOpenGLControl* view = frmMain->WorkAreaView;
  ASSERT_TRUE(view->Render());
  TBitmap plan;
  view->ReadPixels(&plan);
  const std::unique_ptr<TBitmap> shown = GrabBitmap(view);
  ASSERT_EQ(shown->Width(), plan.Width());
  for (auto [x, y] : {std::pair{plan.Width() / 2, plan.Height() / 2}, {20, 20}, {plan.Width() / 2 - 100, plan.Height() / 2}})
    EXPECT_EQ(shown->Canvas()->Pixels(x, y), plan.Canvas()->Pixels(x, y)) << x << "," << y;
  Screenshot(frmMain, "real-sketch-decoration");

  Click(frmMain->ImageButtonSketch);
  EXPECT_TRUE(sketchMode->Sketch().Active());
  EXPECT_FALSE(decoration->IsActive());
}
