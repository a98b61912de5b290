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

// What decoration mode builds from a plan's sketch each time the user looks
// at it (and the 3D view before it draws): the rooms, walls and outlines of
// the current sketch, with everything the user set carried over.
void RebuildAsTheEditorShowsIt(roomsmith::FloorPlanDocument& plan, const std::string& programFolder) {
  namespace rs = roomsmith;
  if (!plan.decoration.content) plan.decoration.content = std::make_shared<rs::DecorationContent>(programFolder);
  rs::DecorationContent& content = *plan.decoration.content;
  rs::DecorationSettings settings;
  settings.canvasWidth = plan.canvas.canvasWidth;
  settings.canvasHeight = plan.canvas.canvasHeight;
  settings.drawingScale = plan.canvas.scale;
  // The editor takes these preferences from the document it opens.
  settings.wallHeightCm = static_cast<float>(plan.decoration.properties.wallHeightCm);
  const rs::Vec3 colour = rs::ColorToVec3(plan.decoration.properties.wallColor);
  settings.wallColour = {colour.x, colour.y, colour.z};
  settings.programFolder = programFolder;
  content.WithLists([&] {
    rs::uTextureMode& m = content.Model();
    m.BuildFromSketch(plan.sketch, settings);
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
    rs::DecorationSettings settings;
    settings.canvasWidth = plan.canvas.canvasWidth;
    settings.canvasHeight = plan.canvas.canvasHeight;
    settings.drawingScale = plan.canvas.scale;
    settings.wallHeightCm = static_cast<float>(plan.decoration.properties.wallHeightCm);
    const rs::Vec3 colour = rs::ColorToVec3(plan.decoration.properties.wallColor);
    settings.wallColour = {colour.x, colour.y, colour.z};
    settings.programFolder = programFolder;
    m.BuildFromSketch(plan.sketch, settings);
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
      auto item = std::make_unique<rs::uFurniture>();
      const std::string folder = rs::FurnitureEntryFolder(programFolder, entry).value_or(std::string());
      item->SetLibraryRow(std::make_unique<rs::uFurniLibRow>(m.GetFurnitureTextures(), folder, programFolder));
      item->SetPosition(x, y);
      return m.GetFurniture()->Add(std::move(item));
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

  if (!programFolder.empty()) Write(folder + "/KitchenSink.rsm", KitchenSinkPlan(programFolder), programFolder);
}

}  // namespace ryn::datagen
