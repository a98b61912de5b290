/*
 * Keeps numbered point marks and the left/right pairs of them in a single file-level list that is
 * current. A point is stored in store coordinates and converted from and to display coordinates.
 * The first pair built creates the list, and the destructor of the last pair in it deletes the
 * list. So a non-null current list always holds at least one pair, and AttachPairList keeps that
 * rule. Selection is exclusive within the current list. DetachPairList and AttachPairList let the
 * caller hold several lists while only one of them is current.
 */
#include "ControlPoints.h"

#include <algorithm>
#include <cmath>

namespace ryn::stitcher {

// Global colours read by every Draw, so a change shows in every point at its next redraw.
TColor ControlPointCrossColor = static_cast<TColor>(4233727);
TColor ControlPointLabelColor = static_cast<TColor>(4233727);
TColor ControlPointInactiveLabelColor = static_cast<TColor>(7248846);

namespace {

constexpr TColor kLabelGrey = static_cast<TColor>(6579300);

// The current list; null when it has no pairs.
PairList* current = nullptr;

}  // namespace

ControlPoint::ControlPoint(int displayWidth, int displayHeight, int storeWidth, int storeHeight)
    : displayWidth_(displayWidth), displayHeight_(displayHeight), storeWidth_(storeWidth), storeHeight_(storeHeight) {}

// Display 400 and store 800 turn x 150 into 300, then clamp it to 0..799. The long long product
// keeps large values from overflowing.
void ControlPoint::SetPosition(int x, int y, bool scaled) {
  if (scaled) {
    // A view that was never laid out has no size to scale from.
    x = displayWidth_ > 0 ? static_cast<int>(static_cast<long long>(x) * storeWidth_ / displayWidth_) : 0;
    y = displayHeight_ > 0 ? static_cast<int>(static_cast<long long>(y) * storeHeight_ / displayHeight_) : 0;
  }
  x_ = std::clamp(x, 0, std::max(0, storeWidth_ - 1));
  y_ = std::clamp(y, 0, std::max(0, storeHeight_ - 1));
}

// Rounds half up: x_ 301 with display 400 and store 800 gives 150.5 + 0.5, truncated to 151.
int ControlPoint::GetX(bool scaled) const {
  if (!scaled || storeWidth_ <= 0) return x_;
  return static_cast<int>(std::trunc(static_cast<double>(x_) * displayWidth_ / storeWidth_ + 0.5));
}

int ControlPoint::GetY(bool scaled) const {
  if (!scaled || storeHeight_ <= 0) return y_;
  return static_cast<int>(std::trunc(static_cast<double>(y_) * displayHeight_ / storeHeight_ + 0.5));
}

void ControlPoint::Draw(int offsetX, int offsetY, int limitX, int limitY, int number, TCanvas* canvas,
                        bool inactiveView, bool notSelected) {
  const int x = GetX(true) + offsetX;
  const int y = GetY(true) + offsetY;
  const TColor frame = inactiveView ? ControlPointInactiveLabelColor : ControlPointLabelColor;
  TColor fill, text;
  if (!inactiveView) {
    fill = notSelected ? clBlack : clWhite;
    text = notSelected ? clWhite : clBlack;
  } else {
    fill = notSelected ? kLabelGrey : clWhite;
    text = notSelected ? clWhite : kLabelGrey;
  }

  // Two pixels thick, so that the cross's centre is the 2 x 2 block at (x, y).
  canvas->Pen()->SetColor(ControlPointCrossColor);
  canvas->Pen()->SetWidth(1);
  canvas->Pen()->SetStyle(psSolid);
  canvas->Pen()->SetMode(pmCopy);
  // Two rows and two columns give a cross two pixels thick. The vertical parts skip rows y and y +
  // 1, which the horizontal bar already covers.
  for (int row : {y, y + 1}) {
    canvas->MoveTo(x - 3, row);
    canvas->LineTo(x + 5, row);
  }
  for (int column : {x, x + 1}) {
    canvas->MoveTo(column, y - 3);
    canvas->LineTo(column, y);
    canvas->MoveTo(column, y + 2);
    canvas->LineTo(column, y + 5);
  }

  canvas->Font()->SetName("MS Sans Serif");
  canvas->Font()->SetSize(8);
  const String caption = IntToStr(number);
  const int textWidth = canvas->TextWidth(caption);
  const int textHeight = canvas->TextHeight(caption);
  const int side = std::max(textWidth, textHeight);
  // The label is a square of side plus 5: with text 6 x 13, side is 13 and the box spans x + 4 to
  // x + 22. It flips to x - 22 .. x - 4 past limitX.
  TRect r{x + 4, y + 4, x + side + 9, y + side + 9};
  if (r.Right > limitX) {
    r.Left = x - side - 9;
    r.Right = x - 4;
  }
  if (r.Bottom > limitY) {
    r.Top = y - side - 9;
    r.Bottom = y - 4;
  }
  // Kept for HitLabel, in the same bitmap coordinates as the drawing.
  label_ = r;

  canvas->Pen()->SetWidth(2);
  canvas->Pen()->SetColor(frame);
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(fill);
  canvas->Rectangle(r);
  canvas->Brush()->SetStyle(bsClear);
  canvas->Font()->SetColor(text);
  canvas->TextOut(static_cast<int>(std::trunc(r.Left + (r.Right - r.Left - textWidth) * 0.5)),
                  static_cast<int>(std::trunc(r.Top + (r.Bottom - r.Top - textHeight) * 0.5)), caption);
  // The brush and pen go back to solid and width 1 for the caller's later drawing.
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Pen()->SetWidth(1);
}

bool ControlPoint::HitLabel(int x, int y) const {
  return label_.Left <= x && x < label_.Right && label_.Top <= y && y < label_.Bottom;
}

ControlPointsPair::ControlPointsPair(ControlPoint* leftPoint) : left_(leftPoint) {
  // Select runs after the push, so it clears every pair in the list, this one included, then marks
  // this one.
  if (!current) current = new PairList;
  current->push_back(this);
  Select();
}

ControlPointsPair::~ControlPointsPair() {
  if (!current) return;
  auto it = std::find(current->begin(), current->end(), this);
  if (it == current->end()) return;
  current->erase(it);
  // Deleting the emptied list keeps the rule that no pairs means no list.
  if (current->empty()) {
    delete current;
    current = nullptr;
  }
}

void ControlPointsPair::Select() {
  if (current)
    for (ControlPointsPair* pair : *current) pair->selected_ = false;
  selected_ = true;
}

void ControlPointsPair::SetRight(ControlPoint* point) {
  right_.reset(point);
  Select();
}

// Any side other than 0 means the right point.
ControlPoint* ControlPointsPair::GetPoint(int side) const { return side == 0 ? left_.get() : right_.get(); }

bool ControlPointsPair::HitLabel(int x, int y, int side) const {
  const ControlPoint* point = GetPoint(side);
  return point && point->HitLabel(x, y);
}

void ControlPointsPair::Draw(int offsetX, int offsetY, int limitX, int limitY, int number, TCanvas* canvas, int side,
                             bool inactiveView) {
  if (ControlPoint* point = GetPoint(side))
    point->Draw(offsetX, offsetY, limitX, limitY, number, canvas, inactiveView, !selected_);
}

int PairCount() { return current ? static_cast<int>(current->size()) : 0; }

ControlPointsPair* PairAt(int index) {
  if (!current || index < 0 || index >= static_cast<int>(current->size())) return nullptr;
  return (*current)[index];
}

ControlPointsPair* FirstIncompletePair() {
  if (current)
    for (ControlPointsPair* pair : *current)
      if (!pair->HasRight()) return pair;
  return nullptr;
}

ControlPointsPair* SelectedPair() {
  if (current)
    for (ControlPointsPair* pair : *current)
      if (pair->IsSelected()) return pair;
  return nullptr;
}

ControlPointsPair* PairAtLabel(int x, int y, int side) {
  if (current)
    for (auto it = current->rbegin(); it != current->rend(); ++it)
      if ((*it)->HitLabel(x, y, side)) return *it;
  return nullptr;
}

PairList* DetachPairList() {
  PairList* list = current;
  current = nullptr;
  return list;
}

void AttachPairList(PairList* list) {
  // An empty list stands for no list, as after deleting the last pair.
  if (list && list->empty()) {
    delete list;
    list = nullptr;
  }
  current = list;
}

void DeleteAllPairs() {
  // Each pair leaves the list as it goes; the last one takes the list along.
  while (current) delete current->back();
}

void DeletePairList(PairList* list) {
  if (!list) return;
  if (list == current) {
    DeleteAllPairs();
    return;
  }
  PairList* kept = current;
  // Pairs only leave the current list, so the list is made current for the deletion and the kept
  // one is restored afterwards.
  current = list;
  DeleteAllPairs();
  current = kept;
}

int PairIndex(const ControlPointsPair* pair) {
  if (!current) return -1;
  auto it = std::find(current->begin(), current->end(), pair);
  return it == current->end() ? -1 : static_cast<int>(it - current->begin());
}

}  // namespace ryn::stitcher
