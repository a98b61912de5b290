#include "forms/View3DMode.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/ProgramFolder.h"
#include "decoration/Light2D.h"
#include "decoration/TextureMode.h"
#include "forms/DecorationController.h"
#include "forms/EditorLook.h"
#include "forms/frmMain.h"
#include "forms/frmProperties.h"
#include "returning_heap.h"
#include "scene/ModelFiles.h"
#include "vcl/Forms.h"
#include "vcl/Method.h"

namespace ryn::roomsmith {

namespace {

constexpr unsigned kIdleInterval = 2000;
// The program's rotate cursor, loaded by the main window.
constexpr TCursor kRotateCursor = 5;
constexpr std::chrono::milliseconds kPumpInterval{15};
// How often a render's progress reaches the bar. Every light sample moves
// it, and every move was painted at the next turn of the message pump and
// handed to the window system, whose answer the next paint waits for: the
// pump's turns took twice as long so, for a bar that looks the same at ten
// moves a second.
constexpr std::chrono::milliseconds kProgressInterval{100};

}  // namespace

uVis3DMode::uVis3DMode(TfrmMain* form) : form_(form) {
  timer_ = std::make_unique<TTimer>(nullptr);
  timer_->SetEnabled(false);
  timer_->SetInterval(kIdleInterval);
  timer_->OnTimer = [this](TObject*) { OnIdleTimer(); };
  pumpMessages = [] { Application->ProcessMessages(); };
  performAction = [this](int action) {
    switch (action) {
      case kActionDecoration: form_->ImageButtonTextureClick(form_); break;
      case kActionSketch: form_->ImageButtonSketchClick(form_); break;
      case kActionNew: form_->ImageButtonNewClick(form_); break;
      case kActionOpen: form_->ImageButtonOpenClick(form_); break;
      case kActionSave: form_->ImageButtonSaveClick(form_); break;
      case kActionRedraw: Redraw(); break;
      case kActionPreferences: form_->ImageButtonPreferencesClick(form_); break;
      case kActionExport: form_->ImageButtonExportClick(form_); break;
      case kActionClose: form_->Close(); break;
      case kActionReadStartDocument: form_->ReadStartDocument(); break;
      default: break;
    }
  };
}

uVis3DMode::~uVis3DMode() {
  timer_->SetEnabled(false);
  timer_->OnTimer = nullptr;
  Deactivate();
}

bool uVis3DMode::MakeCurrent() { return form_->WorkAreaView && form_->WorkAreaView->MakeCurrent(); }

void uVis3DMode::DoneCurrent() {
  if (form_->WorkAreaView) form_->WorkAreaView->DoneCurrent();
}

void uVis3DMode::CaptureModeButtons() {
  for (TImageButtonRyn* b : {form_->ImageButtonSketch, form_->ImageButtonTexture, form_->ImageButtonNew,
                             form_->ImageButtonOpen, form_->ImageButtonSave, form_->ImageButtonPreferences})
    if (b) b->OnClick = Method(this, &uVis3DMode::OnModeButtonClick);
}

void uVis3DMode::RestoreModeButtons() {
  form_->ImageButtonSketch->OnClick = Method(form_, &TfrmMain::ImageButtonSketchClick);
  form_->ImageButtonTexture->OnClick = Method(form_, &TfrmMain::ImageButtonTextureClick);
  form_->ImageButtonNew->OnClick = Method(form_, &TfrmMain::ImageButtonNewClick);
  form_->ImageButtonOpen->OnClick = Method(form_, &TfrmMain::ImageButtonOpenClick);
  form_->ImageButtonSave->OnClick = Method(form_, &TfrmMain::ImageButtonSaveClick);
  form_->ImageButtonPreferences->OnClick = Method(form_, &TfrmMain::ImageButtonPreferencesClick);
}

void uVis3DMode::Activate(SketchController* sketch, DecorationController* decoration) {
  CaptureModeButtons();
  uTextureMode* model = nullptr;
  float wallHeightCm = decoration ? decoration->WallHeightCm() : 220.0f;
  if (auto* d = dynamic_cast<DecorationModeController*>(decoration)) {
    d->BuildFromSketch(sketch);
    model = &d->Model();
    if (frmProperties) wallHeightCm = static_cast<float>(frmProperties->WallHeight);
  } else if (decoration) {
    model = decoration->BuildModelFromSketch();
  }
  const uSetObj* sketchModel = sketch ? sketch->Model() : nullptr;
  if (renderer_ || scene_ || cache_) {
    if (IsRendering()) {
      if (renderer_) renderer_->RequestAbort();
      retired_.push_back({std::move(renderer_), std::move(scene_), std::move(cache_)});
    } else {
      FreeScene(std::move(renderer_), std::move(scene_), std::move(cache_));
    }
  }
  active_ = true;
  cache_ = std::make_unique<uTexLib>();
  const bool current = MakeCurrent();
  // The caches reach OpenGL only through the calls set for them: without
  // these the scene's pictures would never leave memory and every surface
  // would be drawn untextured.
  const TextureGlCalls previousCalls = current ? SetTextureGlCalls(OpenGlTextureCalls()) : TextureGlCalls{};
  if (model && sketchModel) {
    SceneSettings settings;
    settings.wallHeightCm = wallHeightCm;
    settings.programFolder = ProgramFolder();
    scene_ = std::make_unique<uScene3D>(*model, *sketchModel, settings, cache_.get());
    renderer_ = std::make_unique<uSceneRenderer>(*scene_);
    renderer_->lighting = lighting_;
    // Every shadow quad offers to pump; the queue is run often enough to
    // keep the window answering, not thousands of times a second. The
    // renderer tests the time itself, before it puts its GL state aside.
    renderer_->pumpInterval = kPumpInterval;
    renderer_->passCell = kViewPassCell;
    renderer_->pump = [this] {
      if (pumpMessages) pumpMessages();
      // The program agreed to end meanwhile: the picture is for no one.
      if (Application->Terminated()) AskToStop();
      // Whatever ran may have painted another view with the shared context.
      MakeCurrent();
    };
    renderer_->progress = [this](int position, int maximum) {
      TProgressBar* bar = form_->Tool3DRenderProgressBar;
      const auto now = std::chrono::steady_clock::now();
      // A new count, a bar started again and the last step show at once.
      const bool step = maximum == bar->Max() && position > bar->Position() && position < maximum;
      if (step && now - progressShown_ < kProgressInterval) return;
      progressShown_ = now;
      if (maximum != bar->Max()) bar->SetMax(maximum);
      bar->SetPosition(position);
    };
  }
  form_->WorkingArea->OnMouseDown = Method(this, &uVis3DMode::MouseDown);
  form_->WorkingArea->OnMouseMove = Method(this, &uVis3DMode::MouseMove);
  form_->WorkingArea->OnMouseUp = Method(this, &uVis3DMode::MouseUp);
  form_->WorkingArea->OnResize = Method(this, &uVis3DMode::OnResize);
  if (current) {
    if (renderer_) {
      renderer_->InitGLState();
      model->GetRoomTextures().UploadAll();
      cache_->UploadAll();
      scene_->GetFurnitureTable().UploadTextures();
      scene_->GetOpeningTable().UploadTextures();
    }
    SetTextureGlCalls(previousCalls);
    DoneCurrent();
  }
  form_->WorkAreaView->SetCursor(kRotateCursor);
  form_->WorkAreaView->OnPaint = Method(this, &uVis3DMode::Paint);

  const float planW = scene_ ? scene_->GetPlanWidth() : kNewCanvasWidth;
  const float planH = scene_ ? scene_->GetPlanHeight() : kNewCanvasHeight;
  limits_ = BaseLimits(planW, planH);
  form_->View.cameraDistance = ClampToLimits(limits_, form_->View.cameraDistance);
  SetAutoRender(form_->View.autoRender != 0);
  UpdateCameraLimits();
  // The ambient colours only: each slider callback would paint the live
  // picture once more.
  SetAmbients(form_->SunSlider->GetPosition(), form_->IndoorSlider->GetPosition());
  deferred_ = kNoAction;
  const int panelW = form_->ImageTool3DSunPanel->Width(), panelH = form_->ImageTool3DSunPanel->Height();
  if (panelW > 0 && panelH > 0)
    SetSunPosition(static_cast<float>(form_->ImageTool3DSunIcon->Left()) / panelW,
                   1.0f - static_cast<float>(form_->ImageTool3DSunIcon->Top()) / panelH);
  form_->ImageButtonTool3DRotateClick(form_);
  pilotRunning_ = false;
  ready_ = true;
  // The live picture once, while the quick shadowed one is drawn.
  form_->WorkAreaView->Render();
  // On the screen now, with the mode's panels: the render's first turn of
  // the pump, which would show it otherwise, comes only once the quick
  // picture's first drawing has been handed over, and on a first entry the
  // driver makes its code for that drawing first.
  form_->Update();
  // The finished picture stays on screen. A render stopped on its way (a
  // drag, a slider, a command held back and then cancelled) has left the
  // view live with the idle timer armed, as every stop does: cleared ready
  // would make that timer's render return at once.
  if (RunIdleRender()) ready_ = false;
}

void uVis3DMode::Deactivate() {
  timer_->SetEnabled(false);
  ready_ = false;
  if (!active_) return;
  active_ = false;
  if (form_->WorkingArea) {
    form_->WorkingArea->OnMouseDown = nullptr;
    form_->WorkingArea->OnMouseMove = nullptr;
    form_->WorkingArea->OnMouseUp = nullptr;
    form_->WorkingArea->OnResize = nullptr;
  }
  if (form_->WorkAreaView) form_->WorkAreaView->OnPaint = [](TObject*) { ClearWorkArea(look::kWorkArea); };
  if (IsRendering()) {
    // Whatever left the mode ran inside a render that still draws with this
    // scene: it stops at its next check and the scene goes when it returns.
    if (renderer_) renderer_->RequestAbort();
    retired_.push_back({std::move(renderer_), std::move(scene_), std::move(cache_)});
  } else {
    FreeScene(std::move(renderer_), std::move(scene_), std::move(cache_));
  }
  shown_.clear();
  RestoreModeButtons();
}

void uVis3DMode::FreeScene(std::unique_ptr<uSceneRenderer> renderer, std::unique_ptr<uScene3D> scene,
                           std::unique_ptr<uTexLib> cache) {
  if (!renderer && !scene && !cache) return;
  const bool current = MakeCurrent();
  // The scene's GL textures go with it, in the context that made them.
  const TextureGlCalls previousCalls = current ? SetTextureGlCalls(OpenGlTextureCalls()) : TextureGlCalls{};
  if (current && renderer) renderer->FreeTarget();
  renderer.reset();
  scene.reset();
  cache.reset();
  if (current) {
    SetTextureGlCalls(previousCalls);
    DoneCurrent();
  }
}

uVis3DMode::RenderScope::RenderScope(uVis3DMode& v) : view(v) { ++view.rendering_; }

uVis3DMode::RenderScope::~RenderScope() {
  if (--view.rendering_ > 0) return;
  std::vector<RetiredScene> retired = std::move(view.retired_);
  view.retired_.clear();
  for (RetiredScene& r : retired) view.FreeScene(std::move(r.renderer), std::move(r.scene), std::move(r.cache));
}

RenderView uVis3DMode::CurrentView() const {
  RenderView v;
  const ViewValues& values = form_->View;
  v.distance = values.cameraDistance;
  v.spare = values.cameraSpare;
  v.tilt = values.cameraTilt;
  v.heading = values.cameraHeading;
  v.pan = values.cameraPan;
  v.fieldOfView = values.fieldOfView;
  v.nearest = limits_.nearest;
  v.farthest = limits_.farthest;
  v.width = std::max(1, form_->WorkAreaView->Width());
  v.height = std::max(1, form_->WorkAreaView->Height());
  v.wallLevel = std::clamp(static_cast<int>(values.wallHeightMode), 1, 3);
  v.sunCastIn = form_->ImageButtonTool3DSunCastIn->GetState() == BSSelected;
  v.outdoorLight = form_->SunSlider->GetPosition();
  return v;
}

void uVis3DMode::Paint(TObject*) {
  if (!renderer_) {
    ClearWorkArea(look::kWorkArea);
    return;
  }
  const RenderView v = CurrentView();
  if (IsRendering() || renderer_->Running() || redrawRunning_) {
    // A render draws into this view's framebuffer itself: painting now would
    // spoil its passes. Unless the view changed size under it: that render
    // was asked to stop and presents nothing more, and the view's new
    // framebuffer holds nothing yet; the live picture fills it meanwhile.
    if (!resizedUnderRender_) return;
    if (renderer_->Pumping() && uSceneRenderer::BoundFramebufferFitsLive())
      renderer_->PaintLive(v);
    else
      ClearWorkArea(look::kWorkArea);
    return;
  }
  if ((ready_ && !pilotRunning_ && !presenting_) || shown_.empty() || shownWidth_ != v.width ||
      shownHeight_ != v.height) {
    // Straight into the view's framebuffer when it can take the picture:
    // a turning camera's step is not copied once more on its way.
    if (uSceneRenderer::BoundFramebufferFitsLive()) {
      renderer_->PaintLive(v);
      return;
    }
    if (renderer_->UseTarget(v.width, v.height)) {
      renderer_->PaintLive(v);
      renderer_->ShowOnOuter();
      renderer_->ReleaseTarget();
    }
    return;
  }
  renderer_->ShowPicture(shown_, shownWidth_, shownHeight_);
}

void uVis3DMode::Present(uSceneRenderer& renderer) {
  // A render whose scene was left draws on for nothing until its next check.
  if (&renderer != renderer_.get()) return;
  // The current framebuffer becomes the picture on screen, kept for repaints.
  const RenderView v = CurrentView();
  // Nothing once the view changed size under the render: its pictures have
  // the old size, and the resize has asked it to stop.
  if (resizedUnderRender_) return;
  shown_ = renderer.ReadPicture(v.width, v.height);
  shownWidth_ = v.width;
  shownHeight_ = v.height;
  renderer.ShowOnOuter();
  DoneCurrent();
  presenting_ = true;
  form_->WorkAreaView->Render();
  presenting_ = false;
  MakeCurrent();
  renderer.UseTarget(v.width, v.height);
}

void uVis3DMode::OnResize(TObject*) {
  resizedUnderRender_ = true;
  // A live view paints at its new size when next painted. A picture of the
  // old size, finished or on its way, cannot stand in the new one: the
  // render stops as a drag stops it, and the idle render comes again at the
  // new size.
  if (ready_ && !pilotRunning_ && !IsRendering() && !redrawRunning_) return;
  StopRenderPilot();
}

void uVis3DMode::AskToStop() {
  ready_ = true;
  // Only a render on the stack is asked: a request left behind would stop
  // the next one before it drew anything.
  if (renderer_ && (IsRendering() || renderer_->Running())) renderer_->RequestAbort();
}

void uVis3DMode::UpdateToolButtons() {
  TImageButtonRyn* const tools[] = {form_->ImageButtonTool3DRotate, form_->ImageButtonTool3DPan,
                                    form_->ImageButtonTool3DZoom};
  const TCursor cursors[] = {kRotateCursor, crSizeAll, crSizeNS};
  const int tool = form_->View.tool3D;
  if (tool < 0 || tool > 2) return;
  form_->WorkAreaView->SetCursor(cursors[tool]);
  for (int i = 0; i < 3; ++i) tools[i]->SetState(i == tool ? BSSelected : BSNormal);
}

void uVis3DMode::RestartIdleTimer() {
  timer_->SetEnabled(false);
  // A program that agreed to end renders nothing more.
  if (Application->Terminated()) return;
  timer_->SetInterval(kIdleInterval);
  if (form_->View.autoRender && form_->GetMode() == em3D) timer_->SetEnabled(true);
}

void uVis3DMode::StopIdleTimer() { timer_->SetEnabled(false); }

void uVis3DMode::StopRenderPilot() {
  form_->ImageButtonTool3DRenderPilot->SetState(BSNormal);
  timer_->SetEnabled(false);
  pilotRunning_ = false;
  AskToStop();
  form_->Tool3DRenderProgressBar->SetPosition(0);
  RestartIdleTimer();
  if (active_ && !IsRendering() && !(renderer_ && renderer_->Running())) form_->WorkAreaView->Render();
}

void uVis3DMode::SetAutoRender(bool on) {
  RestartIdleTimer();
  form_->View.autoRender = on ? 1 : 0;
  timer_->SetEnabled(false);
  if (on) timer_->SetEnabled(true);
}

void uVis3DMode::SetSunPosition(float x, float y) {
  const float w = scene_ ? scene_->GetPlanWidth() : kNewCanvasWidth;
  const float h = scene_ ? scene_->GetPlanHeight() : kNewCanvasHeight;
  lighting_.sun[0] = x * w;
  lighting_.sun[1] = y * h;
  if (renderer_) renderer_->lighting.sun = lighting_.sun;
}

void uVis3DMode::UpdateCameraLimits() { ryn::roomsmith::UpdateCameraLimits(limits_, form_->View.fieldOfView, form_->View.cameraDistance); }

void uVis3DMode::FieldOfViewChanged(float position) {
  form_->View.fieldOfView = position * 65.0f + 35.0f;
  UpdateCameraLimits();
  AskToStop();
  if (active_) form_->WorkAreaView->Render();
  RestartIdleTimer();
}

void uVis3DMode::SetAmbients(float outdoor, float indoor) {
  lighting_.outdoorAmbient = OutdoorAmbient(GetAmbientColor(), outdoor);
  lighting_.indoorAmbient = IndoorAmbient(GetAmbientColor(), indoor);
  if (!renderer_) return;
  renderer_->lighting.outdoorAmbient = lighting_.outdoorAmbient;
  renderer_->lighting.indoorAmbient = lighting_.indoorAmbient;
}

void uVis3DMode::OutdoorLightChanged(float position) {
  lighting_.outdoorAmbient = OutdoorAmbient(GetAmbientColor(), position);
  if (renderer_) renderer_->lighting.outdoorAmbient = lighting_.outdoorAmbient;
  if (active_) StopRenderPilot();
}

void uVis3DMode::IndoorLightChanged(float position) {
  lighting_.indoorAmbient = IndoorAmbient(GetAmbientColor(), position);
  if (renderer_) renderer_->lighting.indoorAmbient = lighting_.indoorAmbient;
  if (active_) StopRenderPilot();
}

void uVis3DMode::MouseDown(TObject*, TMouseButton, TShiftState shift, int x, int y) {
  drag_ = -1;
  lastX_ = x;
  lastY_ = y;
  const bool left = shift.Contains(ssLeft), right = shift.Contains(ssRight), middle = shift.Contains(ssMiddle);
  switch (form_->View.tool3D) {
    case 1:
      if (left) drag_ = 1;
      break;
    case 2:
      if (left) drag_ = 2;
      break;
    case 0:
      if (left)
        drag_ = right ? 2 : 0;
      else if (right)
        drag_ = 1;
      else if (middle)
        drag_ = 2;
      break;
    default: break;
  }
  if (drag_ < 0) {
    UpdateToolButtons();
    return;
  }
  TImageButtonRyn* const tools[] = {form_->ImageButtonTool3DRotate, form_->ImageButtonTool3DPan,
                                    form_->ImageButtonTool3DZoom};
  const TCursor cursors[] = {kRotateCursor, crSizeAll, crSizeNS};
  form_->WorkAreaView->SetCursor(cursors[drag_]);
  Screen->SetCursor(cursors[drag_]);
  for (int i = 0; i < 3; ++i) tools[i]->SetState(i == drag_ ? BSSelected : BSNormal);
}

void uVis3DMode::MouseMove(TObject*, TShiftState, int x, int y) {
  ViewValues& v = form_->View;
  const int w = form_->WorkAreaView->Width(), h = form_->WorkAreaView->Height();
  switch (drag_) {
    case 0:
      v.cameraHeading = TurnHeading(v.cameraHeading, (x - lastX_) * RotateFactor(w));
      v.cameraTilt = TurnTilt(v.cameraTilt, (lastY_ - y) * RotateFactor(h));
      break;
    case 1: {
      const float e = w > 0 ? (x - lastX_) * (300.0f / static_cast<float>(w)) : 0.0f;
      const float f = h > 0 ? (lastY_ - y) * (300.0f / static_cast<float>(h)) : 0.0f;
      const float planW = scene_ ? scene_->GetPlanWidth() : kNewCanvasWidth;
      const float planH = scene_ ? scene_->GetPlanHeight() : kNewCanvasHeight;
      PanStep(v.cameraPan, e, f, v.cameraTilt, PanBound(planW, planH));
      break;
    }
    case 2: v.cameraDistance = ZoomStep(limits_, v.cameraDistance, y - lastY_); break;
    default: break;
  }
  lastX_ = x;
  lastY_ = y;
  if (drag_ >= 0) StopRenderPilot();
}

void uVis3DMode::MouseUp(TObject*, TMouseButton, TShiftState, int x, int y) {
  lastX_ = x;
  lastY_ = y;
  UpdateToolButtons();
  drag_ = -1;
  Screen->SetCursor(crDefault);
}

void uVis3DMode::OnModeButtonClick(TObject* sender) {
  int action = kNoAction;
  if (sender == form_->ImageButtonSketch)
    action = kActionSketch;
  else if (sender == form_->ImageButtonTexture)
    action = kActionDecoration;
  else if (sender == form_->ImageButtonNew)
    action = kActionNew;
  else if (sender == form_->ImageButtonOpen)
    action = kActionOpen;
  else if (sender == form_->ImageButtonSave)
    action = kActionSave;
  else if (sender == form_->ImageButtonPreferences)
    action = kActionPreferences;
  if (HoldBack(action)) return;
  Perform(action);
}

bool uVis3DMode::HoldBack(int action) {
  // The quick redraw pumps messages as the render pilot does: both are
  // renders a command must not tear down.
  if (!pilotRunning_ && !IsRendering() && !(renderer_ && renderer_->Running())) return false;
  if (action != kNoAction) deferred_ = action;
  timer_->SetEnabled(false);
  pilotRunning_ = false;
  AskToStop();
  StopRenderPilot();
  return true;
}

void uVis3DMode::Perform(int action) {
  // Cleared first: the command may leave the mode and come back.
  deferred_ = kNoAction;
  if (action != kNoAction && performAction) performAction(action);
}

void uVis3DMode::OnIdleTimer() { RunIdleRender(); }

bool uVis3DMode::RunIdleRender() {
  if (form_->GetMode() != em3D || deferred_ != kNoAction) return true;
  if (RenderPilot()) {
    pilotRunning_ = false;
    return true;
  }
  StopRenderPilot();
  Perform(deferred_);
  return false;
}

bool uVis3DMode::RenderPilot() {
  timer_->SetEnabled(false);
  if (!ready_ || Application->Terminated()) return true;
  if (!renderer_ || !MakeCurrent()) return true;
  ready_ = false;
  pilotRunning_ = true;
  form_->ImageButtonTool3DRenderPilot->SetState(BSHighlight);
  RenderView view = CurrentView();
  resizedUnderRender_ = false;
  bool done = false;
  {
    RenderScope scope(*this);
    // Held for the whole render: a command run by its message pump may
    // leave the mode, and this renderer then lives until the render returns.
    uSceneRenderer& renderer = *renderer_;
    if (renderer.UseTarget(view.width, view.height)) {
      // The pan the document keeps is never touched: the passes jitter a copy.
      done = renderer.RenderPilot(view, [this, &renderer] { Present(renderer); });
      if (done && !ready_ && &renderer == renderer_.get()) {
        Present(renderer);
        form_->ImageButtonTool3DRenderPilot->SetState(BSSelected);
        form_->Tool3DRenderProgressBar->SetPosition(0);
      }
      renderer.ReleaseTarget();
    }
  }
  DoneCurrent();
  // Finished or stopped, what its passes drew with goes back once the
  // program is quiet. A drag's live pictures say nothing: what they free,
  // the next drag takes again.
  ryn::handFreePagesBackOnceQuiet();
  return done && !ready_;
}

void uVis3DMode::RequestRedraw() {
  if (!redrawGuard_ || deferred_ != kNoAction) return;
  redrawGuard_ = false;
  if (pilotRunning_ || IsRendering() || (renderer_ && renderer_->Running())) {
    deferred_ = kActionRedraw;
    StopRenderPilot();
  } else {
    Redraw();
  }
  redrawGuard_ = true;
}

void uVis3DMode::Redraw() {
  timer_->SetEnabled(false);
  if (renderer_ && !Application->Terminated() && MakeCurrent()) {
    redrawRunning_ = true;
    ready_ = false;
    const RenderView view = CurrentView();
    resizedUnderRender_ = false;
    {
      RenderScope scope(*this);
      uSceneRenderer& renderer = *renderer_;
      if (renderer.UseTarget(view.width, view.height)) {
        renderer.SetCamera(view);
        if (renderer.QuickRender(view)) Present(renderer);
        renderer.ReleaseTarget();
      }
    }
    redrawRunning_ = false;
    DoneCurrent();
  }
  form_->Tool3DRenderProgressBar->SetPosition(0);
  RestartIdleTimer();
  ready_ = true;
  // A command that came during the redraw was held back until now.
  if (!IsRendering() && deferred_ != kNoAction) Perform(deferred_);
}

}  // namespace ryn::roomsmith
