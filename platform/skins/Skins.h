// The pictures of the windows, drawn by code: button state strips, window
// frame pieces, header buttons, illustrations and the rotation cursor. The
// same call always gives the same pixels. Glyph pictures need only QImage and
// QPainter; pictures with text need a QGuiApplication for the fonts.
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRectF>
#include <QSize>
#include <QString>

#include <string>
#include <vector>

class QPainter;

namespace skins {

// Colours of the stitcher's windows, as the forms use them.
namespace colour {
inline const QColor kFrame(82, 114, 141);          // frame colour 9269842
inline const QColor kPanel(70, 102, 128);          // panel colour 8414790
inline const QColor kAccent(255, 154, 64);         // selection colour 4233727
inline const QColor kLabel(204, 204, 204);         // label colour 13421772
inline const QColor kLabelDisabled(124, 140, 160); // label colour 10521980
inline const QColor kCaption(221, 221, 221);       // caption font colour 14540253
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
  AdjustColors, Settings, Reset, Detect, Align, ShowMerge, Unlock, Advanced, Automatic, Manual,
  FullPanorama, PartialPanorama,
  // optics
  OneRow, CircularFisheye, CroppedFisheye, FullFrameFisheye, Donut, Cubic,
  OneShot, TwoShots, ThreeShots, NikonConverter, RaynoxConverter,
  MirrorEgg, MirrorPal, MirrorPanoMaxx, MirrorKaidan, Mirror0360, MirrorOneShot,
  // small pictures beside settings
  ForceLens, FindRoll, FindPitch, FineTuning, ColorCorrection,
};

// Draws a glyph into a square box with the given ink; the accent colours
// details (arrow heads, lens glass).
void drawGlyph(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& ink, const QColor& accent);

// A strip of four equal pictures of a button, left to right: normal,
// highlight, pressed, disabled, on an opaque background (strips are kept at
// 24 bits per pixel).
QImage buttonStrip(Glyph glyph, QSize part, const QColor& background = colour::kPanel);
QImage textButtonStrip(const QString& text, QSize part, const QColor& background = colour::kPanel);

// The two window frames: the stitcher's blue one and the editor's white one.
enum class FrameStyle { Stitcher, Editor };

// Frame piece 0-11 in the order of the frame's image table: 0-2 header left,
// centre, right; 3-5 right edge top, centre, bottom; 6-8 bottom edge right,
// centre, left; 9-11 left edge bottom, centre, top. Centre pieces stretch and
// are uniform along their edge.
QImage framePiece(FrameStyle style, int index);
// The sizes the frame takes from its pieces.
inline constexpr int kHeaderHeight = 35;
inline constexpr int kSideWidth = 10;
inline constexpr int kBottomHeight = 15;

enum class HeaderButton { Close, Minimize, Maximize };
QImage headerButtonStrip(FrameStyle style, HeaderButton button);

enum class Illustration {
  Splash,            // the program's picture, 400 x 300
  OpticsSelection,   // beside the optics choice
  Welcome,           // the first-start tip
  Resize,            // the resize window
  ModeSelection,     // automatic or manual stitching
  NameBar,           // background of the name bar above a view, stretched
};
QImage illustration(Illustration which);

// The rotation cursor: 32 x 32 with transparency, and where it points.
QImage rotationCursor(QPoint* hotSpot = nullptr);

// Every picture under a stable name, in a fixed order: "frame/stitcher/0",
// "header/editor/close", "button/next", "optics/donut", "illustration/splash",
// "cursor/rotation" and so on.
struct Picture {
  std::string name;
  QImage image;
};
std::vector<Picture> allPictures();
// One picture by its name; a null image for a name that is not there.
QImage picture(const std::string& name);

// A review sheet: a sample window put together from the frame pieces and
// header buttons of each style, and every button strip, in one image.
QImage reviewSheet();

}  // namespace skins
