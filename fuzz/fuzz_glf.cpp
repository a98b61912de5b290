// The wall-label font reader: any bytes either give a sound font (every
// triangle and contour names a vertex of its symbol, contour ends rise) or
// are refused with a reason.
#include <cstdint>
#include <cstdlib>

#include "decoration/GlfFont.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ryn::roomsmith;
  GlfError error = GlfError::None;
  const auto font = ParseGlfFont(data, size, &error);
  if (!font) {
    if (error == GlfError::None) std::abort();
    return 0;
  }
  for (const auto& sym : font->symbols) {
    if (!sym) continue;
    if (sym->vertices.size() != 2u * sym->vertexCount) std::abort();
    for (std::uint8_t i : sym->triangles)
      if (i >= sym->vertexCount) std::abort();
    int previous = -1;
    for (std::uint8_t e : sym->contourEnds) {
      if (e >= sym->vertexCount || e <= previous) std::abort();
      previous = e;
    }
  }
  return 0;
}
