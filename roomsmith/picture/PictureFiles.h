// Reading and writing the editor's picture files: textures and thumbnails come
// in as JPEG, exported renders go out as JPEG or BMP.
//
// A picture that cannot be read is a missing picture, never the end of the
// program: every failure is a false return, and the caller's buffer is only
// replaced once a whole picture was decoded.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "files/InputFile.h"
#include "imagefiles/PictureFault.h"
#include "imagefiles/WriteFailure.h"

namespace ryn::roomsmith {

// Tightly packed rows, top row first, 3 bytes per pixel in R, G, B order.
struct RgbPicture {
  std::vector<std::uint8_t> pixels;
  int width = 0;
  int height = 0;
};

// Decodes a baseline or progressive JPEG with one (grey) or three colour
// components into RGB. False, with `picture` untouched, when the file cannot
// be opened, is not a JPEG, is damaged or cut off, is larger than its data
// could hold, or has another number of components (CMYK and YCCK pictures
// are refused rather than guessed at). `why`, when given, says why not.
bool ReadJpegFile(const std::string& path, RgbPicture& picture, imagefiles::PictureFault* why = nullptr);

// What the editor tells a user about a picture it cannot read:
// The picture "<name>" cannot be read: <reason>.
std::string PictureReadError(const std::string& path, imagefiles::PictureFault why);

// The same from bytes in memory.
bool DecodeJpegBytes(const std::uint8_t* data, std::size_t size, RgbPicture& picture);

// Writes RGB rows as a baseline JPEG at JpegQualityFromCompression(compression)
// (model/Helpers.h): 0 is the best picture, 1 the smallest file.
// False when the file cannot be created or written, with the reason in `why`;
// a file that could not be finished is removed rather than left half
// written, and a read-only one is replaced only with the user's consent.
bool WriteJpegFile(const std::string& path, const std::uint8_t* rgb, int width, int height, float compression,
                   imagefiles::WriteFailure* why = nullptr);

// The quality exported renders are saved with when the user chose none.
inline constexpr int kDefaultJpegQuality = 90;

// Bottom-up R, G, B, A rows as OpenGL reads them back, saved the right way up
// without alpha: a 24-bit BMP, or a JPEG at the default quality.
// False as WriteJpegFile is.
bool SaveRgbaAsBmp(const std::uint8_t* rgba, int width, int height, const std::string& path,
                   imagefiles::WriteFailure* why = nullptr);
bool SaveRgbaAsJpeg(const std::uint8_t* rgba, int width, int height, const std::string& path,
                    imagefiles::WriteFailure* why = nullptr);

}  // namespace ryn::roomsmith
