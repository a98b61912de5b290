// Writing a file so that a failed save never costs the user the file it replaces.
#pragma once

#include <cstdio>

#include "vcl/SysUtils.h"

namespace ryn::imagefiles {

// Collects the new content under a temporary name in the target's folder and
// moves it over the target only once every byte reached the disk. Until
// Commit succeeds the target is untouched; the temporary file is removed
// whenever the writer is discarded or destroyed uncommitted.
class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(String path);
  ~AtomicFileWriter();
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Creates the temporary file; false when the folder does not take it.
  bool Open();
  // The open temporary file, null before Open or after Commit/Discard.
  std::FILE* Stream() const { return stream_; }
  // Flushes, syncs and closes the temporary file and renames it to the target.
  bool Commit();
  // Closes and removes the temporary file; the target stays as it was.
  void Discard();

  const String& Path() const { return path_; }

 private:
  String path_;
  String temporary_;
  std::FILE* stream_ = nullptr;
};

}  // namespace ryn::imagefiles
