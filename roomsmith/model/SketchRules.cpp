/*
 * Free functions that turn between screen pixels and canvas units, lay out the grid, format
 * lengths, step the zoom, map scroll offsets to slider fractions, judge mouse releases, limit
 * "move all" drags and rescale the sketch from one wall. They keep no state of their own and read
 * everything from the CanvasValues and sketch passed in. ScreenToCanvas snaps through SnapToGrid,
 * which snaps only positions that OnCanvas accepts. LengthLabelText and WallLengthShown both
 * measure through LengthInUnit, and the shown length is what ScaleFromWallLength takes as g.
 * MeasureRoom's result is the limit ClampMoveAll applies, and FractionAfterResize is built from
 * ScrollFor and FractionFor.
 */
#include "SketchRules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Helpers.h"
#include "NumberText.h"

namespace ryn::roomsmith {

double GridStepUnits(int unitIndex) { return UnitAt(unitIndex).gridStepCm * kUnitsPerCentimetre; }

bool OnCanvas(const CanvasValues& canvas, double x, double y) {
  return x >= 0 && x <= canvas.canvasWidth && y >= 0 && y <= canvas.canvasHeight;
}

PointF SnapToGrid(const CanvasValues& canvas, double x, double y, double s) {
  if (!OnCanvas(canvas, x, y) || s <= 0) return {x, y};
  // Off-canvas positions and non-positive steps come back unsnapped. Otherwise x / s is rounded,
  // as a float, to a whole count of steps and multiplied back.
  return {s * RoundToInt(static_cast<float>(x / s)), s * RoundToInt(static_cast<float>(y / s))};
}

PointF ScreenToCanvas(const CanvasValues& canvas, double sx, double sy, bool snap, double gridStep) {
  // Scroll is in screen pixels, so it is added before dividing by zoom: zoom 2, scrollX 100, sx 50
  // gives x = 75.
  const double x = (canvas.scrollX + sx) / canvas.zoom, y = (canvas.scrollY + sy) / canvas.zoom;
  return snap ? SnapToGrid(canvas, x, y, gridStep) : PointF{x, y};
}

int CanvasToScreenX(const CanvasValues& canvas, double x) { return TruncToInt(x * canvas.zoom - canvas.scrollX); }
int CanvasToScreenY(const CanvasValues& canvas, double y) { return TruncToInt(y * canvas.zoom - canvas.scrollY); }

int GridLineCount(double canvasSide, double gridStep) {
  // A zero or negative step gives no lines instead of a division by zero, and a negative side
  // gives 0 rather than a negative count.
  return gridStep > 0 ? std::max(0, TruncToInt(canvasSide / gridStep)) : 0;
}

bool IsMajorGridLine(const CanvasValues& canvas, int i) {
  // An interval of 0 means no major lines and keeps the modulo from dividing by zero.
  return canvas.majorGridInterval > 0 && i % canvas.majorGridInterval == 0;
}

std::uint32_t GridLineColor(const CanvasValues& canvas, int i) {
  const bool major = IsMajorGridLine(canvas, i);
  // Below zoom 1 both kinds of line are drawn one shade lighter.
  if (canvas.zoom >= 1) return major ? 0xB0B0B0 : 0xDDDDDD;
  return major ? 0xDDDDDD : 0xEEEEEE;
}

double LengthInUnit(double x1, double y1, double x2, double y2, double scale, int unitIndex) {
  return std::hypot(x2 - x1, y2 - y1) * scale * kCentimetresPerUnit * UnitAt(unitIndex).factor;
}

std::string LengthLabelText(double x1, double y1, double x2, double y2, double scale, int unitIndex) {
  const LengthUnit& unit = UnitAt(unitIndex);
  const double length = LengthInUnit(x1, y1, x2, y2, scale, unitIndex);
  const auto hundredths = [](double v) { return RoundToInt(static_cast<float>(v * 100)) * 0.01; };
  // Length × 100 is rounded as a float and scaled back, twice, then printed with two decimals and
  // the unit's name: 3.256 becomes "3.26" plus the name.
  return FixedNumber(hundredths(hundredths(length)), 2) + unit.name;
}

int LengthLabelFontSize(double zoom) { return zoom < 0.7 ? 6 : 8; }

int PointMarkerHalfSize(double zoom) { return zoom >= 1 ? 5 : TruncToInt(5 * zoom); }

// A side of 1013 gives 1008 + 8 = 1016, and a negative side counts as 0 and gives 8.
int PictureSide(int workAreaSide) { return (std::max(workAreaSide, 0) & ~7) + 8; }

std::optional<float> ZoomInStep(float zoom) {
  if (zoom < 2.0f) return zoom * 1.25f;
  return std::nullopt;
}

std::optional<float> ZoomOutStep(float zoom) {
  if (zoom > 0.5f) return zoom * 0.8f;
  return std::nullopt;
}

std::optional<float> ZoomResetStep(float zoom) {
  if (zoom != 1.0f) return 1.0f;
  return std::nullopt;
}

std::int32_t ScrollFor(float zoom, float canvasSide, int workAreaSide, float fraction) {
  // Zoom 2, side 1000, work area 800 and fraction 0.5 give (2000 − 800) × 0.5 = 600; at zoom 0.5
  // the range is −300 and the scroll is −150.
  return TruncToInt((static_cast<double>(zoom) * canvasSide - workAreaSide) * fraction);
}

float FractionFor(std::int32_t scroll, float zoom, float canvasSide, int workAreaSide) {
  const double range = static_cast<double>(zoom) * canvasSide - workAreaSide;
  if (range == 0) return 0.5f;
  return static_cast<float>(std::clamp(scroll / range, 0.0, 1.0));
}

float FractionAfterResize(std::int32_t scroll, float zoom, float canvasSide, int workAreaSide, float home) {
  const double range = static_cast<double>(zoom) * canvasSide - workAreaSide;
  float f = FractionFor(scroll, zoom, canvasSide, workAreaSide);
  if (range == 0) return f;
  // The scroll the fraction is to give: the one kept, unless the fraction
  // was clamped (the work area grew past it), which moves it on purpose.
  const double exact = scroll / range;
  // A clamped fraction no longer reproduces the old scroll, so the target becomes the scroll the
  // clamped fraction gives.
  const std::int32_t wanted = exact >= 0 && exact <= 1 ? scroll : ScrollFor(zoom, canvasSide, workAreaSide, f);
  if (home >= 0 && home <= 1 && ScrollFor(zoom, canvasSide, workAreaSide, home) == wanted) return home;
  // The float product may fall a hair short of the scroll and truncate a
  // pixel lower: a few float steps mend it.
  for (int step = 0; step < 16 && ScrollFor(zoom, canvasSide, workAreaSide, f) != wanted; ++step) {
    // With a negative range a larger fraction gives a smaller scroll, so the direction of the
    // float step flips.
    const bool up = (ScrollFor(zoom, canvasSide, workAreaSide, f) < wanted) == (range > 0);
    const float next = std::nextafter(f, up ? 2.0f : -1.0f);
    if (next < 0 || next > 1) break;
    f = next;
  }
  return f;
}

bool ReleaseCompletes(PressState state, double d2) {
  switch (state) {
    // A held press completes once the pointer moved a squared distance of 3; a plain press needs
    // more than 15; a waiting release always completes.
    case PressState::Held: return d2 >= 3;
    case PressState::Pressed: return d2 > 15;
    case PressState::ReleasedWaiting: return true;
    case PressState::None: return false;
  }
  return false;
}

EdgeRoom MeasureRoom(const uSetObj& sketch, const CanvasValues& canvas, EdgeRoom previous) {
  if (sketch.GetPointCount() == 0) return previous;
  // The box starts inverted so GetBounds's first point sets it, and the empty case has already
  // returned, so these sentinels never come back.
  int minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
  sketch.GetBounds(minX, maxX, minY, maxY);
  // Right and bottom room are the canvas side minus the box's far edge, truncated; they are
  // negative when a point lies beyond that edge.
  return {minX, minY, TruncToInt(canvas.canvasWidth - maxX), TruncToInt(canvas.canvasHeight - maxY)};
}

PointF DragOffset(double currentX, double currentY, double pressX, double pressY) {
  // Truncation goes toward zero, so a drag of −3.7 gives −3.
  return {std::trunc(currentX - pressX), std::trunc(currentY - pressY)};
}

PointF ClampMoveAll(double dx, double dy, const EdgeRoom& room) {
  // Points already off the canvas leave no room at all on that side.
  const auto clamp = [](double v, double low, double high) { return std::max(std::min(v, high), std::min(low, high)); };
  return {clamp(std::trunc(dx), -static_cast<double>(room.left), room.right),
          clamp(std::trunc(dy), -static_cast<double>(room.top), room.bottom)};
}

bool WallMoveStaysOnCanvas(const uWall& wall, PointF offset, const CanvasValues& canvas) {
  return OnCanvas(canvas, wall.GetPointA()->GetX() + offset.x, wall.GetPointA()->GetY() + offset.y) &&
         OnCanvas(canvas, wall.GetPointB()->GetX() + offset.x, wall.GetPointB()->GetY() + offset.y);
}

double WallLengthShown(const uWall& wall, double scale, int unitIndex) {
  // The wall's label measures between its ends truncated to whole units;
  // truncating the differences instead would offer a length up to a unit
  // per axis off the label's, and a typed length would then scale the label
  // to another one.
  return LengthInUnit(std::trunc(wall.GetPointA()->GetX()), std::trunc(wall.GetPointA()->GetY()),
                      std::trunc(wall.GetPointB()->GetX()), std::trunc(wall.GetPointB()->GetY()), scale, unitIndex);
}

ScaleChange ScaleFromWallLength(double g, double m, const CanvasValues& canvas) {
  ScaleChange change;
  // A wall shorter than one unit has no length to scale from.
  if (!(m > 0) || !(g > 0)) return change;
  // Both canvas sides in centimetres scale by m / g, the same ratio the scale takes: g 2 and m 4
  // double the scale and both sides, and either side leaving 1500..20000 sets the error instead.
  const double heightCm = m * canvas.canvasHeight * kCentimetresPerUnit * canvas.scale / g;
  const double widthCm = m * canvas.canvasWidth * kCentimetresPerUnit * canvas.scale / g;
  if (heightCm >= 1500 && heightCm <= 20000 && widthCm >= 1500 && widthCm <= 20000)
    change.newScale = static_cast<float>(canvas.scale * (m / g));
  else
    change.canvasSizeError = true;
  return change;
}

}  // namespace ryn::roomsmith
