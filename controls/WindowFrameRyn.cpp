/*
 * Builds the frame shared by both window frames and runs its edge dragging and maximizing. The
 * constructor creates the header, three edge panels, the caption panel and label, twelve edge
 * pictures and three hidden header buttons, and it routes every picture's mouse events into
 * PanelMouseDown, PanelMouseMove and PanelMouseUp in frame coordinates. A press stores the point
 * and the monitors' work areas. FollowEdge then draws a desktop box limited by KeptEdges, and
 * DropEdge gives that box to the owner form. Maximize remembers the bounds and fills the work
 * area, Restore gives them back, and WorkAreasChanged fills the area again. Loaded must run after
 * the pictures are streamed in.
 */
#include "controls/WindowFrameRyn.h"

#include <algorithm>

#include "controls/FrameGeometry.h"
#include "vcl/MonitorAreas.h"

namespace {

constexpr TColor kFrameColour = 9269842;    // red 82, green 114, blue 141
constexpr TColor kCaptionColour = 14540253;  // light grey 221

// The cast assumes Sender is a control; every handler that calls this is wired only to the TImage
// pictures built in the constructor.
TControl* Pressed(TObject* Sender) { return static_cast<TControl*>(Sender); }

// Listed in monitor index order, so comparing two results with == notices a monitor that came or
// went and any work area that changed size or place.
std::vector<TRect> MonitorWorkAreas() {
  std::vector<TRect> areas;
  for (int i = 0; i < Screen->MonitorCount(); ++i) areas.push_back(Screen->MonitorWorkAreaRect(i));
  return areas;
}

}  // namespace

// Indexed in picture order. Each edge's centre picture (1, 4, 7, 10) is alClient and stretches,
// while its two ends sit against the edge's ends at their own size.
const TAlign TWindowFrameRyn::ImagesAlign[12] = {alLeft, alClient, alRight, alTop,  alClient, alBottom,
                                                 alRight, alClient, alLeft, alBottom, alClient, alTop};
const bool TWindowFrameRyn::ImagesAutosize[12] = {true, false, true, true, false, true,
                                                  true, false, true, true, false, true};

// ownerForm_ is null when the owner is not a form; every method that moves, sizes or closes the
// window then does nothing.
TWindowFrameRyn::TWindowFrameRyn(TComponent* AOwner) : TPanel(AOwner), ownerForm_(dynamic_cast<TForm*>(AOwner)) {
  SetAlign(alClient);
  SetBevelOuter(bvNone);
  SetColor(kFrameColour);

  panelHeader_ = new TPanel(this);
  panelHeader_->SetParent(this);
  panelHeader_->SetAlign(alTop);
  panelHeader_->SetHeight(35);
  panelHeader_->SetBevelOuter(bvNone);
  panelHeader_->SetParentColor(true);
  // Set before panelHeaderInner_ and labelCaption_ exist, which is why PanelHeaderResize checks
  // both for null.
  panelHeader_->OnResize = [this](TObject* s) { PanelHeaderResize(s); };

  // The bottom panel takes a height and the sides take a width. The sizes passed below last only
  // until Loaded or SetImageRyn sizes each edge from its pictures.
  auto edge = [this](TAlign align, int size) {
    auto* p = new TPanel(this);
    p->SetParent(this);
    p->SetAlign(align);
    if (align == alBottom)
      p->SetHeight(size);
    else
      p->SetWidth(size);
    p->SetBevelOuter(bvNone);
    p->SetParentColor(true);
    return p;
  };
  panelBottom_ = edge(alBottom, 15);
  panelLeft_ = edge(alLeft, 10);
  panelRight_ = edge(alRight, 10);

  // Owned by the frame but placed in the header with no Align, so only LayoutCaption positions it.
  panelHeaderInner_ = new TPanel(this);
  panelHeaderInner_->SetParent(panelHeader_);
  panelHeaderInner_->SetBevelOuter(bvNone);
  panelHeaderInner_->SetParentColor(true);
  panelHeaderInner_->SetTransparent(true);
  panelHeaderInner_->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    PanelHeaderInnerMouseDown(s, b, sh, x, y);
  };
  panelHeaderInner_->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { PanelHeaderInnerMouseMove(s, sh, x, y); };

  labelCaption_ = new TLabel(this);
  labelCaption_->SetParent(panelHeaderInner_);
  labelCaption_->SetCaption("Kelvora Window Caption");
  labelCaption_->SetAutoSize(true);
  labelCaption_->SetLayout(tlCenter);
  labelCaption_->SetTransparent(true);
  labelCaption_->SetParentColor(true);
  labelCaption_->Font()->SetColor(kCaptionColour);
  labelCaption_->Font()->SetSize(12);
  labelCaption_->Font()->SetStyle(0);
  labelCaption_->Font()->SetName("Arial");
  // The label shares the caption panel's handlers, so a drag that starts on the title text reaches
  // the same code, with the label as Sender.
  labelCaption_->OnMouseDown = panelHeaderInner_->OnMouseDown;
  labelCaption_->OnMouseMove = panelHeaderInner_->OnMouseMove;

  // i / 3 picks the edge (0 header, 1 right, 2 bottom, 3 left), matching EdgePanelOf. Stretch is
  // the opposite of AutoSize, so only the centre pictures stretch.
  for (int i = 0; i < 12; ++i) {
    auto* image = new TImage(this);
    image->SetParent(EdgePanelOf(i));
    image->SetAlign(ImagesAlign[i]);
    image->SetAutoSize(ImagesAutosize[i]);
    image->SetStretch(!ImagesAutosize[i]);
    switch (i / 3) {
      case 0:
        image->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { ImageNMouseDown(s, b, sh, x, y); };
        image->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { ImageNMouseUp(s, b, sh, x, y); };
        image->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { ImageNMouseMove(s, sh, x, y); };
        break;
      case 1:
        image->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { ImageEMouseDown(s, b, sh, x, y); };
        image->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { ImageEMouseUp(s, b, sh, x, y); };
        image->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { ImageEMouseMove(s, sh, x, y); };
        break;
      case 2:
        image->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { ImageSMouseDown(s, b, sh, x, y); };
        image->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { ImageSMouseUp(s, b, sh, x, y); };
        image->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { ImageSMouseMove(s, sh, x, y); };
        break;
      default:
        image->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { ImageWMouseDown(s, b, sh, x, y); };
        image->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { ImageWMouseUp(s, b, sh, x, y); };
        image->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { ImageWMouseMove(s, sh, x, y); };
        break;
    }
    images_[i] = image;
  }

  // The order matches CloseButton 0, MinimizeButton 1 and MaximizeButton 2.
  const TNotifyEvent clicks[3] = {[this](TObject* s) { OnClickClose(s); }, [this](TObject* s) { OnClickMinimize(s); },
                                  [this](TObject* s) { OnClickMaximize(s); }};
  for (int i = 0; i < 3; ++i) {
    auto* button = new TImageButtonRyn(this);
    button->OnClick = clicks[i];
    button->SetParent(panelHeaderInner_);
    button->SetAutoSize(true);
    button->BringToFront();
    // Buttons start hidden; they are shown later by Loaded or by SetButtonRyn with a bitmap.
    button->Hide();
    buttons_[i] = button;
  }
  // The watch is keyed by this and its lambda captures this, so the destructor must remove it
  // before the frame goes away.
  Screen->AddWorkAreaWatch(this, [this](TObject*) { WorkAreasChanged(); });
}

TWindowFrameRyn::~TWindowFrameRyn() { Screen->RemoveWorkAreaWatch(this); }

void TWindowFrameRyn::CheckIndex(int index, int count, const char* what) {
  // Example: HeaderButton(3) throws "Header button index out of range (3)".
  if (index < 0 || index >= count) throw EListError(String(what) + " index out of range (" + std::to_string(index) + ")");
}

TPanel* TWindowFrameRyn::EdgePanelOf(int index) const {
  switch (index / 3) {
    case 0: return panelHeader_;
    case 1: return panelRight_;
    case 2: return panelBottom_;
    default: return panelLeft_;
  }
}

TImage* TWindowFrameRyn::FrameImage(int index) const {
  CheckIndex(index, 12, "Frame image");
  return images_[index];
}

TImageButtonRyn* TWindowFrameRyn::HeaderButton(int index) const {
  CheckIndex(index, 3, "Header button");
  return buttons_[index];
}

// Example: a right-edge picture 12 pixels wide makes panelRight_ 12 wide, and a bottom picture 20
// high makes panelBottom_ 20 high. The picture must not be null.
void TWindowFrameRyn::SizeEdgeFrom(int index, const TBitmap* picture) {
  // Header and bottom edge take a picture's height, the sides its width.
  TPanel* edge = EdgePanelOf(index);
  if (edge == panelHeader_ || edge == panelBottom_)
    edge->SetHeight(picture->Height());
  else
    edge->SetWidth(picture->Width());
}

void TWindowFrameRyn::Loaded() {
  TPanel::Loaded();
  // For each edge, the first non-empty picture of its three sizes it, and break leaves only the
  // inner loop. If picture 0 is empty and picture 1 is 35 high, the header becomes 35 high and
  // picture 2 is not consulted.
  for (int first = 0; first < 12; first += 3) {
    for (int i = first; i < first + 3; ++i) {
      const TGraphic* g = images_[i]->Picture()->Graphic();
      if (g && !g->Empty()) {
        // The cast assumes every streamed frame picture is a bitmap.
        SizeEdgeFrom(i, static_cast<const TBitmap*>(g));
        break;
      }
    }
  }
  // Clears the frame panel's own text; the title shown is labelCaption_'s.
  SetCaption("");
  for (TImageButtonRyn* button : buttons_) {
    button->SetStateImage(button->GetStateImage());
    button->Show();
    button->BringToFront();
  }
  LayoutCaption();
  AnchorButtons();
  // The form's caption is copied only here, so a later SetCaptionRyn leaves the form's caption as
  // it was.
  if (ownerForm_) ownerForm_->SetCaption(GetCaptionRyn());
}

void TWindowFrameRyn::PanelHeaderResize(TObject*) {
  // The header resizes while the frame is still being built.
  if (panelHeaderInner_ && labelCaption_) LayoutCaption();
}

TBitmap* TWindowFrameRyn::GetImageRyn(int index) {
  CheckIndex(index, 12, "Frame image");
  // Returns the image's own bitmap, not a copy, so changes a caller makes show directly in the
  // frame.
  return images_[index]->Picture()->Bitmap();
}

void TWindowFrameRyn::SetImageRyn(int index, TBitmap* value) {
  CheckIndex(index, 12, "Frame image");
  images_[index]->Picture()->Assign(value);
  if (value) SizeEdgeFrom(index, value);
}

TBitmap* TWindowFrameRyn::GetButtonRyn(int index) {
  CheckIndex(index, 3, "Header button");
  return buttons_[index]->GetStateImage();
}

void TWindowFrameRyn::SetButtonRyn(int index, TBitmap* value) {
  CheckIndex(index, 3, "Header button");
  TImageButtonRyn* button = buttons_[index];
  if (value) {
    button->SetStateImage(value);
    button->Show();
  } else {
    // Hidden before its strip is emptied, so the button is never shown with no strip.
    button->Hide();
    button->SetStateImage(nullptr);
  }
}

void TWindowFrameRyn::AnchorButtons() {
  // Right anchoring keeps each button at a fixed distance from the header's right end as the
  // window is resized.
  for (TImageButtonRyn* button : buttons_) button->SetAnchors(akTop | akRight);
}

int TWindowFrameRyn::GetButtonPosXRyn(int index) {
  CheckIndex(index, 3, "Header button");
  // Reading a position anchors all three buttons as a side effect; setting one does not.
  AnchorButtons();
  return buttons_[index]->Left();
}

void TWindowFrameRyn::SetButtonPosXRyn(int index, int value) {
  CheckIndex(index, 3, "Header button");
  buttons_[index]->SetLeft(value);
}

int TWindowFrameRyn::GetButtonPosYRyn(int index) {
  CheckIndex(index, 3, "Header button");
  AnchorButtons();
  return buttons_[index]->Top();
}

void TWindowFrameRyn::SetButtonPosYRyn(int index, int value) {
  CheckIndex(index, 3, "Header button");
  buttons_[index]->SetTop(value);
}

// --- edges: each picture hands on the point in frame coordinates -------------

void TWindowFrameRyn::ImageNMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  TControl* c = Pressed(Sender);
  // Adds the picture's place in its edge panel and that panel's place in the frame. Example: a
  // picture at Left 5 in a header at Left 0, pressed at X 3, gives frame X 8.
  PanelMouseDown(c, Button, Shift, X + c->Left() + panelHeader_->Left(), Y + c->Top() + panelHeader_->Top());
}
void TWindowFrameRyn::ImageNMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  TControl* c = Pressed(Sender);
  PanelMouseUp(c, Button, Shift, X + c->Left() + panelHeader_->Left(), Y + c->Top() + panelHeader_->Top());
}
void TWindowFrameRyn::ImageNMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) {
  TControl* c = Pressed(Sender);
  PanelMouseMove(c, Shift, X + c->Left() + panelHeader_->Left(), Y + c->Top() + panelHeader_->Top());
}
void TWindowFrameRyn::ImageEMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  TControl* c = Pressed(Sender);
  PanelMouseDown(c, Button, Shift, X + c->Left() + panelRight_->Left(), Y + c->Top() + panelRight_->Top());
}
void TWindowFrameRyn::ImageEMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  TControl* c = Pressed(Sender);
  PanelMouseUp(c, Button, Shift, X + c->Left() + panelRight_->Left(), Y + c->Top() + panelRight_->Top());
}
void TWindowFrameRyn::ImageEMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) {
  TControl* c = Pressed(Sender);
  PanelMouseMove(c, Shift, X + c->Left() + panelRight_->Left(), Y + c->Top() + panelRight_->Top());
}
void TWindowFrameRyn::ImageSMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  TControl* c = Pressed(Sender);
  PanelMouseDown(c, Button, Shift, X + c->Left() + panelBottom_->Left(), Y + c->Top() + panelBottom_->Top());
}
void TWindowFrameRyn::ImageSMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  TControl* c = Pressed(Sender);
  PanelMouseUp(c, Button, Shift, X + c->Left() + panelBottom_->Left(), Y + c->Top() + panelBottom_->Top());
}
void TWindowFrameRyn::ImageSMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) {
  TControl* c = Pressed(Sender);
  PanelMouseMove(c, Shift, X + c->Left() + panelBottom_->Left(), Y + c->Top() + panelBottom_->Top());
}
void TWindowFrameRyn::ImageWMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  TControl* c = Pressed(Sender);
  PanelMouseDown(c, Button, Shift, X + c->Left() + panelLeft_->Left(), Y + c->Top() + panelLeft_->Top());
}
void TWindowFrameRyn::ImageWMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  TControl* c = Pressed(Sender);
  PanelMouseUp(c, Button, Shift, X + c->Left() + panelLeft_->Left(), Y + c->Top() + panelLeft_->Top());
}
void TWindowFrameRyn::ImageWMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) {
  TControl* c = Pressed(Sender);
  PanelMouseMove(c, Shift, X + c->Left() + panelLeft_->Left(), Y + c->Top() + panelLeft_->Top());
}

void TWindowFrameRyn::setCursor(TControl* control, int X, int Y) {
  if (EdgesLocked()) return;
  // The cursor chosen here is read back by FollowEdge and DropEdge: it names the edges a drag
  // moves, and crDefault means none.
  control->SetCursor(frameryn::SizingCursor(Width(), Height(), X, Y, resizingFromLeft_, resizingFromTop_));
}

// The button is not checked, so a press with any mouse button starts a drag.
void TWindowFrameRyn::PanelMouseDown(TControl*, TMouseButton, TShiftState, int X, int Y) {
  if (EdgesLocked()) return;
  pressX_ = X;
  pressY_ = Y;
  pressed_ = true;
  NoteMonitorsAtPress();
}

void TWindowFrameRyn::NoteMonitorsAtPress() { monitorsAtPress_ = MonitorWorkAreas(); }

TRect TWindowFrameRyn::KeptOnMonitorsOfNow(const TRect& bounds) const {
  // With no monitors reported, the bounds are kept as they are rather than asking for a work area.
  if (MonitorWorkAreas() == monitorsAtPress_ || Screen->MonitorCount() == 0) return bounds;
  return monitorareas::WhollyOn(bounds, Screen->WorkAreaRectFor(bounds));
}

void TWindowFrameRyn::FollowEdge(TControl* control, int X, int Y) {
  if (!pressed_) {
    setCursor(control, X, Y);
    return;
  }
  if (!ownerForm_) return;
  // The window keeps its place while the box follows the mouse, so the
  // distance from the press is the mouse's own.
  const int l = ownerForm_->Left();
  const int t = ownerForm_->Top();
  // Right and bottom are inclusive. Example: a 300x200 form at (100,50) gives (100,50,399,249).
  const TRect start(l, t, l + Width() - 1, t + Height() - 1);
  TRect next;
  // X - pressX_ is the mouse's travel since the press; a false result means this cursor moves no
  // edge.
  if (!frameryn::MovedEdges(start, control->Cursor(), resizingFromLeft_, resizingFromTop_, X - pressX_, Y - pressY_, next))
    return;
  next = KeptEdges(start, next);
  // Inclusive sizes, so Left 100 to Right 199 is 100 wide. A box below the least size is dropped,
  // and the previous box stays drawn.
  if (next.Bottom - next.Top + 1 < minHeight_ || next.Right - next.Left + 1 < minWidth_) return;
  frameryn::DrawVirtualBox(box_, next);
  // Stored after drawing, so the next call passes the box that is on screen now.
  box_ = next;
}

frameryn::ReachableParts TWindowFrameRyn::ReachableParts() const {
  frameryn::ReachableParts parts;
  // Starts at Width, so with no visible button both boxesWidth and captionRight come out 0.
  int boxesLeft = Width();
  for (const TImageButtonRyn* button : buttons_)
    if (button->Visible()) boxesLeft = std::min(boxesLeft, button->Left() + panelHeaderInner_->Left() + panelHeader_->Left());
  parts.captionLeft = frameryn::kSizingBand;
  parts.captionRight = Width() - boxesLeft;
  parts.captionHeight = panelHeader_->Height();
  parts.boxesWidth = Width() - boxesLeft;
  // The grip is never smaller than the sizing band, even with a thin bottom edge.
  parts.gripSize = std::max(panelBottom_->Height(), frameryn::kSizingBand);
  return parts;
}

TRect TWindowFrameRyn::KeptEdges(const TRect& start, const TRect& moved) const {
  return frameryn::EdgesOnMonitors(start, moved, MonitorWorkAreas(), ReachableParts(), minWidth_, minHeight_);
}

TPoint TWindowFrameRyn::KeptCaptionPlace(int left, int top) const {
  return frameryn::CaptionKeptOnScreen(Bounds(left, top, Width(), Height()), MonitorWorkAreas(),
                                       frameryn::kKeptOnScreen, ReachableParts());
}

bool TWindowFrameRyn::MaximizedByWindowManager() const {
  return ownerForm_ && ownerForm_->WindowState() == wsMaximized;
}

void TWindowFrameRyn::DropEdge(TControl* control) {
  // Cleared first, so a release also ends a press that never drew a box or whose cursor moved no
  // edge.
  pressed_ = false;
  if (control->Cursor() == crDefault) return;
  if (box_.Left != frameryn::kNoBox) {
    const TRect box = box_;
    // Passing a kNoBox rectangle as the new box leaves nothing drawn, then box_ is marked empty.
    frameryn::DrawVirtualBox(box_, TRect(frameryn::kNoBox, 0, 0, 0));
    box_.Left = frameryn::kNoBox;
    if (ownerForm_) {
      // Converts the inclusive box to exclusive: (100,50,399,249) becomes (100,50,400,250), which
      // is 300x200.
      const TRect r = KeptOnMonitorsOfNow(TRect(box.Left, box.Top, box.Right + 1, box.Bottom + 1));
      ownerForm_->SetTop(r.Top);
      ownerForm_->SetLeft(r.Left);
      ownerForm_->SetWidth(r.Width());
      ownerForm_->SetHeight(r.Height());
    }
  }
}

// --- maximize, restore, minimize and the header buttons ----------------------

void TWindowFrameRyn::Maximize() {
  if (windowState_ == wsMaximized || !ownerForm_ || MaximizedByWindowManager()) return;
  windowState_ = wsMaximized;
  // Clamped to the least size so that Restore never brings back a window smaller than it.
  rememberedWidth_ = std::max(Width(), minWidth_);
  rememberedHeight_ = std::max(Height(), minHeight_);
  rememberedLeft_ = ownerForm_->Left();
  rememberedTop_ = ownerForm_->Top();
  ownerForm_->SetBoundsRect(
      frameryn::MaximizedBounds(Screen->WorkAreaRectOf(ownerForm_), minWidth_, minHeight_));
}

void TWindowFrameRyn::Restore() {
  if (!ownerForm_) return;
  // The window manager gives back the bounds it took the window from.
  if (MaximizedByWindowManager()) ownerForm_->SetWindowState(wsNormal);
  if (windowState_ != wsMaximized) return;
  windowState_ = wsNormal;
  rememberedWidth_ = std::max(rememberedWidth_, minWidth_);
  rememberedHeight_ = std::max(rememberedHeight_, minHeight_);
  TRect remembered = Bounds(rememberedLeft_, rememberedTop_, rememberedWidth_, rememberedHeight_);
  // A window dragged onto another monitor while maximized is restored
  // there, where it stood on the first one.
  if (Screen->MonitorCount() > 1) {
    // Monitor indices of the remembered bounds and of where the maximized window stands now.
    const int from = Screen->MonitorIndexFor(remembered), to = Screen->MonitorIndexFor(ownerForm_->BoundsRect());
    if (from != to)
      remembered = monitorareas::MovedOntoWorkArea(remembered, Screen->MonitorWorkAreaRect(from),
                                                   Screen->MonitorWorkAreaRect(to));
  }
  // Bounds remembered from a larger screen, or from before the screen
  // changed, would give a window larger than the screen it comes back on.
  ownerForm_->SetBoundsRect(
      frameryn::RestoredBounds(remembered, Screen->WorkAreaRectFor(remembered), minWidth_, minHeight_));
}

void TWindowFrameRyn::WorkAreasChanged() {
  // Acts only on the frame's own maximize of a visible, non-minimized owner, and leaves a window
  // manager's maximize to the window manager.
  if (windowState_ != wsMaximized || !ownerForm_ || !ownerForm_->Visible() || MaximizedByWindowManager() ||
      ownerForm_->WindowState() == wsMinimized)
    return;
  const TRect filled = frameryn::MaximizedBounds(Screen->WorkAreaRectOf(ownerForm_), minWidth_, minHeight_);
  // Sets the bounds only when they differ from the owner's current ones.
  if (filled != ownerForm_->BoundsRect()) ownerForm_->SetBoundsRect(filled);
}

void TWindowFrameRyn::Minimize() {
  // MinimizeAppRyn chooses the whole application over the owner form.
  if (minimizeApp_)
    Application->Minimize();
  else if (ownerForm_)
    ownerForm_->SetWindowState(wsMinimized);
}

void TWindowFrameRyn::OnClickClose(TObject*) {
  if (ownerForm_) ownerForm_->Close();
}

void TWindowFrameRyn::OnClickMinimize(TObject*) { Minimize(); }

void TWindowFrameRyn::OnClickMaximize(TObject*) {
  // A window manager's maximize also counts as maximized, so the button then calls Restore, which
  // hands the window back to the window manager.
  if (windowState_ == wsMaximized || MaximizedByWindowManager())
    Restore();
  else
    Maximize();
}
