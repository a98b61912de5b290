// What the image export dialog draws with OpenGL: its preview of the plan
// or of the 3D view, and the exported picture assembled tile by tile into a
// bottom-up RGBA buffer. Each function works on the current context and
// framebuffer; the dialog makes them current.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "decoration/PlanDrawing.h"
#include "io/ExportSizes.h"
#include "scene/SoftShadowExport.h"

namespace ryn::roomsmith {

// The plan's layers as the export shows them: no selection, nothing
// carried, no lamp icons; in the current matrices.
void DrawExportPlan(const uTextureMode& mode, const PlanView& layers);

// The plan preview: layers.width x height pixels, zoomed and panned; the
// area is shaded green unless it is null (the global view).
void PaintPlanPreview(const uTextureMode& mode, const PlanView& layers, float zoom, float panX, float panY,
                      const ExportArea* area);

// Steps of a running export: the tile just drawn and how many count.
using ExportProgress = std::function<void(int index, int count)>;

// The area drawn into a picture of width x height pixels, a framebuffer of
// layers.width x height at a time; picture holds width x height x 4 bytes.
void RenderPlanTiles(const uTextureMode& mode, const PlanView& layers, const ExportArea& area, int width, int height,
                     std::uint8_t* picture, const ExportProgress& progress);

// The 3D camera of the dialog and the main window's lens.
struct Export3DView {
  RenderView view;  // wall level, and the framebuffer size for the quads
  ExportCamera camera;
  float fieldOfView = 40, nearClip = 0.5f, farClip = 30000;
};

// The live scene (no shadows) over the whole preview, the camera 200 nearer.
void Paint3DPreview(uSceneRenderer& renderer, const Export3DView& v, int width, int height);

// The soft-shadowed scene in tiles of 200 x 150 drawn into the renderer's
// own framebuffer, its passes (and its workers') in squares of
// kExportPassCell whatever the renderer is set to; false when that
// framebuffer cannot be made. The shadow volumes are built once for all
// tiles; volumesPerTile builds them again for every tile, as the export
// first did, to compare against.
bool Render3DTiles(uSceneRenderer& renderer, const Export3DView& v, const std::vector<ExportShadowSample>& samples,
                   int width, int height, std::uint8_t* picture, const ExportProgress& progress,
                   bool volumesPerTile = false);

// The export as the dialog draws it: the tiles shared among worker
// contexts made for this export alone and let go after it, so that no view's
// work is found in them; the same bytes as Render3DTiles on the current
// context, which draws it where no worker contexts can be made or workers is
// below 1. A renderer given workers of its own keeps them.
bool Render3DExport(uSceneRenderer& renderer, const Export3DView& v, const std::vector<ExportShadowSample>& samples,
                    int width, int height, std::uint8_t* picture, const ExportProgress& progress, int workers);

inline constexpr int kExportTileWidth = 200, kExportTileHeight = 150;
// The squares the export's shadow passes are drawn in: one per tile. In
// squares of 64 a tile is twelve draws of every pass, each handed every quad
// that reaches it: the 3000 x 3000 export of the furnished flat took a third
// longer so, the same bytes.
inline constexpr int kExportPassCell = 256;
static_assert(kExportPassCell >= kExportTileWidth && kExportPassCell >= kExportTileHeight);

}  // namespace ryn::roomsmith
