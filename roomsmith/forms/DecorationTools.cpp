/*
 * Handles pointer, keys, timers and toolbar requests for decoration mode over the plan.
 * DecorationTools keeps what the pointer carries: a furniture item, an opening, a stair or a lamp
 * group. Items are taken out of the model's sets by Click or made new by the toolbar, and given
 * back by Drop on release; Carried reports them with their placing state. Pointer pixels become
 * plan units through ScreenToPlan, using the zoom and the scroll offsets. Panning, zooming and
 * edge scrolling keep the slider fractions and the offsets in step. ConnectToolbar wires the
 * toolbar both ways, and UpdateToolbarButtons derives the button states from the selection. The
 * free functions hold the pure arithmetic.
 */
#include "forms/DecorationTools.h"

#include <algorithm>
#include <cmath>

#include "forms/EditorLook.h"
#include "forms/frmMain.h"
#include "forms/frmToolbarTexture.h"
#include "model/Helpers.h"
#include "views/PlanGLState.h"

namespace ryn::roomsmith {

namespace {

// Textures are made only while the work area's context is current.
class CurrentGL {
 public:
  // Scoped: it makes the view current and swaps in the OpenGL texture calls. The destructor
  // restores the previous calls and releases the context only if MakeCurrent succeeded.
  explicit CurrentGL(TOpenGLControl* view) : view_(view) {
    current_ = view_ && view_->MakeCurrent();
    if (current_) previous_ = SetTextureGlCalls(OpenGlTextureCalls());
  }
  ~CurrentGL() {
    if (!current_) return;
    SetTextureGlCalls(previous_);
    view_->DoneCurrent();
  }
  // Copying is deleted so the restore runs exactly once.
  CurrentGL(const CurrentGL&) = delete;
  CurrentGL& operator=(const CurrentGL&) = delete;

 private:
  TOpenGLControl* view_;
  bool current_ = false;
  TextureGlCalls previous_;
};

// {-1, -1} marks an unset point; a point with only one coordinate at -1 still counts as set.
bool PointSet(PlanPoint p) { return p.x != -1 || p.y != -1; }

// Zoom bounds shared by ZoomDrag, ZoomIn and ZoomOut.
constexpr float kMinZoom = 0.5f, kMaxZoom = 3.0f;

}  // namespace

bool IsDoublePress(std::uint32_t previous, std::uint32_t now) {
  // Unsigned subtraction measures across a wrap of the counter as well.
  return static_cast<std::uint32_t>(now - previous) <= kDoublePressMs;
}

bool InsideDropMargin(float x, float y, float planWidth, float planHeight) {
  // Inclusive bounds: a point exactly kDropMargin from an edge still counts as inside.
  return x >= kDropMargin && x <= planWidth - kDropMargin && y >= kDropMargin && y <= planHeight - kDropMargin;
}

PlanPoint NextWindowStart(PlanPoint start, PlanPoint end) {
  const float dx = end.x - start.x, dy = end.y - start.y;
  const float len = std::sqrt(dx * dx + dy * dy);
  // A zero-length window has no direction, so the next start stays at its end.
  if (len <= 0) return end;
  // The next window starts kWindowGap further along the same line: start (0,0) and end (100,0)
  // give (100 + kWindowGap, 0).
  return {end.x + dx / len * kWindowGap, end.y + dy / len * kWindowGap};
}

RotationTurn TurnForDrag(float referenceX, float mouseX, bool snap, float accumulator) {
  // Gives 1.8 degrees per unit of travel to the right: 10 units give 18.
  const float step = (referenceX - mouseX) * -1.8f;
  // Without snapping the whole step turns at once and the accumulator resets to 0.
  if (!snap) return {step, 0};
  accumulator += step;
  const float whole = static_cast<float>(RoundToInt(accumulator / 30) * 30);
  // Turns by the nearest multiple of 30 and carries the rest. An accumulator of 18 rounds to 30,
  // leaving -12; a further step of 9 makes -3, which rounds to 0 and turns nothing.
  return {whole, accumulator - whole};
}

std::optional<ToolbarStates> ToolbarStatesFor(int kind, const SelectionFacts& s) {
  auto on = [](bool b) { return b ? BSNormal : BSDisabled; };
  switch (kind) {
    case kSelectFurniture: return ToolbarStates{on(s.furniture), on(s.furniture), on(s.furniture)};
    case kSelectRooms: return ToolbarStates{BSNormal, BSDisabled, BSNormal};
    case kSelectWindows:
    case kSelectDoors: return ToolbarStates{BSDisabled, on(s.opening), on(s.opening)};
    case kSelectStairs: return ToolbarStates{BSDisabled, on(s.stair), BSDisabled};
    case kSelectPerimeters: return ToolbarStates{BSDisabled, BSDisabled, BSDisabled};
    case kSelectLights: return ToolbarStates{on(s.lampGroup), on(s.lampGroup || s.lamp), BSDisabled};
    // Unknown kinds give nothing, so the toolbar keeps the states it had.
    default: return std::nullopt;
  }
}

const uFurniture* FurnitureToCopy(const uFurniture* carried, const uSetFurniture& set) {
  // An item held by the pointer is outside the set, so it wins over the set's selection.
  if (carried) return carried;
  const uFurniture* only = nullptr;
  for (int i = 0; i < set.GetCount(); ++i)
    if (set.GetItem(i)->IsSelected()) {
      // A second selected item means no single item to copy; none selected also gives nullptr.
      if (only) return nullptr;
      only = set.GetItem(i);
    }
  return only;
}

DecorationTools::DecorationTools(DecorationWorkArea& plan, TfrmMain* main)
    : Clock(GetMessageTime), plan_(plan), main_(main) {}

// Also removes a lamp group still held, through ReleaseCarried.
DecorationTools::~DecorationTools() { ReleaseCarried(); }

PlanPoint DecorationTools::ScreenToPlan(int x, int y) const {
  // The work area reports the pointer over its frame; the plan is drawn in
  // the view inside it.
  const TOpenGLControl* view = main_->WorkAreaView;
  const float zoom = plan_.Model().GetZoom();
  // The plan's y grows upward, so y is flipped against the view height. With the view at Left 10,
  // Top 20, Height 400, zoom 2 and zero offsets, pointer (110, 120) maps to (50, 150).
  return {static_cast<float>(x - view->Left()) / zoom - plan_.Scroll().offsetX,
          static_cast<float>(view->Height() - (y - view->Top())) / zoom - plan_.Scroll().offsetY};
}

void DecorationTools::Redraw() { plan_.Redraw(); }

// --- mouse -------------------------------------------------------------------

void DecorationTools::MouseDown(TObject*, TMouseButton button, TShiftState shift, int x, int y) {
  mouse_ = ScreenToPlan(x, y);
  pixelX_ = x - main_->WorkAreaView->Left();
  pixelY_ = y - main_->WorkAreaView->Top();
  const std::uint32_t now = Clock();
  // Any two presses of any buttons within the interval count; the first press after construction
  // never does.
  doublePress_ = lastPress_ && IsDoublePress(*lastPress_, now);
  lastPress_ = now;
  uTextureMode& mode = plan_.Model();
  const int kind = mode.GetSelectionKind();

  if (kind == kSelectTwoPointWindow && button == mbRight) {
    // A right press in two-point window mode only forgets the chosen start.
    windowStart_ = {-1, -1};
    Redraw();
    return;
  }
  const bool building = stair_ && stair_->IsInConstruction();
  if (button == mbLeft) {
    leftHeld_ = true;
    // Ctrl with the left button pans instead of using the tool.
    if (shift.Contains(ssCtrl)) {
      panDrag_ = true;
      dragX_ = x;
      dragY_ = y;
      Redraw();
      return;
    }
  } else if (!building) {
    if (button == mbRight) {
      // A right press while door placing drops the template door instead of starting a pan.
      if (placingDoors_) {
        opening_.reset();
        placingDoors_ = false;
      } else {
        panDrag_ = true;
        dragX_ = x;
        dragY_ = y;
      }
    } else {
      zoomDrag_ = true;
      dragX_ = x;
      dragY_ = y;
    }
    Redraw();
    return;
  }

  if (!mode.IsIlluminationMode()) {
    if (kind == kSelectStairs && tool_ == kToolAddStair && building) {
      StairPress(button);
    } else if (button == mbRight) {
      ResetSelection();
    } else if (button == mbLeft || button == mbMiddle) {
      if (kind == kSelectFurniture && tool_ == kToolRotate) {
        // The rotation reference is a pixel; MouseMove reads it on the plan as the plan lies at
        // that moment.
        rotatingFurniture_ = true;
        rotateRefX_ = static_cast<float>(x);
        accumulator_ = 0;
      } else if (!rotatingFurniture_) {
        if (!doublePress_) {
          Click(shift);
        } else {
          // Cleared so a third quick press starts a new click instead of another double press.
          doublePress_ = false;
          if (!shift.Contains(ssShift)) DoubleClick();
        }
      }
    }
  } else if (tool_ == kToolRotate) {
    rotatingGroups_ = true;
    rotateRefX_ = static_cast<float>(x);
    accumulator_ = 0;
  } else if (!rotatingGroups_) {
    if (!doublePress_) {
      IlluminationClick(shift);
    } else {
      doublePress_ = false;
      if (!shift.Contains(ssShift)) ShowPropertyPanel();
    }
  }
  Redraw();
}

void DecorationTools::StairPress(TMouseButton button) {
  if (button == mbLeft) {
    float px = mouse_.x, py = mouse_.y;
    // A press where the stair cannot go takes the last place the preview
    // showed it could.
    if (!stair_->CanAddPoint(px, py)) {
      // Falls back to the last point that MouseMove found acceptable; if even that no longer fits,
      // the press adds nothing.
      px = lastStairPoint_.x;
      py = lastStairPoint_.y;
      if (!stair_->CanAddPoint(px, py)) return;
    }
    stair_->AddPoint(px, py);
    lastStairPoint_ = {px, py};
  } else if (button == mbRight) {
    // The stair leaves stair_ here; an invalid one is destroyed at the end of this block after the
    // plan has been told it goes.
    std::unique_ptr<uStair2D> stair = std::move(stair_);
    stair->SetInConstruction(false);
    if (!stair->IsValid()) plan_.StairGoes(stair.get());
    if (stair->IsValid()) {
      plan_.DeselectAll();
      stair->BuildStepLines();
      stair->SetSelected(true);
      uStair2D* placed = stair.get();
      // The set takes ownership; placed keeps a raw pointer to show the selection afterwards.
      plan_.Model().GetStairs()->Add(std::move(stair));
      plan_.ShowStairSelection(placed);
    }
    // Whether or not the stair was kept, the tool returns to select and the panel is shown.
    HighlightTool(kToolSelect);
    ShowPropertyPanel();
  }
}

void DecorationTools::Click(TShiftState shift) {
  uTextureMode& mode = plan_.Model();
  const int kind = mode.GetSelectionKind();
  const float x = mouse_.x, y = mouse_.y;
  if (kind == kSelectTwoPointWindow) {
    // The first click fixes the start at the last end that MouseMove accepted on a wall; if none
    // was accepted, the start stays unset.
    if (!PointSet(windowStart_)) {
      windowStart_ = windowEnd_;
      windowEnd_ = {-1, -1};
    } else if (PointSet(windowEnd_)) {
      opening_.reset();
      // A second click with an accepted end places the window, and PlaceTwoPointWindow chains the
      // next start along the wall.
      PlaceTwoPointWindow();
    }
    return;
  }
  // With Shift, a press toggles the selection at the point in the current kind's set and carries
  // nothing.
  if (shift.Contains(ssShift)) {
    switch (kind) {
      case kSelectFurniture: mode.GetFurniture()->ToggleSelectAt(x, y); break;
      case kSelectRooms: mode.GetRooms()->ToggleAt(x, y); break;
      case kSelectWindows:
      case kSelectDoors:
        mode.GetOpenings()->ToggleSelectAt(x, y, kind == kSelectWindows);
        plan_.ShowOpeningSelection();
        break;
      default: break;
    }
    UpdateToolbarButtons();
    return;
  }
  plan_.DeselectAll();
  // A carried item is placed by Drop on release, so a press while carrying only deselects.
  if (IsCarrying()) return;
  uSetFurniture& furniture = *mode.GetFurniture();
  uSetObjInWall& openings = *mode.GetOpenings();
  uSetStair2D& stairs = *mode.GetStairs();
  // Hit order decides overlaps: furniture, then openings, then stairs, then perimeters; a press on
  // none of them selects a room.
  if (furniture.HitTest(x, y)) {
    SetSelectionKind(kSelectFurniture);
    furniture.SelectAt(x, y);
    // The item leaves the set and is carried. The grab offset keeps the point under the pointer
    // fixed while it moves, and origin_ keeps where it started for PlaceCarried.
    furniture_ = furniture.Take(furniture.GetHitIndex());
    furniture_->SetSelected(true);
    origin_ = {furniture_->GetX(), furniture_->GetY(), furniture_->GetAngle()};
    furnitureNew_ = false;
    grabX_ = furniture_->GetX() - x;
    grabY_ = furniture_->GetY() - y;
    if (OnFurnitureMoved) OnFurnitureMoved();
  } else if (openings.HitTest(x, y)) {
    const int hit = openings.GetHitIndex();
    SetSelectionKind(IsWindowKind(openings.GetItem(hit)->GetKind()) ? kSelectWindows : kSelectDoors);
    openings.SelectAt(x, y);
    opening_ = openings.Take(hit);
    opening_->SetSelected(true);
    grabX_ = opening_->GetX() - x;
    grabY_ = opening_->GetY() - y;
    // Unbound from its wall while it is carried; DropOpening binds it again.
    opening_->Unbind();
    plan_.ShowOpeningSelection();
  } else if (stairs.HitTest(x, y)) {
    SetSelectionKind(kSelectStairs);
    stairs.SelectAt(x, y);
    stair_ = stairs.Take(stairs.GetHitIndex());
    stair_->SetSelected(true);
    plan_.ShowStairSelection(stair_.get());
    lastStairPoint_ = {x, y};  // a stair moves by the pointer's travel from here
  } else if (mode.GetPerimeters() && mode.GetWalls() && mode.GetPerimeters()->HitTest(x, y, *mode.GetWalls())) {
    SetSelectionKind(kSelectPerimeters);
    mode.GetPerimeters()->SelectAt(x, y, *mode.GetWalls());
    if (OnPerimeterSelected) OnPerimeterSelected();
  } else {
    SetSelectionKind(kSelectRooms);
    SelectRoomAt(x, y);
  }
  UpdateToolbarButtons();
}

void DecorationTools::SelectRoomAt(float x, float y) {
  if (uSetRoom2D* rooms = plan_.Model().GetRooms()) rooms->SelectOnly(x, y);
  if (OnRoomSelected) OnRoomSelected();
}

void DecorationTools::DoubleClick() {
  // While something is carried, a double press does nothing, unless a lamp group is held.
  if (IsCarrying() && !group_) return;
  if (TextureLibraryShown && TextureLibraryShown()) return;
  ShowPropertyPanel();
}

void DecorationTools::DeselectAllLampsAndGroups() {
  DeselectAllLamps();
  DeselectAllGroups();
}

void DecorationTools::IlluminationClick(TShiftState shift) {
  // While a group is held, presses are ignored until Drop releases it.
  if (group_) return;
  const float x = mouse_.x, y = mouse_.y;
  if (!shift.Contains(ssShift)) {
    DeselectAllLampsAndGroups();
    // Groups take priority over single lamps at the same point; only a hit group becomes held.
    if (HitTestGroups(x, y)) {
      group_ = GetGroup(GetGroupHitIndex());
      group_->SetSelected(true);
      grabX_ = group_->GetX() - x;
      grabY_ = group_->GetY() - y;
    } else if (HitTestLamps(x, y)) {
      GetLight(GetLampHitIndex())->SetSelected(true);
    }
  } else if (HitTestGroups(x, y)) {
    UGroupLight2D* g = GetGroup(GetGroupHitIndex());
    g->SetSelected(!g->IsSelected());
  } else if (HitTestLamps(x, y)) {
    ULight2D* l = GetLight(GetLampHitIndex());
    l->SetSelected(!l->IsSelected());
  }
  if (OnLampsSelected) OnLampsSelected();
  UpdateToolbarButtons();
}

void DecorationTools::MouseMove(TObject*, TShiftState shift, int x, int y) {
  mouse_ = ScreenToPlan(x, y);
  pixelX_ = x - main_->WorkAreaView->Left();
  pixelY_ = y - main_->WorkAreaView->Top();
  uTextureMode& mode = plan_.Model();
  if (mode.GetSelectionKind() == kSelectTwoPointWindow) {
    // The end follows the pointer and is kept only near a wall, and only on the start's wall once
    // a start is set.
    windowEnd_ = mouse_;
    uSetWall2D* walls = mode.GetWalls();
    if (!walls) return;
    float t = 0;
    if (PointSet(windowStart_)) {
      float sx = windowStart_.x, sy = windowStart_.y;
      // The start's wall is looked up again on each move; t is not used here.
      windowWall_ = walls->FindWallAt(sx, sy, kWallTolerance, t);
    }
    const int nearest = walls->FindNearestWall(windowEnd_.x, windowEnd_.y, kWallTolerance, t);
    if (nearest < 0 || (PointSet(windowStart_) && nearest != windowWall_)) windowEnd_ = {-1, -1};
    Redraw();
    return;
  }
  if (panDrag_) {
    PanDrag(x, y);
    return;
  }
  if (zoomDrag_) {
    ZoomDrag(y);
    return;
  }
  if (rotatingFurniture_ || rotatingGroups_) {
    // Furniture turns with the pointer's travel over the plan, whatever the
    // zoom; a lamp group with its travel on the screen. The reference is the
    // pointer's pixel, read on the plan as it lies now: a zoom or scroll
    // during the drag moves the plan, not the pointer, and turns nothing.
    const float at = rotatingFurniture_ ? mouse_.x : static_cast<float>(x);
    // Converting the old pixel with the current y finds where the reference lies on the plan now.
    const float from = rotatingFurniture_ ? ScreenToPlan(static_cast<int>(rotateRefX_), y).x : rotateRefX_;
    const bool snap = shift.Contains(rotatingFurniture_ ? kSnapRotationKey : kSnapGroupRotationKey);
    const RotationTurn turn = TurnForDrag(from, at, snap, accumulator_);
    // The reference moves with each event, so every step measures only the latest travel.
    rotateRefX_ = static_cast<float>(x);
    accumulator_ = turn.accumulator;
    if (turn.apply != 0) {
      if (rotatingFurniture_) {
        mode.GetFurniture()->RotateSelected(turn.apply);
        // A carried item is outside the set, so RotateSelected does not reach it.
        if (furniture_ && furniture_->IsSelected()) furniture_->Rotate(turn.apply);
      } else {
        RotateSelectedGroups(turn.apply);
      }
    }
    Redraw();
    return;
  }
  if (stair_ && stair_->PointCount() > 0) {
    if (stair_->IsInConstruction()) {
      float px = mouse_.x, py = mouse_.y;
      // Preview only: a trial point is added so the steps can be shown, then removed. The last
      // fitting point is remembered for StairPress.
      if (stair_->CanAddPoint(px, py)) {
        lastStairPoint_ = {px, py};
        stair_->AddPoint(px, py);
        stair_->BuildStepLines();
        plan_.ShowStairSelection(stair_.get());
        stair_->RemoveLastPoint();
      }
    } else {
      // A placed stair being carried moves by the pointer's travel since the last event.
      stair_->MoveBy(lastStairPoint_.x, lastStairPoint_.y, mouse_.x, mouse_.y);
      stair_->BuildStepLines();
      lastStairPoint_ = mouse_;
    }
    Redraw();
    return;
  }
  if (group_ && mode.IsIlluminationMode()) group_->MoveTo(mouse_.x + grabX_, mouse_.y + grabY_);
  // Carried furniture and openings need only a redraw: Carried works out their place from mouse_
  // and the grab offset.
  if (IsCarrying()) Redraw();
}

void DecorationTools::PanDrag(int x, int y) {
  const float zoom = plan_.Model().GetZoom();
  PlanScroll& view = plan_.Scroll();
  // Offsets are in plan units: dragging 10 pixels right at zoom 2 adds 5. The y offset is
  // subtracted because the plan's y grows upward.
  view.offsetX += static_cast<float>(x - dragX_) / zoom;
  view.offsetY -= static_cast<float>(y - dragY_) / zoom;
  dragX_ = x;
  dragY_ = y;
  const float vw = static_cast<float>(main_->WorkAreaView->Width()), vh = static_cast<float>(main_->WorkAreaView->Height());
  const float spanX = view.planWidth - vw / zoom, spanY = view.planHeight - vh / zoom;
  // Offsets become slider fractions; a span of zero, where the plan fits the view, gives 0.
  float fx = spanX != 0 ? -view.offsetX / spanX : 0;
  float fy = spanY != 0 ? view.offsetY / spanY + 1 : 0;
  if (main_->HorizontalSlider) fx = main_->HorizontalSlider->SetPositionQuiet(fx);
  if (main_->VerticalSlider) fy = main_->VerticalSlider->SetPositionQuiet(fy);
  // The sliders may adjust the fractions; the clamp and the recomputed offsets keep the pan inside
  // the plan.
  fx = std::clamp(fx, 0.0f, 1.0f);
  fy = std::clamp(fy, 0.0f, 1.0f);
  view.offsetX = PlanScrollOffsetX(view.planWidth, vw, zoom, fx);
  view.offsetY = PlanScrollOffsetY(view.planHeight, vh, zoom, fy);
  Redraw();
}

void DecorationTools::ZoomDrag(int y) {
  uTextureMode& mode = plan_.Model();
  PlanScroll& view = plan_.Scroll();
  // Each pixel of upward drag adds 0.004: 100 pixels raise the zoom by 0.4, kept within 0.5 to 3.
  mode.SetZoom(std::clamp(mode.GetZoom() + static_cast<float>(dragY_ - y) * 0.004f, kMinZoom, kMaxZoom));
  dragY_ = y;
  const float vw = static_cast<float>(main_->WorkAreaView->Width()), vh = static_cast<float>(main_->WorkAreaView->Height());
  // Offsets are rebuilt from the slider fractions, or from the stored fractions when there are no
  // sliders, so the same part of the plan stays in view.
  const float fx = main_->HorizontalSlider ? main_->HorizontalSlider->GetPosition() : view.fractionX;
  const float fy = main_->VerticalSlider ? main_->VerticalSlider->GetPosition() : view.fractionY;
  view.offsetX = PlanScrollOffsetX(view.planWidth, vw, mode.GetZoom(), fx);
  view.offsetY = PlanScrollOffsetY(view.planHeight, vh, mode.GetZoom(), fy);
  Redraw();
}

void DecorationTools::MouseUp(TObject*, TMouseButton, TShiftState, int x, int y) {
  mouse_ = ScreenToPlan(x, y);
  leftHeld_ = false;
  // Ending a pan or zoom drag places nothing.
  if (panDrag_ || zoomDrag_) {
    panDrag_ = zoomDrag_ = false;
    return;
  }
  // A release near the plan's edge drops nothing: the item stays carried, and any rotation goes on
  // until a later release.
  if (!InsideDropMargin(mouse_.x, mouse_.y, plan_.Scroll().planWidth, plan_.Scroll().planHeight)) return;
  Drop();
  Redraw();
  rotatingFurniture_ = rotatingGroups_ = false;
}

void DecorationTools::Drop() {
  uTextureMode& mode = plan_.Model();
  if (group_) {
    // A group already lives in the model's lamp list; releasing it only stops it following the
    // pointer.
    group_ = nullptr;
    return;
  }
  if (furniture_) {
    // The frame has placed it where it may stand; the set takes it there.
    Carried();
    if (furnitureNew_) {
      furniture_->SetSelected(false);
      // A new item was carried selected; it goes into the set unselected.
      furnitureNew_ = false;
    }
    mode.GetFurniture()->Add(std::move(furniture_));
    if (OnFurnitureMoved) OnFurnitureMoved();
    UpdateToolbarButtons();
    return;
  }
  if (stair_ && !stair_->IsInConstruction()) {
    mode.GetStairs()->Add(std::move(stair_));
    return;
  }
  if (opening_ && mode.GetWalls()) {
    float px = mouse_.x + grabX_, py = mouse_.y + grabY_, t = 0;
    // Without a wall under the grab point the opening stays carried.
    if (mode.GetWalls()->FindWallAt(px, py, kWallTolerance, t) < 0) return;
    DropOpening();
    plan_.ShowOpeningSelection();
    // opening_ is still set after a refused placement or while door placing, so only a placement
    // that used it returns the tool to select.
    if (!opening_) HighlightTool(kToolSelect);
  }
}

void DecorationTools::DropOpening() {
  uTextureMode& mode = plan_.Model();
  uSetWall2D& walls = *mode.GetWalls();
  float px = mouse_.x + grabX_, py = mouse_.y + grabY_, t = 0;
  const int w = walls.FindWallAt(px, py, kWallTolerance, t);
  if (w < 0) return;
  const uWall2D& wall = walls.GetWall(w);
  // The set judges the opening where it would stand on that wall.
  opening_->Bind(px, py, t, w, wall.wallId, wall.GetAngleDegrees(), wall);
  if (!mode.GetOpenings()->CanPlace(*opening_, wall)) {
    opening_->Unbind();
    return;
  }
  if (placingDoors_) {
    // During door placing, a copy of the template goes into the wall and the template stays
    // carried for the next door.
    auto door = std::make_unique<uObjInWall>();
    door->SetKind(opening_->GetKind());
    door->SetHalfWidth(opening_->GetHalfWidth());
    door->SetHeight(opening_->GetHeight());
    door->SetRaising(opening_->GetRaising());
    door->SetLeafAngle(opening_->GetLeafAngle());
    door->SetStylePath(opening_->GetStylePath());
    door->SetSelected(false);
    mode.GetOpenings()->BindNew(std::move(door), px, py, t, w, wall);
    opening_->SetSelected(true);
    opening_->Unbind();
  } else {
    opening_->SetSelected(true);
    // The opening moves into the set, so opening_ is empty afterwards.
    mode.GetOpenings()->BindNew(std::move(opening_), px, py, t, w, wall);
  }
  grabX_ = grabY_ = 0;
}

PlanCarried DecorationTools::Carried() {
  PlanCarried carried;
  uTextureMode& mode = plan_.Model();
  if (furniture_) {
    // The set works out where the carried item may stand, from the pointer, the grab offset, its
    // starting place and whether it is new.
    mode.GetFurniture()->PlaceCarried(*furniture_, mode.GetWalls(), mouse_.x + grabX_, mouse_.y + grabY_, origin_,
                                      furnitureNew_);
    carried.furniture = furniture_.get();
  }
  // Off every wall the carried opening turns on its own, so that the user
  // sees it has no wall yet; on a wall it lies along it and the turning
  // goes on from there once it leaves.
  if (opening_) {
    float px = mouse_.x + grabX_, py = mouse_.y + grabY_, t = 0;
    uSetWall2D* walls = mode.GetWalls();
    const int w = walls ? walls->FindWallAt(px, py, kWallTolerance, t) : -1;
    if (w >= 0) {
      plan_.Spin(false);
      const uWall2D& wall = walls->GetWall(w);
      spinAngle_ = wall.GetAngleDegrees();
      opening_->Bind(px, py, t, w, wall.wallId, spinAngle_, wall);
      const bool fits = mode.GetOpenings()->CanPlace(*opening_, wall);
      // Green when the opening fits the wall under it, red when it does not.
      opening_->SetPlacingColour(fits ? 0.0f : 1.0f, fits ? 1.0f : 0.0f, 0);
      opening_->Unbind();
    } else {
      plan_.Spin(true);
      opening_->SetPosition(px, py);
      opening_->SetPlacingColour(1, 0, 0);
    }
    opening_->SetAngle(spinAngle_);
    carried.opening = opening_.get();
  } else {
    plan_.Spin(false);
  }
  if (stair_) carried.stair = stair_.get();
  if (mode.GetSelectionKind() == kSelectTwoPointWindow && PointSet(windowStart_) && PointSet(windowEnd_)) {
    carried.windowPoints = true;
    carried.windowStart = windowStart_;
    carried.windowEnd = windowEnd_;
    // Accepted means the window could be placed where the two points now are.
    carried.windowAccepted = CanPlaceWindow(windowStart_, windowEnd_, windowWall_);
  }
  return carried;
}

// --- two-point windows ---------------------------------------------------------

bool DecorationTools::CanPlaceWindow(PlanPoint start, PlanPoint end, int wall) const {
  const uSetWall2D* walls = plan_.Model().GetWalls();
  // Checks the wall index before using it, since windowWall_ is -1 while unset.
  if (!walls || wall < 0 || wall >= walls->GetWallCount()) return false;
  const uWall2D& w = walls->GetWall(wall);
  for (PlanPoint p : {start, end}) {
    float x = p.x, y = p.y, t = 0;
    if (!w.NearestPoint(x, y, 0, t)) return false;
    // t is the fraction along the wall: with length 400, t = 0.1 lies 40 from the start, and each
    // end must stay kOpeningEndMargin from both ends of the wall.
    const float along = t * w.length;
    if (along < kOpeningEndMargin || w.length - along < kOpeningEndMargin) return false;
  }
  return plan_.Model().GetOpenings()->NoOverlap(start, end);
}

void DecorationTools::PlaceTwoPointWindow() {
  uTextureMode& mode = plan_.Model();
  uSetWall2D* walls = mode.GetWalls();
  if (!walls || !CanPlaceWindow(windowStart_, windowEnd_, windowWall_)) return;
  // The window is bound at the midpoint of the two points, on the wall found there.
  float mx = (windowStart_.x + windowEnd_.x) / 2, my = (windowStart_.y + windowEnd_.y) / 2, t = 0;
  const int w = walls->FindWallAt(mx, my, kWallTolerance, t);
  if (w < 0) return;
  auto window = std::make_unique<uObjInWall>();
  window->SetKind(kWindowOneWing);
  const float dx = windowEnd_.x - windowStart_.x, dy = windowEnd_.y - windowStart_.y;
  // Half of the distance between the two points: points 120 apart give a half-width of 60.
  window->SetHalfWidth(std::sqrt(dx * dx + dy * dy) / 2);
  window->SetStylePath(plan_.ProgramFolderPath() + kNewWindowTexture);
  window->SetSelected(false);
  mode.GetOpenings()->BindNew(std::move(window), mx, my, t, w, walls->GetWall(w));
  windowStart_ = NextWindowStart(windowStart_, windowEnd_);
}

// --- keys ----------------------------------------------------------------------

void DecorationTools::KeyPress(TObject*, char& key) {
  if (key == '+') ZoomIn();
  else if (key == '-') ZoomOut();
  else if (key == '0') ZoomReset();
  // Redraws after every key, even one that is not used here.
  Redraw();
}

void DecorationTools::KeyDown(TObject*, WORD& key, TShiftState shift) {
  uTextureMode& mode = plan_.Model();
  const float zoom = mode.GetZoom();
  const bool ctrl = shift.Contains(ssCtrl), shifted = shift.Contains(ssShift);
  if (ctrl && (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN)) {
    // The slider step shrinks with the square of the zoom: at zoom 2 it is 0.025, or 0.125 with
    // Shift. Up and Left lower the fraction.
    const float step = 0.1f / (zoom * zoom) * (shifted ? 5.0f : 1.0f);
    const float sign = key == VK_LEFT || key == VK_UP ? -1.0f : 1.0f;
    uScrollBar* slider = key == VK_LEFT || key == VK_RIGHT ? main_->HorizontalSlider.get() : main_->VerticalSlider.get();
    if (slider) slider->SetPosition(slider->GetPosition() + sign * step);
  } else if (ctrl && key == 'C') {
    if (mode.GetSelectionKind() == kSelectFurniture) {
      if (const uFurniture* item = FurnitureToCopy(furniture_.get(), *mode.GetFurniture()); item && OnCopyFurniture)
        OnCopyFurniture(*item);
    } else if (mode.GetSelectionKind() == kSelectRooms && mode.GetRooms()) {
      const uSetRoom2D& rooms = *mode.GetRooms();
      const uRoom2D* only = nullptr;
      int count = 0;
      // Room copying requires exactly one selected room counted from index 1; two selected rooms
      // copy nothing.
      for (int r = 1; r < rooms.GetCount(); ++r)
        if (rooms.GetRoom(r)->IsSelected()) {
          only = rooms.GetRoom(r);
          ++count;
        }
      if (count == 1 && OnCopyRoom) OnCopyRoom(*only);
    }
  } else if (ctrl && key == 'V') {
    if (OnPaste) OnPaste();
  } else if (key == VK_RETURN) {
    DoubleClick();
  } else if (!ctrl && (key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN)) {
    // Nudges move only the selected furniture in the set: 3 plan units at zoom 1, 45 with Shift.
    // Up is positive because the plan's y grows upward.
    const float d = 3.0f / (zoom * zoom) * (shifted ? 15.0f : 1.0f);
    const float dx = key == VK_LEFT ? -d : key == VK_RIGHT ? d : 0;
    const float dy = key == VK_UP ? d : key == VK_DOWN ? -d : 0;
    mode.GetFurniture()->NudgeSelected(dx, dy);
  } else if (key == VK_DELETE) {
    // Delete acts through the toolbar action, as if the delete tool had been chosen.
    tool_ = kToolDelete;
    if (OnToolChanged) OnToolChanged(tool_);
    OnToolbarAction();
  } else {
    return;
  }
  // Handled keys are cleared so they go no further; other keys return above.
  key = 0;
  Redraw();
}

// --- zoom ----------------------------------------------------------------------

void DecorationTools::ReapplySliders() {
  // Sets each slider to its own position without the quiet call used elsewhere, so the slider's
  // normal setting runs again under the new zoom.
  if (main_->HorizontalSlider) main_->HorizontalSlider->SetPosition(main_->HorizontalSlider->GetPosition());
  if (main_->VerticalSlider) main_->VerticalSlider->SetPosition(main_->VerticalSlider->GetPosition());
  Redraw();
}

void DecorationTools::ZoomIn() {
  // x1.5, capped at the maximum: 2.5 becomes 3.
  plan_.Model().SetZoom(std::min(plan_.Model().GetZoom() * 1.5f, kMaxZoom));
  ReapplySliders();
}

void DecorationTools::ZoomOut() {
  // x2/3, floored at the minimum: 0.6 becomes 0.5.
  plan_.Model().SetZoom(std::max(plan_.Model().GetZoom() * (2.0f / 3.0f), kMinZoom));
  ReapplySliders();
}

void DecorationTools::ZoomReset() {
  // Nothing is reapplied when the zoom is already 1.
  if (plan_.Model().GetZoom() == 1.0f) return;
  plan_.Model().SetZoom(1.0f);
  ReapplySliders();
}

// --- timers --------------------------------------------------------------------

TForm* ToolWindowAt(TControl* plan, TPoint screen) {
  TWinControl* own = GetParentForm(plan);
  for (int i = 0; i < Screen->FormCount(); ++i) {
    TForm* form = Screen->Forms(i);
    // Skips the plan's own form and hidden forms; bounds are half-open, so the right and bottom
    // edges fall outside.
    if (!form || form == own || !form->Visible()) continue;
    if (screen.X >= form->Left() && screen.X < form->Left() + form->Width() && screen.Y >= form->Top() &&
        screen.Y < form->Top() + form->Height())
      return form;
  }
  return nullptr;
}

void DecorationTools::EdgeScrollTick() {
  const bool building = stair_ && stair_->IsInConstruction();
  // Edge scrolling runs only while something is carried or a stair is being built.
  if (!(opening_ || furniture_ || group_ || building)) return;
  const int w = main_->WorkAreaView->Width(), h = main_->WorkAreaView->Height();
  // The pointer where it is now, not where the view last heard of it: it
  // may have left over another window.
  const TPoint at = main_->WorkAreaView->ScreenToClient(Mouse->CursorPos());
  pixelX_ = at.X;
  pixelY_ = at.Y;
  if (pixelX_ < 0 || pixelY_ < 0 || pixelX_ >= w || pixelY_ >= h) return;
  // A tool window standing over the plan's edge (the furniture library,
  // while the user picks a thumbnail) holds the pointer, not the plan.
  if (ToolWindowAt(main_->WorkAreaView, Mouse->CursorPos())) return;
  // Within kEdgeScrollPixels of the left or top edge scrolls by -1, within it of the right or
  // bottom edge by +1.
  auto direction = [](int p, int size) { return p < kEdgeScrollPixels ? -1 : p >= size - kEdgeScrollPixels ? 1 : 0; };
  bool moved = false;
  const float zoom = plan_.Model().GetZoom();
  auto scroll = [&](uScrollBar* slider, int dir, bool horizontal) {
    if (!slider || dir == 0) return;
    const float f = slider->GetPosition();
    if ((dir > 0 && f >= 1) || (dir < 0 && f <= 0)) return;
    // Each tick moves the slider's fraction by 0.1 within 0 to 1, and an end already reached is
    // skipped.
    const float next = slider->SetPositionQuiet(std::clamp(f + 2.0f * static_cast<float>(dir) * 0.05f, 0.0f, 1.0f));
    if (horizontal)
      plan_.Scroll().offsetX = PlanScrollOffsetX(plan_.Scroll().planWidth, static_cast<float>(w), zoom, next);
    else
      plan_.Scroll().offsetY = PlanScrollOffsetY(plan_.Scroll().planHeight, static_cast<float>(h), zoom, next);
    moved = true;
  };
  scroll(main_->HorizontalSlider.get(), direction(pixelX_, w), true);
  scroll(main_->VerticalSlider.get(), direction(pixelY_, h), false);
  if (moved) Redraw();
}

void DecorationTools::SpinTick() {
  spinAngle_ += 3;
  // 3 degrees per tick, wrapping past 360: 359 goes to 362 and then to 2.
  if (spinAngle_ > 360) spinAngle_ -= 360;
  Redraw();
}

// --- toolbar -------------------------------------------------------------------

void DecorationTools::HighlightTool(int tool) {
  // Only marks the tool; SetTool also discards what is carried first.
  tool_ = tool;
  if (OnToolChanged) OnToolChanged(tool);
  UpdateCursor();
}

void DecorationTools::DiscardPending() {
  // Choosing a tool puts down nothing: what the pointer held is gone.
  opening_.reset();
  placingDoors_ = false;
  furniture_.reset();
  furnitureNew_ = false;
  // A held lamp group, drags and rotation are left as they are; ReleaseCarried clears those too.
  plan_.StairGoes(stair_.get());
  stair_.reset();
}

void DecorationTools::SetTool(int tool) {
  DiscardPending();
  HighlightTool(tool);
}

void DecorationTools::ConnectToolbar(TfrmToolbarTexture& bar) {
  DecorationToolbarActions& a = bar.Actions;
  // The toolbar has already dropped what was carried when it reports the tool.
  a.OnToolbarAction = [this](int tool) {
    // Sets the tool without DiscardPending, since the toolbar has already discarded.
    tool_ = tool;
    UpdateCursor();
    OnToolbarAction();
  };
  a.DiscardPending = [this] { DiscardPending(); };
  a.OnWindowsButton = [this] { OnWindowsButton(); };
  a.OnDoorsButton = [this] { OnDoorsButton(); };
  a.OnFurnituresButton = [this] { OnFurnituresButton(); };
  a.OnStairsButton = [this] { OnStairsButton(); };
  a.ZoomIn = [this] { ZoomIn(); };
  a.ZoomOut = [this] { ZoomOut(); };
  a.ZoomReset = [this] { ZoomReset(); };
  a.SetIlluminationMode = [this](bool on) { SetIlluminationMode(on); };
  a.SetShowIllumination = [this](bool on) { plan_.SetShowIllumination(on); };
  a.SetShowWallLengths = [this](bool on) { plan_.SetShowWallLengths(on); };
  TfrmToolbarTexture* b = &bar;
  OnToolChanged = [b](int tool) { b->HighlightTool(tool); };
  OnSelectionKind = [b](int kind) {
    // Windows is shown selected only in two-point window mode, and Select otherwise.
    b->BtnWindows->SetState(kind == kSelectTwoPointWindow ? BSSelected : BSNormal);
    b->BtnSelect->SetState(kind == kSelectTwoPointWindow ? BSNormal : BSSelected);
  };
  OnIlluminationMode = [b](bool on) {
    for (TImageButtonRyn* add : {b->BtnWindows, b->BtnDoors, b->BtnFurnitures, b->BtnStairs})
      add->SetState(on ? BSDisabled : BSNormal);
  };
  OnToolbarStates = [b](const ToolbarStates& s) {
    b->BtnRotate->SetState(s.rotate);
    b->BtnDelete->SetState(s.remove);
    // Both flip buttons share the mirror state.
    b->BtnFlipH->SetState(s.mirror);
    b->BtnFlipV->SetState(s.mirror);
  };
}

void DecorationTools::ShowPropertyPanel() { plan_.ShowPropertyPanel(); }

void DecorationTools::SetSelectionKind(int kind) {
  // Door placing ends even when the kind does not change.
  placingDoors_ = false;
  if (kind == plan_.Model().GetSelectionKind()) return;
  plan_.SetSelectionKind(kind);
  UpdateToolbarButtons();
  UpdateCursor();
}

void DecorationTools::ResetSelection() {
  // Also deletes a lamp group still held from the model.
  ReleaseCarried();
  plan_.DeselectAll();
  DeselectAllLampsAndGroups();
  windowStart_ = windowEnd_ = {-1, -1};
  windowWall_ = -1;
  // Rooms are what the mode works on until the user picks something else.
  SetSelectionKind(kSelectRooms);
  UpdateToolbarButtons();
}

void DecorationTools::UpdateToolbarButtons() {
  const uTextureMode& mode = plan_.Model();
  SelectionFacts s;
  // Carried items are outside the sets, so they are counted separately. A door template being
  // placed does not count as a selected opening.
  s.furniture = mode.GetFurniture()->AnySelected() || (furniture_ && furniture_->IsSelected());
  s.opening = mode.GetOpenings()->AnySelected() || (opening_ && opening_->IsSelected() && !placingDoors_);
  s.stair = mode.GetStairs()->AnySelected() || (stair_ && stair_->IsSelected());
  s.lampGroup = AnyGroupSelected();
  s.lamp = AnyLampSelected();
  if (const auto states = ToolbarStatesFor(mode.GetSelectionKind(), s); states && OnToolbarStates)
    OnToolbarStates(*states);
}

void DecorationTools::OnWindowsButton() {
  // The carried item, if any, is kept; only the window points are reset.
  windowStart_ = windowEnd_ = {-1, -1};
  windowWall_ = -1;
  HighlightTool(kToolAddWindow);
  SetSelectionKind(kSelectTwoPointWindow);
}

void DecorationTools::OnDoorsButton() {
  SetTool(kToolAddDoor);
  plan_.DeselectAll();
  auto door = std::make_unique<uObjInWall>();
  door->SetSelected(true);
  door->SetKind(kDoorOneWing);
  door->SetHeight(195);
  door->SetRaising(0);
  door->SetStylePath(plan_.ProgramFolderPath() + kNewDoorTexture);
  // Must come before placingDoors_ is set, because SetSelectionKind clears it.
  SetSelectionKind(kSelectDoors);
  // The template door follows the pointer with no grab offset until DropOpening places copies of
  // it.
  opening_ = std::move(door);
  grabX_ = grabY_ = 0;
  placingDoors_ = true;
  plan_.ShowOpeningSelection();
}

void DecorationTools::OnStairsButton() {
  plan_.DeselectAll();
  SetTool(kToolAddStair);
  SetSelectionKind(kSelectStairs);
  // A new stair has no points, so MouseMove previews nothing until the first press adds one.
  stair_ = std::make_unique<uStair2D>();
  stair_->SetTexturePath(plan_.ProgramFolderPath() + kNewStairTexture);
  stair_->SetInConstruction(true);
  // Start of the stair's travel reference.
  lastStairPoint_ = mouse_;
}

void DecorationTools::OnFurnituresButton() {
  SetTool(kToolAddFurniture);
  plan_.DeselectAll();
  SetSelectionKind(kSelectFurniture);
  ShowPropertyPanel();
}

void DecorationTools::OnToolbarAction() {
  uTextureMode& mode = plan_.Model();
  const int kind = mode.GetSelectionKind();
  switch (kind) {
    case kSelectFurniture:
      // Rotate only arms rotation; the actual turning happens in MouseMove.
      if (tool_ == kToolDelete) mode.GetFurniture()->DeleteSelected();
      else if (tool_ == kToolRotate) HighlightTool(kToolRotate);
      else if (tool_ == kToolMirrorH) mode.GetFurniture()->MirrorSelectedX();
      else if (tool_ == kToolMirrorV) mode.GetFurniture()->MirrorSelectedY();
      break;
    case kSelectRooms:
      if (uSetRoom2D* rooms = mode.GetRooms()) {
        if (tool_ == kToolRotate) rooms->RotateFloorTextureSelected();
        else if (tool_ == kToolMirrorH) rooms->ToggleMirrorUSelected();
        else if (tool_ == kToolMirrorV) rooms->ToggleMirrorVSelected();
      }
      // Any room action is done at once, so the tool returns to select.
      SetTool(kToolSelect);
      break;
    case kSelectWindows:
    case kSelectDoors:
      if (tool_ == kToolDelete) {
        mode.GetOpenings()->DeleteSelected();
      } else if (tool_ == kToolMirrorH || tool_ == kToolMirrorV) {
        mode.GetOpenings()->FlipSelected(tool_ == kToolMirrorH, tool_ == kToolMirrorV);
        plan_.ShowOpeningSelection();
      }
      break;
    case kSelectStairs:
      if (tool_ == kToolDelete) {
        uSetStair2D& stairs = *mode.GetStairs();
        for (int i = 0; i < stairs.GetCount(); ++i)
          if (stairs.GetItem(i)->IsSelected()) plan_.StairGoes(stairs.GetItem(i));
        stairs.DeleteSelected();
      }
      break;
    case kSelectLights:
      if (tool_ == kToolDelete) {
        // A held group that is selected is let go before deletion, since it is about to be
        // deleted.
        if (group_ && group_->IsSelected()) group_ = nullptr;
        DeleteSelectedGroups();
        DeleteSelectedBulbs();
        // A held group whose last bulb went is gone with it.
        if (group_) {
          bool kept = false;
          // Checks whether the held group survived deleting bulbs, using its address.
          for (int i = 0; i < GetGroupCount(); ++i) kept = kept || GetGroup(i) == group_;
          if (!kept) group_ = nullptr;
        }
      } else if (tool_ == kToolRotate) {
        HighlightTool(kToolRotate);
      }
      break;
    case kSelectTwoPointWindow:
      if (tool_ == kToolSelect) {
        HighlightTool(kToolSelect);
        ResetSelection();
      }
      break;
    default: break;
  }
  UpdateToolbarButtons();
  Redraw();
}

void DecorationTools::SetIlluminationMode(bool on) {
  ResetSelection();
  if (on) {
    ShowPropertyPanel();
    SetSelectionKind(kSelectLights);
  }
  // After the kind: choosing a kind puts "Add window" back to usable.
  if (OnIlluminationMode) OnIlluminationMode(on);
  Redraw();
}

// --- library and panel requests --------------------------------------------------

void DecorationTools::AddLibraryFurniture(const std::string& folder) {
  CurrentGL gl(main_->WorkAreaView);
  uTextureMode& mode = plan_.Model();
  uSetFurniture& set = *mode.GetFurniture();
  const std::string program = plan_.ProgramFolderPath();
  // With furniture selected, the library row replaces that of every selected item; otherwise a new
  // item is carried.
  if (set.AnySelected()) {
    set.SetLibraryRowSelected(
        [&] { return std::make_unique<uFurniLibRow>(mode.GetFurnitureTextures(), folder, program); });
  } else {
    auto item = std::make_unique<uFurniture>();
    item->SetLibraryRow(std::make_unique<uFurniLibRow>(mode.GetFurnitureTextures(), folder, program));
    CarryNewFurniture(std::move(item));
  }
  Redraw();
}

// A new item follows the pointer, selected, and is placed by the next click.
void DecorationTools::CarryNewFurniture(std::unique_ptr<uFurniture> item) {
  plan_.DeselectAll();
  // Anything carried before is discarded.
  furniture_.reset();
  item->SetPosition(mouse_.x, mouse_.y);
  item->SetSelected(true);
  // A new item's origin is where it appears under the pointer.
  origin_ = {item->GetX(), item->GetY(), item->GetAngle()};
  furnitureNew_ = true;
  grabX_ = grabY_ = 0;
  furniture_ = std::move(item);
  SetSelectionKind(kSelectFurniture);
}

void DecorationTools::Paste(UDecorationClipboard& clipboard) {
  CurrentGL gl(main_->WorkAreaView);
  uTextureMode& mode = plan_.Model();
  if (clipboard.GetContent() == UDecorationClipboard::kFurnitureItem) {
    auto item = std::make_unique<uFurniture>();
    // If pasting fails, the item is dropped and nothing is carried.
    if (!clipboard.PasteFurniture(*item, mode.GetFurnitureTextures(), plan_.ProgramFolderPath())) return;
    CarryNewFurniture(std::move(item));
  } else if (clipboard.GetContent() == UDecorationClipboard::kRoomAppearance && mode.GetRooms()) {
    clipboard.PasteRoom(*mode.GetRooms());
  }
}

void DecorationTools::SetFloorTexturePath(const std::string& path) {
  {
    // Scoped so the context is released before Redraw runs.
    CurrentGL gl(main_->WorkAreaView);
    if (uSetRoom2D* rooms = plan_.Model().GetRooms()) rooms->SetFloorTextureSelected(path);
  }
  Redraw();
}

void DecorationTools::SetWallTexturePath(const std::string& path) {
  CurrentGL gl(main_->WorkAreaView);
  if (uSetRoom2D* rooms = plan_.Model().GetRooms()) rooms->SetWallTextureSelected(path);
}

void DecorationTools::SetOuterTexturePath(const std::string& path) {
  CurrentGL gl(main_->WorkAreaView);
  uTextureMode& mode = plan_.Model();
  mode.SetOutlineTextureOfSelectedRooms(path);
  if (uSetPerimeter2D* perimeters = mode.GetPerimeters())
    for (int i = 0; i < perimeters->GetCount(); ++i)
      if (perimeters->GetItem(i)->IsSelected()) perimeters->GetItem(i)->SetTexture(path);
}

void DecorationTools::ScaleFloorTextures(float factor) {
  if (uSetRoom2D* rooms = plan_.Model().GetRooms()) rooms->ScaleFloorTextureSelected(factor);
  Redraw();
}

void DecorationTools::MoveFloorTextures(float a, float b) {
  // Passes b first and a negated: a = 2, b = 3 gives an offset of (3, -2).
  if (uSetRoom2D* rooms = plan_.Model().GetRooms()) rooms->OffsetFloorTextureSelected(b, -a);
  Redraw();
}

void DecorationTools::SetWallTextureScale(float scale) {
  if (uSetRoom2D* rooms = plan_.Model().GetRooms()) rooms->SetWallTextureScaleSelected(scale);
}

void DecorationTools::UpdateCursor() {
  TCursor cursor = crDefault;
  switch (tool_) {
    case kToolAddWindow:
    case kToolAddDoor:
    case kToolAddFurniture:
    case kToolAddStair: cursor = crCross; break;
    case kToolRotate: {
      const int kind = plan_.Model().GetSelectionKind();
      // Rotation shows the placing cursor only for the kinds that rotate by dragging.
      if (kind == kSelectFurniture || kind == kSelectLights) cursor = kPlacingCursor;
      break;
    }
    default: break;
  }
  main_->WorkAreaView->SetCursor(cursor);
}

void DecorationTools::NewLampGroup() {
  DeselectAllLampsAndGroups();
  // A group still held is deleted from the model before the new one is made.
  if (group_) {
    group_->SetSelected(true);
    DeleteSelectedGroups();
    group_ = nullptr;
  }
  // The bulbs' light maps and the icon come from the program folder; the
  // icon is loaded with the first lamp the user adds.
  CurrentGL gl(main_->WorkAreaView);
  const std::string program = plan_.ProgramFolderPath();
  UGroupLight2D::SetProgramFolder(program);
  if (!GetLampIcon()) LoadLampIcon(program);
  UGroupLight2D& g = AddGroup();
  // The new group has one bulb, is placed at the pointer and is held until the next release.
  g.SetBulbCount(1);
  g.MoveTo(mouse_.x, mouse_.y);
  g.SetSelected(true);
  group_ = &g;
  grabX_ = grabY_ = 0;
  UpdateToolbarButtons();
}

void DecorationTools::ReleaseCarried() {
  furniture_.reset();
  furnitureNew_ = false;
  opening_.reset();
  placingDoors_ = false;
  plan_.StairGoes(stair_.get());
  stair_.reset();
  // A group still held is deleted from the model, not left where it is; Drop, by contrast, keeps
  // it.
  if (group_) {
    DeselectAllGroups();
    group_->SetSelected(true);
    DeleteSelectedGroups();
    group_ = nullptr;
  }
  rotatingFurniture_ = rotatingGroups_ = false;
  panDrag_ = zoomDrag_ = false;
}

}  // namespace ryn::roomsmith
