// The stitcher's picture dialogs as the user meets them: every filter of
// every window lists exactly the files it names, capital extensions too, and
// the first filter of each open dialog shows every kind of picture.
#include <set>

#include "stitcher_fixture.h"
#include "support/file_dialog_listing.h"
#include "support/temp_folder.h"

using namespace vcltest;
using namespace stitchertest;

namespace {

// Every file dialog the windows made, with the window that owns it.
std::vector<std::pair<String, TOpenDialog*>> StitcherFileDialogs() {
  std::vector<std::pair<String, TOpenDialog*>> out;
  for (int f = 0; f < Screen->FormCount(); ++f) {
    TForm* form = Screen->Forms(f);
    for (int c = 0; c < form->ComponentCount(); ++c)
      if (auto* dialog = dynamic_cast<TOpenDialog*>(form->Components(c)))
        if (!dialog->Filter().empty()) out.emplace_back(form->Name() + "." + dialog->Name(), dialog);
  }
  return out;
}

class PictureDialogsTest : public StitcherWindows {};

}  // namespace

TEST_F(PictureDialogsTest, EveryFilterListsExactlyTheFilesItNames) {
  rtest::TempFolder folder;
  WriteSampleFiles(folder.path());
  const auto dialogs = StitcherFileDialogs();
  // The optics selection, the one-row, fisheye, mirror and cube source
  // windows and the caps dialog each have one; the save window's is set
  // when it opens and has its own test.
  EXPECT_GE(dialogs.size(), 7u);
  for (const auto& [where, dialog] : dialogs) {
    if (dialog->IsSaveDialog()) continue;
    ExpectEveryFilterListsWhatItNames(*dialog, folder.path(), where);
  }
}

TEST_F(PictureDialogsTest, FirstFilterOfEveryOpenDialogListsEveryPictureKind) {
  rtest::TempFolder folder;
  WriteSampleFiles(folder.path());
  const std::set<std::string> pictures = {"a.jpg", "b.JPG", "c.jpeg", "d.JPEG", "e.bmp", "f.BMP",
                                          "g.tif", "h.TIF", "i.gif",  "j.GIF",  "k.Jpg"};
  for (const auto& [where, dialog] : StitcherFileDialogs()) {
    if (dialog->IsSaveDialog()) continue;
    EXPECT_EQ(ListDialog(*dialog, folder.path(), 1).files, pictures) << where;
  }
}
