// Why a picture file could not be read, in the words its user is shown: each
// reason points at what to do about it (find the file, mend its permissions,
// pick another one, copy it again).
#pragma once

#include <utility>

#include "files/InputFile.h"
#include "vcl/SysUtils.h"

namespace ryn::imagefiles {

enum class PictureFault {
  None,
  Missing,       // no such file, or a folder on its way is missing
  NoPermission,  // the file or a folder on its way may not be read
  NotRegular,    // a folder, pipe, socket or device
  Unreadable,    // the system failed to read it
  NotPicture,    // not a picture of its kind, or its data is damaged
  Unsupported,   // a picture, but of a kind this reader does not take
  TooLarge,      // more pixels than any picture may have, or than memory holds
  CutOff,        // its data ends before its picture does
};

// "no such file", "permission denied", "not a regular file", "the file cannot
// be read", "not a valid picture", "an unsupported kind of picture", "the
// picture is too large", "the file is cut off".
const char* PictureFaultText(PictureFault fault);
PictureFault PictureFaultOf(files::OpenFailure failure);

// A picture file that could not be read, and why. Raised where the class
// library's graphics raise EInvalidGraphic (the smart images), so callers
// that catch that still do; those that want the reason read Fault.
class EPictureFault : public EInvalidGraphic {
 public:
  EPictureFault(String message, PictureFault fault) : EInvalidGraphic(std::move(message)), Fault(fault) {}
  PictureFault Fault;
};

}  // namespace ryn::imagefiles
