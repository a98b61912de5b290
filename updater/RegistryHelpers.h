// String and date values of the update checker in the settings store. A read
// never fails for a missing or empty value: it stores the caller's default and
// returns it. Only a key that can be neither read nor written, so that the
// default cannot be stored, raises ERegistryException.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace ryn::updater {

class ERegistryException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A local calendar day; the checker's schedule never looks at the time.
using Date = std::chrono::year_month_day;
// Where "today" comes from; tests pass a fixed day.
using Clock = std::function<Date()>;

Date LocalToday();
// `date` moved by `days`, kept inside the years 1 to 9999 that a stored date
// can hold.
Date AddDays(Date date, long long days);

// month/day/year without leading zeros: 7 March 2008 is "3/7/2008".
std::string DateText(Date date);
// Read as "%d/%d/%d" (month, day, year); nothing when that is not a real day.
std::optional<Date> ParseDateText(const std::string& text);

void SetRegistryString(const std::string& key, const std::string& name, const std::string& value);
std::string GetRegistryString(const std::string& key, const std::string& name, const std::string& fallback);
void SetRegistryDate(const std::string& key, const std::string& name, Date date);
Date GetRegistryDate(const std::string& key, const std::string& name, Date fallback);

}  // namespace ryn::updater
