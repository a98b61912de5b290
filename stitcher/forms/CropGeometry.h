// The arithmetic of the crop window: the crop rectangle and its limits, the
// angles it reads out, the power-of-two zoom, where the picture and the
// outline land in the view, and the lens read-out. Plain functions, so that
// they are tested without the window.
#pragma once

#include <cstdint>

#include "vcl/SysUtils.h"

namespace ryn::stitcher {
class StitchingProject;
}

#include <cstddef>

// Inclusive, in pixels of the whole result.
struct TCropRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  friend bool operator==(const TCropRect&, const TCropRect&) = default;
};

// The rectangle stored fractions give for a picture of that size, kept inside it.
TCropRect CropFromFractions(int width, int height, double top, double bottom, double left, double right);

// The smallest crop is this many pixels wider and higher than one pixel.
inline constexpr int kMinCropSpan = 16;

// Where an edge may go: never outside the picture, never nearer the opposite
// edge than kMinCropSpan (as far as the picture is large enough for that).
int LimitCropLeft(int value, const TCropRect& crop);
int LimitCropRight(int value, const TCropRect& crop, int width);
int LimitCropTop(int value, const TCropRect& crop);
int LimitCropBottom(int value, const TCropRect& crop, int height);

// Angles of the cropped picture, in degrees, from the whole result's.
struct TCropAngles {
  double hfov = 0;
  double vfov = 0;
  double pitch = 0;
};
TCropAngles CropAnglesOf(const TCropRect& crop, int width, int height, double hfov, double vfov, double pitch);

// A read-out: the value cut to hundredths, a space and the unit.
String ReadoutText(double value, const String& unit);
// The read-out of a value kept as whole hundredths: cut once already, it is
// shown as it is (cut again, 16.06 would read 16.05).
String HundredthsText(int hundredths, const String& unit);

// The zoom a request gives when it does not fit the picture: always a power
// of two, at most 1; it goes below the width's 80-pixel floor only as far as
// the request itself lies.
double PowerOfTwoZoom(double requested, int width);

// Which of the two zoom buttons can be used at a zoom (not while fitting).
struct TZoomButtons {
  bool zoomIn = false;
  bool zoomOut = false;
};
TZoomButtons ZoomButtonsFor(double zoom, int width);

// A result pixel position at the zoom, in displayed pixels.
int DisplayedPosition(int position, double zoom);
// A size at the zoom.
int DisplayedSize(int size, double zoom);

// The columns (or rows) of the displayed picture inside the crop: from the
// first edge's position to the far edge's, this one included, never past
// the displayed size. [first, end)
struct TDisplayedSpan {
  int first = 0;
  int end = 0;
};
TDisplayedSpan DisplayedSpan(int firstEdge, int lastEdge, double zoom, int displayedSize);

// The darkened copy of the view: 35 % of every byte, plus 65 % of a black
// overlay, which adds nothing.
void ShadeView(const unsigned char* bright, unsigned char* dark, std::size_t bytes);

// Exchanges the bytes of columns [x0, x1) and rows [y0, y1) between two views
// of that width: an edge that moves only swaps the band it crosses, so the
// bright picture stays inside the crop and the dark one outside without the
// picture being computed again.
void SwapViewBand(unsigned char* a, unsigned char* b, int width, int x0, int x1, int y0, int y1);

// The picture's offset in the view bitmap along one side, kept so that no
// more than 10 pixels of black show before it or beyond its far side (as far
// as it is larger than the bitmap).
int LimitViewOffset(int offset, int bitmapSize, int displayedSize);

// Where the outline goes in the view bitmap: one pixel outside the crop.
struct TOutline {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};
TOutline OutlineFor(const TCropRect& crop, double zoom, int offsetX, int offsetY);

// The lens the run used, as the third read-out of every kind but the annular
// one shows it and the lens family remembers it.
struct TLensReadout {
  bool shown = false;       // the project has a lens read-out (not annular)
  bool known = false;       // the project knows its lens value
  String settingName;       // "<family prefix>LastLensUsed"
  int hundredths = 0;       // value × 100, cut toward zero
  bool millimetres = false; // a focal length, else a field of view in degrees
};
TLensReadout LensReadoutOf(const ryn::stitcher::StitchingProject& project);

// What opening manual adjustment takes, in bytes: the aligning window's own
// copy of every picture (a full turn's first one twice), the project's
// pictures read again from their files, and the view as large as the
// screen (screenPixels).
std::uint64_t ManualAligningBytes(const ryn::stitcher::StitchingProject& project, std::uint64_t screenPixels);
