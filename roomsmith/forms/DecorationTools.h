// Decoration mode's hands: what the mouse, the keys and the edge-scroll and
// spin timers do to the plan while the mode is current, and what the tool
// buttons start. The objects under the pointer are lifted out of their sets
// while carried and handed back on a drop, so the sets never hold an object
// the user has not placed yet.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "controls/ImageButtonRyn.h"
#include "decoration/DecorationClipboard.h"
#include "decoration/Furniture.h"
#include "decoration/LampGroups.h"
#include "decoration/ObjInWall.h"
#include "decoration/PlanDrawing.h"
#include "decoration/Stairs2D.h"
#include "forms/EditedDecoration.h"
#include "vcl/Controls.h"
#include "vcl/Forms.h"

class TfrmMain;
class TfrmToolbarTexture;

namespace ryn::roomsmith {

// The toolbar's tool buttons by their index.
enum DecorationTool : int {
  kToolNone = -1,
  kToolSelect = 0,
  kToolDelete = 1,
  kToolAddWindow = 2,
  kToolAddDoor = 3,
  kToolAddFurniture = 4,
  kToolRotate = 5,
  kToolMirrorH = 6,
  kToolMirrorV = 7,
  kToolAddStair = 8,
};

inline constexpr std::uint32_t kDoublePressMs = 200;
// A drop needs the pointer this far inside the plan canvas, plan units.
inline constexpr float kDropMargin = 5.0f;
// Windows laid between two points follow each other with this gap.
inline constexpr float kWindowGap = 1.05f;
inline constexpr float kWallTolerance = 10.24f;
inline constexpr int kEdgeScrollPixels = 50;
// The held modifier that turns a rotation drag into 30-degree steps: Alt
// for furniture, Shift for lamp groups.
inline constexpr TShiftStateItem kSnapRotationKey = ssAlt;
inline constexpr TShiftStateItem kSnapGroupRotationKey = ssShift;

// Whether a press at `now` follows the one at `previous` closely enough to
// be a double press, on a 32-bit millisecond counter that may have wrapped.
bool IsDoublePress(std::uint32_t previous, std::uint32_t now);
// Whether a release at (x, y) may drop what is carried.
bool InsideDropMargin(float x, float y, float planWidth, float planHeight);
// Where the next window between two points starts after one from start to end.
PlanPoint NextWindowStart(PlanPoint start, PlanPoint end);

// One pointer step of a rotation drag, 1.8 degrees per unit the pointer
// travels to the right (plan units for furniture, pixels for lamp groups):
// the turn to apply now and what is left over for later steps.
struct RotationTurn {
  float apply = 0;
  float accumulator = 0;
};
RotationTurn TurnForDrag(float referenceX, float mouseX, bool snap, float accumulator);

// What is selected, as far as the toolbar cares.
struct SelectionFacts {
  bool furniture = false, opening = false, stair = false, lampGroup = false, lamp = false;
};
struct ToolbarStates {
  TButtonStateRyn rotate = BSNormal, remove = BSNormal, mirror = BSNormal;
  friend bool operator==(const ToolbarStates&, const ToolbarStates&) = default;
};
// The rotate, delete and mirror buttons for a selection kind; none for the
// kinds that leave the buttons alone.
std::optional<ToolbarStates> ToolbarStatesFor(int kind, const SelectionFacts& selected);

// The furniture item Ctrl+C copies: the carried one, else the only selected
// one; null when none or several are selected.
const uFurniture* FurnitureToCopy(const uFurniture* carried, const uSetFurniture& set);

// The visible window other than the plan's own that holds the screen point
// (a tool window over the plan), or null.
TForm* ToolWindowAt(TControl* plan, TPoint screen);

class DecorationTools {
 public:
  DecorationTools(DecorationWorkArea& plan, TfrmMain* main);
  ~DecorationTools();
  DecorationTools(const DecorationTools&) = delete;
  DecorationTools& operator=(const DecorationTools&) = delete;

  // When the press being handled happened, in milliseconds: the window
  // system's time of the event, so that a double press is two presses of
  // the user's within 200 ms, however late the program gets to them.
  // Tests set their own.
  std::function<std::uint32_t()> Clock;
  // Where the toolbar learns its button states and its chosen tool (the
  // toolbar sets these), and where copying and pasting go (the mode's
  // clipboard, unless a test listens instead).
  std::function<void(const ToolbarStates&)> OnToolbarStates;
  std::function<void(int tool)> OnToolChanged;
  // What the user works on now: "Add window" shows while windows go between
  // two points, "Select" otherwise.
  std::function<void(int selectionKind)> OnSelectionKind;
  std::function<void(const uFurniture&)> OnCopyFurniture;
  std::function<void(const uRoom2D&)> OnCopyRoom;
  std::function<void()> OnPaste;
  // The windows around the plan follow the tools: the room panel shows the
  // room a click selected, the wall panel the perimeter, the lights panel
  // the lamps; the furniture library forgets its pick when an item is
  // picked up or put down; the toolbar's adding buttons rest while
  // illumination mode lasts. The program's wiring sets these.
  std::function<void()> OnRoomSelected;
  std::function<void()> OnPerimeterSelected;
  std::function<void()> OnLampsSelected;
  std::function<void()> OnFurnitureMoved;
  std::function<void(bool on)> OnIlluminationMode;
  // Whether the texture library stands open: a double press leaves it be.
  std::function<bool()> TextureLibraryShown;

  // The work area's events.
  void MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void MouseMove(TObject* sender, TShiftState shift, int x, int y);
  void MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void KeyDown(TObject* sender, WORD& key, TShiftState shift);
  void KeyPress(TObject* sender, char& key);
  void EdgeScrollTick();
  void SpinTick();

  // Toolbar buttons and requests of the panels and browsers.
  int CurrentTool() const { return tool_; }
  void SetTool(int tool);
  void OnWindowsButton();
  void OnDoorsButton();
  void OnStairsButton();
  void OnFurnituresButton();
  void OnToolbarAction();
  void ZoomIn();
  void ZoomOut();
  void ZoomReset();
  void SetIlluminationMode(bool on);
  void SetSelectionKind(int kind);
  void ResetSelection();
  void UpdateToolbarButtons();
  void AddLibraryFurniture(const std::string& folder);
  // Ctrl+V: a copied furniture item comes on the pointer, a copied room
  // appearance goes onto every selected room.
  void Paste(UDecorationClipboard& clipboard);
  void SetFloorTexturePath(const std::string& path);
  void SetWallTexturePath(const std::string& path);
  void SetOuterTexturePath(const std::string& path);
  // The texture panel's zoom buttons (0.8 in, 1.25 out) and move pad.
  void ScaleFloorTextures(float factor);
  void MoveFloorTextures(float a, float b);
  void SetWallTextureScale(float scale);
  void UpdateCursor();
  void NewLampGroup();
  // Destroys whatever the pointer holds.
  void ReleaseCarried();
  // A tool was chosen on the toolbar: the opening, furniture item and stair
  // on the pointer go.
  void DiscardPending();
  // The toolbar drives these tools and shows their tool and button states.
  void ConnectToolbar(TfrmToolbarTexture& toolbar);

  // What the frame draws over the plan; places a carried item first.
  PlanCarried Carried();
  bool IsCarrying() const { return furniture_ || opening_ || stair_ || group_; }
  const uFurniture* CarriedFurniture() const { return furniture_.get(); }
  const uObjInWall* CarriedOpening() const { return opening_.get(); }
  const uStair2D* CarriedStair() const { return stair_.get(); }
  const UGroupLight2D* CarriedGroup() const { return group_; }
  bool PlacingDoors() const { return placingDoors_; }
  PlanPoint WindowStart() const { return windowStart_; }
  float OpeningAngle() const { return spinAngle_; }
  PlanPoint ScreenToPlan(int x, int y) const;

 private:
  void CarryNewFurniture(std::unique_ptr<uFurniture> item);
  void Click(TShiftState shift);
  void DoubleClick();
  void IlluminationClick(TShiftState shift);
  void StairPress(TMouseButton button);
  void Drop();
  void DropOpening();
  void SelectRoomAt(float x, float y);
  void PanDrag(int x, int y);
  void ZoomDrag(int y);
  void ReapplySliders();
  void Redraw();
  void DeselectAllLampsAndGroups();
  bool CanPlaceWindow(PlanPoint start, PlanPoint end, int wall) const;
  void PlaceTwoPointWindow();
  void HighlightTool(int tool);
  void ShowPropertyPanel();

  DecorationWorkArea& plan_;
  TfrmMain* main_;
  int tool_ = kToolSelect;

  std::unique_ptr<uFurniture> furniture_;
  FurnitureOrigin origin_;
  bool furnitureNew_ = false;
  std::unique_ptr<uObjInWall> opening_;
  bool placingDoors_ = false;
  std::unique_ptr<uStair2D> stair_;
  UGroupLight2D* group_ = nullptr;  // the module's lamp group list owns it
  float grabX_ = 0, grabY_ = 0;
  // The last point the stair preview accepted (the fallback of a press where
  // the stair cannot go), or, while a placed stair is dragged, the pointer's
  // last place.
  PlanPoint lastStairPoint_{};

  PlanPoint mouse_;
  int pixelX_ = -1, pixelY_ = -1;
  bool leftHeld_ = false;
  // None before the first press: it has nothing to follow.
  std::optional<std::uint32_t> lastPress_;
  bool doublePress_ = false;
  bool panDrag_ = false, zoomDrag_ = false;
  int dragX_ = 0, dragY_ = 0;
  bool rotatingFurniture_ = false, rotatingGroups_ = false;
  float rotateRefX_ = 0;  // work-area pixel x of the pointer at the last step
  float accumulator_ = 0;

  PlanPoint windowStart_{-1, -1}, windowEnd_{-1, -1};
  int windowWall_ = -1;
  float spinAngle_ = 0;
};

}  // namespace ryn::roomsmith
