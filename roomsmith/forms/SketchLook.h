// Pictures of the sketch toolbar and the scale dialog, drawn by code: one
// four-state strip (normal, highlight, pressed, disabled) per button.
#pragma once

#include <memory>

#include "vcl/Graphics.h"

namespace ryn::roomsmith {

namespace sketchlook {
constexpr TColor kWindow = RGB(236, 240, 245);
constexpr TColor kLabel = RGB(52, 64, 80);
constexpr TColor kHeader = RGB(70, 96, 130);
}  // namespace sketchlook

enum class SketchGlyph {
  Select, Move, ZoomIn, ZoomOut, Delete, ZoomReset, MoveAll, Polywall, WallScale, Extrude, Divide, Bisect,
  SnapToGrid, ShowGrid, WallLengths, ImageGuide, Hide, Collapse, Uncollapse,
};

std::unique_ptr<TBitmap> SketchButtonStrip(SketchGlyph glyph, int size, TColor background = sketchlook::kWindow);
std::unique_ptr<TBitmap> SketchTextButtonStrip(const String& text, int width, int height,
                                               TColor background = sketchlook::kWindow);

}  // namespace ryn::roomsmith
