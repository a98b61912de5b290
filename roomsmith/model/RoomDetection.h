// Finds the closed rooms of a sketch. Each side of every wall is walked once,
// always turning by the smallest angle, so every walk runs around one face
// of the drawing; spurs are cut out of the walks, the walks are sorted into
// rooms, outer outlines and degenerate shapes, and the rooms are ordered by
// how many other rooms lie inside them.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "Helpers.h"
#include "Sketch.h"

namespace ryn::roomsmith {

class uRoomDet {
 public:
  explicit uRoomDet(const uSetObj& sketch);

  // Keys (rooms inside each room), one per room in the sorted room order;
  // nothing when the sketch has no walls. Runs once per detector.
  std::optional<std::vector<std::int32_t>> Detect();

  RoomCycleList GetRoomCycles() const { return CopyCycleList(rooms_); }
  RoomCycleList GetDegenerateCycles() const { return CopyCycleList(degenerate_); }
  RoomCycleList GetOuterCycles() const { return CopyCycleList(outer_); }

  // The walk's turning angle at vertex, positions truncated to whole units.
  static double TurnAngle(const uPoint& first, const uPoint& vertex, const uPoint& third);
  // -1 degenerate, 0 room, 1 outer outline.
  int ClassifyCycle(const RoomCycle& cycle) const;
  // Cuts spurs out of the cycle into degenerate cycles of their own.
  void CutSpurs(RoomCycle& cycle);
  bool ContainsPoint(const RoomCycle& room, const uPoint& p) const;

 private:
  struct WallLinks {
    std::int32_t nextAtB = 0, nextAtA = 0;
    bool walkedAB = false, walkedBA = false;
  };
  void LinkWalls();
  int NestingKey(std::size_t room, std::vector<std::int32_t>& mark) const;
  std::vector<std::int32_t> SortRooms();

  const uSetObj& sketch_;
  std::unordered_map<const uPoint*, std::int32_t> pointIndex_;
  std::vector<std::int32_t> endA_, endB_;  // point index of each wall's ends
  std::vector<WallLinks> links_;
  RoomCycleList rooms_, outer_, degenerate_;
};

// What sketch mode keeps of a detection for the decoration model: the
// sorted rooms with their keys (nothing when the sketch has no walls) and
// the degenerate cycles. Outer outlines are not handed out.
struct DetectedRooms {
  RoomCycleList rooms, degenerate;
  std::optional<std::vector<std::int32_t>> keys;
};
DetectedRooms DetectRooms(const uSetObj& sketch);

}  // namespace ryn::roomsmith
