// Where a shadow pass's quads can still change a count: how deep below the
// surfaces a quad may be left out, what of a quad lies above that depth, and
// the squares a pass is drawn in.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "scene/PassCells.h"

namespace ryn::roomsmith {
namespace {

using Matrix = std::array<double, 16>;

Matrix Perspective(double fovyDegrees, double aspect, double zNear, double zFar) {
  const double f = 1 / std::tan(fovyDegrees * 3.141592653589793 / 360);
  Matrix m{};
  m[0] = f / aspect;
  m[5] = f;
  m[10] = (zFar + zNear) / (zNear - zFar);
  m[11] = -1;
  m[14] = 2 * zFar * zNear / (zNear - zFar);
  return m;
}

// An eye at height h over the origin looking straight down.
Matrix LookingDownFrom(double h) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -h, 1}; }

Matrix Times(const Matrix& a, const Matrix& b) {
  Matrix out{};
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r)
      for (int k = 0; k < 4; ++k) out[static_cast<std::size_t>(c * 4 + r)] += a[static_cast<std::size_t>(k * 4 + r)] * b[static_cast<std::size_t>(c * 4 + k)];
  return out;
}

Box3 Room(float size, float height) {
  Box3 b;
  b.Grow(-size, -size, 0);
  b.Grow(size, size, height);
  return b;
}

TEST(SafeDepthReach, GrowsWithTheSurfacesDistanceAndGivesUpWhereDepthsBlur) {
  const Matrix p = Perspective(40, 1.4, 0.5, 30000);
  const double near = SafeDepthReach(p, LookingDownFrom(1000), Room(300, 100));
  const double far = SafeDepthReach(p, LookingDownFrom(3000), Room(300, 100));
  EXPECT_GT(near, 0);
  EXPECT_GT(far, 4 * near) << "depth steps widen with the square of the distance";
  // Depth differences the reach stands for are far above one step of a
  // 24-bit buffer: at 1100 units, a step is about 0.5 / 1100² of depth.
  EXPECT_GT(near * 0.5 / (1100.0 * 1100.0), 30 / 16777216.0);
  struct Case {
    const char* what;
    Matrix projection, modelview;
  };
  Matrix ortho{};
  ortho[0] = ortho[5] = 0.001;
  ortho[10] = -0.0001;
  ortho[15] = 1;
  for (const Case& c : {Case{"orthographic", ortho, LookingDownFrom(1000)},
                        Case{"eye below the floor", p, LookingDownFrom(-5)},
                        Case{"too far for the depth buffer", p, LookingDownFrom(400000)}}) {
    SCOPED_TRACE(c.what);
    EXPECT_LT(SafeDepthReach(c.projection, c.modelview, Room(300, 100)), 0);
  }
}

TEST(QuadRectAbove, KeepsWhatLiesAboveTheFloorOnly) {
  const Matrix clip = Times(Perspective(60, 1, 0.5, 30000), LookingDownFrom(1000));
  const std::array<int, 4> viewport{0, 0, 400, 400};
  // A wall-like quad from z 0 up to 200 over x -100 .. 100 at y 50, seen
  // from above; and the quad a lamp at (0, -100, 300) casts from a table
  // edge down to infinity.
  const std::array<Vec4, 4> wall{Vec4{-100, 50, 0, 1}, Vec4{100, 50, 0, 1}, Vec4{100, 50, 200, 1}, Vec4{-100, 50, 200, 1}};
  const std::array<Vec4, 4> down{Vec4{50, -150, 80, 1}, Vec4{-50, -150, 80, 1}, Vec4{-50, -50, -220, 0},
                                 Vec4{50, -50, -220, 0}};
  const PixelRect wholeWall = QuadRectAbove(wall, -1e9, clip, viewport);
  EXPECT_FALSE(wholeWall.Empty());
  EXPECT_EQ(QuadRectAbove(wall, -10, clip, viewport), wholeWall);
  EXPECT_TRUE(QuadRectAbove(wall, 250, clip, viewport).Empty());
  EXPECT_FALSE(QuadRectAbove(wall, 100, clip, viewport).Empty());
  // Down to infinity the quad runs to the picture's edge; cut at the floor,
  // only its stretch above it is left, near the table.
  const PixelRect toInfinity = QuadRectAbove(down, -1e9, clip, viewport);
  const PixelRect aboveFloor = QuadRectAbove(down, -20, clip, viewport);
  EXPECT_FALSE(aboveFloor.Empty());
  EXPECT_LT((aboveFloor.x1 - aboveFloor.x0) * (aboveFloor.y1 - aboveFloor.y0),
            (toInfinity.x1 - toInfinity.x0) * (toInfinity.y1 - toInfinity.y0) / 2);
}

TEST(CellsOfPass, EachSquareListsTheQuadsReachingItInOrder) {
  // Squares of 64 from the viewport's corner at (10, 20); the pass covers
  // (40, 30) .. (250, 150).
  const PixelRect rect{40, 30, 250, 150};
  const std::vector<PixelRect> quads = {
      {0, 0, 60, 60},        // the first square only
      {100, 90, 200, 100},   // two squares side by side, one row up
      {300, 300, 400, 400},  // outside the pass
      {},                    // nothing above the floor
      {45, 35, 46, 36},      // the first square again
  };
  const PassCells cells = CellsOfPass(quads, rect, 10, 20);
  ASSERT_EQ(cells.cells.size(), 3u);
  EXPECT_EQ(cells.cells[0], (PixelRect{40, 30, 74, 84})) << "cut to the pass";
  EXPECT_EQ(cells.quads[0], (std::vector<std::uint32_t>{0, 4}));
  EXPECT_EQ(cells.cells[1], (PixelRect{74, 84, 138, 148}));
  EXPECT_EQ(cells.cells[2], (PixelRect{138, 84, 202, 148}));
  EXPECT_EQ(cells.quads[1], std::vector<std::uint32_t>{1});
  EXPECT_EQ(cells.quads[2], std::vector<std::uint32_t>{1});
  EXPECT_EQ(cells.bounds, (PixelRect{40, 30, 202, 148}));
  EXPECT_TRUE(CellsOfPass({{300, 300, 400, 400}}, rect, 0, 0).bounds.Empty()) << "no quad reaches the pass";
  // Squares of 128: the quads of the first row share one, the second row's
  // quad spans two.
  const PassCells coarse = CellsOfPass(quads, rect, 10, 20, 128);
  ASSERT_EQ(coarse.cells.size(), 2u);
  EXPECT_EQ(coarse.cells[0], (PixelRect{40, 30, 138, 148}));
  EXPECT_EQ(coarse.quads[0], (std::vector<std::uint32_t>{0, 1, 4}));
  EXPECT_EQ(coarse.cells[1], (PixelRect{138, 30, 250, 148}));
  EXPECT_EQ(coarse.quads[1], std::vector<std::uint32_t>{1});
}

}  // namespace
}  // namespace ryn::roomsmith
