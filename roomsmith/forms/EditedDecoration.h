// What the decoration mode's panels and tools ask of the plan they work on.
// The mode implements it; a panel or the tools know only this, so each can
// be built, read and tested without the mode and the main window behind it.
#pragma once

#include <memory>
#include <string>

#include "decoration/TextureMode.h"
#include "vcl/SysUtils.h"

class TBitmap;

namespace ryn::roomsmith {

// Texture paths, under the program folder, of what the mode makes itself.
inline constexpr const char* kNewStairTexture = "data/Floors/Textures/Marble-Granite/Marble04.jpg";
inline constexpr const char* kNewDoorTexture = "data/Doors/Textures/Inner/Inner01A.jpg";
inline constexpr const char* kNewWindowTexture = "data/Windows/Textures/All/Window01A.jpg";

// The plan's scroll offsets (plan units) from the sliders' fractions: the
// plan canvas in plan units, the view in pixels.
float PlanScrollOffsetX(float planWidth, float viewWidth, float zoom, float fraction);
float PlanScrollOffsetY(float planHeight, float viewHeight, float zoom, float fraction);

// Where the plan canvas lies under the work area's view: the sliders'
// fractions, the offsets they give, and the canvas in plan units.
struct PlanScroll {
  float fractionX = 0.5f, fractionY = 0.5f;
  float offsetX = 0, offsetY = 0;
  float planWidth = 0, planHeight = 0;
};

// What a property panel needs: the model whose sets it edits, the unit it
// shows lengths in, preview pictures and the program folder.
class EditedDecoration {
 public:
  virtual ~EditedDecoration() = default;

  // The model; a new document replaces its sets, so a panel asks again
  // each time rather than keeping them.
  virtual uTextureMode& Model() = 0;
  // Whether the stair is still in the plan or on the pointer: a panel
  // edits nothing else, however its stair went.
  virtual bool HoldsStair(const uStair2D* stair) const = 0;
  // The unit the panels show (units per centimetre) and its name.
  virtual double UnitFactor() const = 0;
  virtual String UnitName() const = 0;
  virtual String ProgramFolderPath() const = 0;
  // A texture as a panel's preview picture; null when the picture cannot
  // be had.
  virtual std::unique_ptr<TBitmap> Thumbnail(const std::string& path, int width, int height) = 0;
  // The plan is drawn again after an edit.
  virtual void Redraw() = 0;

 protected:
  EditedDecoration() = default;
  EditedDecoration(const EditedDecoration&) = default;
  EditedDecoration& operator=(const EditedDecoration&) = default;
};

// What the mouse and keys need beyond that: the view they pan and zoom,
// and the selection whose panels they bring up.
class DecorationWorkArea : public EditedDecoration {
 public:
  virtual PlanScroll& Scroll() = 0;
  // The carried opening turns while it has no wall; the turning runs only
  // while the mode is active.
  virtual void Spin(bool on) = 0;

  virtual void SetSelectionKind(int kind) = 0;
  virtual void DeselectAll() = 0;
  virtual void ShowPropertyPanel() = 0;
  virtual void ShowOpeningSelection() = 0;
  virtual void ShowStairSelection(uStair2D* stair) = 0;
  // The stair is about to be destroyed: no panel may keep it.
  virtual void StairGoes(const uStair2D* stair) = 0;
  virtual void SetShowIllumination(bool on) = 0;
  virtual void SetShowWallLengths(bool on) = 0;
};

}  // namespace ryn::roomsmith
