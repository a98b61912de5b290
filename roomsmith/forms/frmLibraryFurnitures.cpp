/*
 * Sets up the furniture library tool window: three stacked panels hold a category strip, a
 * subcategory strip and a paged thumbnail grid. The library objects are built once, in Initialize;
 * a category pick loads its subfolders, a subcategory pick fills the grid, and a grid pick goes to
 * OnPick. SetBounds sends every size change through CanResize, which snaps the window to whole
 * grid cells while it is expanded. Collapsing swaps in a header strip and remembers
 * expandedHeight_ so that uncollapsing can restore it. The hide buttons defer to OnHidden when it
 * is set.
 */
#include "forms/frmLibraryFurnitures.h"

#include "app/ProgramFolder.h"
#include "decoration/TexturePaths.h"
#include "forms/LibraryLook.h"
#include "forms/SketchLook.h"
#include "forms/ToolWindowPlace.h"
#include "forms/frmLibraryTextures.h"
#include "vcl/Forms.h"
#include "vcl/Method.h"
#include "vcl/Place.h"

using namespace ryn::roomsmith;

TfrmLibraryFurnitures* frmLibraryFurnitures = nullptr;

namespace {

// 3 * 88 + 24 = 288 pixels wide; the height is 34 + 200 + 208 + 16 + 20 + 10 = 488.
constexpr int kWidth = 3 * 88 + 12 + 12;
constexpr int kHeight = 34 + 2 * 100 + 2 * 104 + 16 + 20 + 10;
constexpr int kSmallButton = 18;

TImageButtonRyn* SmallButton(TForm* form, TWinControl* parent, const String& name, SketchGlyph glyph, int left,
                             const String& hint) {
  // Placed 3 pixels down in the header; AutoSize lets the state picture from SketchButtonStrip set
  // the final size.
  auto* b = Make<TImageButtonRyn>(form, parent, name, left, 3, kSmallButton, kSmallButton);
  b->SetAutoSize(true);
  b->SetStateImage(SketchButtonStrip(glyph, kSmallButton).get());
  b->SetHint(hint);
  b->SetShowHint(true);
  return b;
}

}  // namespace

TfrmLibraryFurnitures::TfrmLibraryFurnitures(TComponent* AOwner)
    : TSkinnedFormRyn2(AOwner, "frmLibraryFurnitures", "Furnitures library", Bounds(0, 0, kWidth, kHeight),
                       sfResizeable) {
  SetFormStyle(fsStayOnTop);
  // Shown with the furniture tool: the plan keeps the keyboard.
  SetActivateOnShow(false);
  // PanelBack is anchored on all four sides so it follows the form's size. The three inner panels
  // start at tops 0, 100 and 200; Initialize stacks them again from their real heights.
  PanelBack = Make<TPanel>(this, Client(), "PanelBack", 0, 0, Client()->Width(), Client()->Height());
  PanelBack->SetBevelOuter(bvNone);
  PanelBack->SetColor(clWhite);
  PanelBack->SetAnchors(akLeft | akTop | akRight | akBottom);
  PanelCategory = Make<TPanel>(this, PanelBack, "PanelCategory", 0, 0, PanelBack->Width(), 100);
  PanelCategory->SetBevelOuter(bvNone);
  PanelCategory->SetAnchors(akLeft | akTop | akRight);
  PanelSubCategory = Make<TPanel>(this, PanelBack, "PanelSubCategory", 0, 100, PanelBack->Width(), 100);
  PanelSubCategory->SetBevelOuter(bvNone);
  PanelSubCategory->SetAnchors(akLeft | akTop | akRight);
  PanelThumb = Make<TPanel>(this, PanelBack, "PanelThumb", 0, 200, PanelBack->Width(), PanelBack->Height() - 200);
  PanelThumb->SetBevelOuter(bvNone);

  // These picture holders keep the frame, default and button bitmaps; Initialize passes the
  // bitmaps to the library objects.
  ThumbMaskImage = LibraryPictureHolder(this, "ThumbMaskImage", LibraryFrameStrip(84, 84).get());
  maskImage = LibraryPictureHolder(this, "maskImage", LibraryFrameStrip(68, 68).get());
  maskImage2 = LibraryPictureHolder(this, "maskImage2", LibraryFrameStrip(68, 68).get());
  defaultCategory = LibraryPictureHolder(this, "defaultCategory", DefaultCategoryPicture(64).get());
  BtnLeft = LibraryPictureHolder(this, "BtnLeft", LibraryButtonStrip(LibraryGlyph::Left, 14, 28).get());
  BtnRight = LibraryPictureHolder(this, "BtnRight", LibraryButtonStrip(LibraryGlyph::Right, 14, 28).get());
  BtnFirstPage = LibraryPictureHolder(this, "BtnFirstPage", LibraryButtonStrip(LibraryGlyph::First, 16, 16).get());
  BtnPreviousPage =
      LibraryPictureHolder(this, "BtnPreviousPage", LibraryButtonStrip(LibraryGlyph::Previous, 16, 16).get());
  BtnNextPage = LibraryPictureHolder(this, "BtnNextPage", LibraryButtonStrip(LibraryGlyph::Next, 16, 16).get());
  BtnLastPage = LibraryPictureHolder(this, "BtnLastPage", LibraryButtonStrip(LibraryGlyph::Last, 16, 16).get());

  // Anchored to the header's right edge and sized for two 18-pixel buttons 4 pixels apart: 2 * 18
  // + 4 = 40 wide.
  PanelUpButton = Make<TPanel>(this, Frame()->PanelHeaderInner(), "PanelUpButton", Width() - 2 * kSmallButton - 22,
                               3, 2 * kSmallButton + 4, kSmallButton + 3);
  PanelUpButton->SetBevelOuter(bvNone);
  PanelUpButton->SetAnchors(akTop | akRight);
  PanelUpButton->SetParentColor(true);
  ImageButtonCollapse = SmallButton(this, PanelUpButton, "ImageButtonCollapse", SketchGlyph::Collapse, 0, "Collapse");
  ImageButtonCollapse->OnClick = Method(this, &TfrmLibraryFurnitures::ImageButtonCollapseClick);
  ImageButtonHide = SmallButton(this, PanelUpButton, "ImageButtonHide", SketchGlyph::Hide, kSmallButton + 4, "Hide");
  ImageButtonHide->OnClick = Method(this, &TfrmLibraryFurnitures::ImageButtonHideClick);

  // The collapsed strip's parent is the form itself, not Client(), and it is kCollapsedHeight
  // tall, so it is all that shows while collapsed.
  FormRynCollapsed = Make<TPanel>(this, this, "FormRynCollapsed", 0, 0, Width(), kCollapsedHeight);
  FormRynCollapsed->SetBevelOuter(bvNone);
  FormRynCollapsed->SetAnchors(akLeft | akTop | akRight);
  FormRynCollapsed->SetColor(sketchlook::kHeader);
  FormRynCollapsed->Font()->SetColor(clWhite);
  FormRynCollapsed->SetAlignment(taLeftJustify);
  FormRynCollapsed->SetCaption("  Furnitures library");
  PanelUpButtonCollapsed = Make<TPanel>(this, FormRynCollapsed, "PanelUpButtonCollapsed",
                                        Width() - 2 * kSmallButton - 8, 0, 2 * kSmallButton + 4, kCollapsedHeight);
  PanelUpButtonCollapsed->SetBevelOuter(bvNone);
  PanelUpButtonCollapsed->SetAnchors(akTop | akRight);
  PanelUpButtonCollapsed->SetColor(sketchlook::kHeader);
  ImageButtonUncollapse =
      SmallButton(this, PanelUpButtonCollapsed, "ImageButtonUncollapse", SketchGlyph::Uncollapse, 0, "Expand");
  ImageButtonUncollapse->OnClick = Method(this, &TfrmLibraryFurnitures::ImageButtonUncollapseClick);
  ImageButtonHideCollapsed = SmallButton(this, PanelUpButtonCollapsed, "ImageButtonHideCollapsed", SketchGlyph::Hide,
                                         kSmallButton + 4, "Hide");
  ImageButtonHideCollapsed->OnClick = Method(this, &TfrmLibraryFurnitures::ImageButtonHideClick);
  // Both stay hidden until the first collapse.
  FormRynCollapsed->Hide();
  PanelUpButtonCollapsed->Hide();

  // Until the first resize or collapse, the height to restore is the one the form was built with.
  expandedHeight_ = Height();
  // The frame's close button is routed to the hide handler, and Loaded also hides it, so only the
  // header buttons are left.
  if (TImageButtonRyn* close = Frame()->ButtonClose())
    close->OnClick = Method(this, &TfrmLibraryFurnitures::ImageButtonHideClick);
  AfterConstruction();
  // built_ is set last, so SetBounds calls made during construction skip CanResize and Refit.
  built_ = true;
}

void TfrmLibraryFurnitures::Loaded() {
  TSkinnedFormRyn2::Loaded();
  if (TImageButtonRyn* close = Frame()->ButtonClose()) close->Hide();
}

void TfrmLibraryFurnitures::DoShow() {
  // The window is kept on the screen before the base class shows it.
  KeepToolWindowInside(*this);
  TSkinnedFormRyn2::DoShow();
}

TfrmLibraryFurnitures::~TfrmLibraryFurnitures() {
  // The library objects are released in the reverse of the order Initialize creates them.
  grid_.reset();
  subCategories_.reset();
  categories_.reset();
}

// grid_ marks that the libraries exist: only the first call builds them, and every call clears the
// grid selection. The form is first moved 100 pixels below the screen's height, so the Show and
// Hide needed for the first layout and refresh happen out of sight.
void TfrmLibraryFurnitures::Initialize() {
  if (!grid_) {
    SetTop(Screen->Height() + 100);
    categories_ = std::make_unique<uCategoryLibrary>(PanelCategory, maskImage2->Picture()->Bitmap(),
                                                     defaultCategory->Picture()->Bitmap(), 2, 2,
                                                     BtnLeft->Picture()->Bitmap(), BtnRight->Picture()->Bitmap());
    categories_->LoadFolder(DataLibraryFolder(ProgramFolder(), DataLibrary::Furnitures));
    // Each panel is put just below the one above it, using that panel's real height.
    PanelSubCategory->SetTop(PanelCategory->Top() + PanelCategory->Height());
    subCategories_ = std::make_unique<uCategoryLibrary>(PanelSubCategory, maskImage->Picture()->Bitmap(),
                                                        defaultCategory->Picture()->Bitmap(), 2, 2,
                                                        BtnLeft->Picture()->Bitmap(), BtnRight->Picture()->Bitmap());
    subCategories_->LoadFolder(categories_->GetSelectedFolder());
    PanelThumb->SetTop(PanelSubCategory->Top() + PanelSubCategory->Height());
    grid_ = std::make_unique<uThumbLibrary>(PanelThumb, ThumbMaskImage->Picture()->Bitmap(), 2, 2, "/thumb.jpg");
    grid_->SetThumbnailSize(80, 80);
    grid_->SetPageButtonImages(BtnFirstPage->Picture()->Bitmap(), BtnPreviousPage->Picture()->Bitmap(),
                               BtnNextPage->Picture()->Bitmap(), BtnLastPage->Picture()->Bitmap());
    grid_->SetFavouriteButtonImages(nullptr, nullptr);
    // Selection passes down one level at a time: a category makes the subcategory strip show its
    // subfolders, a subcategory makes the grid show its folder, and a grid pick goes out through
    // OnPick when it is set.
    grid_->OnSelect = [this](const std::string& folder) {
      if (OnPick) OnPick(folder);
    };
    subCategories_->OnSelect = [this](const std::string& folder) { grid_->ShowFolder(folder); };
    categories_->OnSelect = [this](const std::string& folder) { subCategories_->ShowSubFolders(folder); };
    Show();
    grid_->Refresh();
    categories_->Refresh();
    subCategories_->Refresh();
    // Sending the current selections, categories first, fills the subcategory strip and then the
    // grid from the starting category.
    categories_->NotifySelection();
    subCategories_->NotifySelection();
    Hide();
  }
  ClearSelection();
}

void TfrmLibraryFurnitures::ClearSelection() {
  // -1 leaves no thumbnail selected.
  if (grid_) grid_->SetSelection(-1);
}

// Returns false before Initialize, so SetBounds keeps the old size. While expanded, the width and
// height are cut to the frame's widths and heights plus whatever the grid can fill with whole
// thumbnails, and the two category panels count in the fixed height. While collapsed, any size is
// accepted unchanged.
bool TfrmLibraryFurnitures::CanResize(int& width, int& height) {
  if (!grid_) return false;
  if (!IsCollapsed()) {
    const int frameW = LibraryFrameWidths(Frame());
    const int frameH = LibraryFrameHeights(Frame()) + PanelCategory->Height() + PanelSubCategory->Height();
    width = frameW + grid_->FitWidth(width - frameW);
    height = frameH + grid_->FitHeight(height - frameH);
    // Only an expanded height is worth restoring: a size change while
    // collapsed would make uncollapsing leave the window 24 pixels high.
    expandedHeight_ = Height();
  }
  return true;
}

void TfrmLibraryFurnitures::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // Only a real change of width or height after construction counts as a resize; a move alone goes
  // straight to the base class.
  const bool resizing = built_ && (AWidth != Width() || AHeight != Height());
  if (resizing && !CanResize(AWidth, AHeight)) {
    AWidth = Width();
    AHeight = Height();
  }
  TSkinnedFormRyn2::SetBounds(ALeft, ATop, AWidth, AHeight);
  // Refit runs only while expanded, after the base class has applied the snapped size.
  if (resizing && grid_ && !IsCollapsed()) Refit();
}

void TfrmLibraryFurnitures::Refit() {
  // The thumbnail panel fills PanelBack's width less its left margin on both sides, and reaches to
  // 4 pixels above the bottom; with PanelBack 288 wide and left 0, it is 288 wide.
  PanelThumb->SetBounds(PanelThumb->Left(), PanelThumb->Top(), PanelBack->Width() - 2 * PanelThumb->Left(),
                        PanelBack->Height() - PanelThumb->Top() - 4);
  grid_->Refresh();
  categories_->Refresh();
  subCategories_->Refresh();
}

void TfrmLibraryFurnitures::ImageButtonCollapseClick(TObject*) {
  // The expanded panel is disabled as well as hidden while collapsed, and the skinned frame and
  // header buttons make way for the collapsed strip.
  PanelBack->SetEnabled(false);
  PanelBack->Hide();
  FormRynCollapsed->Show();
  PanelUpButtonCollapsed->Show();
  Frame()->Hide();
  PanelUpButton->Hide();
  // The height is saved before the shrink, so uncollapsing can go back to it.
  expandedHeight_ = Height();
  SetHeight(kCollapsedHeight);
}

void TfrmLibraryFurnitures::ImageButtonUncollapseClick(TObject*) {
  // The height is read into a local first, because the SetHeight below goes through CanResize,
  // which overwrites expandedHeight_.
  const int height = expandedHeight_;
  // Shown first, so that the size request is snapped as an expanded one.
  FormRynCollapsed->Hide();
  PanelUpButtonCollapsed->Hide();
  Frame()->Show();
  PanelUpButton->Show();
  PanelBack->SetEnabled(true);
  PanelBack->Show();
  SetHeight(height);
  // Collapsed near the screen's bottom, it would grow past it; a place the
  // user chose stays as near as the screen allows.
  KeepToolWindowInside(*this);
}

// When OnHidden is set, the owner decides how the window is hidden; otherwise it just hides.
void TfrmLibraryFurnitures::ImageButtonHideClick(TObject*) {
  if (OnHidden)
    OnHidden();
  else
    Hide();
}
