// Decorated plans through the real main window: the document file reads
// into and writes from the model decoration mode keeps, and the mode's
// Ctrl+C and Ctrl+V copy and paste furniture and room appearances.
#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "PrefsFixture.h"
#include "decoration/LampGroups.h"
#include "decoration/Light2D.h"
#include "forms/DecorationController.h"
#include "forms/DecorationTools.h"
#include "forms/SketchController.h"
#include "forms/View3DMode.h"
#include "forms/frmExportDialog.h"
#include "forms/frmSetScale.h"
#include "io/FloorPlanFile.h"
#include "model/NumberText.h"
#include "model/SketchRules.h"
#include "scene/SoftShadowExport.h"

using namespace vcltest;
using namespace rtest;
using namespace ryn::roomsmith;
namespace fs = std::filesystem;

namespace {

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The share of a view's pixels (every fourth in each direction) that are
// plainly green; untextured surfaces give white and greys.
double GreenShare(TOpenGLControl* view) {
  TBitmap picture;
  view->ReadPixels(&picture);
  int sampled = 0, green = 0;
  for (int y = 0; y < picture.Height(); y += 4)
    for (int x = 0; x < picture.Width(); x += 4) {
      const TColor c = picture.Canvas()->Pixels(x, y);
      ++sampled;
      if (GetGValue(c) > GetRValue(c) + 15 && GetGValue(c) > GetBValue(c) + 15) ++green;
    }
  return sampled ? static_cast<double>(green) / sampled : 0;
}

constexpr const char* kMarble = "data/Floors/Textures/Marble-Granite/Marble04.jpg";

// What the open plan's decoration holds, counted.
struct Census {
  int furniture, stairs, openings, rooms, lamps, groups;
  friend bool operator==(const Census&, const Census&) = default;
};

class DecoratedDocument : public EditorWithDialogs {
 protected:
  void SetUp() override {
    EditorWithDialogs::SetUp();
    ambient_ = GetAmbientColor();
    darkness_ = GetAmbientDarkness();
    // The built program folder: its samples, textures and furniture.
    ::setenv("ROOMSMITH_PROGRAM_DIR", ROOMSMITH_PROGRAM_DIR, 1);
    samples = fs::path(ROOMSMITH_PROGRAM_DIR) / "Samples";
    sink = samples / "KitchenSink.rsm";
    MakeAll();
    auto s = std::make_unique<SketchModeController>(frmMain);
    sketchMode = &s->Sketch();
    sketchOwner = s.get();
    frmMain->SetSketchController(std::move(s));
    sketch = nullptr;
    auto d = std::make_unique<DecorationModeController>(frmMain, frmProperties);
    live = d.get();
    frmMain->SetDecorationController(std::move(d));
    decoration = nullptr;
    ShowMain();
    // The canvas record stores the sketch's scroll in pixels of the work
    // area: the samples were written for one of 976 x 648.
    const int w = frmMain->Width() - frmMain->WorkingArea->ClientWidth();
    const int h = frmMain->Height() - frmMain->WorkingArea->ClientHeight();
    frmMain->SetBounds(0, 0, 976 + w, 648 + h);
    frmMain->SetMode(0);
    frmMain->SetMode(1);
    ASSERT_EQ(frmMain->WorkingArea->ClientWidth(), 976);
    ASSERT_EQ(frmMain->WorkingArea->ClientHeight(), 648);
  }
  void TearDown() override {
    EditorWithDialogs::TearDown();
    frmExportDialog = nullptr;
    SetAmbientColor(ambient_);
    SetAmbientDarkness(darkness_);
  }

  void Save(const fs::path& path) {
    ExpectSaveDialog(path.string());
    Click(frmMain->ImageButtonSave);
    ASSERT_EQ(PendingScripts(), 0);
  }
  void Open(const fs::path& path) {
    ExpectOpenDialog(path.string());
    Click(frmMain->ImageButtonOpen);
    ASSERT_EQ(PendingScripts(), 0);
    ASSERT_EQ(frmMain->DocumentName, path.string()) << store_->LastError();
  }
  void EnterDecorationMode() {
    Click(frmMain->ImageButtonTexture);
    ASSERT_TRUE(live->IsActive());
  }
  // The window at the least size a user can drag it to (below it the
  // toolbars overlap), for cases that look only at the 3D picture: entering
  // the view renders the finished picture, whose cost goes with its pixels.
  // The plan is opened at the samples' size first.
  void SmallWindow() {
    const int before = frmMain->WorkAreaView->Width();
    frmMain->SetBounds(0, 0, 800, 600);
    Pump();
    ASSERT_LT(frmMain->WorkAreaView->Width(), before);
  }

  Census Count() const {
    const uTextureMode& m = live->Model();
    return {m.GetFurniture()->GetCount(), m.GetStairs()->GetCount(), m.GetOpenings()->GetCount(),
            m.GetRooms()->GetCount(),     GetLightCount(),            GetGroupCount()};
  }
  uSetFurniture& Furniture() { return *live->Model().GetFurniture(); }
  uSetRoom2D& Rooms() { return *live->Model().GetRooms(); }
  // The placed item whose library entry is `name` ("Category/Sub/Item").
  uFurniture* Item(const std::string& name) {
    for (int i = 0; i < Furniture().GetCount(); ++i)
      if (Furniture().GetItem(i)->GetLibraryFolder() == name) return Furniture().GetItem(i);
    return nullptr;
  }
  // The room (index 1 or more) with that floor texture file.
  int RoomWithFloor(const std::string& file) {
    for (int r = 1; r < Rooms().GetCount(); ++r)
      if (Rooms().GetRoom(r)->GetFloorTexturePath().ends_with(file)) return r;
    return -1;
  }

  // Opens every generated sample, visits every mode, asks the change test
  // after each and saves it again.
  void VisitEverySample();

  fs::path samples, sink;
  uSketchMode* sketchMode = nullptr;
  SketchModeController* sketchOwner = nullptr;
  DecorationModeController* live = nullptr;

 private:
  TexTint ambient_;
  float darkness_ = 1;
};

TEST_F(DecoratedDocument, AnOpenedPlanShowsItsDecorationAndSavesBackByteIdentical) {
  Open(sink);
  // The model the mode draws holds the plan's decoration; the document file
  // keeps no model of its own beside it.
  const Census read = Count();
  EXPECT_EQ(read.furniture, 3);
  EXPECT_EQ(read.stairs, 1);
  EXPECT_EQ(read.openings, 3);
  EXPECT_EQ(read.groups, 1);
  EXPECT_GE(read.lamps, 4) << "the floor lamp's bulbs and the group's three";
  EXPECT_EQ(store_->Kept().decoration.content, nullptr);
  EXPECT_NE(GetLampIcon(), nullptr) << "the lamps show their icon";
  EXPECT_FLOAT_EQ(GetAmbientDarkness(), 0.8f);
  EXPECT_EQ(frmMain->GetMode(), 1);
  EXPECT_FALSE(frmMain->DocumentChanged());
  const fs::path again = root / "again.rsm";
  Save(again);
  EXPECT_EQ(Bytes(again), Bytes(sink));

  // Entering the mode rebuilds rooms from the sketch and keeps their looks.
  EnterDecorationMode();
  EXPECT_GT(RoomWithFloor("Carpet02.jpg"), 0);
  EXPECT_EQ(Count().furniture, 3);
  EXPECT_FLOAT_EQ(live->ScrollFractionX(), 0.25f);
  EXPECT_FLOAT_EQ(live->ScrollFractionY(), 0.75f);
  Screenshot(frmMain, "kitchen-sink-decoration");
}

// The opened sample in the 3D view, the finished picture and the quick one
// that interaction shows, for review.
TEST_F(DecoratedDocument, AnOpenedPlanShowsItsDecorationInThe3DView) {
  Open(sink);
  SmallWindow();
  auto owned = std::make_unique<uVis3DMode>(frmMain);
  uVis3DMode* view = owned.get();
  frmMain->SetView3DController(std::move(owned));
  frmMain->View.autoRender = 0;
  Click(frmMain->ImageButton3D);
  ASSERT_NE(view->GetScene(), nullptr);
  EXPECT_EQ(view->GetScene()->GetFurnitureTable().GetItemCount(), 3);
  EXPECT_GE(view->GetScene()->GetLampCount(), 4);
  Screenshot(frmMain, "kitchen-sink-3d-finished");
  // The surfaces wear the plan's pictures, not just light and shade.
  EXPECT_GT(GreenShare(frmMain->WorkAreaView), 0.05) << "the grass around the house";
  view->StopRenderPilot();
  view->RequestRedraw();
  Screenshot(frmMain, "kitchen-sink-3d-quick");
  Click(frmMain->ImageButtonTexture);
  EXPECT_EQ(Count().furniture, 3) << "leaving the 3D view keeps the decoration";
  frmMain->SetView3DController(nullptr);
}

// Where the middle of each door and window model of the 3D view's scene
// lands in the work area's picture (pixels from the top), the camera as
// the view sets it.
std::vector<std::array<double, 2>> OpeningMiddles(const uScene3D& scene, const ViewValues& v, int width, int height) {
  using M = std::array<double, 16>;  // column-major, as the GL keeps them
  auto mul = [](const M& a, const M& b) {
    M r{};
    for (int c = 0; c < 4; ++c)
      for (int row = 0; row < 4; ++row)
        for (int k = 0; k < 4; ++k) r[c * 4 + row] += a[k * 4 + row] * b[c * 4 + k];
    return r;
  };
  auto translate = [](double x, double y, double z) { return M{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; };
  auto rotateX = [](double deg) {
    const double a = deg * M_PI / 180, c = std::cos(a), s = std::sin(a);
    return M{1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1};
  };
  auto rotateZ = [](double deg) {
    const double a = deg * M_PI / 180, c = std::cos(a), s = std::sin(a);
    return M{c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  };
  const double f = 1 / std::tan(v.fieldOfView * M_PI / 360), n = 0.5, far = 30000;
  const M projection{f * height / width, 0, 0, 0, 0, f, 0, 0, 0, 0, (far + n) / (n - far), -1, 0, 0,
                     2 * far * n / (n - far), 0};
  M model = translate(v.cameraPan[0], v.cameraPan[1], v.cameraPan[2]);
  model = mul(model, translate(0, 0, -v.cameraDistance));
  model = mul(model, rotateX(-v.cameraTilt));
  model = mul(model, rotateZ(v.cameraHeading));
  model = mul(model, translate(-scene.GetPlanWidth() * 0.5, -scene.GetPlanHeight() * 0.5, 11));
  const M all = mul(projection, model);
  std::vector<std::array<double, 2>> out;
  const uFur3DTable& openings = scene.GetOpeningTable();
  for (int i = 0; i < openings.GetItemCount(); ++i) {
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (const uMesh3D* m : openings.GetItemMeshes(i))
      for (const Vec3& p : m->GetVertices()) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
      }
    const double p[4] = {(lo.x + hi.x) / 2.0, (lo.y + hi.y) / 2.0, (lo.z + hi.z) / 2.0, 1};
    double q[4] = {};
    for (int row = 0; row < 4; ++row)
      for (int k = 0; k < 4; ++k) q[row] += all[k * 4 + row] * p[k];
    out.push_back({(q[0] / q[3] + 1) / 2 * width, height - (q[1] / q[3] + 1) / 2 * height});
  }
  return out;
}

// The sample's door and two windows seen from every side: in the finished
// picture each shows the colours it has in the live one, darkened at most by
// the passes of one room (its lamps' and the sun's): each side of a door or
// window gathers the shadows of the room or the garden it shows in.
TEST_F(DecoratedDocument, TheFinishedPictureShowsTheDoorsAndWindowsInTheirColours) {
  Open(sink);
  SmallWindow();
  auto owned = std::make_unique<uVis3DMode>(frmMain);
  uVis3DMode* view = owned.get();
  frmMain->SetView3DController(std::move(owned));
  frmMain->View.autoRender = 0;
  frmMain->View.cameraTilt = 60;
  frmMain->View.cameraDistance = 900;
  // Entering the view renders the first side's finished picture.
  frmMain->View.cameraHeading = 0;
  Click(frmMain->ImageButton3D);
  ASSERT_NE(view->GetScene(), nullptr);
  ASSERT_EQ(view->GetScene()->GetOpeningTable().GetItemCount(), 3);
  TOpenGLControl* area = frmMain->WorkAreaView;
  const int w = area->Width(), h = area->Height();
  // What the passes of each room add where they shadow, each in the alpha
  // channel's steps; the darkest room's.
  std::vector<double> passes(static_cast<std::size_t>(view->GetScene()->GetRoomCount()), 0.0);
  for (const ExportShadowSample& s :
       ExportShadowSamples(*view->GetScene(), view->GetLighting().sun, 3, frmMain->SunSlider->GetPosition()))
    passes[static_cast<std::size_t>(s.room)] += std::round(std::max(s.darkness, 0.002f) * 255) / 255;
  const double darkest = *std::max_element(passes.begin(), passes.end());
  ASSERT_LT(darkest, 1) << "every room's passes leave some light";
  std::set<std::size_t> seen;
  for (const double heading : {0.0, 90.0, 180.0, 270.0}) {
    SCOPED_TRACE(heading);
    TBitmap live, finished;
    if (heading != 0) {
      frmMain->View.cameraHeading = heading;
      view->StopRenderPilot();  // and the live picture is drawn
      area->ReadPixels(&live);
      view->OnIdleTimer();
    }
    ASSERT_FALSE(view->IsReady()) << "the finished picture";
    area->ReadPixels(&finished);
    Screenshot(frmMain, "kitchen-sink-openings-" + std::to_string(static_cast<int>(heading)));
    if (heading == 0) {
      view->StopRenderPilot();
      area->ReadPixels(&live);
    }
    const auto middles = OpeningMiddles(*view->GetScene(), frmMain->View, w, h);
    for (std::size_t k = 0; k < middles.size(); ++k) {
      const int x = static_cast<int>(std::lround(middles[k][0])), y = static_cast<int>(std::lround(middles[k][1]));
      if (x < 2 || y < 2 || x >= w - 2 || y >= h - 2) continue;
      auto sum = [&](TBitmap& b, int c) {
        double s = 0;
        for (int dy = -2; dy <= 2; ++dy)
          for (int dx = -2; dx <= 2; ++dx) {
            const TColor p = b.Canvas()->Pixels(x + dx, y + dy);
            s += c == 0 ? GetRValue(p) : c == 1 ? GetGValue(p) : GetBValue(p);
          }
        return s / 25;
      };
      const double r = sum(live, 0), g = sum(live, 1), b = sum(live, 2);
      // Only where the model itself shows in a colour of its own.
      if (r + g + b < 150 || std::max({r, g, b}) - std::min({r, g, b}) < 25) continue;
      seen.insert(k);
      const double fr = sum(finished, 0), fg = sum(finished, 1), fb = sum(finished, 2);
      // A room's lamps and the sun may darken it by much, no further (but
      // for a step of the rounding per channel), and its colour keeps its
      // leaning: the pane blue, the door brown.
      EXPECT_GE(fr + fg + fb + 3, (1 - darkest) * (r + g + b))
          << "opening " << k << " at " << x << "," << y << ": " << r << "," << g << "," << b << " became " << fr << ","
          << fg << "," << fb;
      EXPECT_EQ(b > r, fb > fr) << "opening " << k;
    }
  }
  EXPECT_GE(seen.size(), 2u) << "the door and the windows show from some side";
  frmMain->SetView3DController(nullptr);
}

// The export dialog builds its own scene from the same decoration.
TEST_F(DecoratedDocument, TheExportPreviewOfThe3DViewShowsTheDecoration) {
  Application->CreateForm(frmExportDialog);
  Open(sink);
  SmallWindow();
  frmMain->SetView3DController(std::make_unique<uVis3DMode>(frmMain));
  frmMain->View.autoRender = 0;
  Click(frmMain->ImageButton3D);
  bool shown = false;
  ExpectModal("frmExportDialog", [&](TForm*) {
    shown = true;
    TfrmExportDialog* d = frmExportDialog;
    EXPECT_TRUE(d->Is3DExport());
    Screenshot(d, "kitchen-sink-3d-export");
    EXPECT_GT(GreenShare(d->Screen), 0.05) << "the grass around the house";
    Click(d->ImageButtonHide);
  });
  Click(frmMain->ImageButtonExport);
  EXPECT_TRUE(shown);
  frmMain->SetView3DController(nullptr);
}

TEST_F(DecoratedDocument, EditsInDecorationModeAreSavedAndReadBack) {
  Open(sink);
  EnterDecorationMode();
  const fs::path edited = root / "edited.rsm";
  // Save once after the rebuild, so that only the edits below tell.
  Save(edited);
  EXPECT_FALSE(frmMain->DocumentChanged());

  uFurniture* bed = Item("Bedroom/Beds/Double bed");
  ASSERT_NE(bed, nullptr);
  const float bedX = bed->GetX(), bedY = bed->GetY();
  live->Tools().SetSelectionKind(kSelectFurniture);
  bed->SetSelected(true);
  Key(frmMain->WorkingArea, VK_RIGHT, ssShift);
  ASSERT_FLOAT_EQ(bed->GetX(), bedX + 45);
  EXPECT_TRUE(frmMain->DocumentChanged()) << "a moved item";
  Save(edited);
  EXPECT_FALSE(frmMain->DocumentChanged());

  live->Tools().SetSelectionKind(kSelectRooms);
  const int kitchen = RoomWithFloor("Carpet02.jpg");
  ASSERT_GT(kitchen, 0);
  Rooms().GetRoom(kitchen)->SetSelected(true);
  live->Tools().SetFloorTexturePath(live->ProgramFolderPath() + kMarble);
  EXPECT_TRUE(frmMain->DocumentChanged()) << "a new floor";
  Save(edited);
  const Census saved = Count();

  Click(frmMain->ImageButtonNew);
  EXPECT_EQ(Count().furniture, 0);
  Open(edited);
  EXPECT_EQ(Count(), saved);
  ASSERT_NE(Item("Bedroom/Beds/Double bed"), nullptr);
  EXPECT_FLOAT_EQ(Item("Bedroom/Beds/Double bed")->GetX(), bedX + 45);
  EXPECT_FLOAT_EQ(Item("Bedroom/Beds/Double bed")->GetY(), bedY);
  EXPECT_EQ(RoomWithFloor("Carpet02.jpg"), -1);
  EXPECT_EQ(RoomWithFloor("Marble04.jpg"), kitchen);
  EXPECT_FALSE(frmMain->DocumentChanged());
}

// "Set wall scale" on a decorated plan: the rooms grow or shrink about the
// plan's origin, and whatever stands in them goes along (furniture with its
// lamps, the stair's walking line, the lamp group), keeping its own size.
TEST_F(DecoratedDocument, SettingTheWallScaleMovesTheDecorationWithItsRooms) {
  Open(sink);
  EnterDecorationMode();
  // The last room holding a point, as the plan finds rooms; 0 is the ground.
  const auto roomAt = [&](float x, float y) {
    for (int r = Rooms().GetCount() - 1; r > 0; --r)
      if (Rooms().GetRoom(r)->ContainsPoint(x, y)) return r;
    return 0;
  };
  struct Place {
    float x, y, halfWidth;
    int room;
  };
  std::vector<Place> items, lamps;
  for (int i = 0; i < Furniture().GetCount(); ++i) {
    const uFurniture* f = Furniture().GetItem(i);
    items.push_back({f->GetX(), f->GetY(), f->GetHalfWidth(), roomAt(f->GetX(), f->GetY())});
    for (int l = 0; l < static_cast<int>(f->GetLamps().size()); ++l)
      lamps.push_back({f->GetLamps()[static_cast<std::size_t>(l)]->GetX(),
                       f->GetLamps()[static_cast<std::size_t>(l)]->GetY(), 0, 0});
  }
  ASSERT_EQ(items.size(), 3u);
  ASSERT_FALSE(lamps.empty()) << "the sample's floor lamp";
  EXPECT_GT(std::count_if(items.begin(), items.end(), [](const Place& p) { return p.room > 0; }), 1);
  const uStair2D& stair = *live->Stairs().GetItem(0);
  std::vector<PlanPoint> walk;
  for (int i = 0; i < stair.PointCount(); ++i) walk.push_back(stair.GetPoint(i));
  const float stairWidth = stair.GetWidthCm();
  ASSERT_EQ(GetGroupCount(), 1);
  const float groupX = GetGroup(0)->GetX(), groupY = GetGroup(0)->GetY();
  const float bulbDistance = GetGroup(0)->GetDistance();
  const int openings = live->Openings().GetCount();

  // The scale tool on the sketch's first wall, told the wall is 0.8 times
  // as long as it is shown.
  Click(frmMain->ImageButtonSketch);
  const float before = sketchMode->Canvas().Scale();
  const uWall* wall = sketchMode->Model().GetWall(0);
  const double midX = (wall->GetPointA()->GetX() + wall->GetPointB()->GetX()) / 2;
  const double midY = (wall->GetPointA()->GetY() + wall->GetPointB()->GetY()) / 2;
  ExpectModal("frmSetScale", [](TForm* f) {
    auto* dialog = static_cast<TfrmSetScale*>(f);
    const auto shown = ReadTypedNumber(static_cast<std::string>(dialog->Input->Text()));
    ASSERT_TRUE(shown.has_value());
    dialog->Input->SetText(FixedNumber(*shown * 0.8, 2));
    Click(dialog->BtnOk);
  });
  sketchMode->Tool = toolWallScale;
  TControl* view = sketchMode->Canvas().View();
  Click(view, {CanvasToScreenX(sketchMode->Canvas().Values(), midX), CanvasToScreenY(sketchMode->Canvas().Values(), midY)});
  ASSERT_EQ(PendingScripts(), 0);
  const float factor = sketchMode->Canvas().Scale() / before;
  ASSERT_NEAR(factor, 0.8f, 0.01f);

  EnterDecorationMode();
  ASSERT_EQ(Furniture().GetCount(), 3);
  std::size_t lamp = 0;
  for (int i = 0; i < Furniture().GetCount(); ++i) {
    SCOPED_TRACE(Furniture().GetItem(i)->GetLibraryFolder());
    const uFurniture* f = Furniture().GetItem(i);
    const Place& was = items[static_cast<std::size_t>(i)];
    EXPECT_NEAR(f->GetX(), was.x * factor, 0.01f);
    EXPECT_NEAR(f->GetY(), was.y * factor, 0.01f);
    EXPECT_FLOAT_EQ(f->GetHalfWidth(), was.halfWidth) << "an item keeps its size";
    EXPECT_EQ(roomAt(f->GetX(), f->GetY()), was.room) << "it stays in its room";
    // Its lamps go with it, at the same distance from it as before.
    for (const auto& l : f->GetLamps()) {
      const Place& lampWas = lamps[lamp++];
      EXPECT_NEAR(std::hypot(l->GetX() - f->GetX(), l->GetY() - f->GetY()),
                  std::hypot(lampWas.x - was.x, lampWas.y - was.y), 0.01f);
    }
  }
  const uStair2D& scaled = *live->Stairs().GetItem(0);
  ASSERT_EQ(scaled.PointCount(), static_cast<int>(walk.size()));
  for (int i = 0; i < scaled.PointCount(); ++i) {
    EXPECT_NEAR(scaled.GetPoint(i).x, walk[static_cast<std::size_t>(i)].x * factor, 0.01f);
    EXPECT_NEAR(scaled.GetPoint(i).y, walk[static_cast<std::size_t>(i)].y * factor, 0.01f);
  }
  EXPECT_FLOAT_EQ(scaled.GetWidthCm(), stairWidth);
  EXPECT_NEAR(GetGroup(0)->GetX(), groupX * factor, 0.01f);
  EXPECT_NEAR(GetGroup(0)->GetY(), groupY * factor, 0.01f);
  EXPECT_FLOAT_EQ(GetGroup(0)->GetDistance(), bulbDistance);
  EXPECT_EQ(live->Openings().GetCount(), openings) << "doors and windows stay on their walls";
  Screenshot(frmMain, "kitchen-sink-after-wall-scale");

  // The scaled plan saves and reads back as it is.
  const fs::path scaledFile = root / "scaled.rsm";
  Save(scaledFile);
  Open(scaledFile);
  EnterDecorationMode();
  for (int i = 0; i < Furniture().GetCount(); ++i)
    EXPECT_NEAR(Furniture().GetItem(i)->GetX(), items[static_cast<std::size_t>(i)].x * factor, 0.01f);
}

// A sample is what the program itself would have saved: opening one and
// looking at it in every mode leaves nothing to save, and saving it anyway
// writes its own bytes.
TEST_F(DecoratedDocument, EveryGeneratedSampleSurvivesEveryModeUnchanged) { VisitEverySample(); }

// The samples were written for the work area of a 1024 x 768 screen; the
// canvas record keeps the sketch's scroll in pixels of the work area. On a
// larger screen, with the window maximised, they still open unchanged.
TEST_F(DecoratedDocument, EveryGeneratedSampleSurvivesEveryModeUnchangedOnALargerScreen) {
  // The window came up maximised; the fixture gave it the samples' size since.
  frmMain->frmMainFormRyn->Restore();
  frmMain->frmMainFormRyn->Maximize();
  Pump();
  ASSERT_GT(frmMain->WorkingArea->ClientWidth(), 976);
  ASSERT_GT(frmMain->WorkingArea->ClientHeight(), 648);
  VisitEverySample();
  // The window's scroll is not the file's: the writer must give the file's back.
  Open(sink);
  const ReadResult file = ReadDocument(sink.string());
  ASSERT_TRUE(file.document) << file.error;
  EXPECT_NE(sketchOwner->CanvasRecord()->scrollX, file.document->canvas.scrollX);
  EXPECT_NE(sketchOwner->CanvasRecord()->scrollY, file.document->canvas.scrollY);
  EXPECT_FALSE(frmMain->DocumentChanged());
}

// Resizing the window is not scrolling: the plan stays the file's. The
// user's own scroll, a zoom, is the plan's, and once saved the file's.
TEST_F(DecoratedDocument, AResizedWindowLeavesThePlanUnchangedAndAScrollDoesNot) {
  Open(sink);
  const std::string original = Bytes(sink);
  const int w = frmMain->Width() - frmMain->WorkingArea->ClientWidth();
  const int h = frmMain->Height() - frmMain->WorkingArea->ClientHeight();
  frmMain->SetBounds(0, 0, 1100 + w, 820 + h);
  Pump();
  ASSERT_EQ(frmMain->WorkingArea->ClientWidth(), 1100);
  EXPECT_FALSE(frmMain->DocumentChanged()) << "a larger window in sketch mode";
  EnterDecorationMode();
  frmMain->SetBounds(0, 0, 900 + w, 640 + h);
  Pump();
  Click(frmMain->ImageButtonSketch);
  EXPECT_FALSE(frmMain->DocumentChanged()) << "a smaller window in decoration mode";
  const fs::path copy = root / "resized.rsm";
  Save(copy);
  EXPECT_EQ(Bytes(copy), original);

  frmMain->HorizontalSlider->SetPosition(0.25f);
  EXPECT_TRUE(frmMain->DocumentChanged()) << "the user's scroll";
  Save(copy);
  const std::string scrolled = Bytes(copy);
  EXPECT_NE(scrolled, original);
  EXPECT_FALSE(frmMain->DocumentChanged());
  frmMain->SetBounds(0, 0, 1000 + w, 700 + h);
  Pump();
  EXPECT_FALSE(frmMain->DocumentChanged()) << "the scroll just saved, in another window size";
  Save(copy);
  EXPECT_EQ(Bytes(copy), scrolled);
  sketchMode->ZoomIn();
  EXPECT_TRUE(frmMain->DocumentChanged()) << "a zoom";
  sketchMode->ZoomReset();
  EXPECT_FALSE(frmMain->DocumentChanged()) << "zoomed back";
}

void DecoratedDocument::VisitEverySample() {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(samples))
    if (entry.path().extension() == ".rsm") found.push_back(entry.path());
  std::sort(found.begin(), found.end());
  for (const char* name : {"Empty.rsm", "FurnishedFlat.rsm", "KitchenSink.rsm", "TwoRooms.rsm"})
    EXPECT_NE(std::find(found.begin(), found.end(), samples / name), found.end()) << name;
  auto owned = std::make_unique<uVis3DMode>(frmMain);
  uVis3DMode* view = owned.get();
  frmMain->SetView3DController(std::move(owned));
  frmMain->View.autoRender = 0;
  for (const fs::path& sample : found) {
    SCOPED_TRACE(sample.filename().string());
    Open(sample);
    EXPECT_FALSE(frmMain->DocumentChanged()) << "as opened";
    EnterDecorationMode();
    EXPECT_FALSE(frmMain->DocumentChanged()) << "in decoration mode";
    Click(frmMain->ImageButton3D);
    view->StopRenderPilot();
    EXPECT_FALSE(frmMain->DocumentChanged()) << "in the 3D view";
    Click(frmMain->ImageButtonSketch);
    EXPECT_FALSE(frmMain->DocumentChanged()) << "back in sketch mode";
    const fs::path copy = root / sample.filename();
    Save(copy);
    EXPECT_EQ(Bytes(copy), Bytes(sample));
  }
  frmMain->SetView3DController(nullptr);
}

TEST_F(DecoratedDocument, AnUnsoundFileLeavesTheOpenPlanUntouched) {
  Open(sink);
  const Census before = Count();
  const std::string good = Bytes(sink);
  // Cuts inside the decoration block and inside the view block, and a byte
  // too many.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"half.rsm", good.substr(0, good.size() / 2)},
      {"most.rsm", good.substr(0, good.size() * 3 / 4)},
      {"short view.rsm", good.substr(0, good.size() - 1)},
      {"long.rsm", good + std::string(1, '\0')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(root / c.name, std::ios::binary) << c.bytes;
    ExpectOpenDialog((root / c.name).string());
    ExpectModal("frmOpenFileError", [](TForm* f) { Click(static_cast<TfrmOpenFileError*>(f)->BtnContinue); });
    Click(frmMain->ImageButtonOpen);
    EXPECT_EQ(PendingScripts(), 0);
    EXPECT_EQ(frmMain->DocumentName, sink.string());
    EXPECT_EQ(Count(), before);
    EXPECT_FALSE(frmMain->DocumentChanged());
  }
}

TEST_F(DecoratedDocument, TheChangeTestKeepsOpeningsOfAVanishedWallUntilASave) {
  Open(sink);
  std::int32_t doorWall = -1;
  const uSetObjInWall& openings = *live->Model().GetOpenings();
  for (int i = 0; i < openings.GetCount(); ++i)
    if (openings.GetItem(i)->GetKind() == kDoorOneWing) doorWall = openings.GetItem(i)->GetWallId();
  uWall* wall = sketchMode->Model().FindWallById(static_cast<std::uint32_t>(doorWall));
  ASSERT_NE(wall, nullptr);
  sketchMode->Model().DeleteWall(wall);

  EXPECT_TRUE(frmMain->DocumentChanged());
  EXPECT_EQ(live->Model().GetOpenings()->GetCount(), 3) << "asking leaves the plan alone";
  EXPECT_TRUE(frmMain->DocumentChanged());
  EXPECT_EQ(live->Model().GetOpenings()->GetCount(), 3);
  Save(root / "no door.rsm");
  EXPECT_EQ(live->Model().GetOpenings()->GetCount(), 2) << "the saved plan is the plan";
  EXPECT_FALSE(frmMain->DocumentChanged());
}

TEST_F(DecoratedDocument, ANewDocumentEmptiesTheDecoration) {
  Open(sink);
  Click(frmMain->ImageButtonNew);
  EXPECT_EQ(Count(), (Census{0, 0, 0, 0, 0, 0}));
  EXPECT_FALSE(frmMain->DocumentChanged());
  const fs::path fresh = root / "fresh.rsm";
  ASSERT_TRUE(frmMain->WriteDocument(fresh.string()));
  // The emptied model writes what a plan that was never decorated writes.
  DecorationBlock never;
  never.properties = frmProperties->SaveProperties();
  const ViewValues view = frmMain->SaveView();
  const auto bytes = SerializeDocument(DocumentParts{sketchMode->Model(), *sketchOwner->CanvasRecord(),
                                                     *sketchOwner->ScrollRecord(), never, view});
  EXPECT_EQ(Bytes(fresh), std::string(bytes.begin(), bytes.end()));
}

// --- Ctrl+C and Ctrl+V ----------------------------------------------------------

TEST_F(DecoratedDocument, CtrlCCopiesOneItemOrRoomAndCtrlVPastesIt) {
  Open(sink);
  EnterDecorationMode();
  DecorationTools& tools = live->Tools();
  UDecorationClipboard& clipboard = live->Clipboard();
  TKeyPanel* area = frmMain->WorkingArea;

  // Two items selected: nothing is copied; the bed alone: the bed is.
  tools.SetSelectionKind(kSelectFurniture);
  uFurniture* bed = Item("Bedroom/Beds/Double bed");
  uFurniture* island = Item("Kitchen/Units/Kitchen island");
  ASSERT_TRUE(bed && island);
  bed->SetSelected(true);
  island->SetSelected(true);
  Key(area, 'C', ssCtrl);
  EXPECT_EQ(clipboard.GetContent(), UDecorationClipboard::kEmpty);
  island->SetSelected(false);
  Key(area, 'C', ssCtrl);
  ASSERT_EQ(clipboard.GetContent(), UDecorationClipboard::kFurnitureItem);
  EXPECT_EQ(clipboard.GetLibraryName(), "Bedroom/Beds/Double bed");

  // The paste comes on the pointer, turned and mirrored like the bed, with
  // an entry of its own in the furniture library.
  Key(area, 'V', ssCtrl);
  const uFurniture* pasted = tools.CarriedFurniture();
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(live->GetSelectionKind(), kSelectFurniture);
  EXPECT_FALSE(Furniture().AnySelected()) << "the placed items are deselected";
  EXPECT_EQ(pasted->GetLibraryRow()->GetFolder(), live->ProgramFolderPath() + "data/Furnitures/Bedroom/Beds/Double bed/");
  EXPECT_NE(pasted->GetLibraryRow(), bed->GetLibraryRow());
  EXPECT_EQ(pasted->GetQuarterTurns(), bed->GetQuarterTurns());
  EXPECT_FLOAT_EQ(pasted->GetFineAngle(), bed->GetFineAngle());
  EXPECT_EQ(pasted->IsMirroredX(), bed->IsMirroredX());
  EXPECT_EQ(pasted->IsMirroredY(), bed->IsMirroredY());
  TOpenGLControl* view = frmMain->WorkAreaView;
  const TPoint middle{view->Width() / 2, view->Height() / 2};
  Press(view, middle);
  Release(view, middle);
  EXPECT_EQ(tools.CarriedFurniture(), nullptr);
  EXPECT_EQ(Furniture().GetCount(), 4);
  // Pasting again leaves the clipboard as it was.
  Key(area, 'V', ssCtrl);
  EXPECT_NE(tools.CarriedFurniture(), nullptr);
  tools.ReleaseCarried();

  // Rooms: the kitchen at rotation 3, the other room at 1.
  tools.SetSelectionKind(kSelectRooms);
  const int kitchen = RoomWithFloor("Carpet02.jpg");
  ASSERT_GT(kitchen, 0);
  const int other = kitchen == 1 ? 2 : 1;
  uRoom2D& from = *Rooms().GetRoom(kitchen);
  uRoom2D& to = *Rooms().GetRoom(other);
  from.RotateFloorTexture();
  from.RotateFloorTexture();
  ASSERT_EQ(from.GetFloorTextureRotation(), 3);
  while (to.GetFloorTextureRotation() != 1) to.RotateFloorTexture();
  to.OffsetFloorTexture(7, -4);
  const float offsetX = to.GetFloorTextureOffsetX(), offsetY = to.GetFloorTextureOffsetY();
  from.SetSelected(true);
  to.SetSelected(true);
  Key(area, 'C', ssCtrl);
  EXPECT_EQ(clipboard.GetContent(), UDecorationClipboard::kFurnitureItem) << "two rooms copy nothing";
  to.SetSelected(false);
  Key(area, 'C', ssCtrl);
  ASSERT_EQ(clipboard.GetContent(), UDecorationClipboard::kRoomAppearance);
  from.SetSelected(false);
  to.SetSelected(true);
  Key(area, 'V', ssCtrl);
  EXPECT_EQ(to.GetFloorTexturePath(), from.GetFloorTexturePath());
  EXPECT_EQ(to.GetWallTexturePath(), from.GetWallTexturePath());
  EXPECT_EQ(to.GetFloorTextureRotation(), 3) << "two quarter turns on from 1";
  EXPECT_EQ(to.GetFloorTextureMirrorX(), from.GetFloorTextureMirrorX());
  EXPECT_EQ(to.GetFloorTextureMirrorY(), from.GetFloorTextureMirrorY());
  EXPECT_FLOAT_EQ(to.GetFloorTextureScale(), from.GetFloorTextureScale());
  EXPECT_FLOAT_EQ(to.GetFloorTint().g, from.GetFloorTint().g);
  EXPECT_FLOAT_EQ(to.GetFloorTextureOffsetX(), offsetX) << "offsets stay";
  EXPECT_FLOAT_EQ(to.GetFloorTextureOffsetY(), offsetY);
  Screenshot(frmMain, "decoration-pasted");
}

}  // namespace
