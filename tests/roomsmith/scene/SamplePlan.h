// A two-room plan with everything the 3D view draws: a door between the
// rooms, a window in an outer wall, four lamps and ten furniture items from
// the generated data folder. Sketch 200..800 x 200..500 on a 1000 x 700
// canvas at scale 1.
#pragma once

#include <memory>
#include <string>

#include "decoration/FurniLibRow.h"
#include "decoration/LampGroups.h"
#include "decoration/TextureMode.h"
#include "model/Sketch.h"

namespace rtest {

// Builds the whole plan in its constructor. The settings must be filled before BuildFromSketch,
// openings need the walls that it builds, and furniture rows use the mode's texture store.
class SamplePlan {
 public:
  static constexpr float kCanvasWidth = 1000, kCanvasHeight = 700;

  explicit SamplePlan(const std::string& programFolder) {
    using namespace ryn::roomsmith;
    settings.canvasWidth = kCanvasWidth;
    settings.canvasHeight = kCanvasHeight;
    settings.programFolder = programFolder;
    // Two 300 x 300 squares whose shared wall at x = 500 is added once for each room.
    for (float x : {200.0f, 500.0f}) {
      sketch.AddSegment(x, 200, x + 300, 200);
      sketch.AddSegment(x + 300, 200, x + 300, 500);
      sketch.AddSegment(x + 300, 500, x, 500);
      sketch.AddSegment(x, 500, x, 200);
    }
    mode.BuildFromSketch(sketch, settings);
    // Sketch y is flipped against the canvas height: sketch (350, 350) becomes (350, 700 - 350).
    // Only a found room (r > 0) is tinted.
    if (const int r = mode.GetRooms()->FindRoomAt(350, kCanvasHeight - 350); r > 0)
      mode.GetRooms()->GetRoom(r)->SetFloorTint({0.9f, 0.8f, 0.6f});
    // Kind 16 is a door on the shared wall; kind 1 is a window on the left room's lower outer
    // wall.
    AddOpening(500, 350, 16, "data/Doors/Textures/Inner/Inner01A.jpg");
    AddOpening(350, 500, 1, "data/Windows/Textures/All/Window01A.jpg");
    const char* items[] = {"Living room/Sofas/Sofa 3 seats", "Living room/Sofas/Armchair",
                           "Living room/Storage/Bookcase",   "Dining/Tables/Dining table for 4",
                           "Office/Desks/Filing cabinet",    "Kitchen/Units/Fridge",
                           "Kitchen/Units/Cooker",           "Kitchen/Units/Sink unit",
                           "Kitchen/Units/Dishwasher",       "Bedroom/Wardrobes/Chest of drawers"};
    const float at[10][2] = {{300, 260}, {250, 420}, {420, 440}, {330, 380}, {440, 260},
                             {560, 260}, {640, 260}, {720, 260}, {650, 380}, {740, 440}};
    for (int i = 0; i < 10; ++i) {
      auto f = std::make_unique<uFurniture>();
      f->SetLibraryRow(std::make_unique<uFurniLibRow>(mode.GetFurnitureTextures(),
                                                      programFolder + "data/Furnitures/" + items[i] + "/", programFolder));
      f->SetPosition(at[i][0], kCanvasHeight - at[i][1]);
      mode.GetFurniture()->Add(std::move(f));
    }
    for (auto [x, y] : {std::pair{300.0f, 320.0f}, {420.0f, 360.0f}, {600.0f, 330.0f}, {700.0f, 400.0f}}) {
      UGroupLight2D& g = AddGroup();
      g.SetBulbCount(1);
      g.MoveTo(x, kCanvasHeight - y);
      g.SetIntensity(1);
    }
  }
  // The lamp groups are not fields of this object, so the destructor clears them to end them with
  // the plan.
  ~SamplePlan() { ryn::roomsmith::ClearGroups(); }
  SamplePlan(const SamplePlan&) = delete;
  SamplePlan& operator=(const SamplePlan&) = delete;

  ryn::roomsmith::DecorationSettings settings;
  ryn::roomsmith::uTextureMode mode;
  ryn::roomsmith::uSetObj sketch;

 private:
  // An opening in the wall through the sketch point (x, y).
  void AddOpening(float x, float y, int kind, const std::string& style) {
    using namespace ryn::roomsmith;
    const float px = x, py = kCanvasHeight - y;
    const uSetWall2D& walls = *mode.GetWalls();
    for (int i = 0; i < walls.GetWallCount(); ++i) {
      const uWall2D& w = walls.GetWall(i);
      const float dx = w.x2 - w.x1, dy = w.y2 - w.y1;
      const float len2 = dx * dx + dy * dy;
      if (len2 <= 0) continue;
      // t is where the point's perpendicular meets the wall, 0 at (x1, y1) and 1 at (x2, y2). For
      // a wall from (500, 500) to (500, 200) and the door at (500, 350): t = (-150 * -300) / 90000
      // = 0.5, with no offset.
      const float t = ((px - w.x1) * dx + (py - w.y1) * dy) / len2;
      const float cx = w.x1 + t * dx - px, cy = w.y1 + t * dy - py;
      // Accepted only away from the wall's ends (t between 0.1 and 0.9) and within 1 unit of the
      // line.
      if (t <= 0.1f || t >= 0.9f || cx * cx + cy * cy > 1) continue;
      auto o = std::make_unique<uObjInWall>();
      o->SetKind(kind);
      o->SetStylePath(settings.programFolder + style);
      if (kind == 16) {
        o->SetRaising(0);
        o->SetHeight(200);
      }
      o->Bind(px, py, t, i, w.wallId, w.GetAngleDegrees(), w);
      mode.GetOpenings()->Add(std::move(o));
      // The first matching wall takes the opening; if no wall matches, nothing is added and no
      // error is given.
      return;
    }
  }
};

}  // namespace rtest
