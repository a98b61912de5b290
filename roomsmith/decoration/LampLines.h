// The lamp lines of a furniture library entry's "data.txt":
//   L: x y height | intensity light-radius dark-strength dark-radius | red green blue | light-map dark-map
// Lines starting with a line feed, a blank or '#' are comments; other lines
// not starting with 'L' are ignored. Every field is bounded: lines at most
// 258 characters, numbers within their type, map names plain file names of
// at most 63 characters. A line stops at the first field it cannot read;
// the fields before it count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ryn::roomsmith {

inline constexpr std::size_t kMaxLampLineLength = 258;
inline constexpr std::size_t kMaxMapNameLength = 63;
inline constexpr std::size_t kMaxLampFileBytes = 1 << 20;

struct LampLine {
  int fields = 0;  // how many of the 12 fields were read, in order
  int x = 0, y = 0;
  float heightCm = 0;
  int intensity = 0, lightRadiusCm = 0, darkStrength = 0, darkRadiusCm = 0;
  int red = 0, green = 0, blue = 0;  // clamped to 0..255
  std::string lightMap, darkMap;     // plain names, without ".jpg"
};

// One line without its line end; nothing read (fields 0) when it is not a
// lamp line.
LampLine ParseLampLine(std::string_view line);

// Every lamp line of a whole file's text, in order.
std::vector<LampLine> ParseLampFile(std::string_view text);

// The text of a "data.txt" (at most kMaxLampFileBytes); empty when the file
// cannot be read.
std::string ReadLampFile(const std::string& path);

}  // namespace ryn::roomsmith
