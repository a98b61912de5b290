// The stitcher's user messages, by number, from the string table built into
// the program.
#pragma once

#include <map>
#include <string_view>

#include "vcl/SysUtils.h"

namespace ryn::stitcher {

// The message with every occurrence of `placeholder1` (such as "$FILE$")
// replaced by `text1`, then every occurrence of `placeholder2` by `text2`.
// An empty placeholder is skipped; a number the table does not hold gives
// empty text. Safe to call from any thread.
String LoadMessageText(int number, const String& placeholder1 = String(), const String& text1 = String(),
                       const String& placeholder2 = String(), const String& text2 = String());

// Message 50001 for a picture that cannot be read, with the file name in
// double quotes and the reason after it: Error loading image "<file>": <reason>.
String PictureLoadError(const String& fileName, const String& reason);

// Messages are cut to this many characters when loaded.
inline constexpr int kMaxMessageLength = 999;

// The table's text as built in, and how it reads: a line holds a number, one
// space and the text, with "\n" for a line break and "\\" for a backslash;
// blank lines and lines starting with '#' are ignored, as is anything else
// that is not a message line.
std::string_view StitcherMessageTable();
std::map<int, String> ParseMessageTable(std::string_view text);

}  // namespace ryn::stitcher
