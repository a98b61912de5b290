// The tile renderer and the soft-shadowed export frame, pixel by pixel on a
// windowless context.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "tests/roomsmith/decoration/egl_canvas.h"
// After the canvas, which asks for the GL's prototypes.
#include <GL/glu.h>
#include "tests/roomsmith/scene/BoxMesh.h"
#include "tests/roomsmith/scene/SamplePlan.h"
#include "decoration/LampGroups.h"
#include "decoration/TextureMode.h"
#include "scene/Scene3D.h"
#include "scene/SceneRenderer.h"
#include "scene/SoftShadowExport.h"
#include "scene/TileRenderer.h"
#include "views/ExportRender.h"

namespace ryn::roomsmith {
namespace {

constexpr int kCanvasW = 400, kCanvasH = 300;

using Picture = std::vector<std::uint8_t>;

struct TileDeleter {
  void operator()(TileRenderer* tr) const { DeleteTileRenderer(tr); }
};
using Tiles = std::unique_ptr<TileRenderer, TileDeleter>;

Tiles MakeTiles(int tileW, int tileH, int imageW, int imageH, void* buffer) {
  Tiles tr(CreateTileRenderer());
  SetTileSize(tr.get(), tileW, tileH, 0);
  SetImageSize(tr.get(), imageW, imageH);
  SetImageBuffer(tr.get(), GL_RGBA, GL_UNSIGNED_BYTE, buffer);
  SetPerspective(tr.get(), 40, static_cast<double>(imageW) / imageH, 0.5, 30000);
  return tr;
}

class TileRendering : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!canvas_.ok()) GTEST_SKIP() << "no surfaceless OpenGL context here";
  }
  rtest::EglCanvas canvas_{kCanvasW, kCanvasH};
};

TEST_F(TileRendering, CoversAPictureWithShorterLastRowAndColumnAndGivesTheViewportBack) {
  Tiles tr = MakeTiles(200, 150, 1240, 1240, nullptr);
  glViewport(3, 4, 321, 123);
  EXPECT_EQ(GetTileCount(tr.get()), 63);
  std::vector<std::array<int, 4>> seen;
  do {
    BeginTile(tr.get());
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    EXPECT_EQ(vp[0], 0);
    EXPECT_EQ(vp[1], 0);
    seen.push_back({tr->CurrentColumn, tr->CurrentRow, vp[2], vp[3]});
    EXPECT_EQ(GetCurrentTile(tr.get()), static_cast<int>(seen.size()) - 1);
  } while (EndTile(tr.get()));
  ASSERT_EQ(seen.size(), 63u);
  EXPECT_EQ(tr->Columns, 7);
  EXPECT_EQ(tr->Rows, 9);
  // Bottom row first, left to right; only the last column and row are short.
  EXPECT_EQ(seen[0], (std::array<int, 4>{0, 0, 200, 150}));
  EXPECT_EQ(seen[6], (std::array<int, 4>{6, 0, 40, 150}));
  EXPECT_EQ(seen[56], (std::array<int, 4>{0, 8, 200, 40}));
  EXPECT_EQ(seen[62], (std::array<int, 4>{6, 8, 40, 40}));
  GLint vp[4];
  glGetIntegerv(GL_VIEWPORT, vp);
  EXPECT_EQ((std::array<int, 4>{vp[0], vp[1], vp[2], vp[3]}), (std::array<int, 4>{3, 4, 321, 123}));
  EXPECT_EQ(GetCurrentTile(tr.get()), -1);
  // The same renderer runs another pass from the first tile.
  BeginTile(tr.get());
  EXPECT_EQ(GetCurrentTile(tr.get()), 0);
  EXPECT_EQ(tr->CurrentColumn, 0);
}

TEST_F(TileRendering, EachTileProjectsItsSliceOfTheFrustum) {
  Tiles tr = MakeTiles(200, 150, 450, 150, nullptr);
  SetFrustum(tr.get(), -1, 1, -1, 1, 1, 10);
  std::vector<std::array<double, 2>> seen;
  do {
    BeginTile(tr.get());
    GLdouble m[16];
    glGetDoublev(GL_PROJECTION_MATRIX, m);
    seen.push_back({m[0], m[8]});  // 2 n / (r - l) and (r + l) / (r - l)
  } while (EndTile(tr.get()));
  // Columns from -1 to -1/9, -1/9 to 7/9 and 7/9 to 1 of the whole width.
  const std::array<std::array<double, 2>, 3> expected{{{2.25, -1.25}, {2.25, 0.75}, {9.0, 8.0}}};
  ASSERT_EQ(seen.size(), expected.size());
  for (std::size_t i = 0; i < seen.size(); ++i)
    for (int k = 0; k < 2; ++k) EXPECT_NEAR(seen[i][k], expected[i][k], 1e-5) << i;  // the GL keeps floats
}

TEST_F(TileRendering, EachTileLandsInItsPlaceOfThePicture) {
  // Every tile is cleared to a colour of its own: the picture shows which
  // tile wrote which pixel, also across a picture row longer than a tile.
  const int w = 450, h = 170;
  Picture picture(static_cast<std::size_t>(w) * h * 4, 0);
  Tiles tr = MakeTiles(200, 150, w, h, picture.data());
  do {
    BeginTile(tr.get());
    glClearColor(tr->CurrentColumn * 0.25f, tr->CurrentRow * 0.5f, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  } while (EndTile(tr.get()));
  ASSERT_EQ(GetTileCount(tr.get()), 6);
  auto at = [&](int x, int y) { return &picture[(static_cast<std::size_t>(y) * w + x) * 4]; };
  struct Case {
    int x, y, column, row;
  };
  for (const Case c : {Case{0, 0, 0, 0}, Case{199, 149, 0, 0}, Case{200, 0, 1, 0}, Case{449, 0, 2, 0},
                       Case{0, 150, 0, 1}, Case{449, 169, 2, 1}}) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_NEAR(at(c.x, c.y)[0], c.column * 64, 1);
    EXPECT_NEAR(at(c.x, c.y)[1], c.row * 128, 1);
    EXPECT_EQ(at(c.x, c.y)[2], 255);
  }
}

TEST_F(TileRendering, CallsOutOfOrderEndTheProgramNamingTheCondition) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // After the last tile the renderer waits for a new BeginTile.
  EXPECT_DEATH(
      {
        Tiles tr = MakeTiles(200, 150, 200, 150, nullptr);
        BeginTile(tr.get());
        EndTile(tr.get());
        EndTile(tr.get());
      },
      "tr->CurrentTile>=0");
  EXPECT_DEATH(SetTileSize(CreateTileRenderer(), 10, 0, 0), "height >= 1");
}

// The soft-shadowed export frame of a scene, w x h pixels in tiles of the
// given size; the shadow volumes built by every tile or, with buildOnce, once
// for all of them.
Picture RenderExport(uScene3D& scene, const RenderView& view, const ExportCamera& camera, int w, int h, int tileW,
                     int tileH, const std::vector<ExportShadowSample>& samples, bool buildOnce = false) {
  Picture picture(static_cast<std::size_t>(w) * h * 4, 0);
  uSceneRenderer r(scene);
  std::vector<uSceneRenderer::ShadowQuads> volumes;
  if (buildOnce) volumes = BuildExportShadowVolumes(r, samples, view.wallLevel);
  Tiles tr = MakeTiles(tileW, tileH, w, h, picture.data());
  do {
    BeginTile(tr.get());
    RenderSoftShadowFrame(r, view, camera, samples, buildOnce ? &volumes : nullptr);
  } while (EndTile(tr.get()));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  return picture;
}

// The two-room sample plan seen as the export sees it.
class ExportFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!canvas_.ok()) GTEST_SKIP() << "no surfaceless OpenGL context here";
    SetTextureGlCalls(OpenGlTextureCalls());
    plan_ = std::make_unique<rtest::SamplePlan>(ROOMSMITH_PROGRAM_DIR "/");
    SceneSettings settings;
    settings.programFolder = ROOMSMITH_PROGRAM_DIR "/";
    scene_ = std::make_unique<uScene3D>(plan_->mode, plan_->sketch, settings, &cache_);
    cache_.UploadAll();
    plan_->mode.GetRoomTextures().UploadAll();
    scene_->GetFurnitureTable().UploadTextures();
    scene_->GetOpeningTable().UploadTextures();
    view_.width = kCanvasW;
    view_.height = kCanvasH;
    camera_.distance = 1100;
    camera_.tilt = 45;
    camera_.heading = 20;
    camera_.canvasWidth = rtest::SamplePlan::kCanvasWidth;
    camera_.canvasHeight = rtest::SamplePlan::kCanvasHeight;
  }
  void TearDown() override {
    scene_.reset();
    plan_.reset();
  }
  Picture Render(int tileW, int tileH, const std::vector<ExportShadowSample>& samples, bool buildOnce = false) {
    return RenderExport(*scene_, view_, camera_, kCanvasW, kCanvasH, tileW, tileH, samples, buildOnce);
  }

  rtest::EglCanvas canvas_{kCanvasW, kCanvasH};
  std::unique_ptr<rtest::SamplePlan> plan_;
  uTexLib cache_;
  std::unique_ptr<uScene3D> scene_;
  RenderView view_;
  ExportCamera camera_;
};

// Pixels that differ by more than 1 in any channel.
std::vector<bool> DifferingMap(const Picture& a, const Picture& b) {
  std::vector<bool> map(a.size() / 4, false);
  for (std::size_t i = 0; i < a.size(); i += 4)
    for (std::size_t c = 0; c < 3; ++c)
      if (std::abs(a[i + c] - b[i + c]) > 1) map[i / 4] = true;
  return map;
}

int Differing(const Picture& a, const Picture& b) {
  const auto map = DifferingMap(a, b);
  return static_cast<int>(std::count(map.begin(), map.end(), true));
}

// The most differing pixels that touch each other side by side: a rounding
// flip along an edge touches one or two, a stripe of shadow acne hundreds.
int LargestDifferingPatch(const Picture& a, const Picture& b) {
  auto map = DifferingMap(a, b);
  int largest = 0;
  for (std::size_t start = 0; start < map.size(); ++start) {
    if (!map[start]) continue;
    std::vector<std::size_t> open{start};
    map[start] = false;
    int size = 0;
    while (!open.empty()) {
      const std::size_t p = open.back();
      open.pop_back();
      ++size;
      const int x = static_cast<int>(p % kCanvasW), y = static_cast<int>(p / kCanvasW);
      for (const auto& [dx, dy] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
        if (x + dx < 0 || x + dx >= kCanvasW || y + dy < 0 || y + dy >= kCanvasH) continue;
        const std::size_t q = static_cast<std::size_t>(y + dy) * kCanvasW + static_cast<std::size_t>(x + dx);
        if (map[q]) {
          map[q] = false;
          open.push_back(q);
        }
      }
    }
    largest = std::max(largest, size);
  }
  return largest;
}

TEST_F(ExportFrame, TiledPictureEqualsTheOneDrawnWhole) {
  const Picture whole = Render(kCanvasW, kCanvasH, {});
  const Picture tiled = Render(200, 150, {});
  int lit = 0;
  for (std::size_t i = 0; i < whole.size(); i += 4)
    if (whole[i] < 200) ++lit;
  EXPECT_GT(lit, 20000) << "the plan fills the picture";
  // The same picture, but for the odd pixel on an edge where a tile's own
  // frustum rounds a vertex a hair apart from the whole's.
  EXPECT_LE(Differing(whole, tiled), kCanvasW * kCanvasH / 4000);
  EXPECT_LE(LargestDifferingPatch(whole, tiled), 8);
  // Stencil shadows rest on the equal-depth marking of the visible faces and
  // on depth ties between each volume and the face that casts it: still only
  // lone pixels apart, never a striped patch.
  const auto samples = ExportShadowSamples(*scene_, {500, 350, 500, 1}, 1, 0.8f);
  const Picture shadowedWhole = Render(kCanvasW, kCanvasH, samples);
  const Picture shadowedTiled = Render(200, 150, samples);
  EXPECT_NE(Differing(whole, shadowedWhole), 0) << "the shadows show";
  EXPECT_LE(Differing(shadowedWhole, shadowedTiled), kCanvasW * kCanvasH / 500);
  EXPECT_LE(LargestDifferingPatch(shadowedWhole, shadowedTiled), 8);
  auto row = [&](const Picture& p, int y) {
    long sum = 0;
    for (int x = 0; x < kCanvasW; ++x) sum += p[(static_cast<std::size_t>(y) * kCanvasW + x) * 4];
    return sum;
  };
  // No seam along the tiles' border row.
  EXPECT_NEAR(row(shadowedTiled, 150), row(shadowedWhole, 150), 255 * 8);
  EXPECT_NEAR(row(shadowedTiled, 149), row(shadowedWhole, 149), 255 * 8);
}

// Shadow volumes built once for the whole picture, each tile drawing only
// the quads that reach it, give the very bytes of volumes built again by
// every tile, at each wall level, with lamps and sun.
TEST_F(ExportFrame, VolumesBuiltOnceDrawTheBytesOfVolumesBuiltPerTile) {
  const auto samples = ExportShadowSamples(*scene_, {500, 350, 500, 1}, 2, 0.8f);
  ASSERT_GT(samples.size(), 8u);
  for (int level : {1, 2, 3}) {
    SCOPED_TRACE(level);
    view_.wallLevel = level;
    const Picture perTile = Render(100, 75, samples);
    const Picture once = Render(100, 75, samples, true);
    EXPECT_TRUE(perTile == once);
    EXPECT_NE(Differing(perTile, Render(200, 150, {})), 0) << "the shadows show";
  }
}

// Shadow passes held to the pixels they can change give the very bytes of
// passes over the whole framebuffer: the 3D view's soft-shadowed picture
// from all round, from inside a room (its box crosses the near plane) and
// from right above; and the export in tiles, at each wall level.
TEST_F(ExportFrame, PassesHeldToWhatTheyCanChangeDrawTheSameBytes) {
  struct Case {
    double heading, tilt, distance, panX;
  };
  // The last two stand inside the left-hand room.
  const Case cases[] = {{0, 45, 1100, 0}, {90, 60, 700, 0}, {200, 30, 900, 0}, {20, 0, 1300, 0},
                        {0, 60, 80, 150}, {10, 75, 100, 120}};
  long long oldPixels = 0, newPixels = 0;
  // The bounded renderer keeps its volumes from picture to picture, also
  // across a change of the wall level.
  uSceneRenderer bounded(*scene_);
  bounded.lighting.sun = {500, 350, 500, 1};
  bounded.samplesPerAxis = 2;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    view_.heading = c.heading;
    view_.tilt = c.tilt;
    view_.distance = c.distance;
    view_.pan = {c.panX, 0, 0};
    view_.wallLevel = c.distance < 200 ? 2 : 1;
    Picture pictures[2];
    for (int k = 0; k < 2; ++k) {
      uSceneRenderer unbounded(*scene_);
      unbounded.lighting.sun = {500, 350, 500, 1};
      unbounded.samplesPerAxis = 2;
      unbounded.boundPasses = false;
      uSceneRenderer& r = k == 1 ? bounded : unbounded;
      r.InitGLState();
      r.SetCamera(view_);
      ASSERT_TRUE(r.RenderShadowed(view_));
      pictures[k] = uSceneRenderer::ReadPicture(kCanvasW, kCanvasH);
      (k == 1 ? newPixels : oldPixels) += r.TakePassCoverage().pixels;
    }
    // One volume per pass of a picture: the lamps' and the ground's sun.
    EXPECT_EQ(bounded.KeptVolumeCount(), 8 * (scene_->GetLampCount() + 1));
    EXPECT_TRUE(pictures[0] == pictures[1]) << Differing(pictures[0], pictures[1]) << " pixels differ";
    EXPECT_NE(Differing(pictures[1], Render(kCanvasW, kCanvasH, {})), 0) << "the shadows show";
  }
  EXPECT_LT(newPixels, oldPixels * 2 / 3) << "the passes cover fewer pixels";
  const auto samples = ExportShadowSamples(*scene_, {500, 350, 500, 1}, 2, 0.8f);
  for (int level : {1, 3}) {
    SCOPED_TRACE(level);
    view_.wallLevel = level;
    // Unbounded; bounded; bounded with the quads picked by the rectangles
    // measured once in the whole picture.
    Picture pictures[3];
    for (int k = 0; k < 3; ++k) {
      Picture picture(static_cast<std::size_t>(kCanvasW) * kCanvasH * 4, 0);
      uSceneRenderer r(*scene_);
      r.boundPasses = k >= 1;
      const auto volumes = BuildExportShadowVolumes(r, samples, view_.wallLevel);
      Tiles tr = MakeTiles(100, 75, kCanvasW, kCanvasH, picture.data());
      ExportVolumeRects rects;
      if (k == 2) {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(tr->Left, tr->Right, tr->Bottom, tr->Top, tr->Near, tr->Far);
        LoadExportModelview(camera_);
        rects = MeasureExportShadowVolumes(volumes, CurrentClipMatrix(), kCanvasW, kCanvasH);
      }
      do {
        BeginTile(tr.get());
        ExportTile tile{&rects, {tr->CurrentColumn * 100, tr->CurrentRow * 75, tr->CurrentColumn * 100 + tr->CurrentTileWidth,
                                 tr->CurrentRow * 75 + tr->CurrentTileHeight}};
        RenderSoftShadowFrame(r, view_, camera_, samples, &volumes, k == 2 ? &tile : nullptr);
      } while (EndTile(tr.get()));
      pictures[k] = std::move(picture);
    }
    EXPECT_TRUE(pictures[0] == pictures[1]) << Differing(pictures[0], pictures[1]) << " pixels differ";
    EXPECT_TRUE(pictures[0] == pictures[2]) << Differing(pictures[0], pictures[2]) << " pixels differ";
  }
}

TEST_F(ExportFrame, SamplesGoRoomByRoomLampsFromTheirShadowHeightThenTheSun) {
  ASSERT_EQ(scene_->GetRoomCount(), 3);
  const std::array<float, 4> sun{50, 150, 500, 1};
  const auto samples = ExportShadowSamples(*scene_, sun, 3, 0.5f);
  // Room 0 (the ground) has no lamps; the two rooms have two lamps each.
  ASSERT_EQ(samples.size(), static_cast<std::size_t>(27 * (1 + 3 + 3)));
  std::vector<int> rooms;
  for (const auto& s : samples) rooms.push_back(s.room);
  EXPECT_TRUE(std::is_sorted(rooms.begin(), rooms.end()));
  const ExportShadowSample& firstLamp = samples[27];
  const ULight3D& lamp = *scene_->GetContents(firstLamp.room).lights[0];
  // A lamp-group bulb: its GL light stays low, its shadows start at 900 cm.
  ASSERT_NE(lamp.GetPosition()[2], kBulbShadowHeight);
  EXPECT_FLOAT_EQ(firstLamp.light.z, kBulbShadowHeight);
  EXPECT_FLOAT_EQ(firstLamp.darkness, 0.5f / 27 / 2);
  // Room 1: its two lamps, then the sun.
  const ExportShadowSample& lastSun = samples[27 + 2 * 27 + 26];
  EXPECT_EQ(lastSun.room, 1);
  EXPECT_FLOAT_EQ(lastSun.darkness, 0.5f / 27 * 0.85f * 0.5f);
  EXPECT_NEAR(lastSun.light.z, 1000 + 26 * kSampleClimb / 27, 1e-3);
  EXPECT_NEAR(lastSun.light.x, 50 + 5 * kSampleRadius * std::cos(26 * kSampleTurn), 1e-3);
  EXPECT_EQ(lastSun.light.w, 1);
}

TEST_F(ExportFrame, ARoomWithoutLampsShowsTheSunsShadowsInside) {
  // No lamps: every shadow is the sun's, also inside the rooms, where the
  // view shows them only with "cast sun shadows" on.
  ClearGroups();
  scene_ = std::make_unique<uScene3D>(plan_->mode, plan_->sketch, SceneSettings{}, &cache_);
  for (int k = 0; k < scene_->GetRoomCount(); ++k) ASSERT_TRUE(scene_->GetContents(k).lights.empty());
  const std::array<float, 4> sun{150, 600, 150, 1};
  const auto samples = ExportShadowSamples(*scene_, sun, 1, 1.0f);
  ASSERT_EQ(samples.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(samples[static_cast<std::size_t>(k)].room, k);
    EXPECT_FLOAT_EQ(samples[static_cast<std::size_t>(k)].darkness, 0.425f);
  }
  camera_.tilt = 0;  // straight down: the middle of the picture is inside the rooms
  camera_.heading = 0;
  const Picture plain = Render(kCanvasW, kCanvasH, {});
  const Picture shadowed = Render(kCanvasW, kCanvasH, samples);
  const Picture groundOnly = Render(kCanvasW, kCanvasH, {samples[0]});
  // Darkened by 0.425: 108 of 255 in the alpha channel.
  auto darkened = [&](const Picture& p) {
    int n = 0;
    for (int y = kCanvasH / 3; y < 2 * kCanvasH / 3; ++y)
      for (int x = kCanvasW / 3; x < 2 * kCanvasW / 3; ++x) {
        const std::size_t i = (static_cast<std::size_t>(y) * kCanvasW + x) * 4;
        if (plain[i] > 100 && std::abs(p[i] / static_cast<double>(plain[i]) - (1 - 108.0 / 255)) < 0.02) ++n;
      }
    return n;
  };
  EXPECT_GT(darkened(shadowed), 200) << "the rooms' furniture casts the sun's shadows";
  EXPECT_LT(darkened(groundOnly), darkened(shadowed) / 4);
}

// Where the middle of each door and window model lands in the picture the
// current matrices draw: pixel x, y counted from the bottom.
std::vector<std::array<double, 2>> OpeningMiddles(const uScene3D& scene, int width, int height) {
  GLdouble model[16], projection[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, model);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  const GLint viewport[4] = {0, 0, width, height};
  std::vector<std::array<double, 2>> out;
  const uFur3DTable& openings = scene.GetOpeningTable();
  for (int i = 0; i < openings.GetItemCount(); ++i) {
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (const uMesh3D* m : openings.GetItemMeshes(i))
      for (const Vec3& v : m->GetVertices()) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
      }
    double wx = 0, wy = 0, wz = 0;
    gluProject((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2, model, projection, viewport, &wx, &wy, &wz);
    out.push_back({wx, wy});
  }
  return out;
}

// The colour of the 5 x 5 pixels around a point, averaged.
std::array<double, 3> Patch(const Picture& p, int width, const std::array<double, 2>& at) {
  std::array<double, 3> sum{};
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) {
      const std::size_t i =
          (static_cast<std::size_t>(std::lround(at[1]) + dy) * width + static_cast<std::size_t>(std::lround(at[0]) + dx)) * 4;
      for (std::size_t c = 0; c < 3; ++c) sum[c] += p[i + c] / 25.0;
    }
  return sum;
}

// Doors and windows seen from the garden (the window pane) and from the
// end of the house (the door between the rooms, beyond the open wall
// tops): in the soft-shadowed pictures they keep the colours of their
// pictures, darkened at most as much as one room's lamps and the sun can.
TEST_F(ExportFrame, DoorsAndWindowsKeepTheirColoursInTheShadowedPictures) {
  const std::array<float, 4> sun{50, 150, 500, 1};
  for (const double heading : {0.0, 90.0}) {
    SCOPED_TRACE(heading);
    camera_.heading = heading;
    camera_.tilt = 60;
    camera_.distance = 700;
    const Picture plain = Render(kCanvasW, kCanvasH, {});
    const Picture exported = Render(kCanvasW, kCanvasH, ExportShadowSamples(*scene_, sun, 3, 0.8f));
    // The 3D view's finished picture casts the same passes, room by room.
    uSceneRenderer r(*scene_);
    r.lighting.sun = sun;
    r.InitGLState();
    view_.distance = camera_.distance;
    view_.tilt = camera_.tilt;
    view_.heading = camera_.heading;
    view_.outdoorLight = 0.8f;
    r.samplesPerAxis = 3;
    r.SetCamera(view_);
    const auto middles = OpeningMiddles(*scene_, kCanvasW, kCanvasH);
    ASSERT_TRUE(r.RenderShadowed(view_));
    const Picture finished = uSceneRenderer::ReadPicture(kCanvasW, kCanvasH);
    ASSERT_EQ(middles.size(), 2u);
    int seen = 0;
    for (std::size_t k = 0; k < middles.size(); ++k) {
      const auto& at = middles[k];
      if (at[0] < 3 || at[1] < 3 || at[0] > kCanvasW - 4 || at[1] > kCanvasH - 4) continue;
      const auto before = Patch(plain, kCanvasW, at);
      const double lit = before[0] + before[1] + before[2];
      // Only where the model itself shows, in a colour of its own (blue
      // glass, brown wood), not a wall in front of it.
      if (lit < 150 || std::max({before[0], before[1], before[2]}) - std::min({before[0], before[1], before[2]}) < 25)
        continue;
      ++seen;
      for (const Picture* shadowed : {&exported, &finished}) {
        const auto after = Patch(*shadowed, kCanvasW, at);
        EXPECT_GT(after[0] + after[1] + after[2], 0.4 * lit)
            << "opening " << k << (shadowed == &exported ? " exported" : " finished") << ": " << before[0] << ","
            << before[1] << "," << before[2] << " became " << after[0] << "," << after[1] << "," << after[2];
      }
    }
    EXPECT_GE(seen, 1) << "a door or window shows in the picture";
  }
}

// Every face of the door between the rooms and of the window in the outer
// wall is the shadow of exactly one room: the door's of the two rooms, the
// window's of its room and the ground.
TEST_F(ExportFrame, EachFaceOfADoorOrWindowTakesOneRoomsShadows) {
  const uFur3DTable& openings = scene_->GetOpeningTable();
  ASSERT_EQ(openings.GetItemCount(), 2);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i == 0 ? "door" : "window");
    std::set<int> rooms;
    for (const uMesh3D* mesh : openings.GetItemMeshes(i)) {
      std::vector<int> owners(static_cast<std::size_t>(mesh->GetFaceCount()), 0);
      for (int r = 0; r < scene_->GetRoomCount(); ++r)
        for (const RoomContents::OpeningFaces& o : scene_->GetContents(r).openingFaces)
          if (o.mesh == mesh)
            for (const std::int32_t f : o.faces) {
              ++owners[static_cast<std::size_t>(f)];
              rooms.insert(r);
            }
      EXPECT_TRUE(std::all_of(owners.begin(), owners.end(), [](int n) { return n == 1; }));
    }
    EXPECT_EQ(rooms.size(), 2u);
    EXPECT_EQ(rooms.count(0), i == 0 ? 0u : 1u) << "outdoors";
  }
}

// The window in the outer wall under the ground's passes alone (the sun's
// samples), from the garden and from its room, with the sun on either side
// of the house. Its side turned from the sun is in the house's shadow
// outdoors; indoors that side belongs to the room, which the sun outside
// does not shadow: the pane stays as bright as the wall around it.
TEST_F(ExportFrame, AWindowTakesTheShadowsOfTheSideItFaces) {
  struct Case {
    const char* name;
    double heading;
    std::array<float, 4> sun;
    bool darkened;
  };
  const Case cases[] = {
      {"from the room, the sun in the garden", 180, {350, -3000, 300, 1}, false},
      {"from the garden, the sun behind the house", 0, {350, 4000, 300, 1}, true},
  };
  view_.wallLevel = 3;  // low walls: the pane shows over the far wall
  camera_.tilt = 60;
  camera_.distance = 700;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    camera_.heading = c.heading;
    std::vector<ExportShadowSample> ground;
    double darkness = 0;
    for (const ExportShadowSample& s : ExportShadowSamples(*scene_, c.sun, 1, 0.8f))
      if (s.room == 0) {
        ground.push_back(s);
        darkness += std::round(std::max(s.darkness, kMinShadowWeight) * 255) / 255;
      }
    ASSERT_FALSE(ground.empty());
    const Picture plain = Render(kCanvasW, kCanvasH, {});
    const auto middles = OpeningMiddles(*scene_, kCanvasW, kCanvasH);
    const Picture shadowed = Render(kCanvasW, kCanvasH, ground);
    ASSERT_EQ(middles.size(), 2u);
    const auto& at = middles[1];  // the window
    ASSERT_TRUE(at[0] > 3 && at[1] > 3 && at[0] < kCanvasW - 4 && at[1] < kCanvasH - 4);
    const auto before = Patch(plain, kCanvasW, at), after = Patch(shadowed, kCanvasW, at);
    const double lit = before[0] + before[1] + before[2];
    ASSERT_GT(before[2], before[0] + 20) << "the blue pane shows";
    EXPECT_NEAR(after[0] + after[1] + after[2], (c.darkened ? 1 - darkness : 1) * lit, 0.03 * lit)
        << before[0] << "," << before[1] << "," << before[2] << " became " << after[0] << "," << after[1] << ","
        << after[2];
  }
}

// One long bare room (sketch 200..740 x 200..440 on a 1000 x 700 canvas)
// without lamps, and the sun beyond its right-hand wall: the inside of that
// wall is turned away from the sun and lies wholly in its shadow.
class LongRoomFrame : public ::testing::Test {
 protected:
  static constexpr int kSide = 400;
  void SetUp() override {
    if (!canvas_.ok()) GTEST_SKIP() << "no surfaceless OpenGL context here";
    ClearGroups();
    SetTextureGlCalls(OpenGlTextureCalls());
    DecorationSettings settings;
    settings.canvasWidth = 1000;
    settings.canvasHeight = 700;
    settings.programFolder = ROOMSMITH_PROGRAM_DIR "/";
    sketch_.AddSegment(200, 200, 740, 200);
    sketch_.AddSegment(740, 200, 740, 440);
    sketch_.AddSegment(740, 440, 200, 440);
    sketch_.AddSegment(200, 440, 200, 200);
    mode_.BuildFromSketch(sketch_, settings);
    SceneSettings sceneSettings;
    sceneSettings.programFolder = settings.programFolder;
    scene_ = std::make_unique<uScene3D>(mode_, sketch_, sceneSettings, &cache_);
    ASSERT_EQ(scene_->GetRoomCount(), 2);
    cache_.UploadAll();
    mode_.GetRoomTextures().UploadAll();
    view_.width = view_.height = kSide;
    camera_.distance = 900;
    camera_.tilt = 50;
    camera_.canvasWidth = settings.canvasWidth;
    camera_.canvasHeight = settings.canvasHeight;
  }
  void TearDown() override { scene_.reset(); }
  Picture Render(const std::vector<ExportShadowSample>& samples) {
    return RenderExport(*scene_, view_, camera_, kSide, kSide, kSide, kSide, samples);
  }
  // Where the middle of the right-hand wall's inside lands in the picture:
  // from 40 to 90 % of its length (away from the front wall, which hides its
  // foot) and from 50 to 85 % of its height (below the cap). That wall's
  // piece is the one lying wholly right of x = 700; its inside is its least x.
  std::array<std::array<double, 2>, 4> WallPatch() {
    const uSetWall3D& walls = scene_->GetRoom(1).GetWalls();
    const uWall3D* wall = nullptr;
    for (int k = 0; k < walls.GetCount() && !wall; ++k) {
      const auto& v = walls.GetWall(k)->GetVertices();
      if (std::all_of(v.begin(), v.end(), [](const Vec3& p) { return p.x > 700; })) wall = walls.GetWall(k);
    }
    EXPECT_NE(wall, nullptr);
    if (!wall) return {};
    float x = 1e9f, y0 = 1e9f, y1 = -1e9f;
    for (const Vec3& p : wall->GetVertices()) {
      x = std::min(x, p.x);
      y0 = std::min(y0, p.y);
      y1 = std::max(y1, p.y);
    }
    const double top = wall->GetTop();
    const double ya = y0 + (y1 - y0) * 0.4, yb = y0 + (y1 - y0) * 0.9, za = top * 0.5, zb = top * 0.85;
    GLdouble model[16], projection[16];
    const GLint viewport[4] = {0, 0, kSide, kSide};
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(40, 1, 0.5, 30000);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    LoadExportModelview(camera_);
    glGetDoublev(GL_MODELVIEW_MATRIX, model);
    std::array<std::array<double, 2>, 4> corners{};
    const double at[4][2] = {{ya, za}, {yb, za}, {yb, zb}, {ya, zb}};
    for (std::size_t k = 0; k < 4; ++k) {
      double wx = 0, wy = 0, wz = 0;
      gluProject(x, at[k][0], at[k][1], model, projection, viewport, &wx, &wy, &wz);
      corners[k] = {wx, wy};
    }
    return corners;
  }

  rtest::EglCanvas canvas_{kSide, kSide};
  uSetObj sketch_;
  uTextureMode mode_;
  uTexLib cache_;
  std::unique_ptr<uScene3D> scene_;
  RenderView view_;
  ExportCamera camera_;
};

// A shade hung above a lamp throws the lamp's shadow up into the sky, and
// the eye looks down from inside that shadow onto the shade and the room
// around it. Beside the shade the pictures are those without it: the floor
// the lamp lights stays lit. On the shade's top, which the lamp below cannot
// reach, the window's soft-shadowed picture and the export drawn tile by
// tile as the dialog draws it agree, also in the tiles that see nothing
// but the shade. A bare room: nothing else casts that lamp's shadows there.
TEST_F(LongRoomFrame, AnEyeInsideAShadowVolumeSeesWhatTheLampLightsInTheWindowAndTheExport) {
  constexpr int kPicture = 600;  // 3 x 4 tiles, the middle two on the shade alone
  UGroupLight2D& bulb = AddGroup();
  bulb.SetBulbCount(1);
  bulb.MoveTo(470, 380);
  bulb.SetIntensity(1);
  SceneSettings sceneSettings;
  sceneSettings.programFolder = ROOMSMITH_PROGRAM_DIR "/";
  scene_ = std::make_unique<uScene3D>(mode_, sketch_, sceneSettings, &cache_);
  const int room = 1;
  ASSERT_EQ(scene_->GetContents(room).lights.size(), 1u);
  const auto& p = scene_->GetContents(room).lights[0]->GetPosition();
  const float lx = p[0], ly = p[1], lz = scene_->GetContents(room).lights[0]->GetShadowHeight();
  // Straight down onto the lamp from 260 above its shadow sample.
  RenderView view = view_;
  view.width = view.height = kPicture;
  view.tilt = view.heading = 0;
  view.pan = {camera_.canvasWidth / 2 - lx, camera_.canvasHeight / 2 - ly, 0};
  view.distance = lz + 260 + 11;
  view.sunCastIn = true;  // as the export casts it
  Export3DView exported;
  exported.view = view;
  exported.camera = camera_;
  exported.camera.tilt = exported.camera.heading = 0;
  exported.camera.panX = view.pan[0];
  exported.camera.panY = view.pan[1];
  exported.camera.distance = view.distance;
  // The sun so high above the lamp that the shade hides its own shadow.
  const std::array<float, 4> sun{lx, ly, 5000, 1};
  auto render = [&](bool tiles) {
    uSceneRenderer r(*scene_);
    r.lighting.sun = sun;
    r.samplesPerAxis = 1;
    Picture picture(static_cast<std::size_t>(kPicture) * kPicture * 4, 0);
    if (tiles) {
      EXPECT_TRUE(Render3DTiles(r, exported, ExportShadowSamples(*scene_, sun, 1, view.outdoorLight), kPicture, kPicture,
                                picture.data(), {}));
    } else if (r.UseTarget(kPicture, kPicture)) {
      r.InitGLState();
      r.SetCamera(view);
      EXPECT_TRUE(r.RenderShadowed(view));
      picture = uSceneRenderer::ReadPicture(kPicture, kPicture);
    }
    r.FreeTarget();
    return picture;
  };
  const Picture windowWithout = render(false), exportWithout = render(true);
  // 100 x 100 and 20 above the sample: the middle of the picture.
  scene_->GetContents(room).stairs.push_back(rtest::Box(lx - 50, ly - 50, lx + 50, ly + 50, lz + 30, lz + 20));
  const Picture window = render(false), exportWith = render(true);
  auto onShade = [&](int x, int y) { return std::abs(x - kPicture / 2) < 120 && std::abs(y - kPicture / 2) < 170; };
  int darkerWindow = 0, darkerExport = 0, shade = 0, apart = 0;
  for (int y = 0; y < kPicture; ++y)
    for (int x = 0; x < kPicture; ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * kPicture + x) * 4;
      if (onShade(x, y)) {
        ++shade;
        apart += std::abs(window[i] - exportWith[i]) > 3;
      } else if (std::abs(x - kPicture / 2) > 200 || std::abs(y - kPicture / 2) > 200) {
        // The lamp's shadow would take half the light.
        darkerWindow += window[i] + 8 < windowWithout[i];
        darkerExport += exportWith[i] + 8 < exportWithout[i];
      }
    }
  EXPECT_EQ(darkerWindow, 0) << "the window's picture darkened beside the shade";
  EXPECT_EQ(darkerExport, 0) << "the export darkened beside the shade";
  EXPECT_LT(apart, shade / 100) << "the window and the export disagree on the shade";
}

TEST_F(LongRoomFrame, AWallTurnedFromTheSunIsInShadowAllOver) {
  const auto samples = ExportShadowSamples(*scene_, {828, 408, 500, 1}, 1, 1.0f);
  ASSERT_EQ(samples.size(), 2u);
  ASSERT_GT(samples[1].light.x, 740) << "the sun stands beyond the wall";
  // Which pixels a mismatch of depths leaves out of the shadow depends on
  // where the wall lands in the picture: a few headings.
  for (const double heading : {10.0, 20.0, 30.0}) {
    SCOPED_TRACE(heading);
    camera_.heading = heading;
    const Picture plain = Render({});
    const Picture shadowed = Render(samples);
    const auto corners = WallPatch();
    auto inside = [&](double px, double py) {
      int sign = 0;
      for (std::size_t k = 0; k < 4; ++k) {
        const auto& a = corners[k];
        const auto& b = corners[(k + 1) % 4];
        const int s = (b[0] - a[0]) * (py - a[1]) - (b[1] - a[1]) * (px - a[0]) > 0 ? 1 : -1;
        if (sign != 0 && s != sign) return false;
        sign = s;
      }
      return true;
    };
    // Darkened by 0.425: 108 of 255 in the alpha channel. The wall's dark
    // speckles are too dark for a ratio to mean much.
    const double darkened = 1 - 108.0 / 255;
    int inShadow = 0, lit = 0, other = 0;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        const std::size_t i = (static_cast<std::size_t>(y) * kSide + x) * 4;
        const int before = plain[i] + plain[i + 1] + plain[i + 2];
        if (!inside(x + 0.5, y + 0.5) || before < 300) continue;
        const double q = (shadowed[i] + shadowed[i + 1] + shadowed[i + 2]) / static_cast<double>(before);
        if (std::abs(q - darkened) < 0.03)
          ++inShadow;
        else if (q > 0.9)
          ++lit;
        else
          ++other;
      }
    EXPECT_GT(inShadow, 500) << "the patch is a good part of the wall";
    EXPECT_EQ(lit, 0) << "every pixel of the wall is in the shadow";
    EXPECT_LE(other, inShadow / 100);
  }
}

}  // namespace
}  // namespace ryn::roomsmith
