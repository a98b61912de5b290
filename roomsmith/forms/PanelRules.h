// The arithmetic of the decoration panels' controls, apart from the windows.
#pragma once

#include <optional>
#include <string>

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

// The texture panel's offset locks: at most one axis is locked. A click on
// an unlocked axis locks it and frees the other; on a locked one frees it.
struct OffsetLocks {
  bool x = false, y = false;
  friend bool operator==(const OffsetLocks&, const OffsetLocks&) = default;
};
OffsetLocks ClickLock(OffsetLocks locks, bool xAxis);

// The offset pad: how far the pointer lies from the pad's centre along one
// axis, as plan units per timer tick (35 f^3 x 0.05 with f the offset as a
// fraction of the pad's size; nothing within 2.5 % of the centre).
float PadSpeed(int position, int size);

// The wall texture zoom slider: eight steps of 0.25 from 0.25 to 2.0.
int WallZoomStep(float sliderValue);
float WallZoomScale(int step);
float WallZoomPosition(float scale);

// The room's wall height typed in the texture panel: the stored height (cm)
// after the text; unchanged for anything but a number above 0 that differs
// at 0.01 resolution, and always kept within 0 to 250 cm.
float RoomWallHeightAfterTyping(const char* text, float unitFactor, float storedCm);

// A number as the panels show it: the value rounded to 0.01, without
// trailing zeros ("2.2", "250").
std::string ShortNumber(double value);

}  // namespace ryn::roomsmith
