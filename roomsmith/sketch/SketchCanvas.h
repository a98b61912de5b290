// The canvas of sketch mode: the drawing area with its zoom, scroll and
// drawing scale, the grid and wall-length labels, and the pictures through
// which the sketch reaches the work area without flicker.
//
// Three pictures of the work area's size (rounded up to whole 8-pixel
// blocks): the static layer holds background, grid and model and is drawn
// only on a full redraw; the picture is the static layer plus the tool's
// feedback of the moment; the presented picture is what the work area shows
// and is replaced whole by Present. All three are sized from the work area,
// whatever its size.
#pragma once

#include <cstdint>
#include <memory>

#include "model/DocumentValues.h"
#include "model/Sketch.h"
#include "vcl/Controls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Graphics.h"

namespace ryn::roomsmith {

// Marker and line colours of the tools' feedback; see MarkerFill and friends.
enum SketchKind : int { kindNormal = 0, kindAlternate = 1, kindDragged = 2, kindHover = 3, kindBase = 4, kindGuide = 5 };
TColor MarkerFill(int kind);
TColor MarkerOutline(int kind);
TColor LineColor(int kind);

class TSketchView;

class uDrawing {
 public:
  uDrawing();
  ~uDrawing();
  uDrawing(const uDrawing&) = delete;
  uDrawing& operator=(const uDrawing&) = delete;

  // The values of a new document; the three switches keep their state.
  void Reset() { values_.Reset(); }
  CanvasValues& Values() { return values_; }
  const CanvasValues& Values() const { return values_; }
  float CanvasWidth() const { return values_.canvasWidth; }
  float CanvasHeight() const { return values_.canvasHeight; }
  float Zoom() const { return values_.zoom; }
  float Scale() const { return values_.scale; }

  // The length unit of labels and grid (0 ft., 1 cm., 2 in., 3 m.).
  int UnitIndex = 0;
  double GridStep() const;

  // The background picture the user traces over; not owned. Shown while
  // GuideOn and the picture is not empty.
  TBitmap* GuidePicture = nullptr;
  bool GuideOn = false;

  // Keeps the work area and makes the pictures at its size. The view that
  // presents them is made on the work area, hidden until sketch mode shows it.
  void SetControl(TWinControl* control);
  TWinControl* Control() const { return control_; }
  TSketchView* View() const { return viewAlive_ && *viewAlive_ ? view_ : nullptr; }
  // Remakes the pictures at the work area's present size, or at a given
  // work-area size (pictures drawn without a window).
  void ResizeBuffers();
  void ResizeBuffers(int areaWidth, int areaHeight);
  TBitmap* Picture() const { return picture_.get(); }
  TBitmap* StaticLayer() const { return static_.get(); }
  TBitmap* Presented() const { return presented_.get(); }

  PointF ScreenToCanvas(double sx, double sy) const;

  // Full redraw of the static layer.
  void DrawAll(const uSetObj& model);
  void DrawBackground(TBitmap* bitmap);
  void DrawGrid(TBitmap* bitmap);
  void DrawBorder(TBitmap* bitmap);
  void DrawModel(const uSetObj& model);
  void RestoreStatic();
  // Hands the picture to the work area: the presented copy is replaced and
  // the view repaints from it.
  void Present();
  void CopyToPresented();

  // With onPicture false these draw on the static layer. Positions in canvas units.
  void DrawPointMarker(int x, int y, bool onPicture, int kind);
  void DrawLine(int x1, int y1, int x2, int y2, bool onPicture, int kind);
  void DrawWall(const uWall& wall, bool onPicture, int kind);
  void DrawLengthLabel(int x1, int y1, int x2, int y2, bool onPicture);

  // Tool feedback.
  void DrawHover(double x, double y, const uSetObj& model);
  void DrawCrossings(const uSetObj& model, PointF a, PointF b);
  void DrawAllExceptPoint(const uSetObj& model, const uPoint* p);
  void DrawPointDrag(const uSetObj& model, const uPoint* p);
  void DrawAllExceptWall(const uSetObj& model, const uWall* w);
  void DrawWallDrag(const uSetObj& model, const uWall* w);

  // Draws grid lines, walls and markers one canvas call each, as the canvas
  // first did; kept so that tests and benchmarks can hold the batched
  // drawing against it.
  bool OneCallPerShape = false;

  void ToggleLengths() { values_.showLengths = !values_.showLengths; }
  void SetShowGrid(bool on) { values_.showGrid = on; }

 private:
  TCanvas* Target(bool onPicture);
  // Whether the segment's screen box, grown by margin, misses the picture.
  bool OffPicture(int x1, int y1, int x2, int y2, int margin) const;
  int SX(double x) const;
  int SY(double y) const;

  CanvasValues values_;
  TWinControl* control_ = nullptr;
  TSketchView* view_ = nullptr;  // on the work area, which may delete it first
  std::shared_ptr<bool> viewAlive_;
  std::unique_ptr<TBitmap> picture_, static_, presented_;
};

// The surface sketch mode shows on the work area: it paints the presented
// picture and hands the mouse to sketch mode. A windowed control, so that it
// can lie above other views the work area holds (the OpenGL one).
class TSketchView : public TPanel {
 public:
  explicit TSketchView(TComponent* AOwner);
  ~TSketchView() override;
  void SetPicture(TBitmap* picture) { picture_ = picture; }
  // Cleared when the view goes with its work area, so the canvas knows.
  std::shared_ptr<bool> Alive = std::make_shared<bool>(true);

 protected:
  void Paint() override;

 private:
  TBitmap* picture_ = nullptr;
};

}  // namespace ryn::roomsmith
