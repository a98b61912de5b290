// The file dialogs list what their filters name, whatever the letter case of
// the extensions and however a filter's own text is written; the user reads
// each filter's text as the program wrote it.
#include <gtest/gtest.h>

#include "support/file_dialog_listing.h"
#include "support/temp_folder.h"
#include "vcl/Dialogs.h"

using namespace vcltest;

namespace {

struct FilterCase {
  const char* where;
  const char* filter;
};

// The editor's filters, as its windows set them (the stitcher's are read
// from its live windows in its own tests), and the forms a filter text takes.
const FilterCase kEditorFilters[] = {
    {"roomsmith main window, open and save", "Roomsmith|*.rsm"},
    {"roomsmith sketch background picture", "JPEG Image File (*.jpg, *.jpeg)|*.jpg;*.jpeg"},
    {"roomsmith texture import",
     "All (*.jpg;*.jpeg)|*.jpg;*.jpeg|JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg"},
    {"roomsmith render export",
     "Windows Bitmap File (*.bmp)|*.bmp|JPEG Image File (*.jpg)|*.jpg|All files (*.bmp; *.jpg)|*.bmp;*.jpg"},
    {"text with its own separators", "All (*.jpg;*.jpeg;*.bmp,*.tif;*.gif)|*.jpg;*.jpeg;*.bmp;*.tif;*.gif"},
    {"patterns with blanks", "Some|*.psd; *.gif"},
};

}  // namespace

TEST(FileDialogFilters, EveryFilterListsExactlyTheFilesItNames) {
  rtest::TempFolder folder;
  WriteSampleFiles(folder.path());
  for (const FilterCase& c : kEditorFilters) {
    TOpenDialog dialog(nullptr);
    dialog.SetFilter(c.filter);
    ExpectEveryFilterListsWhatItNames(dialog, folder.path(), c.where);
  }
}

TEST(FileDialogFilters, PatternsGoBehindTheTextsOwnParentheses) {
  EXPECT_EQ(QtFilterFromVclFilter("All (*.jpg;*.jpeg;*.bmp,*.tif;*.gif)|*.jpg;*.jpeg;*.bmp;*.tif;*.gif|GIF (*.gif)|*.gif"),
            "All (*.jpg;*.jpeg;*.bmp,*.tif;*.gif) (*.jpg *.jpeg *.bmp *.tif *.gif);;GIF (*.gif) (*.gif)");
  EXPECT_EQ(QtFilterFromVclFilter("Roomsmith|*.rsm"), "Roomsmith (*.rsm)");
  EXPECT_EQ(QtFilterFromVclFilter("All files (*.bmp; *.jpg)|*.bmp; *.jpg"), "All files (*.bmp; *.jpg) (*.bmp *.jpg)");
  // A text without patterns stays as it is.
  EXPECT_EQ(QtFilterFromVclFilter("Everything"), "Everything");
}
