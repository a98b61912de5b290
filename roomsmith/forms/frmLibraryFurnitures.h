// "Furnitures library": categories, sub-categories and the items of the
// chosen sub-category from "data/Furnitures". It is the property panel of
// the furniture tool; a pick hands the item's folder to OnPick.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "controls/ImageButtonRyn.h"
#include "controls/SkinnedFormRyn.h"
#include "views/CategoryLibrary.h"
#include "views/ThumbLibrary.h"

class TfrmLibraryFurnitures : public TSkinnedFormRyn2 {
 public:
  explicit TfrmLibraryFurnitures(TComponent* AOwner);
  ~TfrmLibraryFurnitures() override;

  // The first call reads the library (hidden); every call clears the
  // grid's selection.
  void Initialize();
  void ClearSelection();

  bool CanResize(int& width, int& height);
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  // The frame's close button stays hidden under the window's own hide button,
  // however often the form is loaded.
  void Loaded() override;

  ryn::roomsmith::uThumbLibrary* Grid() const { return grid_.get(); }
  ryn::roomsmith::uCategoryLibrary* Categories() const { return categories_.get(); }
  ryn::roomsmith::uCategoryLibrary* SubCategories() const { return subCategories_.get(); }
  int ExpandedHeight() const { return expandedHeight_; }
  bool IsCollapsed() const { return !Frame()->Visible(); }
  static constexpr int kCollapsedHeight = 24;

  // The picked item's folder (with its trailing '/').
  std::function<void(const std::string& itemFolder)> OnPick;
  // Both hide buttons: the controller hides its property panel and goes
  // back to the Select tool.
  std::function<void()> OnHidden;

  void ImageButtonCollapseClick(TObject* Sender);
  void ImageButtonUncollapseClick(TObject* Sender);
  void ImageButtonHideClick(TObject* Sender);

  TPanel* PanelBack = nullptr;
  TPanel* PanelCategory = nullptr;
  TPanel* PanelSubCategory = nullptr;
  TPanel* PanelThumb = nullptr;
  TPanel* PanelUpButton = nullptr;
  TPanel* FormRynCollapsed = nullptr;
  TPanel* PanelUpButtonCollapsed = nullptr;
  TImage* ThumbMaskImage = nullptr;
  TImage* maskImage = nullptr;
  TImage* maskImage2 = nullptr;
  TImage* defaultCategory = nullptr;
  TImage* BtnLeft = nullptr;
  TImage* BtnRight = nullptr;
  TImage* BtnFirstPage = nullptr;
  TImage* BtnPreviousPage = nullptr;
  TImage* BtnNextPage = nullptr;
  TImage* BtnLastPage = nullptr;
  TImageButtonRyn* ImageButtonHide = nullptr;
  TImageButtonRyn* ImageButtonCollapse = nullptr;
  TImageButtonRyn* ImageButtonUncollapse = nullptr;
  TImageButtonRyn* ImageButtonHideCollapsed = nullptr;

 protected:
  // Shown where it stands: where the user put it, or where the program gave
  // it a place, found again for the windows as they stand now.
  void DoShow() override;

 private:
  void Refit();

  std::unique_ptr<ryn::roomsmith::uThumbLibrary> grid_;
  std::unique_ptr<ryn::roomsmith::uCategoryLibrary> categories_;
  std::unique_ptr<ryn::roomsmith::uCategoryLibrary> subCategories_;
  int expandedHeight_ = 0;
  bool built_ = false;
};

extern TfrmLibraryFurnitures* frmLibraryFurnitures;
