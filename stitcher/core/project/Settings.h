// The stitcher's settings: string values under key paths, read and written
// through the settings store. Numbers are kept as decimal text, flags as
// "1" and "0".
#pragma once

#include "vcl/SysUtils.h"

namespace ryn::stitcher {

// Every stitcher setting lives under this key or a subkey of it.
inline constexpr const char* kStitcherSettingsKey = "SOFTWARE\\Kelvora\\Kelvora Stitcher 3.0";

// Creates the key when needed and sets the value. False when the key cannot
// be created or the value not stored; nothing is ever thrown.
bool WriteSettingString(const String& keyPath, const String& valueName, const String& value);

// The stored value. A missing value is first stored as `defaultValue`, which
// is then returned; empty text when the key cannot be read or the missing
// value cannot be stored. Callers that pass an empty default keep their
// built-in value when the result is empty.
String ReadSettingString(const String& keyPath, const String& valueName, const String& defaultValue);

}  // namespace ryn::stitcher
