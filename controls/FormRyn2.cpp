#include "FormRyn2.h"

#include <algorithm>

#include "FrameGeometry.h"

namespace {

constexpr TColor kFrameColour = 9269842;    // red 82, green 114, blue 141
constexpr TColor kCaptionColour = 14540253;  // light grey 221

}  // namespace

const TAlign TFormRyn2::ImagesAlign[12] = {alLeft, alClient, alRight, alTop,  alClient, alBottom,
                                          alRight, alClient, alLeft, alBottom, alClient, alTop};
const bool TFormRyn2::ImagesAutosize[12] = {true, false, true, true, false, true, true, false, true, true, false, true};

TFormRyn2::TFormRyn2(TComponent* AOwner) : TPanel(AOwner), ownerForm_(dynamic_cast<TForm*>(AOwner)) {
  SetAlign(alClient);
  SetBevelOuter(bvNone);
  SetColor(kFrameColour);

  panelHeader_ = new TPanel(this);
  panelHeader_->SetParent(this);
  panelHeader_->SetAlign(alTop);
  panelHeader_->SetHeight(35);
  panelHeader_->SetBevelOuter(bvNone);
  panelHeader_->SetParentColor(true);
  panelHeader_->OnResize = [this](TObject* s) { PanelHeaderResize(s); };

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

  panelHeaderInner_ = new TPanel(this);
  panelHeaderInner_->SetParent(panelHeader_);
  panelHeaderInner_->SetBevelOuter(bvNone);
  panelHeaderInner_->SetParentColor(true);
  panelHeaderInner_->SetTransparent(true);
  panelHeaderInner_->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    PanelHeaderInnerMouseDown(s, b, sh, x, y);
  };
  panelHeaderInner_->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { PanelHeaderInnerMouseMove(s, sh, x, y); };
  panelHeaderInner_->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    PanelHeaderInnerMouseUp(s, b, sh, x, y);
  };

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
  labelCaption_->OnMouseDown = panelHeaderInner_->OnMouseDown;
  labelCaption_->OnMouseMove = panelHeaderInner_->OnMouseMove;
  labelCaption_->OnMouseUp = panelHeaderInner_->OnMouseUp;
  labelCaption_->SetLeft(0);
  labelCaption_->SetTop(0);

  SetCaptionMarginRyn(4);
  SetCaptionTopMarginRyn(4);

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

  const TNotifyEvent clicks[3] = {[this](TObject* s) { OnClickClose(s); }, [this](TObject* s) { OnClickMinimize(s); },
                                  [this](TObject* s) { OnClickMaximize(s); }};
  for (int i = 0; i < 3; ++i) {
    auto* button = new TImageButtonRyn(this);
    button->OnClick = clicks[i];
    button->SetParent(panelHeaderInner_);
    button->SetAutoSize(true);
    button->BringToFront();
    button->Hide();
    buttons_[i] = button;
  }
}

void TFormRyn2::CheckIndex(int index, int count, const char* what) {
  if (index < 0 || index >= count) throw EListError(String(what) + " index out of range (" + std::to_string(index) + ")");
}

TPanel* TFormRyn2::EdgePanelOf(int index) const {
  switch (index / 3) {
    case 0: return panelHeader_;
    case 1: return panelRight_;
    case 2: return panelBottom_;
    default: return panelLeft_;
  }
}

TImage* TFormRyn2::FrameImage(int index) const {
  CheckIndex(index, 12, "Frame image");
  return images_[index];
}

TImageButtonRyn* TFormRyn2::HeaderButton(int index) const {
  CheckIndex(index, 3, "Header button");
  return buttons_[index];
}

void TFormRyn2::SizeEdgeFrom(int index, const TBitmap* picture) {
  // Header and bottom edge take a picture's height, the sides its width.
  TPanel* edge = EdgePanelOf(index);
  if (edge == panelHeader_ || edge == panelBottom_)
    edge->SetHeight(picture->Height());
  else
    edge->SetWidth(picture->Width());
}

void TFormRyn2::Loaded() {
  TPanel::Loaded();
  for (int first = 0; first < 12; first += 3) {
    for (int i = first; i < first + 3; ++i) {
      const TGraphic* g = images_[i]->Picture()->Graphic();
      if (g && !g->Empty()) {
        SizeEdgeFrom(i, static_cast<const TBitmap*>(g));
        break;
      }
    }
  }
  SetCaption("");
  for (TImageButtonRyn* button : buttons_) {
    button->SetStateImage(button->GetStateImage());
    button->Show();
    button->BringToFront();
  }
  SetCaptionMarginRyn(captionMargin_);
  SetCaptionTopMarginRyn(captionTopMargin_);
  AnchorButtons();
  if (ownerForm_) ownerForm_->SetCaption(GetCaptionRyn());
}

void TFormRyn2::SetCaptionMarginRyn(int m) {
  captionMargin_ = m;
  labelCaption_->SetLeft(m);
  panelHeaderInner_->SetLeft(0);
  panelHeaderInner_->SetWidth(Width());
}

void TFormRyn2::SetCaptionTopMarginRyn(int t) {
  captionTopMargin_ = t;
  labelCaption_->SetTop(t);
  panelHeaderInner_->SetTop(0);
  panelHeaderInner_->SetHeight(panelHeader_->Height());
}

void TFormRyn2::PanelHeaderResize(TObject*) {
  // The header resizes while the frame is still being built.
  if (!panelHeaderInner_ || !labelCaption_) return;
  SetCaptionMarginRyn(captionMargin_);
  SetCaptionTopMarginRyn(captionTopMargin_);
}

TBitmap* TFormRyn2::GetImageRyn(int index) {
  CheckIndex(index, 12, "Frame image");
  return images_[index]->Picture()->Bitmap();
}

void TFormRyn2::SetImageRyn(int index, TBitmap* value) {
  CheckIndex(index, 12, "Frame image");
  images_[index]->Picture()->Assign(value);
  if (value) SizeEdgeFrom(index, value);
}

TBitmap* TFormRyn2::GetButtonRyn(int index) {
  CheckIndex(index, 3, "Header button");
  return buttons_[index]->GetStateImage();
}

void TFormRyn2::SetButtonRyn(int index, TBitmap* value) {
  CheckIndex(index, 3, "Header button");
  TImageButtonRyn* button = buttons_[index];
  if (value) {
    button->SetStateImage(value);
    button->Show();
  } else {
    button->Hide();
    button->SetStateImage(nullptr);
  }
}

void TFormRyn2::AnchorButtons() {
  for (TImageButtonRyn* button : buttons_) button->SetAnchors(akTop | akRight);
}

int TFormRyn2::GetButtonPosXRyn(int index) {
  CheckIndex(index, 3, "Header button");
  AnchorButtons();
  return buttons_[index]->Left();
}

void TFormRyn2::SetButtonPosXRyn(int index, int value) {
  CheckIndex(index, 3, "Header button");
  buttons_[index]->SetLeft(value);
}

int TFormRyn2::GetButtonPosYRyn(int index) {
  CheckIndex(index, 3, "Header button");
  AnchorButtons();
  return buttons_[index]->Top();
}

void TFormRyn2::SetButtonPosYRyn(int index, int value) {
  CheckIndex(index, 3, "Header button");
  buttons_[index]->SetTop(value);
}

// --- caption bar: a box follows the mouse, the window moves on release ------

// The caption panel's cursor tells whether the mouse is in the caption bar's
// outer band, which is the top edge of the window.
void TFormRyn2::PanelHeaderInnerMouseDown(TObject*, TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (panelHeaderInner_->Cursor() != crDefault) {
    PanelMouseDown(panelHeaderInner_, Button, Shift, X + panelHeaderInner_->Left(), Y + panelHeaderInner_->Top());
    return;
  }
  if (windowState_ == wsMaximized || !ownerForm_) return;
  pressed_ = true;
  pressX_ = X;
  pressY_ = Y;
  const TRect next(ownerForm_->Left(), ownerForm_->Top(), ownerForm_->Left() + Width(), ownerForm_->Top() + Height());
  // A box left over from a press that never saw its release goes first.
  frameryn::DrawVirtualBox(box_, next);
  box_ = next;
}

void TFormRyn2::PanelHeaderInnerMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) {
  if (panelHeaderInner_->Cursor() != crDefault) {
    PanelMouseMove(panelHeaderInner_, Shift, X + panelHeaderInner_->Left(), Y + panelHeaderInner_->Top());
    return;
  }
  if (!pressed_) {
    setCursor(static_cast<TControl*>(Sender), X, Y);
    return;
  }
  if (!ownerForm_) return;
  const int l = ownerForm_->Left() + X - pressX_;
  const int t = ownerForm_->Top() + Y - pressY_;
  const TRect next(l, t, l + Width(), t + Height());
  frameryn::DrawVirtualBox(box_, next);
  box_ = next;
}

void TFormRyn2::PanelHeaderInnerMouseUp(TObject*, TMouseButton Button, TShiftState Shift, int X, int Y) {
  if (panelHeaderInner_->Cursor() != crDefault) {
    PanelMouseUp(panelHeaderInner_, Button, Shift, X + panelHeaderInner_->Left(), Y + panelHeaderInner_->Top());
    return;
  }
  if (!pressed_) return;
  pressed_ = false;
  const TRect box = box_;
  frameryn::DrawVirtualBox(box_, TRect(frameryn::kNoBox, 0, 0, 0));
  box_.Left = frameryn::kNoBox;
  if (ownerForm_ && box.Left != frameryn::kNoBox) {
    ownerForm_->SetLeft(box.Left);
    ownerForm_->SetTop(box.Top);
  }
}

// --- edges: each picture hands on the point in frame coordinates -------------

namespace {
TControl* Pressed(TObject* Sender) { return static_cast<TControl*>(Sender); }
}  // namespace

void TFormRyn2::ImageNMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  TControl* c = Pressed(Sender);
  PanelMouseDown(c, Button, Shift, X + c->Left() + panelHeader_->Left(), Y + c->Top() + panelHeader_->Top());
}
void TFormRyn2::ImageNMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  TControl* c = Pressed(Sender);
  PanelMouseUp(c, Button, Shift, X + c->Left() + panelHeader_->Left(), Y + c->Top() + panelHeader_->Top());
}
void TFormRyn2::ImageNMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) {
  TControl* c = Pressed(Sender);
  PanelMouseMove(c, Shift, X + c->Left() + panelHeader_->Left(), Y + c->Top() + panelHeader_->Top());
}
void TFormRyn2::ImageEMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  TControl* c = Pressed(Sender);
  PanelMouseDown(c, Button, Shift, X + c->Left() + panelRight_->Left(), Y + c->Top() + panelRight_->Top());
}
void TFormRyn2::ImageEMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  TControl* c = Pressed(Sender);
  PanelMouseUp(c, Button, Shift, X + c->Left() + panelRight_->Left(), Y + c->Top() + panelRight_->Top());
}
void TFormRyn2::ImageEMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) {
  TControl* c = Pressed(Sender);
  PanelMouseMove(c, Shift, X + c->Left() + panelRight_->Left(), Y + c->Top() + panelRight_->Top());
}
void TFormRyn2::ImageSMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  TControl* c = Pressed(Sender);
  PanelMouseDown(c, Button, Shift, X + c->Left() + panelBottom_->Left(), Y + c->Top() + panelBottom_->Top());
}
void TFormRyn2::ImageSMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  TControl* c = Pressed(Sender);
  PanelMouseUp(c, Button, Shift, X + c->Left() + panelBottom_->Left(), Y + c->Top() + panelBottom_->Top());
}
void TFormRyn2::ImageSMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) {
  TControl* c = Pressed(Sender);
  PanelMouseMove(c, Shift, X + c->Left() + panelBottom_->Left(), Y + c->Top() + panelBottom_->Top());
}
void TFormRyn2::ImageWMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  TControl* c = Pressed(Sender);
  PanelMouseDown(c, Button, Shift, X + c->Left() + panelLeft_->Left(), Y + c->Top() + panelLeft_->Top());
}
void TFormRyn2::ImageWMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y) {
  TControl* c = Pressed(Sender);
  PanelMouseUp(c, Button, Shift, X + c->Left() + panelLeft_->Left(), Y + c->Top() + panelLeft_->Top());
}
void TFormRyn2::ImageWMouseMove(TObject* Sender, TShiftState Shift, int X, int Y) {
  TControl* c = Pressed(Sender);
  PanelMouseMove(c, Shift, X + c->Left() + panelLeft_->Left(), Y + c->Top() + panelLeft_->Top());
}

void TFormRyn2::setCursor(TControl* control, int X, int Y) {
  if (EdgesLocked()) return;
  control->SetCursor(frameryn::SizingCursor(Width(), Height(), X, Y, resizingFromLeft_, resizingFromTop_));
}

void TFormRyn2::PanelMouseDown(TControl*, TMouseButton, TShiftState, int X, int Y) {
  if (EdgesLocked()) return;
  pressX_ = X;
  pressY_ = Y;
  pressed_ = true;
}

void TFormRyn2::PanelMouseMove(TControl* control, TShiftState, int X, int Y) {
  if (EdgesLocked()) {
    control->SetCursor(crDefault);
    return;
  }
  if (!pressed_) {
    setCursor(control, X, Y);
    return;
  }
  // Any held button drags an edge here.
  if (!ownerForm_) return;
  // The window keeps its place while the box follows the mouse, so the
  // distance from the press is the mouse's own.
  const int l = ownerForm_->Left();
  const int t = ownerForm_->Top();
  const TRect start(l, t, l + Width() - 1, t + Height() - 1);
  TRect next;
  if (!frameryn::MovedEdges(start, control->Cursor(), resizingFromLeft_, resizingFromTop_, X - pressX_, Y - pressY_, next))
    return;
  if (next.Bottom - next.Top + 1 < minHeight_ || next.Right - next.Left + 1 < minWidth_) return;
  frameryn::DrawVirtualBox(box_, next);
  box_ = next;
}

void TFormRyn2::PanelMouseUp(TControl* control, TMouseButton, TShiftState, int, int) {
  pressed_ = false;
  if (EdgesLocked()) return;
  if (control->Cursor() == crDefault) return;
  if (box_.Left != frameryn::kNoBox) {
    const TRect box = box_;
    frameryn::DrawVirtualBox(box_, TRect(frameryn::kNoBox, 0, 0, 0));
    box_.Left = frameryn::kNoBox;
    if (ownerForm_) {
      ownerForm_->SetTop(box.Top);
      ownerForm_->SetLeft(box.Left);
      ownerForm_->SetWidth(box.Right - box.Left + 1);
      ownerForm_->SetHeight(box.Bottom - box.Top + 1);
    }
  }
}

// --- maximize, restore, minimize and the header buttons ----------------------

void TFormRyn2::Maximize() {
  if (windowState_ == wsMaximized || !ownerForm_) return;
  windowState_ = wsMaximized;
  rememberedWidth_ = std::max(Width(), minWidth_);
  rememberedHeight_ = std::max(Height(), minHeight_);
  rememberedLeft_ = ownerForm_->Left();
  rememberedTop_ = ownerForm_->Top();
  ownerForm_->SetBoundsRect(frameryn::MaximizedBounds(Screen->WorkAreaRect(), minWidth_, minHeight_));
}

void TFormRyn2::Restore() {
  if (windowState_ != wsMaximized || !ownerForm_) return;
  windowState_ = wsNormal;
  rememberedWidth_ = std::max(rememberedWidth_, minWidth_);
  rememberedHeight_ = std::max(rememberedHeight_, minHeight_);
  ownerForm_->SetBounds(rememberedLeft_, rememberedTop_, rememberedWidth_, rememberedHeight_);
}

void TFormRyn2::Minimize() {
  if (minimizeApp_)
    Application->Minimize();
  else if (ownerForm_)
    ownerForm_->SetWindowState(wsMinimized);
}

void TFormRyn2::OnClickClose(TObject*) {
  if (ownerForm_) ownerForm_->Close();
}

void TFormRyn2::OnClickMinimize(TObject*) { Minimize(); }

void TFormRyn2::OnClickMaximize(TObject*) {
  if (windowState_ == wsMaximized)
    Restore();
  else
    Maximize();
}
