// Numbered working folders for temporary files (resized source pictures,
// result files). A folder that cannot be deleted at once, because a file in
// it is still open for instance, is marked with "<n>.del" beside it and
// removed by a later CreateTempFolder, in this run or another. While a
// process owns a folder it holds the lock of "<n>.lock" beside it
// (files/OwnedFolders.h): folders of a process that no longer runs are told
// from those in use by that, and the process removes its own when it ends
// (RemoveOwnFoldersWhenTheProcessEnds). Every removal goes through one handle
// on the per-user folder, never by a path that a link could lead elsewhere.
#pragma once

#include "vcl/SysUtils.h"

namespace ryn::imagefiles {

// The system's folder for temporary files, ending in '/': $TMPDIR when set,
// else /tmp.
String SystemTempPath();

class FileManager {
 public:
  // The stitcher's own folder name, which a project sets before it makes
  // its working folder; also used while no folder name was set.
  static constexpr const char* kDefaultFolderName = "RynStitcher";

  FileManager() = default;

  // Program-wide: working folders go below the base folder (the system
  // temporary folder while it is empty), in a folder named after the folder
  // name and the user, which only that user may enter (or, while something
  // else stands at that name, in a fresh private folder beside it).
  static void SetBaseFolder(const String& folder);
  static void SetFolderName(const String& name);
  static String GetBaseFolder();
  static String GetFolderName();
  // That per-user folder's path, ending in '/' (while something else stands
  // there, the folders go into a fresh one beside it).
  static String CommonFolder();

  // Makes a new numbered working folder, owned by this process until it is
  // deleted, and returns its path without a trailing '/'; empty text when it
  // cannot be made. Marked folders met on the way are cleaned up but not
  // reused.
  String CreateTempFolder();
  // Why the last CreateTempFolder made nothing: the folder that refused the
  // new one (the temporary folder or the per-user folder in it) and the
  // system's error number; empty and 0 after one that made its folder.
  const String& RefusingFolder() const { return refusingFolder_; }
  int RefusalError() const { return refusalError_; }

  // Deletes a working folder with everything in it, or marks it for a later
  // clean-up; either way this process lets go of it. Only folders named by a
  // number are touched, one another process holds never; a symbolic link is
  // never followed.
  void DeleteTempFolder(const String& path);

  // Removes what processes that no longer run left in the per-user folder:
  // their working folders with their markers and lock files, then the
  // per-user folder itself when nothing else is in it. Folders a running
  // process owns stay, and so do folders without a lock file (an older build
  // takes none) made since the machine started. For the start of a program.
  static void RemoveAbandonedFolders();

  // Deletes everything inside a folder, which itself stays: 1 when done, -1
  // when something could not be deleted. Symbolic links inside are removed as
  // links; what they point at is left alone.
  int DeleteFolderTree(const String& path);

  // A value in the settings store; throws Exception when the key exists or
  // could be created but the value cannot be stored.
  void WriteRegistryString(const String& keyPath, const String& valueName, const String& value);
  // The stored value; an empty or missing one is replaced by the default,
  // which is also stored (and may throw like WriteRegistryString).
  String ReadRegistryString(const String& keyPath, const String& valueName, const String& defaultValue);

 private:
  String refusingFolder_;
  int refusalError_ = 0;
};

}  // namespace ryn::imagefiles
