// "Textures library": the category strip and thumbnail grid of one texture
// library ("data/Floors/thumbs", "data/Walls/thumbs", ...). The panel that
// opens it sets the grid's OnSelect to its own receiver after ShowFolder.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "controls/ImageButtonRyn.h"
#include "controls/SkinnedFormRyn.h"
#include "views/CategoryLibrary.h"
#include "views/ThumbLibrary.h"

class TfrmLibraryTextures : public TSkinnedFormRyn2 {
 public:
  explicit TfrmLibraryTextures(TComponent* AOwner);
  ~TfrmLibraryTextures() override;

  // At the main window's first show: fills the window with the floors
  // library while hidden, so that the first opening is quick.
  void Initialize();
  // Opens on a library root at the opener's place. The same root as last
  // time keeps the category and page shown; another reloads the strip.
  void ShowFolder(const std::string& root, int top, int left);
  // The door and window libraries take no imported textures.
  void SetImportDisabled(bool disabled) { importDisabled_ = disabled; }
  bool ImportDisabled() const { return importDisabled_; }
  void ClearSelection();
  // After a custom texture was imported: the root's categories read again,
  // the first one shown.
  void ReloadAfterImport();

  // A size change before the first fill is refused; later ones snap to
  // whole cells. Returns whether the size may change.
  bool CanResize(int& width, int& height);
  void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
  // The frame's close button stays hidden under the window's own hide button,
  // however often the form is loaded.
  void Loaded() override;

  ryn::roomsmith::uThumbLibrary* Grid() const { return grid_.get(); }
  ryn::roomsmith::uCategoryLibrary* Strip() const { return strip_.get(); }
  const std::string& LastRoot() const { return lastRoot_; }

  // The add-favourite button with import enabled: the custom texture import
  // for the folder the grid shows.
  std::function<void(const std::string& folder)> OpenImport;
  // The hide button: the panel that opened the library comes back.
  std::function<void()> OnHidden;

  void ImageButtonHideClick(TObject* Sender);

  TPanel* PanelCategory = nullptr;
  TPanel* PanelThumb = nullptr;
  TImage* ThumbMaskImage = nullptr;
  TImage* maskImage = nullptr;
  TImage* defaultCategory = nullptr;
  TImage* BtnLeft = nullptr;
  TImage* BtnRight = nullptr;
  TImage* BtnFirstPage = nullptr;
  TImage* BtnPreviousPage = nullptr;
  TImage* BtnNextPage = nullptr;
  TImage* BtnLastPage = nullptr;
  TImage* BtnAddFav = nullptr;
  TImage* BtnRemFav = nullptr;
  TImageButtonRyn* ImageButtonHide = nullptr;

 private:
  void Refit();

  std::unique_ptr<ryn::roomsmith::uThumbLibrary> grid_;
  std::unique_ptr<ryn::roomsmith::uCategoryLibrary> strip_;
  std::string lastRoot_;
  bool importDisabled_ = false;
  bool built_ = false;
};

extern TfrmLibraryTextures* frmLibraryTextures;

// The picture holders both library windows hand to their grids and strips.
TImage* LibraryPictureHolder(TForm* form, const String& name, TBitmap* picture);
// Frame sizes of a skinned window: left + right centre pictures, top +
// bottom centre pictures.
int LibraryFrameWidths(TFormRyn2* frame);
int LibraryFrameHeights(TFormRyn2* frame);
