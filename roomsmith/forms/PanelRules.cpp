#include "forms/PanelRules.h"

#include <cmath>
#include <cstdlib>

#include "model/Helpers.h"
#include <cerrno>
#include <string>

namespace ryn::roomsmith {

std::optional<double> ParsePanelNumber(const char* text) {
  std::string s(text ? text : "");
  for (char& c : s)
    if (c == ',') c = '.';
  const char* begin = s.c_str();
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(begin, &end);
  if (end == begin || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return std::nullopt;
  return v;
}

float SliderValue(SliderRange range, float position) { return range.min + (range.max - range.min) * position; }

float SliderPositionFor(SliderRange range, float value, bool shared) {
  if (!shared || value < 0) return 0.5f;
  return (value - range.min) / (range.max - range.min);
}

bool TypedHeightCm(const char* text, float unitFactor, float shownCm, float& newCm) {
  const std::optional<double> parsed = ParsePanelNumber(text);
  if (!parsed || !(*parsed > 0) || !(unitFactor > 0)) return false;
  const double v = *parsed;
  if (RoundToInt(static_cast<float>(shownCm * unitFactor * 100)) == RoundToInt(static_cast<float>(v * 100)))
    return false;
  newCm = static_cast<float>(v / unitFactor);
  return true;
}

}  // namespace ryn::roomsmith
