// What the main window asks of its three mode controllers (sketch,
// decoration, 3D view) and of the document file. Each is built in its own
// unit; the main window holds whichever are there and goes on without the
// others, so that the window, its modes and its layout work from the start.
#pragma once

#include <string>
#include <vector>

#include "model/DocumentValues.h"
#include "model/Sketch.h"

namespace ryn::roomsmith {

class uTextureMode;

// A new document's canvas, in canvas units, while no sketch gives one.
inline constexpr float kNewCanvasWidth = 2048.0f;
inline constexpr float kNewCanvasHeight = 1536.0f;

class SketchController {
 public:
  virtual ~SketchController() = default;
  virtual void Activate() = 0;
  virtual void Deactivate() = 0;
  virtual void Clear() = 0;
  virtual void Redraw() = 0;
  virtual void ScrollHorizontal(float fraction) = 0;
  virtual void ScrollVertical(float fraction) = 0;
  virtual float CanvasWidth() const = 0;
  virtual float CanvasHeight() const = 0;
  // For a canvas change: the sketch, its drawing scale, moving its points
  // and taking the new size (which scrolls nothing by itself).
  virtual const uSetObj* Model() const { return nullptr; }
  virtual float DrawingScale() const { return 1.0f; }
  virtual void MoveContent(int dx, int dy) { (void)dx, (void)dy; }
  virtual void SetCanvasSize(float width, float height) { (void)width, (void)height; }
  // The rest of the document's sketch block, once the controller keeps it;
  // until then the document file keeps the whole block itself.
  virtual const CanvasValues* CanvasRecord() const { return nullptr; }
  virtual const SketchScroll* ScrollRecord() const { return nullptr; }
  // Hands over a sketch block that was read whole from a document; false
  // when the controller keeps none, and the document file keeps it.
  virtual bool TakeSketchBlock(uSetObj&& sketch, const CanvasValues& canvas, const SketchScroll& scroll) {
    (void)sketch, (void)canvas, (void)scroll;
    return false;
  }
  // The sketch block kept here was just written to the document file: its
  // scroll is now the file's (CanvasValues::RememberStoredScroll).
  virtual void SketchBlockWritten() {}
};

class DecorationController {
 public:
  virtual ~DecorationController() = default;
  virtual void Activate(SketchController* sketch) = 0;
  virtual void Deactivate() = 0;
  virtual void Clear() = 0;
  virtual void ScrollHorizontal(float fraction) = 0;
  virtual void ScrollVertical(float fraction) = 0;
  virtual void ShowPropertyPanel() = 0;
  virtual void HidePropertyPanel() = 0;
  virtual void HideToolWindows() = 0;
  // The main window's "Toolbar" button while the mode is current.
  virtual void ShowToolbar() {}
  // Furniture positions in decoration space, and moving furniture, stairs
  // and lamp groups with the sketch on a canvas change.
  virtual std::vector<PointF> FurniturePositions() const { return {}; }
  // Every point the decoration's content box needs in decoration space:
  // furniture with its margin, stairs and lamp groups (the corners of
  // uTextureMode::ContentCorners).
  virtual std::vector<PointF> ContentPoints() const { return FurniturePositions(); }
  virtual void OffsetContent(int dx, int dy, float drawingScale, float oldCanvasHeight, float newCanvasHeight) {
    (void)dx, (void)dy, (void)drawingScale, (void)oldCanvasHeight, (void)newCanvasHeight;
  }
  // The sketch's drawing scale was multiplied by `factor`: furniture,
  // stairs and lamp groups move with the rooms, which grow or shrink by it.
  virtual void ScaleContent(float factor) { (void)factor; }
  // The decoration model rebuilt from the sketch, for the 3D view and the
  // image export; null while the controller keeps none.
  virtual uTextureMode* BuildModelFromSketch() { return nullptr; }
  // The wall height of the preferences, in cm.
  virtual float WallHeightCm() const { return 220.0f; }
  // The document's decoration block from the model the controller keeps
  // (its switch, its scroll and the model itself; the preferences are the
  // document file's to add). False while the controller keeps no model, and
  // the document file keeps the block it read.
  virtual bool DocumentBlock(DecorationBlock& block) {
    (void)block;
    return false;
  }
  // Hands over a decoration block that was read whole from a document, on
  // the sketch read with it; false when the controller keeps no model.
  virtual bool TakeDocumentBlock(const DecorationBlock& block, const uSetObj& sketch) {
    (void)block, (void)sketch;
    return false;
  }
  // The document was saved from `sketch`: what the file left out (doors and
  // windows whose wall is no longer in the sketch) leaves the model too.
  virtual void DocumentWritten(const uSetObj& sketch) { (void)sketch; }
};

// What the preferences dialog is given and gives back about the canvas.
struct PreferencesRequest {
  float canvasWidth = 0, canvasHeight = 0;  // canvas units
  int minWidth = 0, minHeight = 0;          // what the content needs
  bool canvasEditable = false;              // only in sketch mode
  float drawingScale = 1;                   // of the sketch
  int mode = 1;                             // the editing mode it is shown in
  float newWidth = 0, newHeight = 0;        // the dialog's answer
};

// Commands the 3D view holds back while a render runs: they would tear the
// renderer down under the render that pumps the messages they came from.
enum DeferredAction : int {
  kNoAction = 0,
  kActionDecoration = 1,
  kActionSketch = 2,
  kActionNew = 3,
  kActionOpen = 4,
  kActionSave = 5,
  kActionRedraw = 6,
  kActionPreferences = 7,
  kActionExport = 8,
  kActionClose = 9,
  kActionReadStartDocument = 10,
};

class View3DController {
 public:
  virtual ~View3DController() = default;
  virtual void Activate(SketchController* sketch, DecorationController* decoration) = 0;
  virtual void Deactivate() = 0;
  virtual void FieldOfViewChanged(float position) = 0;
  virtual void OutdoorLightChanged(float position) = 0;
  virtual void IndoorLightChanged(float position) = 0;
  virtual void UpdateToolButtons() = 0;
  virtual void StopRenderPilot() = 0;
  virtual void SetAutoRender(bool on) = 0;
  virtual void StopIdleTimer() = 0;
  virtual void OnIdleTimer() = 0;
  virtual void RestartIdleTimer() = 0;
  virtual void SetSunPosition(float x, float y) = 0;
  virtual void RequestRedraw() = 0;
  // True when a render is running: the command is recorded, the render asked
  // to stop, and the command runs once the render has returned.
  virtual bool HoldBack(int action) {
    (void)action;
    return false;
  }
};

// The document file: whether the plan differs from the saved file, and
// reading and writing it.
class DocumentStore {
 public:
  virtual ~DocumentStore() = default;
  virtual bool Changed() = 0;
  virtual bool Write(const std::string& path) = 0;
  virtual bool Read(const std::string& path) = 0;
  // A new document replaces whatever the store itself keeps.
  virtual void NewDocument() {}
};

}  // namespace ryn::roomsmith
