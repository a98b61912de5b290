/*
 * Turns the outlines of characters 33 to 126 of a font file into a byte buffer of flattened,
 * triangulated glyphs. FreeType walks each outline through the four callbacks into a Flattener,
 * which samples curves into polygons. Clean thins each polygon, Triangulate sorts contours into
 * outlines and holes by nesting, and BuildVectorFont retries with coarser curves until a glyph's
 * counts fit one byte. All glyphs share one scale into [-1, 1], taken from a first pass over every
 * glyph's box.
 */
#include "Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "Geometry.h"
#include "Output.h"

namespace ryn::datagen {

namespace {

using Pt = std::array<double, 2>;

// Collects the contours of one outline in font units; the decompose callbacks feed it in order,
// and each MoveTo opens the contour that Point appends to.
struct Flattener {
  std::vector<std::vector<Pt>> contours;
  // Greater values give fewer curve steps; BuildVectorFont overrides it on each retry.
  double tolerance = 8;  // font units
  Pt last{0, 0};

  // Skips a point equal to the previous one, so a curve's end never appears twice; last always
  // holds the current pen position that the next curve starts from.
  void Point(const Pt& p) {
    if (!contours.empty() && !contours.back().empty()) {
      const Pt& q = contours.back().back();
      if (q[0] == p[0] && q[1] == p[1]) return;
    }
    contours.back().push_back(p);
    last = p;
  }
  // Steps grow with the square root of the curve's control polygon length: length 800 at tolerance
  // 8 gives ceil(sqrt(100)) = 10 steps, and the clamp keeps every curve between 1 and 16 steps.
  int Steps(double length) const {
    return std::clamp(static_cast<int>(std::ceil(std::sqrt(length / tolerance))), 1, 16);
  }
};

Pt ToPt(const FT_Vector* v) { return {static_cast<double>(v->x), static_cast<double>(v->y)}; }

int MoveTo(const FT_Vector* to, void* user) {
  auto* f = static_cast<Flattener*>(user);
  f->contours.emplace_back();
  f->Point(ToPt(to));
  return 0;
}
int LineTo(const FT_Vector* to, void* user) {
  static_cast<Flattener*>(user)->Point(ToPt(to));
  return 0;
}
// Samples the quadratic Bezier from the pen position; i starts at 1 because t = 0 is the point
// already stored.
int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* f = static_cast<Flattener*>(user);
  const Pt a = f->last, c = ToPt(control), b = ToPt(to);
  // The control polygon length is an upper bound of the curve length, so it errs towards more
  // steps.
  const int n = f->Steps(std::hypot(c[0] - a[0], c[1] - a[1]) + std::hypot(b[0] - c[0], b[1] - c[1]));
  for (int i = 1; i <= n; ++i) {
    const double t = static_cast<double>(i) / n, s = 1 - t;
    f->Point({s * s * a[0] + 2 * s * t * c[0] + t * t * b[0], s * s * a[1] + 2 * s * t * c[1] + t * t * b[1]});
  }
  return 0;
}
// Same as ConicTo with the cubic Bernstein weights and a three-leg control polygon.
int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* f = static_cast<Flattener*>(user);
  const Pt a = f->last, p = ToPt(c1), q = ToPt(c2), b = ToPt(to);
  const int n = f->Steps(std::hypot(p[0] - a[0], p[1] - a[1]) + std::hypot(q[0] - p[0], q[1] - p[1]) +
                         std::hypot(b[0] - q[0], b[1] - q[1]));
  for (int i = 1; i <= n; ++i) {
    const double t = static_cast<double>(i) / n, s = 1 - t;
    f->Point({s * s * s * a[0] + 3 * s * s * t * p[0] + 3 * s * t * t * q[0] + t * t * t * b[0],
              s * s * s * a[1] + 3 * s * s * t * p[1] + 3 * s * t * t * q[1] + t * t * t * b[1]});
  }
  return 0;
}

// Shoelace formula: positive for counter-clockwise contours, negative for clockwise; only its
// magnitude is used below.
double Area(const std::vector<Pt>& c) {
  double s = 0;
  for (std::size_t i = 0; i < c.size(); ++i) {
    const Pt& a = c[i];
    const Pt& b = c[(i + 1) % c.size()];
    s += a[0] * b[1] - b[0] * a[1];
  }
  return s / 2;
}

// Even-odd ray cast towards +x; a point exactly on an edge may fall either way.
bool Inside(const std::vector<Pt>& poly, const Pt& p) {
  bool in = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    if ((poly[i][1] > p[1]) != (poly[j][1] > p[1]) &&
        p[0] < (poly[j][0] - poly[i][0]) * (p[1] - poly[i][1]) / (poly[j][1] - poly[i][1]) + poly[i][0])
      in = !in;
  }
  return in;
}

// Drops the closing repeat and points on a straight line between their
// neighbours: they add vertices without adding shape.
void Clean(std::vector<Pt>& c) {
  // The front/back check drops only the repeated closing point, not any other duplicate.
  if (c.size() > 1 && c.front() == c.back()) c.pop_back();
  bool changed = true;
  while (changed && c.size() > 3) {
    changed = false;
    // After an erase the index moves on past the shifted neighbour, so the outer loop repeats
    // until a full pass removes nothing; no contour shrinks below three points.
    for (std::size_t i = 0; i < c.size() && c.size() > 3; ++i) {
      const Pt& a = c[(i + c.size() - 1) % c.size()];
      const Pt& b = c[i];
      const Pt& d = c[(i + 1) % c.size()];
      const double cross = (b[0] - a[0]) * (d[1] - a[1]) - (b[1] - a[1]) * (d[0] - a[0]);
      // The threshold scales with the span from a to d, so long straight runs tolerate slightly
      // more floating error than short ones.
      if (std::abs(cross) < 1e-6 * (1 + std::hypot(d[0] - a[0], d[1] - a[1]))) {
        c.erase(c.begin() + static_cast<long>(i));
        changed = true;
      }
    }
  }
}

// Vertices are in font units; triangles index vertices; contourEnds holds the last vertex index of
// each contour, in contour order.
struct Glyph {
  std::vector<Pt> vertices;
  std::vector<std::array<int, 3>> triangles;
  std::vector<int> contourEnds;
};

// Returns false as soon as one outline fails to triangulate, leaving g partly filled; the caller
// resets g before each try.
bool Triangulate(const std::vector<std::vector<Pt>>& contours, Glyph& g) {
  const int n = static_cast<int>(contours.size());
  std::vector<int> first(n);
  for (int i = 0; i < n; ++i) {
    first[i] = static_cast<int>(g.vertices.size());
    g.vertices.insert(g.vertices.end(), contours[i].begin(), contours[i].end());
    g.contourEnds.push_back(static_cast<int>(g.vertices.size()) - 1);
  }
  // Nesting depth decides outline or hole, whatever the font's direction.
  std::vector<int> depth(n, 0), parent(n, -1);
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      // Depth counts the contours that contain this contour's first point; parent ends up as the
      // smallest of them by area, the directly enclosing one.
      if (i == j || !Inside(contours[j], contours[i][0])) continue;
      ++depth[i];
      if (parent[i] < 0 || std::abs(Area(contours[j])) < std::abs(Area(contours[parent[i]]))) parent[i] = j;
    }
  for (int o = 0; o < n; ++o) {
    // Even depth means an outline, so a piece inside a hole at depth 2 gets triangulated as its
    // own outline.
    if (depth[o] % 2) continue;
    std::vector<Pt> pts(contours[o]);
    std::vector<int> ends = {static_cast<int>(pts.size()) - 1};
    std::vector<int> map;
    // map turns local indices of pts, the outline followed by its holes, back into indices of
    // g.vertices.
    for (int k = 0; k < static_cast<int>(contours[o].size()); ++k) map.push_back(first[o] + k);
    for (int h = 0; h < n; ++h) {
      if (depth[h] % 2 == 0 || parent[h] != o) continue;
      for (int k = 0; k < static_cast<int>(contours[h].size()); ++k) map.push_back(first[h] + k);
      pts.insert(pts.end(), contours[h].begin(), contours[h].end());
      ends.push_back(static_cast<int>(pts.size()) - 1);
    }
    std::vector<std::array<int, 3>> tris;
    // TriangulateWithHoles receives the outline and its direct holes with their end indices.
    if (!TriangulateWithHoles(pts, ends, tris)) return false;
    for (const auto& t : tris) g.triangles.push_back({map[t[0]], map[t[1]], map[t[2]]});
  }
  return true;
}

// Writes the value as a 32-bit float in the host's byte order.
void PutF32(std::vector<std::uint8_t>& out, double v) {
  const float f = static_cast<float>(v);
  std::uint8_t b[4];
  std::memcpy(b, &f, 4);
  out.insert(out.end(), b, b + 4);
}

}  // namespace

std::vector<std::uint8_t> BuildVectorFont(const std::string& sourceFontPath, const std::string& name) {
  FT_Library lib;
  if (FT_Init_FreeType(&lib)) throw GenerationError("FreeType cannot start");
  FT_Face face;
  if (FT_New_Face(lib, sourceFontPath.c_str(), 0, &face)) {
    FT_Done_FreeType(lib);
    throw GenerationError("cannot open font " + sourceFontPath);
  }
  // One scale for all glyphs, chosen so that together they fill [-1, 1].
  double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
  // First pass: the combined box of all outline glyphs, in unscaled font units.
  for (int code = 33; code <= 126; ++code) {
    if (FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE || face->glyph->outline.n_points == 0)
      continue;
    FT_BBox box;
    FT_Outline_Get_CBox(&face->glyph->outline, &box);
    x0 = std::min(x0, static_cast<double>(box.xMin));
    y0 = std::min(y0, static_cast<double>(box.yMin));
    x1 = std::max(x1, static_cast<double>(box.xMax));
    y1 = std::max(y1, static_cast<double>(box.yMax));
  }
  // Example: a box 1000 wide and 1000 high gives scale 0.002, so x0 maps to -1 and x1 to +1.
  const double scale = 2.0 / std::max(x1 - x0, y1 - y0);
  // Header: "GLF", the name padded or cut to 96 bytes, a glyph count byte filled in at the end,
  // then 28 zero bytes.
  std::vector<std::uint8_t> out = {'G', 'L', 'F'};
  std::string fontName = name;
  fontName.resize(96, '\0');
  out.insert(out.end(), fontName.begin(), fontName.end());
  const std::size_t countAt = out.size();
  out.push_back(0);
  out.insert(out.end(), 28, 0);
  int count = 0;
  std::string failed;
  for (int code = 33; code <= 126; ++code) {
    if (FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) ||
        face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
      continue;
    Glyph g;
    bool ok = false;
    // Coarser curves until the glyph fits the format's one-byte counts.
    for (double tol = 6; tol < 400 && !ok; tol *= 1.6) {
      Flattener f;
      f.tolerance = tol;
      FT_Outline_Funcs funcs = {MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
      // A decompose failure ends the tries, so the glyph is reported as failed.
      if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &f)) break;
      std::vector<std::vector<Pt>> contours;
      for (auto& c : f.contours) {
        Clean(c);
        if (c.size() >= 3) contours.push_back(c);
      }
      g = Glyph();
      if (!Triangulate(contours, g)) continue;
      // One byte per count also keeps every vertex index, at most 254, within one byte.
      ok = g.vertices.size() <= 255 && g.triangles.size() <= 255 && g.contourEnds.size() <= 255;
    }
    if (!ok) {
      failed += static_cast<char>(code);
      continue;
    }
    // Glyph record: code, counts, vertex pairs as floats in [-1, 1], triangle indices, then
    // contour end indices.
    out.push_back(static_cast<std::uint8_t>(code));
    out.push_back(static_cast<std::uint8_t>(g.vertices.size()));
    out.push_back(static_cast<std::uint8_t>(g.triangles.size()));
    out.push_back(static_cast<std::uint8_t>(g.contourEnds.size()));
    for (const Pt& p : g.vertices) {
      PutF32(out, scale * (p[0] - x0) - 1.0);
      PutF32(out, scale * (p[1] - y0) - 1.0);
    }
    for (const auto& t : g.triangles)
      for (int i : t) out.push_back(static_cast<std::uint8_t>(i));
    for (int e : g.contourEnds) out.push_back(static_cast<std::uint8_t>(e));
    ++count;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  // FreeType is already released here, so throwing leaks nothing; the message lists every
  // character that did not fit.
  if (!failed.empty()) throw GenerationError("glyphs that do not fit the font format: " + failed);
  out[countAt] = static_cast<std::uint8_t>(count);
  return out;
}

}  // namespace ryn::datagen
