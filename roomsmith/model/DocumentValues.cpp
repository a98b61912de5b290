/*
 * Reads, writes and checks the document's value records and converts preference texts and canvas
 * sides. Each Load reads all of its fields into locals or a copy before testing any of them, and
 * copies them into the object only when every check passes, so a failed record leaves the live
 * values as they were and the ByteReader keeps the first reason. Beside its record the canvas
 * keeps a StoredScroll: RememberStoredScroll after a read or save, FollowResize on each resize of
 * the work area and ToWrite before saving let an untouched plan write back the file's own scroll
 * bytes.
 */
#include "DocumentValues.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Helpers.h"
#include "NumberText.h"

namespace ryn::roomsmith {

namespace {

// The factor is units per centimetre. The grid step is in centimetres: for feet it is 1/factor,
// one foot; for inches it is ten inches; for centimetres and metres it is 20 and 25 cm.
constexpr LengthUnit kUnits[kUnitCount] = {
    {"ft.", 0.0328083333333354, 1 / 0.0328083333333354},
    {"cm.", 1.0, 20},
    {"in.", 0.3937007874015748, 10 / 0.3937007874015748},
    {"m.", 0.01, 25},
};

bool Finite(float v) { return std::isfinite(v); }
bool Finite(double v) { return std::isfinite(v); }

// A presence byte or switch: anything but 0 or 1 means the bytes are not a document's.
bool ReadFlag(ByteReader& in, std::uint8_t& flag, const char* what) {
  // ReadFlag tests only a read that succeeded, so a file that ends here reports the early end and
  // not a bad flag.
  flag = in.U8();
  if (in.Ok() && flag > 1) in.Fail(std::string(what) + " is neither 0 nor 1");
  return in.Ok();
}

}  // namespace

const LengthUnit& UnitAt(int index) { return kUnits[index >= 0 && index < kUnitCount ? index : 0]; }

// Clearing stored keeps a new plan from matching the scroll of a file read earlier; showLengths,
// showGrid and snapToGrid are left alone.
void CanvasValues::Reset() {
  canvasWidth = 2048;
  canvasHeight = 1536;
  scale = 1.0f;
  zoom = 1.0f;
  scrollX = scrollY = 0;
  majorGridInterval = 4;
  reserved1 = reserved2 = 0;
  stored.reset();
}

bool CanvasValues::ScrollAsStored(const SketchScroll& scroll) const {
  // The compare is exact float equality on all five values, so any scroll, zoom or canvas resize
  // ends the match until RememberStoredScroll records a new one.
  return stored && stored->zoom == zoom && stored->canvasWidth == canvasWidth &&
         stored->canvasHeight == canvasHeight && stored->live.x == scroll.x && stored->live.y == scroll.y;
}

CanvasValues CanvasValues::ToWrite(SketchScroll& scroll) const {
  // Even when the pixels of the current screen differ, written gets the pixels the file held and
  // `scroll` gets its fractions, so the bytes written match the file's.
  CanvasValues written = *this;
  if (ScrollAsStored(scroll)) {
    written.scrollX = stored->scrollX;
    written.scrollY = stored->scrollY;
    scroll = stored->saved;
  }
  return written;
}

void CanvasValues::RememberStoredScroll(const SketchScroll& scroll) {
  if (ScrollAsStored(scroll)) return;  // the file got the stored scroll again
  // The current pixels are recorded, and both saved and live take the same fractions.
  stored = StoredScroll{scrollX, scrollY, scroll, scroll, zoom, canvasWidth, canvasHeight};
}

void CanvasValues::FollowResize(const SketchScroll& before, const SketchScroll& after) {
  // This moves live only while the match holds; after the user has scrolled, a resize has nothing
  // to carry over.
  if (ScrollAsStored(before)) stored->live = after;
}

void CanvasValues::Save(ByteWriter& out) const {
  // The float sizes are truncated, so 2048.7 is written as 2048; Load accepts only 1..1000000.
  out.I32(TruncToInt(canvasWidth));
  out.I32(TruncToInt(canvasHeight));
  out.I32(scrollX);
  out.I32(scrollY);
  out.F32(zoom);
  out.F32(scale);
  out.I32(reserved1);
  out.I32(reserved2);
}

bool CanvasValues::Load(ByteReader& in) {
  // The eight fields make 32 bytes, all read before any check.
  const std::int32_t width = in.I32(), height = in.I32();
  const std::int32_t sx = in.I32(), sy = in.I32();
  const float z = in.F32(), s = in.F32();
  const std::int32_t r1 = in.I32(), r2 = in.I32();
  if (!in.Ok()) return false;
  // The canvas divides by its zoom and scale and draws a grid line per step
  // of its size: none of them may be zero, negative or absurd.
  if (width < 1 || height < 1 || width > 1000000 || height > 1000000) {
    in.Fail("the canvas size is out of range");
    return false;
  }
  if (!Finite(z) || z <= 0 || z > 1000 || !Finite(s) || s <= 0 || s > 1e6) {
    in.Fail("the canvas zoom or drawing scale is out of range");
    return false;
  }
  canvasWidth = static_cast<float>(width);
  canvasHeight = static_cast<float>(height);
  scrollX = sx;
  scrollY = sy;
  zoom = z;
  scale = s;
  reserved1 = r1;
  reserved2 = r2;
  return true;
}

void SketchScroll::Save(ByteWriter& out) const {
  out.F32(x);
  out.F32(y);
}

bool SketchScroll::Load(ByteReader& in) {
  const float fx = in.F32(), fy = in.F32();
  if (!in.Ok()) return false;
  // Written as a negation so that a NaN, for which every comparison is false, also fails.
  if (!(fx >= 0 && fx <= 1 && fy >= 0 && fy <= 1)) {
    in.Fail("a scroll position is outside 0..1");
    return false;
  }
  x = fx;
  y = fy;
  return true;
}

void DocumentProperties::Save(ByteWriter& out) const {
  out.F32(wallShadowStrength);
  out.F32(wallShadowLength);
  out.U8(shadowsOverFurniture);
  out.U8(wallShadows);
  out.I32(unitIndex);
  out.F64(unitFactor);
  out.F64(wallHeightCm);
  out.U32(wallColor);
}

bool DocumentProperties::Load(ByteReader& in) {
  // p starts from the defaults and replaces *this only at the end.
  DocumentProperties p;
  p.wallShadowStrength = in.F32();
  p.wallShadowLength = in.F32();
  if (!ReadFlag(in, p.shadowsOverFurniture, "the shadows-over-furniture switch")) return false;
  if (!ReadFlag(in, p.wallShadows, "the wall-shadow switch")) return false;
  p.unitIndex = in.I32();
  p.unitFactor = in.F64();
  p.wallHeightCm = in.F64();
  p.wallColor = in.U32();
  if (!in.Ok()) return false;
  // The index must select an entry of kUnits; the colour must fit in 24 bits.
  if (p.unitIndex < 0 || p.unitIndex >= kUnitCount) {
    in.Fail("the length unit is unknown");
    return false;
  }
  if (!Finite(p.wallShadowStrength) || !Finite(p.wallShadowLength) || !Finite(p.unitFactor) || p.unitFactor <= 0 ||
      !Finite(p.wallHeightCm) || p.wallHeightCm < 0 || p.wallColor > 0xFFFFFF) {
    in.Fail("a property value is out of range");
    return false;
  }
  *this = p;
  return true;
}

void ViewValues::NewDocument(float canvasWidth, float canvasHeight) {
  // For a 2048 x 1536 canvas the distance is 1.1 * 2048 = 2252.8; tool3D is not touched.
  cameraDistance = 1.1 * std::max(canvasWidth, canvasHeight);
  cameraSpare = 0;
  cameraTilt = 40;
  cameraHeading = -70;
  cameraPan = {0, 0, 0};
  fieldOfView = 40;
  nearClip = 0.5f;
  farClip = 30000;
  autoRender = 1;
  wallHeightMode = 1;
  sunIconLeft = 84;
  sunIconTop = 30;
  fovSlider = 0;
  sunSlider = 0.8f;
  indoorSlider = 0.9f;
}

void ViewValues::Save(ByteWriter& out) const {
  out.F64(cameraDistance);
  out.F64(cameraSpare);
  out.F64(cameraTilt);
  out.F64(cameraHeading);
  // 4 + 3 doubles (56 bytes), the field of view (4), the flag (1), three ints (12) and two sliders
  // (8) make kViewBlockSize, 81. nearClip, farClip, fovSlider and tool3D are not written.
  for (const double v : cameraPan) out.F64(v);
  out.F32(fieldOfView);
  out.U8(autoRender);
  out.I32(sunIconLeft);
  out.I32(sunIconTop);
  out.I32(wallHeightMode);
  out.F32(sunSlider);
  out.F32(indoorSlider);
}

bool ViewValues::Load(ByteReader& in) {
  // Starting from *this keeps the fields that are not in the block at their live values.
  ViewValues v = *this;
  v.cameraDistance = in.F64();
  v.cameraSpare = in.F64();
  v.cameraTilt = in.F64();
  v.cameraHeading = in.F64();
  for (double& p : v.cameraPan) p = in.F64();
  v.fieldOfView = in.F32();
  v.autoRender = in.U8();
  v.sunIconLeft = in.I32();
  v.sunIconTop = in.I32();
  v.wallHeightMode = in.I32();
  v.sunSlider = in.F32();
  v.indoorSlider = in.F32();
  if (!in.Ok()) return false;
  const bool finite = Finite(v.cameraDistance) && Finite(v.cameraSpare) && Finite(v.cameraTilt) &&
                      Finite(v.cameraHeading) && Finite(v.cameraPan[0]) && Finite(v.cameraPan[1]) &&
                      Finite(v.cameraPan[2]) && Finite(v.fieldOfView);
  if (!finite || !(v.sunSlider >= 0 && v.sunSlider <= 1) || !(v.indoorSlider >= 0 && v.indoorSlider <= 1)) {
    in.Fail("a view value is out of range");
    return false;
  }
  // The slider is derived, not stored: a field of view of 40 gives 5/65 ≈ 0.077, and 100 gives 1.
  v.fovSlider = (v.fieldOfView - 35) / 65;
  *this = v;
  return true;
}

int ReadIntSetting(std::string_view text, int fallback) {
  int value = 0;
  const char* end = text.data() + text.size();
  const char* start = text.data();
  // from_chars takes no '+', so one is skipped here. The whole text must be the number: "+12"
  // gives 12, while "12 " and "+" give the fallback.
  if (!text.empty() && text.front() == '+') ++start;
  const auto [ptr, ec] = std::from_chars(start, end, value);
  return ec == std::errc() && ptr == end && start != end ? value : fallback;
}

bool ReadBoolSetting(std::string_view text, bool fallback) {
  // Only the exact texts "0" and "1" count; "true" or " 1" give the fallback.
  if (text == "0") return false;
  if (text == "1") return true;
  return fallback;
}

double ReadDoubleSetting(std::string_view text, double fallback) { return text::ReadNumber(text).value_or(fallback); }

std::string WriteDoubleSetting(double value) { return text::RoundTripNumber(value); }

double ClampWallHeight(double cm) { return std::clamp(cm, 100.0, 250.0); }

int UnitIndexFromSetting(std::string_view text) {
  const int index = ReadIntSetting(text, 0);
  return index >= 0 && index < kUnitCount ? index : 0;
}

std::optional<double> CanvasSideFromEdit(std::string_view text, double unitFactor, double scale, double currentSide,
                                         double contentMinimum) {
  const std::optional<double> typed = ReadTypedNumber(text);
  if (!typed || unitFactor <= 0 || scale <= 0) return std::nullopt;
  // For "50" in metres (factor 0.01) at scale 1: 50 / 0.01 * 0.5232 ≈ 2616.1 canvas units, which
  // lies between the bounds and so becomes max(2616.1, contentMinimum).
  const double a = *typed / unitFactor / scale * kUnitsPerCentimetre;
  const auto hundredths = [](double v) { return RoundToInt(static_cast<float>(v * 100)) * 0.01; };
  // An edit that only retypes the shown value changes nothing.
  if (hundredths(a) == hundredths(currentSide)) return std::nullopt;
  // The bounds are divided by the drawing scale, so a larger scale allows fewer canvas units.
  // Above the upper bound the upper bound is returned as it is.
  const double lower = 784.8344671201814 / scale, upper = 10464.45956160242 / scale;
  if (a > upper) return upper;
  if (a >= lower) return std::max(a, contentMinimum);
  return std::max(lower, contentMinimum);
}

double CanvasSideForDisplay(double side, double scale, double unitFactor) {
  // A side of 2048 at scale 1 in metres: 2048 * 1.9112 * 0.01 ≈ 39.142, shown as 39.14.
  return RoundToInt(static_cast<float>(side * scale * kCentimetresPerUnit * unitFactor * 100)) * 0.01;
}

}  // namespace ryn::roomsmith
