// GIF pictures: the first frame on the file's logical screen.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imagefiles/ImageProcessing.h"
#include "imagefiles/PictureFault.h"
#include "vcl/SysUtils.h"

namespace ryn::imagefiles {

// The screen starts in its background colour (black without a global colour
// table); the first frame is drawn on it, its transparent pixels leaving the
// background. Screens or frames larger than MaxPicturePixels, frames larger
// than the file's codes could paint and screens far larger than their frame
// are refused before the screen is allocated; `fault` says why.
bool ReadGifFile(const String& fileName, RGBPicture& picture, PictureFault* fault = nullptr);
bool ReadGifFile(const String& fileName, PictureRowSink& sink, PictureFault* fault = nullptr);
bool ReadGifMemory(const std::uint8_t* data, std::size_t size, PictureRowSink& sink, PictureFault* fault = nullptr);
bool ReadGifMemory(const std::uint8_t* data, std::size_t size, RGBPicture& picture, PictureFault* fault = nullptr);

}  // namespace ryn::imagefiles
