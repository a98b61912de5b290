// The furniture library and the door and window models, built from boxes,
// cylinders and extrusions.
#pragma once

#include <string>
#include <vector>

#include "Geometry.h"

namespace ryn::datagen {

// A lamp of a library item: where its bulb hangs (cm, model space) and the
// light it gives.
struct LampSpec {
  double x = 0, y = 0, z = 0;
  int intensity = 1, lightRadiusCm = 300, darkStrength = 1, darkRadiusCm = 400;
  int r = 255, g = 240, b = 200;
  std::string lightMap = "lamp1", darkMap = "dark1";
};

struct FurnitureItem {
  std::string folder;  // below data/Furnitures: category/sub-category[/group]/item
  Model model;         // footprint centred on the origin
  std::vector<LampSpec> lamps;
};

std::vector<FurnitureItem> FurnitureCatalogue();

struct OpeningModel {
  bool door = false;
  std::string folderStem;  // "Inner/Inner01A": the style picture's folder and name
  Model model;             // x from 0 to widthCm, z from 0 to heightCm
  int heightCm = 0, widthCm = 0;
  std::string frameTexture;  // texture of the procedural frame
};

std::vector<OpeningModel> OpeningModels();

}  // namespace ryn::datagen
