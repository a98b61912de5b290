// TIFF pictures of 8-bit grey (minimum is black) or RGB samples, stored
// contiguously or in separate planes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imagefiles/ImageProcessing.h"
#include "vcl/SysUtils.h"

namespace ryn::imagefiles {

// On refusal, reason holds one of the texts the image player shows:
// "cannot open TIFF input", "unsupported samples per pixel", "unsupported bits
// per sample", "unsupported photometric interpretation", "unsupported planar
// configuration", "unknown input image resolution", "error reading TIFF input".
bool ReadTiffFile(const String& fileName, RGBPicture& picture, String& reason);
bool ReadTiffMemory(const std::uint8_t* data, std::size_t size, RGBPicture& picture, String& reason);

}  // namespace ryn::imagefiles
