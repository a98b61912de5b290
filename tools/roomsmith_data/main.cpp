// Generates the floor plan editor's data folder (or, with --bad, the broken
// data the readers' tests use).
//   roomsmith_data --out <program folder> --font <TrueType font> [--sheet <png>]
//   roomsmith_data --bad --out <folder>
#include <cstdio>
#include <cstring>
#include <string>

#include "Generator.h"
#include "Output.h"

int main(int argc, char** argv) {
  ryn::datagen::Options o;
  bool bad = false;
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (!std::strcmp(argv[i], "--bad")) bad = true;
    else if (!std::strcmp(argv[i], "--out") && hasValue) o.programFolder = argv[++i];
    else if (!std::strcmp(argv[i], "--font") && hasValue) o.sourceFont = argv[++i];
    else if (!std::strcmp(argv[i], "--sheet") && hasValue) o.reviewSheet = argv[++i];
    else {
      std::fprintf(stderr, "usage: roomsmith_data --out FOLDER --font FONT.ttf [--sheet FILE.png] | --bad --out FOLDER\n");
      return 2;
    }
  }
  if (o.programFolder.empty() || (!bad && o.sourceFont.empty())) {
    std::fprintf(stderr, "roomsmith_data: --out and --font are needed\n");
    return 2;
  }
  try {
    if (bad) ryn::datagen::GenerateBadData(o.programFolder);
    else ryn::datagen::GenerateDataFolder(o);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "roomsmith_data: %s\n", e.what());
    return 1;
  }
  return 0;
}
