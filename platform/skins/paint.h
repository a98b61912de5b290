// Shared drawing helpers of the skins.
#pragma once

#include "skins/SkinImages.h"

#include <QColor>
#include <QImage>
#include <QLinearGradient>

namespace skins::detail {

// An opaque 24-bit picture filled with one colour.
inline QImage opaque(int w, int h, const QColor& fill) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(fill);
  return img;
}

inline QColor mix(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                          static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                          static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

// The caption bar's shading from its top to its bottom row, so that header
// buttons can sit on it seamlessly.
inline QLinearGradient headerGradient(FrameStyle style, double top, double bottom) {
  QLinearGradient g(0, top, 0, bottom);
  if (style == FrameStyle::Stitcher) {
    g.setColorAt(0.0, QColor(118, 150, 177));
    g.setColorAt(0.45, QColor(88, 120, 147));
    g.setColorAt(1.0, QColor(58, 84, 108));
  } else {
    g.setColorAt(0.0, QColor(255, 255, 255));
    g.setColorAt(0.6, QColor(238, 242, 247));
    g.setColorAt(1.0, QColor(214, 222, 232));
  }
  return g;
}

// Header buttons sit centred on the caption bar.
inline constexpr int kHeaderButtonSize = 19;
inline constexpr int kHeaderButtonTop = (kHeaderHeight - kHeaderButtonSize) / 2;

}  // namespace skins::detail
