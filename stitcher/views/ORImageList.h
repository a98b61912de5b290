// The horizontal strip of thumbnails that shows the pictures of a one-row
// project in stitching order. Every change of order, turn, mirror or the set
// of pictures goes through the strip, which passes it on to the project, so
// that the two never disagree.
#pragma once

#include <functional>
#include <vector>

#include "controls/KeyPanel.h"
#include "vcl/Bars.h"
#include "vcl/Classes.h"
#include "vcl/ExtCtrls.h"

namespace ryn::stitcher {

class ORStitchingProject;
class ORImageList;

// One thumbnail: the picture, a frame that marks the selection, and two thin
// markers at its edges that show where a drag would drop.
class ORImageItem {
 public:
  ORImageItem(ORImageList* strip, TWinControl* parent, const String& name, int imageId, const unsigned char* rgb,
              int width, int height, int thumbWidth, int thumbHeight);
  ~ORImageItem();
  ORImageItem(const ORImageItem&) = delete;
  ORImageItem& operator=(const ORImageItem&) = delete;

  int GetImageId() const { return imageId_; }
  const String& GetName() const { return name_; }
  bool IsSelected() const { return selected_; }
  void SetSelected(bool selected);
  bool IsDragEnabled() const { return dragEnabled_; }
  void SetDragEnabled(bool enabled) { dragEnabled_ = enabled; }

  // 0 hides both markers, 1 shows the left one, 2 the right one.
  void ShowDropMarker(int which);
  int DropMarkerShown() const;
  // Whether control is one this thumbnail is made of.
  bool OwnsControl(const TObject* control) const;
  // The picture (w × h, packed RGB) scaled into the thumbnail.
  void SetPicture(const unsigned char* rgb, int width, int height);
  // A quarter turn counter-clockwise; the thumbnail takes the turned size.
  void RotateThumbnail();
  void MirrorThumbnail();

  TKeyPanel* Panel() const { return panel_; }
  TImage* Image() const { return image_; }
  TShape* Frame() const { return frame_; }

 private:
  void Layout(int thumbWidth, int thumbHeight);
  void Bind(TControl* control);
  void MouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void MouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void MouseMove(TObject* sender, TShiftState shift, int x, int y);
  void DragOver(TObject* sender, TObject* source, int x, int y, TDragState state, bool& accept);
  void DragDrop(TObject* sender, TObject* source, int x, int y);
  // Whether the pointer, at x of sender, lies on the right half of the panel.
  bool OnRightHalf(TObject* sender, int x) const;

  ORImageList* strip_;
  String name_;
  TImage* image_ = nullptr;
  TShape* frame_ = nullptr;
  TKeyPanel* panel_ = nullptr;
  TPanel* leftMarker_ = nullptr;
  TPanel* rightMarker_ = nullptr;
  bool selected_ = false;
  bool pressed_ = false;
  int pressX_ = 0;
  int pressY_ = 0;
  bool dragEnabled_ = false;
  int imageId_ = 0;
};

using ORImageItems = std::vector<ORImageItem*>;
// The user value is pointer-sized: the windows pass themselves through it.
using SelectionChangedCallback = void (*)(void* user, const ORImageItems& selected);

class ORImageList {
 public:
  // Loads files into project and reports success; the windows pass the
  // loading window here (the strip cannot reach the windows itself).
  using ImageLoader = std::function<bool(ORStitchingProject* project, TStringList* files)>;

  // One thumbnail per picture, in project order, fitted into a size × size
  // square; repeatFirst adds the first picture again at the end (for the
  // closing overlap of a full turn). The project must hold a picture.
  ORImageList(ORStitchingProject* project, int size, bool selectionEnabled, bool dragEnabled, TWinControl* parent,
              bool repeatFirst);
  ~ORImageList();
  ORImageList(const ORImageList&) = delete;
  ORImageList& operator=(const ORImageList&) = delete;

  int Count() const { return static_cast<int>(items_.size()); }
  ORImageItem* Item(int index) const { return items_[index]; }
  // A negative index clears every mark; otherwise marks the thumbnail at
  // index modulo the count. No callback; nothing at all on an empty strip.
  void SelectItem(int index);
  // The selected thumbnails in strip order; the strip keeps owning them.
  ORImageItems GetSelectedItems() const;
  int IndexOfItem(const ORImageItem* item) const;

  void AddImages(TStringList* files);
  void RemoveItems(const ORImageItems& items);
  void RotateQuarterTurn();
  void FlipHorizontal();
  void SortByName(bool ascending);
  void UpdateThumbnail(int imageId, const unsigned char* rgb, int width, int height);
  void RepaintThumbnails();
  void SetDragEnabled(bool enabled);
  bool IsDragEnabled() const { return dragEnabled_; }

  void ChangeSelection(ORImageItem* item, bool shift, bool ctrl, bool fromMouse, bool buttonDown);
  void ScrollIntoView(ORImageItem* item);
  ORImageItem* Anchor() const { return anchor_; }
  ORImageItem* Current() const { return current_; }
  int ThumbWidth() const { return thumbWidth_; }
  int ThumbHeight() const { return thumbHeight_; }

  TPanel* OuterPanel() const { return outer_; }
  TKeyPanel* ViewPanel() const { return view_; }
  TPanel* StripPanel() const { return strip_; }
  TScrollBar* ScrollBar() const { return scrollBar_; }
  TTimer* AutoScrollTimer() const { return timer_; }

  SelectionChangedCallback OnSelectionChanged = nullptr;
  void* SelectionChangedUser = nullptr;
  ImageLoader LoadImages;

  // The strip's side of its thumbnails' events.
  bool OwnsDragSource(const TObject* control) const;
  void ShowDropPosition(ORImageItem* item, bool rightHalf);
  void DropOn(ORImageItem* item, bool rightHalf);
  void DragStarted();
  void DragEnded();
  void ItemMouseDown(ORImageItem* item, TMouseButton button, TShiftState shift);
  void ItemMouseUp(ORImageItem* item, TMouseButton button, TShiftState shift);
  void ItemKeyDown(WORD key, TShiftState shift);
  // One step of the scrolling while a drag is held beyond the view's edges.
  void AutoScrollStep();

 private:
  void Build(TWinControl* parent);
  // Deletes what Build made and the items: the destructor's work, and the
  // constructor's when a thumbnail is refused its memory, since the panels
  // it left on the parent call back into the strip.
  void TearDown();
  void ArrangeItems();
  void UpdateScrollRange();
  void ScrollBarChange();
  void ApplyOrderToProject();
  void HideDropMarkers();

  ORStitchingProject* project_;
  ORImageItems items_;
  bool selectionEnabled_;
  bool dragEnabled_;
  TWinControl* parent_;
  TPanel* outer_ = nullptr;
  TKeyPanel* view_ = nullptr;
  TPanel* strip_ = nullptr;
  TScrollBar* scrollBar_ = nullptr;
  TTimer* timer_ = nullptr;
  ORImageItem* anchor_ = nullptr;
  ORImageItem* current_ = nullptr;
  int thumbWidth_ = 0;
  int thumbHeight_ = 0;
};

// The thumbnail size for a picture of width × height within size × size.
void FitThumbnail(int size, int width, int height, int& thumbWidth, int& thumbHeight);

}  // namespace ryn::stitcher
