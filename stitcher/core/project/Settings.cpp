#include "core/project/Settings.h"

#include "settings/SettingsStore.h"

namespace ryn::stitcher {

namespace {

// Values are zero-terminated texts: whatever follows a zero byte is not part
// of the name or the value.
std::string_view UpToZero(const String& text) { return std::string_view(text.c_str()); }

}  // namespace

bool WriteSettingString(const String& keyPath, const String& valueName, const String& value) {
  return ryn::settings::WriteValue(UpToZero(keyPath), UpToZero(valueName), UpToZero(value));
}

String ReadSettingString(const String& keyPath, const String& valueName, const String& defaultValue) {
  std::string value;
  if (!ryn::settings::ReadOrCreateValue(UpToZero(keyPath), UpToZero(valueName), UpToZero(defaultValue),
                                        &value))
    return String();
  return String(UpToZero(value));
}

}  // namespace ryn::stitcher
