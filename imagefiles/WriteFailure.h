// Why a save failed, in words a user can act on. Apart from the writer so
// that code which only reports a failure needs nothing else.
#pragma once

namespace ryn::imagefiles {

// Why a save did not happen, for the message the user sees.
enum class WriteFailure {
  None,
  ReadOnlyFile,   // the file to replace is read-only, and the user did not agree to replace it
  NoPermission,   // the folder may not be written
  ReadOnlyDisk,   // the disk, or the folder's mount, takes no writes at all
  FileNotReplaceable,  // the folder takes new files, but the file there may not be replaced
  MissingFolder,  // the folder does not exist
  NotRegular,     // a folder, pipe or device stands at the name
  DiskFull,       // no space left on the disk, or in the user's quota
  TooLarge,       // more than the disk's file system (or the user's limit) lets one file hold
  PictureTooLarge,  // more pixels than the file format (or the program) takes
  Unwritable,     // any other failure
};

// A short text for a message: "the file is read-only", "the disk is full", ...
const char* WriteFailureText(WriteFailure failure);
WriteFailure WriteFailureFromErrno(int error);

}  // namespace ryn::imagefiles
