#include "text/Numbers.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "text/Ascii.h"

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

namespace {

std::string_view WithoutBlanksAround(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool DecimalSeparator(char c) { return c == '.' || c == ','; }

// The first group of digits grouped in thousands: "2" of "2,400", never "0"
// or "2400".
bool LeadsThousands(std::string_view digits) { return !digits.empty() && digits.size() <= 3 && digits.front() != '0'; }

}  // namespace

std::optional<double> ReadTypedNumber(std::string_view text) {
  text = WithoutBlanksAround(text);
  std::string plain;
  int separators = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (DecimalSeparator(c)) {
      ++separators;
      plain += '.';
    } else if (IsDigit(c) || (i == 0 && (c == '+' || c == '-'))) {
      plain += c;
    } else {
      // An exponent among them: "1e1" is ten to a program, and a slip of the
      // finger to whoever typed it.
      return std::nullopt;
    }
  }
  if (separators > 1) return std::nullopt;
  return ReadNumber(plain);
}

std::optional<double> ReadTypedWholeNumber(std::string_view text) {
  text = WithoutBlanksAround(text);
  std::string plain;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    plain += text.front();
    text.remove_prefix(1);
  }
  // The runs of digits (empty where a separator starts or ends the text or
  // two meet) and the separators between them.
  std::vector<std::string_view> runs;
  std::string separators;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && IsDigit(text[i])) continue;
    if (i < text.size() && !DecimalSeparator(text[i]) && text[i] != ' ') return std::nullopt;
    runs.push_back(text.substr(start, i - start));
    if (i < text.size()) separators += text[i];
    start = i + 1;
  }
  // The last separator begins a decimal part when it differs from the ones
  // before it ("1.000,5"), or when it is the only one and three digits do not
  // follow it ("1200,5"); every other separator groups thousands.
  bool decimal = false;
  if (!separators.empty()) {
    const char last = separators.back();
    const std::string_view before = std::string_view(separators).substr(0, separators.size() - 1);
    if (before.find_first_not_of(separators.front()) != std::string_view::npos) return std::nullopt;
    if (last != separators.front()) {
      if (!DecimalSeparator(last)) return std::nullopt;
      decimal = true;
    } else {
      decimal = separators.size() == 1 && DecimalSeparator(last) && runs.back().size() != 3;
    }
  }
  const std::size_t groups = separators.size() - (decimal ? 1 : 0);
  if (groups > 0) {
    if (!LeadsThousands(runs.front())) return std::nullopt;
    for (std::size_t i = 1; i <= groups; ++i)
      if (runs[i].size() != 3) return std::nullopt;
  } else if (decimal && LeadsThousands(runs.front())) {
    // "2,40" or "2,4000": a group with a digit too few or too many as likely
    // as a fraction of a pixel; either reading would make a size nobody
    // meant.
    return std::nullopt;
  }
  for (std::size_t i = 0; i <= groups; ++i) plain += runs[i];
  if (decimal) {
    plain += '.';
    plain += runs.back();
  }
  return ReadNumber(plain);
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
