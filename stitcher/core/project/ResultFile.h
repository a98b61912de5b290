// The raw file a stitched result (or any buffer the windows park on disk) is
// kept in: three doubles, width and height as 32-bit integers, then the
// pixels of an Rgb24Buffer with the two bytes of every pair exchanged (an odd
// last byte stays as it is). Little-endian, no signature, no padding.
#pragma once

#include <cstdint>

#include "vcl/SysUtils.h"

namespace ryn::stitcher {

inline constexpr int kResultFileHeaderSize = 32;

// width × height × 3, or -1 when either side is not positive or the count
// does not fit in 64 bits.
int64_t ResultPixelBytes(int width, int height);

// Writes the file; the caller's pixels are only read. False when the size is
// not valid or the file cannot be written completely, in which case no file
// is left at the path.
bool WriteTempResultFile(const String& path, const unsigned char* pixels, int width, int height,
                         double angle1, double angle2, double angle3);

// Reads a file into a new array of width × height × 3 bytes (freed with
// delete[] by the caller) and deletes the file when asked. False, with every
// output untouched and the file left in place, when it cannot be opened, its
// size is not positive or overflows, it is shorter than its header says, or
// memory for it cannot be had.
bool ReadTempResultFile(const String& path, unsigned char*& pixels, int& width, int& height, double& angle1,
                        double& angle2, double& angle3, bool deleteFile);

}  // namespace ryn::stitcher
