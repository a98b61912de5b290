// The editor's preferences in the settings store: the typed accessors over
// its string values and the "common" section that the main window reads at
// its first show and writes at every close attempt.
#pragma once

#include <cstdint>
#include <string>

namespace ryn::roomsmith {

// Where the editor's settings live; the section follows after a backslash.
inline constexpr const char* kProductKey = "SOFTWARE\\Kelvora\\Kelvora Roomsmith 1.0";

// Each read stores the default when the value is missing (or empty) and
// answers the default for a text of the wrong kind. A store that cannot be
// read or written answers the default and keeps the program going.
int ReadProductInt(const std::string& section, const std::string& name, int fallback);
void WriteProductInt(const std::string& section, const std::string& name, int value);
bool ReadProductBool(const std::string& section, const std::string& name, bool fallback);
void WriteProductBool(const std::string& section, const std::string& name, bool value);
double ReadProductDouble(const std::string& section, const std::string& name, double fallback);
void WriteProductDouble(const std::string& section, const std::string& name, double value);

// Places of the tool windows, kept with the preferences.
struct ToolWindowPlaces {
  int propertiesX = 0, propertiesY = 145;
  int furnituresWidth = 208, furnituresHeight = 308;
  int texturesWidth = 208, texturesHeight = 277;
  int sketchToolbarX = 874, sketchToolbarY = 162;
  int decorationToolbarX = 874, decorationToolbarY = 162;
  friend bool operator==(const ToolWindowPlaces&, const ToolWindowPlaces&) = default;
};

// The "common" section.
struct EditorSettings {
  int unitIndex = 0;
  std::uint32_t wallColor = 0x475A93;
  double shadowStrength = 1.67;
  double shadowLength = 1.0;
  bool shadowOverFurniture = true;
  bool shadowWalls = true;
  double wallHeightCm = 220;
  ToolWindowPlaces places;
  friend bool operator==(const EditorSettings&, const EditorSettings&) = default;
};

// Reads every value in the stored order; `current` gives the defaults (the
// wall colour's is the plan's colour of the moment). Units outside the
// table read as unit 0, wall heights are kept between 100 and 250 cm.
EditorSettings LoadEditorSettings(const EditorSettings& current);
void SaveEditorSettings(const EditorSettings& settings);

}  // namespace ryn::roomsmith
