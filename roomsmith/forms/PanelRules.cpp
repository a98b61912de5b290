/*
 * Holds the window-free arithmetic behind the decoration panels: slider positions and values,
 * typed numbers at 0.01 resolution, offset locks, pad speed and wall zoom steps.
 */
#include "forms/PanelRules.h"

#include <cmath>
#include <cstdlib>

#include "model/Helpers.h"
#include "model/NumberText.h"
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

namespace ryn::roomsmith {

std::optional<double> ParsePanelNumber(const char* text) { return ReadTypedNumber(text ? text : ""); }

float SliderValue(SliderRange range, float position) { return range.min + (range.max - range.min) * position; }

float SliderPositionFor(SliderRange range, float value, bool shared) {
  if (!shared || value < 0) return 0.5f;
  // The inverse of SliderValue: 412.5 on the 75 to 750 lamp radius range gives 0.5.
  return (value - range.min) / (range.max - range.min);
}

bool TypedHeightCm(const char* text, float unitFactor, float shownCm, float& newCm) {
  const std::optional<double> parsed = ParsePanelNumber(text);
  if (!parsed || !(*parsed > 0) || !(unitFactor > 0)) return false;
  const double v = *parsed;
  // Compared in the shown unit: 250 cm at factor 0.01 gives 250, and typed "2.5" gives 250 too, so
  // nothing changes.
  if (RoundToInt(static_cast<float>(shownCm * unitFactor * 100)) == RoundToInt(static_cast<float>(v * 100)))
    return false;
  newCm = static_cast<float>(v / unitFactor);
  return true;
}

OffsetLocks ClickLock(OffsetLocks locks, bool xAxis) {
  bool& mine = xAxis ? locks.x : locks.y;
  bool& other = xAxis ? locks.y : locks.x;
  if (mine) {
    mine = false;
  } else {
    mine = true;
    other = false;
  }
  return locks;
}

float PadSpeed(int position, int size) {
  if (size <= 0) return 0;
  // Size 200 with position 150 gives f = 0.25, and 35 × 0.25³ × 0.05 ≈ 0.027; the cube keeps the
  // sign.
  float f = static_cast<float>(position - size / 2) / static_cast<float>(size);
  if (std::fabs(f) < 0.025f) f = 0;
  return 35.0f * f * f * f * 0.05f;
}

// Slider 0 to 1 rounds to steps 0 to 7; step 3 is scale 1.0, and WallZoomPosition maps 1.0 back to
// 3/7.
int WallZoomStep(float sliderValue) { return static_cast<int>(7 * sliderValue + 0.5f); }
float WallZoomScale(int step) { return 0.25f * static_cast<float>(step) + 0.25f; }
float WallZoomPosition(float scale) { return static_cast<float>(static_cast<int>((scale - 0.25f) / 0.25f)) / 7.0f; }

float RoomWallHeightAfterTyping(const char* text, float unitFactor, float storedCm) {
  const std::optional<double> t = ParsePanelNumber(text);
  if (t && *t > 0 && unitFactor > 0 &&
      RoundToInt(static_cast<float>(storedCm * unitFactor * 100)) != RoundToInt(static_cast<float>(*t * 100)))
    storedCm = static_cast<float>(*t / unitFactor);
  // The clamp applies even when the text was rejected.
  return std::clamp(storedCm, 0.0f, 250.0f);
}

// 2.199 rounds to 220 hundredths, so it shows as "2.2".
std::string ShortNumber(double value) { return ShortestNumber(RoundToInt(static_cast<float>(value * 100)) * 0.01); }

}  // namespace ryn::roomsmith
