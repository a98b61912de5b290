#include "imagefiles/AtomicFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <mutex>
#include <utility>

namespace ryn::imagefiles {

namespace {

std::atomic<unsigned> temporaryCounter{0};

// A name in the target's own folder, so the final rename never crosses file systems.
String TemporaryNameFor(const String& path, unsigned attempt) {
  const auto slash = path.find_last_of('/');
  const String folder = slash == String::npos ? String() : path.substr(0, slash + 1);
  const String name = slash == String::npos ? path : path.substr(slash + 1);
  const auto ticks = static_cast<unsigned long long>(
      std::chrono::steady_clock::now().time_since_epoch().count());
  char suffix[64];
  const int suffixLength = std::snprintf(suffix, sizeof suffix, ".%ld.%u.%llx.%u.tmp", static_cast<long>(getpid()),
                                         temporaryCounter.fetch_add(1), ticks & 0xFFFFFFull, attempt);
  // The suffix alone keeps the name unique, so the target's name is cut:
  // a target whose own name fits the file system's limit must not fail
  // for want of a temporary name that fits too.
  const std::size_t room = NAME_MAX - 1 - static_cast<std::size_t>(suffixLength);
  return folder + "." + name.substr(0, room) + suffix;
}

bool IsReadOnly(const struct stat& info, const std::string& path) {
  // No write bit at all is the user's own mark, even where the
  // administrator's rights would let the write through.
  if ((info.st_mode & 0222) == 0) return true;
  if (::access(path.c_str(), W_OK) == 0) return false;
  return errno == EACCES || errno == EPERM;
}

// The files the user agreed to replace, as (device, inode), one entry per consent.
std::mutex consentLock;
std::vector<std::pair<dev_t, ino_t>>& Consented() {
  static std::vector<std::pair<dev_t, ino_t>> consented;
  return consented;
}

bool IsConsented(const struct stat& info) {
  std::lock_guard<std::mutex> hold(consentLock);
  const auto& all = Consented();
  return std::find(all.begin(), all.end(), std::make_pair(info.st_dev, info.st_ino)) != all.end();
}

// Why a file could not take the place of the one at its target. The
// temporary file was made in the same folder, so a refusal here is the old
// file's own: immutable, or another user's in a sticky folder.
WriteFailure ReplaceFailureFromErrno(int error) {
  if (error == EPERM || error == EACCES) return WriteFailure::FileNotReplaceable;
  return WriteFailureFromErrno(error);
}

}  // namespace

const char* WriteFailureText(WriteFailure failure) {
  switch (failure) {
    case WriteFailure::None:
      return "no error";
    case WriteFailure::ReadOnlyFile:
      return "the file is read-only";
    case WriteFailure::NoPermission:
      return "the folder may not be written (permission denied)";
    case WriteFailure::ReadOnlyDisk:
      return "the disk or folder is read-only";
    case WriteFailure::FileNotReplaceable:
      return "the file may not be replaced (permission denied)";
    case WriteFailure::MissingFolder:
      return "the folder does not exist";
    case WriteFailure::NotRegular:
      return "not a regular file";
    case WriteFailure::DiskFull:
      return "the disk is full";
    case WriteFailure::TooLarge:
      return "the file is too large for the disk";
    case WriteFailure::PictureTooLarge:
      return "the picture is too large for the file format";
    case WriteFailure::Unwritable:
      break;
  }
  return "the file cannot be written";
}

WriteFailure WriteFailureFromErrno(int error) {
  switch (error) {
    case EACCES:
    case EPERM:
      return WriteFailure::NoPermission;
    // Rights would not help here: the disk is locked, or mounted to be read only.
    case EROFS:
      return WriteFailure::ReadOnlyDisk;
    case ENOENT:
    case ENOTDIR:
      return WriteFailure::MissingFolder;
    case EISDIR:
    case ENXIO:
    case ENODEV:
      return WriteFailure::NotRegular;
    case ENOSPC:
    case EDQUOT:
      return WriteFailure::DiskFull;
    case EFBIG:
      return WriteFailure::TooLarge;
    default:
      return WriteFailure::Unwritable;
  }
}

bool IsReadOnlyFile(const std::string& path) {
  struct stat info {};
  return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && IsReadOnly(info, path);
}

std::vector<std::string> ReadOnlyFiles(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  for (const std::string& p : paths)
    if (IsReadOnlyFile(p) && std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
  return out;
}

ReadOnlyReplaceConsent::~ReadOnlyReplaceConsent() {
  std::lock_guard<std::mutex> hold(consentLock);
  auto& all = Consented();
  for (const auto& mine : allowed_) {
    const auto it = std::find(all.begin(), all.end(), mine);
    if (it != all.end()) all.erase(it);
  }
}

void ReadOnlyReplaceConsent::Allow(const std::string& path) {
  struct stat info {};
  if (path.empty() || ::stat(path.c_str(), &info) != 0) return;
  std::lock_guard<std::mutex> hold(consentLock);
  allowed_.emplace_back(info.st_dev, info.st_ino);
  // Copied from the member, not from a local: GCC 12 at -O3 takes a pair
  // made from a local for a pointer left dangling in the shared list (a
  // false -Wdangling-pointer).
  Consented().push_back(allowed_.back());
}

bool ReadOnlyReplaceConsent::AskAbout(const std::vector<std::string>& paths,
                                      const std::function<bool(const std::string&)>& ask) {
  for (const std::string& path : ReadOnlyFiles(paths)) {
    if (!ask(path)) return false;
    Allow(path);
  }
  return true;
}

AtomicFileWriter::AtomicFileWriter(String path) : path_(std::move(path)) {}

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

void AtomicFileWriter::Fail(int error) {
  if (failure_ == WriteFailure::None) failure_ = WriteFailureFromErrno(error);
}

bool AtomicFileWriter::Open() {
  Discard();
  failure_ = WriteFailure::None;
  if (path_.empty()) {
    failure_ = WriteFailure::Unwritable;
    return false;
  }
  struct stat existing {};
  const bool exists = ::stat(path_.c_str(), &existing) == 0;
  // Renaming over a folder fails late, over a device or pipe it would
  // replace the node itself: neither is a picture or a plan to replace.
  if (exists && !S_ISREG(existing.st_mode)) {
    failure_ = WriteFailure::NotRegular;
    return false;
  }
  if (exists && IsReadOnly(existing, path_) && !IsConsented(existing)) {
    failure_ = WriteFailure::ReadOnlyFile;
    return false;
  }
  for (unsigned attempt = 0; attempt < 64; ++attempt) {
    const String candidate = TemporaryNameFor(path_, attempt);
    // 0666 lets the user's umask decide, as for any newly created file.
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      Fail(errno);
      return false;
    }
    // A replaced file keeps its permissions, a read-only one too.
    if (exists) (void)::fchmod(fd, existing.st_mode & 07777);
    stream_ = ::fdopen(fd, "wb");
    if (stream_ == nullptr) {
      Fail(errno);
      ::close(fd);
      ::unlink(candidate.c_str());
      return false;
    }
    temporary_ = candidate;
    // Big writes of picture data go out in large blocks.
    std::setvbuf(stream_, nullptr, _IOFBF, 1 << 16);
    return true;
  }
  failure_ = WriteFailure::Unwritable;
  return false;
}

bool AtomicFileWriter::Finish() {
  if (stream_ == nullptr) return !temporary_.empty();
  errno = 0;
  bool ok = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
  if (!ok) Fail(errno);
  if (ok && ::fsync(fileno(stream_)) != 0) {
    Fail(errno);
    ok = false;
  }
  if (std::fclose(stream_) != 0 && ok) {
    Fail(errno);
    ok = false;
  }
  stream_ = nullptr;
  if (!ok) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
  return ok;
}

bool AtomicFileWriter::MoveIntoPlace() {
  if (temporary_.empty()) return false;
  const bool ok = std::rename(temporary_.c_str(), path_.c_str()) == 0;
  if (!ok) {
    const int error = errno;
    if (failure_ == WriteFailure::None) failure_ = ReplaceFailureFromErrno(error);
    ::unlink(temporary_.c_str());
  }
  temporary_.clear();
  return ok;
}

bool AtomicFileWriter::Commit() { return Finish() && MoveIntoPlace(); }

void AtomicFileWriter::Discard() {
  if (stream_ != nullptr) {
    // A write that failed left its reason in errno.
    if (std::ferror(stream_)) Fail(errno);
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
  }
}

AtomicFileWriter& AtomicFileSet::Add(String path) {
  files_.push_back(std::make_unique<AtomicFileWriter>(std::move(path)));
  return *files_.back();
}

void AtomicFileSet::Discard() {
  for (auto& file : files_) file->Discard();
}

void AtomicFileSet::FailWith(const String& path, WriteFailure failure) {
  if (failedPath_.empty()) {
    failedPath_ = path;
    failure_ = failure == WriteFailure::None ? WriteFailure::Unwritable : failure;
  }
  Discard();
}

void AtomicFileSet::Fail(AtomicFileWriter& file) {
  // The file's own Discard first, while its stream still holds the reason.
  file.Discard();
  FailWith(file.Path(), file.Failure());
}

bool AtomicFileSet::KeepOldFilesAside(std::vector<OldFile>& old) {
  for (std::size_t i = 0; i < files_.size(); ++i) {
    const String& target = files_[i]->Path();
    struct stat info {};
    // Only files and links are kept: anything else the writer refused, and
    // should one have appeared since, the move over it fails and is undone.
    if (::lstat(target.c_str(), &info) != 0 || !(S_ISREG(info.st_mode) || S_ISLNK(info.st_mode))) continue;
    int error = 0;
    for (unsigned attempt = 0; attempt < 64 && old[i].aside.empty() && error == 0; ++attempt) {
      const String aside = TemporaryNameFor(target, attempt);
      // A second name keeps the old file where it is until the new one
      // replaces it in one step.
      if (::link(target.c_str(), aside.c_str()) == 0) {
        old[i].aside = aside;
      } else if (errno != EEXIST) {
        // No second name here (a file system without hard links, another
        // user's file): the old file itself steps aside.
        if (std::rename(target.c_str(), aside.c_str()) == 0) {
          old[i].aside = aside;
          old[i].moved = true;
        } else {
          error = errno;
        }
      }
    }
    if (old[i].aside.empty()) {
      PutBack(0, old);
      FailWith(target, error == 0 ? WriteFailure::Unwritable : ReplaceFailureFromErrno(error));
      return false;
    }
  }
  return true;
}

void AtomicFileSet::PutBack(std::size_t replaced, std::vector<OldFile>& old) {
  for (std::size_t i = 0; i < old.size(); ++i) {
    OldFile& o = old[i];
    const String& target = files_[i]->Path();
    if (i < replaced && o.aside.empty()) {
      // Nothing was there before this set.
      ::unlink(target.c_str());
    } else if (i < replaced || o.moved) {
      // An old file that cannot go back stays under its other name rather than be lost.
      if (std::rename(o.aside.c_str(), target.c_str()) == 0) o.aside.clear();
    } else if (!o.aside.empty()) {
      ::unlink(o.aside.c_str());
      o.aside.clear();
    }
  }
}

bool AtomicFileSet::Commit() {
  if (!failedPath_.empty()) return false;
  for (auto& file : files_) {
    if (!file->Finish()) {
      Fail(*file);
      return false;
    }
  }
  std::vector<OldFile> old(files_.size());
  if (!KeepOldFilesAside(old)) return false;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (!files_[i]->MoveIntoPlace()) {
      PutBack(i, old);
      FailWith(files_[i]->Path(), files_[i]->Failure());
      return false;
    }
  }
  for (const OldFile& o : old)
    if (!o.aside.empty()) ::unlink(o.aside.c_str());
  return true;
}

}  // namespace ryn::imagefiles
