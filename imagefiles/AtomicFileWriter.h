// Writing a file so that a failed save never costs the user the file it replaces.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "imagefiles/WriteFailure.h"
#include "vcl/SysUtils.h"

namespace ryn::imagefiles {

// Whether saving to `path` would replace a read-only file: a regular file is
// there that the user may not write, or that has no write permission at all
// (which the administrator could write all the same).
bool IsReadOnlyFile(const std::string& path);
// Those of `paths` that are read-only files.
std::vector<std::string> ReadOnlyFiles(const std::vector<std::string>& paths);

// The user's word that read-only files may be replaced. While it lives, the
// writers replace the files it names as they were when they were named; a
// file put there meanwhile is refused again. Window thread and writers alike
// may use it; it is kept under a lock.
class ReadOnlyReplaceConsent {
 public:
  ReadOnlyReplaceConsent() = default;
  ~ReadOnlyReplaceConsent();
  ReadOnlyReplaceConsent(const ReadOnlyReplaceConsent&) = delete;
  ReadOnlyReplaceConsent& operator=(const ReadOnlyReplaceConsent&) = delete;

  void Allow(const std::string& path);
  // Asks about each read-only file among `paths` and allows it on a yes;
  // false at the first no, when nothing should be written.
  bool AskAbout(const std::vector<std::string>& paths, const std::function<bool(const std::string&)>& ask);

 private:
  std::vector<std::pair<dev_t, ino_t>> allowed_;  // device and inode of each file named
};

// Collects the new content under a temporary name in the target's folder and
// moves it over the target only once every byte reached the disk. Until
// Commit succeeds the target is untouched; the temporary file is removed
// whenever the writer is discarded or destroyed uncommitted. A read-only
// target is replaced only with the user's consent, and a target that is no
// regular file never.
class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(String path);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Creates the temporary file; false when the target may not be replaced or
  // the folder does not take the file.
  bool Open();
  // The open temporary file, null before Open or after Finish/Commit/Discard.
  std::FILE* Stream() const { return stream_; }
  // Flushes, syncs and closes the temporary file, which then waits under its
  // temporary name for Commit or Discard. False, with the temporary file
  // removed, when not every byte reached the disk.
  bool Finish();
  // Finishes the temporary file (unless Finish did) and renames it to the target.
  bool Commit();
  // Closes and removes the temporary file; the target stays as it was. Call
  // it right after a failed write to the stream, so that the failure keeps
  // its reason.
  void Discard();

  const String& Path() const { return path_; }
  // Why Open, Commit or a write to the stream failed; None when nothing did,
  // or when the caller gave up for reasons of its own.
  WriteFailure Failure() const { return failure_; }

 private:
  friend class AtomicFileSet;

  void Fail(int error);
  // Renames the finished temporary file over the target; on failure the
  // temporary file is removed and the target is as it was.
  bool MoveIntoPlace();

  String path_;
  String temporary_;
  std::FILE* stream_ = nullptr;
  WriteFailure failure_ = WriteFailure::None;
};

// Files that are saved as one (the six faces of a cube): each is written
// under its temporary name first, and only once every one of them is
// complete do they replace their targets. A failure on the way leaves every
// target as it was and no temporary file behind. Old files are kept aside
// while the new ones move in and put back should a move fail, so also a
// refusal between two renames costs the user none of them.
class AtomicFileSet {
 public:
  AtomicFileSet() = default;
  ~AtomicFileSet() { Discard(); }
  AtomicFileSet(const AtomicFileSet&) = delete;
  AtomicFileSet& operator=(const AtomicFileSet&) = delete;

  // A writer for one more file of the set, not yet open; it stays the set's.
  // Each file has a target of its own.
  AtomicFileWriter& Add(String path);
  // Finishes every file and moves all of them over their targets; false when
  // any could not be, with FailedPath and Failure telling which and why.
  bool Commit();
  // Removes every temporary file; the targets stay as they were.
  void Discard();

  // The target of the file that stopped the set (empty when none did), and
  // why: the writer's own reason where it has one.
  const String& FailedPath() const { return failedPath_; }
  WriteFailure Failure() const { return failure_; }
  // Records that writing `file` failed, for a caller that stops there: its
  // reason, Discard of every temporary file.
  void Fail(AtomicFileWriter& file);

 private:
  struct OldFile {
    String aside;        // the name the old file is kept under meanwhile, empty when there was none
    bool moved = false;  // the old file left its name (no second link could be made)
  };
  void FailWith(const String& path, WriteFailure failure);
  bool KeepOldFilesAside(std::vector<OldFile>& old);
  void PutBack(std::size_t replaced, std::vector<OldFile>& old);

  std::vector<std::unique_ptr<AtomicFileWriter>> files_;
  String failedPath_;
  WriteFailure failure_ = WriteFailure::None;
};

}  // namespace ryn::imagefiles
