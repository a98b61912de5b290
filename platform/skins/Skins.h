// The pictures of the windows, drawn by code: button state strips, window
// frame pieces, header buttons, illustrations and the rotation cursor. The
// same call always gives the same pixels. Every picture comes as a new 24-bit
// bitmap that the caller owns; pictures with text need the application to
// exist (for the fonts).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vcl/Graphics.h"

namespace skins {

// Colours of the stitcher's windows, as the forms use them.
namespace colour {
constexpr TColor kFrame = RGB(82, 114, 141);          // frame colour 9269842
constexpr TColor kPanel = RGB(70, 102, 128);          // panel colour 8414790
constexpr TColor kAccent = RGB(255, 154, 64);         // selection colour 4233727
constexpr TColor kLabel = RGB(204, 204, 204);         // label colour 13421772
constexpr TColor kLabelDisabled = RGB(124, 140, 160); // label colour 10521980
constexpr TColor kCaption = RGB(221, 221, 221);       // caption font colour 14540253
}  // namespace colour

// What a button shows.
enum class Glyph {
  // wizard navigation and answers
  Next, Back, Cancel, Ok, No, Help, Close, Save,
  // views
  ZoomIn, ZoomOut, Fit, RealSize, Preview, Edit, Caps,
  // pictures
  AddImage, RemoveImage, ChangeImage, OpenFile, Sort, ChangeSort, FlipHorizontal, FlipVertical, Rotate,
  // adjusting
  AdjustColors, Settings, Reset, Detect, Align, ShowMerge, Lock, Unlock, Advanced, Automatic, Manual,
  FullPanorama, PartialPanorama,
  // optics
  OneRow, CircularFisheye, CroppedFisheye, FullFrameFisheye, Donut, Cubic,
  OneShot, TwoShots, ThreeShots, NikonConverter, RaynoxConverter,
  MirrorEgg, MirrorPal, MirrorPanoMaxx, MirrorKaidan, Mirror0360, MirrorOneShot,
  // small pictures beside settings
  ForceLens, FindRoll, FindPitch, FineTuning, ColorCorrection,
  // the floor plan editor's decoration tools
  AddWindow, AddDoor, AddFurniture, AddStair, SnapToFurniture, SnapToWalls, IlluminationMode, ShowIllumination,
  // the room panel's floor texture offset pad, its arrows and its axis locks
  OffsetPad, OffsetUp, OffsetDown, OffsetLeft, OffsetRight, LockX, LockY,
};

// A strip of four equal pictures of a button, left to right: normal,
// highlight, pressed, disabled, on an opaque background.
std::unique_ptr<TBitmap> buttonStrip(Glyph glyph, TSize part, TColor background = colour::kPanel);
std::unique_ptr<TBitmap> textButtonStrip(const String& text, TSize part, TColor background = colour::kPanel);
// The same four states in the floor plan editor's light tool windows.
constexpr TColor kEditorToolBackground = RGB(236, 240, 245);
std::unique_ptr<TBitmap> editorToolStrip(Glyph glyph, TSize part, TColor background = kEditorToolBackground);

// The two window frames: the stitcher's blue one and the editor's white one.
enum class FrameStyle { Stitcher, Editor };

// Frame piece 0-11 in the order of the frame's image table: 0-2 header left,
// centre, right; 3-5 right edge top, centre, bottom; 6-8 bottom edge right,
// centre, left; 9-11 left edge bottom, centre, top. Centre pieces stretch and
// are uniform along their edge. Any other index gives an empty bitmap.
std::unique_ptr<TBitmap> framePiece(FrameStyle style, int index);
// The sizes the frame takes from its pieces.
inline constexpr int kHeaderHeight = 35;
inline constexpr int kSideWidth = 10;
inline constexpr int kBottomHeight = 15;

enum class HeaderButton { Close, Minimize, Maximize };
std::unique_ptr<TBitmap> headerButtonStrip(FrameStyle style, HeaderButton button);

enum class Illustration {
  Splash,            // the program's picture, 400 x 300
  OpticsSelection,   // beside the optics choice
  Welcome,           // the first-start tip
  Resize,            // the resize window
  ModeSelection,     // automatic or manual stitching
  NameBar,           // background of the name bar above a view, stretched
};
std::unique_ptr<TBitmap> illustration(Illustration which);

// The rotation cursor: 32 x 32, transparent (its transparent colour marks
// where the cursor is see-through), and where it points; ready for
// Screen->SetCursors.
constexpr TColor kCursorTransparentColor = clFuchsia;
std::unique_ptr<TBitmap> rotationCursor(TPoint* hotSpot = nullptr);

// Every picture's stable name, in a fixed order: "frame/stitcher/0",
// "header/editor/close", "button/next", "optics/donut", "illustration/splash",
// "cursor/rotation" and so on.
std::vector<String> pictureNames();
// One picture by its name; an empty bitmap for a name that is not there.
std::unique_ptr<TBitmap> picture(const String& name);

}  // namespace skins
