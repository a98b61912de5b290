// The skins' pictures as the toolkit draws them, for the skins' own code, the
// dump tool and the skins' tests. Windows take them as bitmaps from Skins.h.
// Glyph pictures need only QImage and QPainter; pictures with text need a
// QGuiApplication for the fonts.
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRectF>
#include <QSize>
#include <QString>

#include <string>
#include <vector>

#include "skins/Skins.h"

class QPainter;

namespace skins::image {

// The colours of Skins.h as the painter takes them.
namespace colour {
inline QColor q(TColor c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline const QColor kFrame = q(skins::colour::kFrame);
inline const QColor kPanel = q(skins::colour::kPanel);
inline const QColor kAccent = q(skins::colour::kAccent);
inline const QColor kLabel = q(skins::colour::kLabel);
inline const QColor kLabelDisabled = q(skins::colour::kLabelDisabled);
inline const QColor kCaption = q(skins::colour::kCaption);
}  // namespace colour

// Draws a glyph into a square box with the given ink; the accent colours
// details (arrow heads, lens glass).
void drawGlyph(QPainter& painter, Glyph glyph, const QRectF& box, const QColor& ink, const QColor& accent);

// See Skins.h for what each picture is.
QImage buttonStrip(Glyph glyph, QSize part, const QColor& background = colour::kPanel);
QImage textButtonStrip(const QString& text, QSize part, const QColor& background = colour::kPanel);
QImage editorToolStrip(Glyph glyph, QSize part, const QColor& background = colour::q(kEditorToolBackground));
QImage framePiece(FrameStyle style, int index);
QImage headerButtonStrip(FrameStyle style, HeaderButton button);
QImage illustration(Illustration which);
// 32 x 32 with an alpha channel.
QImage rotationCursor(QPoint* hotSpot = nullptr);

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

}  // namespace skins::image
