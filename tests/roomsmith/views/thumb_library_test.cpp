// The thumbnail grid and the category strip of the library windows, on the
// generated data folder and on small copies of it that show one fault each.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../EditorHarness.h"
#include "support/temp_folder.h"
#include "views/CategoryLibrary.h"
#include "views/ImgLib.h"
#include "views/ThumbLibrary.h"

using namespace vcltest;
using namespace ryn::roomsmith;
namespace fs = std::filesystem;

namespace {

// The generated data folder below the program folder; the tests only read it and copy whatever
// they change into temporary folders.
const std::string kData = ROOMSMITH_PROGRAM_DIR "/data";

// FirstPageLabel gives the zero-based page of the first of the shown labels: it centres the
// current page and slides the window back inside the count, so page 11 of 12 with five labels
// starts at 7 (showing 8 to 12), page 6 starts at 4, and no pages give 0.
TEST(GridRules, PageLabelsCentreOnTheCurrentPageWithinTheCount) {
  const struct {
    int current, labels, pages, first;
  } cases[] = {
      {11, 5, 12, 7},  // labels 8 to 12
      {1, 5, 12, 0},   // labels 1 to 5
      {6, 5, 12, 4},   // 5 to 9, current in the middle
      {0, 1, 1, 0},
      {2, 3, 3, 0},
      {0, 0, 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FirstPageLabel(c.current, c.labels, c.pages), c.first) << c.current << " of " << c.pages;
}

// Cells step 114 across and 90 down (the 110 by 86 cell plus 4), with 8 pixels of margin across
// and 4 down: 8 + 4 * 114 by 4 + 2 * 90 fits 4 by 2, one pixel less each way gives 3 by 1, and
// anything smaller is still laid out 3 by 1.
TEST(GridRules, ShapeKeepsThreeColumnsAndOneRowAtLeast) {
  const struct {
    int w, h, cw, ch, columns, rows;
  } cases[] = {
      {200, 50, 110, 86, 3, 1},   // too small: still 3 x 1, overflowing
      {8 + 4 * 114, 4 + 2 * 90, 110, 86, 4, 2},
      {8 + 4 * 114 - 1, 4 + 2 * 90 - 1, 110, 86, 3, 1},
  };
  for (const auto& c : cases) {
    const GridShape s = GridShapeFor(c.w, c.h, c.cw, c.ch);
    EXPECT_EQ(s.columns, c.columns) << c.w;
    EXPECT_EQ(s.rows, c.rows) << c.h;
  }
  // Pages round up: 7 items at 6 a page take 2, and no items take no page.
  EXPECT_EQ(PageCountFor(0, 6), 0);
  EXPECT_EQ(PageCountFor(6, 6), 1);
  EXPECT_EQ(PageCountFor(7, 6), 2);
}

// FitGridWidth snaps to whole 114-pixel columns plus 12, never fewer than three: 200 gives 3 * 114
// + 12, and 50 pixels beyond five columns still give five. FitGridHeight snaps to whole 90-pixel
// rows plus 16 plus its third value, at least one row, so 89 pixels over three rows still give
// three.
TEST(GridRules, ResizeSnapsToWholeCells) {
  EXPECT_EQ(FitGridWidth(200, 110), 3 * 114 + 12);
  EXPECT_EQ(FitGridWidth(8 + 5 * 114 + 50, 110), 5 * 114 + 12);
  EXPECT_EQ(FitGridHeight(10, 86, 20), 90 + 16 + 20);
  EXPECT_EQ(FitGridHeight(4 + 3 * 90 + 89, 86, 20), 3 * 90 + 16 + 20);
  EXPECT_EQ(FitGridHeight(4 + 3 * 90, 86, 30), 3 * 90 + 16 + 30);
}

// A texture thumbnail maps to the file of the same name with Textures in place of its thumbs
// folder, spelled thumbs or Thumbs; an earlier thumbs in the program's path stays. The category
// picture CThumb, in any letter case, and a path with no thumbs folder map to nothing.
TEST(GridRules, ThumbnailsMapToTheirItems) {
  const struct {
    const char* thumb;
    const char* item;  // "" for none
  } textures[] = {
      {"/p/data/Floors/thumbs/Wood/Oak.jpg", "/p/data/Floors/Textures/Wood/Oak.jpg"},
      {"/p/data/Floors/Thumbs/Wood/Oak.jpg", "/p/data/Floors/Textures/Wood/Oak.jpg"},
      // A program folder with the word in it keeps its name.
      {"/home/thumbs/data/Walls/thumbs/Tiles/T1.jpg", "/home/thumbs/data/Walls/Textures/Tiles/T1.jpg"},
      {"/p/data/Floors/thumbs/Wood/CThumb.jpg", ""},
      {"/p/data/Floors/thumbs/Wood/cthumb.JPG", ""},
      {"/p/data/Floors/other/Wood/Oak.jpg", ""},
  };
  for (const auto& c : textures) {
    const auto item = TextureItemForThumbnail(c.thumb);
    EXPECT_EQ(item.value_or(""), c.item) << c.thumb;
  }
  // A piece of furniture is the folder holding its thumb.jpg, kept with its trailing slash.
  EXPECT_EQ(FurnitureItemForThumbnail("/p/data/Furnitures/Kitchen/Units/Cooker/thumb.jpg"),
            "/p/data/Furnitures/Kitchen/Units/Cooker/");
}

// Five 68-pixel cells fit 8 + 5 * 68; nine categories use all five and need arrows, while two
// narrow the strip to 8 + 2 * 68 without arrows, its first cell 4 pixels in.
TEST(GridRules, StripNarrowsAroundFewCategories) {
  StripShape s = StripShapeFor(8 + 5 * 68, 68, 9);
  EXPECT_EQ(s.cells, 5);
  EXPECT_TRUE(s.arrows);
  s = StripShapeFor(8 + 5 * 68, 68, 2);
  EXPECT_EQ(s.cells, 2);
  EXPECT_FALSE(s.arrows);
  EXPECT_EQ(s.innerWidth, 8 + 2 * 68);
  EXPECT_EQ(StripCellLeft(0, 2, 8 + 2 * 68, 68), 4);
}

// ScanFolder collects and decodes the jpegs below a folder whose paths contain the filter, and
// fails for a missing folder. Add returns the entry already held for a path, after which
// AddIfReadable shows a count of 2 on it; a file that does not decode is refused and nothing is
// added. MakeThumbnail builds a picture of the asked width.
TEST(ImageLibrary, ScanFindsJpegsBelowTheFolderWithTheFilterSorted) {
  uImgLib lib;
  ASSERT_TRUE(lib.ScanFolder(kData + "/Furnitures/Kitchen", "/thumb.jpg"));
  lib.SortByPath();
  ASSERT_GT(lib.GetCount(), 2);
  for (int i = 0; i < lib.GetCount(); ++i) {
    EXPECT_NE(lib.Get(i)->path.find("/thumb.jpg"), std::string::npos);
    EXPECT_GT(lib.Get(i)->pixels.GetWidth(), 0);
  }
  EXPECT_FALSE(lib.ScanFolder(kData + "/no such folder"));
  // Add shares a path; AddIfReadable counts it and refuses what it cannot decode.
  const std::string first = lib.Get(0)->path;
  EXPECT_EQ(lib.Add(first), lib.Get(0));
  EXPECT_EQ(lib.AddIfReadable(first)->references, 2);
  rtest::TempFolder tmp;
  { std::ofstream(tmp / "bad.jpg") << "not a picture"; }
  const int before = lib.GetCount();
  EXPECT_EQ(lib.AddIfReadable(tmp / "bad.jpg"), nullptr);
  EXPECT_EQ(lib.GetCount(), before);
  auto thumb = lib.MakeThumbnail(0, 20, 10);
  ASSERT_TRUE(thumb);
  EXPECT_EQ(thumb->Width(), 20);
}

// A host panel on a form, as the library windows give one to the grid.
class GridTest : public ::testing::Test {
 protected:
  // The host is inset 4 pixels on each side of the form. The frame picture holds four 110 by 70
  // states side by side, the last outlined in dark green, and the arrows picture four 16-pixel
  // ones; the grid is made only after AfterConstruction and the form shown before any test runs,
  // with every selection recorded in picked.
  void Build(int width, int height, const char* filter = nullptr) {
    form = rtest::NewForm("frmGrid", Bounds(40, 40, width, height));
    form->SetColor(clWhite);
    host = new TPanel(form);
    host->SetName("PanelThumb");
    host->SetParent(form);
    host->SetBounds(4, 4, width - 8, height - 8);
    form->AfterConstruction();
    frame = rtest::Solid(4 * 110, 70, 0xFFFF00);
    for (int s = 0; s < 4; ++s) {
      frame->Canvas()->Brush()->SetColor(s == 3 ? RGB(43, 125, 105) : RGB(200, 200, 200));
      frame->Canvas()->FrameRect(Bounds(s * 110, 0, 110, 70));
    }
    arrows = rtest::Solid(4 * 16, 16, RGB(120, 170, 120));
    grid = std::make_unique<uThumbLibrary>(host, frame.get(), 2, 2, filter);
    grid->SetThumbnailSize(106, 66);
    grid->SetPageButtonImages(arrows.get(), arrows.get(), arrows.get(), arrows.get());
    grid->OnSelect = [this](const std::string& p) { picked.push_back(p); };
    ASSERT_TRUE(ShowAndWait(form));
  }
  void TearDown() override { grid.reset(); }

  // The page numbers as shown, read back from the page labels' captions.
  std::vector<int> ShownLabels() const {
    std::vector<int> out;
    for (int i = 0; i < grid->PageLabelCount(); ++i) out.push_back(std::stoi(grid->PageLabel(i)->Caption()));
    return out;
  }
  // True when the first, previous, next and last page buttons are all in state s.
  bool AllPageButtons(TButtonStateRyn s) const {
    return grid->FirstButton()->GetState() == s && grid->PreviousButton()->GetState() == s &&
           grid->NextButton()->GetState() == s && grid->LastButton()->GetState() == s;
  }

  TForm* form = nullptr;
  TPanel* host = nullptr;
  std::unique_ptr<TBitmap> frame, arrows;
  std::unique_ptr<uThumbLibrary> grid;
  std::vector<std::string> picked;
  rtest::TempFolder tmp;
};

// Copying only Carpet and deleting Carpet01's texture leaves three items: that thumbnail is
// skipped for lack of a texture and the CThumb category picture is never an item, so Carpet02
// comes first, labelled by its name without extension. Cells past the third are hidden, one page
// disables every page button, and clicking cell 1 reports Carpet03's texture rather than its
// thumbnail.
TEST_F(GridTest, TextureCategoryLeavesOutTheCategoryPictureAndThumbnailsWithoutTexture) {
  // A copy of one category whose first texture is missing.
  const std::string root = tmp / "data/Floors";
  fs::create_directories(root + "/thumbs");
  fs::create_directories(root + "/Textures");
  fs::copy(kData + "/Floors/thumbs/Carpet", root + "/thumbs/Carpet", fs::copy_options::recursive);
  fs::copy(kData + "/Floors/Textures/Carpet", root + "/Textures/Carpet", fs::copy_options::recursive);
  fs::remove(root + "/Textures/Carpet/Carpet01.jpg");
  Build(500, 240);
  grid->ShowFolder(root + "/thumbs/Carpet");
  ASSERT_EQ(grid->ItemCount(), 3);
  EXPECT_EQ(grid->ItemPath(0), root + "/Textures/Carpet/Carpet02.jpg");
  EXPECT_EQ(grid->CellLabel(0)->Caption(), "Carpet02");
  for (int i = 0; i < grid->ItemCount(); ++i)
    EXPECT_EQ(grid->ItemPath(i).find("CThumb"), std::string::npos);
  EXPECT_EQ(grid->CurrentFolder(), root + "/thumbs/Carpet");
  EXPECT_EQ(grid->PageCount(), 1);
  EXPECT_TRUE(AllPageButtons(BSDisabled)) << "one page: nowhere to go";
  ASSERT_GT(grid->VisibleCells(), 3);
  EXPECT_TRUE(grid->CellFrame(2)->Visible());
  EXPECT_FALSE(grid->CellFrame(3)->Visible());
  EXPECT_FALSE(grid->CellPicture(3)->Visible());

  Click(grid->CellFrame(1));
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_EQ(picked[0], root + "/Textures/Carpet/Carpet03.jpg");
  EXPECT_EQ(grid->Selected(), 1);
  EXPECT_EQ(grid->CellFrame(1)->GetState(), BSSelected);
  Screenshot(form, "carpet");
  // A selection of -1 clears it and returns the cell to its normal state.
  grid->SetSelection(-1);
  EXPECT_EQ(grid->CellFrame(1)->GetState(), BSNormal);
}

// Build(200, 140) gives a 192 by 132 host: too narrow for three columns, yet three are laid out,
// with room for one row, so 3 cells a page and 34 / 3 rounded up = 12 pages; labels show 1-based
// numbers for zero-based pages.
TEST_F(GridTest, PageNumbersFollowTheCurrentPage) {
  // 34 thumbnails on three cells a page: 12 pages.
  const std::string thumbs = tmp / "data/Floors/thumbs/Many";
  const std::string textures = tmp / "data/Floors/Textures/Many";
  fs::create_directories(thumbs);
  fs::create_directories(textures);
  for (int i = 0; i < 34; ++i) {
    const std::string name = "/T" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".jpg";
    fs::copy_file(kData + "/Floors/thumbs/Carpet/Carpet01.jpg", thumbs + name);
    fs::copy_file(kData + "/Floors/thumbs/Carpet/Carpet01.jpg", textures + name);
  }
  Build(200, 140);
  grid->ShowFolder(thumbs);
  ASSERT_EQ(grid->Columns(), 3) << "a narrow host still lays out three columns";
  ASSERT_EQ(grid->CellsPerPage(), 3);
  ASSERT_EQ(grid->PageCount(), 12);
  EXPECT_EQ(ShownLabels(), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(grid->FirstButton()->GetState(), BSDisabled);
  EXPECT_EQ(grid->NextButton()->GetState(), BSNormal);

  // The last page is 11 (number 12), the label window ends at 12 and only that label is dark; it
  // holds the one item left over, 34 - 11 * 3 = 1.
  Click(grid->LastButton());
  EXPECT_EQ(grid->CurrentPage(), 11);
  EXPECT_EQ(ShownLabels(), (std::vector<int>{8, 9, 10, 11, 12}));
  EXPECT_EQ(grid->PageLabel(4)->Font()->Color(), TColor(0x2B7D69)) << "the current page's number is dark";
  EXPECT_EQ(grid->PageLabel(3)->Font()->Color(), TColor(0x80D3BD));
  EXPECT_EQ(grid->NextButton()->GetState(), BSDisabled);
  EXPECT_EQ(grid->LastButton()->GetState(), BSDisabled);
  EXPECT_TRUE(grid->CellFrame(0)->Visible());
  EXPECT_FALSE(grid->CellFrame(1)->Visible()) << "34 = 11 x 3 + 1";

  grid->FirstPage();
  // Next from the first page goes to page 1, while the labels stay 1 to 5 since the window cannot
  // centre below the start; calling the fourth label's OnClick goes to page 3.
  Click(grid->NextButton());
  EXPECT_EQ(grid->CurrentPage(), 1);
  EXPECT_EQ(ShownLabels(), (std::vector<int>{1, 2, 3, 4, 5}));
  grid->PageLabel(3)->OnClick(grid->PageLabel(3));
  EXPECT_EQ(grid->CurrentPage(), 3);

  // The selection survives paging and decides the page a refresh shows.
  Click(grid->CellFrame(1));
  // Cell 1 on page 3 is item 3 * 3 + 1 = 10; after going back to the first page, Refresh returns
  // to page 10 / 3 = 3, the page holding the selection.
  EXPECT_EQ(grid->Selected(), 10);
  grid->FirstPage();
  grid->Refresh();
  EXPECT_EQ(grid->CurrentPage(), 3);
  Screenshot(form, "page-4");
}

// An empty folder gives no pages, no number labels and disabled page buttons; a missing folder
// gives no items rather than failing.
TEST_F(GridTest, EmptyFolderHasNoPagesAndNoNumbers) {
  fs::create_directories(tmp / "empty");
  Build(300, 150);
  grid->ShowFolder(tmp / "empty");
  EXPECT_EQ(grid->PageCount(), 0);
  EXPECT_EQ(grid->PageLabelCount(), 0);
  EXPECT_TRUE(AllPageButtons(BSDisabled));
  grid->ShowFolder(tmp / "missing");
  EXPECT_EQ(grid->ItemCount(), 0);
}

// With the /thumb.jpg filter each item is the folder holding the thumbnail, ending in a slash, at
// whatever depth below Kitchen; its label is the folder's last name and a click reports that
// folder.
TEST_F(GridTest, FurnitureItemsAreTheirFoldersAtAnyDepth) {
  Build(500, 260, "/thumb.jpg");
  grid->ShowFolder(kData + "/Furnitures/Kitchen");
  ASSERT_GT(grid->ItemCount(), 0);
  for (int i = 0; i < grid->ItemCount(); ++i) EXPECT_EQ(grid->ItemPath(i).back(), '/');
  const std::string first = grid->ItemPath(0);
  const std::string folder = first.substr(0, first.size() - 1);
  EXPECT_EQ(grid->CellLabel(0)->Caption(), folder.substr(folder.rfind('/') + 1));
  Click(grid->CellFrame(0));
  ASSERT_EQ(picked.size(), 1u);
  EXPECT_TRUE(fs::exists(picked[0] + "thumb.jpg"));
  Screenshot(form, "kitchen");
}

// The add button shows once it has pictures, while remove stays disabled without a selection; add
// still calls OnAddFavourite with no selection, passing a null path, and giving remove no picture
// hides both buttons.
TEST_F(GridTest, FavouriteButtonsReportTheSelection) {
  Build(500, 240);
  auto add = rtest::Solid(4 * 20, 20, RGB(200, 80, 80));
  grid->SetFavouriteButtonImages(add.get(), add.get());
  EXPECT_TRUE(grid->AddFavouriteButton()->Visible());
  EXPECT_EQ(grid->RemoveFavouriteButton()->GetState(), BSDisabled);
  std::vector<int> added;
  grid->OnAddFavourite = [&](int index, const std::string* path) { added.push_back(path ? index : -100); };
  grid->ShowFolder(kData + "/Floors/thumbs/Carpet");
  Click(grid->AddFavouriteButton());
  EXPECT_EQ(added, (std::vector<int>{-100})) << "also without a selection, with no path";
  grid->SetFavouriteButtonImages(add.get(), nullptr);
  EXPECT_FALSE(grid->AddFavouriteButton()->Visible());
  EXPECT_FALSE(grid->RemoveFavouriteButton()->Visible());
}

// Builds a category strip on a 100-pixel host with a frame of four 68-pixel states, a default
// picture for categories without one and one arrow picture for both arrows; each choice lands in
// chosen.
class StripTest : public ::testing::Test {
 protected:
  void Build(int width) {
    form = rtest::NewForm("frmStrip", Bounds(40, 40, width, 120));
    form->SetColor(clWhite);
    host = new TPanel(form);
    host->SetParent(form);
    host->SetBounds(0, 0, width, 100);
    form->AfterConstruction();
    // Key colour inside each frame, so the picture shows through; the
    // corner gives the strip's colour.
    frame = rtest::Solid(4 * 68, 68, 0xF2F2F2);
    frame->Canvas()->Brush()->SetColor(0xFFFF00);
    frame->Canvas()->FillRect(Bounds(1, 1, 4 * 68 - 2, 66));
    for (int s = 0; s < 4; ++s) {
      frame->Canvas()->Brush()->SetColor(s == 3 ? RGB(43, 125, 105) : RGB(190, 190, 190));
      frame->Canvas()->FrameRect(Bounds(s * 68 + 1, 1, 66, 66));
    }
    def = rtest::Solid(64, 64, RGB(150, 150, 220));
    arrow = rtest::Solid(4 * 12, 24, RGB(120, 170, 120));
    strip = std::make_unique<uCategoryLibrary>(host, frame.get(), def.get(), 2, 2, arrow.get(), arrow.get());
    strip->OnSelect = [this](const std::string& f) { chosen.push_back(f); };
    ASSERT_TRUE(ShowAndWait(form));
  }
  void TearDown() override { strip.reset(); }

  TForm* form = nullptr;
  TPanel* host = nullptr;
  std::unique_ptr<TBitmap> frame, def, arrow;
  std::unique_ptr<uCategoryLibrary> strip;
  std::vector<std::string> chosen;
};

// The inner colour is taken from the frame's corner, 0xF2F2F2. Floors has more categories than
// cells, so the left arrow starts disabled and the right one shifts the window by one; clicking
// cell 1 then chooses category 2, whose cell turns selected and disabled, and NotifySelection
// reports the choice again.
TEST_F(StripTest, CategoriesAreSortedSubFoldersWithTheirPictures) {
  Build(300);
  EXPECT_EQ(host->Height(), 68 + 32);
  EXPECT_EQ(strip->InnerColour(), TColor(0xF2F2F2));
  strip->LoadFolder(kData + "/Floors/thumbs");
  strip->Refresh();
  ASSERT_GT(strip->CategoryCount(), strip->VisibleCells());
  for (int i = 1; i < strip->CategoryCount(); ++i)
    EXPECT_LT(strip->CategoryName(i - 1), strip->CategoryName(i));
  EXPECT_EQ(strip->CategoryPath(0), kData + "/Floors/thumbs/" + strip->CategoryName(0));
  EXPECT_TRUE(strip->HasPicture(0));
  EXPECT_EQ(strip->LeftArrow()->GetState(), BSDisabled);
  EXPECT_EQ(strip->RightArrow()->GetState(), BSNormal);
  Click(strip->RightArrow());
  EXPECT_EQ(strip->FirstVisible(), 1);
  EXPECT_EQ(strip->CellLabel(0)->Caption(), strip->CategoryName(1));

  Click(strip->CellFrame(1));
  ASSERT_EQ(chosen.size(), 1u);
  EXPECT_EQ(chosen[0], strip->CategoryPath(2));
  EXPECT_EQ(strip->CellFrame(1)->GetState(), BSSelected);
  EXPECT_FALSE(strip->CellFrame(1)->Enabled()) << "the chosen category cannot be clicked again";
  strip->NotifySelection();
  EXPECT_EQ(chosen.size(), 2u);
  Screenshot(form, "floors");
}

// Of two folders and a file below root only the folders count, sorted with A before b; A shows its
// CThumb picture and b the default. Two categories hide the arrows, and the inner width is 8 + 2 *
// 68 plus the 44 pixels left when 500 less arrows and margins, 452, is cut to whole 68-pixel
// cells. ShowSubFolders chooses the first category at once.
TEST_F(StripTest, FewCategoriesHideTheArrowsAndMissingPicturesShowTheDefault) {
  fs::path root = fs::temp_directory_path() / ("strip" + std::to_string(::getpid()));
  fs::create_directories(root / "b");
  fs::create_directories(root / "A");
  { std::ofstream(root / "file.jpg") << "x"; }
  fs::copy_file(kData + "/Floors/thumbs/Carpet/CThumb.jpg", root / "A/CThumb.jpg");
  Build(500);
  strip->ShowSubFolders(root.string());
  ASSERT_EQ(strip->CategoryCount(), 2);
  EXPECT_EQ(strip->CategoryName(0), "A");
  EXPECT_TRUE(strip->HasPicture(0));
  EXPECT_FALSE(strip->HasPicture(1));
  EXPECT_EQ(strip->VisibleCells(), 2);
  EXPECT_FALSE(strip->LeftArrow()->Showing());
  EXPECT_EQ(strip->Inner()->Width(), 8 + 2 * 68 + (500 - 2 * 12 - 16 - 8) % 68);
  EXPECT_EQ(chosen, (std::vector<std::string>{root.string() + "/A"}));
  Screenshot(form, "two");
  fs::remove_all(root);

  // A missing folder leaves no categories, and NotifySelection then calls nothing back.
  strip->LoadFolder("/no/such/folder");
  EXPECT_EQ(strip->CategoryCount(), 0);
  strip->NotifySelection();
  EXPECT_EQ(chosen.size(), 1u);
}

}  // namespace
