// The sketch: points and straight walls between them, as the user draws them
// in sketch mode. Every edit keeps the drawing consistent by itself: new walls
// are split where they cross others or pass over points, points that come
// within a few units of each other merge, walls split where a point lands.
//
// Coordinates are canvas units, x right, y down, stored as floats and worked
// in double. Lists keep their order: searches answer the first match, and the
// document stores points and walls in list order.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ByteStream.h"

namespace ryn::roomsmith {

// Distances of the editing rules, in canvas units.
inline constexpr double kPointReuseDistance = 8;   // an existing point is reused
inline constexpr double kWallPickDistance = 10;    // a wall is picked (ends excluded)
inline constexpr double kOnWallDistance = 5;       // a point lies on a wall
inline constexpr double kProjectionReach = 15;     // a projection may pass a wall's end

struct PointF {
  double x = 0, y = 0;
};

class uPoint {
 public:
  uPoint(float x, float y) : x_(x), y_(y) {}
  float GetX() const { return x_; }
  float GetY() const { return y_; }
  void SetPosition(float x, float y) { x_ = x; y_ = y; }
  // Squared distance to (x, y) below r squared, the differences taken as floats.
  bool IsNear(double x, double y, double r) const;
  bool SameAs(const uPoint& other) const { return x_ == other.x_ && y_ == other.y_; }

 private:
  float x_, y_;
};

class uWall {
 public:
  uWall(uPoint* a, uPoint* b, std::uint32_t id) : a_(a), b_(b), id_(id) {}
  uPoint* GetPointA() const { return a_; }
  uPoint* GetPointB() const { return b_; }
  void SetPointA(uPoint* p) { a_ = p; }
  void SetPointB(uPoint* p) { b_ = p; }
  std::uint32_t GetId() const { return id_; }
  void SetId(std::uint32_t id) { id_ = id; }
  bool EndsAt(const uPoint* p) const { return a_ == p || b_ == p; }
  bool Joins(const uPoint* p, const uPoint* q) const { return (a_ == p && b_ == q) || (a_ == q && b_ == p); }
  // The far end seen from p (p must be an end).
  uPoint* Other(const uPoint* p) const { return a_ == p ? b_ : a_; }

  // Within tolerance of the wall; with ends excluded the 8 units at each end do not count.
  bool HitTest(double x, double y, double tolerance, bool excludeEnds) const;
  // Foot of (x, y) on the wall; with extend it may lie up to 15 units beyond an end.
  std::optional<PointF> ProjectPoint(double x, double y, bool extend) const;

 private:
  uPoint* a_;
  uPoint* b_;
  std::uint32_t id_;
};

// A corner found by the bisect tool: the cut line crosses exactly two walls
// that share an end.
struct CornerCut {
  PointF crossing1, crossing2;
  uWall* wall1 = nullptr;
  uWall* wall2 = nullptr;
};

class uSetObj {
 public:
  uSetObj() = default;
  uSetObj(const uSetObj&) = delete;
  uSetObj& operator=(const uSetObj&) = delete;
  uSetObj(uSetObj&&) = default;
  uSetObj& operator=(uSetObj&&) = default;

  // Queries.
  int GetPointCount() const { return static_cast<int>(points_.size()); }
  uPoint* GetPoint(int index) const { return points_[static_cast<std::size_t>(index)].get(); }
  int GetWallCount() const { return static_cast<int>(walls_.size()); }
  uWall* GetWall(int index) const { return walls_[static_cast<std::size_t>(index)].get(); }
  int IndexOfPoint(const uPoint* p) const;
  int IndexOfWall(const uWall* w) const;
  uWall* FindWall(const uPoint* p, const uPoint* q) const;
  int FindWallIndex(int i, int j) const;
  uWall* FindWallById(std::uint32_t id) const;
  uPoint* FindPointNear(double x, double y, double r) const;
  uPoint* FindOtherPointNear(const uPoint* skip, double x, double y, double r) const;
  uWall* FindWallNear(double x, double y, double tolerance) const;
  bool IsPointUsed(const uPoint* p) const;
  // Grows the box by every point, coordinates truncated to whole units.
  void GetBounds(int& minX, int& maxX, int& minY, int& maxY) const;
  bool CrossesOtherWall(const uPoint* a, const uPoint* b, const uWall* wall) const;
  // The crossing of p1-p2 with p3-p4, moved onto a point within 8 of it.
  std::optional<PointF> IntersectSegments(PointF p1, PointF p2, PointF p3, PointF p4) const;

  // Edits.
  uPoint* AddPoint(double x, double y);
  void AddSegment(double x1, double y1, double x2, double y2);
  void AddWall(uPoint* a, uPoint* b);
  uPoint* SplitWall(uWall* wall, double x, double y);
  void MovePoint(uPoint* p, double x, double y);
  void MergePoint(uPoint* p, uPoint* q);
  void RemoveDuplicateWalls();
  void RemoveWall(uWall* wall);
  void RemovePoint(uPoint* p);
  void DeleteWall(uWall* wall);
  void DeletePoint(uPoint* p);
  void ResolveCrossingsAt(uPoint* p);
  void ResolveAllCrossings();
  void ExtrudeWall(uWall* wall, double dx, double dy);
  std::optional<CornerCut> FindCornerCut(double x1, double y1, double x2, double y2) const;
  void CutCorner(const CornerCut& cut);
  PointF SnapToGeometry(double x, double y) const;
  void OffsetAll(double dx, double dy);
  void Clear();

  // The id the next new wall takes. Each sketch counts its own ids, so a
  // document read into a fresh sketch cannot disturb the open one's.
  std::uint32_t GetNextWallId() const { return nextWallId_; }
  void SetNextWallId(std::uint32_t id) { nextWallId_ = id; }

  // Records above this many points or walls are refused: reading re-adds
  // each through the editing rules, whose cost grows with the square.
  static constexpr std::int32_t kMaxStoredItems = 50000;

  // The sketch record of the document.
  void Save(ByteWriter& out) const;
  // Reads a sketch record into this sketch (cleared first); false with the
  // reader's error set when the record is damaged. Points go through
  // AddPoint, so one within 8 of an earlier one merges into it and the walls
  // naming it follow; walls are taken as stored. Read into a fresh sketch
  // and swap it in only on success.
  bool Load(ByteReader& in);

  // True when every wall's ends are points of the sketch, no wall joins a
  // point to itself or has ends at the same place, and ids are unique.
  bool CheckConsistency(std::string* why = nullptr) const;

 private:
  uWall* AppendWall(uPoint* a, uPoint* b);
  bool Contains(const uPoint* p) const { return IndexOfPoint(p) >= 0; }
  void ErasePoint(const uPoint* p);

  std::vector<std::unique_ptr<uPoint>> points_;
  std::vector<std::unique_ptr<uWall>> walls_;
  std::uint32_t nextWallId_ = 0;
  // During edits that hold point addresses across other edits, points taken
  // out are parked here rather than freed, so no new point can take the
  // address of one still held.
  std::vector<std::unique_ptr<uPoint>>* parked_ = nullptr;
};

}  // namespace ryn::roomsmith
