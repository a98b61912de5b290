#include "imagefiles/GifReader.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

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

bool Decode(GifFileType* gif, RGBPicture& picture) {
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
  if (!PictureSizeAllowed(frame.Width, frame.Height)) return false;
  const ColorMapObject* colours = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
  if (colours == nullptr || colours->Colors == nullptr) return false;

  // A screen of size 0 is taken as the frame's extent.
  const int width = gif->SWidth > 0 ? gif->SWidth : frame.Left + frame.Width;
  const int height = gif->SHeight > 0 ? gif->SHeight : frame.Top + frame.Height;
  if (!PictureSizeAllowed(width, height)) return false;

  std::uint8_t background[3] = {0, 0, 0};
  if (gif->SColorMap != nullptr && gif->SBackGroundColor >= 0 &&
      gif->SBackGroundColor < gif->SColorMap->ColorCount) {
    const GifColorType& c = gif->SColorMap->Colors[gif->SBackGroundColor];
    background[0] = c.Blue;
    background[1] = c.Green;
    background[2] = c.Red;
  }
  const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  std::unique_ptr<unsigned char[]> out(new (std::nothrow) unsigned char[pixels * 3]);
  if (!out) return false;
  for (std::size_t i = 0; i < pixels; ++i) std::memcpy(out.get() + 3 * i, background, 3);

  std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
  for (const int fy : RowOrder(frame.Height, frame.Interlace)) {
    if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return false;
    const int y = frame.Top + fy;
    if (y >= height) continue;
    unsigned char* row = out.get() + static_cast<std::size_t>(y) * width * 3;
    const int visible = std::min(frame.Width, width - std::min(frame.Left, width));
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
  picture.Width = width;
  picture.Height = height;
  picture.Pixels = std::move(out);
  return true;
}

bool DecodeAndClose(GifFileType* gif, RGBPicture& picture) {
  if (gif == nullptr) return false;
  bool ok = false;
  try {
    ok = Decode(gif, picture);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  int ignored = 0;
  DGifCloseFile(gif, &ignored);
  return ok;
}

}  // namespace

bool ReadGifFile(const String& fileName, RGBPicture& picture) {
  int error = 0;
  return DecodeAndClose(DGifOpenFileName(fileName.c_str(), &error), picture);
}

bool ReadGifMemory(const std::uint8_t* data, std::size_t size, RGBPicture& picture) {
  if (data == nullptr) return false;
  MemoryInput input{data, size, 0};
  int error = 0;
  return DecodeAndClose(DGifOpen(&input, ReadFromMemory, &error), picture);
}

}  // namespace ryn::imagefiles
