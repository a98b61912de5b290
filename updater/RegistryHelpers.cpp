/*
 * Stores the checker's strings and dates through settings::ReadOrCreateValue and WriteValue, with
 * dates written as text by DateText and read back by ParseDateText. A getter whose stored text is
 * empty or not a valid date writes the fallback back and returns it. Only a failed settings read
 * or write becomes ERegistryException.
 */
#include "updater/RegistryHelpers.h"

#include <cstdio>
#include <ctime>

#include "settings/SettingsStore.h"

namespace ryn::updater {

namespace {

using std::chrono::day;
using std::chrono::days;
using std::chrono::month;
using std::chrono::sys_days;
using std::chrono::year;

constexpr Date kFirstDay{year{1}, month{1}, day{1}};
constexpr Date kLastDay{year{9999}, month{12}, day{31}};

[[noreturn]] void ThrowStoreFailure(const std::string& key, const std::string& name) {
  throw ERegistryException("Failed to set data for '" + name + "' in '" + key + "'");
}

}  // namespace

Date LocalToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0.
  return Date{year{local.tm_year + 1900}, month{static_cast<unsigned>(local.tm_mon + 1)},
              day{static_cast<unsigned>(local.tm_mday)}};
}

Date AddDays(Date date, long long count) {
  const long long first = sys_days(kFirstDay).time_since_epoch().count();
  const long long last = sys_days(kLastDay).time_since_epoch().count();
  long long target = sys_days(date).time_since_epoch().count();
  // The distance to the bound is compared first, so target plus count never overflows: from
  // 9999-12-30, a count of 5 exceeds the 1 day left and gives 9999-12-31.
  target = count > 0 ? (count > last - target ? last : target + count)
                     : (count < first - target ? first : target + count);
  return Date{sys_days{days{target}}};
}

std::string DateText(Date date) {
  return std::to_string(static_cast<unsigned>(date.month())) + "/" +
         std::to_string(static_cast<unsigned>(date.day())) + "/" + std::to_string(static_cast<int>(date.year()));
}

std::optional<Date> ParseDateText(const std::string& text) {
  int m = 0, d = 0, y = 0;
  // Text after the year is ignored: "3/7/2008 x" reads as 3/7/2008.
  if (std::sscanf(text.c_str(), "%d/%d/%d", &m, &d, &y) != 3) return std::nullopt;
  if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
  const Date date{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
  // The ranges only bound the fields; ok() then refuses a day the month lacks, such as
  // "2/30/2023".
  if (!date.ok()) return std::nullopt;
  return date;
}

void SetRegistryString(const std::string& key, const std::string& name, const std::string& value) {
  // A key that can be neither opened nor created takes nothing and says nothing.
  settings::WriteValue(key, name, value);
}

std::string GetRegistryString(const std::string& key, const std::string& name, const std::string& fallback) {
  // A missing value is looked up and stored under the key's lock, so that a
  // writer in another thread or process is never overwritten by the default.
  std::string value;
  if (!settings::ReadOrCreateValue(key, name, fallback, &value)) ThrowStoreFailure(key, name);
  // An empty stored value is treated as missing and replaced by the fallback.
  if (!value.empty()) return value;
  if (!settings::WriteValue(key, name, fallback)) ThrowStoreFailure(key, name);
  return fallback;
}

void SetRegistryDate(const std::string& key, const std::string& name, Date date) {
  SetRegistryString(key, name, DateText(date));
}

Date GetRegistryDate(const std::string& key, const std::string& name, Date fallback) {
  std::string text;
  // Any stored text that does not parse, an empty one included, is overwritten with the fallback.
  if (!settings::ReadOrCreateValue(key, name, DateText(fallback), &text)) ThrowStoreFailure(key, name);
  if (const auto date = ParseDateText(text)) return *date;
  if (!settings::WriteValue(key, name, DateText(fallback))) ThrowStoreFailure(key, name);
  return fallback;
}

}  // namespace ryn::updater
