/*
 * Implements the up-down arrows as a windowed control that keeps its position inside Min and Max,
 * whichever of the two is larger. With an associate, SetPosition writes the number into the edit
 * and Position reads back what is typed there, so the edit's text and position_ can differ until
 * the next step. Step runs OnChanging, moves the position by Increment, then wraps or clamps it,
 * and runs OnClick. Mouse presses and arrow keys both go through Step. A free notification clears
 * the associate when that edit is deleted.
 */
#include "vcl/ComCtrls.h"

#include <QPainter>
#include <QPolygon>

#include "vcl/internal/QtControls.h"

TUpDown::TUpDown(TComponent* AOwner) : TWinControl(AOwner) {
  SetTabStop(false);
  SetBounds(0, 0, 17, 21);
}

TUpDown::~TUpDown() = default;

// Setting a bound clamps the stored position into the new range again and rewrites the associate's
// text.
void TUpDown::SetMin(int value) {
  min_ = value;
  SetPosition(position_);
}

void TUpDown::SetMax(int value) {
  max_ = value;
  SetPosition(position_);
}

int TUpDown::Position() const {
  // The number in the associated edit counts, as typed.
  if (associate_) {
    String digits;
    for (char ch : associate_->Text())
      if (ch != ',' && ch != ' ') digits += ch;
    // Separators are stripped before parsing: "1,234" reads as 1234, and text that does not parse
    // falls back to position_. The clamp accepts the bounds in either order, so Min 10 with Max 0
    // still gives the range 0..10.
    const int typed = StrToIntDef(digits, position_);
    return std::clamp(typed, std::min(min_, max_), std::max(min_, max_));
  }
  return position_;
}

void TUpDown::SetPosition(int value) {
  position_ = std::clamp(value, std::min(min_, max_), std::max(min_, max_));
  ShowPosition();
}

void TUpDown::ShowPosition() {
  if (associate_) associate_->SetText(IntToStr(position_));
}

void TUpDown::SetOrientation(TUDOrientation value) {
  orientation_ = value;
  Invalidate();
}

void TUpDown::SetAssociate(TWinControl* value) {
  if (value == associate_) return;
  if (associate_) RemoveFreeNotification(associate_);
  associate_ = value;
  if (!value) return;
  FreeNotification(value);
  // The arrows take the right end of the edit.
  if (value->Parent() && Parent() != value->Parent()) SetParent(value->Parent());
  // The edit gives up the arrows' width and the arrows take its right end at the edit's height. An
  // edit at left 10 and width 100 with 17-wide arrows ends up 83 wide, and the arrows sit at left
  // 93.
  value->SetWidth(value->Width() - Width());
  SetBounds(value->Left() + value->Width(), value->Top(), Width(), value->Height());
  ShowPosition();
}

void TUpDown::Notification(TComponent* AComponent, TOperation Operation) {
  TWinControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == associate_) associate_ = nullptr;
}

void TUpDown::Step(TUDBtnType button) {
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  if (allow) {
    int p = Position();
    const int lo = std::min(min_, max_);
    const int hi = std::max(min_, max_);
    // A press on btNext moves toward Max. With Min 100 and Max 0 the comparison is false, so dir
    // is -1 and the position decreases.
    const int dir = (button == btNext) == (max_ >= min_) ? 1 : -1;
    p += dir * increment_;
    if (p > hi) p = wrap_ ? lo : hi;
    if (p < lo) p = wrap_ ? hi : lo;
    SetPosition(p);
  }
  // OnClick runs even when OnChanging refused the step.
  if (OnClick) OnClick(this, button);
}

void TUpDown::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TWinControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  // The upper half, or the right half when horizontal, is btNext. At height 21, Y from 0 to 9
  // steps up.
  const bool next = orientation_ == udVertical ? Y < Height() / 2 : X >= Width() / 2;
  Step(next ? btNext : btPrev);
}

void TUpDown::KeyDown(WORD& Key, TShiftState Shift) {
  TWinControl::KeyDown(Key, Shift);
  if (Key == VK_UP || Key == VK_RIGHT) Step(btNext);
  if (Key == VK_DOWN || Key == VK_LEFT) Step(btPrev);
}

void TUpDown::PaintWidget(TPaintTarget& target) {
  QPainter& p = target.painter;
  const int w = Width();
  const int h = Height();
  p.fillRect(0, 0, w, h, ColorToQColor(Color()));
  p.setPen(ColorToQColor(clBtnShadow));
  p.setBrush(Qt::NoBrush);
  const bool vertical = orientation_ == udVertical;
  // Rectangle a is the btNext half and matches the hit test in MouseDown. An odd size gives the
  // extra pixel to the lower half or the right half.
  const QRect a = vertical ? QRect(0, 0, w, h / 2) : QRect(w / 2, 0, w - w / 2, h);
  const QRect b = vertical ? QRect(0, h / 2, w, h - h / 2) : QRect(0, 0, w / 2, h);
  p.drawRect(a.adjusted(0, 0, -1, -1));
  p.drawRect(b.adjusted(0, 0, -1, -1));
  p.setBrush(ColorToQColor(Enabled() ? clBtnText : clGrayText));
  p.setPen(Qt::NoPen);
  auto arrow = [&](const QRect& r, int dx, int dy) {
    const QPoint c = r.center();
    QPolygon tri;
    if (dy != 0)
      tri << QPoint(c.x() - 3, c.y() + dy * -1) << QPoint(c.x() + 3, c.y() + dy * -1) << QPoint(c.x(), c.y() + dy * 2);
    else
      tri << QPoint(c.x() - dx, c.y() - 3) << QPoint(c.x() - dx, c.y() + 3) << QPoint(c.x() + dx * 2, c.y());
    p.drawPolygon(tri);
  };
  if (vertical) {
    arrow(a, 0, -1);
    arrow(b, 0, 1);
  } else {
    arrow(a, 1, 0);
    arrow(b, -1, 0);
  }
}
