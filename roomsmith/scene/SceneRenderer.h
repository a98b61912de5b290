// Drawing the 3D scene: the fixed OpenGL state, the camera, each room with
// its own lights, stencil shadow volumes whose soft shadows gather in the
// destination alpha, the quick shadowed redraw and the high-quality render
// that averages jittered passes. Renders run on the window thread and hand
// control to the message pump between steps; whatever the pump runs may ask
// the render to stop, and every step checks that before going on.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/Helpers.h"
#include "scene/DrawingPace.h"
#include "scene/GeometryStore.h"
#include "scene/GlWorkers.h"
#include "scene/PassCells.h"
#include "scene/Scene3D.h"
#include "scene/ScreenBounds.h"

namespace ryn::roomsmith {

// Fixed steps of the soft shadows.
inline constexpr float kSampleRadius = 18.312805f;             // 35 cm
inline constexpr float kSampleClimb = 209.28919123204838f;     // 400 cm over all samples
inline constexpr float kSampleTurn = 3.14159265358979f / 8;    // per sample
inline constexpr float kMinShadowWeight = 0.002f;
// The 3D view's squares of a shadow pass: its calling thread, which hands
// the GL every quad once per square it reaches, bounds a picture's time.
inline constexpr int kViewPassCell = 256;
// How far the drawing of a render with a message pump may fall behind the
// calling thread: what a render stopped by the user leaves to be drawn
// before the live picture.
inline constexpr std::chrono::milliseconds kDrawingLead{40};
// The lead where the software renderer has many processors to draw with:
// its threads, one per processor the process may run on, then keep up with
// the calling thread but for short stretches of heavy passes, and that
// thread bounds the render. A wait there left it idle for a tenth of the
// render at the short lead; this one is hardly ever reached, and what a
// stop leaves queued is drawn on all those threads. With few processors
// the drawing falls behind for most of the render, and a long lead there
// made the render slower still; on five a stop then left a third of a
// second to draw.
inline constexpr std::chrono::milliseconds kDrawingLeadManyProcessors{200};
inline constexpr int kManyDrawingProcessors = 6;
// The lead for a process that may run on that many processors.
constexpr std::chrono::milliseconds DrawingLeadFor(int processors) {
  return processors >= kManyDrawingProcessors ? kDrawingLeadManyProcessors : kDrawingLead;
}
// The lead for the processors this process may run on.
std::chrono::milliseconds ProcessDrawingLead();
// The least time between two marks of the drawing under a lead. Each mark
// ends the software renderer's batch, and its threads finish a batch
// together, the quick ones waiting for the slowest: on six processors marks
// 5 ms apart left the finished picture a twentieth slower than marks an
// eighth of the long lead apart, which come within a few hundredths of no
// marks at all. A stop still leaves no more than the lead and one such
// stretch queued.
inline constexpr std::chrono::milliseconds kDrawingMarkEvery{5};
inline constexpr int kDrawingMarksPerLead = 8;
constexpr std::chrono::steady_clock::duration DrawingMarkEveryFor(std::chrono::steady_clock::duration lead) {
  return std::max<std::chrono::steady_clock::duration>(kDrawingMarkEvery, lead / kDrawingMarksPerLead);
}

// The camera and the view switches of the main window a render reads.
struct RenderView {
  double distance = 1000, spare = 0, tilt = 40, heading = 0;
  std::array<double, 3> pan{0, 0, 0};
  float fieldOfView = 40;
  float nearest = 700, farthest = 1200;  // current distance limits
  int width = 1, height = 1;             // client size in pixels
  int wallLevel = 1;                     // 1, 2, 3
  bool sunCastIn = false;
  float outdoorLight = 0.8f;
  // The green mark at the plan's corner (0, plan height) that shows the
  // editor's user which way the view looks; no exported picture has it.
  bool cornerMark = true;
};

// The sun and the two ambient colours shared by the view and the export.
struct SceneLighting {
  std::array<float, 4> sun{50, 150, 500, 1};
  std::array<float, 4> outdoorAmbient{0.8f, 0.8f, 0.8f, 1};
  std::array<float, 4> indoorAmbient{0.8f, 0.8f, 0.8f, 1};
};

// Ambient colours from the plan's ambient colour and a slider value.
std::array<float, 4> OutdoorAmbient(const TexTint& planAmbient, float value);
std::array<float, 4> IndoorAmbient(const TexTint& planAmbient, float value);

// The light sample j of a lamp (or, scaled by 5, of the sun) for n samples
// per axis.
Vec4 LightSample(float x, float y, float baseZ, int j, int samplesPerAxis, float radiusScale);

// Projection times modelview of the current context, column-major.
std::array<double, 16> CurrentClipMatrix();

// Unbinds what the toolkit, drawing with the same context between two steps
// of a render or an export, may leave bound (its shaders, buffers and vertex
// arrays) and turns the scissor off; the fixed-function drawing needs none.
void DropForeignState();

// The jittered pan positions of the anti-aliasing passes and their shift.
float JitterStep(const RenderView& view);

class uSceneRenderer {
 public:
  explicit uSceneRenderer(uScene3D& scene);

  // Runs the window's message queue; set by the owner.
  std::function<void()> pump;
  // The least time from one run of the pump to the next. A render offers to
  // pump after every shadow quad; an offer that comes sooner costs a clock
  // read and nothing else: no state is put aside and no batch of quads is
  // broken for it. Nought: every offer pumps.
  std::chrono::steady_clock::duration pumpInterval{};
  // Progress of a render in light samples.
  std::function<void(int position, int maximum)> progress;
  // With a pump, how far the GL's drawing may fall behind the calls that
  // hand it over; the render waits for it beyond that, pumping meanwhile,
  // and lets it catch up before it reads a picture back. Nought: as far as
  // the GL lets it. The same bytes either way.
  std::chrono::steady_clock::duration drawingLead = ProcessDrawingLead();

  SceneLighting lighting;
  int samplesPerAxis = 3;
  // Each shadow pass held (by a scissor) to the pixels it can change: where
  // its room's surfaces and its volume both land; a pass whose volume lands
  // nowhere on its room is left out. Off, every pass covers the whole
  // framebuffer as it first did: the pictures are the same bytes either way.
  bool boundPasses = true;
  // With bounded passes, each pass's quads drawn square by square, only
  // where their part above the marked surfaces reaches (scene/PassCells.h).
  // The same bytes either way.
  bool cellPasses = true;
  // The squares' side in pixels. Each square is a draw of its own and a
  // quad is handed over for every square it reaches: finer squares spare
  // the rasteriser, coarser ones the calling thread. The same bytes at any
  // size.
  int passCell = kPassCell;
  // With workers (UseWorkers), the shadow passes of a picture are shared
  // among them, each drawing its share in a context of its own; their
  // gathered shadow is added up here. The same bytes either way: a pixel's
  // gathered shadow is the sum of the passes' shares, capped, in any order.
  bool parallelPasses = true;
  // The scene's surfaces kept in a buffer of the drawing context (made as
  // they are first drawn, freed by FreeTarget) and each drawn from there in
  // one call; a pass's shadow quads handed over as arrays; with bounded
  // passes, a pass's surfaces held to its pixels, models and floor faces
  // wholly outside them left out. Off, everything goes call by call as it
  // first did: the same bytes either way. A renderer draws in one context
  // and stands for one scene as built.
  bool geometryBuffers = true;
  std::size_t KeptVertices() const { return store_.KeptVertices(); }

  // Workers for the pictures' passes (null: none). The pool must stay until
  // the renderer goes or is given another; its contexts get copies of the
  // scene's textures as they stand at the first picture drawn with it.
  // The program's view gives its renderer none: under load the quick
  // picture came later than on one context. The export dialog's renderer
  // gets a pool made for each export (Render3DExport).
  void UseWorkers(GlWorkerPool* pool);
  bool HasWorkers() const { return pool_ != nullptr; }
  // Runs job on every worker with the worker's own renderer of the scene
  // (made at its first job), returning once all are done; tick runs on the
  // calling thread meanwhile. The scene's textures are copied to the workers
  // first when they were not yet, or when freshTextures asks for copies of
  // them as they stand now. False without workers or when they failed.
  bool OnWorkers(const std::function<void(uSceneRenderer& helper, int worker)>& job,
                 const std::function<void()>& tick = {}, bool freshTextures = false);
  int WorkerCount() const { return pool_ ? pool_->Count() : 0; }

  // Draws from now on into a framebuffer of the renderer's own (colour,
  // 24-bit depth, 8-bit stencil) of the size, whatever the window's
  // framebuffer offers; the window's framebuffer bound now receives the
  // pictures through ShowOnOuter.
  bool UseTarget(int width, int height);
  // Copies the picture to the window's framebuffer and goes on drawing in
  // the renderer's own.
  void ShowOnOuter();
  // Binds the window's framebuffer again.
  void ReleaseTarget();
  // Whether the framebuffer bound now has the depth buffer the renderer's
  // own has (24 bits, fixed point), so that the live picture, which needs
  // no stencil, drawn straight into it is the picture drawn in the own one.
  static bool BoundFramebufferFitsLive();
  // Frees the framebuffer; the context must be current.
  void FreeTarget();
  ~uSceneRenderer();
  uSceneRenderer(const uSceneRenderer&) = delete;
  uSceneRenderer& operator=(const uSceneRenderer&) = delete;

  // Asks a running render to stop at its next check.
  void RequestAbort() { abort_ = true; }
  bool AbortRequested() const { return abort_; }
  bool Running() const { return running_; }
  // A render of this renderer waits in its pump, its GL state kept aside.
  bool Pumping() const { return pumping_; }

  void InitGLState();
  // The fixed state the view draws in, the sun placed as the lighting has
  // it: InitGLState's, less counting the context's lights.
  static void SetViewState(const SceneLighting& lighting);
  void SetCamera(const RenderView& view);
  // The live picture: camera and scene in the live state, no shadows. Also
  // while a render of this renderer waits in its pump: the live picture then
  // neither pumps nor heeds that render's request to stop.
  void PaintLive(const RenderView& view);
  void DrawScene(const RenderView& view);
  void DrawRoomContents(int room, bool plain, int level);
  void EnableRoomLights(int room);
  void DisableRoomLights(int room);
  using ShadowQuads = std::vector<std::array<Vec4, 4>>;
  void BuildShadowVolumes(int room, const Vec4& light, int level);
  // The side quads BuildShadowVolumes made last, handed over to the caller.
  ShadowQuads TakeShadowQuads() { return std::move(quads_); }
  void DrawShadowQuads(const ShadowQuads& quads);
  // The quads of those indices, in their order.
  void DrawShadowQuads(const ShadowQuads& quads, const std::vector<std::uint32_t>& which);
  // The light sample the next ShadowPass casts from.
  void SetLightSample(const Vec4& sample) { sample_ = sample; }
  // With prebuilt, the pass draws those quads (built for this room, sample
  // and wall level) instead of building the volume again; with above, the
  // pixels each of them reaches above the depth that can still count
  // (scene/PassCells.h), measured beforehand.
  void ShadowPass(int room, float weight, const RenderView& view, const ShadowQuads* prebuilt = nullptr,
                  const std::vector<PixelRect>* above = nullptr);
  // Scene plus the soft shadows of every lamp and the sun; false when it
  // was asked to stop.
  bool RenderShadowed(const RenderView& view);
  // One shadowed pass with one sample per lamp.
  bool QuickRender(const RenderView& view);
  // The high-quality render: a centred soft-shadowed pass and four jittered
  // ones averaged with weights 0.2. The pan is always given back. The
  // finished picture (RGBA, bottom row first) is kept; false when stopped.
  // present shows the quick picture as soon as it is drawn, then the
  // soft-shadowed centred pass while the jittered ones run.
  bool RenderPilot(RenderView& view, const std::function<void()>& present = {});

  // The last finished high-quality picture, bottom row first, RGBA bytes.
  const std::vector<std::uint8_t>& FinishedPicture() const { return finished_; }
  int FinishedWidth() const { return finishedWidth_; }
  int FinishedHeight() const { return finishedHeight_; }
  // Draws the finished picture over the whole view.
  void ShowFinishedPicture() const { ShowPicture(finished_, finishedWidth_, finishedHeight_); }
  // RGBA pictures of the current framebuffer, bottom row first.
  static std::vector<std::uint8_t> ReadPicture(int width, int height);
  static void ShowPicture(const std::vector<std::uint8_t>& rgba, int width, int height);
  // A quad over the whole framebuffer whatever the projection, in the
  // current colour and blending.
  static void FullViewQuad(const RenderView& view);
  // The stages every soft-shadowed picture goes through, the 3D view's and
  // the export's alike: the state the textured scene is drawn in; then the
  // alpha channel emptied to gather the shadow passes' darkness (leaves
  // depth and stencil tests on and additive blending set); at last every
  // pixel darkened by what was gathered (leaves depth test off, blending on).
  static void SetSceneDrawState();
  static void BeginGatheringShadow(const RenderView& view);
  static void DarkenByGatheredShadow(const RenderView& view);
  // The darkening held to the pixels the shadow passes since the last
  // ForgetDarkenedArea reached (with bounded passes; elsewhere the gathered
  // shadow is nought and leaves the colours as they are); the state after
  // is DarkenByGatheredShadow's.
  void DarkenWhereShadowGathered(const RenderView& view);
  void ForgetDarkenedArea() {
    darkened_ = {};
    darkenedAny_ = false;
  }

  // Lamps of a room that get a GL light (the rest still cast shadows).
  int LitLampCount(int room) const;
  int ProgressMaximum(int samplesPerAxis) const;
  int SideQuadCount() const { return static_cast<int>(quads_.size()); }

  // The pixels a shadow pass of the room with these quads can change, under
  // the current matrices and viewport; empty when none. With the eye inside
  // the volume every surface of the room may stay in its shadow.
  PixelRect ShadowPassRect(int room, int level, const ShadowQuads& quads, bool eyeInside = false);
  // How deep the eye of the current modelview lies in the shadow volume the
  // room's casters make from the light: the count a shadow pass starts its
  // surfaces at (kept for the same eye until ForgetRoomBoxes).
  int EyeDepth(int room, const Vec4& light, int level);
  // What the passes since the last call covered: their count, the passes
  // left out, and their pixels (the whole framebuffer for an unbounded one).
  struct PassCoverage {
    long long passes = 0, leftOut = 0, pixels = 0;
  };
  PassCoverage TakePassCoverage() { return std::exchange(coverage_, {}); }
  // The rooms' boxes and the eye's depths are measured again at the next
  // pass (the scene's lists or the camera changed); every render and export
  // starts with this.
  void ForgetRoomBoxes() {
    roomBoxes_.clear();
    casterBoxes_.clear();
    eyeDepths_.clear();
    eyeDepthNext_ = 0;
  }
  // Everything the room's plain drawing draws at the wall level.
  const Box3& RoomBox(int room, int level);
  // With bounded passes the view's renders keep each light sample's volume
  // from one picture to the next (the idle render casts the same samples
  // five times, the quick redraw while the camera moves); a volume no pass
  // of a picture used goes at its end. Forget them when the scene's lists
  // change under the renderer.
  void ForgetVolumes() { kept_.clear(); }
  int KeptVolumeCount() const { return static_cast<int>(kept_.size()); }

 private:
  bool Check();
  // Whether an offer to pump now would run the pump (and, when it would,
  // the time counted from now on).
  bool PumpDue();
  // Pumps when due.
  void Pump();
  // Runs the pump, the render's GL state kept aside meanwhile.
  void RunPump();
  // With a pump: the drawing held within the lead, or caught up with what
  // was handed over; false when the render was asked to stop meanwhile.
  bool KeepUpDrawing();
  bool CatchUpDrawing();
  // Whether the render holds the drawing to the lead at all.
  bool PacesDrawing() const;
  // One turn of a wait for the drawing: the pump when due, then whether the
  // render goes on.
  bool WaitTurn();
  // Lets the drawing's marks go (the context current).
  void ForgetDrawingMarks() {
    if (pace_) pace_->Forget();
  }
  DrawingPace& Pace();
  std::unique_ptr<DrawingPace> pace_;
  void Accumulate(const RenderView& view, float weight);
  // The squares of the rectangle a pass of the room with these quads is
  // drawn in, under the current matrices and viewport.
  PassCells PassCellsOf(int room, int level, const ShadowQuads& quads, const PixelRect& rect,
                        const std::vector<PixelRect>* above);
  std::vector<PixelRect> quadRects_;
  // Calls visit with every mesh that casts the room's shadows at the wall
  // level; false when a running render was asked to stop on the way.
  template <class Visit>
  bool VisitCasters(int room, int level, Visit&& visit);

  uGeometryStore* Store() { return geometryBuffers ? &store_ : nullptr; }
  // Quads of a pass as arrays, in runs with a chance to pump between two.
  void DrawShadowQuadArrays(const ShadowQuads& quads, const std::vector<std::uint32_t>* which);

  uScene3D& scene_;
  uGeometryStore store_;
  std::vector<Vec4> gatheredQuads_;
  std::atomic<bool> abort_ = false;
  bool running_ = false;
  bool pumping_ = false;
  std::chrono::steady_clock::time_point lastPump_{};
  bool pumpedYet_ = false;
  int maxLamps_ = 7;
  Vec4 sample_{0, 0, 0, 1};
  std::vector<std::array<Vec4, 4>> quads_;
  std::vector<Vec3> litFaces_;
  std::vector<Vec4> farCap_;
  int progressPosition_ = 0, progressMaximum_ = 0;
  unsigned target_ = 0, targetColour_ = 0, targetDepth_ = 0;
  int targetWidth_ = 0, targetHeight_ = 0;
  int outer_ = 0;
  bool targetBound_ = false;
  std::vector<Box3> roomBoxes_;
  int roomBoxesLevel_ = 0;
  struct EyeDepthKey {
    int room, level;
    Vec4 light;
    Vec3 eye;
  };
  std::vector<std::pair<EyeDepthKey, int>> eyeDepths_;
  std::size_t eyeDepthNext_ = 0;
  // Each caster's box, for the eye's depth to pass over those the light's
  // way to the eye misses.
  std::unordered_map<const uMesh3D*, Box3> casterBoxes_;
  PassCoverage coverage_;
  struct KeptVolume {
    int room = 0, level = 0;
    Vec4 light;
    ShadowQuads quads;
    bool used = false;
  };
  // The volume of the room's pass from the light at the level, built when
  // not kept.
  const ShadowQuads& KeptOrBuiltVolume(int room, const Vec4& light, int level);
  std::vector<KeptVolume> kept_;
  std::size_t keptNext_ = 0;
  PixelRect darkened_;
  bool darkenedAny_ = false;
  // One shadow pass of a picture, in the order of the picture's loops.
  struct PassSpec {
    int room = 0;
    Vec4 light;
    float weight = 0;
    bool sun = false;
  };
  std::vector<PassSpec> PicturePasses(const RenderView& view) const;
  // The passes of a picture drawn by the workers and their gathered shadow
  // written to this framebuffer's alpha; false when the workers could not
  // draw (nothing is changed then) or were asked to stop.
  enum class Shared { kDone, kStopped, kNotShared };
  Shared GatherOnWorkers(const RenderView& view, const std::vector<PassSpec>& passes);
  // A worker's share: the scene, then every count-th pass from first, the
  // gathered shadow read into gathered_.
  void GatherShare(const RenderView& view, const std::vector<PassSpec>& passes, int first, int count,
                   std::atomic<int>& done);
  void ReleaseHelpers();
  GlWorkerPool* pool_ = nullptr;
  bool helperReady_ = false;  // a helper's GL state is set in its context
  std::uint64_t mirrored_ = 0;
  std::vector<std::unique_ptr<uSceneRenderer>> helpers_;
  std::vector<std::uint8_t> gathered_;
  std::vector<float> accumulation_;
  std::vector<std::uint8_t> finished_;
  int finishedWidth_ = 0, finishedHeight_ = 0;
};

}  // namespace ryn::roomsmith
