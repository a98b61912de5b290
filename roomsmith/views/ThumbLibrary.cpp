/*
 * Builds and runs a paged grid of thumbnail cells inside a host panel. Load scans a folder through
 * uImgLib, keeps a thumbnail bitmap and an item path for each usable picture, and clears the
 * selection. Refresh then rebuilds the cells for the host's size, works out the page count, lays
 * out the page buttons and number labels, and calls FillPage. FillPage puts the current page's
 * items into the cells and sets the button states. Clicks on frames, page buttons, page labels and
 * favourite buttons change page_ or selected_ and report through the public callbacks.
 */
#include "views/ThumbLibrary.h"

#include <algorithm>

#include "decoration/TexturePaths.h"
#include "files/InputFile.h"
#include "model/Helpers.h"
#include "vcl/Forms.h"
#include "vcl/Method.h"
#include "views/ImgLib.h"
#include "text/Ascii.h"

namespace ryn::roomsmith {

namespace {

constexpr TColor kGridColour = 0xF2F2F2;
constexpr TColor kBorderColour = 0xCCCCCC;
constexpr TColor kLightGreen = 0x80D3BD;
constexpr TColor kDarkOlive = 0x2B7D69;
// The key colour of the frame strip, drawn as see-through on the frames.
constexpr TColor kKeyColour = 0xFFFF00;
// The strip under each frame that holds the item's name.
constexpr int kLabelHeight = 16;

std::string Lower(std::string s) {
  for (char& c : s) c = ryn::text::ToLower(c);
  return s;
}

// Example: "lib/Wood/Oak.jpg" gives "Oak"; a name with no dot stays whole, and only '/' counts as
// a separator.
std::string FileStem(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

// A regular file that opens: a pipe named like a thumbnail is passed over
// without waiting for a writer.
bool Readable(const std::string& path) { return ryn::files::InputFile::Open(path).IsOpen(); }

// A state image holds four button states side by side, so a quarter of its width is one button's
// width.
int StripPart(const TImageButtonRyn* b) { return b->GetStateImage()->Width() / 4; }

// Holds the hourglass over the program while a folder is read.
struct Busy {
  TCursor before;
  Busy() : before(Screen->Cursor()) { Screen->SetCursor(crHourGlass); }
  ~Busy() { Screen->SetCursor(before); }
};

TPanel* FlatPanel(TWinControl* parent, TColor colour) {
  // Created without an owner; the panel is freed through its parent's deletion or explicitly in
  // the destructor.
  auto* p = new TPanel(nullptr);
  p->SetParent(parent);
  p->SetBevelOuter(bvNone);
  p->SetBevelInner(bvNone);
  p->SetColor(colour);
  return p;
}

}  // namespace

GridShape GridShapeFor(int hostWidth, int hostHeight, int cellWidth, int cellHeight) {
  GridShape s;
  // Example: host 400 by 300, cell 100 by 116 gives (400 - 8) / 104 = 3 columns and (300 - 4) /
  // 120 = 2 rows.
  s.columns = std::max(3, (hostWidth - 2 * kGridMargin) / (cellWidth + kGridGap));
  s.rows = std::max(1, (hostHeight - kGridMargin) / (cellHeight + kGridGap));
  return s;
}

int PageCountFor(int items, int cellsPerPage) {
  if (items <= 0 || cellsPerPage <= 0) return 0;
  // Rounds up. Example: 10 items at 6 a page give 2 pages.
  return (items + cellsPerPage - 1) / cellsPerPage;
}

int FirstPageLabel(int currentPage, int labels, int pageCount) {
  int first = currentPage - labels / 2;
  while (first > 0 && first + labels > pageCount) --first;
  return std::max(first, 0);
}

int FitGridWidth(int width, int cellWidth) {
  // Example: width 400, cell 100 gives (392) / 104 = 3 columns and a width of 3 * 104 + 12 = 324.
  const int columns = std::max(3, (width - 8) / (cellWidth + kGridGap));
  return columns * (cellWidth + kGridGap) + 12;
}

int FitGridHeight(int height, int cellHeight, int barHeight) {
  const int rows = std::max(1, (height - 4) / (cellHeight + kGridGap));
  return rows * (cellHeight + kGridGap) + 16 + barHeight;
}

std::optional<std::string> TextureItemForThumbnail(const std::string& thumbPath) {
  // The whole stem is compared in lower case, so "CThumb.jpg", "cthumb.JPG" and the like all stand
  // for no texture.
  if (Lower(FileStem(thumbPath)) == "cthumb") return std::nullopt;
  return ThumbnailToTexturePath(thumbPath);
}

std::string FurnitureItemForThumbnail(const std::string& thumbPath) { return ReplaceNoCase(thumbPath, "thumb.jpg", ""); }

uThumbLibrary::uThumbLibrary(TPanel* host, TBitmap* frameStrip, int pictureLeft, int pictureTop, const char* filter)
    : host_(host), frameStrip_(frameStrip), pictureLeft_(pictureLeft), pictureTop_(pictureTop) {
  if (filter) filter_ = filter;
  // With no frame strip a cell has width 0 and only the label's height.
  cellWidth_ = frameStrip_ ? frameStrip_->Width() / 4 : 0;
  cellHeight_ = frameStrip_ ? frameStrip_->Height() + kLabelHeight : kLabelHeight;

  host_->SetColor(clWhite);
  // Stretches the host to its parent, leaving as much on the right as on the left and 4 pixels at
  // the bottom.
  if (TWinControl* parent = host_->Parent())
    host_->SetBounds(host_->Left(), host_->Top(), parent->Width() - 2 * host_->Left(),
                     parent->Height() - host_->Top() - 4);
  host_->SetAnchors(akLeft | akTop | akRight | akBottom);

  grid_ = FlatPanel(host_, kGridColour);
  // The grid leaves the bottom strip of the host to the paging bar.
  grid_->SetBounds(kGridMargin, kGridMargin, host_->Width() - 8, host_->Height() - 8 - kPagingBarHeight);
  // The grid follows the host when the window is resized; Refresh then fills it.
  grid_->SetAnchors(akLeft | akTop | akRight | akBottom);
  border_ = new TShape(nullptr);
  border_->SetParent(grid_);
  border_->SetBounds(0, 0, grid_->Width(), grid_->Height());
  border_->Pen()->SetColor(kBorderColour);
  border_->Brush()->SetStyle(bsClear);
  border_->SetAnchors(akLeft | akTop | akRight | akBottom);

  pagingBar_ = FlatPanel(host_, clWhite);
  pagingBar_->SetBounds(8, grid_->Height() + 8, host_->Width() - 8, kPagingBarHeight);
  pagingBar_->SetAnchors(akLeft | akRight | akBottom);
  pagingLine_ = new TShape(nullptr);
  pagingLine_->SetParent(pagingBar_);
  pagingLine_->SetBounds(0, 8, pagingBar_->Width(), 2);
  pagingLine_->Pen()->SetColor(kLightGreen);
  pagingLine_->Brush()->SetColor(kLightGreen);
  pagingLine_->Hide();

  favourites_ = FlatPanel(host_, clWhite);
  // A placeholder size; LayoutBars gives the favourites panel its real bounds.
  favourites_->SetBounds(2, grid_->Height() + 6, 1, 1);
  favAdd_ = new TImageButtonRyn(nullptr);
  favAdd_->SetParent(favourites_);
  favAdd_->SetAutoSize(true);
  favAdd_->OnClick = Method(this, &uThumbLibrary::AddFavouriteClick);
  favAdd_->Hide();
  favRemove_ = new TImageButtonRyn(nullptr);
  favRemove_->SetParent(favourites_);
  favRemove_->SetAutoSize(true);
  favRemove_->OnClick = Method(this, &uThumbLibrary::RemoveFavouriteClick);
  favRemove_->Hide();
  favAdd_->SetState(BSNormal);
  // The remove button starts disabled, and nothing in this class enables it.
  favRemove_->SetState(BSDisabled);

  // The array order is first, previous, next, last, which is what the button accessors and
  // SetPageButtonImages index.
  for (auto*& b : pageButtons_) {
    b = new TImageButtonRyn(nullptr);
    b->SetParent(pagingBar_);
    b->SetAutoSize(true);
    b->OnClick = Method(this, &uThumbLibrary::PageButtonClick);
  }
  for (auto*& l : pageLabels_) {
    l = new TLabel(nullptr);
    l->SetParent(pagingBar_);
    l->SetTransparent(true);
    l->SetAlignment(taCenter);
    l->Font()->SetName("Tahoma");
    l->Font()->SetSize(7);
    l->Font()->SetColor(kLightGreen);
    l->SetCursor(crHandPoint);
    l->OnClick = Method(this, &uThumbLibrary::PageLabelClick);
    // Labels stay hidden until LayoutPageLabels decides how many the page count needs.
    l->Hide();
  }
}

uThumbLibrary::~uThumbLibrary() {
  // The panels take their children with them; the host stays the window's.
  delete grid_;
  delete pagingBar_;
  delete favourites_;
}

void uThumbLibrary::SetThumbnailSize(int width, int height) {
  thumbWidth_ = width;
  thumbHeight_ = height;
}

void uThumbLibrary::SetPageButtonImages(TBitmap* first, TBitmap* previous, TBitmap* next, TBitmap* last) {
  TBitmap* strips[4] = {first, previous, next, last};
  for (int i = 0; i < 4; ++i) pageButtons_[i]->SetStateImage(strips[i]);
}

void uThumbLibrary::SetFavouriteButtonImages(TBitmap* add, TBitmap* remove) {
  if (add && remove) {
    favAdd_->SetStateImage(add);
    favRemove_->SetStateImage(remove);
    favAdd_->Show();
    favRemove_->Show();
  } else {
    favAdd_->SetStateImage(nullptr);
    favRemove_->SetStateImage(nullptr);
    favAdd_->Hide();
    favRemove_->Hide();
  }
}

void uThumbLibrary::LoadTextureFolder(const std::string& folder) { Load(folder, true); }
void uThumbLibrary::LoadItemFolder(const std::string& folder) { Load(folder, false); }

void uThumbLibrary::Load(const std::string& folder, bool textures) {
  currentFolder_ = folder;
  // The local library, with its decoded full-size pictures, is freed on return; only the
  // thumbnails and paths stay in items_.
  Busy busy;
  uImgLib lib;
  // Textures are scanned unfiltered; items use the constructor's filter.
  lib.ScanFolder(folder, textures ? nullptr : filter_->c_str());
  lib.SortByPath();
  items_.clear();
  for (int i = 0; i < lib.GetCount(); ++i) {
    const std::string& thumb = lib.Get(i)->path;
    std::string path;
    if (textures) {
      auto texture = TextureItemForThumbnail(thumb);
      // A texture thumbnail whose texture file cannot be opened is left out.
      if (!texture || !Readable(*texture)) continue;
      path = *texture;
    } else {
      path = FurnitureItemForThumbnail(thumb);
    }
    // A thumbnail that cannot be decoded has nothing to show: left out.
    auto bitmap = lib.MakeThumbnail(i, thumbWidth_, thumbHeight_);
    if (!bitmap) continue;
    items_.push_back({std::move(bitmap), std::move(path)});
  }
  // page_ is left as it was; Refresh recomputes it from the cleared selection.
  selected_ = -1;
}

void uThumbLibrary::ShowFolder(const std::string& folder) {
  // The constructor's filter alone decides which kind of folder this is.
  if (filter_)
    LoadItemFolder(folder);
  else
    LoadTextureFolder(folder);
  Refresh();
}

void uThumbLibrary::Refresh() {
  grid_->Hide();
  // Deleting a cell's panel frees its picture, frame and label as well.
  for (Cell& c : cells_) delete c.panel;
  cells_.clear();

  const GridShape shape = GridShapeFor(host_->Width(), host_->Height(), cellWidth_, cellHeight_);
  columns_ = shape.columns;
  rows_ = shape.rows;
  // Centres the cells. Example: grid 340 wide, 3 columns of 100 with gap 4: (340 + 4 - 312) / 2 =
  // 16 on each side.
  const int x0 = (grid_->Width() + kGridGap - (cellWidth_ + kGridGap) * columns_) / 2;
  const int y0 = (grid_->Height() + kGridGap - (cellHeight_ + kGridGap) * rows_) / 2;
  const int frameHeight = cellHeight_ - kLabelHeight;
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < columns_; ++c) {
      Cell cell;
      cell.panel = FlatPanel(grid_, kGridColour);
      cell.panel->Hide();
      cell.panel->SetBounds(x0 + c * (cellWidth_ + kGridGap), y0 + r * (cellHeight_ + kGridGap), cellWidth_,
                            cellHeight_);
      cell.picture = new TImage(nullptr);
      cell.picture->SetParent(cell.panel);
      cell.picture->SetBounds(pictureLeft_, pictureTop_, cellWidth_ - 2 * pictureLeft_,
                              cellHeight_ - 2 * pictureTop_);
      cell.frame = new TImageButtonRyn(nullptr);
      cell.frame->SetParent(cell.panel);
      cell.frame->Hide();
      cell.frame->SetAutoSize(true);
      cell.frame->SetTransparent(true);
      cell.frame->SetStateImage(frameStrip_);
      cell.frame->GetStateImage()->SetTransparentColor(kKeyColour);
      cell.frame->Picture()->Bitmap()->SetTransparentColor(kKeyColour);
      cell.frame->SetLeft(0);
      cell.frame->SetTop(0);
      // The tag is the cell's index on the page; FrameClick adds the page start to it.
      cell.frame->SetTag(static_cast<int>(cells_.size()));
      cell.frame->OnClick = Method(this, &uThumbLibrary::FrameClick);
      cell.label = new TLabel(nullptr);
      cell.label->SetParent(cell.panel);
      cell.label->SetAutoSize(false);
      cell.label->SetTransparent(true);
      cell.label->SetShowAccelChar(false);
      cell.label->SetAlignment(taCenter);
      cell.label->SetLayout(tlCenter);
      cell.label->Font()->SetName("Tahoma");
      cell.label->Font()->SetSize(7);
      cell.label->Font()->SetColor(kDarkOlive);
      cell.label->SetBounds(0, frameHeight, cellWidth_, kLabelHeight);
      cell.panel->Show();
      cell.frame->Show();
      cells_.push_back(cell);
    }
  // The page count must be known before LayoutPageLabels, which sizes the labels by it.
  pageCount_ = PageCountFor(ItemCount(), CellsPerPage());
  LayoutBars();
  LayoutPageLabels();
  // Opens on the page holding the selection. Example: selection 13 with 6 cells a page opens page
  // 2.
  page_ = selected_ >= 0 && CellsPerPage() > 0 ? selected_ / CellsPerPage() : 0;
  FillPage();
  grid_->Show();
}

void uThumbLibrary::LayoutBars() {
  const int favWidth = StripPart(favAdd_) + StripPart(favRemove_);
  const int favHeight = std::max(favAdd_->GetStateImage()->Height(), favRemove_->GetStateImage()->Height());
  favourites_->SetBounds(2, grid_->Height() + 6, favWidth, std::max(favHeight, 1));
  favAdd_->SetLeft(0);
  favRemove_->SetLeft(StripPart(favAdd_));
  // The paging bar takes what the favourites leave, starting 4 pixels to their right.
  pagingBar_->SetBounds(favWidth + 4, pagingBar_->Top(), host_->Width() - favWidth - 8, kPagingBarHeight);
  pagingLine_->SetWidth(pagingBar_->Width());

  const int a = pagingBar_->Width();
  const int b = pageButtons_[0]->Width();
  for (auto* button : pageButtons_) button->SetTop(8 - button->Height() / 2);
  TImageButtonRyn *first = pageButtons_[0], *previous = pageButtons_[1], *next = pageButtons_[2],
                  *last = pageButtons_[3];
  // Next and previous sit at equal distances from the middle of the bar, leaving the middle for
  // the page numbers; first and last sit outside them.
  next->SetLeft((a - b) / 2 + 42);
  last->SetLeft(next->Left() + next->Width());
  previous->SetLeft((a - b) / 2 - StripPart(previous) - 38);
  first->SetLeft(previous->Left() - first->Width());
}

void uThumbLibrary::LayoutPageLabels() {
  labelCount_ = std::min(pageCount_, kMostPageLabels);
  // A 1 by 1 bitmap only measures "99" in the labels' font, and every label gets that width.
  TBitmap measure(1, 1);
  measure.Canvas()->Font()->Assign(pageLabels_[0]->Font());
  const int w = measure.Canvas()->TextWidth("99");
  const int from = pageButtons_[1]->Left() + pageButtons_[1]->Width();
  const int room = pageButtons_[2]->Left() - from;
  // Example: 200 pixels of room, 5 labels 12 wide: (200 - 60) / 6 = 23 pixels before, between and
  // after them.
  const int gap = labelCount_ > 0 ? (room - labelCount_ * w) / (labelCount_ + 1) : 0;
  for (int i = 0; i < kMostPageLabels; ++i) {
    TLabel* l = pageLabels_[i];
    l->SetAutoSize(false);
    l->SetBounds(from + gap + i * (w + gap), 3, w, kPagingBarHeight - 3);
    l->SetVisible(i < labelCount_);
  }
}

std::string uThumbLibrary::ItemName(int index) const {
  const std::string& path = ItemPath(index);
  if (!filter_) return FileStem(path);
  // A furniture item is named by its folder, or with an empty name when that cannot be found.
  return GetLastFolder(path).value_or(std::string());
}

void uThumbLibrary::FillPage() {
  const int perPage = CellsPerPage();
  for (int i = 0; i < VisibleCells(); ++i) {
    Cell& c = cells_[static_cast<std::size_t>(i)];
    const int item = page_ * perPage + i;
    // Cells past the last item are hidden and lose their picture, so a short last page shows no
    // stale thumbnails.
    if (item >= ItemCount()) {
      c.picture->Hide();
      c.frame->Hide();
      c.label->Hide();
      c.picture->Picture()->Assign(nullptr);
      continue;
    }
    c.picture->Show();
    c.frame->Show();
    c.label->Show();
    c.picture->Picture()->Assign(items_[static_cast<std::size_t>(item)].thumbnail.get());
    c.label->SetCaption(ItemName(item));
    c.frame->SetState(item == selected_ ? BSSelected : BSNormal);
  }
  // The label tag holds the zero-based page, which PageLabelClick reads back.
  const int first = FirstPageLabel(page_, labelCount_, pageCount_);
  for (int i = 0; i < labelCount_; ++i) {
    pageLabels_[i]->SetCaption(std::to_string(first + i + 1));
    pageLabels_[i]->SetTag(first + i);
    pageLabels_[i]->Font()->SetColor(first + i == page_ ? kDarkOlive : kLightGreen);
  }
  for (auto* b : pageButtons_) b->SetState(BSNormal);
  if (page_ == 0 || pageCount_ == 0) {
    FirstButton()->SetState(BSDisabled);
    PreviousButton()->SetState(BSDisabled);
  }
  // With no pages both conditions hold, so all four buttons end disabled.
  if (page_ >= pageCount_ - 1 || pageCount_ == 0) {
    NextButton()->SetState(BSDisabled);
    LastButton()->SetState(BSDisabled);
  }
}

void uThumbLibrary::FirstPage() {
  page_ = 0;
  FillPage();
}

void uThumbLibrary::PreviousPage() {
  if (page_ > 0) --page_;
  FillPage();
}

void uThumbLibrary::NextPage() {
  // Stays on the last page at the end, and on page 0 when there are no pages.
  page_ = std::max(0, std::min(page_ + 1, pageCount_ - 1));
  FillPage();
}

void uThumbLibrary::LastPage() {
  page_ = std::max(0, pageCount_ - 1);
  FillPage();
}

void uThumbLibrary::PageButtonClick(TObject* Sender) {
  if (Sender == FirstButton()) FirstPage();
  if (Sender == PreviousButton()) PreviousPage();
  if (Sender == NextButton()) NextPage();
  if (Sender == LastButton()) LastPage();
}

void uThumbLibrary::PageLabelClick(TObject* Sender) {
  auto* l = dynamic_cast<TLabel*>(Sender);
  if (!l) return;
  // The label's tag is the zero-based page set by FillPage.
  page_ = l->Tag();
  FillPage();
}

void uThumbLibrary::FrameClick(TObject* Sender) {
  Busy busy;
  auto* clicked = dynamic_cast<TImageButtonRyn*>(Sender);
  for (Cell& c : cells_)
    if (c.frame->Visible()) c.frame->SetState(c.frame == clicked ? BSSelected : BSNormal);
  if (!clicked) return;
  const int item = clicked->Tag() + page_ * CellsPerPage();
  // An index past the items clears the selection and reports nothing.
  selected_ = item < ItemCount() ? item : -1;
  if (selected_ != -1 && OnSelect) OnSelect(ItemPath(selected_));
}

void uThumbLibrary::AddFavouriteClick(TObject*) {
  if (!OnAddFavourite) return;
  // The path pointer points into items_ and lasts only until the next Load.
  OnAddFavourite(selected_, selected_ >= 0 ? &ItemPath(selected_) : nullptr);
}

void uThumbLibrary::RemoveFavouriteClick(TObject*) {
  if (selected_ >= 0 && OnRemoveFavourite) OnRemoveFavourite(selected_, ItemPath(selected_));
}

void uThumbLibrary::SetSelection(int index) {
  selected_ = index;
  // Only the highlights are cleared here; the next FillPage highlights the frame of the new
  // selection.
  for (Cell& c : cells_) c.frame->SetState(BSNormal);
}

int uThumbLibrary::FitWidth(int width) const { return FitGridWidth(width, cellWidth_); }

int uThumbLibrary::FitHeight(int height) {
  const int addHeight = favAdd_->GetStateImage()->Height();
  // The bar grows to the add button's height when that button has a picture taller than the paging
  // bar.
  const int bar = favAdd_->GetStateImage()->Width() > 0 && addHeight > kPagingBarHeight ? addHeight : kPagingBarHeight;
  grid_->SetHeight(host_->Height() - 8 - bar);
  // The paging bar is centred in the taller bar.
  pagingBar_->SetTop(grid_->Height() + 8 + (bar - kPagingBarHeight) / 2);
  border_->SetHeight(grid_->Height());
  return FitGridHeight(height, cellHeight_, bar);
}

}  // namespace ryn::roomsmith
