/*
 * Writes packed blue-green-red pixels, top row first, to a bottom-up 24-bit BMP file one row at a
 * time, asking keepGoing before each row; a stop or any failed write or close removes the partly
 * written file.
 */
#include "imagefiles/WorkingCopy.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "imagefiles/BmpHead.h"

namespace ryn::imagefiles {

WorkingCopyEnd WriteWorkingCopy(const String& path, const unsigned char* pixels, int width, int height,
                                const ResizeRowCheck& keepGoing) {
  const std::uint64_t pixelBytes = static_cast<std::uint64_t>(width > 0 ? width : 0) * 3;
  const std::uint64_t rowBytes = BmpRowBytes(width);
  const std::uint64_t imageBytes = rowBytes * static_cast<std::uint64_t>(height > 0 ? height : 0);
  // The size test runs in 64 bits so large pictures cannot wrap; 54 header bytes plus the image
  // must fit the 32-bit size the head records.
  if (width <= 0 || height <= 0 || 54 + imageBytes > std::numeric_limits<std::uint32_t>::max())
    throw EWorkingCopyFailure("A working copy of " + std::to_string(width) + " x " + std::to_string(height) +
                                  " pixels does not fit a BMP file",
                              WriteFailure::PictureTooLarge);

  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    const WriteFailure failure = WriteFailureFromErrno(errno);
    throw EWorkingCopyFailure("Cannot write \"" + path + "\": " + WriteFailureText(failure), failure);
  }
  const auto head = BmpHead24(width, height, static_cast<std::uint32_t>(imageBytes));
  bool ok = std::fwrite(head.data(), 1, head.size(), file) == head.size();
  int error = ok ? 0 : errno;
  bool stopped = false;
  // memcpy fills only pixelBytes of each row, so any tail up to rowBytes keeps these zeros.
  std::vector<unsigned char> row(static_cast<std::size_t>(rowBytes), 0);
  // Rows go out bottom first; the loop ends at the first short write, keeping its errno.
  for (int y = height - 1; ok && y >= 0; --y) {
    if (keepGoing && !keepGoing()) {
      stopped = true;
      break;
    }
    std::memcpy(row.data(), pixels + static_cast<std::size_t>(y) * pixelBytes, static_cast<std::size_t>(pixelBytes));
    ok = std::fwrite(row.data(), 1, row.size(), file) == row.size();
    if (!ok) error = errno;
  }
  // A close error counts only when nothing failed earlier, so the first errno is the one reported.
  if (std::fclose(file) != 0 && ok && !stopped) {
    ok = false;
    error = errno;
  }
  if (ok && !stopped) return WorkingCopyEnd::Written;
  std::remove(path.c_str());
  if (stopped) return WorkingCopyEnd::Stopped;
  const WriteFailure failure = WriteFailureFromErrno(error);
  throw EWorkingCopyFailure("Cannot write \"" + path + "\": " + WriteFailureText(failure), failure);
}

}  // namespace ryn::imagefiles
