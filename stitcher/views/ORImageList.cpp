/*
 * Builds and drives a horizontal strip of thumbnails for a project's pictures. Build nests an
 * outer panel that holds a bottom scroll bar and a view panel; the view holds the strip panel, and
 * the thumbnail panels sit on the strip. Scrolling moves the strip left inside the view. Each
 * ORImageItem binds the mouse and drag events of the controls it is made of and passes them to its
 * ORImageList, which decides the selection, the drop position and the new order. Changes to order,
 * rotation, mirroring and the set of pictures update items_ first and then the project, and
 * ArrangeItems then lays out the strip and scroll range again.
 */
#include "ORImageList.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/project/ORStitchingProject.h"
#include "imagefiles/BitmapUtils.h"
#include "imagefiles/ImageProcessing.h"

namespace ryn::stitcher {

namespace {

// Colours for the frame in its two states, the drop markers and the owner-drawn scroll bar. The
// bar height is also what UpdateScrollRange takes off the view when the bar is needed.
constexpr TColor kFrameColour = 0;
constexpr TColor kSelectedFrameColour = 4233727;
constexpr TColor kDropMarkerColour = 13483175;
constexpr TColor kScrollBarColour = 5718065;
constexpr TColor kScrollTrackColour = 8810588;
constexpr int kScrollBarHeight = 15;
// Horizontal pointer travel that turns a press into a drag.
constexpr int kDragDistance = 10;

// With keys set, the panel is a TKeyPanel, which can carry OnKeyDown. The panel has no owner, so
// it is freed only by an explicit delete or, as TearDown relies on, by its parent's deletion.
TPanel* PlainPanel(TWinControl* parent, bool keys = false) {
  TPanel* panel = keys ? new TKeyPanel(nullptr) : new TPanel(nullptr);
  panel->SetParent(parent);
  panel->SetParentColor(true);
  panel->SetBevelOuter(bvNone);
  panel->SetCaption("");
  return panel;
}

// The picture scaled into the bitmap's size; rows are copied as they come,
// the bitmap keeping the byte order the project's buffers use.
void FillBitmap(TBitmap* bitmap, const unsigned char* rgb, int width, int height) {
  // A null buffer or an empty source or bitmap draws nothing, so the bitmap keeps what it held
  // before.
  if (!rgb || width <= 0 || height <= 0 || bitmap->Width() <= 0 || bitmap->Height() <= 0) return;
  std::unique_ptr<unsigned char[]> scaled(
      ryn::imagefiles::ResizeRGBBilinear(rgb, width, height, bitmap->Width(), bitmap->Height()));
  if (!scaled) return;
  // Rows are width × 3 bytes with no padding, matching the 24-bit format Layout sets. For example,
  // a 120-pixel-wide thumbnail copies 360 bytes per row.
  const std::size_t row = static_cast<std::size_t>(bitmap->Width()) * 3;
  for (int y = 0; y < bitmap->Height(); ++y) std::memcpy(bitmap->ScanLine(y), scaled.get() + row * y, row);
}

}  // namespace

// Keeps the aspect ratio; the longer side takes size and integer division rounds the shorter side
// down. For example, size 120 and 4000 × 3000 give 120 × 90, and a picture with no known size gets
// the full square.
void FitThumbnail(int size, int width, int height, int& thumbWidth, int& thumbHeight) {
  if (width <= 0 || height <= 0) {
    thumbWidth = thumbHeight = size;
  } else if (width > height) {
    thumbWidth = size;
    thumbHeight = size * height / width;
  } else {
    thumbWidth = size * width / height;
    thumbHeight = size;
  }
}

// --- ORImageItem -------------------------------------------------------------

ORImageItem::ORImageItem(ORImageList* strip, TWinControl* parent, const String& name, int imageId,
                         const unsigned char* rgb, int width, int height, int thumbWidth, int thumbHeight)
    : strip_(strip), name_(name), imageId_(imageId) {
  // The cast holds because PlainPanel with keys set creates a TKeyPanel.
  panel_ = static_cast<TKeyPanel*>(PlainPanel(parent, true));
  frame_ = new TShape(nullptr);
  frame_->SetParent(panel_);
  frame_->Pen()->SetWidth(2);
  frame_->Pen()->SetColor(kFrameColour);
  frame_->Brush()->SetStyle(bsClear);
  image_ = new TImage(nullptr);
  image_->SetParent(panel_);
  // The frame lies behind the image and encloses it by 2 pixels on each side, so only its pen
  // shows around the picture.
  frame_->SendToBack();
  leftMarker_ = PlainPanel(panel_);
  rightMarker_ = PlainPanel(panel_);
  // The markers take their own colour instead of the parent's and stay hidden until a drag hovers
  // over the thumbnail.
  for (TPanel* marker : {leftMarker_, rightMarker_}) {
    marker->SetParentColor(false);
    marker->SetColor(kDropMarkerColour);
    marker->SetWidth(2);
    marker->SetVisible(false);
  }
  // Layout must come before SetPicture because it gives the bitmap the size FillBitmap scales
  // into.
  Layout(thumbWidth, thumbHeight);
  SetPicture(rgb, width, height);
  // Every control of the thumbnail forwards its events, so a press, move or drop anywhere on it
  // reaches this item.
  for (TControl* c : std::initializer_list<TControl*>{panel_, image_, frame_, leftMarker_, rightMarker_}) Bind(c);
  // Keys and the end of a drag come only from the panel, because the panel is what MouseDown
  // focuses and what BeginDrag starts.
  panel_->OnKeyDown = [this](TObject*, WORD& key, TShiftState shift) { strip_->ItemKeyDown(key, shift); };
  panel_->OnEndDrag = [this](TObject*, TObject*, int, int) { strip_->DragEnded(); };
}

// Deleting the panel also frees the image, the frame and the markers, which are its children.
ORImageItem::~ORImageItem() { delete panel_; }

void ORImageItem::Bind(TControl* c) {
  c->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { MouseDown(s, b, sh, x, y); };
  c->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { MouseUp(s, b, sh, x, y); };
  c->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { MouseMove(s, sh, x, y); };
  c->OnDragOver = [this](TObject* s, TObject* src, int x, int y, TDragState st, bool& accept) {
    DragOver(s, src, x, y, st, accept);
  };
  c->OnDragDrop = [this](TObject* s, TObject* src, int x, int y) { DragDrop(s, src, x, y); };
}

void ORImageItem::Layout(int thumbWidth, int thumbHeight) {
  // For a 120 × 90 thumbnail the panel is 132 × 94: left marker at 0–1, frame at 4–127 enclosing
  // the image at 6–125, right marker at 130–131.
  panel_->SetBounds(panel_->Left(), panel_->Top(), thumbWidth + 12, thumbHeight + 4);
  image_->SetBounds(6, 2, thumbWidth, thumbHeight);
  frame_->SetBounds(4, 0, thumbWidth + 4, thumbHeight + 4);
  leftMarker_->SetBounds(0, 0, 2, panel_->Height());
  rightMarker_->SetBounds(panel_->Width() - 2, 0, 2, panel_->Height());
  TBitmap* bitmap = image_->Picture()->Bitmap();
  // The bitmap is resized only when its size differs, so a layout at the same size keeps the drawn
  // picture. RotateThumbnail relies on this by assigning the turned bitmap before calling Layout.
  if (bitmap->Width() != thumbWidth || bitmap->Height() != thumbHeight) {
    bitmap->SetPixelFormat(pf24bit);
    bitmap->SetSize(thumbWidth, thumbHeight);
  }
}

void ORImageItem::SetPicture(const unsigned char* rgb, int width, int height) {
  FillBitmap(image_->Picture()->Bitmap(), rgb, width, height);
  image_->Invalidate();
}

void ORImageItem::SetSelected(bool selected) {
  // Returns early when nothing changes, so ChangeSelection's loops do not repaint every frame.
  if (selected_ == selected) return;
  selected_ = selected;
  frame_->Pen()->SetColor(selected ? kSelectedFrameColour : kFrameColour);
  frame_->Invalidate();
}

// Any value other than 1 or 2 hides both markers.
void ORImageItem::ShowDropMarker(int which) {
  leftMarker_->SetVisible(which == 1);
  rightMarker_->SetVisible(which == 2);
}

int ORImageItem::DropMarkerShown() const {
  return leftMarker_->Visible() ? 1 : rightMarker_->Visible() ? 2 : 0;
}

bool ORImageItem::OwnsControl(const TObject* control) const {
  return control && (control == panel_ || control == image_ || control == frame_ || control == leftMarker_ ||
                     control == rightMarker_);
}

void ORImageItem::RotateThumbnail() {
  TBitmap* bitmap = image_->Picture()->Bitmap();
  std::unique_ptr<TBitmap> turned(ryn::imagefiles::RotateBitmap(bitmap, 3));
  // The size is read before Assign, and Layout receives it swapped, so a 120 × 90 thumbnail
  // becomes 90 × 120.
  const int w = image_->Width(), h = image_->Height();
  bitmap->Assign(turned.get());
  Layout(h, w);
  image_->Invalidate();
}

void ORImageItem::MirrorThumbnail() {
  TBitmap* bitmap = image_->Picture()->Bitmap();
  // Mirroring keeps the size, so no new layout is needed.
  std::unique_ptr<TBitmap> mirrored(ryn::imagefiles::MirrorBitmap(bitmap));
  bitmap->Assign(mirrored.get());
  image_->Invalidate();
}

void ORImageItem::MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y) {
  // Focus on the panel lets the arrow keys reach ItemKeyDown after a click.
  if (panel_->CanFocus()) panel_->SetFocus();
  // A press on the margin around the picture counts as a press beside the
  // thumbnails.
  const bool onPicture = sender == image_ || sender == frame_;
  // Only the left button arms a drag. The press position is kept for MouseMove's distance test.
  if (button == mbLeft) {
    pressX_ = x;
    pressY_ = y;
    pressed_ = true;
  }
  // A press in the margin passes nullptr, which ChangeSelection treats as a click beside the
  // thumbnails and which clears the selection.
  strip_->ItemMouseDown(onPicture ? this : nullptr, button, shift);
}

void ORImageItem::MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int, int) {
  // Releasing the left button disarms a drag that has not started yet.
  if (button == mbLeft) pressed_ = false;
  const bool onPicture = sender == image_ || sender == frame_;
  strip_->ItemMouseUp(onPicture ? this : nullptr, button, shift);
}

void ORImageItem::MouseMove(TObject*, TShiftState, int x, int) {
  if (!pressed_ || !dragEnabled_) return;
  // Only sideways travel counts: the strip reorders along one line.
  const int dx = x - pressX_;
  // Compares squares so both directions count alike. For example, dx = −10 gives 100, which is not
  // below 100, so the drag starts.
  if (dx * dx < kDragDistance * kDragDistance) return;
  // Cleared first so that further moves during the drag do not start it again.
  pressed_ = false;
  strip_->DragStarted();
  // The drop reaches DragOver and DragDrop of whichever thumbnail is under the pointer, and the
  // panel's OnEndDrag then calls DragEnded.
  panel_->BeginDrag(true);
}

bool ORImageItem::OnRightHalf(TObject* sender, int x) const {
  // Converts a child's x into panel coordinates. For example, x 50 on the image at Left 6 gives
  // 56, which is below 66 on a 132-wide panel, so it lies on the left half.
  if (sender != panel_) x += static_cast<TControl*>(sender)->Left();
  return x >= panel_->Width() / 2.0;
}

void ORImageItem::DragOver(TObject* sender, TObject* source, int x, int, TDragState state, bool& accept) {
  // Only drags from drag-enabled thumbnails of this strip are accepted. On leave the markers are
  // left as they are, for AutoScrollStep or DragEnded to hide.
  accept = dragEnabled_ && strip_->OwnsDragSource(source);
  if (accept && state != dsDragLeave) strip_->ShowDropPosition(this, OnRightHalf(sender, x));
}

void ORImageItem::DragDrop(TObject* sender, TObject* source, int x, int) {
  if (!dragEnabled_ || !strip_->OwnsDragSource(source)) return;
  strip_->DropOn(this, OnRightHalf(sender, x));
}

// --- ORImageList -------------------------------------------------------------

ORImageList::ORImageList(ORStitchingProject* project, int size, bool selectionEnabled, bool dragEnabled,
                         TWinControl* parent, bool repeatFirst)
    : project_(project), selectionEnabled_(selectionEnabled), dragEnabled_(dragEnabled), parent_(parent) {
  // Build comes first so that strip_ exists as the parent of every thumbnail.
  Build(parent);
  try {
    // Every thumbnail gets the same size, fitted to the project's picture size.
    FitThumbnail(size, project_->GetWidth(), project_->GetHeight(), thumbWidth_, thumbHeight_);
    const int count = project_->GetImageCount();
    const int w = project_->GetWidth(), h = project_->GetHeight();
    std::unique_ptr<unsigned char[]> first;
    for (int i = 0; i < count; ++i) {
      // Each picture buffer is freed at the end of its pass, except the first, which is kept for
      // repeatFirst.
      std::unique_ptr<unsigned char[]> rgb(project_->GetImageRGB(i, nullptr));
      // Memory is reserved before the item is created, so push_back cannot fail while holding an
      // item that nothing owns.
      items_.reserve(items_.size() + 1);
      auto* item = new ORImageItem(this, strip_, project_->GetImageName(i), project_->GetImageId(i), rgb.get(), w, h,
                                   thumbWidth_, thumbHeight_);
      items_.push_back(item);
      item->SetDragEnabled(dragEnabled_);
      if (i == 0) first = std::move(rgb);
    }
    // The repeated thumbnail carries the first picture's name and id, so UpdateThumbnail refreshes
    // both.
    if (repeatFirst && count > 0) {
      items_.reserve(items_.size() + 1);
      auto* item = new ORImageItem(this, strip_, project_->GetImageName(0), project_->GetImageId(0), first.get(), w,
                                   h, thumbWidth_, thumbHeight_);
      items_.push_back(item);
      item->SetDragEnabled(dragEnabled_);
    }
    ArrangeItems();
  } catch (...) {
    // After TearDown the exception is rethrown, so the caller sees the failure with no panels of
    // this strip left on parent.
    TearDown();
    throw;
  }
}

void ORImageList::Build(TWinControl* parent) {
  outer_ = PlainPanel(parent);
  outer_->SetBounds(0, 0, parent->ClientWidth(), parent->ClientHeight());
  outer_->SetAlign(alClient);

  // The view is brought to the front over the scroll bar, which UpdateScrollRange uses to cover or
  // uncover the bar.
  scrollBar_ = new TScrollBar(nullptr);
  scrollBar_->SetParent(outer_);
  scrollBar_->BringToFront();
  scrollBar_->SetOwnerDraw(true);
  scrollBar_->OnDrawPart = [](TObject*, TCanvas* canvas, const TRect& r, TScrollBarPart part, bool, bool, bool,
                              bool& defaultDraw) {
    // Owner drawing fills only the two track areas; the thumb and the arrows keep their default
    // drawing.
    if (part != sbpTrackLeftTop && part != sbpTrackRightBottom) return;
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(kScrollTrackColour);
    canvas->FillRect(r);
    defaultDraw = false;
  };
  scrollBar_->SetColor(kScrollBarColour);
  scrollBar_->SetKind(sbHorizontal);
  scrollBar_->SetHeight(kScrollBarHeight);
  scrollBar_->SetAlign(alBottom);
  scrollBar_->OnChange = [this](TObject*) { ScrollBarChange(); };

  view_ = static_cast<TKeyPanel*>(PlainPanel(outer_, true));
  view_->SetBounds(0, 0, outer_->Width(), outer_->Height());
  view_->BringToFront();
  view_->OnMouseDown = [this](TObject*, TMouseButton button, TShiftState shift, int, int) {
    // A left press on the view beside the strip clears the selection: nullptr is never in the
    // strip.
    if (button == mbLeft) ChangeSelection(nullptr, shift.Contains(ssShift), shift.Contains(ssCtrl), true, true);
  };

  strip_ = PlainPanel(view_);
  strip_->SetBounds(0, 0, 0, 0);
  // The strip shares this handler, so presses on its bare parts also clear the selection.
  strip_->OnMouseDown = view_->OnMouseDown;

  timer_ = new TTimer(nullptr);
  timer_->SetEnabled(false);
  // Ticks every 100 ms, and only while a drag runs, between DragStarted and DragEnded.
  timer_->SetInterval(100);
  timer_->OnTimer = [this](TObject*) { AutoScrollStep(); };

  outer_->OnResize = [this](TObject*) { UpdateScrollRange(); };
}

ORImageList::~ORImageList() { TearDown(); }

void ORImageList::TearDown() {
  // The timer stops first so that no AutoScrollStep runs during teardown. The items go before the
  // outer panel, while their parent strip still exists.
  timer_->SetEnabled(false);
  for (ORImageItem* item : items_) delete item;
  items_.clear();
  delete timer_;
  timer_ = nullptr;
  // The outer panel deletes the view, the strip and the scroll bar it holds.
  outer_->OnResize = nullptr;
  delete outer_;
  outer_ = nullptr;
}

void ORImageList::ArrangeItems() {
  // Three 132-wide panels go to 0, 130 and 260, and x ends at 392 after the final 2 is added back.
  // An empty strip becomes 0 × 0. The height is the last panel's, since all share one size.
  int x = 0, height = 0;
  for (ORImageItem* item : items_) {
    TPanel* panel = item->Panel();
    panel->SetBounds(x, 0, panel->Width(), panel->Height());
    // Neighbours share their 2-pixel edge, so the frames do not double up.
    x = panel->Left() + panel->Width() - 2;
    height = panel->Height();
  }
  if (!items_.empty()) x += 2;
  // The scroll range is recomputed only when the strip's size changes.
  if (strip_->Width() != x || strip_->Height() != height) {
    strip_->SetBounds(strip_->Left(), strip_->Top(), x, height);
    UpdateScrollRange();
  }
}

void ORImageList::UpdateScrollRange() {
  const int outerWidth = outer_->Width(), outerHeight = outer_->Height();
  const int stripWidth = strip_->Width();
  // A strip wider than the outer panel shrinks the view by the bar height, uncovering the bar
  // behind it. Otherwise the view fills the outer panel and covers the bar. The range is 0 to
  // stripWidth, with one view width as the page.
  if (outerWidth < stripWidth) {
    view_->SetBounds(0, 0, outerWidth, std::max(0, outerHeight - kScrollBarHeight));
    scrollBar_->SetPageSize(view_->Width());
    // The position is clamped first so that it lies inside the new range.
    int position = std::min(scrollBar_->Position(), stripWidth);
    scrollBar_->SetParams(position, 0, stripWidth);
  } else {
    view_->SetBounds(0, 0, outerWidth, outerHeight);
    strip_->SetLeft(0);
    scrollBar_->SetPosition(0);
  }
  // Centres the strip vertically; the top goes negative when the view is shorter than the strip.
  strip_->SetTop((view_->Height() - strip_->Height()) / 2);
}

void ORImageList::ScrollBarChange() {
  // Compares with the outer panel's width, the same test UpdateScrollRange uses to show the bar.
  if (strip_->Width() <= outer_->Width()) {
    strip_->SetLeft(0);
    return;
  }
  // For a 1000-wide strip and a 400 page the limit is 601. Positions past it are pulled back so
  // the bar and the strip agree.
  const int limit = scrollBar_->Max() - scrollBar_->PageSize() + 1;
  const int position = scrollBar_->Position();
  if (position < limit) {
    strip_->SetLeft(-position);
  } else {
    if (position != limit) scrollBar_->SetPosition(limit);
    strip_->SetLeft(-limit);
  }
}

void ORImageList::ScrollIntoView(ORImageItem* item) {
  if (!item) return;
  TPanel* panel = item->Panel();
  // Moves the strip only as far as needed. If the thumbnail is wider than the view, the right-edge
  // alignment wins. The bar then follows the strip.
  if (panel->Left() + strip_->Left() < 0) strip_->SetLeft(-panel->Left());
  const int right = panel->Left() + panel->Width();
  if (right + strip_->Left() > view_->Width()) strip_->SetLeft(view_->Width() - right);
  scrollBar_->SetPosition(-strip_->Left());
}

void ORImageList::SelectItem(int index) {
  if (items_.empty()) return;
  if (index < 0) {
    for (ORImageItem* item : items_) item->SetSelected(false);
    return;
  }
  // Indexes wrap: 5 on four items marks item 1. Other marks are left as they are.
  items_[index % Count()]->SetSelected(true);
}

ORImageItems ORImageList::GetSelectedItems() const {
  ORImageItems selected;
  for (ORImageItem* item : items_)
    if (item->IsSelected()) selected.push_back(item);
  return selected;
}

int ORImageList::IndexOfItem(const ORImageItem* item) const {
  const auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void ORImageList::ChangeSelection(ORImageItem* item, bool shift, bool ctrl, bool fromMouse, bool buttonDown) {
  const ORImageItems before = GetSelectedItems();
  const int at = IndexOfItem(item);
  // Without selection, or for an item outside the strip, exactly that item ends up selected, or
  // none at all.
  if (!selectionEnabled_ || at < 0) {
    for (ORImageItem* each : items_) each->SetSelected(each == item && at >= 0);
  } else {
    // Shift extends from the anchor only while the anchor is still in the strip. Otherwise from −1
    // and to −2 make the range empty.
    const bool ranged = shift && IndexOfItem(anchor_) >= 0;
    const int from = ranged ? std::min(at, IndexOfItem(anchor_)) : -1;
    const int to = ranged ? std::max(at, IndexOfItem(anchor_)) : -2;
    // Read before the loop changes it. A press on an unselected thumbnail clears the others at
    // once; a press on a selected one leaves that to the release.
    const bool wasSelected = item->IsSelected();
    for (int i = 0; i < Count(); ++i) {
      ORImageItem* each = items_[i];
      if (ranged && i >= from && i <= to) {
        each->SetSelected(true);
      } else if (i == at) {
        // A Ctrl+arrow moves current_ without marking anything. A Ctrl+click toggles only on
        // release, so one click toggles once.
        if (!fromMouse) {
          if (!ctrl) each->SetSelected(true);
        } else if (!ctrl) {
          each->SetSelected(true);
        } else if (!buttonDown) {
          each->SetSelected(!each->IsSelected());
        }
      } else if (!ctrl) {
        // A press on a selected thumbnail keeps the others for a drag; the
        // release without one narrows the selection to it.
        if (!fromMouse || (buttonDown ? !wasSelected : wasSelected)) each->SetSelected(false);
      }
    }
    // The anchor moves on a plain or Ctrl mouse release and on a plain arrow key. Shift keeps it,
    // so successive Shift+clicks range from one point.
    if ((fromMouse && !buttonDown && !shift) || (!fromMouse && !shift && !ctrl)) anchor_ = item;
  }
  // current_ follows the item even when the marks do not change.
  current_ = at >= 0 ? item : nullptr;
  if (!OnSelectionChanged) return;
  const ORImageItems after = GetSelectedItems();
  // Before and after are both in strip order, so the callback fires only when the set of marks
  // really changes.
  if (after != before) OnSelectionChanged(SelectionChangedUser, after);
}

void ORImageList::ItemMouseDown(ORImageItem* item, TMouseButton button, TShiftState shift) {
  if (button == mbLeft) ChangeSelection(item, shift.Contains(ssShift), shift.Contains(ssCtrl), true, true);
}

void ORImageList::ItemMouseUp(ORImageItem* item, TMouseButton button, TShiftState shift) {
  if (button == mbLeft) ChangeSelection(item, shift.Contains(ssShift), shift.Contains(ssCtrl), true, false);
}

void ORImageList::ItemKeyDown(WORD key, TShiftState shift) {
  if ((key == VK_LEFT || key == VK_RIGHT) && !items_.empty()) {
    // With no current thumbnail the step starts from index 0, so Left selects the first thumbnail
    // and Right the second.
    const int from = std::max(IndexOfItem(current_), 0);
    // Clamped to the ends; at an end, items_[to] is current_, so nothing changes.
    const int to = std::clamp(from + (key == VK_LEFT ? -1 : 1), 0, Count() - 1);
    if (items_[to] != current_) ChangeSelection(items_[to], shift.Contains(ssShift), shift.Contains(ssCtrl), false, false);
  }
  // Runs for every key, not only the arrows.
  ScrollIntoView(current_);
}

bool ORImageList::OwnsDragSource(const TObject* control) const {
  for (ORImageItem* item : items_)
    if (item->IsDragEnabled() && item->OwnsControl(control)) return true;
  return false;
}

void ORImageList::ShowDropPosition(ORImageItem* item, bool rightHalf) {
  const int b = IndexOfItem(item);
  // For example, the right half of item 2 shows item 2's right marker and item 3's left marker.
  // The left half of item 0 gives −1, so only item 0's left marker shows.
  const int leftOfGap = rightHalf ? b : b - 1;
  for (int i = 0; i < Count(); ++i) items_[i]->ShowDropMarker(i == leftOfGap ? 2 : i == leftOfGap + 1 ? 1 : 0);
}

void ORImageList::HideDropMarkers() {
  for (ORImageItem* item : items_) item->ShowDropMarker(0);
}

void ORImageList::DropOn(ORImageItem* item, bool rightHalf) {
  const int b = IndexOfItem(item);
  if (b < 0) return;
  // The selected thumbnails move into the gap in their strip order. For A B C D with B and D
  // selected, a drop on C's left half gives gap 2 and the order A B D C.
  const int gap = rightHalf ? b + 1 : b;
  ORImageItems before, selected, after;
  for (int i = 0; i < Count(); ++i) {
    ORImageItem* each = items_[i];
    if (each->IsSelected())
      selected.push_back(each);
    else
      (i < gap ? before : after).push_back(each);
  }
  items_ = before;
  items_.insert(items_.end(), selected.begin(), selected.end());
  items_.insert(items_.end(), after.begin(), after.end());
  ApplyOrderToProject();
  ArrangeItems();
}

void ORImageList::DragStarted() { timer_->SetEnabled(true); }

void ORImageList::DragEnded() {
  // The markers are hidden whether the drag ended in a drop or not.
  timer_->SetEnabled(false);
  HideDropMarkers();
}

void ORImageList::AutoScrollStep() {
  const int x = Mouse->CursorPos().X;
  const int x0 = view_->ClientOrigin().X;
  const int viewWidth = view_->Width();
  // The pointer's screen distance past the view's left (negative) or right edge is the step per
  // tick. For example, 30 pixels past the right edge scrolls 30 pixels every 100 ms.
  const int d = x < x0 ? x - x0 : x > x0 + viewWidth ? x - x0 - viewWidth : 0;
  const int stripEnd = strip_->ClientOrigin().X + strip_->Width() - 1;
  // The markers are hidden where no drop can land: outside the view or past the strip's last
  // pixel.
  if (d != 0 || x > stripEnd) HideDropMarkers();
  if (d == 0) return;
  // ScrollBarChange then moves the strip and pulls the position back to its limit.
  scrollBar_->SetPosition(std::clamp(scrollBar_->Position() + d, scrollBar_->Min(), scrollBar_->Max()));
  ScrollBarChange();
}

void ORImageList::ApplyOrderToProject() {
  std::vector<int> ids;
  ids.reserve(items_.size());
  // Ids in strip order, so the project takes the strip's order.
  for (ORImageItem* item : items_) ids.push_back(item->GetImageId());
  project_->ReorderImages(ids);
}

void ORImageList::AddImages(TStringList* files) {
  // The loader appends to the project, and thumbnails are made for the project indexes from
  // Count() upward.
  if (!LoadImages || !files) return;
  LoadImages(project_, files);
  const int width = project_->GetSourceWidth(), height = project_->GetSourceHeight();
  for (int i = Count(); i < project_->GetImageCount(); ++i) {
    const unsigned char* original = project_->GetImageOriginalRGB(i);
    int w = 0, h = 0;
    // Source-sized originals get the project's current rotation and flips so that they match the
    // existing thumbnails. A missing original leaves w and h at 0 and the thumbnail blank.
    std::unique_ptr<unsigned char[]> turned(
        original ? ryn::imagefiles::RotateFlipRGB(original, width, height, project_->GetRotation(),
                                                  project_->GetFlipHorizontal(), project_->GetFlipVertical(), &w, &h,
                                                  nullptr)
                 : nullptr);
    auto* item = new ORImageItem(this, strip_, project_->GetImageName(i), project_->GetImageId(i), turned.get(), w,
                                 h, thumbWidth_, thumbHeight_);
    item->SetDragEnabled(dragEnabled_);
    items_.push_back(item);
  }
  ArrangeItems();
}

void ORImageList::RemoveItems(const ORImageItems& items) {
  for (ORImageItem* item : items) {
    const auto it = std::find(items_.begin(), items_.end(), item);
    // Items not in the strip are skipped.
    if (it == items_.end()) continue;
    items_.erase(it);
    // The anchor and the current thumbnail are borrowed from the strip and
    // must not outlive their thumbnail.
    if (anchor_ == item) anchor_ = nullptr;
    if (current_ == item) current_ = nullptr;
    project_->RemoveImage(item->GetImageId());
    delete item;
  }
  // Reports an empty selection after every call, even if nothing was selected.
  if (OnSelectionChanged) OnSelectionChanged(SelectionChangedUser, {});
  ArrangeItems();
}

void ORImageList::RotateQuarterTurn() {
  // Swapped so that thumbnails added later by AddImages take the turned size.
  std::swap(thumbWidth_, thumbHeight_);
  for (ORImageItem* item : items_) item->RotateThumbnail();
  project_->RotateQuarterTurn();
  ArrangeItems();
}

void ORImageList::FlipHorizontal() {
  // Mirroring keeps each size, so no new layout follows.
  for (ORImageItem* item : items_) item->MirrorThumbnail();
  project_->ToggleFlipHorizontal();
}

void ORImageList::SortByName(bool ascending) {
  TStringList names;
  // Sorting ignores case. Descending order reads the sorted list from its end.
  names.SetCaseSensitive(false);
  for (ORImageItem* item : items_) names.AddObject(item->GetName(), item);
  names.Sort();
  items_.clear();
  for (int i = 0; i < names.Count(); ++i)
    items_.push_back(static_cast<ORImageItem*>(names.Objects(ascending ? i : names.Count() - 1 - i)));
  // Marks are cleared after sorting, but the anchor and current thumbnail are kept.
  for (ORImageItem* item : items_) item->SetSelected(false);
  ApplyOrderToProject();
  ArrangeItems();
}

void ORImageList::UpdateThumbnail(int imageId, const unsigned char* rgb, int width, int height) {
  for (ORImageItem* item : items_)
    if (item->GetImageId() == imageId) item->SetPicture(rgb, width, height);
}

void ORImageList::RepaintThumbnails() {
  // Repaint draws at once, unlike the Invalidate calls that only queue a paint.
  for (ORImageItem* item : items_) item->Image()->Repaint();
}

void ORImageList::SetDragEnabled(bool enabled) {
  if (enabled == dragEnabled_) return;
  dragEnabled_ = enabled;
  for (ORImageItem* item : items_) item->SetDragEnabled(enabled);
}

}  // namespace ryn::stitcher
