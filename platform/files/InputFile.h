#pragma once
// Opening files that come from outside the program (pictures, documents,
// models, fonts, settings, descriptions). A name typed by a user or found in a
// folder may lead to a named pipe or a device: opening one of those for
// reading waits for a writer that may never come, and reading it never ends.
// Every reader goes through here, so none of them can block on such a name.

#include <cstdint>
#include <cstdio>
#include <string>

namespace ryn::files {

enum class OpenFailure {
  None,
  Missing,       // no such file, or a folder on its way is missing
  NoPermission,  // the file or a folder on its way may not be read
  NotRegular,    // a folder, pipe, socket or device
  TooLarge,      // larger than the reader accepts
  Unreadable,    // any other failure to open or read
};

// A short text for a message: "no such file", "permission denied", ...
const char* OpenFailureText(OpenFailure failure);

// A regular file open for reading (blocking reads, close-on-exec), or the
// reason it is not. Moves, never copies; closes what it still holds.
class InputFile {
 public:
  static InputFile Open(const std::string& path);

  InputFile() = default;
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  bool IsOpen() const { return fd_ >= 0; }
  OpenFailure Failure() const { return failure_; }
  int Fd() const { return fd_; }
  // The size when opened, in bytes.
  std::uint64_t Size() const { return size_; }
  // Hands the descriptor over; the caller closes it.
  int Release();
  // Hands the file over as a stdio stream ("rb"); null and closed on failure.
  std::FILE* ReleaseAsStream();

 private:
  int fd_ = -1;
  OpenFailure failure_ = OpenFailure::Unreadable;
  std::uint64_t size_ = 0;
};

// The stream of a regular file, or null with the reason in `why`.
std::FILE* OpenInputStream(const std::string& path, OpenFailure* why = nullptr);

// The whole content of a regular file of at most maxBytes bytes.
OpenFailure ReadWholeFile(const std::string& path, std::uint64_t maxBytes, std::string& bytes);

}  // namespace ryn::files
