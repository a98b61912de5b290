// The marks a user clicks into two neighbouring views to say "this is the
// same feature": a point with its numbered label, and the pair of a left and
// a right point. The pairs of the overlap being edited live in one current
// list, which the control points window swaps in and out as the user steps
// from overlap to overlap.
#pragma once

#include <memory>
#include <vector>

#include "vcl/Graphics.h"

namespace ryn::stitcher {

// Marker colours shared by every point drawn; the control points window
// replaces them with the user's colour.
extern TColor ControlPointCrossColor;
extern TColor ControlPointLabelColor;
extern TColor ControlPointInactiveLabelColor;

class ControlPoint {
 public:
  // A point is shown in a view of the display size and kept in the store
  // space (the zoomed view, twice as large), so moving it by a key is finer
  // than a screen pixel.
  ControlPoint(int displayWidth, int displayHeight, int storeWidth, int storeHeight);

  // scaled: (x, y) are display coordinates; otherwise store coordinates.
  // The point always stays inside the store space.
  void SetPosition(int x, int y, bool scaled);
  int GetX(bool scaled) const;
  int GetY(bool scaled) const;

  // Draws the crosshair and the numbered label in the coordinates of the
  // drawn bitmap (the point's display position plus the offsets); the label
  // turns to the left or upwards where it would cross limitX or limitY.
  void Draw(int offsetX, int offsetY, int limitX, int limitY, int number, TCanvas* canvas, bool inactiveView,
            bool notSelected);
  // Whether (x, y) lies on the label as last drawn; never before drawing.
  bool HitLabel(int x, int y) const;
  TRect Label() const { return label_; }

 private:
  int displayWidth_, displayHeight_;
  int storeWidth_, storeHeight_;
  int x_ = 0, y_ = 0;
  TRect label_{0, 0, 0, 0};
};

class ControlPointsPair;
using PairList = std::vector<ControlPointsPair*>;

class ControlPointsPair {
 public:
  // Takes leftPoint over, joins the current list (made when there is none)
  // and becomes the selected pair.
  explicit ControlPointsPair(ControlPoint* leftPoint);
  // Leaves the current list; the list goes when it becomes empty.
  ~ControlPointsPair();
  ControlPointsPair(const ControlPointsPair&) = delete;
  ControlPointsPair& operator=(const ControlPointsPair&) = delete;

  void Select();
  void Deselect() { selected_ = false; }
  bool IsSelected() const { return selected_; }
  // Takes point over as the right point and selects the pair.
  void SetRight(ControlPoint* point);
  bool HasRight() const { return right_ != nullptr; }
  // Side 0 the left point, 1 the right one (null until placed).
  ControlPoint* GetPoint(int side) const;
  bool HitLabel(int x, int y, int side) const;
  void Draw(int offsetX, int offsetY, int limitX, int limitY, int number, TCanvas* canvas, int side,
            bool inactiveView);

 private:
  std::unique_ptr<ControlPoint> left_;
  std::unique_ptr<ControlPoint> right_;
  bool selected_ = false;
};

// --- the current list -------------------------------------------------------
int PairCount();
ControlPointsPair* PairAt(int index);
ControlPointsPair* FirstIncompletePair();
ControlPointsPair* SelectedPair();
// From the last pair to the first: the first whose label on side holds (x, y).
ControlPointsPair* PairAtLabel(int x, int y, int side);
// Hands the current list to the caller (null when there is none) and leaves
// no current list.
PairList* DetachPairList();
// Makes list current; the list that was current must have been detached.
void AttachPairList(PairList* list);
void DeleteAllPairs();
// Deletes a detached list with its pairs; the current list is left alone.
void DeletePairList(PairList* list);
// The position of pair in the current list, -1 when it is not there.
int PairIndex(const ControlPointsPair* pair);

}  // namespace ryn::stitcher
