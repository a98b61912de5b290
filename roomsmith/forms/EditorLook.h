// The pictures and colours of the editor's windows, drawn by code: button
// strips for the main window and its tool panel, the track and indicator of
// the sliders, the sun panel, the wall-height pictures and the splash.
#pragma once

#include <memory>

#include "vcl/Graphics.h"

namespace ryn::roomsmith {

namespace look {
constexpr TColor kWindow = RGB(236, 240, 245);     // the main window behind its tools
constexpr TColor kToolPanel = RGB(222, 228, 236);  // the 3D tool panel
constexpr TColor kWorkArea = RGB(250, 251, 253);
constexpr TColor kLabel = RGB(52, 64, 80);
constexpr TColor kExportLabel = RGB(0x30, 0x40, 0x00);  // the export label once export is offered
constexpr TColor kDisabledLabel = 0xA0A0A0;
constexpr TColor kIndicatorKey = clAqua;           // see-through colour of slider indicators
}  // namespace look

enum class EditorPicture {
  New, Open, Save, Export, Sketch, Decoration, View3D, Toolbar, Preferences, Help, Properties,
  Rotate, Pan, Zoom, Check, SunCast, AutoRender, DoRender, RenderPilot, Cancel, Continue,
};

// A four-state strip (normal, highlight, pressed, disabled) of square parts.
std::unique_ptr<TBitmap> ButtonStrip(EditorPicture picture, int size, TColor background = look::kWindow);
// A check box as a four-state strip: empty when normal or highlighted,
// ticked in the pressed part (which the selected state shows), grey disabled.
std::unique_ptr<TBitmap> CheckStrip(int size, TColor background = look::kToolPanel);
// A strip of a text button (OK, Cancel, Save...).
std::unique_ptr<TBitmap> TextButtonStrip(const String& text, int width, int height, TColor background = look::kWindow);

// Slider parts: the track stretched over the bar, and the indicator strip on
// the see-through colour.
std::unique_ptr<TBitmap> SliderTrack(bool horizontal);
std::unique_ptr<TBitmap> SliderIndicatorStrip(int width, int height);

// The sky the sun is placed on, and the sun itself on the see-through colour.
std::unique_ptr<TBitmap> SunPanelPicture(int width, int height);
std::unique_ptr<TBitmap> SunIconPicture(int size);
// A wall seen from the side at full, half or low height (1, 2, 3).
std::unique_ptr<TBitmap> WallHeightPicture(int mode, int width, int height);
// The program's own pointer (cursor slot 5): a cross with a small square for
// placing points; 32 x 32 on a see-through colour, its hot spot in `hot`.
std::unique_ptr<TBitmap> PlacingCursorPicture(TPoint* hot);
inline constexpr int kPlacingCursor = 5;
// The splash window's picture.
std::unique_ptr<TBitmap> SplashPicture(int width, int height);

}  // namespace ryn::roomsmith
