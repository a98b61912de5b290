// The exported 3D picture: the lit scene once, then darkened by soft
// shadows cast from many samples around every lamp and around the sun,
// gathered in the alpha channel. Unlike the view's idle render it shows no
// progress per sample, cannot be stopped, and lets the sun shadow every
// room, whatever the view's "cast sun shadows" button says. The projection
// is the caller's (a tile's); the camera is the export dialog's.
#pragma once

#include <array>
#include <vector>

#include "scene/Scene3D.h"
#include "scene/SceneRenderer.h"

namespace ryn::roomsmith {

// One shadow pass: the room it darkens, where the light sample sits and how
// much darkness it adds where the sample is hidden.
struct ExportShadowSample {
  int room = 0;
  Vec4 light;
  float darkness = 0;
};

// Every pass of one frame in drawing order: room by room, the room's lamps
// (from their shadow height, as in the 3D view), then the sun. n = s³
// samples per light; the lamps of a room share 0.5 × intensity among them,
// the sun gives 0.425 × the outdoor light.
std::vector<ExportShadowSample> ExportShadowSamples(const uScene3D& scene, const std::array<float, 4>& sun,
                                                    int samplesPerAxis, float outdoorLight);

// Where the export looks from.
struct ExportCamera {
  double panX = 0, panY = 0, panZ = 0;  // already moved for the picture
  double distance = 1000, tilt = 40, heading = 0;
  float canvasWidth = 0, canvasHeight = 0;  // plan units
};

// Identity, the pan, the orbit, then the plan's middle to the origin.
void LoadExportModelview(const ExportCamera& camera);

// The shadow volume of every sample, in the samples' order, for the wall
// level. None depends on the camera or the projection, so a picture drawn
// in tiles builds them once for all its tiles.
std::vector<uSceneRenderer::ShadowQuads> BuildExportShadowVolumes(uSceneRenderer& renderer,
                                                                  const std::vector<ExportShadowSample>& samples,
                                                                  int wallLevel);

// Where every quad of every sample's volume lands in the whole picture
// (pixels from its bottom left, under clip, the whole picture's projection
// times the camera), measured once, so that each tile finds the quads that
// reach it by comparing rectangles instead of projecting them all again.
struct ExportVolumeRects {
  std::vector<std::vector<PixelRect>> quads;  // per sample, per quad
  std::vector<PixelRect> samples;             // all quads of a sample
  // Per sample, per quad: its part above the depth that can still count
  // (scene/PassCells.h); none measured: the passes find it tile by tile.
  std::vector<std::vector<PixelRect>> above;
};
ExportVolumeRects MeasureExportShadowVolumes(const std::vector<uSceneRenderer::ShadowQuads>& volumes,
                                             const std::array<double, 16>& clip, int width, int height);
// Measures rects.above, the picture's matrices current (the whole picture's
// projection, the camera's modelview).
void MeasureExportQuadsAbove(ExportVolumeRects& rects, uSceneRenderer& renderer,
                             const std::vector<ExportShadowSample>& samples,
                             const std::vector<uSceneRenderer::ShadowQuads>& volumes, int wallLevel, int width,
                             int height);

// The tile a frame draws: its place in the whole picture, in pixels from the
// picture's bottom left, and the volumes' rectangles measured there.
struct ExportTile {
  const ExportVolumeRects* rects = nullptr;
  PixelRect area;
};

// One frame into the current framebuffer with the projection in force:
// the 3D view's GL state, the camera, the scene, the shadows. The view
// gives the wall level and the framebuffer size for the full-view quads.
// With volumes (one per sample, from BuildExportShadowVolumes) the passes
// draw those; without, each pass builds its own. With a tile (and volumes)
// the quads are picked by their measured rectangles.
void RenderSoftShadowFrame(uSceneRenderer& renderer, const RenderView& view, const ExportCamera& camera,
                           const std::vector<ExportShadowSample>& samples,
                           const std::vector<uSceneRenderer::ShadowQuads>* volumes = nullptr,
                           const ExportTile* tile = nullptr);

}  // namespace ryn::roomsmith
