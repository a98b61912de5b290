/*
 * Implements the export dialog's size arithmetic. An area is swapped into order and clamped to the
 * canvas, fitted to the content, or widened to a picture's shape. A print size is fitted to the
 * sheet, and ApplySizeMode derives every other size from the value that was set last. TypeSize
 * edits a copy and commits it only when the pixel size passes ExportableSize. The remaining
 * helpers parse and format the dialog's numbers and pick the name of the written file.
 */
#include "io/ExportSizes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "model/Helpers.h"
#include "model/NumberText.h"

namespace ryn::roomsmith {

// Swaps before clamping, so either corner may come first: x1 = 350, x2 = -20 on a canvas 300 wide
// becomes -20..350 and then 0..300, width 300.
void NormaliseArea(ExportArea& a, float canvasWidth, float canvasHeight) {
  if (a.x1 > a.x2) std::swap(a.x1, a.x2);
  if (a.y1 > a.y2) std::swap(a.y1, a.y2);
  a.x2 = std::min(a.x2, canvasWidth);
  a.y2 = std::min(a.y2, canvasHeight);
  a.x1 = std::max(a.x1, 0.0f);
  a.y1 = std::max(a.y1, 0.0f);
  a.width = a.x2 - a.x1;
  a.height = a.y2 - a.y1;
}

// For 3D on a 1000 x 800 canvas the square runs 400..600 by 300..500. For a plan, the merged box
// grows by 30 on each side before it is clamped to the canvas.
ExportArea FitArea(bool for3D, float canvasWidth, float canvasHeight, const PlanBox& walls, const PlanBox& furniture) {
  ExportArea a;
  if (for3D) {
    const float cx = canvasWidth / 2, cy = canvasHeight / 2, h = k3DAreaSide / 2;
    a = {cx - h, cy - h, cx + h, cy + h};
  } else {
    a.x1 = std::min(walls.minX, furniture.minX) - kAreaMargin;
    a.y1 = std::min(walls.minY, furniture.minY) - kAreaMargin;
    a.x2 = std::max(walls.maxX, furniture.maxX) + kAreaMargin;
    a.y2 = std::max(walls.maxY, furniture.maxY) + kAreaMargin;
  }
  NormaliseArea(a, canvasWidth, canvasHeight);
  return a;
}

ExportArea ExportRegion(bool globalView, const ExportArea& area, float canvasWidth, float canvasHeight, int width,
                        int height) {
  if (!globalView) return area;
  ExportArea r{0, 0, canvasWidth, canvasHeight, canvasWidth, canvasHeight};
  if (width <= 0 || height <= 0 || canvasWidth <= 0 || canvasHeight <= 0) return r;
  const double picture = static_cast<double>(width) / height;
  if (picture > static_cast<double>(canvasWidth) / canvasHeight) {
    r.width = static_cast<float>(canvasHeight * picture);
    r.x1 = (canvasWidth - r.width) / 2;
    r.x2 = r.x1 + r.width;
  } else {
    r.height = static_cast<float>(canvasWidth / picture);
    r.y1 = (canvasHeight - r.height) / 2;
    r.y2 = r.y1 + r.height;
  }
  return r;
}

PrintSize FitToSheet(float w, float h, float areaWidth, float areaHeight) {
  const float r = w / h;
  const float d = areaWidth / areaHeight;
  // A negative product means one shape is portrait and the other landscape, so the sheet turns.
  // For an area of 400 x 200 (d = 2) the sheet becomes 11.69 x 8.27, and h1 = 5.85 < 8.27 gives
  // 11.69 x 5.85. A square area gives a product of 0, so nothing turns, and the result is 8.27 x
  // 8.27.
  if ((r - 1) * (d - 1) < 0) std::swap(w, h);
  const float h1 = w / d, w1 = h * d;
  if (h1 < h) return {w, h1};
  if (w1 < w) return {w1, h};
  return {w, h};
}

void ApplySizeMode(ExportSizes& s, SizeMode mode, float areaWidth, float areaHeight) {
  const float d = areaWidth / areaHeight;
  switch (mode) {
    // The pixel modes return early because the print size comes from the pixels; the other modes
    // fall through and take the pixels from the print size. For example, 8.27 in at 150 dpi gives
    // 1240.16 px.
    case SizeMode::FromPrintSize: break;
    case SizeMode::FromOutputWidth:
      s.outputHeight = s.outputWidth / d;
      s.printWidth = s.outputWidth / s.dpi;
      s.printHeight = s.outputHeight / s.dpi;
      return;
    case SizeMode::FromOutputHeight:
      s.outputWidth = s.outputHeight * d;
      s.printWidth = s.outputWidth / s.dpi;
      s.printHeight = s.outputHeight / s.dpi;
      return;
    case SizeMode::FromPrintWidth: s.printHeight = s.printWidth / d; break;
    case SizeMode::FromPrintHeight: s.printWidth = s.printHeight * d; break;
    case SizeMode::FromArea:
      s.printWidth = areaWidth * s.printScale;
      s.printHeight = areaHeight * s.printScale;
      break;
  }
  s.outputWidth = s.printWidth * s.dpi;
  s.outputHeight = s.printHeight * s.dpi;
}

ExportSizes InitialSizes(const ExportArea& area) {
  ExportSizes s;
  const PrintSize p = FitToSheet(kSheetWidth, kSheetHeight, area.width, area.height);
  s.printWidth = p.width;
  s.printHeight = p.height;
  ApplySizeMode(s, SizeMode::FromPrintSize, area.width, area.height);
  // The scale is inches per plan unit: an area 400 wide printed 11.69 in gives 0.0292.
  s.printScale = s.printWidth / area.width;
  return s;
}

int ExportPixels(float value) {
  // The negated comparison also sends NaN to 0, and truncation gives 1240.9 -> 1240.
  if (!(value >= 0)) return 0;
  if (value >= 2147483647.0f) return 2147483647;
  return static_cast<int>(value);
}

bool ExportableSize(float outputWidth, float outputHeight) {
  // 0.9 truncates to 0 and is refused, while 16384.7 truncates to 16384 and is accepted.
  const int a = ExportPixels(outputWidth), b = ExportPixels(outputHeight);
  return a >= 1 && b >= 1 && a <= kMaxExportSide && b <= kMaxExportSide;
}

std::uint64_t ExportBufferBytes(int width, int height) {
  if (width <= 0 || height <= 0) return 0;
  // The product is formed in 64 bits, so even 50000 x 50000 x 4 = 10,000,000,000 fits.
  return static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) * 4u;
}

namespace {

std::optional<float> AsFloat(std::optional<double> v) {
  // The bound sits just under the float maximum, so the cast never produces an infinity.
  if (!v || std::abs(*v) > 3.0e38) return std::nullopt;
  return static_cast<float>(*v);
}

}  // namespace

std::optional<float> ParseReal(std::string_view text) { return AsFloat(ReadTypedNumber(text)); }

std::optional<float> ParsePixels(std::string_view text) { return AsFloat(ReadTypedWholeNumber(text)); }

namespace {

// Truncates toward zero, so 2.401 and 2.409 both give 240.
long long Hundredths(float v) { return static_cast<long long>(std::trunc(static_cast<double>(v) * 100)); }

}  // namespace

EditOutcome TypeSize(ExportSizes& sizes, SizeField field, std::string_view text, const ExportArea& area) {
  const bool pixels = field == SizeField::OutputWidth || field == SizeField::OutputHeight;
  const std::optional<float> value = pixels ? ParsePixels(text) : ParseReal(text);
  // The test is written as !(x > 0) so that NaN is ignored along with zero and negatives.
  if (!value || !(*value > 0)) return EditOutcome::Ignored;
  ExportSizes s = sizes;
  switch (field) {
    case SizeField::OutputWidth:
      s.outputWidth = *value;
      ApplySizeMode(s, SizeMode::FromOutputWidth, area.width, area.height);
      break;
    case SizeField::OutputHeight:
      s.outputHeight = *value;
      ApplySizeMode(s, SizeMode::FromOutputHeight, area.width, area.height);
      break;
    case SizeField::PrintWidth:
      // ShownInches shows hundredths truncated, so leaving the field with the shown text, or text
      // that differs only below a hundredth, changes nothing. The pixel fields have no such check
      // and always recompute.
      if (Hundredths(*value) == Hundredths(s.printWidth)) return EditOutcome::Ignored;
      s.printWidth = *value;
      ApplySizeMode(s, SizeMode::FromPrintWidth, area.width, area.height);
      s.printScale = s.printWidth / area.width;
      break;
    case SizeField::PrintHeight:
      if (Hundredths(*value) == Hundredths(s.printHeight)) return EditOutcome::Ignored;
      s.printHeight = *value;
      ApplySizeMode(s, SizeMode::FromPrintHeight, area.width, area.height);
      s.printScale = s.printWidth / area.width;
      break;
    case SizeField::Resolution:
      if (Hundredths(*value) == Hundredths(s.dpi)) return EditOutcome::Ignored;
      s.dpi = *value;
      // A new resolution keeps the print size and scale and recomputes only the pixels.
      ApplySizeMode(s, SizeMode::FromPrintSize, area.width, area.height);
      break;
  }
  // A size that truncates to no pixel would divide by zero in the tiles;
  // one beyond the cap asks for more memory than a picture should take.
  if (!ExportableSize(s.outputWidth, s.outputHeight)) return EditOutcome::Refused;
  sizes = s;
  return EditOutcome::Applied;
}

// Rounds for display while ExportPixels truncates, so 1240.6 is shown as 1241 and written as 1240.
std::string ShownPixels(float value) { return std::to_string(RoundToInt(value)); }

std::string ShownInches(float value) { return FixedNumber(static_cast<double>(Hundredths(value)) / 100, 2); }

std::string ShownResolution(float value) { return ShortestNumber(static_cast<double>(value), 6); }

// Only index 2 is JPEG; every other index, including 0, writes BMP.
bool ExportAsJpeg(int filterIndex) { return filterIndex == 2; }

std::string ExportFileName(const std::string& chosen, int filterIndex) {
  std::string base = chosen;
  const std::size_t dot = base.find_last_of('.');
  const std::size_t slash = base.find_last_of('/');
  // A dot counts only after the last slash, so "plans.v2/house" has no extension and becomes
  // "plans.v2/house.bmp", while "house.JPEG" with filter 2 becomes "house.jpg".
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
    std::string ext = base.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Only a picture extension is replaced: a name with another dot in it
    // keeps all of its letters.
    if (ext == "bmp" || ext == "jpg" || ext == "jpeg") base.erase(dot);
  }
  return base + (ExportAsJpeg(filterIndex) ? ".jpg" : ".bmp");
}

}  // namespace ryn::roomsmith
