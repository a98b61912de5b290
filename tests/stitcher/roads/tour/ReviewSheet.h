// The review sheet of the stitcher's roads: every screenshot a road or the
// tour took, found by its name alone ("...road<N>_<window>[-<what>].png",
// "...tour_<window>[-<what>].png") in the build's screenshot folders, shown
// together on one HTML page and one contact-sheet picture, with the windows
// no screenshot shows named at the top.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace review {

struct Shot {
  std::filesystem::path path;
  int road = 0;        // 0 for the tour
  std::string label;   // what follows "road<N>_" or "tour_", without ".png"
  std::string window;  // the stitcher window the label names, "" for none
  std::string test;    // the test that took it: what comes before the label
};

// The shot a screenshot's file name names; nothing for any other file.
std::optional<Shot> ParseShotName(const std::filesystem::path& path);

// Every window of the stitcher, the splash first, then in the order the
// start sequence creates them.
const std::vector<std::string>& StitcherWindowNames();

// Windows the program never opens, so no road can show them.
bool NeverOpened(const std::string& window);

// The window a label names: the name itself in any case, with or without
// its "frm" or "dlg", alone or followed by something that is not part of a
// name ("frmCrop-after-save", "crop_2"); "" when it names none.
std::string WindowOfLabel(const std::string& label);

// The shots in the "screenshots" folder of each folder given and of each of
// their subfolders, in road order (the tour last), each road's in the order
// they were taken.
std::vector<Shot> CollectShots(const std::vector<std::filesystem::path>& folders);

struct SheetSummary {
  int shots = 0;
  std::vector<std::string> missing;  // windows no shot shows, never-opened ones left out
  std::filesystem::path page, picture;
};

// Copies the shots into folder/shots and writes folder/index.html and
// folder/contact_sheet.png. A sheet without shots says so.
SheetSummary WriteReviewSheet(const std::vector<Shot>& shots, const std::filesystem::path& folder);

}  // namespace review
