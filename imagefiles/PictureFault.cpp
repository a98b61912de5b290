/*
 * Turns picture faults into the text a user is shown, and maps the file layer's opening failures
 * onto picture faults. PictureFaultText gives the three opening reasons back to
 * files::OpenFailureText, so their wording matches every other file error. PictureFaultOf goes the
 * other way for a file that failed to open.
 */
#include "imagefiles/PictureFault.h"

namespace ryn::imagefiles {

const char* PictureFaultText(PictureFault fault) {
  switch (fault) {
    case PictureFault::None:
      return "no error";
    // These three leave the switch without a text and take the shared file wording below.
    case PictureFault::Missing:
    case PictureFault::NoPermission:
    case PictureFault::NotRegular:
      break;
    case PictureFault::Unreadable:
      return "the file cannot be read";
    case PictureFault::NotPicture:
      return "not a valid picture";
    case PictureFault::Unsupported:
      return "an unsupported kind of picture";
    case PictureFault::TooLarge:
      return "the picture is too large";
    case PictureFault::CutOff:
      return "the file is cut off";
  }
  // The three reasons an opening fails for speak as every other outside file's do.
  return files::OpenFailureText(fault == PictureFault::Missing        ? files::OpenFailure::Missing
                                : fault == PictureFault::NoPermission ? files::OpenFailure::NoPermission
                                                                      : files::OpenFailure::NotRegular);
}

PictureFault PictureFaultOf(files::OpenFailure failure) {
  switch (failure) {
    case files::OpenFailure::None:
      return PictureFault::None;
    case files::OpenFailure::Missing:
      return PictureFault::Missing;
    case files::OpenFailure::NoPermission:
      return PictureFault::NoPermission;
    case files::OpenFailure::NotRegular:
      return PictureFault::NotRegular;
    case files::OpenFailure::TooLarge:
      return PictureFault::TooLarge;
    case files::OpenFailure::Unreadable:
      break;
  }
  // Unreadable, and any value the switch does not list, end here as Unreadable.
  return PictureFault::Unreadable;
}

}  // namespace ryn::imagefiles
