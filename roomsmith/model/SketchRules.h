// The arithmetic of sketch mode's canvas and tools, apart from any window:
// the canvas transforms and grid, length labels, zoom steps, scrolling, the
// press/release thresholds, "move all" limits and the wall-scale rule.
// The canvas and the tool controller call these; tests check them alone.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "DocumentValues.h"
#include "Sketch.h"

namespace ryn::roomsmith {

// Grid step of a length unit, in canvas units.
double GridStepUnits(int unitIndex);

// Screen pixels of the work area to canvas units (not truncated); snapped to
// the grid when asked and the position lies on the canvas.
PointF ScreenToCanvas(const CanvasValues& canvas, double sx, double sy, bool snap, double gridStep);
PointF SnapToGrid(const CanvasValues& canvas, double x, double y, double gridStep);
// Canvas units to screen pixels, truncated.
int CanvasToScreenX(const CanvasValues& canvas, double x);
int CanvasToScreenY(const CanvasValues& canvas, double y);
bool OnCanvas(const CanvasValues& canvas, double x, double y);

// Grid lines: how many of each direction, and whether line i is a major one.
int GridLineCount(double canvasSide, double gridStep);
bool IsMajorGridLine(const CanvasValues& canvas, int i);
// 0x00BBGGRR colours of a grid line at the canvas's zoom.
std::uint32_t GridLineColor(const CanvasValues& canvas, int i);

// The distance between two canvas points in the unit, not rounded.
double LengthInUnit(double x1, double y1, double x2, double y2, double scale, int unitIndex);
// "3.25m.": the length of a wall in the current unit, to hundredths.
std::string LengthLabelText(double x1, double y1, double x2, double y2, double scale, int unitIndex);
int LengthLabelFontSize(double zoom);
// Half size of a point marker in pixels.
int PointMarkerHalfSize(double zoom);

// The canvas's pictures: the work area's size with its low three bits cleared, plus 8.
int PictureSide(int workAreaSide);

// Zoom steps of the zoom tools: the new zoom, or nothing when at the limit.
std::optional<float> ZoomInStep(float zoom);
std::optional<float> ZoomOutStep(float zoom);
std::optional<float> ZoomResetStep(float zoom);

// Scroll of a slider fraction; the zoomed canvas smaller than the work area
// scrolls negative, and 0.5 centres it.
std::int32_t ScrollFor(float zoom, float canvasSide, int workAreaSide, float fraction);
// The slider fraction of a scroll; 0.5 when canvas and work area are the same
// size (the formula would divide by zero), kept within 0..1.
float FractionFor(std::int32_t scroll, float zoom, float canvasSide, int workAreaSide);
// The slider fraction after the work area took a new size: the one of
// FractionFor, which keeps the scroll, made to give that very scroll again
// (the float product may fall just short of it and truncate a pixel lower).
// home, the fraction the user last chose, is kept when it gives the same
// scroll, so that a window resized and then given its size back scrolls and
// saves exactly as before.
float FractionAfterResize(std::int32_t scroll, float zoom, float canvasSide, int workAreaSide, float home);

// Press states of the tool controller.
enum class PressState { None = 0, Held = 1, Pressed = 2, ReleasedWaiting = 3 };
// Whether a release completes the operation (else it waits for a second
// click); d2 is the squared distance from the press in canvas units.
bool ReleaseCompletes(PressState state, double d2);

// Room between the points' box and the canvas edges, for "move all".
struct EdgeRoom {
  std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};
// Unchanged (from `previous`) when the sketch has no points.
EdgeRoom MeasureRoom(const uSetObj& sketch, const CanvasValues& canvas, EdgeRoom previous = {});
// The drag offset, truncated and clamped so every point stays on the canvas.
PointF ClampMoveAll(double dx, double dy, const EdgeRoom& room);
// The truncated offset of a drag.
PointF DragOffset(double currentX, double currentY, double pressX, double pressY);
// Whether a wall moved by the offset keeps both ends on the canvas.
bool WallMoveStaysOnCanvas(const uWall& wall, PointF offset, const CanvasValues& canvas);

// The wall's length as the scale dialog offers it: what its label shows.
double WallLengthShown(const uWall& wall, double scale, int unitIndex);
// The scale a wall of shown length g gets when the user says it is m long:
// nothing when m is not positive; an error when either canvas side would
// leave 1500..20000 cm (the scale then stays).
struct ScaleChange {
  std::optional<float> newScale;
  bool canvasSizeError = false;
};
ScaleChange ScaleFromWallLength(double g, double m, const CanvasValues& canvas);

}  // namespace ryn::roomsmith
