#include "imagefiles/TiffReader.h"

#include "files/InputFile.h"

#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace ryn::imagefiles {

namespace {

// The library's messages would only reach stderr; the refusal texts tell the user.
int Quiet(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct Options {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  Options() {
    TIFFOpenOptionsSetErrorHandlerExtR(options, Quiet, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Quiet, nullptr);
    // No single allocation of the library beyond what the largest allowed picture needs.
    const std::int64_t limit = std::max<std::int64_t>(MaxPicturePixels() * 4, std::int64_t{64} << 20);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(limit));
  }
  ~Options() { TIFFOpenOptionsFree(options); }
};

struct MemoryFile {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t position;
};

tmsize_t MemoryRead(thandle_t handle, void* out, tmsize_t count) {
  auto* f = static_cast<MemoryFile*>(handle);
  if (count <= 0 || f->position >= f->size) return 0;
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), f->size - f->position);
  std::memcpy(out, f->data + f->position, n);
  f->position += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t MemoryWrite(thandle_t, void*, tmsize_t) { return 0; }

toff_t MemorySeek(thandle_t handle, toff_t offset, int whence) {
  auto* f = static_cast<MemoryFile*>(handle);
  std::uint64_t base = 0;
  if (whence == SEEK_CUR) base = f->position;
  if (whence == SEEK_END) base = f->size;
  const std::uint64_t target = base + offset;
  if (target < base) return static_cast<toff_t>(-1);
  // Positions past the end read nothing.
  f->position = static_cast<std::size_t>(std::min<std::uint64_t>(target, f->size));
  return target;
}

int MemoryClose(thandle_t) { return 0; }
toff_t MemorySize(thandle_t handle) { return static_cast<MemoryFile*>(handle)->size; }
int MemoryMap(thandle_t, void**, toff_t*) { return 0; }
void MemoryUnmap(thandle_t, void*, toff_t) {}

bool Refuse(String& reason, const char* text) {
  reason = text;
  return false;
}

bool Read(TIFF* tif, RGBPicture& picture, String& reason, std::uint64_t available) {
  std::uint16_t samples = 0;
  if (TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples) != 1 || (samples != 1 && samples != 3)) {
    return Refuse(reason, "unsupported samples per pixel");
  }
  std::uint16_t bits = 0;
  if (TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits) != 1 || bits != 8) {
    return Refuse(reason, "unsupported bits per sample");
  }
  std::uint16_t photometric = 0;
  if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) == 1) {
    const std::uint16_t expected = samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB;
    if (photometric != expected) return Refuse(reason, "unsupported photometric interpretation");
  }
  std::uint16_t planar = 0;
  if (TIFFGetField(tif, TIFFTAG_PLANARCONFIG, &planar) != 1 ||
      (planar != PLANARCONFIG_CONTIG && planar != PLANARCONFIG_SEPARATE)) {
    return Refuse(reason, "unsupported planar configuration");
  }
  std::uint32_t width = 0, height = 0;
  if (TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) != 1 || TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) != 1) {
    return Refuse(reason, "unknown input image resolution");
  }
  if (!PictureSizeAllowed(width, height)) return Refuse(reason, "TIFF image too large");

  // Stored without compression, every sample is a byte of the file: a header
  // asking for more than the file holds is refused before the picture is allocated.
  std::uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  if (compression == COMPRESSION_NONE && available != 0 &&
      std::uint64_t{width} * height * samples > available) {
    return Refuse(reason, "error reading TIFF input");
  }

  // With one sample per pixel the single plane is laid out as a contiguous file's.
  const bool separate = planar == PLANARCONFIG_SEPARATE && samples == 3;
  const tmsize_t lineSize = TIFFScanlineSize(tif);
  const std::int64_t needed = separate ? std::int64_t{width} : std::int64_t{width} * samples;
  if (lineSize < needed) return Refuse(reason, "error reading TIFF input");

  std::unique_ptr<std::uint8_t[]> line(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(lineSize)]);
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  std::unique_ptr<unsigned char[]> out(new (std::nothrow) unsigned char[rowBytes * height]);
  if (!line || !out) return Refuse(reason, "error reading TIFF input");

  if (!separate) {
    for (std::uint32_t y = 0; y < height; ++y) {
      if (TIFFReadScanline(tif, line.get(), y, 0) < 0) return Refuse(reason, "error reading TIFF input");
      unsigned char* row = out.get() + y * rowBytes;
      const std::uint8_t* in = line.get();
      if (samples == 1) {
        for (std::uint32_t x = 0; x < width; ++x, row += 3) row[0] = row[1] = row[2] = in[x];
      } else {
        for (std::uint32_t x = 0; x < width; ++x, row += 3, in += 3) {
          row[0] = in[2];
          row[1] = in[1];
          row[2] = in[0];
        }
      }
    }
  } else {
    // Plane by plane, so compressed strips are decoded once, front to back.
    // Red goes to byte 2, green to 1, blue to 0.
    for (int plane = 0; plane < 3; ++plane) {
      for (std::uint32_t y = 0; y < height; ++y) {
        if (TIFFReadScanline(tif, line.get(), y, static_cast<std::uint16_t>(plane)) < 0) {
          return Refuse(reason, "error reading TIFF input");
        }
        unsigned char* byte = out.get() + y * rowBytes + (2 - plane);
        for (std::uint32_t x = 0; x < width; ++x, byte += 3) *byte = line[x];
      }
    }
  }
  picture.Width = static_cast<int>(width);
  picture.Height = static_cast<int>(height);
  picture.Pixels = std::move(out);
  return true;
}

bool ReadAndClose(TIFF* tif, RGBPicture& picture, String& reason, std::uint64_t available) {
  if (tif == nullptr) return Refuse(reason, "cannot open TIFF input");
  const bool ok = Read(tif, picture, reason, available);
  TIFFClose(tif);
  return ok;
}

}  // namespace

bool ReadTiffFile(const String& fileName, RGBPicture& picture, String& reason) {
  files::InputFile file = files::InputFile::Open(fileName);
  if (!file.IsOpen()) return Refuse(reason, files::OpenFailureText(file.Failure()));
  const std::uint64_t available = file.Size();
  Options options;
  TIFF* tif = TIFFFdOpenExt(file.Fd(), fileName.c_str(), "r", options.options);
  // Once open, the TIFF owns the descriptor and closes it with itself.
  if (tif != nullptr) file.Release();
  return ReadAndClose(tif, picture, reason, available);
}

bool ReadTiffMemory(const std::uint8_t* data, std::size_t size, RGBPicture& picture, String& reason) {
  if (data == nullptr) return Refuse(reason, "cannot open TIFF input");
  MemoryFile file{data, size, 0};
  Options options;
  return ReadAndClose(TIFFClientOpenExt("memory", "rm", &file, MemoryRead, MemoryWrite, MemorySeek, MemoryClose,
                                        MemorySize, MemoryMap, MemoryUnmap, options.options),
                      picture, reason, size);
}

}  // namespace ryn::imagefiles
