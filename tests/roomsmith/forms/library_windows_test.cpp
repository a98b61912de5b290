// The texture and furniture library windows on the generated data folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../EditorHarness.h"
#include "decoration/TexturePaths.h"
#include "forms/frmLibraryFurnitures.h"
#include "forms/frmLibraryTextures.h"
#include "support/temp_folder.h"

using namespace vcltest;
using namespace ryn::roomsmith;

namespace {

// Ends with a slash so that library folder names can be appended straight onto it.
const std::string kProgram = ROOMSMITH_PROGRAM_DIR "/";

class LibraryWindows : public ::testing::Test {
 protected:
  // Each test runs with ROOMSMITH_PROGRAM_DIR set to the generated program folder, the same folder
  // kProgram names.
  rtest::ScopedEnv program{"ROOMSMITH_PROGRAM_DIR", kProgram};
};

TEST_F(LibraryWindows, TextureWindowRefusesResizingBeforeItsFirstFillAndSnapsAfter) {
  auto* w = new TfrmLibraryTextures(Application);
  const int width = w->Width(), height = w->Height();
  // Before the window has been filled once, a resize asks for 150 more width and 90 more height,
  // and both must be ignored.
  w->SetBounds(w->Left(), w->Top(), width + 150, height + 90);
  EXPECT_EQ(w->Width(), width);
  EXPECT_EQ(w->Height(), height);

  // The two numbers are top and then left. The next test passes 40, 30 and reads back Left 30, Top
  // 40.
  w->ShowFolder(LibraryThumbsFolder(kProgram, DataLibrary::Floors), 50, 60);
  ASSERT_TRUE(WaitUntil([&] { return w->Showing(); }));
  w->SetBounds(w->Left(), w->Top(), 700, 600);
  // After the first fill a resize is snapped. The frame's fixed widths and heights are taken off,
  // the rest is fitted to whole grid cells, and then they are added back.
  const int frameW = LibraryFrameWidths(w->Frame()), frameH = LibraryFrameHeights(w->Frame());
  EXPECT_EQ(w->Width(), frameW + FitGridWidth(700 - frameW, w->Grid()->CellWidth()));
  // The category panel's height is also taken off before fitting the rows. The 20 is passed to
  // FitGridHeight as is.
  EXPECT_EQ(w->Height(), frameH + w->PanelCategory->Height() +
                             FitGridHeight(600 - frameH - w->PanelCategory->Height(), w->Grid()->CellHeight(), 20));
  EXPECT_GE(w->Grid()->Columns(), 4);
  Screenshot(w, "floors");
}

TEST_F(LibraryWindows, ReopeningTheSameRootKeepsTheCategoryAndAnotherRootReloads) {
  auto* w = new TfrmLibraryTextures(Application);
  const std::string floors = LibraryThumbsFolder(kProgram, DataLibrary::Floors);
  const std::string walls = LibraryThumbsFolder(kProgram, DataLibrary::Walls);
  w->SetImportDisabled(false);
  w->ShowFolder(floors, 40, 30);
  ASSERT_TRUE(WaitUntil([&] { return w->Showing(); }));
  EXPECT_EQ(w->Left(), 30);
  EXPECT_EQ(w->Top(), 40);
  // On first show the grid lists the first category's folder.
  EXPECT_EQ(w->Grid()->CurrentFolder(), w->Strip()->CategoryPath(0)) << "the first category fills the grid";
  ASSERT_GT(w->Grid()->ItemCount(), 0);

  // Picking the second category must refill the grid from that category's path.
  Click(w->Strip()->CellFrame(1));
  const std::string chosen = w->Strip()->CategoryPath(1);
  EXPECT_EQ(w->Grid()->CurrentFolder(), chosen);
  std::vector<std::string> picked;
  w->Grid()->OnSelect = [&](const std::string& p) { picked.push_back(p); };
  Click(w->Grid()->CellFrame(0));
  ASSERT_EQ(picked.size(), 1u);
  // A thumbnail reports its texture path, which lies under the Floors textures folder.
  EXPECT_NE(picked[0].find("/data/Floors/Textures/"), std::string::npos);

  w->Hide();
  // Reopening the same root keeps the chosen category and its folder.
  w->ShowFolder(floors, 40, 30);
  EXPECT_EQ(w->Grid()->CurrentFolder(), chosen);
  EXPECT_EQ(w->Strip()->Selected(), 1);
  // The grid selection is dropped, and the first cell loses its pressed look as well.
  EXPECT_EQ(w->Grid()->Selected(), -1) << "only the selection is cleared";
  EXPECT_EQ(w->Grid()->CellFrame(0)->GetState(), BSNormal);

  // A different root reloads the strip and starts again at category 0. The grid then lists the
  // root joined with that category's name.
  w->ShowFolder(walls, 40, 30);
  EXPECT_EQ(w->Strip()->Selected(), 0);
  EXPECT_EQ(w->Grid()->CurrentFolder(), walls + "/" + w->Strip()->CategoryName(0));
  Screenshot(w, "walls");
}

TEST_F(LibraryWindows, AddFavouriteOpensTheImportOnlyWhereImportIsEnabled) {
  auto* w = new TfrmLibraryTextures(Application);
  std::vector<std::string> imports;
  w->OpenImport = [&](const std::string& folder) { imports.push_back(folder); };
  // With import disabled, the add button stays visible but the click must not reach OpenImport,
  // and the remove button is disabled.
  w->SetImportDisabled(true);
  w->ShowFolder(LibraryThumbsFolder(kProgram, DataLibrary::Doors), 40, 30);
  ASSERT_TRUE(WaitUntil([&] { return w->Showing(); }));
  EXPECT_TRUE(w->Grid()->AddFavouriteButton()->Visible());
  Click(w->Grid()->AddFavouriteButton());
  EXPECT_TRUE(imports.empty());
  EXPECT_EQ(w->Grid()->RemoveFavouriteButton()->GetState(), BSDisabled);

  w->SetImportDisabled(false);
  w->ShowFolder(LibraryThumbsFolder(kProgram, DataLibrary::Doors), 40, 30);
  Click(w->Grid()->AddFavouriteButton());
  // Once import is enabled, a single click hands OpenImport exactly the grid's current folder.
  EXPECT_EQ(imports, (std::vector<std::string>{w->Grid()->CurrentFolder()}));
  EXPECT_NE(w->Grid()->AddFavouriteButton()->GetState(), BSDisabled);
}

TEST_F(LibraryWindows, FurnitureWindowFillsFromTheFirstSubCategoryAndCollapses) {
  auto* w = new TfrmLibraryFurnitures(Application);
  const int height = w->Height();
  // The furniture window also refuses a resize until it has been filled; here only the height is
  // changed.
  w->SetBounds(w->Left(), w->Top(), w->Width(), height + 80);
  EXPECT_EQ(w->Height(), height) << "refused before the first fill";

  // Initialize fills the category strip, the sub-category strip and the grid without showing the
  // window.
  w->Initialize();
  EXPECT_FALSE(w->Visible());
  const std::string root = DataLibraryFolder(kProgram, DataLibrary::Furnitures);
  ASSERT_GT(w->Categories()->CategoryCount(), 0);
  EXPECT_EQ(w->Categories()->CategoryPath(0), root + "/" + w->Categories()->CategoryName(0));
  ASSERT_GT(w->SubCategories()->CategoryCount(), 0);
  // rfind with position 0 is a starts-with test: the first sub-category lies inside the first
  // category's folder.
  EXPECT_EQ(w->SubCategories()->CategoryPath(0).rfind(w->Categories()->CategoryPath(0), 0), 0u);
  EXPECT_EQ(w->Grid()->CurrentFolder(), w->SubCategories()->CategoryPath(0));
  ASSERT_GT(w->Grid()->ItemCount(), 0);
  // The furniture grid has no add-favourite button.
  EXPECT_FALSE(w->Grid()->AddFavouriteButton()->Visible());

  std::vector<std::string> picked;
  w->OnPick = [&](const std::string& folder) { picked.push_back(folder); };
  w->SetLeft(40);
  w->SetTop(40);
  ASSERT_TRUE(ShowAndWait(w));
  Click(w->Grid()->CellFrame(0));
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_EQ(picked[0], w->Grid()->ItemPath(0));
  // The item path is joined directly to the file names, so it must end with its separator. An item
  // folder holds a data.txt or a thumb.jpg.
  EXPECT_TRUE(std::filesystem::exists(picked[0] + "data.txt") || std::filesystem::exists(picked[0] + "thumb.jpg"));
  // A second Initialize does not refill; it only clears the grid's selection.
  w->Initialize();
  EXPECT_EQ(w->Grid()->Selected(), -1) << "later calls only clear the selection";
  Screenshot(w, "furnitures");

  // A second category drives the sub-categories, which drive the grid.
  if (w->Categories()->VisibleCells() > 1) {
    Click(w->Categories()->CellFrame(1));
    EXPECT_EQ(w->SubCategories()->CategoryPath(0).rfind(w->Categories()->CategoryPath(1), 0), 0u);
    EXPECT_EQ(w->Grid()->CurrentFolder(), w->SubCategories()->CategoryPath(0));
  }

  w->SetBounds(w->Left(), w->Top(), w->Width(), 520);  // snapped to whole rows
  // The height after snapping is the one that uncollapsing has to restore.
  const int expanded = w->Height();
  Click(w->ImageButtonCollapse);
  EXPECT_EQ(w->Height(), TfrmLibraryFurnitures::kCollapsedHeight);
  EXPECT_FALSE(w->PanelBack->Visible());
  const int wide = w->Width() + 33;
  // While collapsed, a resize to a wider size is taken as given; only the width is checked.
  w->SetBounds(w->Left(), w->Top(), wide, 24);
  EXPECT_EQ(w->Width(), wide) << "any size while collapsed";
  Screenshot(w, "collapsed");
  EXPECT_TRUE(w->ImageButtonUncollapse->Showing());
  EXPECT_GT(w->ImageButtonUncollapse->Width(), 0);
  Click(w->ImageButtonUncollapse);
  EXPECT_EQ(w->Height(), expanded) << "a resize while collapsed does not lose the expanded height";
  EXPECT_TRUE(w->PanelBack->Visible());
  bool hidden = false;
  w->OnHidden = [&] { hidden = true; };
  Click(w->ImageButtonHide);
  EXPECT_TRUE(hidden);
}

// The library was laid out for Tahoma: in the face the class library
// draws Tahoma with, no category, sub-category or item name runs past its
// cell, on any page of any sub-category.
TEST_F(LibraryWindows, EveryFurnitureNameFitsItsCell) {
  auto* w = new TfrmLibraryFurnitures(Application);
  w->Initialize();
  w->SetLeft(40);
  w->SetTop(40);
  ASSERT_TRUE(ShowAndWait(w));
  // A set, so a caption cut on many pages is reported once, in sorted order.
  std::set<std::string> cut;
  std::size_t longest = 0;
  const auto look = [&] {
    for (const rtest::CutCaption& c : rtest::CutCaptions(w)) {
      std::ostringstream line;
      line << c;
      cut.insert(line.str());
    }
    // The page with the longest name is the one to look at.
    for (int i = 0; i < w->Grid()->VisibleCells(); ++i) {
      const TLabel* label = w->Grid()->CellLabel(i);
      if (label->Visible() && label->Caption().size() > longest) {
        longest = label->Caption().size();
        // A screenshot is taken each time a visible caption beats the longest seen so far.
        Screenshot(w, "longest-furniture-name");
      }
    }
  };
  // Brings cell `index` of a strip into view and clicks it.
  const auto pick = [](uCategoryLibrary* strip, int index) {
    while (index < strip->FirstVisible()) strip->ScrollLeft();
    while (index >= strip->FirstVisible() + strip->VisibleCells()) strip->ScrollRight();
    Click(strip->CellFrame(index - strip->FirstVisible()));
  };
  int pages = 0;
  for (int c = 0; c < w->Categories()->CategoryCount(); ++c) {
    pick(w->Categories(), c);
    look();
    for (int s = 0; s < w->SubCategories()->CategoryCount(); ++s) {
      pick(w->SubCategories(), s);
      w->Grid()->FirstPage();
      // std::max makes sure a sub-category that reports zero pages is still looked at once.
      for (int p = 0; p < std::max(1, w->Grid()->PageCount()); ++p) {
        if (p > 0) w->Grid()->NextPage();
        look();
        ++pages;
      }
    }
  }
  // Makes sure the walk reached enough pages for an empty result to mean something.
  EXPECT_GT(pages, 10);
  std::string listed;
  // Puts each cut caption on its own indented line so the failure message lists them all.
  for (const std::string& line : cut) listed += "\n  " + line;
  EXPECT_TRUE(cut.empty()) << listed;
}

}  // namespace
