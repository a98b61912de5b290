// How a program names itself to the update checker, and the names derived
// from it: settings keys, files in the program folder, folders on the server.
#pragma once

#include <string>

namespace ryn::updater {

struct UpdateDescription {
  std::string productName;
  std::string productCode;
  std::string version;
  std::string updaterVersion;
  std::string mainWindowClass;
};

inline UpdateDescription StitcherUpdateDescription() {
  return {"Kelvora Stitcher", "st", "3.0", "1.0", "TfrmStitchingSelection"};
}
inline UpdateDescription RoomsmithUpdateDescription() {
  return {"Kelvora Roomsmith", "rsm", "1.0", "1.0", "TfrmMain"};
}

// The separate updater updates itself under this product name and code.
inline constexpr const char* kUpdaterProductName = "Kelvora Updater";
inline constexpr const char* kUpdaterCode = "up";

// "SOFTWARE\Kelvora\<product> <version>", the program's settings key.
inline std::string ProgramKey(const UpdateDescription& d) {
  return "SOFTWARE\\Kelvora\\" + d.productName + " " + d.version;
}
inline std::string FtpKey(const UpdateDescription& d) { return ProgramKey(d) + "\\UPDATER\\FTP"; }
inline std::string AutomaticKey(const UpdateDescription& d) { return ProgramKey(d) + "\\UPDATER\\Automatic"; }

// "update-<code>.upd" (a description) and "update-<code>.pup" (a marker).
inline std::string DescriptionFileName(const std::string& code) { return "update-" + code + ".upd"; }
inline std::string MarkerFileName(const std::string& code) { return "update-" + code + ".pup"; }

}  // namespace ryn::updater
