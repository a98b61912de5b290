/*
 * Checks that stairs drawn in the plan become closed triangle meshes whose faces look outward,
 * with the texture coordinates their sides, risers and treads expect. Each test gives a uStair2D
 * its points and sizes and calls BuildStepLines. A uStair3D then derives the geometry from it,
 * with or without a texture row, and uMesh3D::BuildFromStair turns that into faces. The helpers
 * judge a mesh by how often each edge is used, by its signed volume and by which way its normals
 * point. The texture tests acquire a row from a uTexLib and release it at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "scene/Stairs3D.h"

namespace ryn::roomsmith {
namespace {

// Centimetre values are multiplied by this factor wherever they are compared with mesh
// coordinates.
constexpr float kStairsCm = 0.523222978080121f;

// How many faces use each undirected edge.
std::map<std::pair<int, int>, int> EdgeUses(const uMesh3D& m) {
  // Keyed by std::minmax of the two vertex indices, so an edge walked a to b by one face and b to
  // a by its neighbour lands on one key.
  std::map<std::pair<int, int>, int> uses;
  for (const uFace3D& f : m.GetFaces())
    for (int k = 0; k < 3; ++k) ++uses[std::minmax(f.v[k], f.v[(k + 1) % 3])];
  return uses;
}

// Closed means every edge is used by exactly two faces.
bool StairsIsClosed(const uMesh3D& m) {
  const auto uses = EdgeUses(m);
  for (const auto& [edge, count] : uses)
    if (count != 2) return false;
  // Without this a mesh with no faces would pass, since the loop finds no bad edge.
  return !uses.empty();
}

// A straight stair along x: 5.5 step depths long gives five steps and a
// landing at the top.
std::unique_ptr<uStair2D> Straight(bool beginToEnd) {
  auto s = std::make_unique<uStair2D>();
  s->SetWidthCm(100);
  s->SetStepDepthCm(30);
  s->SetHeightCm(250);
  s->SetBeginToEnd(beginToEnd);
  s->AddPoint(100, 100);
  // The run is 5.5 depths of 30 cm, scaled like every other length here.
  s->AddPoint(100 + 5.5f * 30 * kStairsCm, 100);
  s->BuildStepLines();
  return s;
}

float MaxZAt(const uMesh3D& m, float x) {
  // -1 tells "no vertex at this x" apart from a vertex on the floor at z 0.
  float z = -1;
  for (const Vec3& v : m.GetVertices())
    if (std::fabs(v.x - x) < 1e-3f) z = std::max(z, v.z);
  return z;
}

// The signed volume: positive when every face looks out of the solid.
double Volume(const uMesh3D& m) {
  double volume = 0;
  for (const uFace3D& f : m.GetFaces()) {
    const Vec3 &a = m.GetVertices()[f.v[0]], &b = m.GetVertices()[f.v[1]], &c = m.GetVertices()[f.v[2]];
    // The scalar triple product a·(b×c), over 6, is the signed volume of the tetrahedron from the
    // origin to this face; over a closed mesh the origin's choice cancels out.
    volume += (a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x)) / 6;
  }
  return volume;
}

// Every face's normal points the way its winding does.
bool NormalsFollowWinding(const uMesh3D& m) {
  for (const uFace3D& f : m.GetFaces()) {
    const Vec3 g = TriangleNormal(m.GetVertices()[f.v[0]], m.GetVertices()[f.v[1]], m.GetVertices()[f.v[2]]);
    const Vec3& n = m.GetNormals()[f.faceNormal];
    // A zero dot product, a stored normal lying in the face's plane, fails as well as an opposite
    // one.
    if (g.x * n.x + g.y * n.y + g.z * n.z <= 0) return false;
  }
  return true;
}

TEST(Stairs3D, AStraightStairIsAClosedSolidWalkedEitherWay) {
  // Five blocks of one depth each at 1/5 .. 5/5 of the height, the top one
  // half deep; walked down the same blocks stand in the other order.
  const double width = 100 * kStairsCm, depth = 30 * kStairsCm, h = 250 * kStairsCm;
  // Walked up the sum is 2.5 block volumes; walked down, below, it is 3.0, with a tolerance of 1%
  // of one width x depth x height block.
  const double volume = width * depth * h * (0.2 + 0.4 + 0.6 + 0.8 + 0.5);
  for (bool up : {true, false}) {
    SCOPED_TRACE(up ? "up" : "down");
    const auto stair = Straight(up);
    ASSERT_EQ(stair->GetSteps(), 5);
    const uStair3D s3(*stair, nullptr);
    uMesh3D m;
    m.BuildFromStair(s3);
    EXPECT_TRUE(StairsIsClosed(m));
    // -1 would mark an edge that only one face uses.
    for (const uEdge3D& e : m.GetEdges()) EXPECT_NE(e.secondFace, -1);
    EXPECT_TRUE(NormalsFollowWinding(m));
    EXPECT_NEAR(Volume(m), up ? volume : width * depth * h * (1 + 0.8 + 0.6 + 0.4 + 0.2), 1e-2 * width * depth * h);
  }
}

TEST(Stairs3D, TheFirstBlockIsTheLowestOrTheTallest) {
  const auto up = Straight(true);
  const auto down = Straight(false);
  const uStair3D u3(*up, nullptr), d3(*down, nullptr);
  uMesh3D m, n;
  m.BuildFromStair(u3);
  n.BuildFromStair(d3);
  EXPECT_NEAR(MaxZAt(m, 100 + 5.5f * 30 * kStairsCm), 250 * kStairsCm, 1e-3) << "the back face reaches the full height";
  EXPECT_EQ(MaxZAt(m, 100), 0) << "a first line on the floor leaves no front face";
  EXPECT_NEAR(MaxZAt(n, 100), 250 * kStairsCm, 1e-3) << "walked down: a front face of full height";
  bool front = false;
  for (const uFace3D& f : n.GetFaces()) {
    const Vec3 &a = n.GetVertices()[f.v[0]], &b = n.GetVertices()[f.v[1]], &c = n.GetVertices()[f.v[2]];
    // Exact float equality holds because 100 is the first point's own x, copied into the front
    // face's vertices.
    if (a.x == 100 && b.x == 100 && c.x == 100) front = true;
  }
  EXPECT_TRUE(front);
}

TEST(Stairs3D, AStairShorterThanAStepWalkedDownIsOneClosedBlock) {
  uStair2D stair;
  stair.SetHeightCm(100);
  stair.SetBeginToEnd(false);
  stair.AddPoint(0, 0);
  stair.AddPoint(5, 0);  // shorter than a step: only its first and last line
  stair.BuildStepLines();
  ASSERT_EQ(stair.GetStepLines().size(), 2u);
  const uStair3D s3(stair, nullptr);
  uMesh3D m;
  m.BuildFromStair(s3);
  // Six quads of two triangles each.
  EXPECT_EQ(m.GetFaceCount(), 12) << "front, back, two sides, tread and underside";
  EXPECT_TRUE(StairsIsClosed(m));
}

TEST(Stairs3D, WinderStepsShareTheUOfTheirMeetingCorner) {
  uTexLib cache;
  cache.SetNotice([](const std::string&, const std::string&, TextureProblem) {});
  SetTextureGlCalls({});
  uTexLibRow* row = cache.Acquire("/nonexistent/steps.jpg");
  uStair2D stair;
  stair.AddPoint(100, 100);
  stair.AddPoint(250, 100);
  stair.AddPoint(250, 250);
  stair.BuildStepLines();
  const uStair3D s3(stair, row);
  const auto& lines = s3.GetStepLines();
  int winders = 0;
  for (std::size_t k = 0; k + 1 < lines.size(); ++k) {
    const auto& S = lines[k];
    const auto& T = lines[k + 1];
    const auto& c = s3.GetTreads()[k];
    // Two consecutive lines that share their first end meet at a corner on that side, so the
    // tread's corners 0 and 2 must carry the same u; sharing the second end checks corners 1 and 3
    // instead.
    if (S.x1 == T.x1 && S.y1 == T.y1) {
      EXPECT_EQ(c[0].u, c[2].u) << k;
      ++winders;
    } else if (S.x2 == T.x2 && S.y2 == T.y2) {
      EXPECT_EQ(c[1].u, c[3].u) << k;
      ++winders;
    }
  }
  EXPECT_GT(winders, 0);
  uMesh3D m;
  m.BuildFromStair(s3);
  EXPECT_GT(m.GetFaceCount(), 0);
  cache.Release(row);
}

TEST(Stairs3D, TextureCoordinatesFollowTheSidesAndRisers) {
  const auto stair = Straight(true);
  uTexLib cache;
  cache.SetNotice([](const std::string&, const std::string&, TextureProblem) {});
  SetTextureGlCalls({});
  uTexLibRow* row = cache.Acquire("/nonexistent/steps.jpg");  // a white 64 x 64 stand-in
  const uStair3D s3(*stair, row);
  // The factor by which the expected u and v values below are scaled.
  const float perUnit = 1 / 26.161148904006048f;
  const auto& lines = s3.GetStepLines();
  ASSERT_EQ(s3.GetSideA().size(), lines.size());
  EXPECT_EQ(s3.GetSideA()[0].u, 0);
  EXPECT_NEAR(s3.GetSideA()[1].u, -30 * kStairsCm * perUnit, 1e-4) << "side A runs backwards";
  EXPECT_NEAR(s3.GetSideB()[1].u, 30 * kStairsCm * perUnit, 1e-4);
  // One rise is 0.2 of the 250 cm height, since the stair has five steps.
  EXPECT_NEAR(s3.GetSideA()[1].v, -0.2f * 250 * kStairsCm * perUnit, 1e-4);
  ASSERT_EQ(s3.GetRisers().size(), lines.size() - 1);
  const auto& riser = s3.GetRisers()[0];
  EXPECT_NEAR(riser[3].u, 100 * kStairsCm * perUnit, 1e-4) << "the stair's width across";
  EXPECT_NEAR(riser[0].v, 0.2f * 250 * kStairsCm * perUnit, 1e-4) << "one step's rise";
  ASSERT_EQ(s3.GetTreads().size(), lines.size() - 1);
  EXPECT_EQ(s3.GetTreads()[1][1].u, s3.GetTreads()[0][3].u) << "each tread starts where the last ended";
  uMesh3D m;
  m.BuildFromStair(s3);
  EXPECT_EQ(m.GetTexture(), row);
  cache.Release(row);
}

}  // namespace
}  // namespace ryn::roomsmith
