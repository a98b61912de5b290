// What the two window frames have in common: a panel over the whole client
// area of its owner form that draws the window's frame (caption bar with the
// title and its own close, minimize and maximize buttons, twelve pictures
// around the edges), resizes the form by its edges with a box on the desktop,
// and maximizes it to the desktop work area.
//
// The frames differ in how the caption sits in the header and what a caption
// drag does, and in when the edges may be dragged; TFormRyn and TFormRyn2
// supply those parts and stay separate controls.
#pragma once

#include "controls/FrameGeometry.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "controls/ImageButtonRyn.h"
#include "vcl/StdCtrls.h"

class TWindowFrameRyn : public TPanel {
 public:
  // Frame picture order, clockwise from the top-left corner: 0-2 header left,
  // centre, right; 3-5 right edge top, centre, bottom; 6-8 bottom edge right,
  // centre, left; 9-11 left edge bottom, centre, top. How each lies in its edge
  // panel, and whether it takes its picture's size (otherwise it stretches it):
  static const TAlign ImagesAlign[12];
  static const bool ImagesAutosize[12];
  // Header buttons.
  static constexpr int CloseButton = 0;
  static constexpr int MinimizeButton = 1;
  static constexpr int MaximizeButton = 2;

  // Sizes the edge panels from the pictures, shows the header buttons that
  // have a strip, lays the caption out again, anchors the buttons to the right
  // and gives the owner form the caption text.
  void Loaded() override;

  // The caption label's text; the owner form's caption is copied from it once, in Loaded.
  String GetCaptionRyn() const { return labelCaption_->Caption(); }
  void SetCaptionRyn(const String& value) { labelCaption_->SetCaption(value); }
  TFont* GetFontRyn() { return labelCaption_->Font(); }
  void SetFontRyn(TFont* value) { labelCaption_->Font()->Assign(value); }
  bool ResizeableRyn() const { return resizeable_; }
  void SetResizeableRyn(bool value) { resizeable_ = value; }
  // The least size of the owner under the frame's own resizing and maximizing.
  int MinWidthRyn() const { return minWidth_; }
  void SetMinWidthRyn(int value) { minWidth_ = value; }
  int MinHeightRyn() const { return minHeight_; }
  void SetMinHeightRyn(int value) { minHeight_ = value; }
  // The minimize button minimizes the whole application instead of the owner.
  bool MinimizeAppRyn() const { return minimizeApp_; }
  void SetMinimizeAppRyn(bool value) { minimizeApp_ = value; }

  // Frame picture 0-11: the image's own bitmap, which callers may change in
  // place. Setting copies the bitmap and, unless it is null, sizes the edge
  // panel from it at once.
  TBitmap* GetImageRyn(int index);
  void SetImageRyn(int index, TBitmap* value);
  // Header button 0-2: its strip. Setting a bitmap gives the button that strip
  // and shows it; null hides the button and empties its strip.
  TBitmap* GetButtonRyn(int index);
  void SetButtonRyn(int index, TBitmap* value);
  // Where a header button lies in the caption panel. Reading anchors all three
  // buttons to the caption panel's top and right first.
  int GetButtonPosXRyn(int index);
  void SetButtonPosXRyn(int index, int value);
  int GetButtonPosYRyn(int index);
  void SetButtonPosYRyn(int index, int value);

  // The published picture properties, by name.
  TBitmap* ImageNorthLeftRyn() { return GetImageRyn(0); }
  void SetImageNorthLeftRyn(TBitmap* b) { SetImageRyn(0, b); }
  TBitmap* ImageNorthCenterRyn() { return GetImageRyn(1); }
  void SetImageNorthCenterRyn(TBitmap* b) { SetImageRyn(1, b); }
  TBitmap* ImageNorthRightRyn() { return GetImageRyn(2); }
  void SetImageNorthRightRyn(TBitmap* b) { SetImageRyn(2, b); }
  TBitmap* ImageEastUpRyn() { return GetImageRyn(3); }
  void SetImageEastUpRyn(TBitmap* b) { SetImageRyn(3, b); }
  TBitmap* ImageEastCenterRyn() { return GetImageRyn(4); }
  void SetImageEastCenterRyn(TBitmap* b) { SetImageRyn(4, b); }
  TBitmap* ImageEastDownRyn() { return GetImageRyn(5); }
  void SetImageEastDownRyn(TBitmap* b) { SetImageRyn(5, b); }
  TBitmap* ImageSouthRightRyn() { return GetImageRyn(6); }
  void SetImageSouthRightRyn(TBitmap* b) { SetImageRyn(6, b); }
  TBitmap* ImageSouthCenterRyn() { return GetImageRyn(7); }
  void SetImageSouthCenterRyn(TBitmap* b) { SetImageRyn(7, b); }
  TBitmap* ImageSouthLeftRyn() { return GetImageRyn(8); }
  void SetImageSouthLeftRyn(TBitmap* b) { SetImageRyn(8, b); }
  TBitmap* ImageWestDownRyn() { return GetImageRyn(9); }
  void SetImageWestDownRyn(TBitmap* b) { SetImageRyn(9, b); }
  TBitmap* ImageWestCenterRyn() { return GetImageRyn(10); }
  void SetImageWestCenterRyn(TBitmap* b) { SetImageRyn(10, b); }
  TBitmap* ImageWestUpRyn() { return GetImageRyn(11); }
  void SetImageWestUpRyn(TBitmap* b) { SetImageRyn(11, b); }
  TBitmap* CloseButtonRyn() { return GetButtonRyn(0); }
  void SetCloseButtonRyn(TBitmap* b) { SetButtonRyn(0, b); }
  int CloseButtonLeftRyn() { return GetButtonPosXRyn(0); }
  void SetCloseButtonLeftRyn(int v) { SetButtonPosXRyn(0, v); }
  int CloseButtonTopRyn() { return GetButtonPosYRyn(0); }
  void SetCloseButtonTopRyn(int v) { SetButtonPosYRyn(0, v); }
  TBitmap* MinimizeButtonRyn() { return GetButtonRyn(1); }
  void SetMinimizeButtonRyn(TBitmap* b) { SetButtonRyn(1, b); }
  int MinimizeButtonLeftRyn() { return GetButtonPosXRyn(1); }
  void SetMinimizeButtonLeftRyn(int v) { SetButtonPosXRyn(1, v); }
  int MinimizeButtonTopRyn() { return GetButtonPosYRyn(1); }
  void SetMinimizeButtonTopRyn(int v) { SetButtonPosYRyn(1, v); }
  TBitmap* MaximizeButtonRyn() { return GetButtonRyn(2); }
  void SetMaximizeButtonRyn(TBitmap* b) { SetButtonRyn(2, b); }
  int MaximizeButtonLeftRyn() { return GetButtonPosXRyn(2); }
  void SetMaximizeButtonLeftRyn(int v) { SetButtonPosXRyn(2, v); }
  int MaximizeButtonTopRyn() { return GetButtonPosYRyn(2); }
  void SetMaximizeButtonTopRyn(int v) { SetButtonPosYRyn(2, v); }

  // Gives the owner the work area of the monitor that holds it (at least
  // the least size) and remembers its bounds; nothing when the frame has
  // maximized it already, or a window manager has. The owner stays a
  // normal window that covers the work area, and covers it again when the
  // work area changes (a panel comes or goes, the monitor is resized).
  void Maximize();
  // Gives the owner back the remembered bounds, on the monitor it stands on
  // now and fitted into its work area; nothing unless maximized. A window
  // that a window manager maximized or made fill the screen is handed back
  // to the window manager, which restores it.
  void Restore();
  // The owner form, or the application with MinimizeAppRyn.
  void Minimize();
  // wsNormal, or wsMaximized between Maximize and Restore (the frame's
  // own; a window manager's maximize shows in the owner's WindowState).
  TWindowState WindowStateRyn() const { return windowState_; }
  // The box on the desktop, Left -1 when there is none. While an edge is
  // dragged: screen coordinates, right and bottom inclusive.
  TRect ResizeBox() const { return box_; }

  // The frame's parts, for the windows that read them and for tests.
  TPanel* PanelHeader() const { return panelHeader_; }
  TPanel* PanelHeaderInner() const { return panelHeaderInner_; }
  TLabel* LabelCaption() const { return labelCaption_; }
  TPanel* PanelLeft() const { return panelLeft_; }
  TPanel* PanelRight() const { return panelRight_; }
  TPanel* PanelBottom() const { return panelBottom_; }
  TImage* FrameImage(int index) const;
  TImageButtonRyn* HeaderButton(int index) const;
  TImageButtonRyn* ButtonClose() const { return buttons_[0]; }
  TImageButtonRyn* ButtonMinimize() const { return buttons_[1]; }
  TImageButtonRyn* ButtonMaximize() const { return buttons_[2]; }

  // Event handlers of the parts.
  void PanelHeaderResize(TObject* Sender);
  // The caption panel and label: each frame moves its window its own way.
  virtual void PanelHeaderInnerMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) = 0;
  virtual void PanelHeaderInnerMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) = 0;
  void ImageNMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ImageNMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ImageNMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void ImageEMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ImageEMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ImageEMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void ImageSMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ImageSMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ImageSMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void ImageWMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ImageWMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
  void ImageWMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
  void OnClickClose(TObject* Sender);
  void OnClickMinimize(TObject* Sender);
  void OnClickMaximize(TObject* Sender);

  // Edge dragging in frame coordinates; control is the pressed picture, whose
  // cursor names the edges that move. A press is stored unless the edges are
  // locked; moves and releases are each frame's own.
  void PanelMouseDown(TControl* control, TMouseButton Button, TShiftState Shift, int X, int Y);
  virtual void PanelMouseMove(TControl* control, TShiftState Shift, int X, int Y) = 0;
  virtual void PanelMouseUp(TControl* control, TMouseButton Button, TShiftState Shift, int X, int Y) = 0;

 protected:
  // Builds the panel and its parts; the frame lays out its caption after.
  explicit TWindowFrameRyn(TComponent* AOwner);
  ~TWindowFrameRyn() override;

  // Places the caption panel and label in the header for the current
  // margins. The header may resize while the base is still being built,
  // before a frame can lay anything out, hence the empty default.
  virtual void LayoutCaption() {}
  // While true a press on an edge is ignored and no sizing cursor shows:
  // not resizable, or maximized by a window manager, which keeps the
  // window filling the screen.
  virtual bool EdgesLocked() const { return !resizeable_ || MaximizedByWindowManager(); }

  // The box an edge drag gives for the moved edges (right and bottom
  // inclusive). The frame sizes its window itself, so no window manager
  // keeps it on the desktop: dragged past the desktop's edge it would grow
  // without end, and every picture buffer of what it shows with it.
  TRect KeptEdges(const TRect& start, const TRect& moved) const;
  // Where the window goes when its caption is dragged so that its top-left
  // corner comes to (left, top): there, or the nearest place where the user
  // can still take its caption, as a window manager keeps a window it moves.
  TPoint KeptCaptionPlace(int left, int top) const;
  // Where the user takes and works the frame: the caption past the sizing
  // band and the boxes, the boxes, the size grip.
  frameryn::ReachableParts ReachableParts() const;
  // A window manager maximized the owner or made it fill the screen (its
  // own means, not the frame's): it keeps the window filling the screen, and
  // a caption drag leaves it where it is.
  bool MaximizedByWindowManager() const;
  // Notes the monitors' work areas as a drag starts.
  void NoteMonitorsAtPress();
  // Where a window dragged to bounds (right and bottom exclusive) comes to
  // lie: there, unless the monitors changed since the drag started (one
  // went, or a panel came); then, like every window on a monitor that
  // changed, wholly on the monitor that shows most of it or lies nearest.
  TRect KeptOnMonitorsOfNow(const TRect& bounds) const;
  // Shows the sizing cursor of (X, Y) on control, unless the edges are locked.
  void setCursor(TControl* control, int X, int Y);
  // A move on an edge: without a press, the sizing cursor; while pressed, the
  // box of the dragged edges follows the mouse.
  void FollowEdge(TControl* control, int X, int Y);
  // A release on an edge: ends the press and gives the owner the box, if any.
  void DropEdge(TControl* control);

  int pressX_ = 0;
  int pressY_ = 0;
  bool pressed_ = false;
  TRect box_{-1, 0, 0, 0};
  bool resizingFromTop_ = false;
  bool resizingFromLeft_ = false;
  TWindowState windowState_ = wsNormal;
  int rememberedWidth_ = 0;
  int rememberedHeight_ = 0;
  int rememberedLeft_ = 0;
  int rememberedTop_ = 0;
  int minWidth_ = 100;
  int minHeight_ = 100;
  TPanel* panelHeader_ = nullptr;
  TPanel* panelLeft_ = nullptr;
  TPanel* panelRight_ = nullptr;
  TPanel* panelBottom_ = nullptr;
  TPanel* panelHeaderInner_ = nullptr;
  TLabel* labelCaption_ = nullptr;
  TForm* ownerForm_ = nullptr;
  TImage* images_[12] = {};
  TImageButtonRyn* buttons_[3] = {};
  bool resizeable_ = true;
  bool minimizeApp_ = false;
  std::vector<TRect> monitorsAtPress_;

 private:
  // After the monitors or their work areas changed: a window the frame
  // maximized covers the work area it stands on again.
  void WorkAreasChanged();
  TPanel* EdgePanelOf(int index) const;
  void SizeEdgeFrom(int index, const TBitmap* picture);
  void AnchorButtons();
  static void CheckIndex(int index, int count, const char* what);
};
