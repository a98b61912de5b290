// Small picture files written in the test with the libraries themselves, so
// every case says exactly what its file holds.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <tiffio.h>

#include "support/image_files_support.h"
#include "support/jpeg_streams.h"
#include "support/synthetic_images.h"
#include "vcl/Graphics.h"

namespace imgtest {

using namespace ryn::imagefiles;

// A test picture into a 24-bit bitmap of its size, and back.
inline void fillBitmap(TBitmap& bitmap, const rtest::Image& image) {
  // The format is set before the size so that each scanline holds 3 bytes per pixel; only width *
  // 3 bytes of each row are copied, so any padding the bitmap keeps at the end of a row is never
  // touched.
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(image.width, image.height);
  for (int y = 0; y < image.height; ++y) {
    std::memcpy(bitmap.ScanLine(y), image.at(0, y), static_cast<std::size_t>(image.width) * 3);
  }
}

// The image takes the bitmap's own size, so a bitmap loaded from a file can be compared with the
// source picture through its pixels vector; the bitmap must be 24-bit for the width * 3 byte copy
// to match.
inline rtest::Image pixelsOf(const TBitmap& bitmap) {
  rtest::Image image(bitmap.Width(), bitmap.Height());
  for (int y = 0; y < image.height; ++y) {
    std::memcpy(image.at(0, y), bitmap.ScanLine(y), static_cast<std::size_t>(image.width) * 3);
  }
  return image;
}

// The defaults describe a 4 x 3 uncompressed RGB picture of 8-bit interleaved samples in strips of
// two rows, so the last strip holds one row.
struct TiffLayout {
  int width = 4;
  int height = 3;
  int samples = 3;
  int bits = 8;
  int photometric = PHOTOMETRIC_RGB;  // -1 leaves the tag out
  int planar = PLANARCONFIG_CONTIG;
  int compression = COMPRESSION_NONE;
  int rowsPerStrip = 2;
  bool tiled = false;
};

// data holds the samples: interleaved rows for contiguous files, whole planes
// one after the other for separate ones. 16-bit samples are native words.
// Tiled files take tiles of 16 x 16.
inline bool writeTiff(const std::string& path, const TiffLayout& layout, const Bytes& data) {
  // Returns false if the file cannot be opened or if any tile or scanline write fails; a file that
  // was opened is closed in either case.
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (tif == nullptr) return false;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(layout.width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(layout.height));
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(layout.samples));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(layout.bits));
  if (layout.photometric >= 0) TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, static_cast<std::uint16_t>(layout.photometric));
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, static_cast<std::uint16_t>(layout.planar));
  TIFFSetField(tif, TIFFTAG_COMPRESSION, static_cast<std::uint16_t>(layout.compression));
  // Whole bytes per sample: 8 bits gives 1 and 16 bits gives 2, so a 16-bit RGB row of 4 pixels
  // takes 4 * 3 * 2 = 24 bytes.
  const int bytesPerSample = layout.bits / 8;
  bool ok = true;
  if (layout.tiled) {
    // Tiles of 16 x 16, those on the right and bottom edges padded with zeros.
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16u);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, 16u);
    // Separate files write one plane per sample, and each plane holds a single sample per pixel;
    // contiguous files write a single plane that holds every sample of each pixel.
    const int planes = layout.planar == PLANARCONFIG_SEPARATE ? layout.samples : 1;
    // Bytes per pixel within one plane: 3 for contiguous 8-bit RGB, 1 for each plane of a separate
    // 8-bit file.
    const std::size_t pixelBytes = static_cast<std::size_t>(bytesPerSample) * (planes == 1 ? layout.samples : 1);
    const std::size_t rowBytes = static_cast<std::size_t>(layout.width) * pixelBytes;
    for (int p = 0; p < planes && ok; ++p) {
      for (int top = 0; top < layout.height && ok; top += 16) {
        for (int left = 0; left < layout.width && ok; left += 16) {
          // A fresh zero-filled tile of the library's tile size for each position, so the part
          // that falls past the picture's right or bottom edge stays zero.
          Bytes tile(static_cast<std::size_t>(TIFFTileSize(tif)), 0);
          for (int y = top; y < std::min(top + 16, layout.height); ++y) {
            // Only the columns that lie inside the picture are copied: with a width of 20, the
            // tile at left 16 takes 4 pixels.
            const std::size_t across = static_cast<std::size_t>(std::min(16, layout.width - left)) * pixelBytes;
            // Plane p starts p * height rows into data: in a separate 4 x 3 file of 8-bit samples,
            // row 2 of plane 1 starts at (1 * 3 + 2) * 4 = 20.
            const auto from = data.begin() + static_cast<std::ptrdiff_t>(
                                                 (static_cast<std::size_t>(p) * layout.height + y) * rowBytes +
                                                 static_cast<std::size_t>(left) * pixelBytes);
            // Tile rows are always 16 pixels apart, whatever the picture's width.
            std::copy(from, from + static_cast<std::ptrdiff_t>(across),
                      tile.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y - top) * 16 * pixelBytes));
          }
          // TIFFWriteTile returns -1 on error, and clearing ok ends all three loops at the first
          // failure.
          ok = TIFFWriteTile(tif, tile.data(), static_cast<std::uint32_t>(left), static_cast<std::uint32_t>(top), 0,
                             static_cast<std::uint16_t>(p)) >= 0;
        }
      }
    }
  } else {
    // With the defaults, 3 rows at 2 rows per strip make strips of 2 rows and 1 row.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(layout.rowsPerStrip));
    const int planes = layout.planar == PLANARCONFIG_SEPARATE ? layout.samples : 1;
    const std::size_t rowBytes =
        static_cast<std::size_t>(layout.width) * bytesPerSample * (planes == 1 ? layout.samples : 1);
    for (int p = 0; p < planes && ok; ++p) {
      for (int y = 0; y < layout.height && ok; ++y) {
        // data must hold planes * height * rowBytes bytes; each row is copied out on its own
        // before it is written.
        Bytes row(data.begin() + (static_cast<std::size_t>(p) * layout.height + y) * rowBytes,
                  data.begin() + (static_cast<std::size_t>(p) * layout.height + y + 1) * rowBytes);
        // Rows go out top to bottom, one plane after another, and a -1 from the library stops the
        // loops.
        ok = TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), static_cast<std::uint16_t>(p)) >= 0;
      }
    }
  }
  TIFFClose(tif);
  // The result reflects only the writes; TIFFClose reports nothing back.
  return ok;
}

// Rewrites the value of a tag of the first directory of a little-endian TIFF
// (a short value takes the low 16 bits).
inline Bytes patchTiffTag(Bytes tiff, int tag, std::uint32_t value) {
  // Reads a little-endian 16-bit value; the byte-order mark at the start of the file is not
  // checked.
  auto u16 = [&](std::size_t at) { return static_cast<unsigned>(tiff[at] | (tiff[at + 1] << 8)); };
  // Bytes 4 to 7 of the header give the offset of the first directory.
  const std::size_t ifd = tiff[4] | (tiff[5] << 8) | (tiff[6] << 16) | (static_cast<std::size_t>(tiff[7]) << 24);
  // A directory starts with its entry count, followed by 12-byte entries of tag, type, count and
  // value.
  const unsigned count = u16(ifd);
  for (unsigned i = 0; i < count; ++i) {
    const std::size_t entry = ifd + 2 + 12 * i;
    // Every entry carrying the tag is rewritten, not only the first one found.
    if (static_cast<int>(u16(entry)) != tag) continue;
    // A SHORT value lies in the first two bytes of the value field, so patching 0x00020001 into a
    // SHORT writes 01 00; any other type takes all four bytes at entry + 8.
    const bool isShort = u16(entry + 2) == TIFF_SHORT;
    for (int b = 0; b < (isShort ? 2 : 4); ++b) tiff[entry + 8 + b] = static_cast<std::uint8_t>(value >> (8 * b));
  }
  return tiff;
}

// A run-length BMP (8 or 4 bits a pixel, compression 1 or 2) around coded
// pixel data, with a palette of `colours` greys.
inline Bytes runLengthBmp(int width, int height, int bits, const Bytes& data, int colours = 256) {
  // 14 bytes of file header, 40 bytes of information header and 4 bytes for each palette entry:
  // 256 colours put the pixel data at 1078.
  const std::uint32_t offBits = 14 + 40 + 4 * static_cast<std::uint32_t>(colours);
  Bytes f(offBits, 0);
  // Writes the low n bytes of v little-endian at offset at.
  auto put = [&f](std::size_t at, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) f[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  f[0] = 'B';
  f[1] = 'M';
  // The file size field is the pixel data offset plus the length of the coded data.
  put(2, offBits + static_cast<std::uint32_t>(data.size()), 4);
  put(10, offBits, 4);
  put(14, 40, 4);
  put(18, static_cast<std::uint32_t>(width), 4);
  put(22, static_cast<std::uint32_t>(height), 4);
  put(26, 1, 2);
  put(28, static_cast<std::uint32_t>(bits), 2);
  // Compression 1 (8-bit run length) for 8 bits; any other bit count gets 2 (4-bit run length).
  put(30, bits == 8 ? 1 : 2, 4);
  put(34, static_cast<std::uint32_t>(data.size()), 4);
  put(46, static_cast<std::uint32_t>(colours), 4);
  // Spreads the greys evenly from 0: 256 colours step by 1 and 16 colours by 17, so the last grey
  // is 255 in both cases.
  const std::uint32_t step = 255 / static_cast<std::uint32_t>(colours - 1);
  // Multiplying by 0x010101 puts the same level in the blue, green and red bytes and leaves the
  // fourth byte zero.
  for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(colours); ++i) put(54 + 4 * i, i * step * 0x010101u, 4);
  f.reserve(f.size() + data.size());  // GCC 12 at -O3 misreads the growth inside insert (-Warray-bounds)
  f.insert(f.end(), data.begin(), data.end());
  return f;
}

// Black, red, green, blue.
inline std::vector<GifColorType> basicColours() {
  // The entries start at zero, so entry 0 is black and each of the others has just one channel set
  // to 255.
  std::vector<GifColorType> colours(4);
  colours[1].Red = 255;
  colours[2].Green = 255;
  colours[3].Blue = 255;
  return colours;
}

// The defaults describe a single frame that covers a 4 x 3 screen and uses the four basic colours
// as the global table, with no transparency and no interlacing.
struct GifLayout {
  int screenWidth = 4;
  int screenHeight = 3;
  int left = 0, top = 0, width = 4, height = 3;
  std::vector<GifColorType> colours = basicColours();
  int background = 0;
  int transparent = NO_TRANSPARENT_COLOR;
  bool interlaced = false;
  bool localColours = false;
};

// indices: one byte per frame pixel, rows top to bottom.
inline bool writeGif(const std::string& path, const GifLayout& layout, const Bytes& indices) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (gif == nullptr) return false;
  // The colour table needs a power of two entries, at least 2: 4 colours stay at 4, 5 become 8,
  // and the added entries are black.
  int size = 2;
  while (size < static_cast<int>(layout.colours.size())) size *= 2;
  std::vector<GifColorType> table(layout.colours);
  table.resize(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
  // The same map serves as the global table or as the frame's local table, whichever the layout
  // asks for, and is freed only after the file is closed.
  ColorMapObject* map = GifMakeMapObject(size, table.data());
  bool ok = EGifPutScreenDesc(gif, layout.screenWidth, layout.screenHeight, 8, layout.background,
                              layout.localColours ? nullptr : map) == GIF_OK;
  // The graphics control extension has to come before the image descriptor of the frame it applies
  // to.
  if (ok && layout.transparent != NO_TRANSPARENT_COLOR) {
    // The fields are: no disposal, no wait for user input, a delay of 0 and the transparent index.
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, layout.transparent};
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK;
  }
  ok = ok && EGifPutImageDesc(gif, layout.left, layout.top, layout.width, layout.height, layout.interlaced,
                              layout.localColours ? map : nullptr) == GIF_OK;
  std::vector<int> order;
  if (layout.interlaced) {
    // The four GIF interlace passes: every 8th row from 0, every 8th from 4, every 4th from 2,
    // then every 2nd from 1; a height of 3 gives the order 0, 2, 1.
    const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int p = 0; p < 4; ++p) {
      for (int y = start[p]; y < layout.height; y += step[p]) order.push_back(y);
    }
  } else {
    for (int y = 0; y < layout.height; ++y) order.push_back(y);
  }
  // EGifPutLine takes the rows in stored order, so an interlaced frame receives its rows in pass
  // order while indices stay top to bottom; indices must hold width * height bytes.
  for (int y : order) {
    if (!ok) break;
    Bytes line(indices.begin() + static_cast<std::ptrdiff_t>(y) * layout.width,
               indices.begin() + static_cast<std::ptrdiff_t>(y + 1) * layout.width);
    ok = EGifPutLine(gif, line.data(), layout.width) == GIF_OK;
  }
  // The file is closed even after a failed write, and the map is freed after the close.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return ok;
}

}  // namespace imgtest
