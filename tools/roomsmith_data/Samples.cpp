#include "Samples.h"

#include <cstdint>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

#include "decoration/DecorationContent.h"
#include "decoration/FurniLibRow.h"
#include "decoration/LampGroups.h"
#include "decoration/TexturePaths.h"
#include "io/FloorPlanFile.h"
#include "model/Helpers.h"

namespace ryn::datagen {

namespace {

// The work area of a 1024 x 768 screen: what a new document scrolls to the middle of.
constexpr int kWorkAreaWidth = 1024 - 48;
constexpr int kWorkAreaHeight = 768 - 120;

// What BuildFromSketch needs of the plan.
roomsmith::DecorationSettings SettingsOf(const roomsmith::FloorPlanDocument& plan, const std::string& programFolder) {
  namespace rs = roomsmith;
  rs::DecorationSettings settings;
  settings.canvasWidth = plan.canvas.canvasWidth;
  settings.canvasHeight = plan.canvas.canvasHeight;
  settings.drawingScale = plan.canvas.scale;
  // The editor takes these preferences from the document it opens.
  settings.wallHeightCm = static_cast<float>(plan.decoration.properties.wallHeightCm);
  const rs::Vec3 colour = rs::ColorToVec3(plan.decoration.properties.wallColor);
  settings.wallColour = {colour.x, colour.y, colour.z};
  settings.programFolder = programFolder;
  return settings;
}

// What decoration mode builds from a plan's sketch each time the user looks
// at it (and the 3D view before it draws): the rooms, walls and outlines of
// the current sketch, with everything the user set carried over.
void RebuildAsTheEditorShowsIt(roomsmith::FloorPlanDocument& plan, const std::string& programFolder) {
  namespace rs = roomsmith;
  if (!plan.decoration.content) plan.decoration.content = std::make_shared<rs::DecorationContent>(programFolder);
  rs::DecorationContent& content = *plan.decoration.content;
  content.WithLists([&] {
    rs::uTextureMode& m = content.Model();
    m.BuildFromSketch(plan.sketch, SettingsOf(plan, programFolder));
    m.ResetSelection();
  });
}

// The sample as the editor saves it after opening it and visiting every
// mode: written, read back through the editor's reader and rebuilt as its
// modes rebuild, until a round changes no byte. So opening a sample never
// leaves anything to save.
std::vector<std::uint8_t> AsTheEditorSavesIt(const roomsmith::FloorPlanDocument& plan,
                                             const std::string& programFolder) {
  namespace rs = roomsmith;
  std::vector<std::uint8_t> bytes = rs::SerializeDocument(rs::PartsOf(plan));
  for (int round = 0; round < 4; ++round) {
    rs::ReadResult read = rs::ParseDocument(bytes.data(), bytes.size(), programFolder);
    if (!read.document) throw std::runtime_error("a sample does not read back: " + read.error);
    RebuildAsTheEditorShowsIt(*read.document, programFolder);
    std::vector<std::uint8_t> again = rs::SerializeDocument(rs::PartsOf(*read.document));
    if (again == bytes) return bytes;
    bytes = std::move(again);
  }
  throw std::runtime_error("a sample changes every time the editor shows it");
}

void Write(const std::string& path, const roomsmith::FloorPlanDocument& document, const std::string& programFolder) {
  const std::vector<std::uint8_t> bytes = AsTheEditorSavesIt(document, programFolder);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

// A furniture item of the library entry ("category/sub-category/item") at
// (x, y) of the plan.
roomsmith::uFurniture& Place(roomsmith::uTextureMode& m, const std::string& programFolder, const std::string& entry,
                             float x, float y) {
  namespace rs = roomsmith;
  auto item = std::make_unique<rs::uFurniture>();
  const std::string folder = rs::FurnitureEntryFolder(programFolder, entry).value_or(std::string());
  item->SetLibraryRow(std::make_unique<rs::uFurniLibRow>(m.GetFurnitureTextures(), folder, programFolder));
  item->SetPosition(x, y);
  return m.GetFurniture()->Add(std::move(item));
}

void AddTwoRooms(roomsmith::uSetObj& sketch) {
  const double u = roomsmith::kUnitsPerCentimetre;
  const double left = 700, top = 550, width = 1000 * u, height = 400 * u, split = left + 600 * u;
  const double right = left + width, bottom = top + height;
  sketch.AddSegment(left, top, right, top);
  sketch.AddSegment(right, top, right, bottom);
  sketch.AddSegment(right, bottom, left, bottom);
  sketch.AddSegment(left, bottom, left, top);
  sketch.AddSegment(split, top, split, bottom);
}

}  // namespace

roomsmith::FloorPlanDocument KitchenSinkPlan(const std::string& programFolder) {
  namespace rs = roomsmith;
  rs::FloorPlanDocument plan;
  rs::NewDocument(plan, kWorkAreaWidth, kWorkAreaHeight);
  AddTwoRooms(plan.sketch);
  // A garden wall bent twice, standing apart from the house.
  plan.sketch.AddSegment(400, 1100, 400, 1300);
  plan.sketch.AddSegment(400, 1300, 600, 1300);
  plan.sketch.AddSegment(600, 1300, 600, 1200);

  auto content = std::make_shared<rs::DecorationContent>(programFolder);
  plan.decoration.content = content;
  plan.decoration.showIllumination = 1;
  plan.decoration.scrollX = 0.25f;
  plan.decoration.scrollY = 0.75f;
  content->WithLists([&] {
    rs::uTextureMode& m = content->Model();
    m.BuildFromSketch(plan.sketch, SettingsOf(plan, programFolder));
    const std::string data = programFolder + "data/";

    rs::uSetRoom2D& rooms = *m.GetRooms();
    if (rooms.GetCount() > 2) {
      rs::uRoom2D& kitchen = *rooms.GetRoom(1);
      kitchen.SetFloorTexture(data + "Floors/Textures/Carpet/Carpet02.jpg");
      kitchen.SetWallTexture(data + "Walls/Textures/Plaster/Plaster03.jpg");
      kitchen.SetFloorTint({1, 0.9f, 0.8f});
      kitchen.RotateFloorTexture();
      kitchen.ToggleMirrorV();
      kitchen.SetFloorTextureScale(1.05f);
      kitchen.ComputeTexCoords();
      // The panel refreshes the wall shadows after hiding walls, and so does reading.
      rooms.GetRoom(2)->SetHideWalls(true);
      m.RefreshRoomState();
    }
    if (m.GetPerimeters()->GetCount() > 0) {
      rs::uPerimeter2D& garden = *m.GetPerimeters()->GetItem(0);
      garden.SetTexture(data + "Walls/Textures/Plaster/Plaster01.jpg");
      garden.SetColor({0.8f, 0.8f, 0.7f});
      garden.SetHeight(150);
    }

    // A door and two windows on the first walls of the house.
    const rs::uSetWall2D& walls = *m.GetWalls();
    const struct {
      int wall;
      std::int32_t kind;
      const char* style;
    } openings[] = {
        {0, rs::kDoorOneWing, "Doors/Textures/Inner/Inner01A.jpg"},
        {1, rs::kWindowOneWing, "Windows/Textures/All/Window01A.jpg"},
        {2, rs::kWindowTwoWings, "Windows/Textures/All/Window02A.jpg"},
    };
    for (const auto& o : openings) {
      if (o.wall >= walls.GetWallCount()) break;
      const rs::uWall2D& wall = walls.GetWall(o.wall);
      auto opening = std::make_unique<rs::uObjInWall>();
      opening->SetKind(o.kind);
      opening->SetStylePath(data + o.style);
      opening->SetFlipRight(o.kind == rs::kWindowTwoWings);
      m.GetOpenings()->BindNew(std::move(opening), (wall.x1 + wall.x2) / 2, (wall.y1 + wall.y2) / 2, 0.5f, o.wall,
                               wall);
    }

    // Furniture: a lamp with two bulbs, and a bed turned and mirrored.
    const auto place = [&](const std::string& entry, float x, float y) -> rs::uFurniture& {
      return Place(m, programFolder, entry, x, y);
    };
    place("Lighting/Floor lamps/Twin floor lamp", 760, 950);
    rs::uFurniture& bed = place("Bedroom/Beds/Double bed", 1100, 900);
    bed.SetOrientation(1, 12.5f, true, false);
    place("Kitchen/Units/Kitchen island", 880, 880);

    // Three bulbs around a centre in the garden.
    rs::UGroupLight2D::SetProgramFolder(programFolder);
    rs::UGroupLight2D& group = rs::AddGroup();
    group.SetBulbCount(3);
    group.MoveTo(500, 500);
    group.SetRotation(30);
    group.SetColor(1, 0.8f, 0.6f);

    // A stair that climbs east and turns north at a right angle.
    auto stair = std::make_unique<rs::uStair2D>();
    stair->AddPoint(1200, 300);
    stair->AddPoint(1400, 300);
    float x = 1400, y = 450;
    if (stair->CanAddPoint(x, y)) stair->AddPoint(x, y);
    stair->SetWidthCm(100);
    stair->SetTexturePath(data + "Floors/Textures/Carpet/Carpet01.jpg");
    stair->BuildStepLines();
    m.GetStairs()->Add(std::move(stair));

    rs::SetAmbientColor({0.3f, 0.3f, 0.35f});
    rs::SetAmbientDarkness(0.8f);
  });
  return plan;
}

roomsmith::FloorPlanDocument FurnishedFlatPlan(const std::string& programFolder) {
  namespace rs = roomsmith;
  rs::FloorPlanDocument plan;
  rs::NewDocument(plan, kWorkAreaWidth, kWorkAreaHeight);
  // 12 x 8 m: the living room takes the left 6 m; on the right the bedroom
  // and the bathroom (4 and 2 m wide) lie north of the kitchen. Sketch
  // coordinates run down the canvas.
  const double u = rs::kUnitsPerCentimetre;
  const double x0 = 600, x1 = x0 + 600 * u, x2 = x0 + 1000 * u, x3 = x0 + 1200 * u;
  const double y0 = 450, ym = y0 + 400 * u, y1 = y0 + 800 * u;
  rs::uSetObj& sketch = plan.sketch;
  sketch.AddSegment(x0, y0, x3, y0);
  sketch.AddSegment(x3, y0, x3, y1);
  sketch.AddSegment(x3, y1, x0, y1);
  sketch.AddSegment(x0, y1, x0, y0);
  sketch.AddSegment(x1, y0, x1, y1);
  sketch.AddSegment(x1, ym, x3, ym);
  sketch.AddSegment(x2, y0, x2, ym);

  auto content = std::make_shared<rs::DecorationContent>(programFolder);
  plan.decoration.content = content;
  plan.decoration.showIllumination = 1;
  content->WithLists([&] {
    rs::uTextureMode& m = content->Model();
    m.BuildFromSketch(plan.sketch, SettingsOf(plan, programFolder));
    const std::string data = programFolder + "data/";
    // Plan coordinates run up the canvas.
    const float top = plan.canvas.canvasHeight;
    const auto planY = [&](double sketchY) { return static_cast<float>(top - sketchY); };

    rs::uSetRoom2D& rooms = *m.GetRooms();
    const struct {
      float x, y;
      const char* floor;
      const char* walls;
    } decor[] = {
        {static_cast<float>(x0 + 40), planY(y0 + 40), "Floors/Textures/Wood-Parquet/Parquet01.jpg",
         "Walls/Textures/Plaster/Plaster02.jpg"},
        {static_cast<float>(x1 + 40), planY(y0 + 40), "Floors/Textures/Carpet/Carpet03.jpg",
         "Walls/Textures/Plaster/Plaster03.jpg"},
        {static_cast<float>(x2 + 20), planY(y0 + 40), "Floors/Textures/Tiles/Tiles04.jpg",
         "Walls/Textures/Tiles/Bath Tiles02.jpg"},
        {static_cast<float>(x1 + 40), planY(ym + 40), "Floors/Textures/Tiles/Tiles01.jpg",
         "Walls/Textures/Tiles/Kitchen Tiles01.jpg"},
    };
    for (const auto& d : decor) {
      const int r = rooms.FindRoomAt(d.x, d.y);
      if (r < 1) continue;
      rs::uRoom2D& room = *rooms.GetRoom(r);
      room.SetFloorTexture(data + d.floor);
      room.SetWallTexture(data + d.walls);
      room.ComputeTexCoords();
    }
    if (rooms.GetCount() > 0) {
      rooms.GetRoom(0)->SetFloorTexture(data + "Floors/Textures/Garden-Out/Grass01.jpg");
      rooms.GetRoom(0)->ComputeTexCoords();
    }
    m.RefreshRoomState();

    // Doors between the rooms and from the garden, windows in the outer walls.
    const rs::uSetWall2D& walls = *m.GetWalls();
    const auto bind = [&](std::int32_t kind, const char* style, double sx, double sy) {
      float x = static_cast<float>(sx), y = planY(sy);
      for (int i = 0; i < walls.GetWallCount(); ++i) {
        const rs::uWall2D& wall = walls.GetWall(i);
        float px = x, py = y, t = 0;
        if (!wall.ProjectPoint(px, py, 2, t)) continue;
        auto opening = std::make_unique<rs::uObjInWall>();
        opening->SetKind(kind);
        opening->SetStylePath(data + style);
        opening->SetFlipRight(kind == rs::kWindowTwoWings);
        m.GetOpenings()->BindNew(std::move(opening), px, py, t, i, wall);
        return;
      }
    };
    const char* door = "Doors/Textures/Inner/Inner01A.jpg";
    const char* panelled = "Doors/Textures/Inner/Inner02A.jpg";
    const char* window = "Windows/Textures/All/Window01A.jpg";
    const char* wide = "Windows/Textures/All/Window02A.jpg";
    bind(rs::kDoorOneWing, panelled, x0, y0 + 500 * u);
    bind(rs::kDoorOneWing, door, x1, y0 + 300 * u);
    bind(rs::kDoorOneWing, door, x1, y0 + 600 * u);
    bind(rs::kDoorOneWing, door, x2, y0 + 300 * u);
    bind(rs::kWindowTwoWings, wide, x0 + 200 * u, y0);
    bind(rs::kWindowOneWing, window, x0 + 450 * u, y0);
    bind(rs::kWindowTwoWings, wide, x0 + 300 * u, y1);
    bind(rs::kWindowOneWing, window, x1 + 200 * u, y0);
    bind(rs::kWindowOneWing, window, x3, y0 + 200 * u);
    bind(rs::kWindowTwoWings, wide, x1 + 300 * u, y1);

    // Furniture in plan coordinates from the rooms' corners, in centimetres.
    const auto at = [&](const std::string& entry, double sx, double sy, double cmRight, double cmDown,
                        std::int32_t quarterTurns = 0) -> rs::uFurniture& {
      rs::uFurniture& item = Place(m, programFolder, entry, static_cast<float>(sx + cmRight * u),
                                   planY(sy + cmDown * u));
      if (quarterTurns != 0) item.SetOrientation(quarterTurns, 0, false, false);
      return item;
    };
    // The living room with its dining corner.
    at("Living room/Sofas/Sofa 3 seats", x0, y0, 300, 60);
    at("Living room/Sofas/Armchair", x0, y0, 90, 230, 1);
    at("Living room/Sofas/Footstool", x0, y0, 190, 220);
    at("Living room/Tables/Coffee table", x0, y0, 300, 220);
    at("Living room/Storage/TV unit", x0, y0, 300, 370, 2);
    at("Living room/Storage/Bookcase", x0, y0, 570, 180, 3);
    at("Living room/Storage/Sideboard", x0, y0, 570, 720, 3);
    at("Lighting/Ceiling lamps/Chandelier", x0, y0, 300, 220);
    at("Lighting/Floor lamps/Arc lamp", x0, y0, 520, 60);
    at("Lighting/Floor lamps/Floor lamp", x0, y0, 60, 60);
    at("Dining/Tables/Dining table for 6", x0, y0, 330, 620);
    at("Lighting/Ceiling lamps/Ceiling lamp", x0, y0, 330, 620);
    at("Garden/Plants/Ficus", x0, y0, 540, 450);
    // The bedroom with a desk corner.
    at("Bedroom/Beds/Double bed", x1, y0, 200, 110);
    at("Bedroom/Bedside/Nightstand with lamp", x1, y0, 90, 30);
    at("Bedroom/Bedside/Nightstand with lamp", x1, y0, 310, 30);
    at("Bedroom/Wardrobes/Wardrobe 3 doors", x1, y0, 360, 300, 3);
    at("Office/Desks/Desk", x1, y0, 90, 360, 2);
    at("Office/Desks/Office chair", x1, y0, 90, 320);
    // The bathroom.
    at("Bathroom/Baths/Bathtub", x2, y0, 100, 50);
    at("Bathroom/Basins/Washbasin", x2, y0, 170, 230, 3);
    at("Bathroom/Toilets/Toilet", x2, y0, 170, 340, 3);
    at("Lighting/Ceiling lamps/Ceiling lamp", x2, y0, 100, 200);
    // The kitchen.
    at("Kitchen/Units/Fridge", x1, ym, 40, 360, 2);
    at("Kitchen/Units/Sink unit", x1, ym, 130, 365, 2);
    at("Kitchen/Units/Cooker", x1, ym, 210, 365, 2);
    at("Kitchen/Units/Base unit 90", x1, ym, 290, 365, 2);
    at("Kitchen/Units/Kitchen island", x1, ym, 300, 170);
    at("Dining/Chairs/Bar stool", x1, ym, 260, 100);
    at("Dining/Chairs/Bar stool", x1, ym, 340, 100);
    // The garden south of the house.
    at("Garden/Outdoor/Garden table", x0, y1, 200, 250);
    at("Garden/Outdoor/Sun lounger", x0, y1, 500, 200);
    at("Garden/Outdoor/Parasol", x0, y1, 200, 250);
    at("Garden/Plants/Palm", x0, y1, 700, 120);
    at("Garden/Plants/Bush", x0, y1, -120, 100);

    // Two bulbs over the garden table.
    rs::UGroupLight2D::SetProgramFolder(programFolder);
    rs::UGroupLight2D& group = rs::AddGroup();
    group.SetBulbCount(2);
    group.MoveTo(static_cast<float>(x0 + 200 * u), planY(y1 + 250 * u));

    // A stair along the living room's west wall, climbing north.
    auto stair = std::make_unique<rs::uStair2D>();
    stair->AddPoint(static_cast<float>(x0 + 50 * u), planY(y0 + 780 * u));
    stair->AddPoint(static_cast<float>(x0 + 50 * u), planY(y0 + 380 * u));
    stair->SetWidthCm(90);
    stair->SetTexturePath(data + "Floors/Textures/Wood-Parquet/Wood03.jpg");
    stair->BuildStepLines();
    m.GetStairs()->Add(std::move(stair));

    rs::SetAmbientColor({0.3f, 0.3f, 0.33f});
    rs::SetAmbientDarkness(0.75f);
  });
  return plan;
}

void WriteSamplePlans(const std::string& folder, const std::string& programFolder) {
  roomsmith::FloorPlanDocument empty;
  roomsmith::NewDocument(empty, kWorkAreaWidth, kWorkAreaHeight);
  Write(folder + "/Empty.rsm", empty, programFolder);

  // Two rooms of 6 x 4 m and 4 x 4 m side by side, in the middle of the
  // canvas; the shared wall is drawn last and splits the outline's long walls.
  roomsmith::FloorPlanDocument plan;
  roomsmith::NewDocument(plan, kWorkAreaWidth, kWorkAreaHeight);
  AddTwoRooms(plan.sketch);
  Write(folder + "/TwoRooms.rsm", plan, programFolder);

  if (programFolder.empty()) return;
  Write(folder + "/KitchenSink.rsm", KitchenSinkPlan(programFolder), programFolder);
  Write(folder + "/FurnishedFlat.rsm", FurnishedFlatPlan(programFolder), programFolder);
}

}  // namespace ryn::datagen
