/*
 * Reads the file a character at a time. ReadLine returns the next nonblank, non-comment piece,
 * NextLine trims it into line_ and rest_, and NextToken and NextInteger consume rest_ from the
 * front. rest_ always ends in one space, so " " means nothing is left on the line.
 */
#include "updater/StringTokenizer.h"

#include <cctype>
#include <climits>

namespace ryn::updater {

namespace {

// Trimming drops every control character and blank at both ends.
std::string Trimmed(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return std::string(text.substr(begin, end - begin));
}

bool IsSpace(char c) {
  // Only these six ASCII blanks end a word, whatever the locale.
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

}  // namespace

StringTokenizer::StringTokenizer(std::FILE* file) : file_(file) {}

std::string StringTokenizer::ReadLine() {
  for (;;) {
    // One read takes a line up to its line feed, or its next 998 characters.
    std::string piece;
    bool any = false;
    while (piece.size() < kPieceLength) {
      const int c = std::getc(file_);
      if (c == EOF) break;
      any = true;
      piece += static_cast<char>(c);
      if (c == '\n') break;
    }
    // End of file only throws when nothing at all was read; a last line without a line feed still
    // counts.
    if (!any) throw EInOutError("Unexpected end of file");
    piece = Trimmed(piece);
    if (piece.empty()) continue;
    if (piece.size() == 1) return piece;
    if (piece[0] == '/' && piece[1] == '*') continue;
    return piece;
  }
}

void StringTokenizer::NextLine() {
  if (file_ == nullptr) throw EInOutError("StringTokenizer: Not File Handle");
  std::string line;
  try {
    line = Trimmed(ReadLine());
  } catch (const std::exception& e) {
    throw EInOutError(std::string("StringTokenizer: ") + e.what());
  }
  rest_ = line + " ";
  line_ = std::move(line);
}

std::string StringTokenizer::NextToken() {
  if (rest_ == " ") throw EInOutError("Error");
  size_t end = 0;
  while (end < rest_.size() && !IsSpace(rest_[end])) ++end;
  std::string word = rest_.substr(0, end);
  rest_ = Trimmed(std::string_view(rest_).substr(end)) + " ";
  return word;
}

int StringTokenizer::NextInteger() {
  size_t end = 0;
  if (end < rest_.size() && rest_[end] == '-') ++end;
  const size_t digitsBegin = end;
  while (end < rest_.size() && std::isdigit(static_cast<unsigned char>(rest_[end]))) ++end;
  if (end == digitsBegin) throw EInOutError("Error");
  long long value = 0;
  for (size_t i = digitsBegin; i < end; ++i) {
    value = value * 10 + (rest_[i] - '0');
    // The loop stops the digits from overflowing; INT_MAX+1 is let through for "-2147483648",
    // which becomes INT_MIN, while "2147483648" fails the range check below.
    if (value > static_cast<long long>(INT_MAX) + 1) throw EInOutError("Error");
  }
  if (rest_[0] == '-') value = -value;
  if (value > INT_MAX || value < INT_MIN) throw EInOutError("Error");
  // Digits followed by other characters still give a number: "12abc" returns 12 and leaves "abc "
  // on the line.
  rest_ = Trimmed(std::string_view(rest_).substr(end)) + " ";
  return static_cast<int>(value);
}

}  // namespace ryn::updater
