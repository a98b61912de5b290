// The wall-length font: glyphs of a system font, flattened and triangulated
// into the editor's own vector font format.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ryn::datagen {

// Characters 33 to 126; the blank is drawn as the format's space advance.
// All glyphs share one scale that puts them together inside [-1, 1], so
// that texture coordinates (x + 1) / 2 fall inside the picture.
std::vector<std::uint8_t> BuildVectorFont(const std::string& sourceFontPath, const std::string& name);

}  // namespace ryn::datagen
