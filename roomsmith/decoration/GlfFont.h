// Vector fonts in the editor's "GLF" files: a 128-byte header (the letters
// "GLF", a 96-byte name, a symbol count, 28 reserved bytes), then per symbol
// its code, vertex, triangle and contour counts, the vertices as pairs of
// little-endian floats, the triangles as three one-byte vertex indices and
// the contour ends as one-byte vertex indices.
//
// Fonts come from files anyone can replace, so a font is taken only whole
// and sound: every index names a vertex of its symbol, contour ends rise,
// nothing is read past the file's end.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ryn::roomsmith {

struct GlfSymbol {
  int vertexCount = 0, triangleCount = 0, contourCount = 0;
  std::vector<float> vertices;           // x, y per vertex
  std::vector<std::uint8_t> triangles;   // three vertex indices per triangle
  std::vector<std::uint8_t> contourEnds; // last vertex of each closed outline
  // Bounding box, widened by every vertex from (10, -10, 10, -10).
  float leftX = 10, rightX = -10, bottomY = 10, topY = -10;
};

struct GlfFont {
  std::string name;  // up to 96 characters
  int symbolCount = 0;
  std::array<std::unique_ptr<GlfSymbol>, 256> symbols;  // by character code
};

enum class GlfError { None, Magic, Duplicate, Truncated, BadIndex, BadContour, BadNumber };

// The message a refused font writes; empty for None.
const char* GlfErrorMessage(GlfError error);

// Reads a whole font file from memory; nothing (and the reason) when it is
// not sound.
std::unique_ptr<GlfFont> ParseGlfFont(const std::uint8_t* data, std::size_t size, GlfError* error = nullptr);

}  // namespace ryn::roomsmith
