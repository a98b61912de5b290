/*
 * Builds the furniture catalogue and the door and window models as solid shapes. Each builder adds
 * boxes, extrusions, cylinders and bars to a Model under one key, in centimetres with z up and the
 * front on -y. Lit pieces also push LampSpec entries, which Item moves together with the model
 * when it centres the footprint. FurnitureCatalogue names each item by its folder path and derives
 * the key from the last path segment; OpeningModels builds doors and windows with their sizes and
 * texture.
 */
#include "Furniture.h"

#include <cmath>
#include <functional>

namespace ryn::datagen {

namespace {

// Used for all angles in radians; LampSpec positions and part turns given elsewhere here are in
// degrees or centimetres.
constexpr double kPi = 3.14159265358979323846;
using Outline = std::vector<std::array<double, 2>>;

// Materials
const Material kOak = Textured("oak.jpg");
const Material kWalnut = Textured("walnut.jpg");
const Material kPine = Textured("pine.jpg");
const Material kWhiteWood = Textured("whitewood.jpg");
const Material kSteel = Textured("steel.jpg");
const Material kMarble = Textured("marble.jpg");
const Material kLeaves = Textured("leaves.jpg");
const Material kBlueFabric = Textured("fabric_blue.jpg");
const Material kBeigeFabric = Textured("fabric_beige.jpg");
const Material kGreyFabric = Textured("fabric_grey.jpg");
const Material kRedFabric = Textured("fabric_red.jpg");
const Material kWhite = Colour(0xF4F4F2);
const Material kPorcelain = Colour(0xFAFAFA);
const Material kBlack = Colour(0x202022);
const Material kDarkGrey = Colour(0x4A4C50);
const Material kChrome = Colour(0xC8CCD0);
const Material kBrass = Colour(0xC9A640);
const Material kTerracotta = Colour(0xB5603A);
const Material kLinen = Colour(0xF2EEE6);
const Material kPillow = Colour(0xFFFFFF);
const Material kLampShade = Colour(0xF3E6C8);
const Material kGlass = Colour(0x9CC4D8);
const Material kWater = Colour(0xBFDCEB);
const Material kGreen = Colour(0x3F7F34);
const Material kLightGreen = Colour(0x6FA844);

// Drops spaces and hyphens and upper-cases the letter after each, and the first: "Chest of
// drawers" becomes "ChestOfDrawers", "Wardrobe 2 doors" becomes "Wardrobe2Doors"; other characters
// pass unchanged.
std::string Key(const std::string& name) {
  std::string k;
  bool up = true;
  for (char c : name) {
    if (c == ' ' || c == '-') {
      up = true;
      continue;
    }
    k += up && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    up = false;
  }
  return k;
}

// ---------------------------------------------------------------- bedroom

Model Bed(const std::string& key, double w, double l, const Material& frame, const Material& duvet, int pillows) {
  // Frame base up to 30, headboard the last 6 cm at +y up to 95, mattress 30 to 50, duvet lying 44
  // to 56, pillows on top up to 62.
  Model m;
  const double x0 = -w / 2, x1 = w / 2, y0 = -l / 2, y1 = l / 2;
  m.Add(key, frame).Box(x0, y0, 0, x1, y1 - 6, 30);
  m.Add(key, frame).Box(x0, y1 - 6, 0, x1, y1, 95);
  m.Add(key, kLinen).Extrude(RoundedRect(x0 + 3, y0 + 3, x1 - 3, y1 - 8, 5), 30, 50);
  // Duvet over the lower two thirds with its turned-down edge.
  m.Add(key, duvet).Extrude(RoundedRect(x0 + 1, y0 + 1, x1 - 1, y1 - 62, 6), 44, 56);
  m.Add(key, kLinen).Box(x0 + 1, y1 - 74, 50, x1 - 1, y1 - 62, 57);
  // Pillows share the width less 8 cm at each side and 6 cm between; w = 160 with two pillows
  // gives (160 - 16 - 6) / 2 = 69 each, at x -72 and 3. pillows must be at least 1.
  const double pw = (w - 16 - (pillows - 1) * 6) / pillows;
  for (int i = 0; i < pillows; ++i) {
    const double px = x0 + 8 + i * (pw + 6);
    m.Add(key, kPillow).Extrude(RoundedRect(px, y1 - 52, px + pw, y1 - 12, 8), 50, 62);
  }
  return m;
}

Model Cot(const std::string& key) {
  Model m;
  const double w = 70, l = 130;
  m.Add(key, kLinen).Box(-w / 2 + 4, -l / 2 + 4, 30, w / 2 - 4, l / 2 - 4, 42);
  m.Add(key, kPillow).Extrude(RoundedRect(-20, l / 2 - 32, 20, l / 2 - 8, 6), 42, 48);
  m.Add(key, Colour(0xF2C8D2)).Extrude(RoundedRect(-w / 2 + 5, -l / 2 + 5, w / 2 - 5, 20, 6), 40, 46);
  // Rails and bars all round.
  m.Add(key, kWhiteWood).Box(-w / 2, -l / 2, 0, -w / 2 + 4, l / 2, 90);
  m.Add(key, kWhiteWood).Box(w / 2 - 4, -l / 2, 0, w / 2, l / 2, 90);
  m.Add(key, kWhiteWood).Box(-w / 2 + 4, -l / 2, 85, w / 2 - 4, -l / 2 + 4, 90);
  m.Add(key, kWhiteWood).Box(-w / 2 + 4, l / 2 - 4, 85, w / 2 - 4, l / 2, 90);
  // With w = 70 the bars stand at x = -25, -17 … 23, seven on each long side, stopping before the
  // right rail.
  for (double x = -w / 2 + 10; x < w / 2 - 6; x += 8) {
    m.Add(key, kWhiteWood).Cylinder(x, -l / 2 + 2, 30, 85, 1.2, 1.2, 6);
    m.Add(key, kWhiteWood).Cylinder(x, l / 2 - 2, 30, 85, 1.2, 1.2, 6);
  }
  return m;
}

Model Cabinet(const std::string& key, double w, double d, double h, int doors, const Material& body, bool drawers) {
  Model m;
  // The body stops 2 cm short of the front so the fronts at -d/2 sit flush; the top overhangs 1 cm
  // all round.
  m.Add(key, body).Box(-w / 2, -d / 2 + 2, 0, w / 2, d / 2, h);
  m.Add(key, body).Box(-w / 2 - 1, -d / 2 - 1, h, w / 2 + 1, d / 2 + 1, h + 2);
  // Fronts with a gap between them and a handle on each.
  const double fw = w / doors;
  for (int i = 0; i < doors; ++i) {
    const double fx = -w / 2 + i * fw;
    m.Add(key, body).Box(fx + 0.5, -d / 2, 2, fx + fw - 0.5, -d / 2 + 2, h - 2);
    // Drawers get a 16 cm centred handle; doors alternate right then left, so door pairs have
    // handles near their shared edge, and with three doors the last handle is on its right.
    const double hx = drawers ? fx + fw / 2 : (i % 2 == 0 ? fx + fw - 6 : fx + 6);
    m.Add(key, kChrome).Box(hx - (drawers ? 8 : 1), -d / 2 - 3, h * 0.5, hx + (drawers ? 8 : 1), -d / 2, h * 0.5 + 2);
    // From above the fronts show as a band along the front edge.
    m.Add(key, kDarkGrey).Box(fx + 1, -d / 2 + 2, h + 2, fx + fw - 1, -d / 2 + 6, h + 2.4);
  }
  return m;
}

void TableLamp(Model& m, const std::string& key, double x, double y, double z) {
  m.Add(key, kBrass).Cylinder(x, y, z, z + 3, 8, 8, 16);
  m.Add(key, kBrass).Cylinder(x, y, z + 3, z + 30, 1.2, 1.2, 8);
  // The shade starts at z + 25, below the stem top at z + 30, so the stem ends inside it.
  m.Add(key, kLampShade).Cylinder(x, y, z + 25, z + 45, 16, 10, 24);
}

// ---------------------------------------------------------------- living

Model Sofa(const std::string& key, double w, double d, int seats, const Material& fabric) {
  Model m;
  const double arm = 18, back = 20;
  m.Add(key, fabric).Extrude(RoundedRect(-w / 2, -d / 2, w / 2, d / 2, 4), 10, 40);
  m.Add(key, fabric).Extrude(RoundedRect(-w / 2, d / 2 - back, w / 2, d / 2, 6), 40, 85);
  m.Add(key, fabric).Extrude(RoundedRect(-w / 2, -d / 2, -w / 2 + arm, d / 2 - back + 2, 7), 40, 64);
  m.Add(key, fabric).Extrude(RoundedRect(w / 2 - arm, -d / 2, w / 2, d / 2 - back + 2, 7), 40, 64);
  // Seat cushions share the width between the two 18 cm arms: the armchair, w = 88, gets one 52 cm
  // cushion.
  const double cw = (w - 2 * arm) / seats;
  for (int i = 0; i < seats; ++i) {
    const double cx = -w / 2 + arm + i * cw;
    m.Add(key, fabric).Extrude(RoundedRect(cx + 1, -d / 2 + 2, cx + cw - 1, d / 2 - back, 6), 40, 52);
    m.Add(key, fabric).Extrude(RoundedRect(cx + 2, d / 2 - back - 12, cx + cw - 2, d / 2 - back + 2, 5), 52, 80);
  }
  for (double sx : {-w / 2 + 6, w / 2 - 6})
    for (double sy : {-d / 2 + 6, d / 2 - 6}) m.Add(key, kBlack).Cylinder(sx, sy, 0, 10, 2.5, 2, 8);
  return m;
}

Model CornerSofa(const std::string& key) {
  Model m;
  const double w = 250, l = 200, d = 90, back = 20, arm = 18;
  const Material& f = kGreyFabric;
  // Long side along the top, short side down the left.
  m.Add(key, f).Extrude({{-w / 2, l / 2 - d}, {w / 2, l / 2 - d}, {w / 2, l / 2}, {-w / 2, l / 2}}, 10, 40);
  m.Add(key, f).Box(-w / 2, -l / 2, 10, -w / 2 + d, l / 2 - d, 40);
  m.Add(key, f).Box(-w / 2 + back, l / 2 - back, 40, w / 2, l / 2, 85);
  m.Add(key, f).Box(-w / 2, -l / 2, 40, -w / 2 + back, l / 2, 85);
  m.Add(key, f).Extrude(RoundedRect(w / 2 - arm, l / 2 - d, w / 2, l / 2 - back, 6), 40, 64);
  m.Add(key, f).Extrude(RoundedRect(-w / 2 + back, -l / 2, -w / 2 + d, -l / 2 + arm, 6), 40, 64);
  for (int i = 0; i < 3; ++i) {
    // Cushions start at x = -103 and step 68 cm, so the last ends at 99, short of the right arm at
    // 107.
    const double x = -w / 2 + back + 2 + i * 68;
    m.Add(key, f).Extrude(RoundedRect(x, l / 2 - d + 2, x + 66, l / 2 - back, 6), 40, 52);
  }
  for (int i = 0; i < 2; ++i) {
    // Two cushions from y = -80 reach 8, just short of the long run's start at 10.
    const double y = -l / 2 + arm + 2 + i * 45;
    m.Add(key, f).Extrude(RoundedRect(-w / 2 + back, y, -w / 2 + d - 2, y + 43, 6), 40, 52);
  }
  m.Add(key, kBeigeFabric).Extrude(RoundedRect(-w / 2 + 24, l / 2 - 40, -w / 2 + 60, l / 2 - 24, 6), 52, 74);
  return m;
}

Model Footstool(const std::string& key) {
  Model m;
  m.Add(key, kRedFabric).Extrude(RoundedRect(-30, -30, 30, 30, 8), 8, 42);
  for (double sx : {-24.0, 24.0})
    for (double sy : {-24.0, 24.0}) m.Add(key, kWalnut).Cylinder(sx, sy, 0, 8, 2.5, 2.5, 8);
  return m;
}

Model CoffeeTable(const std::string& key) {
  Model m;
  m.Add(key, kWalnut).Extrude(RoundedRect(-55, -30, 55, 30, 4), 38, 42);
  for (double sx : {-50.0, 50.0})
    for (double sy : {-25.0, 25.0}) m.Add(key, kWalnut).Box(sx - 2.5, sy - 2.5, 0, sx + 2.5, sy + 2.5, 38);
  // The two books and the bowl are ornaments on the top at 42.
  m.Add(key, Colour(0x8A2A2A)).BoxAt(-25, 5, 42, 30, 22, 46, 12);
  m.Add(key, Colour(0x2A4A7A)).BoxAt(-23, 6, 46, 26, 19, 48, 4);
  m.Add(key, kPorcelain).Cylinder(28, -4, 42, 50, 12, 14, 24);
  m.Add(key, Colour(0xE0A030)).Cylinder(28, -4, 48, 53, 8, 6, 16);
  return m;
}

Model RoundTable(const std::string& key, double r, double h, const Material& top, bool vase) {
  Model m;
  m.Add(key, top).Cylinder(0, 0, h - 4, h, r, r, 40);
  m.Add(key, kDarkGrey).Cylinder(0, 0, 0, h - 4, 4, 4, 12);
  // Foot plate of half the top's radius, 3 cm high, under the pedestal.
  m.Add(key, kDarkGrey).Cylinder(0, 0, 0, 3, r * 0.5, r * 0.5, 24);
  if (vase) {
    m.Add(key, kGlass).Cylinder(0, 0, h, h + 22, 6, 7, 16);
    for (int i = 0; i < 5; ++i) {
      const double a = i * 2 * kPi / 5;
      // Five flowers at 72° steps on a 6 cm circle above the vase.
      m.Add(key, Colour(0xE04060)).Cylinder(std::cos(a) * 6, std::sin(a) * 6, h + 22, h + 28, 4, 2, 8);
    }
  }
  return m;
}

Model SideTable(const std::string& key) {
  Model m;
  m.Add(key, kOak).Box(-25, -25, 50, 25, 25, 54);
  for (double sx : {-22.0, 22.0})
    for (double sy : {-22.0, 22.0}) m.Add(key, kOak).Box(sx - 2, sy - 2, 0, sx + 2, sy + 2, 50);
  TableLamp(m, key, 0, 0, 54);
  return m;
}

Model TvUnit(const std::string& key) {
  Model m = Cabinet(key, 180, 45, 50, 3, kWalnut, true);
  m.Add(key, kBlack).Box(-20, -5, 52, 20, 10, 54);
  m.Add(key, kBlack).Box(-6, 0, 54, 6, 4, 62);
  // Screen panel on a stand above the drawers; the dark box just in front of it, at y -1.2 to -1,
  // stands for the picture.
  m.Add(key, kBlack).Box(-62, -1, 62, 62, 4, 135);
  m.Add(key, kDarkGrey).Box(-60, -1.2, 64, 60, -1, 133);
  return m;
}

Model Bookcase(const std::string& key) {
  Model m;
  const double w = 100, d = 35;
  m.Add(key, kOak).Box(-w / 2, -d / 2, 0, w / 2, d / 2, 200);
  // Books lying and standing on top tell it from a cabinet.
  const std::uint32_t colours[] = {0x8A2A2A, 0x2A4A7A, 0x2E6A3A, 0xC8A040, 0x5A3A6A, 0x202020};
  double x = -w / 2 + 4;
  // Thickness cycles 3, 4, 5 cm, height steps by 2 cm over four books, colour over six; books stop
  // at x = 20, leaving room for the one lying at x = 30.
  for (int i = 0; x < w / 2 - 30; ++i) {
    const double t = 3 + (i % 3);
    m.Add(key, Colour(colours[i % 6])).Box(x, -d / 2 + 4, 200, x + t, d / 2 - 6, 228 - (i % 4) * 2);
    x += t + 0.5;
  }
  m.Add(key, Colour(0x2A4A7A)).BoxAt(30, 0, 200, 22, 28, 204, 8);
  return m;
}

// ---------------------------------------------------------------- dining

Model Chair(const std::string& key, int style) {
  // style 0 plain, 1 with arms, 2 wooden slatted back, 3 upholstered, 4 folding
  Model m;
  // Slatted chairs use pine and folding chairs steel legs; all others oak.
  const Material& wood = style == 2 ? kPine : style == 4 ? kSteel : kOak;
  const double w = 44, d = 46;
  for (double sx : {-w / 2 + 3, w / 2 - 3})
    for (double sy : {-d / 2 + 3, d / 2 - 3}) m.Add(key, wood).Box(sx - 2, sy - 2, 0, sx + 2, sy + 2, 44);
  // Every style but the upholstered one gets a wooden seat 42 to 46 and then its own back.
  if (style == 3) {
    m.Add(key, kBeigeFabric).Extrude(RoundedRect(-w / 2, -d / 2, w / 2, d / 2 - 4, 5), 42, 50);
    m.Add(key, kBeigeFabric).Extrude(RoundedRect(-w / 2, d / 2 - 9, w / 2, d / 2, 3), 42, 95);
  } else {
    m.Add(key, wood).Box(-w / 2, -d / 2, 42, w / 2, d / 2, 46);
    if (style == 2) {
      for (int i = 0; i < 5; ++i) {
        const double x = -w / 2 + 4 + i * 8.5;
        m.Add(key, wood).Box(x, d / 2 - 4, 46, x + 4, d / 2, 88);
      }
      m.Add(key, wood).Box(-w / 2, d / 2 - 4.5, 86, w / 2, d / 2 + 0.5, 92);
    } else if (style == 4) {
      // Four pine seat slats 9 cm deep with 2 cm gaps, and a separate back board from 60 to 85.
      for (int i = 0; i < 4; ++i) m.Add(key, kPine).Box(-w / 2 + 2, -d / 2 + 2 + i * 11, 46, w / 2 - 2, -d / 2 + 11 + i * 11, 47);
      m.Add(key, kPine).Box(-w / 2 + 2, d / 2 - 3, 60, w / 2 - 2, d / 2, 85);
    } else {
      m.Add(key, wood).Box(-w / 2, d / 2 - 4, 46, w / 2, d / 2, 92);
      m.Add(key, kRedFabric).Extrude(RoundedRect(-w / 2 + 3, -d / 2 + 3, w / 2 - 3, d / 2 - 7, 4), 46, 49);
    }
  }
  // Arms stand 2 cm outside the seat on each side, an armrest at 65 to 69 on a post at the front.
  if (style == 1)
    for (double sx : {-w / 2 - 2, w / 2 + 2}) {
      m.Add(key, wood).Box(sx - 3, -d / 2 + 4, 65, sx + 3, d / 2, 69);
      m.Add(key, wood).Box(sx - 2, -d / 2 + 5, 46, sx + 2, -d / 2 + 9, 65);
    }
  return m;
}

Model Stool(const std::string& key, double h, bool footRing) {
  Model m;
  m.Add(key, kRedFabric).Cylinder(0, 0, h - 5, h, 18, 18, 24);
  for (int i = 0; i < 4; ++i) {
    // Legs at 45°, 135°, 225° and 315° on a 14 cm circle.
    const double a = kPi / 4 + i * kPi / 2;
    m.Add(key, kSteel).Cylinder(std::cos(a) * 14, std::sin(a) * 14, 0, h - 5, 1.5, 1.5, 8);
  }
  if (footRing)
    for (int i = 0; i < 4; ++i) {
      const double a0 = kPi / 4 + i * kPi / 2, a1 = a0 + kPi / 2;
      // Each bar joins one leg to the next at height 25, forming a square ring.
      m.Add(key, kSteel).Bar(std::cos(a0) * 14, std::sin(a0) * 14, std::cos(a1) * 14, std::sin(a1) * 14, 25, 1.2, 6);
    }
  return m;
}

Model Bench(const std::string& key) {
  Model m;
  m.Add(key, kOak).Box(-80, -18, 42, 80, 18, 46);
  for (double sx : {-72.0, 72.0}) m.Add(key, kOak).Box(sx - 3, -15, 0, sx + 3, 15, 42);
  return m;
}

void PlaceChair(Model& table, const Model& chair, double x, double y, double angle) {
  // Only the chair's first part is taken; its offset and turn place it on the table, so the table
  // model carries the chair as one extra part per seat.
  Part p = chair.parts[0];
  p.dx = x;
  p.dy = y;
  p.angle = angle;
  table.parts.push_back(p);
}

Model DiningTable(const std::string& key, double w, double d, int perSide, bool ends, const Model& chair) {
  Model m;
  m.Add(key, kOak).Box(-w / 2, -d / 2, 72, w / 2, d / 2, 76);
  for (double sx : {-w / 2 + 5, w / 2 - 5})
    for (double sy : {-d / 2 + 5, d / 2 - 5}) m.Add(key, kOak).Box(sx - 3, sy - 3, 0, sx + 3, sy + 3, 72);
  m.Add(key, kLinen).Box(-w / 2 + 15, -12, 76, w / 2 - 15, 12, 76.5);
  // The chair's back is at +y, so a chair faces -y: above the table it
  // stands as built, below it is turned round, at the ends a quarter turn.
  for (int i = 0; i < perSide; ++i) {
    // Seats are spaced evenly along the length: w = 140 with two per side gives x = -35 and 35,
    // each 10 cm beyond the edge.
    const double x = -w / 2 + w * (i + 0.5) / perSide;
    PlaceChair(m, chair, x, -d / 2 - 10, 180);
    PlaceChair(m, chair, x, d / 2 + 10, 0);
  }
  if (ends) {
    PlaceChair(m, chair, -w / 2 - 10, 0, 90);
    PlaceChair(m, chair, w / 2 + 10, 0, -90);
  }
  return m;
}

Model RoundDiningTable(const std::string& key, const Model& chair) {
  Model m = RoundTable(key, 55, 76, kWalnut, false);
  // Four chairs at 62 cm, 7 cm beyond the 55 cm top, turned as in DiningTable.
  PlaceChair(m, chair, 0, -62, 180);
  PlaceChair(m, chair, 0, 62, 0);
  PlaceChair(m, chair, -62, 0, 90);
  PlaceChair(m, chair, 62, 0, -90);
  return m;
}

// ---------------------------------------------------------------- kitchen

Model KitchenUnit(const std::string& key, double w, int kind) {
  // kind 0 drawers, 1 sink, 2 cooker, 3 dishwasher
  Model m;
  const double d = 60;
  // Carcass 10 to 86 set back 2 cm behind the front panel; the black plinth below is recessed a
  // further 4 cm.
  m.Add(key, kWhiteWood).Box(-w / 2, -d / 2 + 2, 10, w / 2, d / 2, 86);
  m.Add(key, kBlack).Box(-w / 2 + 2, -d / 2 + 6, 0, w / 2 - 2, d / 2, 10);
  // Only the dishwasher gets a steel front.
  m.Add(key, kind == 3 ? kSteel : kWhiteWood).Box(-w / 2 + 0.5, -d / 2, 12, w / 2 - 0.5, -d / 2 + 2, 84);
  m.Add(key, kChrome).Box(-w / 2 + 10, -d / 2 - 3, 76, w / 2 - 10, -d / 2, 78);
  const Material top = kMarble;
  if (kind == 1) {
    // Worktop round the basin.
    const double bx = 24, by0 = -20, by1 = 18;
    m.Add(key, top).Box(-w / 2, -d / 2 - 2, 86, -bx, d / 2, 90);
    m.Add(key, top).Box(bx, -d / 2 - 2, 86, w / 2, d / 2, 90);
    m.Add(key, top).Box(-bx, -d / 2 - 2, 86, bx, by0, 90);
    m.Add(key, top).Box(-bx, by1, 86, bx, d / 2, 90);
    // Basin floor 70 to 72, below the worktop, with the drain on it; the tap stands behind the
    // hole at y = d / 2 - 7.
    m.Add(key, kSteel).Box(-bx, by0, 70, bx, by1, 72);
    m.Add(key, kDarkGrey).Cylinder(0, 0, 72, 72.5, 3, 3, 12);
    m.Add(key, kChrome).Cylinder(0, d / 2 - 7, 90, 115, 2, 2, 10);
    m.Add(key, kChrome).Bar(0, d / 2 - 7, 0, 8, 114, 1.6, 8);
  } else {
    m.Add(key, top).Box(-w / 2, -d / 2 - 2, 86, w / 2, d / 2, 90);
  }
  if (kind == 2) {
    m.Add(key, kBlack).Box(-w / 2 + 4, -d / 2 + 4, 90, w / 2 - 4, d / 2 - 4, 91);
    // Hob rings at x = ±w / 4, ±15 for a 60 cm unit; the back ones at +y are 10 cm, the front ones
    // 8 cm.
    for (double sx : {-w / 4, w / 4})
      for (double sy : {-12.0, 12.0}) {
        m.Add(key, kDarkGrey).Cylinder(sx, sy, 91, 91.6, sy > 0 ? 10 : 8, sy > 0 ? 10 : 8, 24);
        m.Add(key, kBlack).Cylinder(sx, sy, 91.6, 92, 3, 3, 12);
      }
  }
  return m;
}

Model Fridge(const std::string& key) {
  Model m;
  m.Add(key, kWhite).Extrude(RoundedRect(-30, -30, 30, 32, 3), 0, 185);
  // Two doors with a 2 cm gap at 118 to 120 in front of the body.
  m.Add(key, kWhite).Box(-30, -32, 2, 30, -30, 118);
  m.Add(key, kWhite).Box(-30, -32, 120, 30, -30, 183);
  m.Add(key, kChrome).Box(22, -36, 60, 25, -32, 110);
  m.Add(key, kDarkGrey).Box(-24, 24, 185, 24, 30, 186);
  return m;
}

Model CornerUnit(const std::string& key) {
  Model m;
  // The L lists its corners clockwise, leaving the 40 by 40 square at +x, -y open.
  const Outline l = {{-50, -50}, {-50, 50}, {50, 50}, {50, -10}, {10, -10}, {10, -50}};
  // Counter-clockwise order.
  Outline ccw(l.rbegin(), l.rend());
  m.Add(key, kWhiteWood).Extrude(ccw, 10, 86);
  m.Add(key, kMarble).Extrude(ccw, 86, 90);
  // Handles run along the two inner edges of the L.
  m.Add(key, kChrome).Box(10, -14, 76, 40, -11, 78);
  m.Add(key, kChrome).Box(6, -40, 76, 9, -20, 78);
  return m;
}

Model Island(const std::string& key) {
  Model m;
  m.Add(key, kWalnut).Box(-90, -45, 0, 90, 45, 88);
  m.Add(key, kMarble).Box(-100, -50, 88, 100, 50, 92);
  m.Add(key, kBlack).Box(-40, -22, 92, 40, 22, 93);
  for (double sx : {-22.0, 22.0})
    for (double sy : {-10.0, 10.0}) m.Add(key, kDarkGrey).Cylinder(sx, sy, 93, 93.5, 8, 8, 24);
  // Two pendants over the worktop.
  for (double sx : {-60.0, 60.0}) {
    // Each pendant is a thin cord from 165 to 240 with its shade hanging from 150 to 170, over the
    // hob area.
    m.Add(key, kBlack).Cylinder(sx, 0, 165, 240, 0.5, 0.5, 6);
    m.Add(key, Colour(0x2E4A3A)).Cylinder(sx, 0, 150, 170, 20, 6, 24);
  }
  return m;
}

// ---------------------------------------------------------------- bathroom

Model Bathtub(const std::string& key) {
  Model m;
  const Outline outer = RoundedRect(-85, -38, 85, 38, 10);
  const Outline inner = RoundedRect(-75, -30, 75, 30, 22, 6);
  // The rim ring leaves the inner shape open; the water fills that shape up to 30, where the drain
  // sits at the +x end and the tap at the -x end.
  m.Add(key, kPorcelain).ExtrudeRing(outer, inner, 0, 58);
  m.Add(key, kWater).Extrude(inner, 0, 30);
  m.Add(key, kChrome).Cylinder(-80, 0, 58, 66, 2, 2, 10);
  m.Add(key, kChrome).Bar(-80, 0, -72, 0, 65, 1.5, 8);
  m.Add(key, kDarkGrey).Cylinder(62, 0, 30, 30.4, 3, 3, 12);
  return m;
}

Model ShowerTray(const std::string& key) {
  Model m;
  // A raised rim ring around a lower floor, with glass walls on the +y and +x sides up to 200.
  m.Add(key, kPorcelain).ExtrudeRing(RoundedRect(-45, -45, 45, 45, 3), RoundedRect(-40, -40, 40, 40, 3), 0, 8);
  m.Add(key, Colour(0xE4E8EA)).Box(-40, -40, 0, 40, 40, 5);
  m.Add(key, kChrome).Cylinder(0, 0, 5, 5.4, 5, 5, 16);
  m.Add(key, kGlass).Box(-45, 43, 8, 45, 45, 200);
  m.Add(key, kGlass).Box(43, -45, 8, 45, 43, 200);
  return m;
}

Model Washbasin(const std::string& key, int basins) {
  Model m;
  // Built for one or two basins, each 56 cm wide, centred at 0 or at ±30.
  const double w = basins == 1 ? 60 : 120, d = 46;
  m.Add(key, kWhiteWood).Box(-w / 2, -d / 2 + 4, 0, w / 2, d / 2, 78);
  for (int i = 0; i < basins; ++i) {
    const double cx = basins == 1 ? 0 : (i == 0 ? -30 : 30);
    const Outline outer = RoundedRect(cx - 28, -d / 2, cx + 28, d / 2, 6);
    const Outline inner = Ellipse(cx, -2, 21, 15, 32);
    m.Add(key, kPorcelain).ExtrudeRing(outer, inner, 78, 88);
    // The bowl floor sits 6 cm below the rim ring, inside the ellipse the ring leaves open.
    m.Add(key, Colour(0xE8ECEE)).Extrude(inner, 72, 78);
    m.Add(key, kChrome).Cylinder(cx, d / 2 - 5, 88, 100, 1.8, 1.8, 10);
    m.Add(key, kChrome).Bar(cx, d / 2 - 5, cx, d / 2 - 14, 99, 1.3, 8);
  }
  m.Add(key, kGlass).Box(-w / 2, d / 2 - 2, 100, w / 2, d / 2, 170);
  return m;
}

Model Toilet(const std::string& key, bool bidet) {
  Model m;
  const Outline bowl = Ellipse(0, -6, 18, 24, 32);
  // Pedestal first; the bowl ring and the rest stand on it from 30.
  m.Add(key, kPorcelain).Extrude(Ellipse(0, -2, 12, 16, 24), 0, 30);
  if (bidet) {
    m.Add(key, kPorcelain).ExtrudeRing(bowl, Ellipse(0, -6, 13, 18, 32), 30, 40);
    m.Add(key, Colour(0xE8ECEE)).Extrude(Ellipse(0, -6, 13, 18, 32), 26, 30);
    m.Add(key, kChrome).Cylinder(0, 16, 40, 46, 1.8, 1.8, 10);
  } else {
    m.Add(key, kPorcelain).ExtrudeRing(bowl, Ellipse(0, -6, 12, 17, 32), 30, 40);
    m.Add(key, kWater).Extrude(Ellipse(0, -6, 12, 17, 32), 26, 30);
    // The toilet adds a seat ring, a cistern at the back on +y and a flush button; the bidet has
    // only a tap there.
    m.Add(key, kPorcelain).ExtrudeRing(Ellipse(0, -6, 19, 25, 32), Ellipse(0, -6, 12, 17, 32), 40, 42);
    m.Add(key, kPorcelain).Extrude(RoundedRect(-20, 16, 20, 34, 4), 0, 80);
    m.Add(key, kChrome).Cylinder(0, 25, 80, 81, 4, 4, 16);
  }
  return m;
}

// ---------------------------------------------------------------- lighting

Model FloorLamp(const std::string& key, std::vector<LampSpec>& lamps) {
  Model m;
  m.Add(key, kDarkGrey).Cylinder(0, 0, 0, 3, 16, 16, 24);
  m.Add(key, kChrome).Cylinder(0, 0, 3, 150, 1.3, 1.3, 8);
  m.Add(key, kLampShade).Cylinder(0, 0, 140, 170, 24, 16, 32);
  // One lamp inside the shade, which spans 140 to 170.
  lamps.push_back({0, 0, 155});
  return m;
}

Model TwinFloorLamp(const std::string& key, std::vector<LampSpec>& lamps) {
  Model m;
  m.Add(key, kDarkGrey).Cylinder(0, 0, 0, 3, 18, 18, 24);
  m.Add(key, kBrass).Cylinder(0, 0, 3, 140, 1.5, 1.5, 8);
  for (double sx : {-30.0, 30.0}) {
    m.Add(key, kBrass).Bar(0, 0, sx, 0, 140, 1.2, 8);
    m.Add(key, kLampShade).Cylinder(sx, 0, 135, 160, 17, 11, 24);
    LampSpec l{sx, 0, 145};
    // Each arm's lamp carries its own radii and map names instead of the defaults.
    l.lightRadiusCm = 220;
    l.darkRadiusCm = 320;
    l.lightMap = "lamp2";
    l.darkMap = "dark2";
    lamps.push_back(l);
  }
  return m;
}

Model ArcLamp(const std::string& key, std::vector<LampSpec>& lamps) {
  Model m;
  m.Add(key, kMarble).Box(-18, -12, 0, 18, 12, 8);
  // The arc in straight pieces from the base over to the shade.
  double px = 0, pz = 8;
  for (int i = 1; i <= 8; ++i) {
    // Quarter circle in eight steps: x = 120 (1 - cos a), z = 8 + 180 sin a. At i = 4, a = π / 4,
    // giving x ≈ 35 and z ≈ 135; at i = 8 it ends at x = 120, z = 188.
    const double a = i * kPi / 2 / 8;
    const double x = 120 * (1 - std::cos(a)), z = 8 + 180 * std::sin(a);
    // Each step adds an upright covering the height change and a bar out to the new point, a
    // staircase that closes the gaps between steps.
    m.Add(key, kChrome).Cylinder(px, 0, std::min(pz, z), std::max(pz, z) + 1, 1.2, 1.2, 6);
    m.Add(key, kChrome).Bar(px, 0, x, 0, z, 1.2, 6);
    px = x;
    pz = z;
  }
  // Shade hangs at the arc's end, and the lamp sits inside it at 160.
  m.Add(key, kChrome).Cylinder(120, 0, 150, 188, 22, 8, 32);
  lamps.push_back({120, 0, 160});
  return m;
}

Model CeilingLamp(const std::string& key, std::vector<LampSpec>& lamps) {
  Model m;
  // Ceiling rose at 245 to 250; the lamp sits at the shade's lower edge, 225.
  m.Add(key, kWhite).Cylinder(0, 0, 245, 250, 8, 8, 16);
  m.Add(key, kLampShade).Cylinder(0, 0, 225, 245, 30, 12, 40);
  m.Add(key, kPillow).Cylinder(0, 0, 224, 225, 22, 22, 32);
  LampSpec l{0, 0, 225};
  l.lightRadiusCm = 350;
  l.darkRadiusCm = 500;
  lamps.push_back(l);
  return m;
}

Model Chandelier(const std::string& key, std::vector<LampSpec>& lamps) {
  Model m;
  m.Add(key, kBrass).Cylinder(0, 0, 200, 250, 1.5, 1.5, 8);
  m.Add(key, kBrass).Cylinder(0, 0, 195, 210, 7, 4, 16);
  for (int i = 0; i < 6; ++i) {
    // Six arms at 60° steps reaching a 40 cm circle, each with a small shade.
    const double a = i * kPi / 3, x = std::cos(a) * 40, y = std::sin(a) * 40;
    m.Add(key, kBrass).Bar(std::cos(a) * 6, std::sin(a) * 6, x, y, 200, 1.2, 6);
    m.Add(key, kLampShade).Cylinder(x, y, 200, 214, 10, 6, 16);
  }
  // Two lamps stand for the six bulbs: one on each side of the ring.
  for (double sx : {-40.0, 40.0}) {
    LampSpec l{sx, 0, 205};
    l.lightRadiusCm = 260;
    l.darkRadiusCm = 420;
    lamps.push_back(l);
  }
  return m;
}

// ---------------------------------------------------------------- garden

void Pot(Model& m, const std::string& key, double r, double h) {
  m.Add(key, kTerracotta).ExtrudeRing(Ellipse(0, 0, r, r, 32), Ellipse(0, 0, r - 2, r - 2, 32), 0, h);
  // Soil fills the pot to 3 cm below the rim.
  m.Add(key, Colour(0x4A3424)).Cylinder(0, 0, 0, h - 3, r - 2, r - 2, 32);
}

Model LeafyPlant(const std::string& key, int leaves, double spread, double leafWidth, double potR, std::uint32_t seed) {
  Model m;
  Pot(m, key, potR, potR * 1.4);
  m.Add(key, Colour(0x5A4028)).Cylinder(0, 0, 10, 60, 2, 1.5, 8);
  std::uint32_t s = seed;
  // Linear congruential generator: the top 24 of 32 bits divided by 2^24 give a value in [0, 1).
  // The same seed gives the same plant, and changing the order of the rnd calls changes every
  // plant built with it.
  auto rnd = [&] {
    s = s * 1664525u + 1013904223u;
    return (s >> 8) / 16777216.0;
  };
  for (int i = 0; i < leaves; ++i) {
    // Leaves turn by 137.5° plus up to 20° jitter, reach 0.35 to 0.95 of spread, lie at heights 40
    // to 90, and their centres sit at 0.55 of their reach; every third leaf, from the first, is
    // light green.
    const double a = i * 137.5 + rnd() * 20;
    const double r = spread * (0.35 + 0.6 * rnd());
    const double rad = a * kPi / 180;
    const double z = 40 + rnd() * 50;
    m.Add(key, i % 3 ? kGreen : kLightGreen)
        .BoxAt(std::cos(rad) * r * 0.55, std::sin(rad) * r * 0.55, z, r, leafWidth, z + 1.5, a);
  }
  m.Add(key, kLeaves).Cylinder(0, 0, 60, 80, spread * 0.25, spread * 0.1, 12);
  return m;
}

Model Bush(const std::string& key) {
  Model m;
  const double c[7][3] = {{0, 0, 40}, {-28, 10, 30}, {26, 14, 32}, {-10, -26, 30}, {18, -20, 28}, {-30, -14, 26}, {8, 30, 28}};
  // Seven clumps, each as tall as 70 plus half its radius.
  for (const auto& b : c) m.Add(key, kLeaves).Cylinder(b[0], b[1], 0, 70 + b[2] * 0.5, b[2], b[2] * 0.5, 14);
  return m;
}

Model Cactus(const std::string& key) {
  Model m;
  Pot(m, key, 12, 16);
  m.Add(key, kLightGreen).Cylinder(0, 0, 14, 70, 6, 5, 12);
  // Each arm is a bar out from the trunk followed by an upright piece.
  m.Add(key, kLightGreen).Bar(0, 0, 12, 0, 40, 3, 8);
  m.Add(key, kLightGreen).Cylinder(12, 0, 37, 58, 3, 2.5, 8);
  m.Add(key, kLightGreen).Bar(0, 0, -9, 4, 50, 2.5, 8);
  m.Add(key, kLightGreen).Cylinder(-9, 4, 48, 62, 2.5, 2, 8);
  return m;
}

Model GardenTable(const std::string& key) {
  Model m;
  for (int i = 0; i < 9; ++i) {
    const double x = -45 + i * 10;
    // Slat length follows a 50 cm circle measured at about the slat's middle, x + 4: the first
    // slat, x = -45, gets half = √(2500 - 1681) ≈ 28.6. The max stops a negative root.
    const double half = std::sqrt(std::max(0.0, 50.0 * 50.0 - (x + 4) * (x + 4)));
    m.Add(key, kPine).Box(x, -half, 70, x + 8.5, half, 73);
  }
  // Crossed boards under the middle hold up the top.
  m.Add(key, kPine).Box(-3, -40, 0, 3, 40, 70);
  m.Add(key, kPine).Box(-40, -3, 0, 40, 3, 70);
  return m;
}

Model SunLounger(const std::string& key) {
  Model m;
  m.Add(key, kPine).Box(-30, -95, 25, -26, 95, 30);
  m.Add(key, kPine).Box(26, -95, 25, 30, 95, 30);
  for (double y : {-90.0, 90.0}) m.Add(key, kPine).Box(-30, y - 3, 0, 30, y + 3, 30);
  // Flat part, then the raised back rest at the top.
  m.Add(key, kBlueFabric).Extrude(RoundedRect(-26, -92, 26, 30, 4), 30, 36);
  m.Add(key, kBlueFabric).Extrude(RoundedRect(-26, 32, 26, 92, 4), 36, 70);
  for (int i = 0; i < 4; ++i) m.Add(key, kPillow).Box(-26, -80 + i * 28, 36, 26, -79 + i * 28, 36.5);
  return m;
}

Model Parasol(const std::string& key) {
  Model m;
  m.Add(key, kDarkGrey).Box(-25, -25, 0, 25, 25, 8);
  m.Add(key, kPine).Cylinder(0, 0, 8, 250, 2, 2, 8);
  // Eight-sided canopy from 140 cm wide at 200 narrowing to 4 at 240.
  m.Add(key, kRedFabric).Cylinder(0, 0, 200, 240, 140, 4, 8);
  m.Add(key, kLinen).Cylinder(0, 0, 240, 246, 8, 3, 8);
  return m;
}

// ---------------------------------------------------------------- office

Model Desk(const std::string& key, std::vector<LampSpec>& lamps) {
  Model m;
  m.Add(key, kOak).Box(-70, -35, 72, 70, 35, 75);
  // Drawer block under the right side, chrome panel on the left; the monitor stands at the back,
  // with keyboard and mouse in front.
  m.Add(key, kWhiteWood).Box(26, -33, 0, 68, 33, 72);
  m.Add(key, kChrome).Box(-68, -30, 0, -64, 30, 72);
  m.Add(key, kBlack).Box(-35, 18, 75, 35, 22, 115);
  m.Add(key, kBlack).Box(-8, 18, 75, 8, 28, 77);
  m.Add(key, kDarkGrey).Box(-22, -10, 75, 22, 4, 76.5);
  m.Add(key, kDarkGrey).Extrude(RoundedRect(30, -8, 38, 4, 3), 75, 77);
  // Desk lamp at the back left corner.
  m.Add(key, kDarkGrey).Cylinder(-58, 22, 75, 77, 8, 8, 16);
  m.Add(key, kDarkGrey).Bar(-58, 22, -52, 6, 105, 1, 6);
  m.Add(key, kDarkGrey).Cylinder(-58, 22, 77, 106, 1, 1, 6);
  m.Add(key, Colour(0x2E6A3A)).Cylinder(-52, 6, 95, 108, 9, 4, 16);
  // The lamp's light sits in its shade at (-52, 6), where the arm ends.
  LampSpec l{-52, 6, 100};
  l.lightRadiusCm = 160;
  l.darkRadiusCm = 240;
  l.lightMap = "lamp2";
  l.darkMap = "dark2";
  lamps.push_back(l);
  return m;
}

Model OfficeChair(const std::string& key) {
  Model m;
  for (int i = 0; i < 5; ++i) {
    // Five legs at 72° steps starting at +y, each ending in a caster.
    const double a = kPi / 2 + i * 2 * kPi / 5, x = std::cos(a) * 30, y = std::sin(a) * 30;
    m.Add(key, kBlack).Bar(0, 0, x, y, 8, 2, 6);
    m.Add(key, kDarkGrey).Cylinder(x, y, 0, 6, 2.5, 2.5, 8);
  }
  m.Add(key, kChrome).Cylinder(0, 0, 8, 45, 2.5, 2.5, 10);
  m.Add(key, kBlueFabric).Extrude(RoundedRect(-24, -24, 24, 20, 8), 45, 53);
  m.Add(key, kBlueFabric).Extrude(RoundedRect(-22, 20, 22, 28, 4), 55, 105);
  for (double sx : {-26.0, 26.0}) m.Add(key, kBlack).Box(sx - 2.5, -16, 62, sx + 2.5, 14, 65);
  return m;
}

FurnitureItem Item(const std::string& folder, Model model, std::vector<LampSpec> lamps = {}) {
  FurnitureItem it{folder, std::move(model), std::move(lamps)};
  // The lamps move by the same shift as the model, so they stay on their shades.
  const auto shift = it.model.CentreFootprint();
  for (LampSpec& l : it.lamps) {
    l.x += shift[0];
    l.y += shift[1];
  }
  return it;
}

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole string is used.
std::string Name(const std::string& folder) { return folder.substr(folder.rfind('/') + 1); }

}  // namespace

std::vector<FurnitureItem> FurnitureCatalogue() {
  std::vector<FurnitureItem> items;
  // Each builder receives the key derived from the last path segment; catalogue order is the order
  // of these calls.
  auto add = [&](const std::string& folder, const std::function<Model(const std::string&)>& build) {
    items.push_back(Item(folder, build(Key(Name(folder)))));
  };
  auto addLit = [&](const std::string& folder,
                    const std::function<Model(const std::string&, std::vector<LampSpec>&)>& build) {
    std::vector<LampSpec> lamps;
    Model m = build(Key(Name(folder)), lamps);
    items.push_back(Item(folder, std::move(m), lamps));
  };

  add("Bedroom/Beds/Double bed", [](auto k) { return Bed(k, 160, 205, kOak, kBlueFabric, 2); });
  add("Bedroom/Beds/King size bed", [](auto k) { return Bed(k, 185, 215, kWalnut, kBeigeFabric, 2); });
  add("Bedroom/Beds/Single bed", [](auto k) { return Bed(k, 95, 200, kPine, kRedFabric, 1); });
  add("Bedroom/Beds/Cot", [](auto k) { return Cot(k); });
  add("Bedroom/Wardrobes/Wardrobe 2 doors", [](auto k) { return Cabinet(k, 100, 60, 200, 2, kOak, false); });
  add("Bedroom/Wardrobes/Wardrobe 3 doors", [](auto k) { return Cabinet(k, 150, 60, 210, 3, kWhiteWood, false); });
  add("Bedroom/Wardrobes/Chest of drawers", [](auto k) { return Cabinet(k, 90, 48, 90, 1, kWalnut, true); });
  add("Bedroom/Bedside/Nightstand", [](auto k) { return Cabinet(k, 45, 40, 55, 1, kOak, true); });
  addLit("Bedroom/Bedside/Nightstand with lamp", [](auto k, auto& lamps) {
    Model m = Cabinet(k, 45, 40, 55, 1, kWhiteWood, true);
    TableLamp(m, k, 0, 4, 57);
    LampSpec l{0, 4, 90};
    l.lightRadiusCm = 150;
    l.darkRadiusCm = 220;
    l.lightMap = "lamp2";
    l.darkMap = "dark2";
    lamps.push_back(l);
    return m;
  });
  add("Bedroom/Bedside/Dressing table", [](auto k) {
    Model m = Cabinet(k, 100, 45, 76, 2, kWhiteWood, true);
    m.Add(k, kGlass).Box(-35, 18, 78, 35, 22, 150);
    m.Add(k, kPorcelain).Cylinder(30, 0, 78, 84, 5, 5, 12);
    return m;
  });

  add("Living room/Sofas/Sofa 2 seats", [](auto k) { return Sofa(k, 160, 90, 2, kBlueFabric); });
  add("Living room/Sofas/Sofa 3 seats", [](auto k) { return Sofa(k, 220, 92, 3, kBeigeFabric); });
  add("Living room/Sofas/Corner sofa", [](auto k) { return CornerSofa(k); });
  add("Living room/Sofas/Armchair", [](auto k) { return Sofa(k, 88, 86, 1, kRedFabric); });
  add("Living room/Sofas/Footstool", [](auto k) { return Footstool(k); });
  add("Living room/Tables/Coffee table", [](auto k) { return CoffeeTable(k); });
  add("Living room/Tables/Round coffee table", [](auto k) { return RoundTable(k, 45, 42, kOak, true); });
  add("Living room/Tables/Side table with lamp", [](auto k) { return SideTable(k); });
  add("Living room/Storage/TV unit", [](auto k) { return TvUnit(k); });
  add("Living room/Storage/Bookcase", [](auto k) { return Bookcase(k); });
  add("Living room/Storage/Sideboard", [](auto k) {
    Model m = Cabinet(k, 160, 45, 80, 4, kWalnut, false);
    m.Add(k, kGlass).Cylinder(-50, 0, 82, 112, 7, 5, 16);
    m.Add(k, kPorcelain).Cylinder(40, 2, 82, 88, 16, 12, 24);
    return m;
  });

  // Built once and shared: these chairs sit at the tables and are also listed as their own items,
  // whose keys stay "DiningChair" and "SlatChair" rather than ones taken from the item names.
  const Model plainChair = Chair("DiningChair", 0);
  const Model slatChair = Chair("SlatChair", 2);
  add("Dining/Tables/Dining table for 4", [&](auto k) { return DiningTable(k, 140, 85, 2, false, plainChair); });
  add("Dining/Tables/Dining table for 6", [&](auto k) { return DiningTable(k, 200, 95, 2, true, plainChair); });
  add("Dining/Tables/Round dining table", [&](auto k) { return RoundDiningTable(k, slatChair); });
  add("Dining/Tables/Kitchen table", [](auto k) {
    Model m;
    m.Add(k, kPine).Box(-60, -38, 72, 60, 38, 76);
    for (double sx : {-55.0, 55.0})
      for (double sy : {-33.0, 33.0}) m.Add(k, kPine).Box(sx - 3, sy - 3, 0, sx + 3, sy + 3, 72);
    m.Add(k, kPorcelain).Cylinder(20, 10, 76, 83, 10, 12, 20);
    return m;
  });
  items.push_back(Item("Dining/Chairs/Chair", plainChair));
  add("Dining/Chairs/Chair with arms", [](auto k) { return Chair(k, 1); });
  items.push_back(Item("Dining/Chairs/Wooden chair", slatChair));
  add("Dining/Chairs/Upholstered chair", [](auto k) { return Chair(k, 3); });
  add("Dining/Chairs/Folding chair", [](auto k) { return Chair(k, 4); });
  add("Dining/Chairs/Stool", [](auto k) { return Stool(k, 46, false); });
  add("Dining/Chairs/Bar stool", [](auto k) { return Stool(k, 76, true); });
  add("Dining/Chairs/Bench", [](auto k) { return Bench(k); });

  add("Kitchen/Units/Base unit 60", [](auto k) { return KitchenUnit(k, 60, 0); });
  add("Kitchen/Units/Base unit 90", [](auto k) { return KitchenUnit(k, 90, 0); });
  add("Kitchen/Units/Sink unit", [](auto k) { return KitchenUnit(k, 90, 1); });
  add("Kitchen/Units/Cooker", [](auto k) { return KitchenUnit(k, 60, 2); });
  add("Kitchen/Units/Dishwasher", [](auto k) { return KitchenUnit(k, 60, 3); });
  add("Kitchen/Units/Corner unit", [](auto k) { return CornerUnit(k); });
  add("Kitchen/Units/Fridge", [](auto k) { return Fridge(k); });
  addLit("Kitchen/Units/Kitchen island", [](auto k, auto& lamps) {
    // The lamp positions match the two pendants that Island draws at x = ±60.
    for (double sx : {-60.0, 60.0}) {
      LampSpec l{sx, 0, 150};
      l.lightRadiusCm = 200;
      l.darkRadiusCm = 300;
      l.lightMap = "lamp2";
      l.darkMap = "dark2";
      lamps.push_back(l);
    }
    return Island(k);
  });

  add("Bathroom/Baths/Bathtub", [](auto k) { return Bathtub(k); });
  add("Bathroom/Baths/Shower tray", [](auto k) { return ShowerTray(k); });
  add("Bathroom/Basins/Washbasin", [](auto k) { return Washbasin(k, 1); });
  add("Bathroom/Basins/Double washbasin", [](auto k) { return Washbasin(k, 2); });
  add("Bathroom/Toilets/Toilet", [](auto k) { return Toilet(k, false); });
  add("Bathroom/Toilets/Bidet", [](auto k) { return Toilet(k, true); });

  addLit("Lighting/Floor lamps/Floor lamp", [](auto k, auto& l) { return FloorLamp(k, l); });
  addLit("Lighting/Floor lamps/Twin floor lamp", [](auto k, auto& l) { return TwinFloorLamp(k, l); });
  addLit("Lighting/Floor lamps/Arc lamp", [](auto k, auto& l) { return ArcLamp(k, l); });
  addLit("Lighting/Ceiling lamps/Ceiling lamp", [](auto k, auto& l) { return CeilingLamp(k, l); });
  addLit("Lighting/Ceiling lamps/Chandelier", [](auto k, auto& l) { return Chandelier(k, l); });

  add("Garden/Plants/Ficus", [](auto k) { return LeafyPlant(k, 70, 55, 7, 16, 11); });
  add("Garden/Plants/Palm", [](auto k) { return LeafyPlant(k, 14, 110, 9, 20, 12); });
  add("Garden/Plants/Bush", [](auto k) { return Bush(k); });
  // A group one level deeper: items may sit at any depth below a sub-category.
  add("Garden/Plants/Pots/Cactus", [](auto k) { return Cactus(k); });
  add("Garden/Plants/Pots/Fern", [](auto k) { return LeafyPlant(k, 36, 60, 4, 13, 13); });
  add("Garden/Outdoor/Garden table", [](auto k) { return GardenTable(k); });
  add("Garden/Outdoor/Sun lounger", [](auto k) { return SunLounger(k); });
  add("Garden/Outdoor/Parasol", [](auto k) { return Parasol(k); });

  addLit("Office/Desks/Desk", [](auto k, auto& l) { return Desk(k, l); });
  add("Office/Desks/Office chair", [](auto k) { return OfficeChair(k); });
  add("Office/Desks/Filing cabinet", [](auto k) { return Cabinet(k, 47, 62, 130, 1, kSteel, true); });
  return items;
}

// ---------------------------------------------------------------- openings

std::vector<OpeningModel> OpeningModels() {
  std::vector<OpeningModel> out;
  {
    // Panel door: leaf across the whole opening, hinges at the far end (x = w).
    const double w = 80, h = 200;
    // Leaf 4 cm thick across the opening from x = 0.5 to w - 0.5; the first field is true for
    // doors, and the sizes follow as height, then width.
    Model m;
    const std::string k = "DoorInner01A";
    m.Add(k, kOak).Box(0.5, -2, 0, w - 0.5, 2, h);
    for (double px : {8.0, 44.0})
      for (double pz : {12.0, 110.0}) {
        // Four raised panels, 28 by 78, on each face.
        m.Add(k, kWalnut).Box(px, -2.6, pz, px + 28, -2, pz + 78);
        m.Add(k, kWalnut).Box(px, 2, pz, px + 28, 2.6, pz + 78);
      }
    for (double s : {-1.0, 1.0}) {
      // Handle knobs on both faces at x = 8, opposite the hinges, at height 100.
      m.Add(k, kBrass).Cylinder(8, s * 6, 98, 102, 2.5, 2.5, 12);
      m.Add(k, kBrass).Bar(8, s * 2, 8, s * 6, 100, 1, 8);
    }
    for (double z : {20.0, 180.0}) m.Add(k, kBrass).Cylinder(w - 1, 0, z, z + 10, 1.2, 1.2, 8);
    out.push_back({true, "Inner/Inner01A", m, static_cast<int>(h), static_cast<int>(w), "oak.jpg"});
  }
  {
    const double w = 82, h = 205;
    Model m;
    const std::string k = "DoorInner02A";
    // Solid below 100 and a frame around the glass above.
    m.Add(k, kWhiteWood).Box(0.5, -2, 0, w - 0.5, 2, 100);
    m.Add(k, kWhiteWood).Box(0.5, -2, h - 12, w - 0.5, 2, h);
    m.Add(k, kWhiteWood).Box(0.5, -2, 100, 12, 2, h - 12);
    m.Add(k, kWhiteWood).Box(w - 12, -2, 100, w - 0.5, 2, h - 12);
    m.Add(k, kGlass).Box(12, -0.5, 100, w - 12, 0.5, h - 12);
    for (double s : {-1.0, 1.0}) m.Add(k, kChrome).Bar(6, s * 2, 6, s * 6, 100, 1.2, 8);
    for (double z : {20.0, 180.0}) m.Add(k, kChrome).Cylinder(w - 1, 0, z, z + 10, 1.2, 1.2, 8);
    out.push_back({true, "Inner/Inner02A", m, static_cast<int>(h), static_cast<int>(w), "whitewood.jpg"});
  }
  auto window = [](const std::string& k, double w, double h, int panesX, int panesZ) {
    Model m;
    // Frame width f; glazing bars fall at w * i / panesX and h * j / panesZ, so one pane per
    // direction adds none.
    const double f = 6;
    m.Add(k, kWhite).Box(0, -4, 0, w, 4, f);
    m.Add(k, kWhite).Box(0, -4, h - f, w, 4, h);
    m.Add(k, kWhite).Box(0, -4, f, f, 4, h - f);
    m.Add(k, kWhite).Box(w - f, -4, f, w, 4, h - f);
    for (int i = 1; i < panesX; ++i) m.Add(k, kWhite).Box(w * i / panesX - 2.5, -3, f, w * i / panesX + 2.5, 3, h - f);
    for (int j = 1; j < panesZ; ++j) m.Add(k, kWhite).Box(f, -3, h * j / panesZ - 2.5, w - f, 3, h * j / panesZ + 2.5);
    m.Add(k, kGlass).Box(f, -0.5, f, w - f, 0.5, h - f);
    // The handle sits in the middle on the -y face.
    m.Add(k, kChrome).Box(w / 2 - 2, -7, h / 2 - 8, w / 2 + 2, -4, h / 2 + 8);
    return m;
  };
  out.push_back({false, "All/Window01A", window("WindowAll01A", 100, 120, 1, 1), 120, 100, "frame_white.jpg"});
  out.push_back({false, "All/Window02A", window("WindowAll02A", 120, 130, 2, 2), 130, 120, "frame_white.jpg"});
  return out;
}

}  // namespace ryn::datagen
