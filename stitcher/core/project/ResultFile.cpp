/*
 * Writes and reads the temporary result file. Its header holds three angles as the bit patterns of
 * doubles at offsets 0, 8 and 16, then width and height as 32-bit values at 24 and 28, all
 * little-endian. Width × height × 3 pixel bytes follow, with the bytes of every pair exchanged.
 * Both sides size the pixels with ResultPixelBytes. A read hands the caller a new[] array, which
 * the caller then owns.
 */
#include "core/project/ResultFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "files/InputFile.h"

namespace ryn::stitcher {

namespace {

// Lowest byte first: 0x0102 with two bytes gives 02 01.
void PutLE(unsigned char* out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint64_t GetLE(const unsigned char* in, int bytes) {
  uint64_t value = 0;
  for (int i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(in[i]) << (8 * i);
  return value;
}

// Exchanges the bytes of every pair; an odd last byte stays.
void SwapPairs(const unsigned char* from, unsigned char* to, size_t count) {
  // Keeps the low byte of every pair; shifting one copy up and the other down exchanges them.
  // Bytes 01 02 03 04 become 02 01 04 03. The word is copied out before it is written, so from and
  // to may be the same buffer.
  constexpr uint64_t kLow = 0x00FF00FF00FF00FFull;
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t word;
    std::memcpy(&word, from + i, 8);
    word = ((word & kLow) << 8) | ((word >> 8) & kLow);
    std::memcpy(to + i, &word, 8);
  }
  // For a count of 7, even is 6: three pairs are exchanged and byte 6 is copied as it is.
  const size_t even = count & ~size_t{1};
  for (; i < even; i += 2) {
    const unsigned char first = from[i];
    to[i] = from[i + 1];
    to[i + 1] = first;
  }
  if (even != count) to[even] = from[even];
}

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

}  // namespace

int64_t ResultPixelBytes(int width, int height) {
  int64_t bytes = 0;
  // Example: 1000 × 1000 gives 3,000,000. A size that is not positive, or whose product would
  // overflow int64_t, gives -1.
  if (width <= 0 || height <= 0 || __builtin_mul_overflow(int64_t{width}, int64_t{height}, &bytes) ||
      __builtin_mul_overflow(bytes, int64_t{3}, &bytes))
    return -1;
  return bytes;
}

bool WriteTempResultFile(const String& path, const unsigned char* pixels, int width, int height,
                         double angle1, double angle2, double angle3) {
  const int64_t bytes = ResultPixelBytes(width, height);
  if (bytes < 0 || !pixels || path.empty()) return false;
  // On glibc the 'e' opens the file close-on-exec.
  File file(std::fopen(path.c_str(), "wbe"));
  if (!file) return false;

  unsigned char header[kResultFileHeaderSize];
  PutLE(header, std::bit_cast<uint64_t>(angle1), 8);
  PutLE(header + 8, std::bit_cast<uint64_t>(angle2), 8);
  PutLE(header + 16, std::bit_cast<uint64_t>(angle3), 8);
  PutLE(header + 24, static_cast<uint32_t>(width), 4);
  PutLE(header + 28, static_cast<uint32_t>(height), 4);
  bool ok = std::fwrite(header, 1, sizeof header, file.get()) == sizeof header;

  // Exchanged through a buffer of our own: the caller's pixels stay as they
  // are, and may be read by others while we write. An even chunk size keeps
  // every pair inside one chunk.
  constexpr size_t kChunk = size_t{1} << 20;
  std::vector<unsigned char> chunk(static_cast<size_t>(std::min<int64_t>(bytes, kChunk)));
  for (int64_t done = 0; ok && done < bytes;) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(bytes - done, kChunk));
    SwapPairs(pixels + done, chunk.data(), n);
    ok = std::fwrite(chunk.data(), 1, n, file.get()) == n;
    done += static_cast<int64_t>(n);
  }
  // fclose can fail while writing out buffered data, so its result counts. release() keeps the
  // unique_ptr from closing the file a second time.
  ok = std::fclose(file.release()) == 0 && ok;
  // A cut file must not pass for a result later on.
  if (!ok) std::remove(path.c_str());
  return ok;
}

bool ReadTempResultFile(const String& path, unsigned char*& pixels, int& width, int& height, double& angle1,
                        double& angle2, double& angle3, bool deleteFile) {
  // Regular files only: a named pipe is refused without waiting for a writer.
  ryn::files::InputFile input = ryn::files::InputFile::Open(path);
  const std::uint64_t size = input.Size();
  File file(input.ReleaseAsStream());
  if (!file) return false;

  unsigned char header[kResultFileHeaderSize];
  if (std::fread(header, 1, sizeof header, file.get()) != sizeof header) return false;
  // Read as signed 32-bit, so a stored value of 2^31 or more turns negative and ResultPixelBytes
  // refuses it.
  const int w = static_cast<int32_t>(GetLE(header + 24, 4));
  const int h = static_cast<int32_t>(GetLE(header + 28, 4));
  const int64_t bytes = ResultPixelBytes(w, h);
  // The file must hold the header and every pixel byte; bytes past them are ignored.
  if (bytes < 0 || static_cast<int64_t>(size) - kResultFileHeaderSize < bytes) return false;

  // Nothrow, so a size that passes the checks but cannot be allocated returns false instead of
  // throwing.
  std::unique_ptr<unsigned char[]> data(new (std::nothrow) unsigned char[static_cast<size_t>(bytes)]);
  if (!data || std::fread(data.get(), 1, static_cast<size_t>(bytes), file.get()) != static_cast<size_t>(bytes))
    return false;
  file.reset();
  // The file is removed only after a full read; any earlier failure leaves it in place.
  if (deleteFile) std::remove(path.c_str());

  SwapPairs(data.get(), data.get(), static_cast<size_t>(bytes));
  // The outputs are written only on success; on any false return they keep their old values.
  pixels = data.release();
  width = w;
  height = h;
  angle1 = std::bit_cast<double>(GetLE(header, 8));
  angle2 = std::bit_cast<double>(GetLE(header + 8, 8));
  angle3 = std::bit_cast<double>(GetLE(header + 16, 8));
  return true;
}

}  // namespace ryn::stitcher
