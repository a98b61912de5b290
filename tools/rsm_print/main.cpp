// rsm_print FILE.rsm: every field of a floor plan document, one per line,
// in file order. Exit status 1 with the reason when the file does not read.
#include <charconv>
#include <cstdio>
#include <string>
#include <system_error>

#include "decoration/DecorationContent.h"
#include "io/FloorPlanFile.h"

namespace rs = ryn::roomsmith;

namespace {

// Shortest text that reads back as the same value: 0.9f prints as 0.9.
template <typename T>
std::string N(T value) {
  // Without a format argument, to_chars writes the shortest round-trip form. 64 bytes is enough
  // for any double; any failure prints "?".
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

// These exact-match overloads win over the template, so bytes print as decimal through to_string
// and C strings are copied as text instead of reaching to_chars.
std::string N(std::uint8_t value) { return std::to_string(value); }
std::string N(const char* text) { return text; }

// The fold appends a space and then each value: Line("a", 1, 2) prints "a: 1 2", and with no
// values just "a:".
template <typename... T>
void Line(const char* name, const T&... values) {
  std::string text = std::string(name) + ":";
  ((text += ' ', text += N(values)), ...);
  std::puts(text.c_str());
}

void PrintDocument(const rs::FloorPlanDocument& d) {
  // The header comes from FileHeader(), not from the file read, and is shown as two uppercase hex
  // digits per byte; hex[3] holds two digits and the terminator.
  std::string header;
  for (const std::uint8_t b : rs::FileHeader()) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", b);
    header += hex;
  }
  Line("header", header.c_str());

  const rs::uSetObj& s = d.sketch;
  Line("sketch.points", s.GetPointCount());
  for (int i = 0; i < s.GetPointCount(); ++i)
    Line(("sketch.point[" + std::to_string(i) + "]").c_str(), s.GetPoint(i)->GetX(), s.GetPoint(i)->GetY());
  Line("sketch.walls", s.GetWallCount());
  for (int i = 0; i < s.GetWallCount(); ++i) {
    const rs::uWall* w = s.GetWall(i);
    // Walls refer to their end points by index, matching the sketch.point lines above.
    Line(("sketch.wall[" + std::to_string(i) + "]").c_str(), s.IndexOfPoint(w->GetPointA()),
         s.IndexOfPoint(w->GetPointB()), "id", w->GetId());
  }
  Line("sketch.next_wall_id", s.GetNextWallId());

  const rs::CanvasValues& c = d.canvas;
  Line("canvas.width", c.canvasWidth);
  Line("canvas.height", c.canvasHeight);
  Line("canvas.scroll", c.scrollX, c.scrollY);
  Line("canvas.zoom", c.zoom);
  Line("canvas.scale", c.scale);
  Line("canvas.reserved", c.reserved1, c.reserved2);
  Line("sketch.scroll_fraction", d.scroll.x, d.scroll.y);

  const rs::DecorationBlock& dec = d.decoration;
  const rs::DocumentProperties& p = dec.properties;
  Line("decoration.show_illumination", dec.showIllumination);
  Line("properties.wall_shadow_strength", p.wallShadowStrength);
  Line("properties.wall_shadow_length", p.wallShadowLength);
  Line("properties.shadows_over_furniture", p.shadowsOverFurniture);
  Line("properties.wall_shadows", p.wallShadows);
  Line("properties.unit", p.unitIndex, (std::string("(") + rs::UnitAt(p.unitIndex).name + ")").c_str());
  Line("properties.unit_factor", p.unitFactor);
  Line("properties.wall_height_cm", p.wallHeightCm);
  // The colour's red is in the lowest byte: 0x00336699 prints as "#996633". colour[8] fits '#',
  // six digits and the terminator.
  char colour[8];
  std::snprintf(colour, sizeof colour, "#%02X%02X%02X", p.wallColor & 0xFF, (p.wallColor >> 8) & 0xFF,
                (p.wallColor >> 16) & 0xFF);
  Line("properties.wall_color", colour);
  // With no decoration content, the counts are skipped but the scroll fraction below still prints.
  if (dec.content) {
    const rs::DecorationContent& content = *dec.content;
    content.WithLists([&] {
      const rs::uTextureMode& m = content.Model();
      // The lamp count, ambient values and group count come from free functions rather than
      // `content`, and they are read inside the WithLists callback together with the model.
      Line("decoration.lamps", rs::GetLightCount());
      const rs::TexTint& ambient = rs::GetAmbientColor();
      Line("decoration.ambient_color", ambient.r, ambient.g, ambient.b);
      Line("decoration.ambient_darkness", rs::GetAmbientDarkness());
      Line("decoration.lamp_groups", rs::GetGroupCount());
      Line("decoration.walls", m.GetWalls()->GetWallCount());
      // Absent outlines print "absent", so they are not mistaken for an empty list.
      if (m.HasBuildingOutlines())
        Line("decoration.building_outlines", static_cast<int>(m.GetBuildingOutlines().size()));
      else
        Line("decoration.building_outlines", "absent");
      Line("decoration.rooms", m.GetRooms()->GetCount());
      Line("decoration.doors_and_windows", m.GetOpenings()->GetCount());
      Line("decoration.furniture", m.GetFurniture()->GetCount());
      Line("decoration.perimeters", m.GetPerimeters()->GetCount());
      Line("decoration.stairs", m.GetStairs()->GetCount());
    });
  }
  Line("decoration.scroll_fraction", dec.scrollX, dec.scrollY);

  const rs::ViewValues& v = d.view;
  Line("view.camera_distance", v.cameraDistance);
  Line("view.camera_spare", v.cameraSpare);
  Line("view.camera_tilt", v.cameraTilt);
  Line("view.camera_heading", v.cameraHeading);
  Line("view.camera_pan", v.cameraPan[0], v.cameraPan[1], v.cameraPan[2]);
  Line("view.field_of_view", v.fieldOfView);
  Line("view.auto_render", v.autoRender);
  Line("view.sun_icon", v.sunIconLeft, v.sunIconTop);
  Line("view.wall_height_mode", v.wallHeightMode);
  Line("view.sun_slider", v.sunSlider);
  Line("view.indoor_slider", v.indoorSlider);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: rsm_print FILE.rsm\n");
    return 2;
  }
  const rs::ReadResult read = rs::ReadDocument(argv[1]);
  // A null document means the read failed; its error text goes to stderr and the exit status is 1,
  // while a wrong argument count gives 2.
  if (!read.document) {
    std::fprintf(stderr, "%s: %s\n", argv[1], read.error.c_str());
    return 1;
  }
  PrintDocument(*read.document);
  return 0;
}
