// Character classes of file data: ASCII only, whatever the locale. The C
// library's classes follow the locale, and in a single-byte one a byte of a
// UTF-8 name is a letter with a case of its own.
#pragma once

namespace ryn::text {

constexpr bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr char ToLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace ryn::text
