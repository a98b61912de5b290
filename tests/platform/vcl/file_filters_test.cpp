// The file dialogs list what their filters name, whatever the letter case of
// the extensions and however a filter's own text is written; the user reads
// each filter's text as the program wrote it.
#include <gtest/gtest.h>

#include <filesystem>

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

// As the desktop's own dialogs: a file name with a folder opens the dialog
// in that folder, whatever the initial folder says; the initial folder
// serves a bare name. So saving an opened document proposes the document
// itself, not a copy in the program's default folder.
TEST(FileDialogFolders, ANameWithAFolderOpensInThatFolder) {
  rtest::TempFolder root;
  for (const char* d : {"Projects", "elsewhere"}) std::filesystem::create_directories(root / d);
  const std::string projects = root / "Projects", elsewhere = root / "elsewhere";
  const struct {
    const char* what;
    std::string initialDir, fileName, proposed;
  } cases[] = {
      {"an opened document", projects, elsewhere + "/flat.rsm", elsewhere + "/flat.rsm"},
      {"a bare name", projects, "export", projects + "/export"},
      {"no initial folder", "", elsewhere + "/flat.rsm", elsewhere + "/flat.rsm"},
      {"a folder that is gone", projects, root / "gone/flat.rsm", projects + "/flat.rsm"},
  };
  for (const auto& c : cases) {
    TSaveDialog save(nullptr);
    TOpenDialog open(nullptr);
    for (TOpenDialog* dialog : {static_cast<TOpenDialog*>(&save), &open}) {
      dialog->SetInitialDir(c.initialDir);
      dialog->SetFileName(c.fileName);
      EXPECT_EQ(ProposedFile(*dialog), c.proposed) << c.what << (dialog == &save ? ", save" : ", open");
    }
  }
}
