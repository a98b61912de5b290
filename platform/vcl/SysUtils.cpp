/*
 * Text helpers over std::string: integer conversion, ASCII-only case mapping and case-blind
 * comparison, trimming, splitting file names at '/' and a regular-file check through
 * std::filesystem. StrToIntDef and SameText are thin wrappers over StrToInt and CompareText, and
 * ExtractFileExt works on what ExtractFileName returns.
 */
#include "vcl/SysUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

String IntToStr(long long value) { return std::to_string(value); }

int StrToInt(const String& text) {
  // Surrounding blanks are dropped first, so " 42 " reads as 42. An empty or all-blank text falls
  // through to the throw.
  const String t = Trim(text);
  if (!t.empty()) {
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(t.c_str(), &end, 10);
    // strtol must use up the whole trimmed text, report no range error and give a value that fits
    // in 32 bits; anything else, such as "12a" or "3000000000", ends at the throw.
    if (errno == 0 && end && *end == '\0' && v >= -2147483648L && v <= 2147483647L) return static_cast<int>(v);
  }
  // The message quotes the text as given, untrimmed.
  throw EConvertError("'" + text + "' is not a valid integer value");
}

int StrToIntDef(const String& text, int fallback) {
  try {
    return StrToInt(text);
  } catch (const EConvertError&) {
    return fallback;
  }
}

String UpperCase(const String& text) {
  String r = text;
  // Only ASCII a–z change, so the bytes of UTF-8 letters outside ASCII (0x80 and up) pass through
  // untouched.
  std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : char(c); });
  return r;
}

String LowerCase(const String& text) {
  String r = text;
  std::transform(r.begin(), r.end(), r.begin(), [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : char(c); });
  return r;
}

int CompareText(const String& a, const String& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char ca = static_cast<unsigned char>(a[i]);
    unsigned char cb = static_cast<unsigned char>(b[i]);
    if (ca >= 'a' && ca <= 'z') ca = static_cast<unsigned char>(ca - 32);
    if (cb >= 'a' && cb <= 'z') cb = static_cast<unsigned char>(cb - 32);
    // Bytes are compared as unsigned, so any byte of 0x80 or more sorts after every ASCII
    // character.
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  // On a common prefix the shorter string sorts first: "ab" against "ABC" gives -1.
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool SameText(const String& a, const String& b) { return CompareText(a, b) == 0; }

String Trim(const String& text) {
  size_t b = 0;
  size_t e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  return text.substr(b, e - b);
}

String ExtractFilePath(const String& fileName) {
  const size_t p = fileName.find_last_of('/');
  // Only '/' separates folders, and the folder keeps its slash: "a/b/c.txt" gives "a/b/", and a
  // bare name gives an empty string.
  return p == String::npos ? String() : fileName.substr(0, p + 1);
}

String ExtractFileName(const String& fileName) {
  const size_t p = fileName.find_last_of('/');
  return p == String::npos ? fileName : fileName.substr(p + 1);
}

String ExtractFileExt(const String& fileName) {
  const String name = ExtractFileName(fileName);
  const size_t p = name.find_last_of('.');
  // Dots in the folder part are not seen: "a.b/c" gives "", "x.tar.gz" gives ".gz", and ".profile"
  // gives the whole name.
  return p == String::npos ? String() : name.substr(p);
}

bool FileExists(const String& fileName) {
  std::error_code ec;
  // The error_code overload turns failures into false rather than throwing; a directory is false
  // too.
  return std::filesystem::is_regular_file(std::filesystem::u8path(fileName), ec);
}
