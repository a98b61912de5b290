#include "imagefiles/WorkingCopy.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace ryn::imagefiles {

namespace {

void PutU16(std::uint8_t* p, unsigned v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

void PutU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

WorkingCopyEnd WriteWorkingCopy(const String& path, const unsigned char* pixels, int width, int height,
                                const ResizeRowCheck& keepGoing) {
  const std::uint64_t pixelBytes = static_cast<std::uint64_t>(width > 0 ? width : 0) * 3;
  const std::uint64_t rowBytes = (pixelBytes + 3) / 4 * 4;
  const std::uint64_t imageBytes = rowBytes * static_cast<std::uint64_t>(height > 0 ? height : 0);
  if (width <= 0 || height <= 0 || 54 + imageBytes > std::numeric_limits<std::uint32_t>::max())
    throw EWorkingCopyFailure("A working copy of " + std::to_string(width) + " x " + std::to_string(height) +
                                  " pixels does not fit a BMP file",
                              WriteFailure::PictureTooLarge);

  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    const WriteFailure failure = WriteFailureFromErrno(errno);
    throw EWorkingCopyFailure("Cannot write \"" + path + "\": " + WriteFailureText(failure), failure);
  }
  std::uint8_t head[54] = {};
  head[0] = 'B';
  head[1] = 'M';
  PutU32(head + 2, static_cast<std::uint32_t>(54 + imageBytes));
  PutU32(head + 10, 54);
  PutU32(head + 14, 40);
  PutU32(head + 18, static_cast<std::uint32_t>(width));
  PutU32(head + 22, static_cast<std::uint32_t>(height));  // positive: rows run bottom-up
  PutU16(head + 26, 1);
  PutU16(head + 28, 24);
  PutU32(head + 34, static_cast<std::uint32_t>(imageBytes));
  bool ok = std::fwrite(head, 1, sizeof head, file) == sizeof head;
  int error = ok ? 0 : errno;
  bool stopped = false;
  std::vector<unsigned char> row(static_cast<std::size_t>(rowBytes), 0);
  for (int y = height - 1; ok && y >= 0; --y) {
    if (keepGoing && !keepGoing()) {
      stopped = true;
      break;
    }
    std::memcpy(row.data(), pixels + static_cast<std::size_t>(y) * pixelBytes, static_cast<std::size_t>(pixelBytes));
    ok = std::fwrite(row.data(), 1, row.size(), file) == row.size();
    if (!ok) error = errno;
  }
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
