// Stairs of the decoration plan, the model side: a walking line of points
// from which the stair's width, step depth and height lay out the step
// edges, with fans of winder edges where the line turns.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "decoration/Rooms.h"
#include "model/ByteStream.h"

namespace ryn::roomsmith {

struct uStair2DStepLine {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  float z = 0;  // height fraction 0..1 at this edge
};

class uStair2D {
 public:
  uStair2D();

  void AddPoint(float x, float y) { points_.push_back({x, y}); }
  void RemoveLastPoint() {
    if (!points_.empty()) points_.pop_back();
  }
  const PlanPoint& GetPoint(int i) const { return points_[static_cast<std::size_t>(i)]; }
  int PointCount() const { return static_cast<int>(points_.size()); }
  bool IsValid() const { return points_.size() >= 2; }
  // Whether a click may add a point; a turn of 90 degrees or more is
  // squared to exactly 90 first. (x, y) is the point to add.
  bool CanAddPoint(float& x, float& y) const;

  void SetWidthCm(float cm);
  void SetStepDepthCm(float cm);
  void SetHeightCm(float cm);
  float GetWidthCm() const;
  float GetStepDepthCm() const;
  float GetHeightCm() const;
  float GetStepHeightCm() const;
  float GetHalfWidth() const { return halfWidth_; }
  float GetStepDepth() const { return stepDepth_; }
  float GetStepFraction() const { return stepFraction_; }

  void SetUpwards(bool b) { upwards_ = b; }
  bool IsUpwards() const { return upwards_; }
  void SetBeginToEnd(bool b) { beginToEnd_ = b; }
  bool IsBeginToEnd() const { return beginToEnd_; }
  void SetSelected(bool b) { selected_ = b; }
  bool IsSelected() const { return selected_; }
  void SetInConstruction(bool b) { inConstruction_ = b; }
  bool IsInConstruction() const { return inConstruction_; }
  int GetSteps() const { return steps_; }
  void SetTexturePath(const std::string& path) { texturePath_ = path; }
  const std::string& GetTexturePath() const { return texturePath_; }

  // At most 20000 step lines, whatever depth a document stores.
  void BuildStepLines();
  const std::vector<uStair2DStepLine>& GetStepLines() const { return lines_; }

  bool HitTest(float x, float y) const;
  void MoveBy(float oldX, float oldY, float newX, float newY);
  void OffsetAll(float dx, float dy, float scale, float oldCanvasHeight, float newCanvasHeight);
  // The walking line follows a drawing scale multiplied by `factor`; the
  // width, depth and height stay the lengths they are.
  void ScaleAll(float factor);
  // Every point and step line, for the plan's content bounds.
  void ExtendBounds(float& minX, float& minY, float& maxX, float& maxY) const;

  // GL drawing in plan coordinates: the steps shaded by whether they climb
  // (blending set by the caller), then the walking line with its arrows
  // and the step edges.
  void DrawFill() const;
  void DrawOutline() const;

  void Write(ByteWriter& out, const std::string& programFolder) const;
  // Refuses (false) early ends and impossible path lengths or point counts.
  bool Read(ByteReader& in, const std::string& programFolder);

 private:
  void FillRun(PlanPoint s, PlanPoint t, PlanPoint u, float& h);
  void AddLine(PlanPoint a, PlanPoint b, float z) { lines_.push_back({a.x, a.y, b.x, b.y, z}); }
  void CountSteps();
  void SetStepHeights();

  std::vector<PlanPoint> points_;
  float height_, halfWidth_, stepFraction_ = 1, stepDepth_;
  int steps_ = 1;
  bool inConstruction_ = true, upwards_ = true, beginToEnd_ = true, selected_ = false;
  std::vector<uStair2DStepLine> lines_;
  std::string texturePath_;
};

class uSetStair2D {
 public:
  int GetCount() const { return static_cast<int>(items_.size()); }
  uStair2D* GetItem(int i) const { return items_[static_cast<std::size_t>(i)].get(); }
  // Ends the stair's construction and appends it.
  void Add(std::unique_ptr<uStair2D> stair);
  std::unique_ptr<uStair2D> Take(int i);
  bool HitTest(float x, float y);
  int GetHitIndex() const { return hit_; }
  bool SelectAt(float x, float y);
  void DeselectOthers();
  bool AnySelected() const;
  void DeleteSelected();
  void OffsetAll(float dx, float dy, float scale, float oldCanvasHeight, float newCanvasHeight);
  void ScaleAll(float factor);
  // Every stair's fill with blending, then every outline.
  void Draw2D() const;
  // Grows the box by every stair; false when there is none.
  bool GetBounds(float& minX, float& maxX, float& minY, float& maxY) const;
  void Write(ByteWriter& out, const std::string& programFolder) const;
  bool Read(ByteReader& in, const std::string& programFolder);

 private:
  std::vector<std::unique_ptr<uStair2D>> items_;
  int hit_ = -1;
};

}  // namespace ryn::roomsmith
