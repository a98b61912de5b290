#pragma once
// Temporary folders a process owns while it runs. Each lies beside a lock
// file, "<folder>.lock", that the owner keeps locked (flock) for as long as
// the folder is its own. The kernel lets go of such a lock the moment the
// process ends, however it ends, so a later process tells a folder left by
// one that no longer runs (killed, crashed) from one still in use, where a
// process id, which the system hands out again, could not. A folder is only
// ever made once its lock is held, so no one takes a folder being made for
// an abandoned one.
//
// A process that asks for it (RemoveOwnFoldersWhenTheProcessEnds) also
// removes the folders it still owns when it ends by exit() (a lost display
// ends the process that way) or by SIGTERM, SIGHUP or SIGINT (a logout, a
// closed terminal), before it ends as the signal ends it.

#include <string>

namespace ryn::files {

// Locks the lock file beside `folder`, making it (mode 0600) when missing.
// The lock file's descriptor; or -1 with errno EWOULDBLOCK when another
// process holds the lock or the name is not a plain file of this user, and
// -1 with another errno when no lock can be had here at all (the file cannot
// be made, the filesystem takes no locks). The folder itself need not exist.
int LockFolder(const std::string& folder);
// Deletes the lock file beside `folder` while still holding its lock, then
// closes `lockFd`: whoever waited for that lock meanwhile finds its file gone
// and does not take the folder for free.
void UnlockFolder(const std::string& folder, int lockFd);

// Keeps the folder, whose lock this process holds in `lockFd` (-1 where no
// lock could be had), for removal when the process ends (see above). `parent`, when not empty, is removed at
// that time too when nothing is left in it.
void KeepUntilTheEnd(const std::string& folder, int lockFd, const std::string& parent = {});
// The folder is no longer this process's to remove at the end: the lock's
// descriptor it was kept with, or -1 for a folder not kept.
int ForgetAtTheEnd(const std::string& folder);

// Deletes a folder and everything in it without following a symbolic link;
// a link given as the folder is not deleted either. True when it is gone.
// Safe to call from a signal handler.
bool RemoveFolderTree(const std::string& folder);

// Removes, when this process ends by exit() or by SIGTERM, SIGHUP or SIGINT
// (those it does not ignore), every folder it still keeps, their lock files
// and their parents left empty. Call once, early: the removal at exit comes
// after exit handlers registered later.
void RemoveOwnFoldersWhenTheProcessEnds();

}  // namespace ryn::files
