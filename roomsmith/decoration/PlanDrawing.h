// The decoration plan as one frame: floors, wall shadows, the 2D
// illumination, walls, the ground frame, lamp icons and wall-length labels,
// drawn with OpenGL into the current context and framebuffer. The window
// side hands it the view and makes the context current; what the frame
// shows is decided here.
#pragma once

#include <string>

#include "decoration/TextureMode.h"

namespace ryn::roomsmith {

struct PlanView {
  int width = 0, height = 0;  // work area, pixels
  float zoom = 1.0f;
  float offsetX = 0, offsetY = 0;  // plan units
  bool showIllumination = false;
  // The preferences' two shadow switches.
  bool wallsCastShadows = true;
  bool shadowsOverFurniture = false;
  bool showWallLengths = false;
  // Preferences: plan length in cm times this gives the unit; its name.
  float unitFactor = 0.01f;
  std::string unitName = "m.";
  std::string programFolder;  // with its trailing '/'
};

// Where a plan point lands in work-area pixels, y counted from the top.
PlanPoint PlanToPixel(const PlanView& view, PlanPoint p);

inline constexpr float kGroundFrameWidth = 5.0f;
inline constexpr TexTint kSelectionOrange{1, 0.597656f, 0};

// A wall's length label: its text and where it goes, in plan units, with
// its turn about z in degrees. A wall of no length has no label.
struct WallLengthLabel {
  bool shown = false;
  std::string text;
  float x = 0, y = 0;
  float rotation = 0;
  // Which edge of the text (in its own frame, after the turn) is the point
  // for: +1 the bottom, the text standing beside its wall away from it; -1
  // the top, for a label below its wall; 0 the middle, for an oblique wall.
  int edge = 0;
};
WallLengthLabel MakeWallLengthLabel(const uWall2D& wall, float unitFactor, const std::string& unitName);
struct GlfFont;
// How far, in font units (the text is drawn 6 times their size), it is
// moved along its own y so that the label's edge lies just beyond its point
// (the font's glyphs stand about their origin): a label 10 units off its
// wall then clears the marks of a door across the wall, which reach 10.24.
inline constexpr float kLabelClearance = 2.0f;  // plan units past the point
float LabelTextShift(const WallLengthLabel& label, const GlfFont& font);

// What the pointer carries, drawn over the plan. The controller moves and
// places it (for furniture `uSetFurniture::PlaceCarried`) before the frame.
struct PlanCarried {
  const uFurniture* furniture = nullptr;
  const uStair2D* stair = nullptr;
  const uObjInWall* opening = nullptr;
  // A window between two points: shown when both points are set, green
  // when the two points are accepted on the start point's wall.
  bool windowPoints = false;
  PlanPoint windowStart, windowEnd;
  bool windowAccepted = false;
};

// The whole frame (the buffers are swapped by the caller).
void DrawPlan(const uTextureMode& mode, const PlanView& view, const PlanCarried* carried = nullptr);
// Every 2D wall's length label in the current GL state, in the colour the
// drawing before left; nothing without the plan font.
void DrawWallLengths(const uSetWall2D& walls, const PlanView& view);

}  // namespace ryn::roomsmith
