/*
 * Shows the subfolders of a folder as a horizontal strip of picture cells with arrow buttons that
 * scroll it, and reports the chosen folder through OnSelect. LoadFolder reads and sorts the
 * category list, Refresh rebuilds the cell controls for the host's current width, and Fill writes
 * the categories from first_ onward into those cells. ShowSubFolders runs the three steps in that
 * order, so the first category is announced after each load. selected_ and first_ are category
 * indexes, while a cell's frame tag is its slot index in the strip.
 */
#include "views/CategoryLibrary.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "vcl/Method.h"
#include "views/ImgLib.h"
#include "text/Ascii.h"

namespace fs = std::filesystem;

namespace ryn::roomsmith {

namespace {

constexpr TColor kBorderColour = 0xCCCCCC;
constexpr TColor kDarkOlive = 0x2B7D69;
constexpr TColor kKeyColour = 0xFFFF00;
constexpr int kMargin = 4;
constexpr int kNameHeight = 24;

TPanel* FlatPanel(TWinControl* parent, TColor colour) {
  auto* p = new TPanel(nullptr);
  p->SetParent(parent);
  p->SetBevelOuter(bvNone);
  p->SetBevelInner(bvNone);
  p->SetColor(colour);
  return p;
}

// Compares characters one by one after ryn::text::ToLower, so "apple" sorts before "Banana", and a
// name that is a prefix of another sorts first.
bool LessNoCase(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return ryn::text::ToLower(x) < ryn::text::ToLower(y);
  });
}

}  // namespace

// Fits as many whole cells as the width allows after 8 pixels of padding. When there is room for
// more cells than categories, the arrows are dropped and the strip shrinks by the unused cells.
// With width 508, cell 100 and 3 categories: 500/100 gives 5 cells, the width becomes 508-200=308,
// and (308-8)/100 gives 3 cells.
StripShape StripShapeFor(int innerWidth, int cellWidth, int categories) {
  StripShape s;
  s.innerWidth = innerWidth;
  if (cellWidth <= 0) return s;
  s.cells = (innerWidth - 8) / cellWidth;
  if (s.cells > categories) {
    s.arrows = false;
    s.innerWidth = innerWidth - cellWidth * (s.cells - categories);
    s.cells = (s.innerWidth - 8) / cellWidth;
  }
  s.cells = std::max(s.cells, 0);
  return s;
}

// Spreads the leftover width evenly into cells+1 gaps inside a 4-pixel inset. With width 348, 3
// cells of 100: the gap is 40/4=10, and the cells start at 14, 124 and 234, so the last one ends
// 10+4 pixels before the right edge.
int StripCellLeft(int i, int cells, int innerWidth, int cellWidth) {
  const double s = static_cast<double>(innerWidth - 4 - 4 - cells * cellWidth) / (cells + 1);
  return static_cast<int>((cellWidth + s) * i + s + 4);
}

uCategoryLibrary::uCategoryLibrary(TPanel* host, TBitmap* frameStrip, TBitmap* defaultPicture, int pictureLeft,
                                   int pictureTop, TBitmap* leftArrow, TBitmap* rightArrow)
    : host_(host), frameStrip_(frameStrip), default_(defaultPicture), pictureLeft_(pictureLeft),
      pictureTop_(pictureTop) {
  // The frame strip holds four images side by side, so one cell is a quarter of its width.
  cellWidth_ = frameStrip_->Width() / 4;
  if (frameStrip_->Width() > 0 && frameStrip_->Height() > 0) {
    // The strip's corner shows the colour the cells sit on.
    const std::uint8_t* p = frameStrip_->ScanLine(0);
    // Packs the first three bytes of the top row into a TColor, the first byte lowest.
    innerColour_ = static_cast<TColor>(p[0] | (p[1] << 8) | (p[2] << 16));
  }
  host_->SetHeight(frameStrip_->Height() + 32);
  host_->SetColor(clWhite);

  auto arrow = [&](TBitmap* strip, TPanel*& panel, TImageButtonRyn*& button) {
    panel = FlatPanel(host_, clWhite);
    // A missing arrow strip gives a zero-width panel.
    const int w = strip ? strip->Width() / 4 : 0;
    panel->SetBounds(kMargin, 0, w, host_->Height());
    button = new TImageButtonRyn(nullptr);
    button->SetParent(panel);
    button->SetAutoSize(true);
    button->SetStateImage(strip);
    button->SetTransparent(true);
    button->GetStateImage()->SetTransparentColor(kKeyColour);
    button->SetBounds(0, (panel->Height() - button->Height()) / 2, button->Width(), button->Height());
    button->OnClick = Method(this, &uCategoryLibrary::ArrowClick);
  };
  // Both arrow panels start at the left margin; the right one is moved past the inner panel once
  // that panel's width is known.
  arrow(leftArrow, leftPanel_, left_);
  arrow(rightArrow, rightPanel_, right_);

  inner_ = FlatPanel(host_, innerColour_);
  // BaseInnerWidth reads leftPanel_, so the arrow panels must exist before this line.
  const int innerWidth = BaseInnerWidth();
  inner_->SetBounds((host_->Width() - innerWidth) / 2, kMargin, innerWidth, host_->Height() - 8);
  border_ = new TShape(nullptr);
  border_->SetParent(inner_);
  border_->SetBounds(0, 0, inner_->Width(), inner_->Height());
  border_->Pen()->SetColor(kBorderColour);
  border_->Brush()->SetStyle(bsClear);
  rightPanel_->SetLeft(inner_->Left() + inner_->Width() + kMargin);
}

uCategoryLibrary::~uCategoryLibrary() {
  delete inner_;
  delete leftPanel_;
  delete rightPanel_;
}

// The host width less both arrow panels and 8 pixels of margin on each side.
int uCategoryLibrary::BaseInnerWidth() const { return host_->Width() - 2 * leftPanel_->Width() - 8 - 8; }

void uCategoryLibrary::LoadFolder(const std::string& folder) {
  selected_ = 0;
  first_ = 0;
  categories_.clear();
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  // A folder that cannot be opened leaves the list empty; an error while advancing ends it early.
  if (!ec)
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      std::error_code typeError;
      // Entries whose type cannot be read count as non-directories and are skipped.
      if (!it->is_directory(typeError)) continue;
      const std::string name = it->path().filename().string();
      if (name == "." || name == "..") continue;
      categories_.push_back({name, folder + "/" + name, nullptr});
    }
  // A stable sort keeps the iteration order among names that differ only in case.
  std::stable_sort(categories_.begin(), categories_.end(),
                   [](const Category& a, const Category& b) { return LessNoCase(a.name, b.name); });
  uImgLib pictures;
  for (Category& c : categories_) {
    const std::string picture = c.path + "/CThumb.jpg";
    // A category without a readable CThumb.jpg keeps a null thumbnail, and Fill shows the default
    // picture for it.
    if (!pictures.AddIfReadable(picture)) continue;
    c.thumbnail = pictures.MakeThumbnail(pictures.Find(picture), default_->Width(), default_->Height());
  }
}

void uCategoryLibrary::Refresh() {
  for (Cell& c : cells_) delete c.panel;
  cells_.clear();
  left_->Show();
  right_->Show();
  leftPanel_->Show();
  rightPanel_->Show();
  // The shape is computed from the base width each time, so a wider host can bring the arrows
  // back.
  const StripShape shape = StripShapeFor(BaseInnerWidth(), cellWidth_, CategoryCount());
  if (!shape.arrows) {
    leftPanel_->Hide();
    rightPanel_->Hide();
    // Without arrows every category fits, so scrolling is reset to the start.
    first_ = 0;
  }
  inner_->SetBounds((host_->Width() - shape.innerWidth) / 2, kMargin, shape.innerWidth, host_->Height() - 8);
  border_->SetBounds(0, 0, inner_->Width(), inner_->Height());
  rightPanel_->SetLeft(inner_->Left() + inner_->Width() + kMargin);
  const int frameHeight = frameStrip_->Height();
  for (int i = 0; i < shape.cells; ++i) {
    Cell cell;
    cell.panel = FlatPanel(inner_, innerColour_);
    cell.panel->SetBounds(StripCellLeft(i, shape.cells, shape.innerWidth, cellWidth_), 1, cellWidth_,
                          inner_->Height() - 2);
    cell.picture = new TImage(nullptr);
    cell.picture->SetParent(cell.panel);
    cell.picture->SetBounds(pictureLeft_, pictureTop_, default_->Width(), default_->Height());
    cell.frame = new TImageButtonRyn(nullptr);
    cell.frame->SetParent(cell.panel);
    cell.frame->SetAutoSize(true);
    cell.frame->SetTransparent(true);
    cell.frame->SetStateImage(frameStrip_);
    cell.frame->GetStateImage()->SetTransparentColor(kKeyColour);
    cell.frame->Picture()->Bitmap()->SetTransparentColor(kKeyColour);
    cell.frame->SetLeft(0);
    cell.frame->SetTop(0);
    // The tag is the slot index; FrameClick adds first_ to turn it into a category index.
    cell.frame->SetTag(i);
    cell.frame->OnClick = Method(this, &uCategoryLibrary::FrameClick);
    cell.label = new TLabel(nullptr);
    cell.label->SetParent(cell.panel);
    cell.label->SetAutoSize(false);
    cell.label->SetBounds(0, frameHeight, cellWidth_, kNameHeight);
    cell.label->SetColor(clWhite);
    cell.label->SetTransparent(true);
    cell.label->SetAlignment(taCenter);
    cell.label->SetLayout(tlCenter);
    cell.label->SetWordWrap(true);
    cell.label->Font()->SetName("Tahoma");
    cell.label->Font()->SetSize(7);
    cell.label->Font()->SetColor(kDarkOlive);
    cells_.push_back(cell);
  }
  Fill();
}

void uCategoryLibrary::Fill() {
  const int n = VisibleCells();
  for (int i = 0; i < n; ++i) {
    Cell& c = cells_[static_cast<std::size_t>(i)];
    const int k = first_ + i;
    // Slots past the last category are hidden rather than removed.
    if (k >= CategoryCount()) {
      c.panel->Hide();
      continue;
    }
    c.panel->Show();
    const Category& cat = categories_[static_cast<std::size_t>(k)];
    c.picture->Picture()->Assign(cat.thumbnail ? cat.thumbnail.get() : default_);
    c.label->SetCaption(cat.name);
    c.frame->SetState(k == selected_ ? BSSelected : BSNormal);
  }
  left_->SetState(BSNormal);
  right_->SetState(BSNormal);
  if (first_ == 0) left_->SetState(BSDisabled);
  // The right arrow is disabled once the last category is in view.
  if (first_ >= CategoryCount() - n) right_->SetState(BSDisabled);
}

void uCategoryLibrary::ScrollLeft() {
  if (first_ > 0) --first_;
  Fill();
}

void uCategoryLibrary::ScrollRight() {
  // Scrolling stops when the last category fills the last visible slot.
  if (first_ < CategoryCount() - VisibleCells()) ++first_;
  Fill();
}

void uCategoryLibrary::ArrowClick(TObject* Sender) {
  if (Sender == left_) ScrollLeft();
  if (Sender == right_) ScrollRight();
}

void uCategoryLibrary::FrameClick(TObject* Sender) {
  auto* clicked = dynamic_cast<TImageButtonRyn*>(Sender);
  if (!clicked) return;
  for (Cell& c : cells_) {
    if (c.frame == clicked) {
      c.frame->SetState(BSSelected);
      // Once chosen, a category cannot be chosen again until another is.
      c.frame->SetEnabled(false);
    } else {
      c.frame->SetState(BSNormal);
    }
  }
  const int before = selected_;
  // OnSelect fires only for a different category, so clicking the selected one again announces
  // nothing.
  selected_ = first_ + clicked->Tag();
  if (selected_ != before && OnSelect) OnSelect(CategoryPath(selected_));
}

void uCategoryLibrary::NotifySelection() {
  // With no categories there is nothing to announce.
  if (CategoryCount() > 0 && OnSelect) OnSelect(CategoryPath(selected_));
}

std::string uCategoryLibrary::GetSelectedFolder() const {
  // An empty list yields an empty string.
  if (selected_ < 0 || selected_ >= CategoryCount()) return {};
  return CategoryPath(selected_);
}

void uCategoryLibrary::ShowSubFolders(const std::string& folder) {
  LoadFolder(folder);
  Refresh();
  NotifySelection();
}

}  // namespace ryn::roomsmith
