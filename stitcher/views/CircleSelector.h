// The control on which the user places the image circle of a fisheye or
// annular picture: a scaled copy of the picture fills a panel, a red circle
// lies over it that the left button drags, the right button resizes and the
// arrow keys move (Shift: resize). An optional orientation mark, a red line
// from the centre to the rim, gives the direction the annular unwrap starts
// from; the user drags its end round the circle.
//
// The control works in view pixels and reports the circle in source pixels.
// Its events fire only on the user's actions, never on the calls below, so
// a window that stores every reported circle never stores its own echo.
#pragma once

#include <memory>
#include <vector>

#include "controls/KeyPanel.h"
#include "vcl/ExtCtrls.h"

namespace ryn::stitcher {

// A circle in source pixels, radius first.
struct SelectorCircle {
  double radius = 0.0;
  double centerX = 0.0;
  double centerY = 0.0;
};

using SelectorCircleEvent = void (*)(void* user, SelectorCircle circle);
using SelectorAngleEvent = void (*)(void* user, double degrees);

// The lens circle the projection library finds in a picture (3 bytes per
// pixel) reduced to workSize x workSize; mode lets the circle leave the frame.
// A picture too small to search, or a search that finds nothing usable,
// gives the largest circle centred in the frame, so that the user always
// gets a circle to correct.
SelectorCircle DetectLensCircle(const unsigned char* pixels, int width, int height, int workSize, bool mode);

// A source length or position in view pixels: the width ratio serves both
// axes, rounded half up.
int SourceToView(double value, int viewWidth, int sourceWidth);

// The end of a mark of length `radius` from (cx, cy) towards (towardX,
// towardY). False, with the end untouched, when the two points coincide and
// so give no direction.
bool MarkEndToward(double cx, double cy, double towardX, double towardY, int radius, double& endX, double& endY);

// The diameter a right-button drag gives: the pressed diameter less the
// pointer's downward travel, never below 2 view pixels (a radius of one), so
// the circle stays a circle however far the pointer goes.
int DraggedDiameter(int pressedDiameter, int dy);

class CircleSelector_CS {
 public:
  // Copies the width x height pixels and fills parent with them. circle null:
  // the control detects one itself. With mark, the orientation mark starts at
  // angle degrees (0 right, 90 up; a negative angle points it up).
  CircleSelector_CS(TWinControl* parent, const unsigned char* pixels, int width, int height,
                    const SelectorCircle* circle, double angle, bool mark);
  ~CircleSelector_CS();
  CircleSelector_CS(const CircleSelector_CS&) = delete;
  CircleSelector_CS& operator=(const CircleSelector_CS&) = delete;

  // Another picture of the same size; circle and mark angle stay.
  void SetImage(const unsigned char* pixels);
  void SetCircle(SelectorCircle circle);
  void SetAngle(double degrees);
  SelectorCircle GetCircle() const;
  // 0 <= angle < 360, or -1 without a mark.
  double GetAngle() const;

  SelectorCircleEvent OnCircleChange = nullptr;
  void* CircleChangeUser = nullptr;
  SelectorAngleEvent OnAngleChange = nullptr;
  void* AngleChangeUser = nullptr;

  // The controls, for the windows' layout and for tests.
  TPanel* OuterPanel() const { return outer_; }
  TKeyPanel* KeyPanel() const { return keys_; }
  TImage* Image() const { return image_; }
  TShape* Shape() const { return shape_; }
  int ViewWidth() const { return viewWidth_; }
  int ViewHeight() const { return viewHeight_; }
  bool MarkEnabled() const { return markEnabled_; }
  // Whether the mark covers view pixel (x, y), as the bitmap shows it.
  bool MarkAt(int x, int y) const;
  // Where the mark was last drawn, in view pixels.
  double MarkEndX() const { return drawnEndX_; }
  double MarkEndY() const { return drawnEndY_; }

 private:
  void BuildControls();
  void BuildView();
  void PlaceCircle(const SelectorCircle& circle);
  int ImageLeft() const;
  int ImageTop() const;
  void MoveShape(int dx, int dy);
  void SizeShape(int diameter, int left, int top);

  // The mark, in view pixels; nothing happens without one.
  void EraseMark();
  void TranslateMark(double dx, double dy);
  void PlaceMark(int x, int y);
  void ReprojectMark();
  void DrawMark();
  void RecordMark();
  void TraceMark(double fromX, double fromY, double toX, double toY, bool paint);
  void PaintBlock(int px, int py, int x0, int y0, long limit, bool paint);
  bool HitsMark(int x, int y) const;
  void RepaintView();

  void OuterResize(TObject* sender);
  void KeysDown(TObject* sender, WORD& key, TShiftState shift);
  void ShapeMouseDown(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  void ShapeMouseMove(TObject* sender, TShiftState shift, int x, int y);
  void ShapeMouseUp(TObject* sender, TMouseButton button, TShiftState shift, int x, int y);
  bool InsideCircle(int x, int y) const;
  void FireCircle();
  void FireAngle();

  TWinControl* parent_;
  std::vector<unsigned char> source_;
  std::vector<unsigned char> view_;
  std::vector<unsigned char> mask_;
  bool markEnabled_;
  int sourceWidth_, viewWidth_ = 1, sourceHeight_, viewHeight_ = 1;
  bool resizing_ = false;
  bool draggingMark_ = false;
  int pressX_ = 0, pressY_ = 0;
  int pressDiameter_ = 0, pressLeft_ = 0, pressTop_ = 0;
  TPanel* outer_ = nullptr;
  TKeyPanel* keys_ = nullptr;
  std::vector<unsigned char*> rows_;
  TImage* image_ = nullptr;
  TShape* shape_ = nullptr;
  double markCenterX_ = 0, markCenterY_ = 0;
  double markEndX_ = 0, markEndY_ = 0;
  double drawnCenterX_ = 0, drawnCenterY_ = 0;
  double drawnEndX_ = 0, drawnEndY_ = 0;
  bool pressed_ = false;
};

}  // namespace ryn::stitcher
