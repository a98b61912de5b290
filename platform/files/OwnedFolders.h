#pragma once
// Temporary folders a process owns while it runs: numbered folders ("0",
// "1", ...) in this user's own folder "<name>-<uid>" of a base folder (the
// system's temporary folder). Each lies beside a lock file, "<n>.lock", that
// its owner keeps locked (flock) for as long as the folder is its own. The
// kernel lets go of such a lock the moment the process ends, however it ends,
// so a later process tells a folder left by one that no longer runs (killed,
// crashed) from one still in use, where a process id, which the system hands
// out again, could not. A folder is only ever made once its lock is held.
//
// The base folder may be one other users can write (a shared /tmp, a group's
// scratch folder, a TMPDIR inherited through su or sudo): there a name can be
// swapped for a link between a check and a use. So the per-user folder is
// opened once, without following a link, and taken only when it is a folder
// of this user that no one else may write; everything below it is reached
// relative to that handle, never by a path again. A per-user folder that is
// anything else (a link, another user's folder, one open to others) is left
// alone, as the system's own temporary-file cleaners leave such things, and
// a fresh private folder "<name>-<uid>-XXXXXX" beside it is used instead.
//
// A process that asks for it (RemoveOwnFoldersWhenTheProcessEnds) also
// removes the folders it still owns when it ends by exit() (a lost display
// ends the process that way) or by SIGTERM, SIGHUP or SIGINT (a logout, a
// closed terminal), before it ends as the signal ends it.

#include <cstdint>
#include <functional>
#include <string>

namespace ryn::files {

// Why no folder could be made: the folder that refused the new one (the base
// folder, or the per-user folder in it) and the system's error number.
struct FolderFault {
  std::string folder;
  int error = 0;
};

// Makes the next free numbered folder (mode 0700) in this user's folder
// "<name>-<uid>" of `base`, which is made (0700, with any missing folders
// above it) when missing, and keeps it for removal at the end of the
// process. Marked folders ("<n>.del") met on the way are removed but their
// numbers not taken; numbers another process holds are skipped. The new
// folder's path; empty text, with `fault` filled in when given, when no
// folder can be made together with its lock.
std::string MakeOwnedFolder(const std::string& base, const std::string& name, FolderFault* fault = nullptr);

// Deletes a numbered folder with everything in it and lets go of its lock;
// when something in it cannot be deleted, the folder stays, marked "<n>.del"
// for a later clean-up. One this process did not make is removed only from a
// per-user folder as above and only when no process holds its lock. Links
// inside are removed as links; what they point at is left alone.
void RemoveOwnedFolder(const std::string& folder);

// For the start of a program: removes what processes that no longer run left
// in this user's folders "<name>-<uid>" (and "<name>-<uid>-XXXXXX") of
// `base`: numbered folders whose lock file no process holds, marked ones,
// lock files and markers alone, and folders without a lock file that were
// last changed before the machine started (an older build takes no lock, so
// one of its folders made since then may still be in use). Then each
// per-user folder left empty goes too.
void RemoveAbandonedFolders(const std::string& base, const std::string& name);

// Removes, when this process ends by exit() or by SIGTERM, SIGHUP or SIGINT
// (those it does not ignore), every folder it still keeps, their lock files
// and their per-user folders left empty. Call once, early: the removal at
// exit comes after exit handlers registered later.
void RemoveOwnFoldersWhenTheProcessEnds();

// When the machine started, in seconds since the epoch. Tests set a reading
// of their own; an empty one puts the system's back.
std::int64_t BootTime();
void SetBootTimeReading(std::function<std::int64_t()> reading);

}  // namespace ryn::files
