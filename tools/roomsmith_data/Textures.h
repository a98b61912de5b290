// The procedural pictures of the data folder: surface textures of the four
// texture libraries, the textures of the 3D models and the lamps' maps.
// Every picture is made from a fixed seed and tiles seamlessly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Image.h"

namespace ryn::datagen {

struct LibraryTexture {
  std::string library;   // "Floors", "Walls", "Doors" or "Windows"
  std::string category;  // folder below thumbs/ and Textures/
  std::string name;      // file name without ".jpg"
  std::function<Image()> make;
};

// In library order; the defaults the editor names are among them.
std::vector<LibraryTexture> LibraryTextures();

struct NamedPicture {
  std::string name;  // file name with extension
  std::function<Image()> make;
};

// Pictures the furniture, door and window models name ("data/3D/textures").
std::vector<NamedPicture> ModelTextures();

// Light maps, dark maps and the lamp icon ("data/Lightmaps").
std::vector<NamedPicture> LightmapPictures();

// The library thumbnail of a texture: the picture fitted into w x h.
Image TextureThumbnail(const Image& texture, int w, int h);

// Generators used by the categories above and by the bad-data tree.
Image WoodPlanks(std::uint32_t seed, const Rgb& light, const Rgb& dark, int planks);
Image Brick(std::uint32_t seed, const Rgb& brick, const Rgb& mortar);
Image Marble(std::uint32_t seed, const Rgb& base, const Rgb& vein, int waves);

}  // namespace ryn::datagen
