// Pictures kept for a while in a working folder, as the loading of source
// pictures at a chosen size keeps its resized copies: plain 24-bit BMP files
// that any picture reader here takes back. A working copy outlives nothing,
// so it is written without a saved document's care for the disk, one row at
// a time, and its writer may be told to stop between the rows.
#pragma once

#include <utility>

#include "imagefiles/ImageProcessing.h"
#include "imagefiles/WriteFailure.h"
#include "vcl/SysUtils.h"

namespace ryn::imagefiles {

// Why a working copy could not be written: the system's reason, in words.
class EWorkingCopyFailure : public EInOutError {
 public:
  EWorkingCopyFailure(String message, WriteFailure failure) : EInOutError(std::move(message)), Failure(failure) {}
  WriteFailure Failure;
};

enum class WorkingCopyEnd { Written, Stopped };

// Writes width x height packed pixels (blue, green, red, top row first) to
// path as a bottom-up 24-bit BMP, asking keepGoing (when given) before each
// row. Stopped leaves no file behind; so does a failure, which throws
// EWorkingCopyFailure.
WorkingCopyEnd WriteWorkingCopy(const String& path, const unsigned char* pixels, int width, int height,
                                const ResizeRowCheck& keepGoing = {});

}  // namespace ryn::imagefiles
