/*
 * Exercises the scene geometry helpers: uMesh3D face, vertex and edge bookkeeping, mesh transforms
 * and row-major placement matrices, polygon triangulation, shadow-volume geometry and per-point
 * shadow depth, wall-opening frames, and the clip-volume rejection test. BuildCube makes a closed
 * mesh that several tests reuse, and IsClosed and MaxZ inspect results. Edges exist only after
 * BuildEdges, which BuildCube calls before Freeze.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "tests/roomsmith/scene/BoxMesh.h"
#include "decoration/ObjInWall.h"
#include "scene/Mesh3D.h"

namespace ryn::roomsmith {
namespace {

// Scale applied to centimetre inputs: the opening-frame tests compare positions against
// centimetres times this value.
constexpr float kCm = 0.523222978080121f;

// A unit cube with outward, counter-clockwise faces.
void BuildCube(uMesh3D& m) {
  const std::int32_t t = m.AddTexCoord(0, 0);
  std::int32_t v[8];
  // Bit 0 of i gives x, bit 1 gives y and bit 2 gives z, so vertex 5 is (1, 0, 1).
  for (int i = 0; i < 8; ++i) v[i] = m.AddVertex(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1));
  const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  const float normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
  for (int q = 0; q < 6; ++q) {
    const std::int32_t n = m.AddNormal(normals[q][0], normals[q][1], normals[q][2]);
    const int* c = quads[q];
    // Each quad splits along its c[0] to c[2] diagonal into two triangles that keep its winding
    // and share its normal. The 12 triangles give 18 edges: the cube's 12 plus 6 diagonals.
    m.AddFace(v[c[0]], v[c[1]], v[c[2]], t, t, t, n);
    m.AddFace(v[c[0]], v[c[2]], v[c[3]], t, t, t, n);
  }
  m.BuildEdges();
  m.Freeze();
}

// Every undirected edge is used by exactly two faces.
bool IsClosed(const uMesh3D& m) {
  // Edges are keyed by their sorted endpoints so both directions count together; an empty mesh is
  // reported as not closed.
  std::map<std::pair<int, int>, int> uses;
  for (const uFace3D& f : m.GetFaces())
    for (int k = 0; k < 3; ++k) ++uses[std::minmax(f.v[k], f.v[(k + 1) % 3])];
  for (const auto& [edge, count] : uses)
    if (count != 2) return false;
  return !uses.empty();
}

TEST(Mesh, AddFaceRotatesSmallestFirstAndDropsRepeatsAndDegenerates) {
  uMesh3D m;
  struct Case {
    std::int32_t a, b, c;
    int faces;             // count after adding
    std::int32_t first[3];  // stored vertices of the first face
  };
  // AddFace rotates the indices so the smallest comes first while keeping the cycle: (3, 1, 2) is
  // stored as (1, 2, 3), so (2, 3, 1) matches it and is dropped, while (1, 3, 2) stays a separate
  // face. Faces with a repeated index are not stored.
  const Case cases[] = {
      {3, 1, 2, 1, {1, 2, 3}},  // rotated, order kept
      {2, 3, 1, 1, {1, 2, 3}},  // the same face again
      {1, 3, 2, 2, {1, 2, 3}},  // other winding: a face of its own
      {1, 1, 2, 2, {1, 2, 3}},  // degenerate
      {4, 4, 4, 2, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    m.AddFace(c.a, c.b, c.c, 10 + c.a, 10 + c.b, 10 + c.c, 0);
    ASSERT_EQ(m.GetFaceCount(), c.faces) << c.a << " " << c.b << " " << c.c;
  }
  const uFace3D& f = m.GetFaces()[0];
  EXPECT_EQ((std::vector<int>{f.v[0], f.v[1], f.v[2]}), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ((std::vector<int>{f.t[0], f.t[1], f.t[2]}), (std::vector<int>{11, 12, 13})) << "texture indices rotate along";
  // Edge links stay -1 because BuildEdges has not run on this mesh.
  EXPECT_EQ((std::vector<int>{f.e[0], f.e[1], f.e[2]}), (std::vector<int>{-1, -1, -1}));
}

TEST(Mesh, VerticesAreSharedByTheirBytes) {
  uMesh3D m;
  EXPECT_EQ(m.AddVertex(1, 2, 3), 0);
  EXPECT_EQ(m.AddVertex(1, 2, 4), 1);
  EXPECT_EQ(m.AddVertex(1, 2, 3), 0);
  EXPECT_EQ(m.AddVertex(0.0f, 0, 0), 2);
  // Zero and negative zero compare equal as floats but differ in their sign bit, so they get
  // separate indices.
  EXPECT_EQ(m.AddVertex(-0.0f, 0, 0), 3) << "compared as bytes";
  EXPECT_EQ(m.AddTexCoord(0.5f, 0.5f), m.AddTexCoord(0.5f, 0.5f));
  EXPECT_EQ(m.AddNormal(0, 0, 1), m.AddNormal(0, 0, 1));
}

TEST(Mesh, ClosedCubeHasEighteenEdgesOfTwoFacesEach) {
  uMesh3D m;
  BuildCube(m);
  ASSERT_EQ(m.GetFaceCount(), 12);
  EXPECT_EQ(m.GetEdgeCount(), 18);
  for (const uEdge3D& e : m.GetEdges()) {
    EXPECT_LT(e.lower, e.higher);
    EXPECT_GE(e.firstFace, 0);
    EXPECT_GE(e.secondFace, 0);
  }
  for (const uFace3D& f : m.GetFaces())
    for (std::int32_t e : f.e) EXPECT_GE(e, 0) << "every face knows its three edges";
  EXPECT_TRUE(IsClosed(m));
}

TEST(Mesh, TransformTurnsTheModelsYAndMirrorsReverseWinding) {
  {
    uMesh3D m;
    m.AddVertex(1, 2, 3);
    m.AddNormal(0, 1, 0);
    // Even with the identity matrix and no mirror, Transform negates y on both vertices and
    // normals.
    m.Transform(SetIdentity4(), false, false);
    EXPECT_EQ(m.GetVertices()[0], (Vec3{1, -2, 3}));
    EXPECT_EQ(m.GetNormals()[0], (Vec3{0, -1, 0}));
  }
  struct Case {
    bool mx, my, reversed;
  };
  for (const Case c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, true}, Case{true, true, false}}) {
    uMesh3D m;
    const std::int32_t a = m.AddVertex(0, 0, 0), b = m.AddVertex(1, 0, 0), d = m.AddVertex(0, 1, 0);
    m.AddNormal(0, 0, 1);
    m.AddTexCoord(0, 0);
    m.AddFace(a, b, d, 0, 0, 0, 0);
    m.Transform(MakeTranslation4(5, 0, 0), c.mx, c.my);
    const uFace3D& f = m.GetFaces()[0];
    // One mirror reverses the winding, so the stored face runs d, b, a; mirroring both axes
    // restores it. Vertex b at x 1 lands at 1 + 5 = 6, or at −1 + 5 = 4 when mirrored in x, so the
    // mirror acts before the translation.
    EXPECT_EQ(f.v[0] == d && f.v[2] == a, c.reversed) << c.mx << c.my;
    const Vec3 p = m.GetVertices()[static_cast<std::size_t>(b)];
    EXPECT_FLOAT_EQ(p.x, c.mx ? 4 : 6);
  }
}

TEST(Mesh, PlacementMatricesMultiplyRowByRow) {
  const Matrix4 m = MultiplyMatrix4(MakeTranslation4(10, 20, 30), MakeScale4(2, 3, 4));
  // Row-major, with the translation in elements 3, 7 and 11: the product scales first, then
  // translates.
  const Matrix4 want{2, 0, 0, 10, 0, 3, 0, 20, 0, 0, 4, 30, 0, 0, 0, 1};
  EXPECT_EQ(m, want);
  const Matrix4 r = MakeRotationZ4(90);
  EXPECT_NEAR(r[1], -1, 1e-6);
  // A 90° turn about z puts −sin in element 1 and sin in element 4.
  EXPECT_NEAR(r[4], 1, 1e-6);
}

TEST(Triangulation, CounterClockwisePolygonsAreCutIntoEarsAndClockwiseOnesGiveUp) {
  // A square with a notch dipping from the top edge to (5, 4). Its five vertices give three ears,
  // and the cut-out triangle (10, 10), (5, 4), (0, 10) has area 10 × 6 / 2 = 30.
  const std::vector<PlanPoint> ccw{{0, 0}, {10, 0}, {10, 10}, {5, 4}, {0, 10}};
  std::vector<std::array<std::int32_t, 3>> tris;
  EXPECT_TRUE(Triangulate(ccw, tris));
  EXPECT_EQ(tris.size(), 3u);
  double area = 0;
  for (const auto& t : tris) {
    const PlanPoint &a = ccw[t[0]], &b = ccw[t[1]], &c = ccw[t[2]];
    const double twice = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    EXPECT_GT(twice, 0);
    area += twice / 2;
  }
  EXPECT_DOUBLE_EQ(area, 100 - 30) << "the notch stays out";

  const std::vector<PlanPoint> cw{{0, 0}, {0, 10}, {10, 10}, {10, 0}};
  tris.clear();
  // A clockwise square fails and leaves the output empty; two points fail as well.
  EXPECT_FALSE(Triangulate(cw, tris));
  EXPECT_TRUE(tris.empty());
  EXPECT_FALSE(Triangulate({{0, 0}, {1, 0}}, tris));
}

TEST(Shadows, LightAboveACubeLeavesTheTopLitWithFourSilhouetteEdges) {
  uMesh3D m;
  BuildCube(m);
  ShadowGeometry g;
  // With the light at (0.5, 0.5, 10) above the unit cube, only the two z = 1 triangles face it.
  // The far cap holds ten triangles, as many as the faces turned away, with every point at w 0,
  // and the silhouette is the top square's four edges.
  CollectShadowGeometry(m, {0.5f, 0.5f, 10, 1}, g);
  EXPECT_EQ(g.litFaces.size(), 2u * 3) << "the two top triangles";
  EXPECT_EQ(g.farCap.size(), 10u * 3);
  for (const Vec4& p : g.farCap) EXPECT_EQ(p.w, 0) << "pushed to infinity";
  ASSERT_EQ(g.edges.size(), 4u);
  // Wound as the lit face: counter-clockwise seen from above.
  double turn = 0;
  for (const Edge3& e : g.edges) {
    EXPECT_EQ(e.a.z, 1);
    EXPECT_EQ(e.b.z, 1);
    // Sums cross products about the top centre (0.5, 0.5); a positive total means the edges run
    // counter-clockwise seen from +z.
    turn += (e.a.x - 0.5) * (e.b.y - 0.5) - (e.a.y - 0.5) * (e.b.x - 0.5);
  }
  EXPECT_GT(turn, 0);
}

uObjInWall Opening(float raisingCm, float heightCm) {
  uObjInWall o;
  o.SetPosition(100, 50);
  o.SetAngle(30);
  o.SetHalfWidth(20);
  o.SetRaising(raisingCm);
  o.SetHeight(heightCm);
  return o;
}

float MaxZ(const uMesh3D& m) {
  // An empty mesh returns -1e9; the frame test reads this only when triangles were made.
  float z = -1e9f;
  for (const Vec3& v : m.GetVertices()) z = std::max(z, v.z);
  return z;
}

// A shade 20 to 30 above a light: a point counts as deep in its shadow as
// the shade's faces turned to the light that stand between them.
TEST(Shadows, APointLiesInTheShadowOfWhatTheLightSeesBetweenThem) {
  const auto shade = rtest::Box(-10, -10, 10, 10, 30, 20);
  const Vec4 light{0, 0, 0, 1};
  struct Case {
    const char* where;
    Vec3 point;
    int depth;
  };
  // From the light at the origin, the ray to (40, 30, 200) crosses z 20 to 30 at x 4 to 6 and y 3
  // to 4.5, inside the shade's ±10, so its depth is 1. The ray to (300, 0, 200) is at x 30 to 45
  // there and misses the shade.
  for (const Case& c : {Case{"straight above", {0, 0, 200}, 1}, Case{"above at a slant", {40, 30, 200}, 1},
                        Case{"inside the shade", {0, 0, 25}, 1}, Case{"between light and shade", {0, 0, 10}, 0},
                        Case{"beside", {300, 0, 200}, 0}, Case{"below the light", {0, 0, -100}, 0}}) {
    SCOPED_TRACE(c.where);
    EXPECT_EQ(ShadowDepthAt(*shade, light, c.point), c.depth);
  }
  // A second shade above the first: twice as deep.
  const auto upper = rtest::Box(-10, -10, 10, 10, 60, 50);
  EXPECT_EQ(ShadowDepthAt(*shade, light, {0, 0, 200}) + ShadowDepthAt(*upper, light, {0, 0, 200}), 2);
}

TEST(OpeningFrames, BoxesFollowSillJambsAndHeadUnderTheCap) {
  struct Case {
    const char* what;
    float raising, height;
    int level;
    int triangles;
    float topCm;  // highest point
  };
  // Each box is 12 triangles: a door has two jambs and a head (36), and a window adds a sill (48).
  // Case four's top of 149 puts the level-2 cap at 150, which also bounds case three's head. Level
  // 1 leaves the 200 cm door whole, and level 3 removes the window.
  const Case cases[] = {
      {"door: jambs and head", 0, 200, 1, 36, 200},
      {"window: sill, jambs and head", 100, 90, 1, 48, 190},
      {"cap between head bottom and top: head to the full height", 60, 90, 2, 48, 150},
      {"cap under the head: no head, jambs 1 cm under the cap", 100, 90, 2, 36, 149},
      {"window above the low level: nothing", 100, 90, 3, 0, 0},
  };
  for (const Case& c : cases) {
    const uObjInWall o = Opening(c.raising, c.height);
    uMesh3D m;
    m.BuildOpeningFrame(o, LevelCap(c.level), 1, 220);
    EXPECT_EQ(m.GetFaceCount(), c.triangles) << c.what;
    if (c.triangles > 0) {
      EXPECT_NEAR(MaxZ(m), c.topCm * kCm, 1e-3) << c.what;
      EXPECT_EQ(m.GetColor(), (Vec3{1, 1, 1}));
    }
  }
}

TEST(OpeningFrames, TheTwoSidesAreMirrorImagesAcrossTheWall) {
  const uObjInWall o = Opening(100, 90);
  uMesh3D one, zero;
  // Both frames are given -1 as the cap and differ only in the side argument, 1 or 0.
  one.BuildOpeningFrame(o, -1, 1, 220);
  zero.BuildOpeningFrame(o, -1, 0, 220);
  ASSERT_EQ(one.GetFaceCount(), zero.GetFaceCount());
  // Across the wall: the frame reaches 11.5 cm to the right of the wall's
  // direction on side 1 and to the left on side 0.
  const double t = 30 * 3.141592653589793 / 180;
  auto across = [&](const uMesh3D& m) {
    double lo = 1e9, hi = -1e9;
    for (const Vec3& v : m.GetVertices()) {
      // Signed distance along the wall's left normal (−sin 30°, cos 30°), measured from the
      // opening position (100, 50).
      const double d = -(v.x - 100) * std::sin(t) + (v.y - 50) * std::cos(t);
      lo = std::min(lo, d), hi = std::max(hi, d);
    }
    return std::pair{lo, hi};
  };
  EXPECT_NEAR(across(one).first, -11.5 * kCm, 1e-3);
  EXPECT_NEAR(across(one).second, 0, 1e-3);
  EXPECT_NEAR(across(zero).first, 0, 1e-3);
  EXPECT_NEAR(across(zero).second, 11.5 * kCm, 1e-3);
}

// Points all beyond one side of the clip volume are clipped away whole; a
// set that straddles it, lies beyond different sides, or only touches a
// side within a hair is kept. Points at infinity (w 0) follow the same rule.
TEST(ClipVolume, WhollyOutsideOnlyBeyondOneAndTheSameSide) {
  std::array<double, 16> identity{};
  for (std::size_t i = 0; i < 4; ++i) identity[i * 5] = 1;
  // A translation by +3 in x, column-major: what lay at x = -3 is now at the middle.
  std::array<double, 16> moved = identity;
  moved[12] = 3;
  struct Case {
    const char* name;
    const std::array<double, 16>* clip;
    std::vector<Vec4> points;
    bool outside;
  };
  // The cases fit a test of each coordinate against ±w: (1.5, 0, 0, 1) has x > w. With w 0, (1, 0,
  // 0, 0) is still beyond the right side, but (0, 0, 0, 0) is beyond no side, so its set is kept.
  // An empty set is not outside.
  const std::vector<Case> cases = {
      {"right of the volume", &identity, {{1.5f, 0, 0, 1}, {2, 0.5f, 0, 1}, {1.01f, -3, 9, 1}}, true},
      {"below it", &identity, {{0, -1.2f, 0, 1}, {5, -4, 0, 1}}, true},
      {"beyond the far side", &identity, {{0, 0, 1.5f, 1}, {0.2f, 0.1f, 3, 1}}, true},
      {"straddling the right side", &identity, {{1.5f, 0, 0, 1}, {0.5f, 0, 0, 1}}, false},
      {"beyond two different sides", &identity, {{1.5f, 0, 0, 1}, {0, 1.5f, 0, 1}}, false},
      {"on the side within a hair", &identity, {{1.00001f, 0, 0, 1}, {1.00001f, 0.5f, 0, 1}}, false},
      {"at infinity beyond the right", &identity, {{1, 0, 0, 0}, {2, 0.5f, 0, 0}}, true},
      {"at infinity along the view", &identity, {{0, 0, 0, 0}, {0.5f, 0.5f, 0, 0}}, false},
      {"inside once moved", &moved, {{-3, 0, 0, 1}, {-2.5f, 0.5f, 0, 1}}, false},
      {"outside once moved", &moved, {{0, 0, 0, 1}, {-1.5f, 0, 0, 1}}, true},
      {"no points", &identity, {}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(WhollyOutsideClipVolume(*c.clip, c.points.data(), c.points.size()), c.outside) << c.name;
}

}  // namespace
}  // namespace ryn::roomsmith
