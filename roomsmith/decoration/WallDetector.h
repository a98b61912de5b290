// What the decoration model needs of the sketch's wall graph: a height for
// every wall, the walks around each side of the walls (always taking the
// smallest turn, along walls of one height), which room each walk belongs
// to, and the room graph that keeps 2D light inside connected rooms.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "decoration/Rooms.h"
#include "model/Sketch.h"

namespace ryn::roomsmith {

class uSetPerimeter2D;

using Walk = std::vector<std::int32_t>;  // point indices; closed walks repeat their first point

class UWallDetector {
 public:
  UWallDetector(const uSetObj& sketch, const uSetRoom2D& rooms, float defaultWallHeightCm);

  // Wall ends, neighbours and heights; forgets what was walked.
  void Run();
  const std::vector<float>& GetWallHeights() const { return heights_; }
  std::vector<float> CopyWallHeights() const { return heights_; }

  // pi going straight on, less turning towards positive angles, 2 pi turning back.
  double TurnAngle(std::int32_t p0, std::int32_t p1, std::int32_t p2) const;
  // The next point of a walk from prev to cur, -1 to stop.
  std::int32_t NextVertex(std::int32_t prev, std::int32_t cur) const;
  // The wall of the same height an outline turns into at cur (-1 none),
  // walked or not, with its turn angle: where the wall outlines meet.
  std::int32_t NextVertexAngle(std::int32_t prev, std::int32_t cur, float& angle) const;
  Walk DoWalk(std::int32_t a, std::int32_t b);
  std::vector<Walk> WalkAll();
  // Each walk into the list of the first room whose loops hold all its
  // sides, or into outer.
  void AssignWalks(const std::vector<Walk>& walks, std::vector<std::vector<Walk>>& roomLists,
                   std::vector<Walk>& outer) const;
  void JoinWalks(std::vector<Walk>& list) const;
  // For each walk, the rooms along its other side.
  std::vector<std::vector<std::int32_t>> AdjacentRooms(const std::vector<Walk>& list) const;

  int GetPointCount() const { return pointCount_; }
  int GetWallCount() const { return wallCount_; }
  // Index of the wall joining two points, -1 when none.
  int WallAt(std::int32_t a, std::int32_t b) const;
  float SideHeight(std::int32_t a, std::int32_t b) const;

 private:
  static std::uint64_t Key(std::int32_t a, std::int32_t b) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) | static_cast<std::uint32_t>(b);
  }
  bool Walked(std::int32_t a, std::int32_t b) const { return walked_.count(Key(a, b)) != 0; }
  void ComputeWallHeights();

  const uSetObj& sketch_;
  const uSetRoom2D& rooms_;
  float defaultHeight_;
  int wallCount_ = 0, pointCount_ = 0;
  std::vector<std::int32_t> endA_, endB_;
  std::vector<std::vector<std::int32_t>> neighbours_;
  std::vector<float> heights_;
  // Sparse in place of point-count-squared tables: plans of thousands of
  // points stay small.
  std::unordered_map<std::uint64_t, int> wallAt_;
  std::unordered_set<std::uint64_t> walked_;
};

class URoom2DNavigation {
 public:
  // perimeters: the free-standing ones, whose walls let a room with hidden
  // walls take the light of the room around it. The graph keeps their wall
  // ids, not the set.
  URoom2DNavigation(const uSetRoom2D& rooms, const uSetPerimeter2D& perimeters);
  void Update();

  const std::vector<std::int32_t>& GetAdjacentRooms(int room) const { return adjacent_[static_cast<std::size_t>(room)]; }
  int GetEnclosingRoom(int room) const { return enclosing_[static_cast<std::size_t>(room)]; }
  int GetGroupId(int room) const { return groupId_[static_cast<std::size_t>(room)]; }
  // The rooms of each group in index order, group 0 holding the ground.
  const std::vector<std::vector<int>>& GetGroups() const { return groups_; }

 private:
  const uSetRoom2D& rooms_;
  int roomCount_ = 0;
  std::vector<std::uint32_t> perimeterWallIds_;
  std::vector<std::vector<std::int32_t>> adjacent_;
  std::vector<int> enclosing_;
  std::vector<bool> touchesPerimeter_;
  std::vector<bool> wallsHidden_;
  std::vector<std::vector<int>> groups_;
  std::vector<int> groupId_;
};

}  // namespace ryn::roomsmith
