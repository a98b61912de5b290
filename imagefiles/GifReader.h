// GIF pictures: the first frame on the file's logical screen.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imagefiles/ImageProcessing.h"
#include "vcl/SysUtils.h"

namespace ryn::imagefiles {

// The screen starts in its background colour (black without a global colour
// table); the first frame is drawn on it, its transparent pixels leaving the
// background. Screens or frames larger than MaxPicturePixels are refused.
bool ReadGifFile(const String& fileName, RGBPicture& picture);
bool ReadGifMemory(const std::uint8_t* data, std::size_t size, RGBPicture& picture);

}  // namespace ryn::imagefiles
