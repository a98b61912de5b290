// The stitcher's roads with their large allocations refused, one at a time,
// all through the program's windows as a user goes them:
//   row      eight shots loaded and stitched, the crop window's Continue and
//            a save in each format (JPEG, BMP, six cube faces, the layered
//            document);
//   cube     six cube faces, the run, a JPEG and the six faces again.
// A first walk counts, step by step, the program's allocations of at least
// 64 KB (the pictures behind the class library's bitmaps among them). Then
// each walk j refuses, in every step, the jth of that step's allocations
// (every one in turn where a step makes no more than there are walks, a
// seeded sample of them wherever it makes more), each walk in a process of
// its own. Whatever a refusal hits, the program says so in its own box,
// nothing it throws passes through the toolkit, it goes on (the walk takes
// the step again, and the road still ends with every file saved), the
// panorama is kept wherever the step lets it be (nothing after the crop
// window's first showing needs a run again but a run that ran out of
// memory itself), and the process ends cleanly: in the sanitizer build no
// report and no leak.
//
// Each road's walks are shared out among entries of their own, each of
// which counts first, to keep every entry within the time a test may take
// in the sanitizer build on two cores. By hand, RYN_ALLOC_WALK_ONE=k0,k1,...
// walks one plan (the allocation refused in each step, 0 for none) in the
// road's first entry and prints the refused allocations' call stacks.
#include <gtest/gtest.h>

#include <cstdlib>

#include "walk.h"

// One walk, in the process of its own that a shard starts:
// RYN_ALLOC_WALK_ROAD names the road, RYN_ALLOC_WALK_PLAN the allocation
// refused in each step (0: none), RYN_ALLOC_WALK_SHOTS_FOLDER holds the
// pictures, RYN_ALLOC_WALK_REPORT is where the walk writes what it saw.
TEST(AllocationWalkChild, WalksTheRoad) {
  const char* plan = std::getenv("RYN_ALLOC_WALK_PLAN");
  if (!plan || !*plan) GTEST_SKIP() << "walked by the shards";
  const char* name = std::getenv("RYN_ALLOC_WALK_ROAD");
  walk::Road* road = walk::RoadNamed(name ? name : "row");
  ASSERT_NE(road, nullptr) << name;
  walk::WalkHere(*road);
}

TEST(AllocationWalk, Shard0) { walk::WalkShard(walk::RowRoad(), 0); }
TEST(AllocationWalk, Shard1) { walk::WalkShard(walk::RowRoad(), 1); }
TEST(AllocationWalk, Shard2) { walk::WalkShard(walk::RowRoad(), 2); }
TEST(AllocationWalk, Shard3) { walk::WalkShard(walk::RowRoad(), 3); }
TEST(AllocationWalk, Shard4) { walk::WalkShard(walk::RowRoad(), 4); }
TEST(AllocationWalk, Shard5) { walk::WalkShard(walk::RowRoad(), 5); }


TEST(AllocationWalk, CubeFaces0) { walk::WalkShard(walk::CubeRoad(), 0); }
TEST(AllocationWalk, CubeFaces1) { walk::WalkShard(walk::CubeRoad(), 1); }
