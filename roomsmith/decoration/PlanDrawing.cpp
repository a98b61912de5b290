/*
 * Maps plan points to work-area pixels and builds wall-length labels: the text from the wall's
 * length in the chosen unit, an anchor beside the wall, a quarter turn for vertical walls, and the
 * shift that puts the text's edge just past that anchor from the font's glyph bounds.
 */
#include "decoration/PlanDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "decoration/GlfFont.h"
#include "decoration/Light2D.h"
#include "model/Helpers.h"
#include "model/NumberText.h"

namespace ryn::roomsmith {

// The offset is added before the zoom, and y is flipped against the work-area height: with height
// 600, zoom 2 and no offset, plan y 100 lands at pixel 400.
PlanPoint PlanToPixel(const PlanView& view, PlanPoint p) {
  return {(p.x + view.offsetX) * view.zoom, static_cast<float>(view.height) - (p.y + view.offsetY) * view.zoom};
}

WallLengthLabel MakeWallLengthLabel(const uWall2D& wall, float unitFactor, const std::string& unitName) {
  WallLengthLabel label;
  const float x1 = wall.x1, y1 = wall.y1, x2 = wall.x2, y2 = wall.y2;
  if (x1 == x2 && y1 == y2) return label;
  const double length = std::hypot(static_cast<double>(x2 - x1), static_cast<double>(y2 - y1)) *
                        static_cast<double>(kCmPerPlanUnit) * unitFactor;
  // Kept to hundredths: a length of 3.14159 becomes 314.159, rounds to 314 and shows as 3.14
  // followed by the unit name.
  const double rounded = RoundToInt(static_cast<float>(length * 100)) * 0.01;
  label.text = FixedNumber(rounded, 2) + unitName;
  label.shown = true;
  // A horizontal wall gets its label 20 units left of its middle: above it when the wall runs
  // towards +x, otherwise below it with the text's top at the anchor.
  if (y1 == y2) {
    label.x = x1 - 20 + (x2 - x1) / 2;
    label.y = x2 > x1 ? y2 + 10 : y2 - 10;
    label.edge = x2 > x1 ? 1 : -1;
  } else if (x1 == x2) {
    // Turned a quarter either way, the text's top faces away from the wall.
    label.edge = 1;
    if (y1 > y2) {
      label.x = x1 + 10;
      label.y = y2 + (y1 - y2) / 2 + 30;
      label.rotation = -90;
    } else {
      label.x = x1 - 10;
      label.y = y2 + (y1 - y2) / 2 - 30;
      label.rotation = 90;
    }
  } else {
    // An oblique wall keeps edge 0 and no turn, so the text is centred on the anchor and is not
    // shifted.
    label.x = x1 - 20 + (x2 - x1) / 2;
    label.y = y2 + (y1 - y2) / 2;
  }
  return label;
}

float LabelTextShift(const WallLengthLabel& label, const GlfFont& font) {
  if (label.edge == 0) return 0;
  float bottom = 0, top = 0;
  bool any = false;
  for (const char ch : label.text) {
    const GlfSymbol* s = font.symbols[static_cast<unsigned char>(ch)].get();
    // Missing glyphs and glyphs whose bottom lies above their top add nothing to the text's
    // extent.
    if (!s || s->bottomY > s->topY) continue;
    bottom = any ? std::min(bottom, s->bottomY) : s->bottomY;
    top = any ? std::max(top, s->topY) : s->topY;
    any = true;
  }
  if (!any) return 0;
  // The clearance is in plan units, and the text is drawn at 6 times font size, so it is divided
  // by 6 to become font units.
  const float clearance = kLabelClearance / 6;
  // Edge +1 lifts the text so its lowest glyph bottom sits one clearance above the anchor; with
  // bottom -0.3 the shift is 0.333 + 0.3. Edge -1 lowers it so its highest top sits one clearance
  // below.
  return label.edge > 0 ? clearance - bottom : -clearance - top;
}

}  // namespace ryn::roomsmith
