// Lines, words and integers of a small text file, as the update descriptions
// are written: blank lines and lines starting with "/*" are skipped, and a
// long line arrives in pieces of at most 998 characters.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>

namespace ryn::updater {

class EInOutError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class StringTokenizer {
 public:
  static constexpr std::size_t kPieceLength = 998;

  // The file stays the caller's: opened, and closed, by it.
  explicit StringTokenizer(std::FILE* file);

  // Moves to the next meaningful line. Every failure, the end of the file
  // included, raises EInOutError "StringTokenizer: <reason>".
  void NextLine();
  // The next word of the current line; EInOutError "Error" when none is left.
  std::string NextToken();
  // The next decimal integer of the current line: an optional '-' and the
  // digits up to the first non-digit. EInOutError "Error" when there is no
  // digit or the number does not fit 32 bits.
  int NextInteger();

  const std::string& Line() const { return line_; }
  const std::string& Rest() const { return rest_; }

 private:
  std::string ReadLine();

  std::string line_;
  std::string rest_ = " ";
  std::FILE* file_;
};

}  // namespace ryn::updater
