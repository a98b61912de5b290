// Decoration mode as the main window's mode switch drives it: the owner of
// the decoration model on the work area. Entering the mode rebuilds rooms
// and walls from the sketch (keeping what can be carried over, binding the
// doors and windows to the new walls) and draws the plan in the work area's
// OpenGL view; leaving it gives the work area back as it was. It also
// decides which property panel belongs to what the user works on.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "decoration/DecorationClipboard.h"
#include "decoration/ObjInWall.h"
#include "decoration/PlanDrawing.h"
#include "decoration/Stairs2D.h"
#include "decoration/TextureMode.h"
#include "forms/ModeControllers.h"
#include "vcl/ExtCtrls.h"

class TForm;
class TfrmMain;
class TfrmProperties;
class TDecorationPanel;
class TfrmToolbarTexture;
class TfrmPropertiesWinDoor;
class TfrmPropertiesStair;

namespace ryn::roomsmith {

class DecorationTools;

// The plan's scroll offsets (plan units) from the sliders' fractions: the
// plan canvas in plan units, the view in pixels.
float PlanScrollOffsetX(float planWidth, float viewWidth, float zoom, float fraction);
float PlanScrollOffsetY(float planHeight, float viewHeight, float zoom, float fraction);

// Texture paths, under the program folder, of what the mode makes itself.
inline constexpr const char* kNewStairTexture = "data/Floors/Textures/Marble-Granite/Marble04.jpg";
inline constexpr const char* kNewDoorTexture = "data/Doors/Textures/Inner/Inner01A.jpg";
inline constexpr const char* kNewWindowTexture = "data/Windows/Textures/All/Window01A.jpg";

// A window standing as the property panel of a selection kind. The
// decoration panels collapse to their header, the furniture library in its
// own way; the mode hands the state on from one panel to the next.
struct PropertyPanel {
  TForm* form = nullptr;
  std::function<bool()> collapsed;
  std::function<void()> collapse, uncollapse;
};
PropertyPanel PanelOf(TDecorationPanel* panel);

class DecorationModeController : public DecorationController {
 public:
  // The panels are made on the main window, like the sketch toolbar; the
  // preferences (unit, wall height and colour, shadows) may be absent, and
  // their defaults hold then.
  DecorationModeController(TfrmMain* main, TfrmProperties* preferences);
  ~DecorationModeController() override;
  DecorationModeController(const DecorationModeController&) = delete;
  DecorationModeController& operator=(const DecorationModeController&) = delete;

  void Activate(SketchController* sketch) override;
  void Deactivate() override;
  void Clear() override;
  void ScrollHorizontal(float fraction) override;
  void ScrollVertical(float fraction) override;
  void ShowPropertyPanel() override;
  void HidePropertyPanel() override;
  void HideToolWindows() override;
  void ShowToolbar() override;
  std::vector<PointF> ContentPoints() const override { return mode_.ContentCorners(); }
  void OffsetContent(int dx, int dy, float drawingScale, float oldCanvasHeight, float newCanvasHeight) override;
  void ScaleContent(float factor) override { mode_.ScaleContent(factor); }
  bool DocumentBlock(DecorationBlock& block) override;
  bool TakeDocumentBlock(const DecorationBlock& block, const uSetObj& sketch) override;
  void DocumentWritten(const uSetObj& sketch) override;

  // Rooms and walls again from the sketch, doors and windows bound to the
  // new walls; the 3D view and the image export call it before they read
  // the model.
  void BuildFromSketch(SketchController* sketch);
  // The whole plan again in the work area.
  void Redraw();
  // The unit, the shadows or the wall colour changed: the panels show the
  // new unit and the plan is drawn again.
  void PreferencesChanged();
  // What the work area's view shows now.
  PlanView CurrentView() const;

  // What the user works on, and the property panel that belongs to it.
  int GetSelectionKind() const { return mode_.GetSelectionKind(); }
  void SetSelectionKind(int kind);
  void SwitchPropertyPanel();
  void DeselectAll();
  TDecorationPanel* CurrentPanel() const;
  TDecorationPanel* PanelFor(int kind) const;
  TForm* CurrentPanelForm() const { return current_ ? current_->form : nullptr; }
  // The program's windows around the plan, made once at start-up: the
  // property panel of a kind (rooms, perimeters, lights; the furniture
  // library for furniture), the toolbar and the texture library. The mode
  // goes on without those it is not given.
  void SetPropertyPanel(int kind, PropertyPanel panel);
  void SetToolbar(TfrmToolbarTexture* toolbar) { toolbar_ = toolbar; }
  TfrmToolbarTexture* Toolbar() const { return toolbar_; }
  void SetTextureLibrary(TForm* library) { textureLibrary_ = library; }
  TForm* TextureLibrary() const { return textureLibrary_; }
  // After the room panel hid or showed walls or changed their height: the
  // walls again from the sketch, and the plan.
  void RebuildWalls();
  // Shows the door and window panel or the stair panel on the selection.
  void ShowOpeningSelection();
  void ShowStairSelection(uStair2D* stair = nullptr);
  // Whether the stair is still in the plan or on the pointer: the stair
  // panel edits nothing else, however its stair went.
  bool HoldsStair(const uStair2D* stair) const;
  // A texture picked in the library for the selected stairs.
  void SetStairTexturePath(const std::string& path);
  void SetShowIllumination(bool on);
  void SetShowWallLengths(bool on);
  bool ShowWallLengths() const { return showWallLengths_; }

  bool IsActive() const { return active_; }
  uTextureMode& Model() { return mode_; }
  const uTextureMode& Model() const { return mode_; }
  // The model's sets; a new document replaces them.
  uSetObjInWall& Openings() { return *mode_.GetOpenings(); }
  uSetStair2D& Stairs() { return *mode_.GetStairs(); }
  TfrmPropertiesWinDoor* WinDoorPanel() const { return winDoorPanel_; }
  TfrmPropertiesStair* StairPanel() const { return stairPanel_; }
  // The unit the panels show (units per centimetre) and its name.
  double UnitFactor() const;
  String UnitName() const;
  String ProgramFolderPath() const;
  // A texture of the room cache as a panel's preview picture; null when
  // the picture cannot be had.
  std::unique_ptr<TBitmap> Thumbnail(const std::string& path, int width, int height);

  float ScrollFractionX() const { return fractionX_; }
  float ScrollFractionY() const { return fractionY_; }
  float OffsetX() const { return offsetX_; }
  float OffsetY() const { return offsetY_; }
  float PlanCanvasWidth() const { return planWidth_; }
  float PlanCanvasHeight() const { return planHeight_; }

  // The mouse, keys and tools of the mode.
  DecorationTools& Tools() { return *tools_; }
  // What Ctrl+C copied; it lives as long as the program, across documents.
  UDecorationClipboard& Clipboard() { return clipboard_; }

  TTimer* SpinTimer = nullptr;
  TTimer* SpareTimer = nullptr;
  TTimer* EdgeScrollTimer = nullptr;

 private:
  // The tools move the view (pan, zoom and edge scrolling) through these.
  friend class DecorationTools;
  DecorationSettings Settings(SketchController* sketch) const;
  const PropertyPanel* SlotFor(int kind) const;
  void AfterRebuild(SketchController* sketch);
  void ApplyShadowPreferences();
  // The mouse and keys of the mode: installed on activation, cleared on
  // deactivation.
  void InstallMouseAndKeys();
  void RemoveMouseAndKeys();
  void OnResize(TObject* Sender);
  void OnPaint(TObject* Sender);
  void OnEdgeScrollTimer(TObject* Sender);
  void OnSpinTimer(TObject* Sender);
  void OnSpareTimer(TObject* Sender);
  void ReleaseCarried();
  int ViewWidth() const;
  int ViewHeight() const;

  TfrmMain* main_;
  TfrmProperties* prefs_;
  std::unique_ptr<TComponent> holder_;
  uTextureMode mode_;
  UDecorationClipboard clipboard_;
  std::unique_ptr<DecorationTools> tools_;
  TfrmPropertiesWinDoor* winDoorPanel_ = nullptr;
  TfrmPropertiesStair* stairPanel_ = nullptr;
  // Indexed by selection kind; the current panel points into it.
  std::array<PropertyPanel, kSelectTwoPointWindow + 1> panels_{};
  const PropertyPanel* current_ = nullptr;
  TfrmToolbarTexture* toolbar_ = nullptr;
  TForm* textureLibrary_ = nullptr;
  // Whether the property panels are shown, for while the current kind has
  // no panel of its own in this program yet.
  bool panelsShown_ = false;
  TNotifyEvent savedPaint_;
  bool active_ = false;
  bool showWallLengths_ = false;
  bool showIllumination_ = false;
  bool doublePress_ = false;
  float fractionX_ = 0.5f, fractionY_ = 0.5f;
  float offsetX_ = 0, offsetY_ = 0;
  float planWidth_ = 0, planHeight_ = 0;
};

}  // namespace ryn::roomsmith
