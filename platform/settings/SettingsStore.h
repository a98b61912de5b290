// String values under registry-style key paths such as
// "SOFTWARE\Vendor\Product 1.0\Sub", kept below one settings folder: every key
// is a folder (one per step of its path) holding a small text file of its
// values. Writers take a lock per key and replace the file by a rename, so a
// reader in any process sees either the old or the new file, never a mixture.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ryn::settings {

// Points the whole store at another folder (tests, portable setups).
inline constexpr const char* kFolderVariable = "RYN_SETTINGS_DIR";

// $RYN_SETTINGS_DIR, else $XDG_CONFIG_HOME, else ~/.config; empty text when
// none of them can be found. Read again on every call.
std::string RootFolder();

// The folder that holds a key, or empty text when the key path names no key
// (empty text, an empty step, or no settings folder).
std::string KeyFolder(std::string_view keyPath);

// Makes the key and every key above it exist; false when it cannot.
bool CreateKey(std::string_view keyPath);

enum class ReadStatus {
  Found,
  Missing,  // the key or the value does not exist
  Failed,   // the key path is not valid or its values cannot be read
};

ReadStatus ReadValue(std::string_view keyPath, std::string_view name, std::string* value);

// Creates the key when needed and sets the value; false when either fails.
bool WriteValue(std::string_view keyPath, std::string_view name, std::string_view value);

// The stored value, or `fallback` after storing it when the value is missing.
// The look-up and the store happen under the key's lock, so processes racing
// on a missing value all end up with the one that was stored. False, with
// *value untouched, when the value can be neither read nor stored.
bool ReadOrCreateValue(std::string_view keyPath, std::string_view name, std::string_view fallback,
                       std::string* value);

// The text form of one key's values, in the order they were first stored.
// Exposed for tests and for the fuzz target of the reader.
using ValueList = std::vector<std::pair<std::string, std::string>>;
ValueList ParseValues(std::string_view text);
std::string FormatValues(const ValueList& values);

}  // namespace ryn::settings
