// The category strip of the library windows: the sub-folders of a folder in
// a row, each with its "CThumb.jpg" picture (or a default one) and its name,
// scrolled by two arrows. A click reports the category's folder.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/ImageButtonRyn.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

namespace ryn::roomsmith {

struct StripShape {
  int cells = 0;       // visible cells
  int innerWidth = 0;  // the inner panel's width after shrinking
  bool arrows = true;  // false when every category fits
};
// How many category cells a strip of that inner width shows; with fewer
// categories than cells the panel narrows to them and the arrows go.
StripShape StripShapeFor(int innerWidth, int cellWidth, int categories);
// The left edge of cell i of n spread evenly over the inner panel.
int StripCellLeft(int i, int cells, int innerWidth, int cellWidth);

class uCategoryLibrary {
 public:
  // The host stays the window's, and so do the pictures handed in.
  uCategoryLibrary(TPanel* host, TBitmap* frameStrip, TBitmap* defaultPicture, int pictureLeft, int pictureTop,
                   TBitmap* leftArrow, TBitmap* rightArrow);
  ~uCategoryLibrary();
  uCategoryLibrary(const uCategoryLibrary&) = delete;
  uCategoryLibrary& operator=(const uCategoryLibrary&) = delete;

  // Every sub-folder becomes a category, sorted by name; the first is
  // selected. An unlistable folder gives none.
  void LoadFolder(const std::string& folder);
  void Refresh();
  // Reports the selected category when there is one.
  void NotifySelection();
  std::string GetSelectedFolder() const;
  // LoadFolder, Refresh and NotifySelection: what a parent strip calls.
  void ShowSubFolders(const std::string& folder);

  void ScrollLeft();
  void ScrollRight();

  std::function<void(const std::string& folder)> OnSelect;

  int CategoryCount() const { return static_cast<int>(categories_.size()); }
  const std::string& CategoryName(int i) const { return categories_[static_cast<std::size_t>(i)].name; }
  const std::string& CategoryPath(int i) const { return categories_[static_cast<std::size_t>(i)].path; }
  bool HasPicture(int i) const { return categories_[static_cast<std::size_t>(i)].thumbnail != nullptr; }
  int Selected() const { return selected_; }
  int FirstVisible() const { return first_; }
  int VisibleCells() const { return static_cast<int>(cells_.size()); }
  TImageButtonRyn* CellFrame(int i) const { return cells_[static_cast<std::size_t>(i)].frame; }
  TLabel* CellLabel(int i) const { return cells_[static_cast<std::size_t>(i)].label; }
  TPanel* CellPanel(int i) const { return cells_[static_cast<std::size_t>(i)].panel; }
  TImageButtonRyn* LeftArrow() const { return left_; }
  TImageButtonRyn* RightArrow() const { return right_; }
  TPanel* Inner() const { return inner_; }
  TColor InnerColour() const { return innerColour_; }

 private:
  struct Category {
    std::string name, path;
    std::unique_ptr<TBitmap> thumbnail;
  };
  struct Cell {
    TPanel* panel = nullptr;
    TImage* picture = nullptr;
    TImageButtonRyn* frame = nullptr;
    TLabel* label = nullptr;
  };
  void Fill();
  void FrameClick(TObject* Sender);
  void ArrowClick(TObject* Sender);
  int BaseInnerWidth() const;

  TPanel* host_;
  TBitmap* frameStrip_;
  TBitmap* default_;
  int pictureLeft_, pictureTop_;
  TPanel* inner_ = nullptr;
  TShape* border_ = nullptr;
  TPanel* leftPanel_ = nullptr;
  TPanel* rightPanel_ = nullptr;
  TImageButtonRyn* left_ = nullptr;
  TImageButtonRyn* right_ = nullptr;
  TColor innerColour_ = clWhite;
  int cellWidth_ = 0;
  std::vector<Category> categories_;
  std::vector<Cell> cells_;
  int selected_ = 0, first_ = 0;
};

}  // namespace ryn::roomsmith
