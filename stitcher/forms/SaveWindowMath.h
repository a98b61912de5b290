// The arithmetic of the save window, apart from its controls: cutting the
// panorama into the part that is saved and the rest that going back needs,
// the angles of the cut, the slider values, the size figures, the zoom and
// the pan of the two views.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/stitching/RgbBuffer.h"
#include "vcl/SysUtils.h"

namespace ryn::stitcher {

// Inclusive, in panorama pixels.
struct SaveCrop {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
  bool operator==(const SaveCrop&) const = default;
};

// The rectangle inside a width x height picture: every side within the
// picture and right/bottom never before left/top, so a stray rectangle can
// never make the window read outside the panorama.
SaveCrop ClampSaveCrop(SaveCrop crop, int width, int height);

// The pixels outside the crop in the order going back lays them down again:
// the rows above, then per crop row its part left and its part right of the
// crop, then the rows below.
struct PanoramaRest {
  std::unique_ptr<unsigned char[]> pixels;
  std::size_t topBytes = 0, leftBytes = 0, rightBytes = 0, bottomBytes = 0;
};

struct SplitPanorama {
  RgbBuffer crop;
  PanoramaRest rest;
};

// crop must lie inside the width x height panorama (ClampSaveCrop).
SplitPanorama SplitAtCrop(const unsigned char* panorama, int width, int height, const SaveCrop& crop);
// The whole panorama again from the crop's pixels and the rest.
RgbBuffer JoinAtCrop(const unsigned char* crop, const PanoramaRest& rest, int width, int height,
                     const SaveCrop& c);

// The same two, the picture cut and joined in its own buffer: the crop
// becomes the panorama's first rows, and the panorama grows back out of the
// crop, so neither holds two pictures at once. `rest` must have been
// allocated (RestBytes) before the panorama is cut: nothing else is. The
// join throws std::bad_alloc with the crop unchanged when the panorama
// cannot grow back.
std::size_t RestBytes(int width, int height, const SaveCrop& crop);
RgbBuffer CutAtCrop(RgbBuffer panorama, const SaveCrop& crop, PanoramaRest& rest);
RgbBuffer GrowAtCrop(RgbBuffer crop, const PanoramaRest& rest, int width, int height, const SaveCrop& c);

// What the save window's steps take beside the pictures it holds, in bytes.
// A width x height picture.
std::uint64_t PictureBytesOf(int width, int height);
// Compressing a JPEG, to show its artefacts or to save it: the encoder's
// copy of the picture and the compressed bytes (at the highest quality a
// photograph compresses to well under half of its pixels' bytes).
std::uint64_t JpegBytes(int width, int height);
// Opening the window on a panorama of width x height cut at `crop`: the
// rest of the panorama, the adjusted and the after picture, and the first
// trial compression.
std::uint64_t SaveWindowBytes(int width, int height, const SaveCrop& crop);

struct CropAngles {
  double hfov = 0, vfov = 0, pitch = 0;
};
// The cut's share of the panorama's angles (degrees); the pitch is that of
// the cut's middle row.
CropAngles AnglesOfCrop(int width, int height, double hfov, double vfov, double pitch, const SaveCrop& crop);

// "512.00 Kb" below a mebibyte, "1.00 Mb" from one on; the unit follows the
// unrounded figure.
String SizeText(std::int64_t bytes);

// The nine adjustment sliders, positions 0 to 100.
struct SliderPositions {
  int contrast = 50, brightness = 50, gamma = 50, saturation = 50, red = 50, green = 50, blue = 50;
  int amount = 0, threshold = 0;
  bool operator==(const SliderPositions&) const = default;
};
// What the colour correction and the sharpening take from them, 0 to 1.
struct AdjustmentValues {
  double contrast, brightness, gamma, saturation, red, green, blue, amount, threshold;
};
AdjustmentValues ValuesOf(const SliderPositions& p);
// True when nothing would change a pixel: Reset has nothing to do.
bool IsNeutral(const SliderPositions& p);

// Zoom level 0 is real size, -n a 2^-n reduction.
int ViewExtent(int size, int zoomLevel);
// True when a view of that size does not fit the image box.
bool ExceedsBox(int viewWidth, int viewHeight, int boxWidth, int boxHeight);
// The level Fit chooses: the first from 0 down at which the view fits.
int FitZoomLevel(int width, int height, int boxWidth, int boxHeight);
// A pan offset moved by delta: never above 0, and never so far that the
// bitmap's far side would be left uncovered by the view.
int PannedOffset(int offset, int delta, int bitmapSize, int viewSize);

// The file of one cube face: the chosen file's folder, the face's name with
// an underscore, and the chosen file's own name.
String CubeFaceFileName(const String& chosen, const String& faceName);

}  // namespace ryn::stitcher
