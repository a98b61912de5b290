// The image export's numbers: the part of the plan that is exported, the
// printing size fitted to a sheet, and the pixel size that follows from
// whichever value the user typed last. Plain arithmetic, in single
// precision as the dialog shows it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ryn::roomsmith {

// An A4 sheet in inches, portrait.
inline constexpr float kSheetWidth = 8.267716f, kSheetHeight = 11.692913f;
// The printing resolution every opening starts from.
inline constexpr float kDefaultDpi = 150;
// Pictures larger than this on a side are refused: their read-back buffer
// alone would take more than a gigabyte.
inline constexpr int kMaxExportSide = 16384;
// The fitted plan area reaches this far beyond walls and furniture.
inline constexpr float kAreaMargin = 30;
// A 3D export shows a square of this side around the canvas's middle.
inline constexpr float k3DAreaSide = 200;

// Corners in plan units, and the size once normalised.
struct ExportArea {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  float width = 0, height = 0;
};

// x1 <= x2 and y1 <= y2, inside 0 .. canvas size; width and height follow.
void NormaliseArea(ExportArea& area, float canvasWidth, float canvasHeight);

// A box being grown by points; empty while min > max.
struct PlanBox {
  float minX = 0, maxX = 0, minY = 0, maxY = 0;
};

// The area that fits the content: the merged box of the walls and the
// furniture grown by the margin for a plan export, the middle square for a
// 3D export; normalised.
ExportArea FitArea(bool for3D, float canvasWidth, float canvasHeight, const PlanBox& walls, const PlanBox& furniture);

// What a picture of width x height pixels shows. The custom view: the
// area. The global view: the whole canvas, widened on one axis about its
// middle to the picture's shape, so that it is never stretched.
ExportArea ExportRegion(bool globalView, const ExportArea& area, float canvasWidth, float canvasHeight, int width,
                        int height);

// The printing size (inches) of an area of that shape on a sheet, turned
// when the area's shape and the sheet's differ.
struct PrintSize {
  float width = 0, height = 0;
};
PrintSize FitToSheet(float sheetWidth, float sheetHeight, float areaWidth, float areaHeight);

// Which value was set last; the others follow from it.
enum class SizeMode : int {
  FromPrintSize = 1,     // shown, or the resolution typed
  FromOutputWidth = 2,
  FromOutputHeight = 3,
  FromPrintWidth = 4,
  FromPrintHeight = 5,
  FromArea = 6,          // an area drawn on the preview
};

struct ExportSizes {
  float dpi = kDefaultDpi;
  float printWidth = 0, printHeight = 0;  // inches
  float outputWidth = 0, outputHeight = 0;  // pixels, not yet whole
  float printScale = 0;  // inches per plan unit
};

// Recomputes from the value the mode names (area: width and height of the
// exported area in plan units).
void ApplySizeMode(ExportSizes& sizes, SizeMode mode, float areaWidth, float areaHeight);

// Shows, opens and fits: printing size on the sheet, pixels from it, scale.
ExportSizes InitialSizes(const ExportArea& area);

// The pixel size the export writes: the pixel values truncated.
int ExportPixels(float value);
// Whether a picture of these pixel values can be made (1 to the cap on each side).
bool ExportableSize(float outputWidth, float outputHeight);
// Bytes of the RGBA read-back buffer, without overflow.
std::uint64_t ExportBufferBytes(int width, int height);

// The size edits of the dialog.
enum class SizeField { OutputWidth, OutputHeight, PrintWidth, PrintHeight, Resolution };

enum class EditOutcome {
  Ignored,   // no number, not above 0, or no change: the old values are shown again
  Applied,
  Refused,   // a number that would make a picture below 1 or above the cap: nothing changes
};
// A typed text for one field: stores it and recomputes the rest, or leaves
// every value as it was.
EditOutcome TypeSize(ExportSizes& sizes, SizeField field, std::string_view text, const ExportArea& area);

// A real number filling the whole text (spaces around allowed); finite.
std::optional<float> ParseReal(std::string_view text);
// The same for a pixel size, whose thousands may be grouped: "2,400" is
// 2400 pixels there, where a printing size of "2,40" inches is 2.4.
std::optional<float> ParsePixels(std::string_view text);

// The texts the edits show.
std::string ShownPixels(float value);     // rounded to a whole pixel
std::string ShownInches(float value);     // truncated to hundredths
std::string ShownResolution(float value);

// The file an export writes: the chosen name without its picture
// extension, and the one of the chosen filter (1 and 3 BMP, 2 JPEG).
std::string ExportFileName(const std::string& chosen, int filterIndex);
bool ExportAsJpeg(int filterIndex);

}  // namespace ryn::roomsmith
