// Readable, stable names for the cases of parameterised tests: without a
// name, a case shows up in CTest as the raw bytes of its parameter, which
// change from build to build when the parameter holds a pointer.
#pragma once

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>

namespace rtest {

// "kind0_radius400_start2p5_yawMinus10": each field's name and value, with
// the characters a test name may not hold spelt out.
inline std::string CaseName(std::initializer_list<std::pair<const char*, double>> fields) {
  std::string name;
  for (const auto& [key, value] : fields) {
    if (!name.empty()) name += '_';
    name += key;
    char number[32];
    std::snprintf(number, sizeof number, "%.10g", std::fabs(value));
    if (value < 0) name += "Minus";
    for (const char* c = number; *c != '\0'; ++c) name += *c == '.' ? 'p' : *c == '+' ? 'P' : *c == '-' ? 'm' : *c;
  }
  return name;
}

// "bottom before left, stale counts" -> "bottomBeforeLeftStaleCounts".
inline std::string CaseName(const char* description) {
  std::string name;
  bool upper = false;
  for (const char* c = description; *c != '\0'; ++c) {
    const bool letterOrDigit = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
    if (!letterOrDigit) {
      upper = !name.empty();
      continue;
    }
    name += upper && *c >= 'a' && *c <= 'z' ? static_cast<char>(*c - 'a' + 'A') : *c;
    upper = false;
  }
  return name;
}

// "p3.jpg": the numbered names of a test's pictures. Appended piece by piece:
// GCC 12 at -O3 reports a false overlap (-Wrestrict, GCC bug 105651) for a
// literal put before a temporary string with "+".
inline std::string Numbered(const char* prefix, long long number, const char* suffix = "") {
  std::string name = prefix;
  name += std::to_string(number);
  name += suffix;
  return name;
}

}  // namespace rtest
