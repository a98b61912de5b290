#include "imagefiles/GifReader.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "files/InputFile.h"

namespace ryn::imagefiles {

namespace {

struct MemoryInput {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t position;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int count) {
  auto* in = static_cast<MemoryInput*>(gif->UserData);
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(std::max(count, 0)), in->size - in->position);
  std::memcpy(out, in->data + in->position, n);
  in->position += n;
  return static_cast<int>(n);
}

bool SkipExtensionBlocks(GifFileType* gif, GifByteType* block) {
  while (block != nullptr) {
    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
  }
  return true;
}

// Rows of an interlaced frame arrive in four passes.
std::vector<int> RowOrder(int height, bool interlaced) {
  std::vector<int> order;
  order.reserve(static_cast<std::size_t>(height));
  if (!interlaced) {
    for (int y = 0; y < height; ++y) order.push_back(y);
    return order;
  }
  const int start[4] = {0, 4, 2, 1};
  const int step[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int y = start[pass]; y < height; y += step[pass]) order.push_back(y);
  }
  return order;
}

// Every code of the compressed stream takes at least a bit, and each code
// adds one string to a table of at most 4096, one pixel longer at most than a
// string already there: n codes stand for at most n * min(n + 1, 4096) pixels.
// A frame, or a screen it is painted on, larger than the bytes there are could
// ever fill is not a picture of this file, and is refused before it costs
// memory. `available` is 0 when the length is not known.
bool GifAreaFitsInput(std::int64_t width, std::int64_t height, std::uint64_t available) {
  if (available == 0) return true;
  const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  // Beyond this many bytes any picture under the pixel cap fits.
  if (available >= (std::uint64_t{1} << 40)) return true;
  const std::uint64_t codes = available * 8;
  return pixels <= codes * std::min<std::uint64_t>(codes + 1, 4096);
}

bool Decode(GifFileType* gif, PictureRowSink& sink, std::uint64_t available) {
  int transparent = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &record) == GIF_ERROR) return false;
    if (record == TERMINATE_RECORD_TYPE) return false;  // no picture in the file
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
      if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
        GraphicsControlBlock control;
        if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparent = control.TransparentColor;
      }
      if (!SkipExtensionBlocks(gif, block)) return false;
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) return false;
    if (DGifGetImageDesc(gif) == GIF_ERROR) return false;
    break;
  }

  const GifImageDesc& frame = gif->Image;
  if (frame.Left < 0 || frame.Top < 0 || frame.Width <= 0 || frame.Height <= 0) return false;
  if (!PictureSizeAllowed(frame.Width, frame.Height) || !GifAreaFitsInput(frame.Width, frame.Height, available))
    return false;
  const ColorMapObject* colours = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
  if (colours == nullptr || colours->Colors == nullptr) return false;

  // A screen of size 0 is taken as the frame's extent.
  const int width = gif->SWidth > 0 ? gif->SWidth : frame.Left + frame.Width;
  const int height = gif->SHeight > 0 ? gif->SHeight : frame.Top + frame.Height;
  if (!PictureSizeAllowed(width, height) || !GifAreaFitsInput(width, height, available)) return false;

  std::uint8_t background[3] = {0, 0, 0};
  if (gif->SColorMap != nullptr && gif->SBackGroundColor >= 0 &&
      gif->SBackGroundColor < gif->SColorMap->ColorCount) {
    const GifColorType& c = gif->SColorMap->Colors[gif->SBackGroundColor];
    background[0] = c.Blue;
    background[1] = c.Green;
    background[2] = c.Red;
  }
  // The line buffer first: a frame too wide for memory is refused before the
  // screen is allocated.
  std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
  if (!sink.Begin(width, height)) return false;
  for (int y = 0; y < height; ++y) {
    unsigned char* row = sink.Row(y);
    if (row == nullptr) return false;
    for (int x = 0; x < width; ++x) std::memcpy(row + 3 * static_cast<std::size_t>(x), background, 3);
  }

  const int visible = std::min(frame.Width, width - std::min(frame.Left, width));
  for (const int fy : RowOrder(frame.Height, frame.Interlace)) {
    if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return false;
    const int y = frame.Top + fy;
    if (y >= height || visible <= 0) continue;
    unsigned char* row = sink.Row(y);
    if (row == nullptr) return false;
    for (int fx = 0; fx < visible; ++fx) {
      const int index = line[static_cast<std::size_t>(fx)];
      if (index == transparent) continue;
      unsigned char* p = row + static_cast<std::size_t>(frame.Left + fx) * 3;
      if (index < colours->ColorCount) {
        const GifColorType& c = colours->Colors[index];
        p[0] = c.Blue;
        p[1] = c.Green;
        p[2] = c.Red;
      } else {
        p[0] = p[1] = p[2] = 0;
      }
    }
  }
  return true;
}

bool DecodeAndClose(GifFileType* gif, PictureRowSink& sink, std::uint64_t available) {
  if (gif == nullptr) return false;
  bool ok = false;
  try {
    ok = Decode(gif, sink, available);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  int ignored = 0;
  DGifCloseFile(gif, &ignored);
  return ok;
}

}  // namespace

bool ReadGifFile(const String& fileName, PictureRowSink& sink) {
  files::InputFile file = files::InputFile::Open(fileName);
  if (!file.IsOpen()) return false;
  const std::uint64_t available = file.Size();
  int error = 0;
  // The GIF reader owns the descriptor from here, also when it fails.
  return DecodeAndClose(DGifOpenFileHandle(file.Release(), &error), sink, available);
}

bool ReadGifMemory(const std::uint8_t* data, std::size_t size, PictureRowSink& sink) {
  if (data == nullptr) return false;
  MemoryInput input{data, size, 0};
  int error = 0;
  return DecodeAndClose(DGifOpen(&input, ReadFromMemory, &error), sink, size);
}

bool ReadGifFile(const String& fileName, RGBPicture& picture) {
  RGBPicture decoded;
  RGBPictureRows rows(decoded);
  if (!ReadGifFile(fileName, rows)) return false;
  picture = std::move(decoded);
  return true;
}

bool ReadGifMemory(const std::uint8_t* data, std::size_t size, RGBPicture& picture) {
  RGBPicture decoded;
  RGBPictureRows rows(decoded);
  if (!ReadGifMemory(data, size, rows)) return false;
  picture = std::move(decoded);
  return true;
}

}  // namespace ryn::imagefiles
