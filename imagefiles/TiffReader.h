// TIFF pictures of 8-bit grey (minimum is black) or RGB samples, stored
// contiguously or in separate planes, in strips or tiles, with any of the
// library's compressions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imagefiles/ImageProcessing.h"
#include "imagefiles/PictureFault.h"
#include "vcl/SysUtils.h"

namespace ryn::imagefiles {

// On refusal, reason holds one of the texts the image player shows:
// "cannot open TIFF input", "unsupported samples per pixel", "unsupported bits
// per sample", "unsupported photometric interpretation", "unsupported planar
// configuration", "unknown input image resolution", "TIFF image too large",
// "error reading TIFF input" (followed by ": the file is cut off" when the
// data ends before the picture does); or, for a file that cannot be opened,
// why not. `fault` gets the reason. A picture whose strips or tiles could not
// hold it is refused before it is allocated; rows go straight to the sink.
bool ReadTiffFile(const String& fileName, PictureRowSink& sink, String& reason, PictureFault* fault = nullptr);
bool ReadTiffMemory(const std::uint8_t* data, std::size_t size, PictureRowSink& sink, String& reason,
                    PictureFault* fault = nullptr);
bool ReadTiffFile(const String& fileName, RGBPicture& picture, String& reason, PictureFault* fault = nullptr);
bool ReadTiffMemory(const std::uint8_t* data, std::size_t size, RGBPicture& picture, String& reason,
                    PictureFault* fault = nullptr);

}  // namespace ryn::imagefiles
