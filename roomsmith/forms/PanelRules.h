// The arithmetic of the decoration panels' controls, apart from the windows.
#pragma once

#include <optional>

namespace ryn::roomsmith {

// A slider from 0 to 1 standing for values from min to max.
struct SliderRange {
  float min, max;
};
inline constexpr SliderRange kAmbientRange{0.3f, 1.0f};
inline constexpr SliderRange kLampRadiusRange{75.0f, 750.0f};  // cm
inline constexpr SliderRange kBulbDistanceRange{50.0f, 400.0f};  // cm
inline constexpr SliderRange kStrengthRange{0.0f, 1.0f};

float SliderValue(SliderRange range, float position);
// The whole text as a number; a decimal comma reads as a point, as users of
// either habit type it. Nothing for anything else.
std::optional<double> ParsePanelNumber(const char* text);
// Where a value sits on the slider; 0.5 when the selected items differ (or
// nothing is selected: the value is -1 then).
float SliderPositionFor(SliderRange range, float value, bool shared);

// A height typed in the current unit (factor = units per cm), as the wall
// panel takes it: the new height in cm, or nothing when the text is not a
// number above 0 or shows the same value at 0.01 resolution.
bool TypedHeightCm(const char* text, float unitFactor, float shownCm, float& newCm);

}  // namespace ryn::roomsmith
