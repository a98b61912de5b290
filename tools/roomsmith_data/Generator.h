// Writes the editor's data folder, the test-only tree of broken data and
// the review sheet. Each run writes the same bytes.
#pragma once

#include <string>

namespace ryn::datagen {

struct Options {
  std::string programFolder;   // where the editor's executable lives
  std::string sourceFont;      // a TrueType font the vector font is made from
  std::string reviewSheet;     // PNG path, empty for none
};

// Replaces data/, fonts/ and the tutorial below the program folder (the
// trees only when an earlier run made them) and writes them anew.
void GenerateDataFolder(const Options& options);

// The broken files the readers' tests feed on, below `folder`, laid out as
// a program folder so that a reader can be pointed at it.
void GenerateBadData(const std::string& folder);

}  // namespace ryn::datagen
