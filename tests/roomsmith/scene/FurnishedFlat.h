// The furnished flat of the data folder's samples as the 3D view shows it
// in the maximized window of a 1600 x 1200 screen: read, rebuilt from its
// sketch, turned into the 3D scene, its textures handed to the current GL
// context, the lights and the camera as the view sets them on entering.
#pragma once

#include <algorithm>
#include <memory>
#include <string>

#include "app/Preferences.h"
#include "decoration/DecorationContent.h"
#include "decoration/Light2D.h"
#include "io/FloorPlanFile.h"
#include "scene/GlWorkers.h"
#include "scene/Scene3D.h"
#include "scene/SceneRenderer.h"

namespace rtest {

// The work area of the maximized main window on a 1600 x 1200 screen in 3D
// mode, less the panel's bevel.
inline constexpr int kViewWidth = 1600 - 181 - 2, kViewHeight = 1200 - 180 - 2;

class FurnishedFlat {
 public:
  // The view's pictures are width x height pixels.
  explicit FurnishedFlat(int width = kViewWidth, int height = kViewHeight) : width_(width), height_(height) {
    namespace rs = ryn::roomsmith;
    const std::string folder = ROOMSMITH_PROGRAM_DIR "/";
    read_ = rs::ReadDocument(folder + "Samples/FurnishedFlat.rsm", folder);
    if (!read_.document) {
      error = "the furnished flat does not read: " + read_.error;
      return;
    }
    rs::SetTextureGlCalls(rs::OpenGlTextureCalls());
    ok = true;
  }
  FurnishedFlat(const FurnishedFlat&) = delete;
  FurnishedFlat& operator=(const FurnishedFlat&) = delete;

  // What entering the 3D view does before its first picture: the model
  // rebuilt from the sketch, the scene built and its textures uploaded.
  void Enter() {
    namespace rs = ryn::roomsmith;
    rs::FloorPlanDocument& doc = *read_.document;
    doc.decoration.content->MakeCurrent();
    rs::uTextureMode& model = doc.decoration.content->Model();
    rs::DecorationSettings settings;
    settings.canvasWidth = doc.canvas.canvasWidth;
    settings.canvasHeight = doc.canvas.canvasHeight;
    settings.drawingScale = doc.canvas.scale;
    // The walls' height and colour are the preferences', as the program
    // builds the model: those a user starts with.
    const rs::EditorSettings preferences;
    settings.wallHeightCm = static_cast<float>(preferences.wallHeightCm);
    const rs::Vec3 wallColour = rs::ColorToVec3(preferences.wallColor);
    settings.wallColour = {wallColour.x, wallColour.y, wallColour.z};
    settings.programFolder = ROOMSMITH_PROGRAM_DIR "/";
    // What the renderer keeps in the context goes with it.
    if (renderer) renderer->FreeTarget();
    renderer.reset();
    scene.reset();
    cache = std::make_unique<rs::uTexLib>();
    model.BuildFromSketch(doc.sketch, settings);
    rs::SceneSettings sceneSettings;
    sceneSettings.wallHeightCm = settings.wallHeightCm;
    sceneSettings.programFolder = settings.programFolder;
    scene = std::make_unique<rs::uScene3D>(model, doc.sketch, sceneSettings, cache.get());
    renderer = std::make_unique<rs::uSceneRenderer>(*scene);
    renderer->UseWorkers(workers);
    renderer->InitGLState();
    model.GetRoomTextures().UploadAll();
    cache->UploadAll();
    scene->GetFurnitureTable().UploadTextures();
    scene->GetOpeningTable().UploadTextures();
    const rs::ViewValues& values = doc.view;
    renderer->lighting.outdoorAmbient = rs::OutdoorAmbient(rs::GetAmbientColor(), values.sunSlider);
    renderer->lighting.indoorAmbient = rs::IndoorAmbient(rs::GetAmbientColor(), values.indoorSlider);
    renderer->lighting.sun[0] = static_cast<float>(values.sunIconLeft) / 114.0f * scene->GetPlanWidth();
    renderer->lighting.sun[1] = (1.0f - static_cast<float>(values.sunIconTop) / 72.0f) * scene->GetPlanHeight();
    view.distance = values.cameraDistance;
    view.spare = values.cameraSpare;
    view.tilt = values.cameraTilt;
    view.heading = values.cameraHeading;
    view.pan = values.cameraPan;
    view.fieldOfView = values.fieldOfView;
    view.nearest = 700;
    view.farthest = std::max(scene->GetPlanWidth(), scene->GetPlanHeight()) * 1.2f;
    view.width = width_;
    view.height = height_;
    view.wallLevel = values.wallHeightMode;
    view.outdoorLight = values.sunSlider;
  }

  // Nearer, as a planner looks at the rooms once inside the view: the flat
  // fills the window.
  void LookCloser() {
    view.distance = 1000;
    view.tilt = 50;
    view.heading = -60;
  }

  // Workers for the new way; none: the window's context alone.
  ryn::roomsmith::GlWorkerPool* workers = nullptr;
  bool ok = false;
  std::string error;
  std::unique_ptr<ryn::roomsmith::uTexLib> cache;
  std::unique_ptr<ryn::roomsmith::uScene3D> scene;
  std::unique_ptr<ryn::roomsmith::uSceneRenderer> renderer;
  ryn::roomsmith::RenderView view;
  const ryn::roomsmith::FloorPlanDocument& Document() const { return *read_.document; }

 private:
  int width_, height_;
  ryn::roomsmith::ReadResult read_;
};

}  // namespace rtest
