/*
 * Typed reads and writes over the settings store's text values, and the load and save of the
 * "common" section. Every read goes through ReadText with the fallback rendered as text, so a
 * missing value or a store error ends up as the fallback after parsing. LoadEditorSettings and
 * SaveEditorSettings use the same key names, which must stay spelled alike or a saved value is
 * never read back.
 */
#include "app/Preferences.h"

#include "model/DocumentValues.h"
#include "updater/RegistryHelpers.h"

namespace ryn::roomsmith {

namespace {

constexpr const char* kCommon = "common";

// The store path of a section is the product key, a backslash, then the section name.
std::string KeyOf(const std::string& section) { return std::string(kProductKey) + "\\" + section; }

// The stored text, or the default's text when the store fails: preferences
// are never worth stopping the editor for.
std::string ReadText(const std::string& section, const std::string& name, const std::string& fallback) {
  try {
    // A stored text that does not parse is turned into the fallback by the typed readers, not
    // here.
    return updater::GetRegistryString(KeyOf(section), name, fallback);
  } catch (const updater::ERegistryException&) {
    return fallback;
  }
}

void WriteText(const std::string& section, const std::string& name, const std::string& value) {
  updater::SetRegistryString(KeyOf(section), name, value);
}

}  // namespace

int ReadProductInt(const std::string& section, const std::string& name, int fallback) {
  // The fallback goes in as text too, so a missing value parses to the same fallback.
  return ReadIntSetting(ReadText(section, name, std::to_string(fallback)), fallback);
}

void WriteProductInt(const std::string& section, const std::string& name, int value) {
  WriteText(section, name, std::to_string(value));
}

bool ReadProductBool(const std::string& section, const std::string& name, bool fallback) {
  return ReadBoolSetting(ReadText(section, name, fallback ? "1" : "0"), fallback);
}

void WriteProductBool(const std::string& section, const std::string& name, bool value) {
  WriteText(section, name, value ? "1" : "0");
}

double ReadProductDouble(const std::string& section, const std::string& name, double fallback) {
  // WriteDoubleSetting formats the fallback, so the text a missing value yields is in the same
  // format as a saved one.
  return ReadDoubleSetting(ReadText(section, name, WriteDoubleSetting(fallback)), fallback);
}

void WriteProductDouble(const std::string& section, const std::string& name, double value) {
  WriteText(section, name, WriteDoubleSetting(value));
}

EditorSettings LoadEditorSettings(const EditorSettings& current) {
  EditorSettings s = current;
  // The unit is read as raw text and handed to UnitIndexFromSetting, which maps a value outside
  // the table to unit 0.
  s.unitIndex = UnitIndexFromSetting(ReadText(kCommon, "unit", "0"));
  // Colours are stored as the signed decimal a colour value gives.
  const int colour = ReadProductInt(kCommon, "wall color", static_cast<int>(current.wallColor));
  // Anything outside 0 to 0xFFFFFF, such as a stored -1, keeps the plan's current colour instead.
  s.wallColor = colour >= 0 && colour <= 0xFFFFFF ? static_cast<std::uint32_t>(colour) : current.wallColor;
  // Shadow and wall height defaults are fixed values, not the ones in current.
  s.shadowStrength = ReadProductDouble(kCommon, "shadow strength", 1.67);
  s.shadowLength = ReadProductDouble(kCommon, "shadow length", 1.0);
  s.shadowOverFurniture = ReadProductBool(kCommon, "shadow over furnitures", true);
  s.shadowWalls = ReadProductBool(kCommon, "shadow walls", true);
  s.wallHeightCm = ClampWallHeight(ReadProductDouble(kCommon, "wall height", 220));
  ToolWindowPlaces& p = s.places;
  // Tool window places fall back to the built-in defaults of ToolWindowPlaces, not to
  // current.places.
  const ToolWindowPlaces d;
  p.propertiesX = ReadProductInt(kCommon, "properties window X", d.propertiesX);
  p.propertiesY = ReadProductInt(kCommon, "properties window Y", d.propertiesY);
  p.furnituresWidth = ReadProductInt(kCommon, "furnitures window width", d.furnituresWidth);
  p.furnituresHeight = ReadProductInt(kCommon, "furnitures window height", d.furnituresHeight);
  p.texturesWidth = ReadProductInt(kCommon, "textures window width", d.texturesWidth);
  p.texturesHeight = ReadProductInt(kCommon, "textures window height", d.texturesHeight);
  p.sketchToolbarX = ReadProductInt(kCommon, "sketch toolbar X", d.sketchToolbarX);
  p.sketchToolbarY = ReadProductInt(kCommon, "sketch toolbar Y", d.sketchToolbarY);
  p.decorationToolbarX = ReadProductInt(kCommon, "decoration toolbar X", d.decorationToolbarX);
  p.decorationToolbarY = ReadProductInt(kCommon, "decoration toolbar Y", d.decorationToolbarY);
  return s;
}

void SaveEditorSettings(const EditorSettings& s) {
  // Writes every key LoadEditorSettings reads, in the same order, each as text through the typed
  // writers.
  WriteProductInt(kCommon, "unit", s.unitIndex);
  WriteProductInt(kCommon, "wall color", static_cast<int>(s.wallColor));
  WriteProductDouble(kCommon, "shadow strength", s.shadowStrength);
  WriteProductDouble(kCommon, "shadow length", s.shadowLength);
  WriteProductBool(kCommon, "shadow over furnitures", s.shadowOverFurniture);
  WriteProductBool(kCommon, "shadow walls", s.shadowWalls);
  WriteProductDouble(kCommon, "wall height", s.wallHeightCm);
  const ToolWindowPlaces& p = s.places;
  WriteProductInt(kCommon, "properties window X", p.propertiesX);
  WriteProductInt(kCommon, "properties window Y", p.propertiesY);
  WriteProductInt(kCommon, "furnitures window width", p.furnituresWidth);
  WriteProductInt(kCommon, "furnitures window height", p.furnituresHeight);
  WriteProductInt(kCommon, "textures window width", p.texturesWidth);
  WriteProductInt(kCommon, "textures window height", p.texturesHeight);
  WriteProductInt(kCommon, "sketch toolbar X", p.sketchToolbarX);
  WriteProductInt(kCommon, "sketch toolbar Y", p.sketchToolbarY);
  WriteProductInt(kCommon, "decoration toolbar X", p.decorationToolbarX);
  WriteProductInt(kCommon, "decoration toolbar Y", p.decorationToolbarY);
}

}  // namespace ryn::roomsmith
