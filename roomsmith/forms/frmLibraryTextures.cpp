/*
 * Builds the texture library window's panels and picture holders up front, but creates the
 * category strip and thumbnail grid only on the first ShowFolder; Initialize runs that first fill
 * off-screen and hidden. Once they exist, picking a category in the strip shows its folder in the
 * grid, and the grid's favourite buttons are rewired on every ShowFolder from the import flag.
 * lastRoot_ decides whether an opening reloads the strip or keeps what it showed. Size changes
 * pass through SetBounds, which lets CanResize snap them to the grid once it exists, then Refit
 * stretches the panels.
 */
#include "forms/frmLibraryTextures.h"

#include "app/ProgramFolder.h"
#include "decoration/TexturePaths.h"
#include "forms/LibraryLook.h"
#include "forms/SketchLook.h"
#include "forms/ToolWindowPlace.h"
#include "vcl/Forms.h"
#include "vcl/Method.h"
#include "vcl/Place.h"

using namespace ryn::roomsmith;

TfrmLibraryTextures* frmLibraryTextures = nullptr;

namespace {

constexpr int kWidth = 3 * 114 + 12 + 12;
constexpr int kHeight = 34 + 100 + 2 * 90 + 16 + 20 + 10;
constexpr int kSmallButton = 18;

}  // namespace

// The image is owned by the form and stays hidden; it only keeps the bitmap whose
// Picture()->Bitmap() ShowFolder later hands to the strip or grid.
TImage* LibraryPictureHolder(TForm* form, const String& name, TBitmap* picture) {
  auto* image = new TImage(form);
  image->SetName(name);
  image->Picture()->Assign(picture);
  image->Hide();
  return image;
}

// The frame's left plus right border pictures: CanResize takes this off a requested width to get
// the room the grid may fill, and adds it back after.
int LibraryFrameWidths(TFormRyn2* frame) {
  return frame->ImageWestCenterRyn()->Width() + frame->ImageEastCenterRyn()->Width();
}

int LibraryFrameHeights(TFormRyn2* frame) {
  return frame->ImageNorthCenterRyn()->Height() + frame->ImageSouthCenterRyn()->Height();
}

TfrmLibraryTextures::TfrmLibraryTextures(TComponent* AOwner)
    : TSkinnedFormRyn2(AOwner, "frmLibraryTextures", "Textures library", Bounds(0, 0, kWidth, kHeight),
                       sfResizeable) {
  SetFormStyle(fsStayOnTop);
  // Shown beside the room panel: the plan keeps the keyboard.
  SetActivateOnShow(false);
  Client()->SetColor(clWhite);
  PanelCategory = Make<TPanel>(this, Client(), "PanelCategory", 0, 0, Client()->Width(), 100);
  PanelCategory->SetBevelOuter(bvNone);
  PanelCategory->SetAnchors(akLeft | akTop | akRight);
  // Starts right under the 100-pixel category panel and takes the rest of the client height.
  PanelThumb = Make<TPanel>(this, Client(), "PanelThumb", 0, 100, Client()->Width(), Client()->Height() - 100);
  PanelThumb->SetBevelOuter(bvNone);

  // Each holder keeps one generated picture; none of them is used until the first ShowFolder
  // builds the strip and grid from them.
  ThumbMaskImage = LibraryPictureHolder(this, "ThumbMaskImage", LibraryFrameStrip(110, 70).get());
  maskImage = LibraryPictureHolder(this, "maskImage", LibraryFrameStrip(68, 68).get());
  defaultCategory = LibraryPictureHolder(this, "defaultCategory", DefaultCategoryPicture(64).get());
  BtnLeft = LibraryPictureHolder(this, "BtnLeft", LibraryButtonStrip(LibraryGlyph::Left, 14, 28).get());
  BtnRight = LibraryPictureHolder(this, "BtnRight", LibraryButtonStrip(LibraryGlyph::Right, 14, 28).get());
  BtnFirstPage = LibraryPictureHolder(this, "BtnFirstPage", LibraryButtonStrip(LibraryGlyph::First, 16, 16).get());
  BtnPreviousPage =
      LibraryPictureHolder(this, "BtnPreviousPage", LibraryButtonStrip(LibraryGlyph::Previous, 16, 16).get());
  BtnNextPage = LibraryPictureHolder(this, "BtnNextPage", LibraryButtonStrip(LibraryGlyph::Next, 16, 16).get());
  BtnLastPage = LibraryPictureHolder(this, "BtnLastPage", LibraryButtonStrip(LibraryGlyph::Last, 16, 16).get());
  BtnAddFav = LibraryPictureHolder(this, "BtnAddFav", LibraryButtonStrip(LibraryGlyph::AddFavourite, 20, 20).get());
  BtnRemFav =
      LibraryPictureHolder(this, "BtnRemFav", LibraryButtonStrip(LibraryGlyph::RemoveFavourite, 20, 20).get());

  // Right-anchored in the header, so it follows the header's right edge when the window is
  // resized.
  ImageButtonHide = Make<TImageButtonRyn>(this, Frame()->PanelHeaderInner(), "ImageButtonHide",
                                          Width() - kSmallButton - 14, 6, kSmallButton, kSmallButton);
  ImageButtonHide->SetAutoSize(true);
  ImageButtonHide->SetAnchors(akTop | akRight);
  ImageButtonHide->SetStateImage(SketchButtonStrip(SketchGlyph::Hide, kSmallButton).get());
  ImageButtonHide->SetHint("Hide");
  ImageButtonHide->SetShowHint(true);
  ImageButtonHide->OnClick = Method(this, &TfrmLibraryTextures::ImageButtonHideClick);
  // Where the frame has its own close button it runs the same handler, so OnHidden fires either
  // way; Loaded then hides that button.
  if (TImageButtonRyn* close = Frame()->ButtonClose())
    close->OnClick = Method(this, &TfrmLibraryTextures::ImageButtonHideClick);
  // built_ is still false here, so any SetBounds during construction counts as no resize:
  // CanResize and Refit are not reached.
  AfterConstruction();
  built_ = true;
}

void TfrmLibraryTextures::Loaded() {
  TSkinnedFormRyn2::Loaded();
  if (TImageButtonRyn* close = Frame()->ButtonClose()) close->Hide();
}

// The grid and strip go first, while the form still owns the picture holders whose bitmaps they
// were built from.
TfrmLibraryTextures::~TfrmLibraryTextures() {
  grid_.reset();
  strip_.reset();
}

// The window is hidden and moved 100 pixels below the screen's bottom; ShowFolder is passed those
// off-screen Top and Left, so its Show and placement stay out of sight before the last Hide.
void TfrmLibraryTextures::Initialize() {
  Hide();
  SetTop(Screen->Height() + 100);
  ShowFolder(LibraryThumbsFolder(ProgramFolder(), DataLibrary::Floors), Top(), Left());
  Hide();
  // No receiver gets picks until the opening panel sets its own OnSelect after ShowFolder.
  if (grid_) grid_->OnSelect = nullptr;
}

void TfrmLibraryTextures::ShowFolder(const std::string& root, int top, int left) {
  // Off-screen while it fills, so the Show calls below do not appear at an old place;
  // PlaceToolWindow moves it last.
  SetTop(Screen->Height() + 100);
  // Only the first call builds; later calls reuse the same strip and grid, whatever root they
  // open.
  if (!grid_) {
    strip_ = std::make_unique<uCategoryLibrary>(PanelCategory, maskImage->Picture()->Bitmap(),
                                                defaultCategory->Picture()->Bitmap(), 2, 2,
                                                BtnLeft->Picture()->Bitmap(), BtnRight->Picture()->Bitmap());
    PanelThumb->SetTop(PanelCategory->Height());
    grid_ = std::make_unique<uThumbLibrary>(PanelThumb, ThumbMaskImage->Picture()->Bitmap(), 2, 2);
    grid_->SetPageButtonImages(BtnFirstPage->Picture()->Bitmap(), BtnPreviousPage->Picture()->Bitmap(),
                               BtnNextPage->Picture()->Bitmap(), BtnLastPage->Picture()->Bitmap());
    grid_->SetFavouriteButtonImages(BtnAddFav->Picture()->Bitmap(), BtnRemFav->Picture()->Bitmap());
    grid_->SetThumbnailSize(106, 66);
    // A category picked in the strip shows its folder in the grid; NotifySelection below fires
    // this for the strip's current category.
    strip_->OnSelect = [this](const std::string& folder) { grid_->ShowFolder(folder); };
  }
  // Rewired on every opening because SetImportDisabled may change between openings (door and
  // window libraries turn import off).
  if (importDisabled_) {
    grid_->OnAddFavourite = nullptr;
    grid_->OnRemoveFavourite = nullptr;
  } else {
    grid_->OnAddFavourite = [this](int, const std::string*) {
      if (OpenImport) OpenImport(grid_->CurrentFolder());
    };
    // Removing a favourite is accepted and ignored.
    grid_->OnRemoveFavourite = [](int, const std::string&) {};
  }
  ClearSelection();
  // The same root keeps the strip's category and the grid's page: no reload, only Show.
  if (root == lastRoot_) {
    Show();
  } else {
    // Paths longer than the system kept are cut as it cut them.
    lastRoot_ = root.substr(0, 259);
    // The reload shows the window before both refreshes, then NotifySelection makes the grid
    // follow the strip's chosen category.
    strip_->LoadFolder(root);
    Show();
    grid_->Refresh();
    strip_->Refresh();
    strip_->NotifySelection();
  }
  // At the place of the panel that opened it, which may be smaller.
  PlaceToolWindow(*this, Bounds(left, top, Width(), Height()));
}

// -1 leaves no thumbnail selected; before the first fill there is no grid and nothing happens.
void TfrmLibraryTextures::ClearSelection() {
  if (grid_) grid_->SetSelection(-1);
}

// Does nothing before the first ShowFolder; otherwise the same reload steps as ShowFolder's
// new-root branch, on lastRoot_.
void TfrmLibraryTextures::ReloadAfterImport() {
  if (!strip_) return;
  strip_->LoadFolder(lastRoot_);
  Show();
  grid_->Refresh();
  strip_->Refresh();
  strip_->NotifySelection();
}

// Before the grid exists the size is refused; afterwards the grid's FitWidth and FitHeight snap
// the room inside the frame (and, for height, below the category panel), and the frame sizes are
// added back.
bool TfrmLibraryTextures::CanResize(int& width, int& height) {
  if (!grid_) return false;
  const int frameW = LibraryFrameWidths(Frame());
  const int frameH = LibraryFrameHeights(Frame());
  width = frameW + grid_->FitWidth(width - frameW);
  height = frameH + PanelCategory->Height() + grid_->FitHeight(height - frameH - PanelCategory->Height());
  return true;
}

void TfrmLibraryTextures::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // Only a changed size after construction counts; a pure move skips CanResize and Refit.
  const bool resizing = built_ && (AWidth != Width() || AHeight != Height());
  if (resizing && !CanResize(AWidth, AHeight)) {
    AWidth = Width();
    AHeight = Height();
  }
  TSkinnedFormRyn2::SetBounds(ALeft, ATop, AWidth, AHeight);
  // Refit runs after the base SetBounds so Client() already has the new size.
  if (resizing && grid_) Refit();
}

void TfrmLibraryTextures::Refit() {
  // The thumb panel keeps its left margin on both sides and ends 4 pixels above the client's
  // bottom.
  PanelThumb->SetBounds(PanelThumb->Left(), PanelThumb->Top(), Client()->Width() - 2 * PanelThumb->Left(),
                        Client()->Height() - PanelThumb->Top() - 4);
  PanelCategory->SetWidth(Client()->Width());
  grid_->Refresh();
  strip_->Refresh();
}

void TfrmLibraryTextures::ImageButtonHideClick(TObject*) {
  Hide();
  // OnHidden runs after the hide, so the opener comes back with the library already gone.
  if (OnHidden) OnHidden();
}
