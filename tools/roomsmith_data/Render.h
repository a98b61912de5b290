// A small software rasteriser that draws a model straight from above, the
// way the plan shows furniture: one pixel is 0.78125 cm (64 pixels of
// picture per 50 cm), the model's origin at the picture's centre.
#pragma once

#include <map>
#include <string>

#include "Geometry.h"
#include "Image.h"

namespace ryn::datagen {

// Textures by file name, for the textured meshes.
using TextureSet = std::map<std::string, Image>;

struct PlanPicture {
  Image colour;  // background filled with the nearest edge colours
  Image alpha;   // white where the model covers the pixel
};

constexpr double kPixelsPerPlanUnit = 32.0 / 13.080574452003024;

// `pixelsPerUnit` scales plan units to pixels; the picture is w x h with
// the model's origin at its centre.
PlanPicture RenderTopView(const Model& model, const TextureSet& textures, int w, int h, double pixelsPerUnit);

// The picture size that holds the model at plan scale with `margin` pixels
// on every side.
void PlanPictureSize(const Model& model, int margin, int& w, int& h);

// The model fitted into a w x h thumbnail over white.
Image RenderThumbnail(const Model& model, const TextureSet& textures, int w, int h);

}  // namespace ryn::datagen
