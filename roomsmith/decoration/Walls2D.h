// The decoration model's copy of the sketch walls in plan units, with the
// outlines the plan draws them by: each wall side runs between the centre
// line and an offset line, and where sides meet at a point they share a
// mitre point, a bevel, a square cap or a flat end.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "decoration/Rooms.h"
#include "model/ByteStream.h"
#include "model/Sketch.h"

namespace ryn::roomsmith {

class UWallDetector;

// Half the wall thickness the plan draws.
inline constexpr float kWallHalfThickness = 5.2322297f;

struct uWall2D {
  std::int32_t wallId = 0;
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  float length = 0;

  uWall2D() = default;
  uWall2D(const uWall& wall, float canvasHeight, float scale);
  // Moves (x, y) onto the wall; false when its foot lies beyond an end or,
  // with a tolerance above 0, farther than the tolerance.
  bool ProjectPoint(float& x, float& y, float tolerance, float& t) const;
  // The same with the foot kept on the wall.
  bool NearestPoint(float& x, float& y, float tolerance, float& t) const;
  float GetAngleDegrees() const;
};

// Each outline point with the vertex it belongs to.
struct JointPoint {
  std::int32_t vertex;
  std::int32_t point;
};
struct SideJoints {
  std::vector<JointPoint> start, end;
};

class uSetWall2D {
 public:
  uSetWall2D() = default;
  uSetWall2D(const uSetObj& sketch, int canvasWidth, int canvasHeight, float scale);

  int GetWallCount() const { return static_cast<int>(walls_.size()); }
  const uWall2D& GetWall(int i) const { return walls_[static_cast<std::size_t>(i)]; }
  int GetVertexCount() const { return static_cast<int>(vertices_.size()); }
  const PlanPoint& GetVertex(int i) const { return vertices_[static_cast<std::size_t>(i)]; }
  void SetShadowFlag(int wall, bool on) { shadow_[static_cast<std::size_t>(wall)] = on ? 1 : 0; }
  bool GetShadowFlag(int wall) const { return shadow_[static_cast<std::size_t>(wall)] != 0; }
  void SetColor(const TexTint& c) { colour_ = c; }
  const TexTint& GetColor() const { return colour_; }
  void SetWallHeights(std::vector<float> heights) { heights_ = std::move(heights); }
  const std::vector<float>& GetWallHeights() const { return heights_; }

  int FindWallAt(float& x, float& y, float tolerance, float& t);
  int FindNearestWall(float& x, float& y, float tolerance, float& t);
  int GetFoundWall() const { return found_; }
  void GetBounds(float& minX, float& maxX, float& minY, float& maxY) const;

  // The outline of every wall side, t the half thickness.
  void BuildJoints(float t, const UWallDetector& detector);
  // The joint lists of the directed side a to b; null when not built.
  const SideJoints* GetSide(std::int32_t a, std::int32_t b) const;
  const std::vector<PlanPoint>& GetPoints() const { return points_; }

  // A chain of vertices as a centre line: modes 1 and 2 black, 3 orange,
  // others red.
  void DrawChainLine(const std::vector<std::int32_t>& chain, int mode) const;
  // The chain's wall halves between centre and right-hand outline: mode 3
  // orange, 103 dark orange, others the wall colour.
  void DrawChainHalves(const std::vector<std::int32_t>& chain, int mode) const;

  // The preferences' shadow strength (1.67 by default) and length.
  void SetShadowParameters(float strength, float length) { shadowStrength_ = strength; shadowLength_ = length; }
  // Soft shadows of every wall with its shadow flag, in six passes that
  // reach farther and lie deeper, so each darkens only what the ones before
  // left: GL calls into the current context (depth buffer needed).
  void DrawShadows() const;

  void Save(ByteWriter& out) const;
  bool Load(ByteReader& in);

 private:
  std::int32_t AddPoint(PlanPoint p);
  SideJoints& Side(std::int32_t a, std::int32_t b);
  void BuildJoint(std::int32_t i, std::int32_t j, std::int32_t k, float angle, float t);

  TexTint colour_;
  std::vector<PlanPoint> vertices_;
  std::vector<float> heights_;
  std::vector<uWall2D> walls_;
  int found_ = -1;
  std::vector<std::uint8_t> shadow_;
  std::vector<std::array<std::int32_t, 2>> ends_;
  std::vector<std::vector<int>> wallsAtVertex_;
  // Node-based: joint building holds two side records at once.
  std::map<std::uint64_t, SideJoints> sides_;
  std::vector<PlanPoint> points_;
  float shadowStrength_ = 1.67f, shadowLength_ = 1.0f;
};

// The alpha of each of the six shadow passes (each reaching farther and
// lying deeper) at the given strength: whole parts of 33, 27, 21, 15, 10, 5
// times the strength, as bytes.
std::array<std::uint8_t, 6> ShadowPassAlphas(float strength);

}  // namespace ryn::roomsmith
