#include "imagefiles/TiffReader.h"

#include "files/InputFile.h"
#include "imagefiles/LzwBound.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace ryn::imagefiles {

namespace {

// What the library said while the picture was read: its messages would only
// reach stderr, but a few of them tell a file that ends before its picture.
struct Messages {
  bool cutOff = false;
};

// The texts libtiff and the libjpeg inside it give when a strip or tile has
// fewer bytes than its rows need ("Premature end of JPEG file", "...premature
// end of data segment", "...Not enough data at scanline...", "Read error on
// strip...").
int Note(TIFF*, void* user, const char*, const char* format, va_list arguments) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, arguments);
  if (std::strstr(text, "remature end") != nullptr || std::strstr(text, "Not enough data") != nullptr ||
      std::strstr(text, "Read error") != nullptr) {
    static_cast<Messages*>(user)->cutOff = true;
  }
  return 1;
}

// The most bytes any allocation of the library may take: what the largest
// picture this file could hold needs (see MostDecoded), never more than the
// pixel cap's worth. A forged directory cannot make it ask for more.
tmsize_t LibraryAllocationLimit(std::uint64_t fileBytes) {
  const std::uint64_t cap = static_cast<std::uint64_t>(MaxPicturePixels()) * 4;
  const std::uint64_t most = std::min<std::uint64_t>(fileBytes, cap) * 1032 + (std::uint64_t{16} << 20);
  return static_cast<tmsize_t>(std::min(most, std::max<std::uint64_t>(cap, std::uint64_t{16} << 20)));
}

struct Options {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  Options(Messages& messages, std::uint64_t fileBytes) {
    TIFFOpenOptionsSetErrorHandlerExtR(options, Note, &messages);
    TIFFOpenOptionsSetWarningHandlerExtR(options, Note, &messages);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, LibraryAllocationLimit(fileBytes));
  }
  ~Options() { TIFFOpenOptionsFree(options); }
  Options(const Options&) = delete;
  Options& operator=(const Options&) = delete;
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

struct Refusal {
  String& reason;
  PictureFault* fault;

  bool operator()(const char* text, PictureFault why) const {
    reason = text;
    if (fault != nullptr) *fault = why;
    return false;
  }
  // A strip or tile the library could not read: "error reading TIFF input",
  // followed by why when the data ended early.
  bool ReadFailed(const Messages& messages) const {
    if (!messages.cutOff) return (*this)("error reading TIFF input", PictureFault::NotPicture);
    return (*this)("error reading TIFF input: the file is cut off", PictureFault::CutOff);
  }
};

// The most bytes `bytes` bytes of one strip or tile decode to. Stored, every
// byte is a sample. PackBits paints at most 128 bytes with each pair. LZW
// codes are bounded by LzwMostSymbols (9-bit codes first, 258 the first free
// one). JPEG spends a bit at least on every block of 64 samples (see the JPEG
// reader). Deflate cannot expand a byte into more than 1032; the coders
// without a bound of their own (LZMA, Zstandard, WebP and the rare rest) are
// held to the same, which photographs stay far below, flat pictures of one
// colour perhaps not. A strip that promises more than this is a forged or
// cut-off file.
std::uint64_t MostDecoded(std::uint16_t compression, std::uint64_t bytes) {
  switch (compression) {
    case COMPRESSION_NONE:
      return bytes;
    case COMPRESSION_PACKBITS:
      return bytes * 64;
    case COMPRESSION_LZW:
      return LzwMostSymbols(bytes, 9, 258);
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG:
      return bytes * 8 * 64;
    default:
      return bytes * 1032;
  }
}

// Every strip or tile lies inside the file, and together their bytes can
// decode to the bytes they are asked for (`decoded(i)` for strip or tile i).
// Checked before any of the picture is allocated.
template <typename Decoded>
bool DataCanFill(TIFF* tif, std::uint32_t count, Decoded decoded, std::uint16_t compression, std::uint64_t fileBytes,
                 const Refusal& refuse) {
  if (count == 0) return refuse("error reading TIFF input", PictureFault::NotPicture);
  // A strip or tile of data takes a byte at least: a directory promising more
  // of them than the file has bytes promises more than the file holds.
  if (fileBytes != 0 && count > fileBytes)
    return refuse("error reading TIFF input: the file is cut off", PictureFault::CutOff);
  std::uint64_t canHold = 0;
  std::uint64_t needed = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    int failed = 0;
    const std::uint64_t offset = TIFFGetStrileOffsetWithErr(tif, i, &failed);
    const std::uint64_t bytes = failed ? 0 : TIFFGetStrileByteCountWithErr(tif, i, &failed);
    if (failed || bytes == 0) return refuse("error reading TIFF input: the file is cut off", PictureFault::CutOff);
    if (fileBytes != 0 && (offset >= fileBytes || bytes > fileBytes - offset))
      return refuse("error reading TIFF input: the file is cut off", PictureFault::CutOff);
    canHold += MostDecoded(compression, bytes);
    needed += decoded(i);
  }
  if (needed > canHold) return refuse("error reading TIFF input: the file is cut off", PictureFault::CutOff);
  return true;
}

// Samples of one row of one plane (or of all three, interleaved) into the
// picture's row, blue, green, red.
void PutSamples(std::uint8_t* row, const std::uint8_t* in, std::uint32_t count, int samples, int plane, bool separate) {
  if (samples == 1) {
    for (std::uint32_t x = 0; x < count; ++x, row += 3) row[0] = row[1] = row[2] = in[x];
  } else if (!separate) {
    for (std::uint32_t x = 0; x < count; ++x, row += 3, in += 3) {
      row[0] = in[2];
      row[1] = in[1];
      row[2] = in[0];
    }
  } else {
    // Red goes to byte 2, green to 1, blue to 0.
    std::uint8_t* byte = row + (2 - plane);
    for (std::uint32_t x = 0; x < count; ++x, byte += 3) *byte = in[x];
  }
}

bool ReadStrips(TIFF* tif, PictureRowSink& sink, std::uint32_t width, std::uint32_t height, int samples,
                bool separate, const Messages& messages, const Refusal& refuse) {
  const tmsize_t lineSize = TIFFScanlineSize(tif);
  const std::int64_t needed = separate ? std::int64_t{width} : std::int64_t{width} * samples;
  if (lineSize < needed) return refuse("error reading TIFF input", PictureFault::NotPicture);
  std::unique_ptr<std::uint8_t[]> line(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(lineSize)]);
  if (!line) return refuse("error reading TIFF input: the picture is too large", PictureFault::TooLarge);
  // Plane by plane, so compressed strips are decoded once, front to back.
  const int planes = separate ? 3 : 1;
  for (int plane = 0; plane < planes; ++plane) {
    for (std::uint32_t y = 0; y < height; ++y) {
      // Stopped at the first row the data could not give: the rest would be
      // the library's fill.
      if (TIFFReadScanline(tif, line.get(), y, static_cast<std::uint16_t>(plane)) < 0 || messages.cutOff)
        return refuse.ReadFailed(messages);
      std::uint8_t* row = sink.Row(static_cast<int>(y));
      if (row == nullptr) return refuse("error reading TIFF input: the picture is too large", PictureFault::TooLarge);
      PutSamples(row, line.get(), width, samples, plane, separate);
    }
  }
  return true;
}

bool ReadTiles(TIFF* tif, PictureRowSink& sink, std::uint32_t width, std::uint32_t height, int samples,
               bool separate, const Messages& messages, const Refusal& refuse) {
  std::uint32_t tileWidth = 0, tileLength = 0;
  TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tileWidth);
  TIFFGetField(tif, TIFFTAG_TILELENGTH, &tileLength);
  const tmsize_t tileSize = TIFFTileSize(tif);
  const tmsize_t rowSize = TIFFTileRowSize(tif);
  const std::int64_t needed = separate ? std::int64_t{tileWidth} : std::int64_t{tileWidth} * samples;
  if (tileWidth == 0 || tileLength == 0 || tileSize <= 0 || rowSize < needed ||
      std::int64_t{rowSize} * tileLength > tileSize)
    return refuse("error reading TIFF input", PictureFault::NotPicture);
  std::unique_ptr<std::uint8_t[]> tile(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(tileSize)]);
  if (!tile) return refuse("error reading TIFF input: the picture is too large", PictureFault::TooLarge);
  const int planes = separate ? 3 : 1;
  for (std::uint32_t top = 0; top < height; top += tileLength) {
    for (std::uint32_t left = 0; left < width; left += tileWidth) {
      for (int plane = 0; plane < planes; ++plane) {
        if (TIFFReadTile(tif, tile.get(), left, top, 0, static_cast<std::uint16_t>(plane)) < 0 || messages.cutOff)
          return refuse.ReadFailed(messages);
        const std::uint32_t across = std::min(tileWidth, width - left);
        const std::uint32_t down = std::min(tileLength, height - top);
        for (std::uint32_t y = 0; y < down; ++y) {
          std::uint8_t* row = sink.Row(static_cast<int>(top + y));
          if (row == nullptr) return refuse("error reading TIFF input: the picture is too large", PictureFault::TooLarge);
          PutSamples(row + std::size_t{left} * 3, tile.get() + std::size_t{y} * static_cast<std::size_t>(rowSize),
                     across, samples, plane, separate);
        }
      }
    }
  }
  return true;
}

bool Read(TIFF* tif, PictureRowSink& sink, const Messages& messages, std::uint64_t fileBytes, const Refusal& refuse) {
  std::uint16_t samples = 0;
  if (TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples) != 1 || (samples != 1 && samples != 3)) {
    return refuse("unsupported samples per pixel", PictureFault::Unsupported);
  }
  std::uint16_t bits = 0;
  if (TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits) != 1 || bits != 8) {
    return refuse("unsupported bits per sample", PictureFault::Unsupported);
  }
  std::uint16_t photometric = 0;
  if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric) == 1) {
    const std::uint16_t expected = samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB;
    if (photometric != expected) return refuse("unsupported photometric interpretation", PictureFault::Unsupported);
  }
  std::uint16_t planar = 0;
  if (TIFFGetField(tif, TIFFTAG_PLANARCONFIG, &planar) != 1 ||
      (planar != PLANARCONFIG_CONTIG && planar != PLANARCONFIG_SEPARATE)) {
    return refuse("unsupported planar configuration", PictureFault::Unsupported);
  }
  std::uint32_t width = 0, height = 0;
  if (TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) != 1 || TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) != 1) {
    return refuse("unknown input image resolution", PictureFault::NotPicture);
  }
  if (!PictureSizeAllowed(width, height)) return refuse("TIFF image too large", PictureFault::TooLarge);

  // With one sample per pixel the single plane is laid out as a contiguous file's.
  const bool separate = planar == PLANARCONFIG_SEPARATE && samples == 3;
  std::uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  const bool tiled = TIFFIsTiled(tif) != 0;
  if (tiled) {
    const tmsize_t tileSize = TIFFTileSize(tif);
    if (tileSize <= 0) return refuse("error reading TIFF input", PictureFault::NotPicture);
    const auto each = [tileSize](std::uint32_t) { return static_cast<std::uint64_t>(tileSize); };
    if (!DataCanFill(tif, TIFFNumberOfTiles(tif), each, compression, fileBytes, refuse)) return false;
  } else {
    std::uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::clamp<std::uint32_t>(rowsPerStrip, 1, height);
    const std::uint64_t line = static_cast<std::uint64_t>(std::max<tmsize_t>(TIFFScanlineSize(tif), 0));
    const std::uint32_t stripsDown = (height - 1) / rowsPerStrip + 1;
    // The last strip of each plane holds only the rows left.
    const std::uint64_t lastRows = height - std::uint64_t{stripsDown - 1} * rowsPerStrip;
    const std::uint32_t strips = TIFFNumberOfStrips(tif);
    if (strips != stripsDown * (separate ? 3u : 1u)) return refuse("error reading TIFF input", PictureFault::NotPicture);
    const auto rowsOf = [&](std::uint32_t i) {
      return line * (i % stripsDown + 1 == stripsDown ? lastRows : std::uint64_t{rowsPerStrip});
    };
    if (!DataCanFill(tif, strips, rowsOf, compression, fileBytes, refuse)) return false;
  }

  if (!sink.Begin(static_cast<int>(width), static_cast<int>(height)))
    return refuse("error reading TIFF input: the picture is too large", PictureFault::TooLarge);
  return tiled ? ReadTiles(tif, sink, width, height, samples, separate, messages, refuse)
               : ReadStrips(tif, sink, width, height, samples, separate, messages, refuse);
}

bool ReadAndClose(TIFF* tif, PictureRowSink& sink, const Messages& messages, std::uint64_t fileBytes,
                  const Refusal& refuse) {
  if (tif == nullptr) return refuse("cannot open TIFF input", PictureFault::NotPicture);
  bool ok = false;
  try {
    ok = Read(tif, sink, messages, fileBytes, refuse);
  } catch (const std::bad_alloc&) {
    ok = refuse("error reading TIFF input: the picture is too large", PictureFault::TooLarge);
  }
  TIFFClose(tif);
  return ok;
}

}  // namespace

bool ReadTiffFile(const String& fileName, PictureRowSink& sink, String& reason, PictureFault* fault) {
  const Refusal refuse{reason, fault};
  files::InputFile file = files::InputFile::Open(fileName);
  if (!file.IsOpen()) {
    reason = files::OpenFailureText(file.Failure());
    if (fault != nullptr) *fault = PictureFaultOf(file.Failure());
    return false;
  }
  const std::uint64_t fileBytes = file.Size();
  Messages messages;
  Options options(messages, fileBytes);
  TIFF* tif = TIFFFdOpenExt(file.Fd(), fileName.c_str(), "r", options.options);
  // Once open, the TIFF owns the descriptor and closes it with itself.
  if (tif != nullptr) file.Release();
  return ReadAndClose(tif, sink, messages, fileBytes, refuse);
}

bool ReadTiffMemory(const std::uint8_t* data, std::size_t size, PictureRowSink& sink, String& reason,
                    PictureFault* fault) {
  const Refusal refuse{reason, fault};
  if (data == nullptr) return refuse("cannot open TIFF input", PictureFault::NotPicture);
  MemoryFile file{data, size, 0};
  Messages messages;
  Options options(messages, size);
  TIFF* tif = TIFFClientOpenExt("memory", "rm", &file, MemoryRead, MemoryWrite, MemorySeek, MemoryClose, MemorySize,
                                MemoryMap, MemoryUnmap, options.options);
  return ReadAndClose(tif, sink, messages, size, refuse);
}

bool ReadTiffFile(const String& fileName, RGBPicture& picture, String& reason, PictureFault* fault) {
  RGBPicture decoded;
  RGBPictureRows rows(decoded);
  if (!ReadTiffFile(fileName, rows, reason, fault)) return false;
  picture = std::move(decoded);
  return true;
}

bool ReadTiffMemory(const std::uint8_t* data, std::size_t size, RGBPicture& picture, String& reason,
                    PictureFault* fault) {
  RGBPicture decoded;
  RGBPictureRows rows(decoded);
  if (!ReadTiffMemory(data, size, rows, reason, fault)) return false;
  picture = std::move(decoded);
  return true;
}

}  // namespace ryn::imagefiles
