// The 3D mode's controller: builds the scene from the decoration model when
// the mode is entered, turns drags on the work area into camera motion,
// answers the 3D tool panel, and runs the high-quality render two seconds
// after the user stops. Renders pump the message queue; whatever arrives
// meanwhile only asks the render to stop or records a command, which runs
// once the render has unwound.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "forms/ModeControllers.h"
#include "scene/CameraRules.h"
#include "scene/SceneRenderer.h"
#include "vcl/ExtCtrls.h"

class TfrmMain;

namespace ryn::roomsmith {

class uTextureMode;

class uVis3DMode : public View3DController {
 public:
  explicit uVis3DMode(TfrmMain* form);
  ~uVis3DMode() override;
  uVis3DMode(const uVis3DMode&) = delete;
  uVis3DMode& operator=(const uVis3DMode&) = delete;

  void Activate(SketchController* sketch, DecorationController* decoration) override;
  void Deactivate() override;
  void FieldOfViewChanged(float position) override;
  void OutdoorLightChanged(float position) override;
  void IndoorLightChanged(float position) override;
  void UpdateToolButtons() override;
  void StopRenderPilot() override;
  void SetAutoRender(bool on) override;
  void StopIdleTimer() override;
  void OnIdleTimer() override;
  void RestartIdleTimer() override;
  void SetSunPosition(float x, float y) override;
  void RequestRedraw() override;
  bool HoldBack(int action) override;

  // Runs the message queue inside renders (the application's by default).
  std::function<void()> pumpMessages;
  // Runs a command that was held back (the main window's handlers by default).
  std::function<void(int action)> performAction;

  void OnModeButtonClick(TObject* Sender);
  void MouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void MouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void MouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

  bool IsReady() const { return ready_; }
  bool IsPilotRunning() const { return pilotRunning_; }
  // A render pilot or a redraw is on the stack (they pump messages).
  bool IsRendering() const { return rendering_ > 0; }
  int GetDeferredAction() const { return deferred_; }
  const CameraLimits& GetCameraLimits() const { return limits_; }
  const uScene3D* GetScene() const { return scene_.get(); }
  const SceneLighting& GetLighting() const { return renderer_ ? renderer_->lighting : lighting_; }
  int GetSampleCount() const { return renderer_ ? renderer_->samplesPerAxis : 3; }

 private:
  void Paint(TObject* Sender);
  void OnResize(TObject* Sender);
  void Present(uSceneRenderer& renderer);
  // The idle timer's work; false when the render was stopped on its way.
  bool RunIdleRender();
  bool RenderPilot();
  void Redraw();
  void UpdateCameraLimits();
  void SetAmbients(float outdoor, float indoor);
  void AskToStop();
  void Perform(int action);
  void CaptureModeButtons();
  void RestoreModeButtons();
  RenderView CurrentView() const;
  bool MakeCurrent();
  void DoneCurrent();
  // Frees a scene in the context that made its textures.
  void FreeScene(std::unique_ptr<uSceneRenderer> renderer, std::unique_ptr<uScene3D> scene,
                 std::unique_ptr<uTexLib> cache);
  // Marks a render on the stack; the last one out frees what was retired
  // under it and runs the command held back meanwhile.
  struct RenderScope {
    explicit RenderScope(uVis3DMode& view);
    ~RenderScope();
    RenderScope(const RenderScope&) = delete;
    RenderScope& operator=(const RenderScope&) = delete;
    uVis3DMode& view;
  };
  struct RetiredScene {
    std::unique_ptr<uSceneRenderer> renderer;
    std::unique_ptr<uScene3D> scene;
    std::unique_ptr<uTexLib> cache;
  };

  TfrmMain* form_;
  std::unique_ptr<TTimer> timer_;
  std::unique_ptr<uTexLib> cache_;
  std::unique_ptr<uScene3D> scene_;
  std::unique_ptr<uSceneRenderer> renderer_;
  SceneLighting lighting_;
  CameraLimits limits_;
  bool active_ = false;
  bool ready_ = false, pilotRunning_ = false, redrawRunning_ = false;
  bool quickGuard_ = true, redrawGuard_ = true;
  bool presenting_ = false;
  int deferred_ = kNoAction;
  int rendering_ = 0;
  // Scenes left while a render still drew with them: freed when it returns.
  std::vector<RetiredScene> retired_;
  // The view changed size since the render on the stack began, which draws
  // on at the size it began with.
  bool resizedUnderRender_ = false;
  // When a render's progress last reached the bar.
  std::chrono::steady_clock::time_point progressShown_{};
  int lastX_ = 0, lastY_ = 0;
  int drag_ = -1;
  // The picture on screen while the view is not live (bottom row first).
  std::vector<std::uint8_t> shown_;
  int shownWidth_ = 0, shownHeight_ = 0;
};

}  // namespace ryn::roomsmith
