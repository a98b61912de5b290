// The 3D view's indexed triangle mesh. Furniture, doors and windows come
// from mesh group files; stairs, wall prisms and opening frames are built
// here vertex by vertex with de-duplication. Every mesh carries an edge list
// with the one or two faces of each edge, which the stencil shadow volumes
// walk to find silhouettes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "decoration/Rooms.h"
#include "model/Helpers.h"

namespace ryn::roomsmith {

class uTexLibRow;
class uSetWall3D;
class uObjInWall;
class uStair3D;

// 4 x 4 floats row by row, the translation in the fourth column.
using Matrix4 = std::array<float, 16>;

Matrix4 SetIdentity4();
Matrix4 MakeScale4(float sx, float sy, float sz);
Matrix4 MakeTranslation4(float tx, float ty, float tz);
Matrix4 MakeRotationZ4(float degrees);
// a x b
Matrix4 MultiplyMatrix4(const Matrix4& a, const Matrix4& b);

// Heights the wall prisms and frames are cut at for the three wall-height
// levels; level 1 stands for the full wall height.
inline constexpr float kLevelCapMedium = 78.483444f;  // 150 cm
inline constexpr float kLevelCapLow = 26.161148f;     // 50 cm
// The cap of a wall-height level (1, 2, 3); -1 for the full height.
float LevelCap(int level);

struct uFace3D {
  std::int32_t v[3] = {0, 0, 0};
  std::int32_t e[3] = {-1, -1, -1};
  std::int32_t t[3] = {0, 0, 0};
  std::int32_t faceNormal = 0;
  std::int32_t n[3] = {0, 0, 0};
};
static_assert(sizeof(uFace3D) == 13 * 4, "a face is the 13 int32 of its file record");

struct uEdge3D {
  std::int32_t lower = 0, higher = 0;
  std::int32_t firstFace = -1, secondFace = -1;
};
static_assert(sizeof(uEdge3D) == 16, "an edge is the 4 int32 of its file record");

struct uTexCoord {
  float u = 0, v = 0;
};

class uMesh3D {
 public:
  uMesh3D() = default;
  uMesh3D(const uMesh3D&) = delete;
  uMesh3D& operator=(const uMesh3D&) = delete;

  // Index of a vertex (texture coordinate, normal) with the same bytes, or
  // of the one appended: shared corners keep the edge list connected.
  std::int32_t AddVertex(float x, float y, float z);
  std::int32_t AddTexCoord(float u, float v);
  std::int32_t AddNormal(float x, float y, float z);
  // Degenerate index triples and faces already present (same vertices, same
  // cyclic order) are dropped; a face is kept with its smallest vertex index
  // first.
  void AddFace(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t ta, std::int32_t tb, std::int32_t tc,
               std::int32_t n);
  void BuildEdges();
  void AddEdge(std::int32_t a, std::int32_t b, std::int32_t face);
  // Ends building: the look-up tables used for de-duplication go.
  void Freeze();
  void FreeArrays();

  // Turns the model's vertices and normals by the matrix; exactly one
  // mirror reverses every face's winding so front faces stay front faces.
  // The model's y enters with its sign turned.
  void Transform(const Matrix4& m, bool mirrorX, bool mirrorY);

  void SetColor(float r, float g, float b) { colour_ = {r, g, b}; }
  const Vec3& GetColor() const { return colour_; }
  void SetTexture(uTexLibRow* row) { texture_ = row; }
  uTexLibRow* GetTexture() const { return texture_; }

  int GetVertexCount() const { return static_cast<int>(vertices_.size()); }
  int GetFaceCount() const { return static_cast<int>(faces_.size()); }
  int GetEdgeCount() const { return static_cast<int>(edges_.size()); }
  int GetNormalCount() const { return static_cast<int>(normals_.size()); }
  int GetTexCoordCount() const { return static_cast<int>(texCoords_.size()); }
  const std::vector<Vec3>& GetVertices() const { return vertices_; }
  const std::vector<uFace3D>& GetFaces() const { return faces_; }
  const std::vector<uEdge3D>& GetEdges() const { return edges_; }
  const std::vector<Vec3>& GetNormals() const { return normals_; }
  const std::vector<uTexCoord>& GetTexCoords() const { return texCoords_; }

  // A mesh record taken as it stands in a file (already validated).
  void Assign(std::vector<Vec3> vertices, std::vector<uFace3D> faces, std::vector<Vec3> normals,
              std::vector<uTexCoord> texCoords, std::vector<uEdge3D> edges);

  // Generators. The shadow caster of wall piece k under the cap (plan
  // units; 0 or less for the full wall height in cm given).
  void BuildWallPrism(const uSetWall3D& walls, int k, float cap, float wallHeightCm);
  // The frame of a door or window as up to four boxes, cut under the cap
  // (negative: the full wall height in cm given), on side 1 or 0 of the wall.
  void BuildOpeningFrame(const uObjInWall& opening, float cap, int side, float wallHeightCm);
  void BuildFromStair(const uStair3D& stair);

 private:
  std::vector<Vec3> vertices_;
  std::vector<uFace3D> faces_;
  std::vector<uEdge3D> edges_;
  std::vector<Vec3> normals_;
  std::vector<uTexCoord> texCoords_;
  Vec3 colour_{1, 1, 1};
  uTexLibRow* texture_ = nullptr;

  struct KeyHash {
    std::size_t operator()(const std::array<std::uint32_t, 3>& k) const noexcept {
      std::uint64_t h = 1469598103934665603ull;
      for (std::uint32_t v : k) h = (h ^ v) * 1099511628211ull;
      return static_cast<std::size_t>(h);
    }
  };
  using IndexMap = std::unordered_map<std::array<std::uint32_t, 3>, std::int32_t, KeyHash>;
  IndexMap vertexIndex_, texIndex_, normalIndex_, faceIndex_;
  std::unordered_map<std::uint64_t, std::int32_t> edgeIndex_;
};

// The wall prism of piece k for a level (1 full height, 2 150 cm, 3 50 cm).
std::unique_ptr<uMesh3D> NewWallPrism(const uSetWall3D& walls, int level, int k, float wallHeightCm);

// Ear clipping of a counter-clockwise polygon into index triples; false when
// it gives up (the triangles found so far stay).
bool Triangulate(const std::vector<PlanPoint>& points, std::vector<std::array<std::int32_t, 3>>& triangles);

// What a light makes of a mesh for the stencil shadows: the faces turned
// away from it pushed to infinity (far cap), the lit faces as they are, and
// the silhouette edges between lit and unlit faces, wound as the lit face.
struct ShadowGeometry {
  std::vector<Edge3> edges;
  std::vector<Vec4> farCap;
  std::vector<Vec3> litFaces;
  std::vector<std::uint8_t> lit;  // per face
};
void CollectShadowGeometry(const uMesh3D& mesh, const Vec4& light, ShadowGeometry& out);
void FindSilhouetteEdges(const uMesh3D& mesh, const std::vector<std::uint8_t>& lit, std::vector<Edge3>& edges);

// Whether every point lies beyond one and the same side of the clip volume
// of clip (projection times modelview, column-major): then whatever they
// span is clipped away whole and draws no fragment. Points within a hair of
// a side count as inside, whatever the rounding of GL's own transform.
bool WhollyOutsideClipVolume(const std::array<double, 16>& clip, const Vec4* points, std::size_t count);

// GL drawing into the current context: with the mesh colour, or without.
void DrawMesh(const uMesh3D& mesh);
void DrawMeshPlain(const uMesh3D& mesh);
// While a clip matrix is set, DrawMeshPlain leaves out meshes wholly outside
// its clip volume (they would draw nothing); null stops it. The meshes must
// not change while it is set. Each thread has its own.
void SetPlainDrawClip(const std::array<double, 16>* clip);
// Whether a clip matrix is set; and whether plain drawing may leave out
// what spans these points: one is set and they lie wholly outside its volume.
bool PlainDrawClipSet();
bool PlainDrawLeavesOut(const Vec4* points, std::size_t count);
// A list kept with the clip matrix for the owner (a floor's faces that reach
// it), empty the first time under that matrix; null without one.
std::vector<std::uint8_t>* PlainDrawClipList(const void* owner);

}  // namespace ryn::roomsmith
