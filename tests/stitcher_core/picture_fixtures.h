// Small picture files written in the test with the libraries themselves, so
// every case says exactly what its file holds.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <tiffio.h>

#include "image_files_support.h"

namespace imgtest {

// Defaults give an 8 by 8 three-component RGB picture at quality 95, baseline.
struct JpegSpec {
  int width = 8;
  int height = 8;
  int components = 3;
  J_COLOR_SPACE input = JCS_RGB;       // what the samples are
  J_COLOR_SPACE stored = JCS_UNKNOWN;  // colour space in the file; UNKNOWN keeps the library's choice
  bool progressive = false;
  int quality = 95;
};

// Samples are interleaved rows in the input colour space.
inline Bytes encodeJpeg(const JpegSpec& spec, const Bytes& samples) {
  // Compresses into a buffer that jpeg_mem_dest allocates; the bytes are copied out and the buffer
  // is released with free after the compressor is destroyed.
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = static_cast<JDIMENSION>(spec.width);
  cinfo.image_height = static_cast<JDIMENSION>(spec.height);
  cinfo.input_components = spec.components;
  cinfo.in_color_space = spec.input;
  // jpeg_set_defaults picks the stored colour space from in_color_space, so it must follow that
  // assignment, and jpeg_set_colorspace must come after it to override the choice.
  jpeg_set_defaults(&cinfo);
  // An UNKNOWN input also goes through jpeg_set_colorspace with the stored value, so with both
  // UNKNOWN the components are stored as given.
  if (spec.stored != JCS_UNKNOWN || spec.input == JCS_UNKNOWN) jpeg_set_colorspace(&cinfo, spec.stored);
  jpeg_set_quality(&cinfo, spec.quality, TRUE);
  if (spec.progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  // samples must hold height rows of width * components bytes: 8 by 8 RGB needs 24-byte rows, 192
  // bytes in all.
  const std::size_t rowBytes = static_cast<std::size_t>(spec.width) * spec.components;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPLE*>(samples.data() + cinfo.next_scanline * rowBytes);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  Bytes result(out, out + size);
  std::free(out);
  return result;
}

// Defaults give a 4 by 3 contiguous 8-bit RGB file, uncompressed, in strips of two rows, so two
// strips.
struct TiffSpec {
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
inline bool writeTiff(const std::string& path, const TiffSpec& spec, const Bytes& data) {
  // Returns false when the file cannot be opened; otherwise true only if every tile or scanline
  // write returned zero or more.
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (tif == nullptr) return false;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(spec.width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(spec.height));
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(spec.samples));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(spec.bits));
  if (spec.photometric >= 0) TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, static_cast<std::uint16_t>(spec.photometric));
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, static_cast<std::uint16_t>(spec.planar));
  TIFFSetField(tif, TIFFTAG_COMPRESSION, static_cast<std::uint16_t>(spec.compression));
  // Only whole-byte sample sizes lay out correctly: 8 bits give 1 byte, 16 give 2.
  const int bytesPerSample = spec.bits / 8;
  bool ok = true;
  if (spec.tiled) {
    // A tiled file gets one 16 by 16 tile of zeros at the origin; data is not read at all.
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, 16u);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, 16u);
    Bytes tile(static_cast<std::size_t>(TIFFTileSize(tif)), 0);
    ok = TIFFWriteTile(tif, tile.data(), 0, 0, 0, 0) >= 0;
  } else {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(spec.rowsPerStrip));
    // Separate planes write every row of each plane with the plane as sample index; contiguous
    // files write one plane holding all samples of a pixel together.
    const int planes = spec.planar == PLANARCONFIG_SEPARATE ? spec.samples : 1;
    const std::size_t rowBytes =
        static_cast<std::size_t>(spec.width) * bytesPerSample * (planes == 1 ? spec.samples : 1);
    for (int p = 0; p < planes && ok; ++p) {
      for (int y = 0; y < spec.height && ok; ++y) {
        // Row y of plane p starts at (p * height + y) * rowBytes: with the defaults rowBytes is 12
        // and row 2 covers bytes 24 to 35; with separate 8-bit planes rowBytes is 4 and plane 1
        // starts at byte 12.
        Bytes row(data.begin() + (static_cast<std::size_t>(p) * spec.height + y) * rowBytes,
                  data.begin() + (static_cast<std::size_t>(p) * spec.height + y + 1) * rowBytes);
        ok = TIFFWriteScanline(tif, row.data(), static_cast<std::uint32_t>(y), static_cast<std::uint16_t>(p)) >= 0;
      }
    }
  }
  TIFFClose(tif);
  return ok;
}

// Rewrites the value of a tag of the first directory of a little-endian TIFF
// (a short value takes the low 16 bits).
inline Bytes patchTiffTag(Bytes tiff, int tag, std::uint32_t value) {
  // Reads little-endian fields: bytes 4 to 7 hold the first directory's offset, which holds a
  // 2-byte entry count, and each 12-byte entry holds tag, type and count, with the value at entry
  // + 8. Every entry carrying the tag is rewritten in place, and there are no bounds checks.
  auto u16 = [&](std::size_t at) { return static_cast<unsigned>(tiff[at] | (tiff[at + 1] << 8)); };
  const std::size_t ifd = tiff[4] | (tiff[5] << 8) | (tiff[6] << 16) | (static_cast<std::size_t>(tiff[7]) << 24);
  const unsigned count = u16(ifd);
  for (unsigned i = 0; i < count; ++i) {
    const std::size_t entry = ifd + 2 + 12 * i;
    if (static_cast<int>(u16(entry)) != tag) continue;
    const bool isShort = u16(entry + 2) == TIFF_SHORT;
    // A SHORT entry takes two bytes: the value 0x12345 writes 0x45 and 0x23, that is 0x2345.
    for (int b = 0; b < (isShort ? 2 : 4); ++b) tiff[entry + 8 + b] = static_cast<std::uint8_t>(value >> (8 * b));
  }
  return tiff;
}

// Black, red, green, blue.
inline std::vector<GifColorType> basicColours() {
  // The entries are value-initialised to zero, so entry 0 stays black.
  std::vector<GifColorType> colours(4);
  colours[1].Red = 255;
  colours[2].Green = 255;
  colours[3].Blue = 255;
  return colours;
}

// Defaults give one 4 by 3 frame at the origin filling a 4 by 3 screen, with the basic colours as
// the global map.
struct GifSpec {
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
inline bool writeGif(const std::string& path, const GifSpec& spec, const Bytes& indices) {
  int error = 0;
  GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
  if (gif == nullptr) return false;
  // giflib's colour maps take a power-of-two size of at least 2, so the table is padded with
  // black: 1 colour gives 2 entries, 4 give 4, 5 give 8.
  int size = 2;
  while (size < static_cast<int>(spec.colours.size())) size *= 2;
  std::vector<GifColorType> table(spec.colours);
  table.resize(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
  ColorMapObject* map = GifMakeMapObject(size, table.data());
  // The one map serves as either the global or the local table; localColours moves it onto the
  // image descriptor and leaves the screen without a map.
  bool ok = EGifPutScreenDesc(gif, spec.screenWidth, spec.screenHeight, 8, spec.background,
                              spec.localColours ? nullptr : map) == GIF_OK;
  if (ok && spec.transparent != NO_TRANSPARENT_COLOR) {
    // The transparent index goes in a graphics control extension written before the image
    // descriptor, with no delay and no user input.
    GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, spec.transparent};
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext) == GIF_OK;
  }
  ok = ok && EGifPutImageDesc(gif, spec.left, spec.top, spec.width, spec.height, spec.interlaced,
                              spec.localColours ? map : nullptr) == GIF_OK;
  std::vector<int> order;
  if (spec.interlaced) {
    // EGifPutLine writes lines in the order given, so the top-to-bottom indices are reordered into
    // the four GIF passes: every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd
    // from 1. A height of 3 gives 0, 2, 1.
    const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int p = 0; p < 4; ++p) {
      for (int y = start[p]; y < spec.height; y += step[p]) order.push_back(y);
    }
  } else {
    for (int y = 0; y < spec.height; ++y) order.push_back(y);
  }
  for (int y : order) {
    if (!ok) break;
    Bytes line(indices.begin() + static_cast<std::ptrdiff_t>(y) * spec.width,
               indices.begin() + static_cast<std::ptrdiff_t>(y + 1) * spec.width);
    ok = EGifPutLine(gif, line.data(), spec.width) == GIF_OK;
  }
  // The file is closed even after a failed write, and the map is freed after the close; the result
  // reflects only the writes.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return ok;
}

}  // namespace imgtest
