// Furniture, door and window models as the editor's 3D view reads them:
// parts that each name a mesh group file, every mesh a closed triangle mesh
// with its own colour or texture. Models are authored in centimetres in plan
// space (x right, y up, z up from the floor) and stored in plan units.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "Image.h"

namespace ryn::datagen {

constexpr double kPlanUnitsPerCm = 0.523222978080121;

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

struct Material {
  Rgb colour{1, 1, 1};
  std::string texture;  // file below data/3D/textures; empty for a plain colour
};

inline Material Colour(std::uint32_t hex) { return {Hex(hex), ""}; }
inline Material Textured(const char* file, std::uint32_t tint = 0xFFFFFF) { return {Hex(tint), file}; }

struct Corner {
  int vertex;
  double u, v;
  Vec3 normal;
};

// One mesh record. Vertices are shared only inside one primitive, so every
// primitive is a closed surface whose edges each have exactly two faces,
// which the stencil shadows need.
struct Mesh {
  Material material;
  std::vector<Vec3> vertices;           // plan units
  std::vector<std::array<Corner, 3>> faces;  // counter-clockwise seen from outside

  // Primitives, in centimetres. `angle` turns the primitive about the
  // vertical axis through (cx, cy), in degrees counter-clockwise.
  void Box(double x0, double y0, double z0, double x1, double y1, double z1);
  void BoxAt(double cx, double cy, double z0, double sx, double sy, double z1, double angle);
  // A vertical cylinder or cone frustum; `r1` 0 makes a cone.
  void Cylinder(double cx, double cy, double z0, double z1, double r0, double r1, int segments);
  // A counter-clockwise outline raised from z0 to z1.
  void Extrude(const std::vector<std::array<double, 2>>& outline, double z0, double z1);
  // A ring: the outline with a hole, raised from z0 to z1 (basins, rims).
  void ExtrudeRing(const std::vector<std::array<double, 2>>& outer, const std::vector<std::array<double, 2>>& inner,
                   double z0, double z1);
  // A horizontal cylinder along x or y (rails, rolls, bolsters).
  void Bar(double x0, double y0, double x1, double y1, double zCentre, double radius, int segments);
};

// Outline helpers (centimetres, counter-clockwise).
std::vector<std::array<double, 2>> RoundedRect(double x0, double y0, double x1, double y1, double radius, int steps = 4);
std::vector<std::array<double, 2>> Ellipse(double cx, double cy, double rx, double ry, int segments);

// Placement of a part in the model: a turn about z (degrees, from -90 to 90
// or exactly 180, the turns the file's rotation survives) and an offset in cm.
struct Part {
  std::string name;  // the mesh group's name; unique in the data folder
  std::vector<Mesh> meshes;
  double angle = 0, dx = 0, dy = 0, dz = 0;
};

struct Model {
  std::vector<Part> parts;

  Mesh& Add(const std::string& partName, const Material& material);
  // Plan-space triangles of the whole model (parts placed).
  struct Triangle {
    Vec3 p[3];
    Vec3 n[3];
    double u[3], v[3];
    const Material* material;
  };
  std::vector<Triangle> Triangles() const;
  // Moves every part so that the model's footprint is centred on the origin;
  // the editor places a model by that point, which is also the centre of
  // the item's plan picture.
  // Returns the shift applied, in cm.
  std::array<double, 2> CentreFootprint();
  void Bounds(Vec3& lo, Vec3& hi) const;
};

// Triangulates a simple polygon (counter-clockwise) with holes (clockwise)
// by ear clipping over one outline that bridges the holes in. Results are
// index triples into the concatenation outer + holes, counter-clockwise.
bool TriangulateWithHoles(const std::vector<std::array<double, 2>>& points, const std::vector<int>& contourEnds,
                          std::vector<std::array<int, 3>>& triangles);

// File images.
std::vector<std::uint8_t> MeshGroupBytes(const std::vector<Mesh>& meshes);
// The model description: part names, part matrices, colours and textures.
std::string ModelDescription(const Model& model);

}  // namespace ryn::datagen
