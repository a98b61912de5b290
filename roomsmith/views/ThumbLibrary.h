// The paged thumbnail grid of the library windows: a picture and a name per
// cell, page buttons with up to five page numbers below, and two optional
// favourite buttons. A window hands it a panel to live in and the button
// pictures; a click on a thumbnail reports the item's path.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/ImageButtonRyn.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

namespace ryn::roomsmith {

// --- the grid's arithmetic ----------------------------------------------------
inline constexpr int kGridMargin = 4;
inline constexpr int kGridGap = 4;
inline constexpr int kPagingBarHeight = 20;
inline constexpr int kMostPageLabels = 5;

struct GridShape {
  int columns = 0, rows = 0;
};
// Whole cells that fit a host of that size: at least 3 columns and 1 row,
// even when they overflow it.
GridShape GridShapeFor(int hostWidth, int hostHeight, int cellWidth, int cellHeight);
// Pages needed for the items; 0 for none.
int PageCountFor(int items, int cellsPerPage);
// The page the first of `labels` page numbers stands for, so that the current
// page sits in the middle where the page count allows.
int FirstPageLabel(int currentPage, int labels, int pageCount);
// A proposed host width or height snapped to whole cells (the windows'
// resize requests).
int FitGridWidth(int width, int cellWidth);
int FitGridHeight(int height, int cellHeight, int barHeight);
// What a texture thumbnail stands for: nothing for the category picture
// ("CThumb.jpg", any case), else the texture in the library's texture tree.
std::optional<std::string> TextureItemForThumbnail(const std::string& thumbPath);
// A furniture item is the folder holding its "thumb.jpg" (with its '/').
std::string FurnitureItemForThumbnail(const std::string& thumbPath);

class uThumbLibrary {
 public:
  // The host panel stays the window's; everything else is the grid's. With
  // a filter the grid loads furniture items, without one textures.
  uThumbLibrary(TPanel* host, TBitmap* frameStrip, int pictureLeft, int pictureTop, const char* filter = nullptr);
  ~uThumbLibrary();
  uThumbLibrary(const uThumbLibrary&) = delete;
  uThumbLibrary& operator=(const uThumbLibrary&) = delete;

  void SetThumbnailSize(int width, int height);
  void SetPageButtonImages(TBitmap* first, TBitmap* previous, TBitmap* next, TBitmap* last);
  // Both given: the favourite buttons show; either missing: both hide.
  void SetFavouriteButtonImages(TBitmap* add, TBitmap* remove);

  void LoadTextureFolder(const std::string& folder);
  void LoadItemFolder(const std::string& folder);
  // Rebuilds the cells for the host's present size and shows the page that
  // holds the selection.
  void Refresh();
  // Loads the folder and refreshes: what a category strip calls.
  void ShowFolder(const std::string& folder);
  void SetSelection(int index);
  int FitWidth(int width) const;
  int FitHeight(int height);

  // The pick: the item's path (a texture file or a furniture folder).
  std::function<void(const std::string& path)> OnSelect;
  // The favourite buttons: the selected index and its path (none without a
  // selection; the remove button only reports a selection).
  std::function<void(int index, const std::string* path)> OnAddFavourite;
  std::function<void(int index, const std::string& path)> OnRemoveFavourite;

  const std::string& CurrentFolder() const { return currentFolder_; }
  int ItemCount() const { return static_cast<int>(items_.size()); }
  const std::string& ItemPath(int index) const { return items_[static_cast<std::size_t>(index)].path; }
  int Selected() const { return selected_; }
  int CurrentPage() const { return page_; }
  int PageCount() const { return pageCount_; }
  int CellsPerPage() const { return columns_ * rows_; }
  int Columns() const { return columns_; }
  int Rows() const { return rows_; }
  int CellWidth() const { return cellWidth_; }
  int CellHeight() const { return cellHeight_; }
  // The visible cells' controls, for the windows' tests and screenshots.
  int VisibleCells() const { return static_cast<int>(cells_.size()); }
  TImageButtonRyn* CellFrame(int cell) const { return cells_[static_cast<std::size_t>(cell)].frame; }
  TImage* CellPicture(int cell) const { return cells_[static_cast<std::size_t>(cell)].picture; }
  TLabel* CellLabel(int cell) const { return cells_[static_cast<std::size_t>(cell)].label; }
  TPanel* CellPanel(int cell) const { return cells_[static_cast<std::size_t>(cell)].panel; }
  int PageLabelCount() const { return labelCount_; }
  TLabel* PageLabel(int i) const { return pageLabels_[static_cast<std::size_t>(i)]; }
  TImageButtonRyn* FirstButton() const { return pageButtons_[0]; }
  TImageButtonRyn* PreviousButton() const { return pageButtons_[1]; }
  TImageButtonRyn* NextButton() const { return pageButtons_[2]; }
  TImageButtonRyn* LastButton() const { return pageButtons_[3]; }
  TImageButtonRyn* AddFavouriteButton() const { return favAdd_; }
  TImageButtonRyn* RemoveFavouriteButton() const { return favRemove_; }
  TPanel* GridPanel() const { return grid_; }

  void FirstPage();
  void PreviousPage();
  void NextPage();
  void LastPage();

 private:
  struct Cell {
    TPanel* panel = nullptr;
    TImage* picture = nullptr;
    TImageButtonRyn* frame = nullptr;
    TLabel* label = nullptr;
  };
  struct Item {
    std::unique_ptr<TBitmap> thumbnail;
    std::string path;
  };

  void Load(const std::string& folder, bool textures);
  void LayoutBars();
  void LayoutPageLabels();
  void FillPage();
  void FrameClick(TObject* Sender);
  void PageLabelClick(TObject* Sender);
  void AddFavouriteClick(TObject* Sender);
  void RemoveFavouriteClick(TObject* Sender);
  void PageButtonClick(TObject* Sender);
  std::string ItemName(int index) const;

  TPanel* host_;
  TPanel* pagingBar_ = nullptr;
  TShape* pagingLine_ = nullptr;
  TPanel* grid_ = nullptr;
  TPanel* favourites_ = nullptr;
  TShape* border_ = nullptr;
  std::vector<Cell> cells_;
  std::vector<Item> items_;
  TBitmap* frameStrip_;
  TImageButtonRyn* pageButtons_[4] = {};
  TLabel* pageLabels_[kMostPageLabels] = {};
  int labelCount_ = 0;
  TImageButtonRyn* favAdd_ = nullptr;
  TImageButtonRyn* favRemove_ = nullptr;
  std::optional<std::string> filter_;
  int columns_ = 0, rows_ = 0;
  int thumbWidth_ = 0, thumbHeight_ = 0;
  int pictureLeft_, pictureTop_;
  int cellWidth_ = 0, cellHeight_ = 0;
  int selected_ = -1, page_ = 0, pageCount_ = 0;
  std::string currentFolder_;
};

}  // namespace ryn::roomsmith
