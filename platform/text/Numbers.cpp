#include "text/Numbers.h"

#include <charconv>
#include <cmath>

namespace ryn::text {

namespace {

template <class T>
std::size_t ReadLeading(std::string_view text, T& value) {
  // The conversion takes no plus sign; "%f" does, though not before a minus.
  const bool plus = !text.empty() && text.front() == '+';
  if (plus && text.size() > 1 && text[1] == '-') return 0;
  const char* begin = text.data() + (plus ? 1 : 0);
  T read{};
  const auto [ptr, ec] = std::from_chars(begin, text.data() + text.size(), read, std::chars_format::general);
  // Infinities, NaNs and numbers beyond the type's range are no value a file
  // or a field can mean.
  if (ec != std::errc() || !std::isfinite(read)) return 0;
  value = read;
  return static_cast<std::size_t>(ptr - text.data());
}

}  // namespace

std::size_t ReadLeadingNumber(std::string_view text, double& value) { return ReadLeading(text, value); }
std::size_t ReadLeadingNumber(std::string_view text, float& value) { return ReadLeading(text, value); }

std::optional<double> ReadNumber(std::string_view text) {
  double value = 0;
  const std::size_t used = ReadLeadingNumber(text, value);
  if (used == 0 || used != text.size()) return std::nullopt;
  return value;
}

std::string RoundTripNumber(double value) {
  char buffer[64];
  const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, ptr) : std::string("0");
}

std::optional<double> ReadTypedNumber(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  std::string s(text);
  int separators = 0;
  for (char& c : s) {
    if (c == ',') c = '.';
    if (c == '.') ++separators;
  }
  if (separators > 1) return std::nullopt;
  return ReadNumber(s);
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

}  // namespace ryn::text
