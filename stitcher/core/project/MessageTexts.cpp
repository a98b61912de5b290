/*
 * Builds a table from message number to text out of a built-in text resource, one "number space
 * message" line per entry. The table is parsed once, on the first lookup. LoadMessageText then
 * fills up to two placeholders in the message it finds.
 */
#include "core/project/MessageTexts.h"

#include <cstddef>

namespace rynres {
extern const char kStitcherStringTable[];
extern const std::size_t kStitcherStringTableSize;
}  // namespace rynres

namespace ryn::stitcher {

namespace {

// Cuts after `count` characters without splitting a UTF-8 sequence.
void CutToCharacters(String& text, int count) {
  // Each lead byte counts as one character, and the continuation bytes after it (10xxxxxx) are
  // stepped over. For example, count 2 on "héllo" keeps "hé", which is three bytes.
  size_t pos = 0;
  for (int n = 0; n < count && pos < text.size(); ++n) {
    ++pos;
    while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
  }
  text.resize(pos);
}

String Unescape(std::string_view text) {
  String out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      const char c = text[++i];
      out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
    } else {
      out += text[i];
    }
  }
  return out;
}

void ReplaceAll(String& text, const String& placeholder, const String& replacement) {
  if (placeholder.empty()) return;
  for (size_t pos = text.find(placeholder); pos != String::npos;
       pos = text.find(placeholder, pos + replacement.size())) {
    text.replace(pos, placeholder.size(), replacement);
  }
}

const std::map<int, String>& Table() {
  // As a static local, the table is parsed once, on first use, with thread-safe initialisation.
  static const std::map<int, String> table = ParseMessageTable(StitcherMessageTable());
  return table;
}

}  // namespace

std::string_view StitcherMessageTable() {
  return std::string_view(rynres::kStitcherStringTable, rynres::kStitcherStringTableSize);
}

std::map<int, String> ParseMessageTable(std::string_view text) {
  std::map<int, String> table;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Removing a trailing carriage return lets lines ending in CRLF parse like lines ending in LF.
    if (line.ends_with('\r')) line.remove_suffix(1);

    size_t digits = 0;
    int number = 0;
    // At most nine digits are read, so the number fits in an int. A longer number leaves a digit
    // where the space must be, and the line is skipped.
    while (digits < line.size() && digits < 9 && line[digits] >= '0' && line[digits] <= '9')
      number = number * 10 + (line[digits++] - '0');
    // The line "12 Hi" gives entry 12 with text "Hi". A line with no digits, with digits only, or
    // with no space after the digits is skipped.
    if (digits == 0 || digits >= line.size() || line[digits] != ' ') continue;
    String message = Unescape(line.substr(digits + 1));
    CutToCharacters(message, kMaxMessageLength);
    // emplace keeps the first message when a number appears more than once.
    table.emplace(number, std::move(message));
  }
  return table;
}

String LoadMessageText(int number, const String& placeholder1, const String& text1,
                       const String& placeholder2, const String& text2) {
  const auto& table = Table();
  const auto it = table.find(number);
  // An unknown number gives an empty string, with no placeholders filled.
  if (it == table.end()) return String();
  String text = it->second;
  ReplaceAll(text, placeholder1, text1);
  ReplaceAll(text, placeholder2, text2);
  return text;
}

String PictureLoadError(const String& fileName, const String& reason) {
  const String text = LoadMessageText(50001, "$FILE$", "\"" + fileName + "\"");
  // When a reason is given, it is appended after a colon and a space.
  return reason.empty() ? text : text + ": " + reason;
}

}  // namespace ryn::stitcher
