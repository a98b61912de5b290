// The size file of a door or window model: its first line is the model's size,
// its second names the model's texture. Whatever the text, the size is
// positive and the name is short, free of control characters (line ends
// included) and stays inside the texture folder.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "scene/ModelFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ryn::roomsmith;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ModelSize s = ParseModelSize(text);
  if (s.heightCm <= 0 || s.widthCm <= 0) std::abort();
  const std::string name = ParseOpeningTextureName(text);
  if (name.empty()) return 0;
  if (name.size() > 79 || name.front() == '/' || name.find("..") != std::string::npos ||
      name.find('\\') != std::string::npos)
    std::abort();
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
  return 0;
}
