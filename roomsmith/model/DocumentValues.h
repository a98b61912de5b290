// Plain values the floor plan document stores besides the sketch: the
// canvas of sketch mode, the preferences carried in the document, the main
// window's view values, and the decoration block of a plan without
// decoration. The windows own live copies of these; the document file
// writes and reads them.
#pragma once

#include <array>
#include <memory>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ByteStream.h"

namespace ryn::roomsmith {

// One canvas unit is this many centimetres times the drawing scale.
inline constexpr double kCentimetresPerUnit = 1.9112310465976332;
inline constexpr double kUnitsPerCentimetre = 0.523222978080121;

// Length units of the preferences: 0 "ft.", 1 "cm.", 2 "in.", 3 "m.".
struct LengthUnit {
  const char* name;
  double factor;     // units per centimetre
  double gridStepCm; // grid step of sketch mode
};
inline constexpr int kUnitCount = 4;
// The unit of an index; an index outside the table reads as unit 0.
const LengthUnit& UnitAt(int index);

// The scroll of the sketch view, 0..1 along each slider; 0.5 centres.
struct SketchScroll {
  float x = 0.5f, y = 0.5f;
  void Save(ByteWriter& out) const;
  bool Load(ByteReader& in);
};

// The sketch's scroll as the document file last held it (read or saved).
// The canvas record keeps the scroll in pixels of the work area, which
// follow the window's size as well as the slider fractions; the window is
// the screen's, not the plan's. So while the user has not scrolled, zoomed
// or resized the canvas since then, the document writes the file's own
// pixels and fractions back, whatever size the work area has now, and an
// untouched plan reads as unchanged on any screen.
struct StoredScroll {
  std::int32_t scrollX = 0, scrollY = 0;  // the pixels the file holds
  SketchScroll saved;                     // and the fractions it holds with them
  // The fractions the sketch holds now for that same scroll: the file's, or
  // those a resize of the work area turned them into.
  SketchScroll live;
  float zoom = 1.0f, canvasWidth = 0, canvasHeight = 0;
};

// The canvas of sketch mode (the drawing area, its zoom and scroll).
struct CanvasValues {
  float canvasWidth = 1024, canvasHeight = 768;
  float scale = 1.0f;  // drawing scale
  float zoom = 1.0f;   // screen pixels per canvas unit
  std::int32_t scrollX = 0, scrollY = 0;
  bool showLengths = false, showGrid = true, snapToGrid = false;
  std::int32_t majorGridInterval = 4;
  std::int32_t reserved1 = 0, reserved2 = 0;
  // Not part of the record: the scroll the document file holds, once read or saved.
  std::optional<StoredScroll> stored;

  // The values of a new document; the three switches keep their state.
  void Reset();
  // The canvas record of the document.
  void Save(ByteWriter& out) const;
  bool Load(ByteReader& in);

  // Whether the scroll is still the one the file holds: same zoom and
  // canvas size, and the fractions `scroll` are those it had then (or a
  // resize of the work area gave it since).
  bool ScrollAsStored(const SketchScroll& scroll) const;
  // The scroll to write with these values: the file's own while
  // ScrollAsStored, else the live one. `scroll` becomes the fractions to write.
  CanvasValues ToWrite(SketchScroll& scroll) const;
  // The document was just read or written with these values and `scroll`:
  // what ToWrite gives is now what the file holds.
  void RememberStoredScroll(const SketchScroll& scroll);
  // The work area was resized and turned the fractions `before` into
  // `after`: a scroll the file held is still the file's.
  void FollowResize(const SketchScroll& before, const SketchScroll& after);
};

// Preferences the document carries (its properties record).
struct DocumentProperties {
  float wallShadowStrength = 1.67f;
  float wallShadowLength = 1.0f;
  std::uint8_t shadowsOverFurniture = 1;
  std::uint8_t wallShadows = 1;
  std::int32_t unitIndex = 0;
  double unitFactor = 0.0328083333333354;
  double wallHeightCm = 220;
  std::uint32_t wallColor = 0x475A93;  // #935A47, red in the low byte

  void Save(ByteWriter& out) const;
  bool Load(ByteReader& in);
};

// The main window's view values, read and written by the 3D view, the
// export and the document.
struct ViewValues {
  std::int32_t tool3D = -1;  // 0 rotate, 1 pan, 2 zoom; not reset by a new document
  double cameraDistance = 0;
  double cameraSpare = 0;
  double cameraTilt = 40;
  double cameraHeading = -70;
  std::array<double, 3> cameraPan{0, 0, 0};
  float fieldOfView = 40;
  std::uint8_t autoRender = 1;
  float nearClip = 0.5f;
  float farClip = 30000;
  std::int32_t wallHeightMode = 1;  // 1 full, 2 half, 3 low
  // Stored with the view: where the sun icon sits on its panel and the two light sliders.
  std::int32_t sunIconLeft = 84, sunIconTop = 30;
  float sunSlider = 0.8f, indoorSlider = 0.9f;
  float fovSlider = 0;

  // The values of a new document over a canvas of the given size.
  void NewDocument(float canvasWidth, float canvasHeight);
  // The view block of the document (81 bytes).
  void Save(ByteWriter& out) const;
  // Reads the view block; the field-of-view slider follows the field read.
  bool Load(ByteReader& in);
};
inline constexpr std::size_t kViewBlockSize = 81;

// What the document's decoration block holds besides the decoration model:
// the illumination switch, the properties record and the decoration view's
// scroll. The model itself (rooms, walls, openings, furniture, stairs,
// perimeters, lamps and lamp groups) is the content, shared by copies of
// the block; no content stands for an empty, never decorated plan. The
// decoration library reads and writes the block.
class DecorationContent;
struct DecorationBlock {
  std::uint8_t showIllumination = 0;
  DocumentProperties properties;
  float scrollX = 0.5f, scrollY = 0.5f;
  std::shared_ptr<DecorationContent> content;
};

// Preferences from the settings store (values are texts).
int ReadIntSetting(std::string_view text, int fallback);
bool ReadBoolSetting(std::string_view text, bool fallback);
double ReadDoubleSetting(std::string_view text, double fallback);
std::string WriteDoubleSetting(double value);
// The stored wall height, kept between 100 and 250 cm.
double ClampWallHeight(double cm);
// The unit index from its stored text: anything but 0..3 is unit 0.
int UnitIndexFromSetting(std::string_view text);

// A canvas side typed in the preferences (value in the current unit) as
// canvas units: within 1500 and 20000 cm and never below the content.
// Nothing when the text is no number or the value rounds to the current side.
std::optional<double> CanvasSideFromEdit(std::string_view text, double unitFactor, double scale, double currentSide,
                                         double contentMinimum);
// A canvas side in canvas units as the preferences show it, to hundredths.
double CanvasSideForDisplay(double side, double scale, double unitFactor);

}  // namespace ryn::roomsmith
