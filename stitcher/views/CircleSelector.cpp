/*
 * Lets the user place a circle, and optionally an orientation line from its centre to the rim,
 * over a scaled copy of an RGB picture. The outer panel holds a key panel, which in turn holds the
 * image and the circle shape, so the shape's position minus the image's offset is a view pixel.
 * BuildView scales the source into view_ and points rows_ at the shown bitmap's scan lines, so the
 * mark is painted straight into the bitmap, while mask_ records the pixels it covers. Each change
 * erases the mark, moves or sizes the shape, then redraws the mark. The drawn* fields hold what
 * the bitmap shows, so an erase undoes exactly that.
 */
#include "views/CircleSelector.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "imagefiles/ImageProcessing.h"
#include "stitcherRyn.h"
#include "vcl/Method.h"

namespace ryn::stitcher {

using namespace ryn::imagefiles;

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180.0;
constexpr TColor kCircleColour = static_cast<TColor>(255);
// The keys never shrink a circle this small or smaller.
constexpr int kSmallestKeyDiameter = 50;

}  // namespace

// The centred defaults are set before the call, so a library that writes nothing still leaves a
// usable circle: 640 x 480 gives centre (320, 240) and radius 240.
SelectorCircle DetectLensCircle(const unsigned char* pixels, int width, int height, int workSize, bool mode) {
  // The library writes nothing when the picture is too small to search.
  double cx = width / 2.0, cy = height / 2.0, r = std::min(width, height) / 2.0;
  if (pixels) detectCircle_STCRyn(pixels, width, height, workSize, workSize, mode ? 1 : 0, &cx, &cy, &r, nullptr,
                                  nullptr, nullptr);
  // A non-finite result or a radius under one pixel is replaced by the centred circle.
  if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(r) || r < 1.0) {
    cx = width / 2.0;
    cy = height / 2.0;
    // The max keeps the radius at 1 or more on a one-pixel-wide frame, where half the smaller side
    // would be 0.5.
    r = std::max(1.0, std::min(width, height) / 2.0);
  }
  return {r, cx, cy};
}

// View 400, source 2000, value 1000: 400 * 1000 / 2000 + 0.5 = 200.5, truncated to 200.
int SourceToView(double value, int viewWidth, int sourceWidth) {
  return static_cast<int>(viewWidth * value / sourceWidth + 0.5);
}

// The length is computed in float; the negated test also rejects a NaN length. Centre (10, 10)
// toward (13, 14) with radius 10 gives length 5 and end (16, 18).
bool MarkEndToward(double cx, double cy, double towardX, double towardY, int radius, double& endX, double& endY) {
  const float dx = static_cast<float>(towardX - cx);
  const float dy = static_cast<float>(towardY - cy);
  const float length = std::sqrt(dx * dx + dy * dy);
  if (!(length > 0.0f)) return false;
  const float r = static_cast<float>(radius);
  endX = cx + r * dx / length;
  endY = cy + r * dy / length;
  return true;
}

// Pressed 100: dy 30 gives 70, dy -20 gives 120, dy 200 gives 2.
int DraggedDiameter(int pressedDiameter, int dy) { return std::max(2, pressedDiameter - dy); }

// --- construction -------------------------------------------------------------

CircleSelector_CS::CircleSelector_CS(TWinControl* parent, const unsigned char* pixels, int width, int height,
                                     const SelectorCircle* circle, double angle, bool mark)
    : parent_(parent),
      source_(pixels, pixels + static_cast<size_t>(width) * height * 3),
      markEnabled_(mark),
      sourceWidth_(std::max(1, width)),
      sourceHeight_(std::max(1, height)) {
  // BuildView reads the outer panel's size and sizes the key panel, so the controls must exist
  // first.
  BuildControls();
  const SelectorCircle start = circle ? *circle : DetectLensCircle(source_.data(), width, height, 350, false);
  BuildView();
  // PlaceCircle needs viewWidth_ and the image offset, which only exist once BuildView has run.
  PlaceCircle(start);
  if (markEnabled_) {
    // The start point is in shape-local coordinates, with y subtracted because screen y grows
    // downward. With angle 90, r 100 and a 200-pixel shape it is (100, 0), the top of the rim.
    const int r = SourceToView(start.radius, viewWidth_, sourceWidth_);
    const int w = shape_->Width(), h = shape_->Height();
    if (angle >= 0)
      PlaceMark(static_cast<int>(std::cos(angle * kDegree) * r + w / 2 + 0.5),
                static_cast<int>(h / 2 - std::sin(angle * kDegree) * r + 0.5));
    else
      PlaceMark(w / 2, 0);
  }
  pressed_ = false;
  // Hooked last: aligning the panels while they are built must not rebuild a
  // view that does not exist yet.
  outer_->OnResize = Method(this, &CircleSelector_CS::OuterResize);
}

// shape_ and image_ are detached from keys_ before anything is deleted, and keys_ from outer_, so
// deleting outer_ last frees none of them a second time.
CircleSelector_CS::~CircleSelector_CS() {
  // The controls belong to no owner; the outer panel frees what it holds.
  shape_->SetParent(nullptr);
  image_->SetParent(nullptr);
  keys_->SetParent(nullptr);
  delete shape_;
  delete image_;
  delete keys_;
  delete outer_;
}

void CircleSelector_CS::BuildControls() {
  // The outer panel fills the parent. keys_ is its child and receives the key events, and it also
  // parents both the image and the shape.
  outer_ = new TPanel(nullptr);
  outer_->SetBevelOuter(bvNone);
  outer_->SetParentColor(true);
  outer_->SetParent(parent_);
  outer_->SetBounds(0, 0, parent_->Width(), parent_->Height());
  outer_->SetAlign(alClient);

  keys_ = new TKeyPanel(nullptr);
  keys_->SetBevelOuter(bvNone);
  keys_->SetParentColor(true);
  keys_->SetParent(outer_);
  keys_->OnKeyDown = Method(this, &CircleSelector_CS::KeysDown);

  image_ = new TImage(nullptr);
  image_->SetParent(keys_);
  image_->SetAlign(alClient);

  shape_ = new TShape(nullptr);
  shape_->SetShape(stCircle);
  // A clear brush leaves the picture visible inside the circle; only the pen is drawn.
  shape_->Brush()->SetStyle(bsClear);
  shape_->Pen()->SetWidth(2);
  shape_->Pen()->SetColor(kCircleColour);
  shape_->SetParent(keys_);
  // The shape is brought above the image so that it receives the mouse events inside its bounds.
  shape_->BringToFront();
  shape_->OnMouseDown = Method(this, &CircleSelector_CS::ShapeMouseDown);
  shape_->OnMouseMove = Method(this, &CircleSelector_CS::ShapeMouseMove);
  shape_->OnMouseUp = Method(this, &CircleSelector_CS::ShapeMouseUp);
}

// Scales the picture for the outer panel's size and puts it in the bitmap;
// the mark is gone afterwards and must be drawn again.
void CircleSelector_CS::BuildView() {
  int w = 0, h = 0;
  FitSizeInside(outer_->Width(), outer_->Height(), sourceWidth_, sourceHeight_, w, h);
  // Both sizes are clamped to at least 1 because GetCircle and SourceToView divide by viewWidth_.
  viewWidth_ = std::max(1, w);
  viewHeight_ = std::max(1, h);
  std::unique_ptr<unsigned char[]> scaled(
      ResizeRGBNearest(source_.data(), sourceWidth_, sourceHeight_, viewWidth_, viewHeight_));
  // view_ keeps the unmarked scaled pixels; PaintBlock copies them back when it erases the mark.
  view_.assign(scaled.get(), scaled.get() + static_cast<size_t>(viewWidth_) * viewHeight_ * 3);
  // The new bitmap carries no mark, so the mask starts all clear.
  mask_.assign(static_cast<size_t>(viewWidth_) * viewHeight_, 0);

  keys_->Hide();
  // The view is centred in the outer panel; the image is client-aligned inside keys_, so it fills
  // that rectangle.
  keys_->SetBounds((outer_->Width() - viewWidth_) / 2, (outer_->Height() - viewHeight_) / 2, viewWidth_,
                   viewHeight_);
  std::unique_ptr<TBitmap> bitmap(BitmapFromRGB(view_.data(), viewWidth_, viewHeight_));
  image_->Picture()->SetBitmap(bitmap.get());
  keys_->Show();
  // rows_ points into the bitmap held by image_, which is only replaced here, so the pointers are
  // refreshed on every rebuild.
  TBitmap* shown = image_->Picture()->Bitmap();
  rows_.resize(viewHeight_);
  for (int y = 0; y < viewHeight_; ++y) rows_[y] = shown->ScanLine(y);
}

// The offset of the image inside keys_. Shape coordinates minus this offset are view pixels.
int CircleSelector_CS::ImageLeft() const { return image_->Left(); }
int CircleSelector_CS::ImageTop() const { return image_->Top(); }

// Source 2000 and view 400 turn centre (1000, 800) and radius 500 into (200, 160) and 100, so the
// shape is 200 x 200 at (100, 60) plus the image offset.
void CircleSelector_CS::PlaceCircle(const SelectorCircle& circle) {
  const int cx = SourceToView(circle.centerX, viewWidth_, sourceWidth_);
  const int cy = SourceToView(circle.centerY, viewWidth_, sourceWidth_);
  const int r = SourceToView(circle.radius, viewWidth_, sourceWidth_);
  SizeShape(std::max(2, 2 * r), cx - r + ImageLeft(), cy - r + ImageTop());
}

void CircleSelector_CS::SizeShape(int diameter, int left, int top) { shape_->SetBounds(left, top, diameter, diameter); }

// Keeps the size and moves the corner.
void CircleSelector_CS::MoveShape(int dx, int dy) {
  shape_->SetBounds(shape_->Left() + dx, shape_->Top() + dy, shape_->Width(), shape_->Height());
}

// --- the circle and the angle -------------------------------------------------

SelectorCircle CircleSelector_CS::GetCircle() const {
  // The shape's height is its diameter. A 200-pixel shape at (100, 60), with the image at 0 and
  // scale 5, gives radius 500 and centre (1000, 800), reversing PlaceCircle.
  const double h = shape_->Height();
  const double scale = static_cast<double>(sourceWidth_) / viewWidth_;
  return {h * 0.5 * scale, (shape_->Left() - ImageLeft() + h * 0.5) * scale,
          (shape_->Top() - ImageTop() + h * 0.5) * scale};
}

double CircleSelector_CS::GetAngle() const {
  if (!markEnabled_) return -1.0;
  // The y difference is reversed because view y grows downward: an end straight above the centre
  // gives +pi/2, which is 90 degrees.
  double a = std::atan2(markCenterY_ - markEndY_, markEndX_ - markCenterX_);
  if (a < 0) a += 2 * 3.14159265358979323846;
  const double degrees = a / kDegree;
  // Adding 2 pi to a tiny negative angle can round to exactly 360, which wraps to 0.
  return degrees >= 360.0 ? 0.0 : degrees;
}

void CircleSelector_CS::SetCircle(SelectorCircle circle) {
  // The angle is read before the shape moves, because SetAngle recomputes the centre from the new
  // shape. Without a mark it is -1, and SetAngle ignores it.
  const double angle = GetAngle();
  PlaceCircle(circle);
  SetAngle(angle);
}

void CircleSelector_CS::SetAngle(double degrees) {
  if (!markEnabled_) return;
  // The rim point is given in shape-local coordinates; PlaceMark uses it only as a direction.
  const int r = shape_->Width() / 2;
  EraseMark();
  PlaceMark(static_cast<int>(std::cos(degrees * kDegree) * r + shape_->Width() / 2 + 0.5),
            static_cast<int>(shape_->Height() / 2 - std::sin(degrees * kDegree) * r + 0.5));
  keys_->Repaint();
}

// pixels must hold as many bytes as source_, that is width x height x 3 of the constructor.
void CircleSelector_CS::SetImage(const unsigned char* pixels) {
  // The circle is taken in source pixels before BuildView changes viewWidth_, so it keeps its
  // place on the new view.
  const SelectorCircle circle = GetCircle();
  std::memcpy(source_.data(), pixels, source_.size());
  BuildView();
  SetCircle(circle);
}

void CircleSelector_CS::OuterResize(TObject*) {
  // Same order as SetImage: read in source pixels, rebuild at the new size, then put back.
  const SelectorCircle circle = GetCircle();
  BuildView();
  SetCircle(circle);
}

// --- the mark -----------------------------------------------------------------

void CircleSelector_CS::EraseMark() {
  if (!markEnabled_) return;
  // The working fields go back to what is drawn, so a later PlaceMark fallback or TranslateMark
  // starts from what the user sees.
  markCenterX_ = drawnCenterX_;
  markCenterY_ = drawnCenterY_;
  markEndX_ = drawnEndX_;
  markEndY_ = drawnEndY_;
  TraceMark(drawnCenterX_, drawnCenterY_, drawnEndX_, drawnEndY_, false);
}

void CircleSelector_CS::TranslateMark(double dx, double dy) {
  if (!markEnabled_) return;
  // The shape and the mark share view pixels, so the mark moves by the shape's own delta.
  markCenterX_ += dx;
  markCenterY_ += dy;
  markEndX_ += dx;
  markEndY_ += dy;
  DrawMark();
}

void CircleSelector_CS::PlaceMark(int x, int y) {
  if (!markEnabled_) return;
  const double half = shape_->Height() * 0.5;
  // The old direction is captured before the centre is overwritten. It is used only when (x, y) is
  // the centre itself.
  const double lastDx = markEndX_ - markCenterX_, lastDy = markEndY_ - markCenterY_;
  markCenterX_ = shape_->Left() - ImageLeft() + half;
  markCenterY_ = shape_->Top() - ImageTop() + half;
  // The shape-local point is converted to view pixels, the space the mark is stored in.
  const double towardX = shape_->Left() + x - ImageLeft();
  const double towardY = shape_->Top() + y - ImageTop();
  const int r = static_cast<int>(half);
  if (!MarkEndToward(markCenterX_, markCenterY_, towardX, towardY, r, markEndX_, markEndY_)) {
    // The centre itself gives no direction: the mark keeps the one it had,
    // or points up when it never had one.
    const bool hadDirection = lastDx != 0 || lastDy != 0;
    MarkEndToward(markCenterX_, markCenterY_, markCenterX_ + (hadDirection ? lastDx : 0),
                  markCenterY_ + (hadDirection ? lastDy : -1), r, markEndX_, markEndY_);
  }
  DrawMark();
}

void CircleSelector_CS::ReprojectMark() {
  if (!markEnabled_) return;
  // The end is pushed back onto the new rim along its old direction, keeping the centre the mark
  // has. When the end sits on the centre, the mark points up.
  const int r = static_cast<int>(shape_->Height() * 0.5);
  if (!MarkEndToward(markCenterX_, markCenterY_, markEndX_, markEndY_, r, markEndX_, markEndY_))
    MarkEndToward(markCenterX_, markCenterY_, markCenterX_, markCenterY_ - 1, r, markEndX_, markEndY_);
  DrawMark();
}

void CircleSelector_CS::DrawMark() {
  // Paint first, then record what was painted, then invalidate. EraseMark relies on the recorded
  // values.
  TraceMark(markCenterX_, markCenterY_, markEndX_, markEndY_, true);
  RecordMark();
  RepaintView();
}

void CircleSelector_CS::RecordMark() {
  drawnCenterX_ = markCenterX_;
  drawnCenterY_ = markCenterY_;
  drawnEndX_ = markEndX_;
  drawnEndY_ = markEndY_;
}

// Walks the line from both ends towards its middle, so that it looks the same
// whichever way it points, and paints (or restores) a 2 x 2 block at every
// step. The line stops a pixel short of the rim so that it never covers the
// circle's own pen.
void CircleSelector_CS::TraceMark(double fromX, double fromY, double toX, double toY, bool paint) {
  // Ends are rounded half up. limit is the squared distance from the start past which PaintBlock
  // paints nothing: a length of 100 gives 9801.
  const int x0 = static_cast<int>(fromX + 0.5), y0 = static_cast<int>(fromY + 0.5);
  const int x1 = static_cast<int>(toX + 0.5), y1 = static_cast<int>(toY + 0.5);
  const long length = static_cast<long>(std::sqrt(static_cast<double>(x0 - x1) * (x0 - x1) +
                                                  static_cast<double>(y0 - y1) * (y0 - y1)));
  const long limit = (length - 1) * (length - 1);
  // The two walks cover steps + 1 points: steps 7 gives 4 points from the start and 4 from the
  // end.
  const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
  auto walk = [&](int ax, int ay, int bx, int by, int count) {
    // Integer line walk. err balances the x and y error, so each step moves in x, in y or in both.
    const int dx = std::abs(bx - ax), dy = -std::abs(by - ay);
    const int sx = ax < bx ? 1 : -1, sy = ay < by ? 1 : -1;
    int err = dx + dy;
    int x = ax, y = ay;
    for (int i = 0; i < count; ++i) {
      PaintBlock(x, y, x0, y0, limit, paint);
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y += sy;
      }
    }
  };
  walk(x0, y0, x1, y1, steps / 2 + 1);
  walk(x1, y1, x0, y0, steps - steps / 2);
}

// The block is the 2 x 2 square ending at (px, py), clipped to the view. Erasing touches only
// pixels whose mask is set, so pixels the mark never covered stay unchanged.
void CircleSelector_CS::PaintBlock(int px, int py, int x0, int y0, long limit, bool paint) {
  for (int y = py - 1; y <= py; ++y) {
    if (y < 0 || y >= viewHeight_) continue;
    for (int x = px - 1; x <= px; ++x) {
      if (x < 0 || x >= viewWidth_) continue;
      unsigned char& m = mask_[static_cast<size_t>(y) * viewWidth_ + x];
      unsigned char* pixel = rows_[y] + x * 3;
      if (paint) {
        const long d2 = static_cast<long>(x - x0) * (x - x0) + static_cast<long>(y - y0) * (y - y0);
        if (d2 > limit) continue;
        pixel[0] = 0;
        pixel[1] = 0;
        pixel[2] = 255;
        m = 1;
      } else if (m) {
        std::memcpy(pixel, &view_[(static_cast<size_t>(y) * viewWidth_ + x) * 3], 3);
        m = 0;
      }
    }
  }
}

bool CircleSelector_CS::HitsMark(int x, int y) const {
  // Looks at a 10 x 10 window, x - 5 to x + 4, so that a two-pixel line can be grabbed without
  // exact aim.
  for (int yy = std::max(0, y - 5); yy <= std::min(viewHeight_ - 1, y + 4); ++yy)
    for (int xx = std::max(0, x - 5); xx <= std::min(viewWidth_ - 1, x + 4); ++xx)
      if (mask_[static_cast<size_t>(yy) * viewWidth_ + xx]) return true;
  return false;
}

bool CircleSelector_CS::MarkAt(int x, int y) const {
  if (x < 0 || y < 0 || x >= viewWidth_ || y >= viewHeight_) return false;
  return mask_[static_cast<size_t>(y) * viewWidth_ + x] != 0;
}

// The pixels were written straight into the bitmap, so the image only needs to be invalidated.
void CircleSelector_CS::RepaintView() { image_->Invalidate(); }

// --- mouse and keys -------------------------------------------------------------

bool CircleSelector_CS::InsideCircle(int x, int y) const {
  // Uses shape-local coordinates with the shape's half height as both centre and radius. In a
  // 200-pixel shape, (0, 0) gives 20000 > 10000, so clicks in the square's corners miss.
  const int half = shape_->Height() / 2;
  return static_cast<long>(x - half) * (x - half) + static_cast<long>(y - half) * (y - half) <=
         static_cast<long>(half) * half;
}

void CircleSelector_CS::ShapeMouseDown(TObject*, TMouseButton button, TShiftState, int x, int y) {
  // Focus moves before the test, so that the arrow keys reach KeysDown even after a click outside
  // the circle.
  keys_->SetFocus();
  if (!InsideCircle(x, y)) return;
  pressed_ = true;
  resizing_ = false;
  draggingMark_ = false;
  pressX_ = x;
  pressY_ = y;
  // The right button resizes from the stored press state. Any other button drags the mark when it
  // hits it, and otherwise moves the circle.
  if (button == mbRight) {
    resizing_ = true;
    pressDiameter_ = shape_->Width();
    pressLeft_ = shape_->Left();
    pressTop_ = shape_->Top();
  } else if (markEnabled_ && HitsMark(shape_->Left() - ImageLeft() + x, shape_->Top() - ImageTop() + y)) {
    draggingMark_ = true;
  }
}

void CircleSelector_CS::ShapeMouseMove(TObject*, TShiftState shift, int x, int y) {
  if (!InsideCircle(x, y))
    shape_->SetCursor(crDefault);
  else if (markEnabled_ && HitsMark(shape_->Left() - ImageLeft() + x, shape_->Top() - ImageTop() + y))
    shape_->SetCursor(crHandPoint);
  else
    shape_->SetCursor(crSizeAll);

  // Only a press that began inside the circle, with a button still held, changes anything.
  if (!pressed_ || !(shift.Contains(ssLeft) || shift.Contains(ssRight))) return;
  const int dx = x - pressX_, dy = y - pressY_;
  if (resizing_) {
    // Shrinking stops once the width is at most 50; growing (dy < 0) is always allowed.
    if (shape_->Width() > kSmallestKeyDiameter || dy < 0) {
      EraseMark();
      const int diameter = DraggedDiameter(pressDiameter_, dy);
      // The centre stays where it was pressed, whatever bound held.
      const int shift2 = pressDiameter_ - diameter;
      // Pressed 100 and dy 20 give 80; shift2 is 20, so the corner moves by 10 on each axis.
      SizeShape(diameter, pressLeft_ + shift2 / 2, pressTop_ + shift2 / 2);
      ReprojectMark();
    }
  } else if (draggingMark_) {
    EraseMark();
    PlaceMark(x, y);
  } else {
    EraseMark();
    MoveShape(dx, dy);
    TranslateMark(dx, dy);
  }
  keys_->Repaint();
}

void CircleSelector_CS::ShapeMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
  if (!pressed_) return;
  const bool markDragged = draggingMark_;
  resizing_ = false;
  draggingMark_ = false;
  shape_->SetCursor(crDefault);
  // A mark drag reports the angle; every other press that started inside the circle reports the
  // circle, even without movement.
  if (markDragged)
    FireAngle();
  else
    FireCircle();
  pressed_ = false;
}

void CircleSelector_CS::KeysDown(TObject*, WORD& key, TShiftState shift) {
  const bool ctrl = shift.Contains(ssCtrl);
  if (shift.Contains(ssShift)) {
    // Both steps are even, so shifting the corner by half a step keeps the centre: d 100 with
    // Shift+Ctrl+Up gives 120 at left - 10.
    const int step = ctrl ? 20 : 2;
    const int d = shape_->Width();
    if (key == VK_UP) {
      EraseMark();
      SizeShape(d + step, shape_->Left() - step / 2, shape_->Top() - step / 2);
    } else if (key == VK_DOWN && d > kSmallestKeyDiameter) {
      EraseMark();
      SizeShape(d - step, shape_->Left() + step / 2, shape_->Top() + step / 2);
    } else {
      return;
    }
    ReprojectMark();
  } else {
    const int step = ctrl ? 10 : 1;
    int dx = 0, dy = 0;
    switch (key) {
      case VK_LEFT: dx = -step; break;
      case VK_RIGHT: dx = step; break;
      case VK_UP: dy = -step; break;
      case VK_DOWN: dy = step; break;
      // Any other key returns before FireCircle, so nothing is reported.
      default: return;
    }
    EraseMark();
    MoveShape(dx, dy);
    TranslateMark(dx, dy);
  }
  FireCircle();
}

void CircleSelector_CS::FireCircle() {
  // Called only from the mouse and key handlers, so the setters never fire it.
  if (OnCircleChange) OnCircleChange(CircleChangeUser, GetCircle());
}

void CircleSelector_CS::FireAngle() {
  if (OnAngleChange) OnAngleChange(AngleChangeUser, GetAngle());
}

}  // namespace ryn::stitcher
