#include "forms/DecorationController.h"

#include <algorithm>

#include "app/ProgramFolder.h"
#include "decoration/DecorationContent.h"
#include "decoration/LampGroups.h"
#include "decoration/Light2D.h"
#include "forms/DecorationPanel.h"
#include "forms/DecorationTools.h"
#include "forms/ToolWindowPlace.h"
#include "forms/frmMain.h"
#include "forms/frmProperties.h"
#include "forms/frmPropertiesStair.h"
#include "forms/frmPropertiesWinDoor.h"
#include "forms/frmToolbarTexture.h"
#include "model/DocumentValues.h"
#include "model/Helpers.h"
#include "vcl/Forms.h"
#include "vcl/Method.h"
#include "views/PlanGLState.h"

namespace ryn::roomsmith {

namespace {

constexpr unsigned kTimerInterval = 100;

// GL work outside the view's own paint: textures are made and freed only
// while the work area's context is current. Without a context the caches
// keep their pictures and the next activation uploads them.
class WorkAreaGL {
 public:
  explicit WorkAreaGL(TOpenGLControl* view) : view_(view) {
    current_ = view_ && view_->MakeCurrent();
    if (current_) previous_ = SetTextureGlCalls(OpenGlTextureCalls());
  }
  ~WorkAreaGL() {
    if (!current_) return;
    SetTextureGlCalls(previous_);
    view_->DoneCurrent();
  }
  WorkAreaGL(const WorkAreaGL&) = delete;
  WorkAreaGL& operator=(const WorkAreaGL&) = delete;
  bool Current() const { return current_; }

 private:
  TOpenGLControl* view_;
  bool current_ = false;
  TextureGlCalls previous_;
};

TTimer* MakeTimer(TComponent* owner, TNotifyEvent tick) {
  auto* t = new TTimer(owner);
  t->SetEnabled(false);
  t->SetInterval(kTimerInterval);
  t->OnTimer = std::move(tick);
  return t;
}

}  // namespace

PropertyPanel PanelOf(TDecorationPanel* panel) {
  PropertyPanel p;
  p.form = panel;
  p.collapsed = [panel] { return panel->IsCollapsed(); };
  p.collapse = [panel] { panel->ImageButtonCollapseClick(panel); };
  p.uncollapse = [panel] { panel->ImageButtonUncollapseClick(panel); };
  return p;
}

DecorationModeController::DecorationModeController(TfrmMain* main, TfrmProperties* preferences)
    : main_(main), prefs_(preferences), holder_(std::make_unique<TComponent>(nullptr)) {
  SpinTimer = MakeTimer(holder_.get(), Method(this, &DecorationModeController::OnSpinTimer));
  SpareTimer = MakeTimer(holder_.get(), Method(this, &DecorationModeController::OnSpareTimer));
  EdgeScrollTimer = MakeTimer(holder_.get(), Method(this, &DecorationModeController::OnEdgeScrollTimer));
  tools_ = std::make_unique<DecorationTools>(*this, main);
  tools_->OnCopyFurniture = [this](const uFurniture& item) { clipboard_.CopyFurniture(item); };
  tools_->OnCopyRoom = [this](const uRoom2D& room) { clipboard_.CopyRoom(room); };
  tools_->OnPaste = [this] { tools_->Paste(clipboard_); };
  winDoorPanel_ = new TfrmPropertiesWinDoor(main);
  winDoorPanel_->SetDecoration(this);
  stairPanel_ = new TfrmPropertiesStair(main);
  stairPanel_->SetDecoration(this);
  // Made with the other stair window and never shown: there are no kinds of stair.
  new TfrmKindStair(main);
  SetPropertyPanel(kSelectWindows, PanelOf(winDoorPanel_));
  SetPropertyPanel(kSelectDoors, PanelOf(winDoorPanel_));
  SetPropertyPanel(kSelectStairs, PanelOf(stairPanel_));
  for (TDecorationPanel* p : {static_cast<TDecorationPanel*>(winDoorPanel_), static_cast<TDecorationPanel*>(stairPanel_)})
    p->OnHideRequest = [this] { HidePropertyPanel(); };
}

DecorationModeController::~DecorationModeController() {
  Deactivate();
  // The panels are the main window's and may outlive the model they edit.
  winDoorPanel_->SetDecoration(nullptr);
  stairPanel_->SetDecoration(nullptr);
  // Textures are freed while the context that made them is current.
  WorkAreaGL gl(main_->WorkAreaView);
  tools_.reset();
  mode_.Clear();
}

DecorationSettings DecorationModeController::Settings(SketchController* sketch) const {
  DecorationSettings s;
  s.canvasWidth = sketch ? sketch->CanvasWidth() : kNewCanvasWidth;
  s.canvasHeight = sketch ? sketch->CanvasHeight() : kNewCanvasHeight;
  s.drawingScale = sketch ? sketch->DrawingScale() : 1.0f;
  s.programFolder = ProgramFolderPath();
  if (prefs_) {
    s.wallHeightCm = static_cast<float>(prefs_->WallHeight);
    const Vec3 c = ColorToVec3(prefs_->WallColor);
    s.wallColour = {c.x, c.y, c.z};
  }
  return s;
}

String DecorationModeController::ProgramFolderPath() const { return ProgramFolder(); }

double DecorationModeController::UnitFactor() const {
  return prefs_ && prefs_->UnitFactor > 0 ? prefs_->UnitFactor : UnitAt(prefs_ ? prefs_->UnitIndex : 0).factor;
}

String DecorationModeController::UnitName() const { return UnitAt(prefs_ ? prefs_->UnitIndex : 0).name; }

std::unique_ptr<TBitmap> DecorationModeController::Thumbnail(const std::string& path, int width, int height) {
  uTexLib& cache = mode_.GetRoomTextures();
  if (const int row = cache.Find(path); row >= 0) return cache.MakeThumbnail(row, width, height);
  // A picture nothing on the plan uses yet is read for the preview alone,
  // without a GL texture.
  if (!cache.Acquire(path)) return nullptr;
  std::unique_ptr<TBitmap> thumb = cache.MakeThumbnail(cache.Find(path), width, height);
  cache.Release(path);
  return thumb;
}

int DecorationModeController::ViewWidth() const { return main_->WorkAreaView->Width(); }
int DecorationModeController::ViewHeight() const { return main_->WorkAreaView->Height(); }

void DecorationModeController::Activate(SketchController* sketch) {
  savedPaint_ = main_->WorkAreaView->OnPaint;
  active_ = true;
  InstallMouseAndKeys();
  ApplyShadowPreferences();
  {
    WorkAreaGL gl(main_->WorkAreaView);
    const uSetObj empty;
    const uSetObj* model = sketch && sketch->Model() ? sketch->Model() : &empty;
    // Rebuilds, uploads every texture again (the context may be new) and
    // leaves illumination mode.
    mode_.Activate(*model, Settings(sketch));
    AfterRebuild(sketch);
    if (gl.Current()) InitPlanGLState();
  }
  main_->WorkAreaView->OnPaint = Method(this, &DecorationModeController::OnPaint);
  if (main_->WorkingArea->CanFocus()) main_->WorkingArea->SetFocus();
  // The rooms are what the user works on first: the texture panel's kind.
  current_ = SlotFor(kSelectRooms);
  panelsShown_ = true;
  EdgeScrollTimer->SetEnabled(true);
  // Illumination mode ends with the mode, through the button that shows it.
  if (toolbar_ && toolbar_->IlluminationMode()) toolbar_->BtnEditLightModeClick(toolbar_->BtnEditLightMode);
  // The toolbar shows what the rooms allow, not what was last selected.
  tools_->UpdateToolbarButtons();
  if (current_) current_->form->Show();
  Redraw();
}

void DecorationModeController::Deactivate() {
  EdgeScrollTimer->SetEnabled(false);
  SpinTimer->SetEnabled(false);
  if (!active_) return;
  main_->WorkAreaView->OnPaint = savedPaint_;
  savedPaint_ = nullptr;
  RemoveMouseAndKeys();
  ReleaseCarried();
  mode_.Deactivate();
  active_ = false;
}

void DecorationModeController::BuildFromSketch(SketchController* sketch) {
  WorkAreaGL gl(main_->WorkAreaView);
  const uSetObj empty;
  const uSetObj* model = sketch && sketch->Model() ? sketch->Model() : &empty;
  mode_.BuildFromSketch(*model, Settings(sketch));
  AfterRebuild(sketch);
}

void DecorationModeController::AfterRebuild(SketchController* sketch) {
  const DecorationSettings s = Settings(sketch);
  scroll_.planWidth = s.canvasWidth * s.drawingScale;
  scroll_.planHeight = s.canvasHeight * s.drawingScale;
  const float zoom = mode_.GetZoom();
  scroll_.offsetX =
      PlanScrollOffsetX(scroll_.planWidth, static_cast<float>(ViewWidth()), zoom, scroll_.fractionX);
  scroll_.offsetY =
      PlanScrollOffsetY(scroll_.planHeight, static_cast<float>(ViewHeight()), zoom, scroll_.fractionY);
  // The main window hands the sliders to the mode after activation; the
  // offsets above are what their callbacks would give.
  if (main_->HorizontalSlider) main_->HorizontalSlider->SetPositionQuiet(scroll_.fractionX);
  if (main_->VerticalSlider) main_->VerticalSlider->SetPositionQuiet(scroll_.fractionY);
}

void DecorationModeController::Clear() {
  WorkAreaGL gl(main_->WorkAreaView);
  ReleaseCarried();
  stairPanel_->ForgetStair();
  mode_.Clear();
  // A list read present but empty would otherwise outlive its document.
  ClearLampList();
  ApplyShadowPreferences();
  scroll_.fractionX = scroll_.fractionY = 0.5f;
  showIllumination_ = false;
}

PlanView DecorationModeController::CurrentView() const {
  PlanView v;
  v.width = ViewWidth();
  v.height = ViewHeight();
  v.zoom = mode_.GetZoom();
  v.offsetX = scroll_.offsetX;
  v.offsetY = scroll_.offsetY;
  v.showIllumination = showIllumination_;
  v.showWallLengths = showWallLengths_;
  v.programFolder = ProgramFolderPath();
  if (prefs_) {
    v.wallsCastShadows = prefs_->WallShadows != 0;
    v.shadowsOverFurniture = prefs_->WallShadowsOverFurniture != 0;
  }
  v.unitFactor = static_cast<float>(UnitFactor());
  v.unitName = UnitName();
  return v;
}

void DecorationModeController::OnPaint(TObject*) {
  InitPlanGLState();
  const PlanCarried carried = tools_->Carried();
  DrawPlan(mode_, CurrentView(), &carried);
}

void DecorationModeController::Redraw() {
  if (active_) main_->WorkAreaView->Invalidate();
}

void DecorationModeController::ApplyShadowPreferences() {
  if (prefs_) mode_.SetShadowParameters(prefs_->WallShadowStrength, prefs_->WallShadowLength);
}

void DecorationModeController::PreferencesChanged() {
  ApplyShadowPreferences();
  if (prefs_ && mode_.GetWalls()) {
    const Vec3 c = ColorToVec3(prefs_->WallColor);
    mode_.GetWalls()->SetColor({c.x, c.y, c.z});
  }
  if (winDoorPanel_->Visible()) winDoorPanel_->ShowSelection();
  if (stairPanel_->Visible() && stairPanel_->EditedStair()) stairPanel_->ShowValues();
  Redraw();
}

void DecorationModeController::OnResize(TObject*) {
  // The sliders' callbacks recompute the offsets for the new size.
  if (main_->HorizontalSlider) main_->HorizontalSlider->SetPosition(main_->HorizontalSlider->GetPosition());
  if (main_->VerticalSlider) main_->VerticalSlider->SetPosition(main_->VerticalSlider->GetPosition());
  Redraw();
}

void DecorationModeController::ScrollHorizontal(float fraction) {
  scroll_.offsetX =
      PlanScrollOffsetX(scroll_.planWidth, static_cast<float>(ViewWidth()), mode_.GetZoom(), fraction);
  scroll_.fractionX = fraction;
  Redraw();
}

void DecorationModeController::ScrollVertical(float fraction) {
  scroll_.offsetY =
      PlanScrollOffsetY(scroll_.planHeight, static_cast<float>(ViewHeight()), mode_.GetZoom(), fraction);
  scroll_.fractionY = fraction;
  Redraw();
}

void DecorationModeController::InstallMouseAndKeys() {
  TKeyPanel* area = main_->WorkingArea;
  area->OnResize = Method(this, &DecorationModeController::OnResize);
  DecorationTools* t = tools_.get();
  area->OnMouseDown = Method(t, &DecorationTools::MouseDown);
  area->OnMouseMove = Method(t, &DecorationTools::MouseMove);
  area->OnMouseUp = Method(t, &DecorationTools::MouseUp);
  area->OnKeyDown = Method(t, &DecorationTools::KeyDown);
  area->OnKeyUp = nullptr;
  area->OnKeyPress = Method(t, &DecorationTools::KeyPress);
}

void DecorationModeController::RemoveMouseAndKeys() {
  TKeyPanel* area = main_->WorkingArea;
  area->OnResize = nullptr;
  area->OnMouseDown = nullptr;
  area->OnMouseMove = nullptr;
  area->OnMouseUp = nullptr;
  area->OnKeyDown = nullptr;
  area->OnKeyUp = nullptr;
  area->OnKeyPress = nullptr;
}

void DecorationModeController::ShowToolbar() {
  main_->ImageButtonToolbarUnhide->SetState(BSDisabled);
  if (!toolbar_) return;
  toolbar_->Show();
  if (toolbar_->IsCollapsed()) toolbar_->ImageButtonUncollapseClick(toolbar_);
}

void DecorationModeController::RebuildWalls() {
  SketchController* sketch = main_->Sketch();
  const uSetObj empty;
  const uSetObj* model = sketch && sketch->Model() ? sketch->Model() : &empty;
  {
    WorkAreaGL gl(main_->WorkAreaView);
    mode_.RefreshRoomState();
    mode_.RebuildWalls(*model, Settings(sketch));
  }
  Redraw();
}

void DecorationModeController::OnEdgeScrollTimer(TObject*) { tools_->EdgeScrollTick(); }

void DecorationModeController::OnSpinTimer(TObject*) { tools_->SpinTick(); }

void DecorationModeController::OnSpareTimer(TObject*) {
  doublePress_ = false;
  SpareTimer->SetEnabled(false);
}

void DecorationModeController::ReleaseCarried() {
  if (tools_) tools_->ReleaseCarried();
}

void DecorationModeController::OffsetContent(int dx, int dy, float drawingScale, float oldCanvasHeight,
                                             float newCanvasHeight) {
  // Furniture, stairs and lamp groups stand on the plan by their own
  // points; doors and windows follow their walls at the next rebuild.
  mode_.OffsetAll(static_cast<float>(dx), static_cast<float>(dy), drawingScale, oldCanvasHeight, newCanvasHeight);
}

// --- the document ----------------------------------------------------------

bool DecorationModeController::DocumentBlock(DecorationBlock& block) {
  block.showIllumination = showIllumination_ ? 1 : 0;
  block.scrollX = scroll_.fractionX;
  block.scrollY = scroll_.fractionY;
  // A view of the model, not a copy: writing leaves the model as it is.
  block.content = DecorationContent::Live(mode_, ProgramFolderPath());
  return true;
}

bool DecorationModeController::TakeDocumentBlock(const DecorationBlock& block, const uSetObj& sketch) {
  WorkAreaGL gl(main_->WorkAreaView);
  ReleaseCarried();
  stairPanel_->ForgetStair();
  const std::string program = ProgramFolderPath();
  if (!TakeDecoration(block, sketch, mode_)) {
    // The reader accepted these very bytes, so this cannot happen with a
    // sound writer; an undecorated plan is still better than half a model.
    mode_.Clear();
    ClearLampList();
  }
  ApplyShadowPreferences();
  scroll_.fractionX = block.scrollX;
  scroll_.fractionY = block.scrollY;
  showIllumination_ = block.showIllumination != 0;
  // The toolbar's switch shows the document's, as the plan draws it.
  if (toolbar_) toolbar_->SetShowIlluminationButton(showIllumination_);
  // Lamp groups change their bulbs from the program folder's light maps,
  // and lamps show the icon on the plan.
  UGroupLight2D::SetProgramFolder(program);
  if (GetLightCount() > 0) LoadLampIcon(program);
  winDoorPanel_->ShowSelection();
  return true;
}

void DecorationModeController::DocumentWritten(const uSetObj& sketch) {
  mode_.GetOpenings()->ReindexToSketch(sketch);
  winDoorPanel_->ShowSelection();
  Redraw();
}

// --- selection and panels ----------------------------------------------------

void DecorationModeController::SetPropertyPanel(int kind, PropertyPanel panel) {
  if (kind < 0 || kind >= static_cast<int>(panels_.size())) return;
  panels_[static_cast<std::size_t>(kind)] = std::move(panel);
}

const PropertyPanel* DecorationModeController::SlotFor(int kind) const {
  if (kind < 0 || kind >= static_cast<int>(panels_.size())) return nullptr;
  const PropertyPanel& p = panels_[static_cast<std::size_t>(kind)];
  return p.form ? &p : nullptr;
}

TDecorationPanel* DecorationModeController::PanelFor(int kind) const {
  const PropertyPanel* p = SlotFor(kind);
  return p ? dynamic_cast<TDecorationPanel*>(p->form) : nullptr;
}

TDecorationPanel* DecorationModeController::CurrentPanel() const {
  return current_ ? dynamic_cast<TDecorationPanel*>(current_->form) : nullptr;
}

void DecorationModeController::DeselectAll() {
  uSetRoom2D* rooms = mode_.GetRooms();
  for (int r = 0; rooms && r < rooms->GetCount(); ++r) rooms->GetRoom(r)->SetSelected(false);
  mode_.GetOpenings()->DeselectAll();
  mode_.GetFurniture()->DeselectAll();
  // A perimeter left selected would take the wall panel's next height.
  if (uSetPerimeter2D* perimeters = mode_.GetPerimeters()) perimeters->DeselectAll();
  uSetStair2D& stairs = *mode_.GetStairs();
  for (int s = 0; s < stairs.GetCount(); ++s) stairs.GetItem(s)->SetSelected(false);
}

void DecorationModeController::SetSelectionKind(int kind) {
  if (kind == mode_.GetSelectionKind()) return;
  DeselectAll();
  // Choosing what to work on brings the property panels back.
  if (kind != kSelectTwoPointWindow) {
    panelsShown_ = true;
    if (current_) current_->form->Show();
  }
  if (tools_ && tools_->OnSelectionKind) tools_->OnSelectionKind(kind);
  main_->ImageButtonPropertiesUnhide->SetState(BSDisabled);
  mode_.SetSelectionKind(kind);
  SwitchPropertyPanel();
}

void DecorationModeController::SwitchPropertyPanel() {
  const int kind = mode_.GetSelectionKind();
  if (kind == kSelectTwoPointWindow) {
    ReleaseCarried();
    return;
  }
  const PropertyPanel* old = current_;
  bool visible = old ? old->form->Visible() : panelsShown_;
  const bool collapsed = old && old->collapsed();
  if (old) old->form->Hide();
  // A library open in the panel's stead gives way to the new panel.
  TForm* furniture = panels_[kSelectFurniture].form;
  for (TForm* library : {textureLibrary_, kind == kSelectFurniture ? nullptr : furniture})
    if (library && library->Visible()) {
      library->Hide();
      visible = true;
    }
  Screen->SetCursor(crHourGlass);
  current_ = SlotFor(kind);
  if (const PropertyPanel* p = current_) {
    TForm* f = p->form;
    // The door and window panel is as wide as what it shows: it shows the
    // new kind's selection, still empty, before it takes its place.
    if (f == winDoorPanel_) winDoorPanel_->ShowSelection();
    if (collapsed != p->collapsed()) {
      if (collapsed)
        p->collapse();
      else
        p->uncollapse();
    }
    // Another panel opens where the user last put it, or else in the old
    // one's place, where it covers neither the main window's buttons nor
    // another tool window if the screen has room; the same panel, showing
    // another kind, stays where it stands.
    if (old && old->form != f)
      PlaceInPlaceOf(*f, *old->form);
    else
      KeepToolWindowInside(*f);
    f->SetVisible(visible);
  }
  panelsShown_ = visible;
  Screen->SetCursor(crDefault);
}

void DecorationModeController::ShowPropertyPanel() {
  if (mode_.GetSelectionKind() == kSelectTwoPointWindow) return;
  main_->ImageButtonPropertiesUnhide->SetState(BSDisabled);
  panelsShown_ = true;
  if (current_) current_->form->Show();
}

void DecorationModeController::HidePropertyPanel() {
  main_->ImageButtonPropertiesUnhide->SetState(BSSelected);
  panelsShown_ = false;
  if (current_) current_->form->Hide();
}

void DecorationModeController::HideToolWindows() {
  // The panels come back with the mode; whether the user had them shown is
  // the main window button's to tell.
  for (const PropertyPanel& p : panels_)
    if (p.form) p.form->Hide();
  if (toolbar_) toolbar_->Hide();
  if (textureLibrary_) textureLibrary_->Hide();
}

void DecorationModeController::ShowOpeningSelection() {
  winDoorPanel_->ShowSelection();
}

void DecorationModeController::ShowStairSelection(uStair2D* stair) { stairPanel_->ShowSelection(stair); }

void DecorationModeController::StairGoes(const uStair2D* stair) {
  if (stair && stairPanel_->EditedStair() == stair) stairPanel_->ForgetStair();
}

bool DecorationModeController::HoldsStair(const uStair2D* stair) const {
  if (!stair) return false;
  if (tools_ && tools_->CarriedStair() == stair) return true;
  const uSetStair2D* stairs = mode_.GetStairs();
  if (!stairs) return false;
  for (int i = 0; i < stairs->GetCount(); ++i)
    if (stairs->GetItem(i) == stair) return true;
  return false;
}

void DecorationModeController::SetStairTexturePath(const std::string& path) {
  uSetStair2D& stairs = *mode_.GetStairs();
  for (int s = 0; s < stairs.GetCount(); ++s)
    if (stairs.GetItem(s)->IsSelected()) stairs.GetItem(s)->SetTexturePath(path);
  stairPanel_->ShowTexture();
}

void DecorationModeController::Spin(bool on) {
  // An inactive mode has no plan on screen to turn anything in.
  if (on && !active_) return;
  SpinTimer->SetEnabled(on);
}

void DecorationModeController::SetShowIllumination(bool on) {
  showIllumination_ = on;
  Redraw();
}

void DecorationModeController::SetShowWallLengths(bool on) {
  showWallLengths_ = on;
  Redraw();
}

}  // namespace ryn::roomsmith
