#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/roomsmith/decoration/egl_canvas.h"
#include "tests/roomsmith/scene/BoxMesh.h"
// After the canvas, which asks for the GL's prototypes.
#include <GL/glu.h>
#include "decoration/LampGroups.h"
#include "decoration/TextureMode.h"
#include "scene/Scene3D.h"
#include "scene/SceneRenderer.h"
#include "scene/SoftShadowExport.h"

namespace ryn::roomsmith {
namespace {

constexpr int kWidth = 160, kHeight = 120;
constexpr float kCanvas = 600;

using rtest::Box;

using Picture = std::vector<std::uint8_t>;

Picture ReadPicture() {
  Picture p(static_cast<std::size_t>(kWidth * kHeight * 4));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
  return p;
}

// A square room (plan 100..500) holding a box of 40 x 40 x 150 at its
// middle, lit by lamps of intensity 1; looked at from above at a slant.
class ShadowRender : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!canvas_.ok()) GTEST_SKIP() << "no surfaceless OpenGL context here";
    DecorationSettings settings;
    settings.canvasWidth = settings.canvasHeight = kCanvas;
    mode_.GetRoomTextures().SetNotice([](const std::string&, const std::string&, TextureProblem) {});
    sketch_.AddSegment(100, 100, 500, 100);
    sketch_.AddSegment(500, 100, 500, 500);
    sketch_.AddSegment(500, 500, 100, 500);
    sketch_.AddSegment(100, 500, 100, 100);
    mode_.BuildFromSketch(sketch_, settings);
    ASSERT_EQ(mode_.GetRooms()->GetCount(), 2);
    view_.width = kWidth;
    view_.height = kHeight;
    view_.distance = 700;
    view_.tilt = 30;
    view_.heading = 0;
    view_.outdoorLight = 0;  // the sun's shadows stay out of the ratios
  }
  void TearDown() override { ClearGroups(); }

  void AddLamp(float x, float y) {
    UGroupLight2D& g = AddGroup();
    g.SetBulbCount(1);
    g.MoveTo(x, y);
    g.SetIntensity(1);
  }
  std::unique_ptr<uScene3D> Scene() {
    SceneSettings s;
    s.modelNotice = [](const std::string&, ModelProblem) {};
    auto scene = std::make_unique<uScene3D>(mode_, sketch_, s, &cache_);
    scene->GetContents(1).stairs.push_back(Box(280, 280, 320, 320, 150));
    cache_.UploadAll();
    mode_.GetRoomTextures().UploadAll();
    return scene;
  }
  // Shadowed over unshadowed of every pixel the shadows darkened, where
  // the plain picture is bright enough for a ratio to mean something.
  std::vector<double> Ratios(uScene3D& scene) {
    uSceneRenderer r(scene);
    r.InitGLState();
    r.PaintLive(view_);
    const Picture plain = ReadPicture();
    EXPECT_TRUE(r.QuickRender(view_));
    const Picture shadowed = ReadPicture();
    std::vector<double> ratios;
    for (std::size_t i = 0; i < plain.size(); i += 4) {
      if (plain[i] < 100) continue;
      const double q = static_cast<double>(shadowed[i]) / plain[i];
      if (q < 0.95) ratios.push_back(q);
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return ratios;
  }

  rtest::EglCanvas canvas_{kWidth, kHeight};
  uTextureMode mode_;
  uSetObj sketch_;
  uTexLib cache_;
  RenderView view_;
};

TEST_F(ShadowRender, OneLampHalvesTheLightInItsShadow) {
  AddLamp(200, 300);
  auto scene = Scene();
  const std::vector<double> ratios = Ratios(*scene);
  ASSERT_GT(ratios.size(), 100u) << "the box casts a shadow";
  // 0.5 lands on 128 of 255 in the alpha channel.
  for (double q : ratios) ASSERT_NEAR(q, 1 - 128.0 / 255, 0.01);
}

TEST_F(ShadowRender, TwoLampsShareTheWeight) {
  AddLamp(200, 290);
  AddLamp(200, 330);
  auto scene = Scene();
  ASSERT_EQ(scene->GetContents(1).lights.size(), 2u);
  const std::vector<double> ratios = Ratios(*scene);
  // Each sample of each lamp adds 0.25 (64 of 255).
  const double one = 1 - 64.0 / 255, both = 1 - 128.0 / 255;
  int underOne = 0, underBoth = 0;
  for (double q : ratios) {
    if (std::abs(q - one) <= 0.01)
      ++underOne;
    else if (std::abs(q - both) <= 0.01)
      ++underBoth;
    else
      ADD_FAILURE() << "ratio " << q;
  }
  EXPECT_GT(underOne, 20);
  EXPECT_GT(underBoth, 20);
}

TEST_F(ShadowRender, AStoppedRenderGivesThePanBack) {
  AddLamp(200, 300);
  auto scene = Scene();
  uSceneRenderer r(*scene);
  r.InitGLState();
  view_.pan = {3.25, -7.5, 1};
  // The offers alone: held close behind by its drawing, a render pumps
  // while it waits too, as often as the waits take.
  int calls = 0;
  r.pump = [&] { ++calls; };
  r.drawingLead = {};
  RenderView whole = view_;
  ASSERT_TRUE(r.RenderPilot(whole));
  EXPECT_EQ(whole.pan, view_.pan);
  const int total = calls;
  ASSERT_GT(total, 50);
  r.drawingLead = kDrawingLead;
  // Stopped early, in the centred pass, and in the last jittered pass.
  for (int stopAt : {3, total / 4, total - 20, total - 2}) {
    SCOPED_TRACE(stopAt);
    int n = 0;
    r.pump = [&] {
      if (++n == stopAt) r.RequestAbort();
    };
    RenderView v = view_;
    EXPECT_FALSE(r.RenderPilot(v));
    EXPECT_EQ(v.pan, view_.pan);
    EXPECT_FALSE(r.Running());
  }
}

// The idle render stopped anywhere, even right before a volume is built,
// keeps nothing half made: the next pictures are the very bytes of ones
// whose passes cover the whole framebuffer. Whatever the pump draws
// meanwhile is not held to a pass's pixels.
TEST_F(ShadowRender, AStoppedIdleRenderLeavesTheNextPicturesAsTheUnboundedOnes) {
  AddLamp(200, 300);
  AddLamp(400, 420);
  auto scene = Scene();
  uSceneRenderer unbounded(*scene);
  unbounded.boundPasses = false;
  unbounded.InitGLState();
  RenderView v = view_;
  unbounded.SetCamera(v);
  ASSERT_TRUE(unbounded.QuickRender(v));
  const Picture quick = ReadPicture();
  ASSERT_TRUE(unbounded.RenderPilot(v));
  uSceneRenderer r(*scene);
  r.InitGLState();
  bool heldPump = false;
  // Stopped at every pump of the pilot's first, quick, picture; and at the
  // first pump after each of its passes, which comes right before the next
  // pass builds its volume.
  struct Stop {
    int atPump, afterPass;
  };
  std::vector<Stop> stops;
  for (int k = 1; k <= 30; ++k) stops.push_back({k, -1});
  for (int k = 1; k <= 2; ++k) stops.push_back({-1, k});
  for (const Stop stop : stops) {
    SCOPED_TRACE(std::to_string(stop.atPump) + " " + std::to_string(stop.afterPass));
    int pumps = 0, passes = 0;
    r.progress = [&](int, int) { ++passes; };
    r.pump = [&] {
      heldPump = heldPump || glIsEnabled(GL_SCISSOR_TEST);
      if (++pumps == stop.atPump || passes == stop.afterPass) r.RequestAbort();
    };
    EXPECT_FALSE(r.RenderPilot(v));
    r.pump = {};
    r.progress = {};
    r.SetCamera(v);
    ASSERT_TRUE(r.QuickRender(v));
    ASSERT_TRUE(ReadPicture() == quick);
  }
  ASSERT_TRUE(r.RenderPilot(v));
  EXPECT_TRUE(r.FinishedPicture() == unbounded.FinishedPicture());
  EXPECT_FALSE(heldPump);
}

TEST_F(ShadowRender, TheIdleRenderKeepsAUniformRegionsColour) {
  AddLamp(200, 300);
  auto scene = Scene();
  uSceneRenderer r(*scene);
  r.InitGLState();
  view_.outdoorLight = 0.8f;
  r.PaintLive(view_);

  const Picture plain = ReadPicture();
  RenderView v = view_;
  ASSERT_TRUE(r.RenderPilot(v));
  const Picture& finished = r.FinishedPicture();
  ASSERT_EQ(finished.size(), plain.size());
  // The ground in the near corner: far from the box, the walls and the
  // lamp, where neither shadows nor the jitter change anything.
  int compared = 0;
  for (int y = 2; y < 10; ++y)
    for (int x = 2; x < 20; ++x) {
      const std::size_t i = static_cast<std::size_t>((y * kWidth + x) * 4);
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(finished[i + c], plain[i + c], 2) << x << "," << y;
      ++compared;
    }
  EXPECT_GT(compared, 0);
  // Opaque everywhere: a viewer that weighs colours by alpha sees the same.
  for (std::size_t i = 3; i < finished.size(); i += 4) ASSERT_EQ(finished[i], 255) << i / 4;
  // What is shown is the finished picture.
  const Picture shown = ReadPicture();
  EXPECT_EQ(shown, finished);
}

TEST_F(ShadowRender, LampsBeyondTheContextsLightsStillCastShadows) {
  for (int i = 0; i < 10; ++i) AddLamp(200, 220 + 10.0f * static_cast<float>(i));
  auto scene = Scene();
  GLint lights = 0;
  glGetIntegerv(GL_MAX_LIGHTS, &lights);
  ASSERT_GE(static_cast<int>(scene->GetContents(1).lights.size()), lights) << "more lamps than lights beside the sun";
  uSceneRenderer r(*scene);
  r.InitGLState();
  EXPECT_EQ(r.LitLampCount(1), lights - 1) << "the sun keeps light 0";
  r.EnableRoomLights(1);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  r.DisableRoomLights(1);
  EXPECT_TRUE(r.QuickRender(view_));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// The ambient light of a room is the view's indoor colour (the ground's the
// outdoor one), 0.05 more once a room has a lamp and each lamp's diffuse
// colour x 0.004 x its spread on top; nothing caps it, not even full light.
TEST_F(ShadowRender, TheAmbientLightAddsUpTheRoomsLampsWithoutACap) {
  AddLamp(200, 300);
  AddLamp(400, 420);
  auto scene = Scene();
  ASSERT_EQ(scene->GetContents(1).lights.size(), 2u);
  uSceneRenderer r(*scene);
  r.lighting.outdoorAmbient = {1.08f, 1.08f, 1.26f, 1};
  r.lighting.indoorAmbient = {0.72f, 0.8f, 0.9f, 1};
  r.InitGLState();
  auto ambient = [&](int room) {
    r.EnableRoomLights(room);
    std::array<GLfloat, 4> a{};
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, a.data());
    r.DisableRoomLights(room);
    return a;
  };
  std::array<float, 3> lamps{0.05f, 0.05f, 0.05f};
  for (const auto& lamp : scene->GetContents(1).lights)
    for (std::size_t c = 0; c < 3; ++c) lamps[c] += lamp->GetDiffuse()[c] * 0.004f * lamp->GetSpread();
  const auto ground = ambient(0), room = ambient(1);
  for (std::size_t c = 0; c < 3; ++c) {
    EXPECT_FLOAT_EQ(ground[c], r.lighting.outdoorAmbient[c]) << c;
    EXPECT_FLOAT_EQ(room[c], r.lighting.indoorAmbient[c] + lamps[c]) << c;
  }
}

// Pixels of the live view's green corner mark.
int GreenPixels(const Picture& p) {
  int green = 0;
  for (std::size_t i = 0; i < p.size(); i += 4)
    if (p[i + 1] > 150 && p[i] < 80 && p[i + 2] < 80) ++green;
  return green;
}

// The green mark along the plan's corner (0, plan height) tells the
// editor's user which way the live view looks; the idle render's finished
// picture and the exported one show the plan alone.
TEST_F(ShadowRender, TheCornerMarkShowsLiveAndInNoFinishedOrExportedPicture) {
  AddLamp(200, 300);
  auto scene = Scene();
  uSceneRenderer r(*scene);
  r.InitGLState();
  view_.distance = 1300;
  view_.heading = 20;
  r.PaintLive(view_);
  const Picture live = ReadPicture();
  GLdouble model[16], projection[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, model);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  const GLint viewport[4] = {0, 0, kWidth, kHeight};
  double cx = 0, cy = 0, cz = 0;
  gluProject(0, kCanvas, 2, model, projection, viewport, &cx, &cy, &cz);
  ASSERT_TRUE(cx > 5 && cy > 5 && cx < kWidth - 5 && cy < kHeight - 5) << "the corner is in the picture";
  EXPECT_GT(GreenPixels(live), 20);

  RenderView pilot = view_;
  ASSERT_TRUE(r.RenderPilot(pilot));
  EXPECT_EQ(GreenPixels(r.FinishedPicture()), 0);

  ExportCamera camera;
  camera.distance = view_.distance;
  camera.tilt = view_.tilt;
  camera.heading = view_.heading;
  camera.canvasWidth = camera.canvasHeight = kCanvas;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(view_.fieldOfView, static_cast<double>(kWidth) / kHeight, 0.5, 30000);
  RenderSoftShadowFrame(r, view_, camera, ExportShadowSamples(*scene, r.lighting.sun, 1, 0.8f));
  EXPECT_EQ(GreenPixels(ReadPicture()), 0);
}

// A shade hung above a lamp's shadow sample throws its shadow up into the
// sky, and the eye looks down from inside that shadow. The floor the lamp
// lights stays lit: the picture is the one without the shade, but where the
// shade itself stands in front.
TEST_F(ShadowRender, AnEyeInsideAShadowVolumeSeesNoShadowWhereTheLightReaches) {
  AddLamp(300, 360);
  auto scene = Scene();
  const ULight3D& lamp = *scene->GetContents(1).lights[0];
  const float lx = lamp.GetPosition()[0], ly = lamp.GetPosition()[1], lz = lamp.GetShadowHeight();
  view_.tilt = 0;  // straight down from above the room's middle
  auto render = [&](uScene3D& s) {
    uSceneRenderer r(s);
    r.InitGLState();
    r.SetCamera(view_);
    EXPECT_TRUE(r.QuickRender(view_));
    return ReadPicture();
  };
  const Picture without = render(*scene);
  scene->GetContents(1).stairs.push_back(Box(lx - 20, ly - 20, lx + 20, ly + 20, lz + 40, lz + 20));
  // The eye stands above the plan's middle; on its way there from the
  // lamp's sample the light passes the shade's underside.
  const double eyeZ = view_.distance - 11, t = 20 / (eyeZ - lz);
  ASSERT_LT(std::abs((kCanvas / 2 - lx) * t), 20);
  ASSERT_LT(std::abs((kCanvas / 2 - ly) * t), 20);
  // Where the shade lands in the picture.
  GLdouble model[16], projection[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, model);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  const GLint viewport[4] = {0, 0, kWidth, kHeight};
  double x0 = kWidth, y0 = kHeight, x1 = 0, y1 = 0;
  for (int k = 0; k < 8; ++k) {
    double wx = 0, wy = 0, wz = 0;
    gluProject(lx + (k & 1 ? 20 : -20), ly + (k & 2 ? 20 : -20), lz + (k & 4 ? 40 : 20), model, projection, viewport, &wx,
               &wy, &wz);
    x0 = std::min(x0, wx - 2), y0 = std::min(y0, wy - 2), x1 = std::max(x1, wx + 2), y1 = std::max(y1, wy + 2);
  }
  ASSERT_TRUE(x1 > 0 && y1 > 0 && x0 < kWidth && y0 < kHeight) << "the shade is in the picture";
  const Picture with = render(*scene);
  int darker = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      if (x >= x0 && x <= x1 && y >= y0 && y <= y1) continue;
      const std::size_t i = static_cast<std::size_t>((y * kWidth + x) * 4);
      if (with[i] + 2 < without[i]) ++darker;
    }
  EXPECT_EQ(darker, 0) << "pixels beside the shade darkened";
}

TEST(LightSamples, WindSixteenTimesPerTurnAndClimbFourMetres) {
  const float r = kSampleRadius;
  struct Case {
    int j;
    float x, y;
  };
  for (const Case c : {Case{0, r, 0}, Case{4, 0, r}, Case{8, -r, 0}, Case{16, r, 0}}) {
    SCOPED_TRACE(c.j);
    const Vec4 s = LightSample(100, 200, 50, c.j, 3, 1);
    EXPECT_NEAR(s.x, 100 + c.x, 1e-3);
    EXPECT_NEAR(s.y, 200 + c.y, 1e-3);
    EXPECT_NEAR(s.z, 50 + c.j * kSampleClimb / 27, 1e-3);
    EXPECT_EQ(s.w, 1);
  }
  // The sun's circle is five times wider.
  EXPECT_NEAR(LightSample(0, 0, 0, 0, 1, 5).x, 5 * r, 1e-3);
}


// The idle render shows its quick shadowed picture as soon as it is drawn:
// the user sees shadows before the first of the soft picture's 27 samples
// per light is cast, not only once the whole soft picture is done.
TEST_F(ShadowRender, TheIdleRenderPresentsItsQuickPictureBeforeTheSoftWorkBegins) {
  AddLamp(200, 300);
  auto scene = Scene();
  uSceneRenderer r(*scene);
  r.InitGLState();
  RenderView v = view_;
  v.cornerMark = false;  // the render leaves it out
  r.PaintLive(v);
  const Picture live = ReadPicture();
  r.SetCamera(v);
  ASSERT_TRUE(r.QuickRender(v));
  const Picture quick = ReadPicture();
  ASSERT_NE(quick, live) << "the quick picture has shadows";
  const int softMaximum = r.ProgressMaximum(3);
  int softSamples = 0;
  r.progress = [&](int position, int maximum) {
    if (maximum >= softMaximum && position > 0) ++softSamples;
  };
  struct Shown {
    Picture picture;
    int samplesPerAxis, softSamplesBefore;
  };
  std::vector<Shown> shown;
  ASSERT_TRUE(r.RenderPilot(v, [&] { shown.push_back({ReadPicture(), r.samplesPerAxis, softSamples}); }));
  ASSERT_EQ(shown.size(), 2u) << "the quick picture, then the soft one";
  EXPECT_EQ(shown[0].samplesPerAxis, 1);
  EXPECT_EQ(shown[0].softSamplesBefore, 0);
  EXPECT_TRUE(shown[0].picture == quick);
  EXPECT_EQ(shown[1].samplesPerAxis, 3);
  EXPECT_GT(shown[1].softSamplesBefore, 0);
}

// The renderer's lead follows the processors its process may run on: the
// software renderer draws on that many threads. Held to one processor it
// keeps the short lead and marks as close as 5 ms; held to six or more the
// long one, with marks never closer than an eighth of it. The test's own
// thread is narrowed, as taskset narrows a process, and put back after.
TEST_F(ShadowRender, TheDrawingLeadFollowsTheProcessorsTheProcessMayRunOn) {
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  struct PutBack {
    cpu_set_t set;
    ~PutBack() { sched_setaffinity(0, sizeof set, &set); }
  } putBack{all};
  std::vector<int> mine;
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &all)) mine.push_back(c);
  auto scene = Scene();
  using std::chrono::milliseconds;
  struct Case {
    std::size_t processors;
    milliseconds lead, markEvery;
  };
  for (const Case c : {Case{1, kDrawingLead, milliseconds(5)}, Case{5, kDrawingLead, milliseconds(5)},
                       Case{6, kDrawingLeadManyProcessors, milliseconds(25)},
                       Case{8, kDrawingLeadManyProcessors, milliseconds(25)}}) {
    if (c.processors > mine.size()) continue;
    SCOPED_TRACE(c.processors);
    cpu_set_t narrowed;
    CPU_ZERO(&narrowed);
    for (std::size_t i = 0; i < c.processors; ++i) CPU_SET(mine[i], &narrowed);
    ASSERT_EQ(sched_setaffinity(0, sizeof narrowed, &narrowed), 0);
    const uSceneRenderer r(*scene);
    EXPECT_EQ(r.drawingLead, c.lead);
    EXPECT_EQ(DrawingMarkEveryFor(r.drawingLead), c.markEvery);
  }
}

// The pump as the window sets it, with its interval tested before the
// render puts anything aside, gives the very bytes of a render without one,
// however often it runs and however close the drawing is held behind the
// calls (at every offer, within the window's lead, or not at all); a pump
// that is not due yet does not run.
TEST_F(ShadowRender, ThePumpsIntervalLeavesTheFinishedPictureAsWithoutAPump) {
  AddLamp(200, 300);
  AddLamp(400, 420);
  auto scene = Scene();
  uSceneRenderer plain(*scene);
  plain.InitGLState();
  RenderView v = view_;
  ASSERT_TRUE(plain.RenderPilot(v));
  const Picture without = plain.FinishedPicture();
  struct Case {
    const char* name;
    std::chrono::steady_clock::duration interval, lead = kDrawingLead;
  };
  for (const Case c : {Case{"every offer", {}}, Case{"the window's 15 ms", std::chrono::milliseconds(15)},
                       Case{"an hour", std::chrono::hours(1)},
                       Case{"the drawing waited for at every offer", {}, std::chrono::nanoseconds(1)},
                       Case{"the drawing left to fall behind", std::chrono::milliseconds(15), {}}}) {
    SCOPED_TRACE(c.name);
    uSceneRenderer r(*scene);
    r.InitGLState();
    int pumps = 0;
    r.pump = [&] {
      ++pumps;
      rtest::DisturbDrawingState();
    };
    r.pumpInterval = c.interval;
    r.drawingLead = c.lead;
    ASSERT_TRUE(r.RenderPilot(v));
    EXPECT_TRUE(r.FinishedPicture() == without);
    if (c.interval == std::chrono::hours(1))
      EXPECT_EQ(pumps, 1) << "only the first offer was due";
    else
      EXPECT_GT(pumps, 0);
  }
}

// A stop asked from inside the pump (a drag, a slider, a wall-height or a
// mode button, the view's own stop) ends the idle render at its next check:
// nothing more is pumped, shown or counted, and the pan is given back.
TEST_F(ShadowRender, AStopAskedFromThePumpEndsTheIdleRenderAtItsNextCheck) {
  AddLamp(200, 300);
  auto scene = Scene();
  uSceneRenderer r(*scene);
  r.InitGLState();
  view_.pan = {2, -3, 0};
  // The offers alone: a render held close behind by its drawing pumps while
  // it waits too, as often as the waits take.
  int total = 0;
  r.pump = [&] { ++total; };
  r.drawingLead = {};
  {
    RenderView v = view_;
    ASSERT_TRUE(r.RenderPilot(v));
  }
  ASSERT_GT(total, 20);
  struct Case {
    int stopAt;
    std::chrono::steady_clock::duration interval, lead = kDrawingLead;
  };
  std::vector<Case> cases;
  for (int k : {1, 2, 3, total / 5, total / 2, total - 1, total}) cases.push_back({k, {}});
  cases.push_back({2, std::chrono::microseconds(200)});
  // Heard while the render waits for the drawing to catch up. A pump held
  // to an interval turns as often as the render's time allows, not once an
  // offer, and how often the render waits is the pace's to decide: the stop
  // comes a third of the way through the turns the same render takes when
  // nothing stops it.
  {
    const std::chrono::steady_clock::duration interval = std::chrono::microseconds(200),
                                              lead = std::chrono::nanoseconds(1);
    int turns = 0;
    r.pump = [&] { ++turns; };
    r.pumpInterval = interval;
    r.drawingLead = lead;
    RenderView v = view_;
    ASSERT_TRUE(r.RenderPilot(v));
    ASSERT_GT(turns, 6);
    cases.push_back({turns / 3, interval, lead});
  }
  // With the drawing left to fall behind.
  cases.push_back({total, {}, {}});
  for (const Case c : cases) {
    SCOPED_TRACE(c.stopAt);
    int pumps = 0, afterStop = 0;
    bool stopped = false;
    r.pumpInterval = c.interval;
    r.drawingLead = c.lead;
    r.pump = [&] {
      if (stopped) ++afterStop;
      if (++pumps == c.stopAt) {
        r.RequestAbort();
        stopped = true;
      }
    };
    r.progress = [&](int position, int) {
      if (stopped && position > 0) ++afterStop;
    };
    RenderView v = view_;
    EXPECT_FALSE(r.RenderPilot(v, [&] {
      if (stopped) ++afterStop;
    }));
    EXPECT_TRUE(stopped);
    EXPECT_EQ(afterStop, 0);
    EXPECT_EQ(v.pan, view_.pan);
    EXPECT_FALSE(r.Running());
    r.progress = {};
  }
}

}  // namespace
}  // namespace ryn::roomsmith
