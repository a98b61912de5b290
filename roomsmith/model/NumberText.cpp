/*
 * Reads numbers typed into fields and writes numbers as text through std::from_chars and
 * std::to_chars, which ignore the locale, so a plan reads and writes the same numbers on every
 * system.
 */
#include "model/NumberText.h"

#include <charconv>
#include <cmath>

namespace ryn::roomsmith {

std::optional<double> ReadTypedNumber(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // std::from_chars takes a leading minus but no plus, so one plus is dropped here: " +3,5 " reads
  // as 3.5.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::string s(text);
  int separators = 0;
  for (char& c : s) {
    if (c == ',') c = '.';
    if (c == '.') ++separators;
  }
  // With each comma folded into a point, "1,234.5" has two separators and is refused.
  if (separators > 1) return std::nullopt;
  double value = 0;
  const char* end = s.data() + s.size();
  const auto [ptr, ec] = std::from_chars(s.data(), end, value);
  if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string FixedNumber(double value, int decimals) {
  char buffer[400];
  const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  return ec == std::errc() ? std::string(buffer, ptr) : std::string("0");
}

std::string ShortestNumber(double value, int significant) {
  char buffer[64];
  const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, significant);
  return ec == std::errc() ? std::string(buffer, ptr) : std::string("0");
}

}  // namespace ryn::roomsmith
