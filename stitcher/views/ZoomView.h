// A shot shown in a TImage at power-of-two reductions, panned by dragging.
// The rules (start level, the 50-pixel floor, clamped panning) are plain
// functions so they can be checked without a window.
#pragma once

#include <memory>
#include <vector>

#include "vcl/Controls.h"
#include "vcl/ExtCtrls.h"

namespace ryn::views {

// A reduced picture is never made smaller than this in either direction.
inline constexpr int kMinReducedSide = 50;

// side >> -level, safe for any level at or below 0.
int ReducedSide(int side, int level);

// The first level at which the reduced picture fits the control in at least
// one direction.
int FittingLevel(int controlWidth, int controlHeight, int width, int height);

// A level brought into range: never above 0, and raised while the reduced
// picture would fall below the floor. A shot already below the floor at full
// size stays at level 0.
int UsableLevel(int level, int width, int height);

// Whether one more step out still keeps both sides at the floor or above.
bool CanZoomOut(int level, int width, int height);

// One axis of panning: the new offset after moving by delta, where the view
// bitmap is bitmapSide wide and the reduced picture reducedSide; a picture
// narrower than the control stays put at 0.
int PannedOffset(int offset, int delta, int bitmapSide, int reducedSide, int controlSide);

// Size-all, size-WE, size-NS or default, by the directions the picture can move.
TCursor PanCursor(int bitmapWidth, int bitmapHeight, int reducedWidth, int reducedHeight);

// One view: the full picture (rotated and colour-corrected as stitching sees
// it), its reduction for the level, and where that lies in the view bitmap.
class TZoomView {
 public:
  explicit TZoomView(TImage* image);

  TImage* Image() const { return image_; }
  bool HasPicture() const { return !full_.empty(); }
  int Level() const { return level_; }
  int PictureWidth() const { return width_; }
  int PictureHeight() const { return height_; }
  int ReducedWidth() const { return reducedWidth_; }
  int ReducedHeight() const { return reducedHeight_; }
  int OffsetX() const { return offsetX_; }
  int OffsetY() const { return offsetY_; }

  // Room for a width x height RGB picture, for the project to fill.
  unsigned char* PictureBuffer(int width, int height);

  // The level that fits the control, centred.
  void ResetZoom();
  void ApplyLevel(int level, bool centre);
  void Pan(int dx, int dy);
  // Frees the pictures and shows an empty bitmap.
  void Clear();

  // Dragging: a left press starts, moves pan by the distance since the last
  // position, any release ends.
  void StartDrag(int x, int y);
  void DragTo(int x, int y);
  void EndDrag() { dragging_ = false; }
  bool Dragging() const { return dragging_; }

  // Two views trade everything they keep but their controls.
  void SwapWith(TZoomView& other);
  // The bitmap size and cursor for the kept level and offset, then a redraw.
  void Redraw();

 private:
  void SizeBitmap();
  void Draw();
  const unsigned char* Reduced() const { return level_ == 0 ? full_.data() : reduced_.data(); }

  TImage* image_;
  std::vector<unsigned char> full_;
  std::vector<unsigned char> reduced_;
  int width_ = 0, height_ = 0;
  int level_ = 0;
  int reducedWidth_ = 0, reducedHeight_ = 0;
  int bitmapWidth_ = 0, bitmapHeight_ = 0;
  int offsetX_ = 0, offsetY_ = 0;
  bool dragging_ = false;
  int lastX_ = 0, lastY_ = 0;
};

}  // namespace ryn::views
