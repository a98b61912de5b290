/*
 * Turns a furniture library entry's data file into lamp records. ReadLampFile loads at most
 * kMaxLampFileBytes of the file. ParseLampFile splits the text into lines and keeps those starting
 * with 'L'. ParseLampLine reads each line's fields in order through the private Fields cursor,
 * which skips blanks before every token and moves on only when the token is read, so the first
 * field that fails ends the line.
 */
#include "decoration/LampLines.h"

#include "files/InputFile.h"
#include "text/Ascii.h"
#include "text/Numbers.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace ryn::roomsmith {

namespace {

class Fields {
 public:
  explicit Fields(std::string_view s) : s_(s) {}
  void SkipBlanks() {
    while (pos_ < s_.size() && text::IsSpace(s_[pos_])) ++pos_;
  }
  bool Literal(char c) {
    SkipBlanks();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  // from_chars fails on an empty field, a non-digit or a value outside int such as 99999999999, so
  // any of these ends the line at that field.
  bool Int(int& out) {
    SkipBlanks();
    std::size_t p = pos_;
    if (p < s_.size() && s_[p] == '+') ++p;  // from_chars takes no plus sign
    const auto r = std::from_chars(s_.data() + p, s_.data() + s_.size(), out);
    if (r.ec != std::errc()) return false;
    pos_ = static_cast<std::size_t>(r.ptr - s_.data());
    return true;
  }
  bool Float(float& out) {
    SkipBlanks();
    const std::size_t used = text::ReadLeadingNumber(s_.substr(pos_), out);
    pos_ += used;
    return used > 0;
  }
  bool Word(std::string& out) {
    SkipBlanks();
    std::size_t end = pos_;
    while (end < s_.size() && !text::IsSpace(s_[end])) ++end;
    const std::string_view w = s_.substr(pos_, end - pos_);
    // Map names become file names below the light-map folder: nothing that
    // could lead elsewhere.
    if (w.empty() || w.size() > kMaxMapNameLength || w == "." || w == ".." ||
        w.find_first_of("/\\") != std::string_view::npos)
      return false;
    out.assign(w);
    pos_ = end;
    return true;
  }

 private:
  std::string_view s_;
  std::size_t pos_ = 0;
};

// Colour components outside 0..255 are clamped rather than refused: 300 becomes 255 and -4 becomes
// 0.
int Byte(int v) { return std::clamp(v, 0, 255); }

}  // namespace

LampLine ParseLampLine(std::string_view line) {
  LampLine l;
  if (line.empty() || line[0] != 'L') return l;
  Fields f(line.substr(0, kMaxLampLineLength));
  f.Literal('L');
  if (!f.Literal(':')) return l;
  // One field after the other, as far as they go.
  if (!f.Int(l.x)) return l;
  // For "L: 10 20 150 | 1 175" the reads stop at dark strength with fields 5: x 10, y 20, height
  // 150, intensity 1 and light radius 175, with the rest left at 0.
  l.fields = 1;
  if (!f.Int(l.y)) return l;
  l.fields = 2;
  if (!f.Float(l.heightCm)) return l;
  l.fields = 3;
  if (!f.Literal('|') || !f.Int(l.intensity)) return l;
  l.fields = 4;
  if (!f.Int(l.lightRadiusCm)) return l;
  l.fields = 5;
  if (!f.Int(l.darkStrength)) return l;
  l.fields = 6;
  if (!f.Int(l.darkRadiusCm)) return l;
  l.fields = 7;
  if (!f.Literal('|') || !f.Int(l.red)) return l;
  l.red = Byte(l.red);
  l.fields = 8;
  if (!f.Int(l.green)) return l;
  l.green = Byte(l.green);
  l.fields = 9;
  if (!f.Int(l.blue)) return l;
  l.blue = Byte(l.blue);
  l.fields = 10;
  if (!f.Literal('|') || !f.Word(l.lightMap)) return l;
  l.fields = 11;
  if (!f.Word(l.darkMap)) return l;
  l.fields = 12;
  return l;
}

std::vector<LampLine> ParseLampFile(std::string_view text) {
  std::vector<LampLine> lamps;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    const bool hasEnd = end != std::string_view::npos;
    if (!hasEnd) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = hasEnd ? end + 1 : text.size();
    // Only the line end goes: a last line without one keeps all its
    // characters. Files written on Windows end lines with "\r\n".
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > kMaxLampLineLength) line = line.substr(0, kMaxLampLineLength);
    if (line.empty() || line[0] == ' ' || line[0] == '#') continue;
    if (line[0] != 'L') continue;
    LampLine l = ParseLampLine(line);
    // A line whose first field already fails, such as "L: x", is dropped; a line with at least x
    // read is kept, even if it is partial.
    if (l.fields > 0) lamps.push_back(std::move(l));
  }
  return lamps;
}

std::string ReadLampFile(const std::string& path) {
  // Regular files only: a pipe in the library folder is refused without waiting.
  files::InputFile file = files::InputFile::Open(path);
  std::FILE* f = file.IsOpen() && file.Size() > 0 ? file.ReleaseAsStream() : nullptr;
  if (!f) return {};
  std::string text(std::min<std::size_t>(static_cast<std::size_t>(file.Size()), kMaxLampFileBytes), '\0');
  // The buffer is sized from the reported size, capped at 1 MiB, and then cut to what fread
  // actually delivered, so a short read gives a shorter text instead of trailing zero bytes.
  text.resize(std::fread(text.data(), 1, text.size(), f));
  std::fclose(f);
  return text;
}

}  // namespace ryn::roomsmith
