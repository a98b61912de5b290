/*
 * Pixel arithmetic behind the crop dialog. It turns fractions into a crop rectangle, holds dragged
 * edges apart and inside the picture, and derives the crop's angles. It also formats readouts,
 * picks power-of-two zooms and maps crop edges onto the zoomed view, and darkens or swaps view
 * bands. The rest reads a project's lens for display and estimates the memory manual aligning
 * needs.
 */
#include "CropGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "FormLook.h"
#include "core/project/CubicStitchingProject.h"
#include "core/project/FEStitchingProject.h"
#include "core/project/ORStitchingProject.h"
#include "core/project/StitchingProject.h"

using namespace ryn::stitcher;

// Edges are rounded to the nearest pixel and inclusive. With width 1000, a left of 0.25 gives 250,
// and a right of 1.0 gives 1000, which is cut to 999.
TCropRect CropFromFractions(int width, int height, double top, double bottom, double left, double right) {
  TCropRect crop;
  crop.left = std::max(0, static_cast<int>(width * left + 0.5));
  crop.top = std::max(0, static_cast<int>(height * top + 0.5));
  crop.right = std::min(width - 1, static_cast<int>(width * right + 0.5));
  crop.bottom = std::min(height - 1, static_cast<int>(height * bottom + 0.5));
  return crop;
}

// The gap to the opposite edge first, then the picture's border: a picture
// narrower than the smallest crop still keeps its edges on its pixels.
int LimitCropLeft(int value, const TCropRect& crop) { return std::max(0, std::min(value, crop.right - kMinCropSpan)); }

int LimitCropRight(int value, const TCropRect& crop, int width) {
  return std::min(width - 1, std::max(value, crop.left + kMinCropSpan));
}

int LimitCropTop(int value, const TCropRect& crop) { return std::max(0, std::min(value, crop.bottom - kMinCropSpan)); }

int LimitCropBottom(int value, const TCropRect& crop, int height) {
  return std::min(height - 1, std::max(value, crop.top + kMinCropSpan));
}

TCropAngles CropAnglesOf(const TCropRect& crop, int width, int height, double hfov, double vfov, double pitch) {
  TCropAngles a;
  if (width <= 0 || height <= 0) return a;
  const int rows = crop.bottom - crop.top + 1;
  // Degrees per pixel come from hfov / width. For example, 3600 columns over 360 degrees give 0.1
  // a column, so a 1000-row crop spans 100 degrees.
  a.hfov = (crop.right - crop.left + 1) * hfov / width;
  // Rows are as many degrees as columns, unless the crop keeps every row.
  a.vfov = rows == height ? vfov : rows * hfov / width;
  // The first two branches pin the crop's centre to the top or bottom edge when the crop keeps
  // that edge and the band's edge angle passes the limit. Otherwise the centre is measured down
  // from the band's top edge.
  if (crop.top == 0 && vfov / 2 + pitch > 179.9)
    a.pitch = 90 - a.vfov / 2;
  else if (crop.bottom == height - 1 && pitch - vfov / 2 < -179.9)
    a.pitch = a.vfov / 2 - 90;
  else
    a.pitch = (vfov / 2 + pitch) - crop.top * hfov / width - a.vfov / 2;
  return a;
}

String ReadoutText(double value, const String& unit) {
  char text[64];
  // Adding zero turns a cut -0.004 into 0 rather than "-0".
  std::snprintf(text, sizeof text, "%.15g", std::trunc(value * 100) * 0.01 + 0.0);
  return String(text) + " " + unit;
}

String HundredthsText(int hundredths, const String& unit) {
  char text[64];
  // For example, 1250 shows as "12.5".
  std::snprintf(text, sizeof text, "%.15g", hundredths / 100.0);
  return String(text) + " " + unit;
}

double PowerOfTwoZoom(double requested, int width) {
  double zoom = 1;
  // A request of nothing still ends: no picture is a billion times wider than a screen.
  while (requested < zoom / 2 && zoom > 1e-9) zoom /= 2;
  const bool roomToHalve = static_cast<int>(width * zoom / 2 + 0.5) >= 80;
  // For example, a request of 0.3 at width 1000 first reaches 0.5. Since 250 pixels remain at
  // 0.25, which is nearer to 0.3, the result is 0.25.
  if (roomToHalve && std::fabs(requested - zoom / 2) < std::fabs(requested - zoom)) zoom /= 2;
  return zoom;
}

// The first flag is false at full size. The second is false when one more halving would leave
// fewer than 80 pixels, the same limit PowerOfTwoZoom uses.
TZoomButtons ZoomButtonsFor(double zoom, int width) {
  if (zoom >= 1) return {false, true};
  if (static_cast<int>(width * zoom / 2 + 0.5) < 80) return {true, false};
  return {true, true};
}

int DisplayedPosition(int position, double zoom) { return static_cast<int>(position * zoom + 0.5); }

int DisplayedSize(int size, double zoom) { return static_cast<int>(size * zoom + 0.5); }

TDisplayedSpan DisplayedSpan(int firstEdge, int lastEdge, double zoom, int displayedSize) {
  TDisplayedSpan span;
  span.first = std::clamp(DisplayedPosition(firstEdge, zoom), 0, displayedSize);
  // The end lies one past the last edge. Both are clamped into the displayed size, and the end is
  // never before the first.
  span.end = std::clamp(DisplayedPosition(lastEdge, zoom) + 1, span.first, displayedSize);
  return span;
}

void ShadeView(const unsigned char* bright, unsigned char* dark, std::size_t bytes) {
  constexpr int kShadeFactor = 358;  // 35 % in 1/1024
  constexpr int kOverlayTerm = 0;    // 65 % of black
  // Each byte is scaled by 358/1024, so 255 becomes 89.
  for (std::size_t i = 0; i < bytes; ++i) dark[i] = static_cast<unsigned char>((bright[i] * kShadeFactor + kOverlayTerm) / 1024);
}

// Exchanges columns x0 to x1 - 1 of rows y0 to y1 - 1 between two equally sized buffers, and an
// empty range does nothing. Swapping the same band twice restores both buffers.
void SwapViewBand(unsigned char* a, unsigned char* b, int width, int x0, int x1, int y0, int y1) {
  if (x0 >= x1 || y0 >= y1) return;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  const std::size_t bandBytes = static_cast<std::size_t>(x1 - x0) * 3;
  for (int y = y0; y < y1; ++y) {
    const std::size_t at = y * rowBytes + static_cast<std::size_t>(x0) * 3;
    std::swap_ranges(a + at, a + at + bandBytes, b + at);
  }
}

// Allows at most a 10-pixel margin before the first edge and after the last. The first bound is
// checked first.
int LimitViewOffset(int offset, int bitmapSize, int displayedSize) {
  if (offset > 10) return 10;
  if (offset + displayedSize < bitmapSize - 10) return bitmapSize - displayedSize - 10;
  return offset;
}

TOutline OutlineFor(const TCropRect& crop, double zoom, int offsetX, int offsetY) {
  const int left = DisplayedPosition(crop.left, zoom);
  const int top = DisplayedPosition(crop.top, zoom);
  TOutline o;
  o.left = offsetX + left - 1;
  o.top = offsetY + top - 1;
  // The 3 covers the inclusive right edge plus one pixel of outline on each side. For example, a
  // crop from 10 to 19 at zoom 1 draws from 9 through 20.
  o.width = DisplayedPosition(crop.right, zoom) - left + 3;
  o.height = DisplayedPosition(crop.bottom, zoom) - top + 3;
  return o;
}

// Kinds other than these three leave shown false. A non-finite value makes the lens unknown.
TLensReadout LensReadoutOf(const StitchingProject& project) {
  TLensReadout r;
  double value = 0;
  String prefix;
  switch (project.GetKind()) {
    case ProjectKindOR: {
      const auto& row = static_cast<const ORStitchingProject&>(project);
      prefix = StitchingProject::SettingsPrefix(ProjectKindOR, row.GetSubkind(), false);
      r.known = row.GetLensHFOV(&value);
      if (const auto* standard = dynamic_cast<const StandardORStitchingProject*>(&row)) {
        r.millimetres = true;
        if (r.known) value = standard->HFOVToFocalLength(value);
      }
      break;
    }
    case ProjectKindFE: {
      const auto& fisheye = static_cast<const FEStitchingProject&>(project);
      bool raynox = false;
      // Only one of these casts can match, and it sets the flag that picks the settings prefix.
      if (const auto* one = dynamic_cast<const OneFEStitchingProject*>(&fisheye)) raynox = one->IsRaynox();
      if (const auto* three = dynamic_cast<const ThreeFEStitchingProject*>(&fisheye)) raynox = three->IsRaynox();
      prefix = StitchingProject::SettingsPrefix(ProjectKindFE, fisheye.GetShotCount(), raynox);
      r.known = fisheye.GetFisheyeFOV(&value);
      break;
    }
    case ProjectKindCubic:
      // The field of view of the focal length turned back into a focal
      // length is the focal length itself.
      prefix = "Cubic";
      value = static_cast<const CubicStitchingProject&>(project).GetFocalLength();
      r.known = true;
      r.millimetres = true;
      break;
    default:
      return r;
  }
  r.shown = true;
  r.settingName = prefix + "LastLensUsed";
  if (r.known && std::isfinite(value)) r.hundredths = Hundredths(value);
  else r.known = false;
  return r;
}

// For example, four 2000 x 1000 pictures of a full 360 give 5 records plus 4 pictures, that is 9
// copies of 6,000,000 bytes, plus 6 bytes for each screen pixel. Negative sizes count as zero.
std::uint64_t ManualAligningBytes(const StitchingProject& project, std::uint64_t screenPixels) {
  const std::uint64_t picture =
      static_cast<std::uint64_t>(std::max(project.GetWidth(), 0)) * std::max(project.GetHeight(), 0) * 3;
  const std::uint64_t pictures = static_cast<std::uint64_t>(std::max(project.GetImageCount(), 0));
  const std::uint64_t records = pictures + (project.IsFull360() ? 1 : 0);
  // The view, composed and drawn, 3 bytes a pixel each.
  return (records + pictures) * picture + screenPixels * 6;
}
