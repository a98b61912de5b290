/*
 * Parses a GLF vector font from a byte buffer into a GlfFont and refuses the whole font at the
 * first problem. A small Reader walks the buffer without checks of its own, so the parser calls
 * Has before every read. For each symbol it reads the counts, checks the byte need once, then
 * reads and validates the vertices, triangles and contour ends. GlfErrorMessage turns the error
 * codes into text.
 */
#include "decoration/GlfFont.h"

#include <cmath>
#include <cstring>

namespace ryn::roomsmith {

namespace {

constexpr std::size_t kHeaderSize = 128;
constexpr std::size_t kNameSize = 96;

// Cursor over the buffer; Byte, Float and Take assume the caller has already checked Has for the
// bytes they consume.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Has(std::size_t n) const { return size_ - pos_ >= n; }
  std::uint8_t Byte() { return data_[pos_++]; }
  // Builds the value from four little-endian bytes whatever the host's byte order, then copies its
  // bits into a float.
  float Float() {
    std::uint32_t u = static_cast<std::uint32_t>(data_[pos_]) | static_cast<std::uint32_t>(data_[pos_ + 1]) << 8 |
                      static_cast<std::uint32_t>(data_[pos_ + 2]) << 16 |
                      static_cast<std::uint32_t>(data_[pos_ + 3]) << 24;
    pos_ += 4;
    float f;
    std::memcpy(&f, &u, 4);
    return f;
  }
  const std::uint8_t* Take(std::size_t n) {
    const std::uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

}  // namespace

const char* GlfErrorMessage(GlfError error) {
  switch (error) {
    case GlfError::None: return "";
    case GlfError::Magic: return "Error reading font file: incorrect file format\n";
    case GlfError::Duplicate: return "Error reading font file: encountered symbols in font\n";
    case GlfError::Truncated: return "Error reading font file: file ends before its symbols do\n";
    case GlfError::BadIndex: return "Error reading font file: triangle names a vertex the symbol lacks\n";
    case GlfError::BadContour: return "Error reading font file: contour ends out of order or past the vertices\n";
    case GlfError::BadNumber: return "Error reading font file: vertex is not a finite number\n";
  }
  return "";
}

std::unique_ptr<GlfFont> ParseGlfFont(const std::uint8_t* data, std::size_t size, GlfError* error) {
  auto fail = [&](GlfError e) -> std::unique_ptr<GlfFont> {
    if (error) *error = e;
    return nullptr;
  };
  if (error) *error = GlfError::None;
  if (!data && size) return fail(GlfError::Truncated);
  Reader in(data, size);
  if (!in.Has(3)) return fail(GlfError::Magic);
  if (std::memcmp(in.Take(3), "GLF", 3) != 0) return fail(GlfError::Magic);
  // The header is 3 bytes of magic, 96 of name, 1 of symbol count and 28 skipped, so 125 must
  // remain after the magic.
  if (!in.Has(kHeaderSize - 3)) return fail(GlfError::Truncated);
  auto font = std::make_unique<GlfFont>();
  const char* name = reinterpret_cast<const char*>(in.Take(kNameSize));
  // The name stops at its first NUL byte or after 96 bytes.
  font->name.assign(name, strnlen(name, kNameSize));
  font->symbolCount = in.Byte();
  in.Take(28);

  for (int s = 0; s < font->symbolCount; ++s) {
    if (!in.Has(4)) return fail(GlfError::Truncated);
    const int code = in.Byte();
    auto sym = std::make_unique<GlfSymbol>();
    sym->vertexCount = in.Byte();
    sym->triangleCount = in.Byte();
    sym->contourCount = in.Byte();
    // A code may appear only once; a second symbol for the same code refuses the font.
    if (font->symbols[code]) return fail(GlfError::Duplicate);
    // Each vertex is two 4-byte floats, each triangle three index bytes and each contour one byte.
    // For example, 4 vertices, 2 triangles and 1 contour need 32 + 6 + 1 = 39 bytes.
    const std::size_t need = 8u * sym->vertexCount + 3u * sym->triangleCount + sym->contourCount;
    if (!in.Has(need)) return fail(GlfError::Truncated);
    sym->vertices.resize(2u * sym->vertexCount);
    for (int v = 0; v < sym->vertexCount; ++v) {
      const float x = in.Float(), y = in.Float();
      if (!std::isfinite(x) || !std::isfinite(y)) return fail(GlfError::BadNumber);
      sym->vertices[2u * v] = x;
      sym->vertices[2u * v + 1] = y;
      // The box starts inverted, so the first vertex sets all four sides; a symbol with no
      // vertices keeps leftX above rightX.
      if (x < sym->leftX) sym->leftX = x;
      if (x > sym->rightX) sym->rightX = x;
      if (y < sym->bottomY) sym->bottomY = y;
      if (y > sym->topY) sym->topY = y;
    }
    const std::uint8_t* tri = in.Take(3u * sym->triangleCount);
    sym->triangles.assign(tri, tri + 3u * sym->triangleCount);
    for (std::uint8_t index : sym->triangles)
      if (index >= sym->vertexCount) return fail(GlfError::BadIndex);
    const std::uint8_t* ends = in.Take(sym->contourCount);
    sym->contourEnds.assign(ends, ends + sym->contourCount);
    for (std::size_t c = 0; c < sym->contourEnds.size(); ++c) {
      if (sym->contourEnds[c] >= sym->vertexCount) return fail(GlfError::BadContour);
      // Contour ends must rise strictly and stay below the vertex count. With 8 vertices, ends {3,
      // 7} pass, while {3, 3} or {3, 8} fail.
      if (c > 0 && sym->contourEnds[c] <= sym->contourEnds[c - 1]) return fail(GlfError::BadContour);
    }
    font->symbols[code] = std::move(sym);
  }
  return font;
}

}  // namespace ryn::roomsmith
