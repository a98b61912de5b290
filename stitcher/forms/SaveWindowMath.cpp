/*
 * Implements the save window's arithmetic. Cropping keeps the pixels outside the crop in one flat
 * rest buffer, whose four part sizes LayOutRest computes. SplitAtCrop and JoinAtCrop copy between
 * separate buffers. CutAtCrop and GrowAtCrop rearrange one buffer in place and need the rest
 * allocated beforehand from RestBytes. The other functions are standalone formulas for memory
 * estimates, crop angles, size text, slider values, zoom levels and panning.
 */
#include "SaveWindowMath.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace ryn::stitcher {

namespace {

// Where the rest's parts lie in it, for a width x height panorama cut at c.
void LayOutRest(PanoramaRest& rest, int width, int height, const SaveCrop& c) {
  // Three bytes per pixel. Example: a 10 x 8 panorama cut at left 2, top 1, right 6, bottom 5
  // gives topBytes 30, leftBytes 6, rightBytes 9 and bottomBytes 60.
  const std::size_t row = static_cast<std::size_t>(width) * 3;
  rest.topBytes = static_cast<std::size_t>(c.top) * row;
  rest.leftBytes = static_cast<std::size_t>(c.left) * 3;
  rest.rightBytes = static_cast<std::size_t>(width - c.right - 1) * 3;
  rest.bottomBytes = static_cast<std::size_t>(height - c.bottom - 1) * row;
}

}  // namespace

SaveCrop ClampSaveCrop(SaveCrop c, int width, int height) {
  // std::clamp needs its low bound at most its high one, so a picture of no size still clamps
  // every side to 0.
  const int maxX = std::max(0, width - 1);
  const int maxY = std::max(0, height - 1);
  c.left = std::clamp(c.left, 0, maxX);
  c.top = std::clamp(c.top, 0, maxY);
  // right and bottom are clamped from left and top, so a reversed rectangle shrinks to one column
  // or row and Width and Height stay at least 1.
  c.right = std::clamp(c.right, c.left, maxX);
  c.bottom = std::clamp(c.bottom, c.top, maxY);
  return c;
}

SplitPanorama SplitAtCrop(const unsigned char* panorama, int width, int height, const SaveCrop& c) {
  const std::size_t row = static_cast<std::size_t>(width) * 3;
  const std::size_t cropRow = static_cast<std::size_t>(c.Width()) * 3;
  SplitPanorama out;
  PanoramaRest& rest = out.rest;
  LayOutRest(rest, width, height, c);
  // A crop covering the whole panorama has a rest of zero bytes; the buffer still gets one byte.
  rest.pixels.reset(new unsigned char[std::max<std::size_t>(RestBytes(width, height, c), 1)]);
  out.crop = RgbBuffer(c.Width(), c.Height());

  unsigned char* r = rest.pixels.get();
  std::memcpy(r, panorama, rest.topBytes);
  r += rest.topBytes;
  // Per crop row the left part goes to the rest, the middle to crop row y, then the right part to
  // the rest: the order JoinAtCrop reads them back.
  for (int y = 0; y < c.Height(); ++y) {
    const unsigned char* source = panorama + static_cast<std::size_t>(c.top + y) * row;
    std::memcpy(r, source, rest.leftBytes);
    r += rest.leftBytes;
    std::memcpy(out.crop.Data() + static_cast<std::size_t>(y) * cropRow, source + rest.leftBytes, cropRow);
    std::memcpy(r, source + rest.leftBytes + cropRow, rest.rightBytes);
    r += rest.rightBytes;
  }
  std::memcpy(r, panorama + static_cast<std::size_t>(c.bottom + 1) * row, rest.bottomBytes);
  return out;
}

RgbBuffer JoinAtCrop(const unsigned char* crop, const PanoramaRest& rest, int width, int height, const SaveCrop& c) {
  const std::size_t row = static_cast<std::size_t>(width) * 3;
  const std::size_t cropRow = static_cast<std::size_t>(c.Width()) * 3;
  RgbBuffer whole(width, height);
  unsigned char* out = whole.Data();
  const unsigned char* r = rest.pixels.get();
  // Reads the rest in the order SplitAtCrop wrote it, so both must be given the same width, height
  // and crop.
  std::memcpy(out, r, rest.topBytes);
  r += rest.topBytes;
  for (int y = 0; y < c.Height(); ++y) {
    unsigned char* target = out + static_cast<std::size_t>(c.top + y) * row;
    std::memcpy(target, r, rest.leftBytes);
    r += rest.leftBytes;
    std::memcpy(target + rest.leftBytes, crop + static_cast<std::size_t>(y) * cropRow, cropRow);
    std::memcpy(target + rest.leftBytes + cropRow, r, rest.rightBytes);
    r += rest.rightBytes;
  }
  std::memcpy(out + static_cast<std::size_t>(c.bottom + 1) * row, r, rest.bottomBytes);
  return whole;
}

std::size_t RestBytes(int width, int height, const SaveCrop& c) {
  PanoramaRest rest;
  LayOutRest(rest, width, height, c);
  // For the 10 x 8 example: 30 + (6 + 9) x 5 + 60 = 165 bytes, the 240 panorama bytes less the 75
  // of the 5 x 5 crop.
  return rest.topBytes + (rest.leftBytes + rest.rightBytes) * static_cast<std::size_t>(c.Height()) + rest.bottomBytes;
}

RgbBuffer CutAtCrop(RgbBuffer panorama, const SaveCrop& c, PanoramaRest& rest) {
  const int width = panorama.Width();
  const std::size_t row = static_cast<std::size_t>(width) * 3;
  const std::size_t cropRow = static_cast<std::size_t>(c.Width()) * 3;
  LayOutRest(rest, width, panorama.Height(), c);
  unsigned char* p = panorama.Data();
  unsigned char* r = rest.pixels.get();
  // The whole rest is saved first, while every pixel is still in its panorama place; the
  // compaction below then overwrites the top rows.
  std::memcpy(r, p, rest.topBytes);
  r += rest.topBytes;
  for (int y = 0; y < c.Height(); ++y) {
    const unsigned char* source = p + static_cast<std::size_t>(c.top + y) * row;
    std::memcpy(r, source, rest.leftBytes);
    r += rest.leftBytes;
    std::memcpy(r, source + rest.leftBytes + cropRow, rest.rightBytes);
    r += rest.rightBytes;
  }
  std::memcpy(r, p + static_cast<std::size_t>(c.bottom + 1) * row, rest.bottomBytes);
  // Row y of the crop moves down to y crop rows from the start, never past
  // a row not yet moved: each later row starts at least a panorama row on.
  for (int y = 0; y < c.Height(); ++y)
    std::memmove(p + static_cast<std::size_t>(y) * cropRow,
                 p + static_cast<std::size_t>(c.top + y) * row + rest.leftBytes, cropRow);
  panorama.ShrinkTo(c.Width(), c.Height());
  return panorama;
}

RgbBuffer GrowAtCrop(RgbBuffer crop, const PanoramaRest& rest, int width, int height, const SaveCrop& c) {
  const std::size_t row = static_cast<std::size_t>(width) * 3;
  const std::size_t cropRow = static_cast<std::size_t>(c.Width()) * 3;
  crop.GrowTo(width, height);
  unsigned char* p = crop.Data();
  // From the last row up: a crop row's place in the panorama lies at or
  // beyond where it is now, and beyond every row above it.
  const unsigned char* r = rest.pixels.get() + rest.topBytes +
                           (rest.leftBytes + rest.rightBytes) * static_cast<std::size_t>(c.Height());
  // The bottom rows go in first: they lie past every crop row's old and new place.
  std::memcpy(p + static_cast<std::size_t>(c.bottom + 1) * row, r, rest.bottomBytes);
  // r walks backwards through the rest, one left-plus-right pair per crop row, and ends at the
  // start of the per-row parts.
  for (int y = c.Height() - 1; y >= 0; --y) {
    unsigned char* target = p + static_cast<std::size_t>(c.top + y) * row;
    std::memmove(target + rest.leftBytes, p + static_cast<std::size_t>(y) * cropRow, cropRow);
    r -= rest.leftBytes + rest.rightBytes;
    std::memcpy(target, r, rest.leftBytes);
    std::memcpy(target + rest.leftBytes + cropRow, r + rest.leftBytes, rest.rightBytes);
  }
  // The top rows go in last, once every crop row has moved out of the buffer's start.
  std::memcpy(p, rest.pixels.get(), rest.topBytes);
  return crop;
}

std::uint64_t PictureBytesOf(int width, int height) {
  return width > 0 && height > 0 ? static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 3 : 0;
}

std::uint64_t JpegBytes(int width, int height) {
  const std::uint64_t picture = PictureBytesOf(width, height);
  // One and a half picture sizes: a 100 x 100 picture's 30000 bytes give 45000.
  return picture + picture / 2;
}

std::uint64_t SaveWindowBytes(int width, int height, const SaveCrop& crop) {
  return RestBytes(width, height, crop) + 2 * PictureBytesOf(crop.Width(), crop.Height()) +
         JpegBytes(crop.Width(), crop.Height());
}

CropAngles AnglesOfCrop(int width, int height, double hfov, double vfov, double pitch, const SaveCrop& c) {
  CropAngles a;
  a.hfov = c.Width() * hfov / width;
  a.vfov = c.Height() * vfov / height;
  // The top edge lies at vfov/2 + pitch; stepping down c.top rows and half the crop's height
  // reaches its middle. Example: vfov 60, pitch 0, height 600, crop top 150 and 300 rows high give
  // a.vfov 30 and pitch 30 - 15 - 15 = 0.
  a.pitch = vfov / 2 + pitch - c.top * vfov / height - a.vfov / 2;
  return a;
}

String SizeText(std::int64_t bytes) {
  const float k = static_cast<float>(bytes) / 1024.0f;
  char text[64];
  if (k < 1024.0f)
    std::snprintf(text, sizeof text, "%3.2f Kb", static_cast<double>(k));
  else
    std::snprintf(text, sizeof text, "%3.2f Mb", static_cast<double>(k / 1024.0f));
  return text;
}

AdjustmentValues ValuesOf(const SliderPositions& p) {
  // Positions map linearly: 50 gives 0.5.
  auto v = [](int position) { return position / 100.0; };
  return {v(p.contrast), v(p.brightness), v(p.gamma),  v(p.saturation), v(p.red),
          v(p.green),    v(p.blue),       v(p.amount), v(p.threshold)};
}

bool IsNeutral(const SliderPositions& p) { return p == SliderPositions{}; }

// The shift is capped at 31 so any negative level shifts by a defined amount; at level -2 a
// 1000-pixel side shows as 250.
int ViewExtent(int size, int zoomLevel) { return zoomLevel >= 0 ? size : size >> std::min(-zoomLevel, 31); }

bool ExceedsBox(int viewWidth, int viewHeight, int boxWidth, int boxHeight) {
  return viewWidth > boxWidth || viewHeight > boxHeight;
}

int FitZoomLevel(int width, int height, int boxWidth, int boxHeight) {
  // Example: 4000 x 3000 in an 800 x 600 box gives 1000 x 750 at level -2, still too big, and 500
  // x 375 at -3, which fits, so -3.
  int level = 0;
  // A box of no size is never fitted; the picture then ends as a point.
  while (level > -31 && ExceedsBox(ViewExtent(width, level), ViewExtent(height, level), boxWidth, boxHeight) &&
         (ViewExtent(width, level) > 0 || ViewExtent(height, level) > 0))
    --level;
  return level;
}

int PannedOffset(int offset, int delta, int bitmapSize, int viewSize) {
  offset += delta;
  // Example: bitmap 300, view 500, offset -150 and delta -100 give -250, which the second test
  // raises to -200.
  if (offset > 0) offset = 0;
  if (offset + viewSize < bitmapSize) offset = bitmapSize - viewSize;
  return offset;
}

String CubeFaceFileName(const String& chosen, const String& faceName) {
  // Nothing is put between the parts, so any underscore must come with faceName.
  return ExtractFilePath(chosen) + faceName + ExtractFileName(chosen);
}

}  // namespace ryn::stitcher
