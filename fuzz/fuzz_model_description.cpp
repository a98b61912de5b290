// The text model descriptions (".fur") and the size files of door and window
// models: whatever the text, a description read has bounded names that stay
// inside the model folders, finite matrices and colours, and a size is
// always positive.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "scene/ModelFiles.h"

namespace {

bool Inside(std::string_view name) {
  if (name.empty() || name.size() > 254 || name.front() == '/') return false;
  std::size_t from = 0;
  while (from <= name.size()) {
    std::size_t to = name.find_first_of("/\\", from);
    if (to == std::string_view::npos) to = name.size();
    if (name.substr(from, to - from) == "..") return false;
    from = to + 1;
  }
  return name.find('\n') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ryn::roomsmith;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ModelSize s = ParseModelSize(text);
  if (s.heightCm <= 0 || s.widthCm <= 0) std::abort();
  const auto parts = ParseModelDescription(text);
  if (!parts) return 0;
  if (parts->size() > size) std::abort();
  for (const ModelPartLines& p : *parts) {
    if (!Inside(p.name)) std::abort();
    for (float v : p.matrix)
      if (!std::isfinite(v)) std::abort();
    for (const ModelMeshLine& m : p.meshes) {
      if (!std::isfinite(m.colour.x) || !std::isfinite(m.colour.y) || !std::isfinite(m.colour.z)) std::abort();
      if (!m.texture.empty() && !Inside(m.texture)) std::abort();
    }
  }
  return 0;
}
