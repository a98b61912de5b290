// The C library's number conversions switched to a locale whose decimal
// separator is a comma, for the scope of a test, as the toolkit does at
// start for a user whose desktop is set to such a language.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace rtest {

class CommaDecimalLocale {
 public:
  CommaDecimalLocale() {
    if (const char* now = std::setlocale(LC_NUMERIC, nullptr)) saved_ = now;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8", "es_ES.UTF-8"}) {
      if (std::setlocale(LC_NUMERIC, name) && *std::localeconv()->decimal_point == ',') {
        active_ = true;
        return;
      }
    }
    std::setlocale(LC_NUMERIC, saved_.c_str());
  }
  ~CommaDecimalLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }
  CommaDecimalLocale(const CommaDecimalLocale&) = delete;
  CommaDecimalLocale& operator=(const CommaDecimalLocale&) = delete;
  bool Active() const { return active_; }

 private:
  std::string saved_ = "C";
  bool active_ = false;
};

}  // namespace rtest

// Skips the test when the system has no comma-decimal locale generated
// (Debian: locales, with de_DE.UTF-8 generated).
#define RTEST_IN_COMMA_LOCALE(var)                                               \
  ::rtest::CommaDecimalLocale var;                                               \
  if (!var.Active()) GTEST_SKIP() << "no comma-decimal locale (generate de_DE.UTF-8)"
