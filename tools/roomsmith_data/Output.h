// Writing the generated files: folders are made on the way, and every
// failure is an exception naming the path, so a half-written tree never
// passes for a finished one.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "Image.h"

namespace ryn::datagen {

struct GenerationError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
void WriteText(const std::string& path, const std::string& text);

enum class JpegKind { Colour, Grey, Cmyk };

// Baseline JPEG at the given quality. Colour pictures are written as three
// components (the editor's texture reader expects exactly that); the grey
// and CMYK kinds exist for the bad-data tree.
std::vector<std::uint8_t> EncodeJpeg(const Image& image, int quality, JpegKind kind = JpegKind::Colour);
void WriteJpeg(const std::string& path, const Image& image, int quality = 90);

std::vector<std::uint8_t> EncodePng(const Image& image);
void WritePng(const std::string& path, const Image& image);

}  // namespace ryn::datagen
