#include "imagefiles/GifReader.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "files/InputFile.h"
#include "imagefiles/LzwBound.h"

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

// Bytes from the frame's data to the end of the file bound the pixels its
// codes stand for (LzwMostSymbols; codes of one bit at the narrowest, as a
// file may claim a minimum code size of 0). A frame larger than that is a
// forged or cut-off file. `available` is 0 when the length is not known.
bool FrameFitsInput(std::int64_t width, std::int64_t height, std::uint64_t available) {
  if (available == 0) return true;
  const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  return pixels <= LzwMostSymbols(available, 1, 2);
}

// The screen around the first frame holds no data: the background colour
// fills it for nothing, so its size is bounded by the frame rather than by
// the file. Writers make the first frame cover the screen, or nearly; a
// screen up to four times the frame's extent, or up to a megapixel whatever
// the frame, is taken as the picture it says it is, a larger one is forged.
bool ScreenFitsFrame(std::int64_t width, std::int64_t height, const GifImageDesc& frame) {
  const std::int64_t screen = width * height;
  const std::int64_t frameArea = static_cast<std::int64_t>(frame.Width) * frame.Height;
  return screen <= std::max<std::int64_t>(frameArea * 4, std::int64_t{1} << 20);
}

// Why giflib gave up: the bytes it needed were not there, or were no GIF.
PictureFault FaultOf(int error) {
  switch (error) {
    case D_GIF_ERR_READ_FAILED:
    case D_GIF_ERR_NO_SCRN_DSCR:
    case D_GIF_ERR_NO_IMAG_DSCR:
    case D_GIF_ERR_EOF_TOO_SOON:
    // The library gives no reason when a screen descriptor is cut short.
    case 0:
      return PictureFault::CutOff;
    case D_GIF_ERR_NOT_ENOUGH_MEM:
      return PictureFault::TooLarge;
    default:
      return PictureFault::NotPicture;
  }
}

PictureFault FaultOf(const GifFileType* gif) { return FaultOf(gif->Error); }

bool Decode(GifFileType* gif, PictureRowSink& sink, std::uint64_t available, PictureFault& fault) {
  auto failed = [&](PictureFault why) {
    fault = why;
    return false;
  };
  int transparent = NO_TRANSPARENT_COLOR;
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &record) == GIF_ERROR) return failed(FaultOf(gif));
    if (record == TERMINATE_RECORD_TYPE) return failed(PictureFault::NotPicture);  // no picture in the file
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return failed(FaultOf(gif));
      if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
        GraphicsControlBlock control;
        if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparent = control.TransparentColor;
      }
      if (!SkipExtensionBlocks(gif, block)) return failed(FaultOf(gif));
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) return failed(PictureFault::NotPicture);
    if (DGifGetImageDesc(gif) == GIF_ERROR) return failed(FaultOf(gif));
    break;
  }

  const GifImageDesc& frame = gif->Image;
  if (frame.Left < 0 || frame.Top < 0 || frame.Width <= 0 || frame.Height <= 0)
    return failed(PictureFault::NotPicture);
  if (!PictureSizeAllowed(frame.Width, frame.Height)) return failed(PictureFault::TooLarge);
  if (!FrameFitsInput(frame.Width, frame.Height, available)) return failed(PictureFault::CutOff);
  const ColorMapObject* colours = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
  if (colours == nullptr || colours->Colors == nullptr) return failed(PictureFault::NotPicture);

  // A screen of size 0 is taken as the frame's extent.
  const int width = gif->SWidth > 0 ? gif->SWidth : frame.Left + frame.Width;
  const int height = gif->SHeight > 0 ? gif->SHeight : frame.Top + frame.Height;
  if (!PictureSizeAllowed(width, height)) return failed(PictureFault::TooLarge);
  if (!ScreenFitsFrame(width, height, frame)) return failed(PictureFault::NotPicture);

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
  if (!sink.Begin(width, height)) return failed(PictureFault::TooLarge);
  for (int y = 0; y < height; ++y) {
    unsigned char* row = sink.Row(y);
    if (row == nullptr) return failed(PictureFault::TooLarge);
    for (int x = 0; x < width; ++x) std::memcpy(row + 3 * static_cast<std::size_t>(x), background, 3);
  }

  const int visible = std::min(frame.Width, width - std::min(frame.Left, width));
  for (const int fy : RowOrder(frame.Height, frame.Interlace)) {
    if (DGifGetLine(gif, line.data(), frame.Width) == GIF_ERROR) return failed(FaultOf(gif));
    const int y = frame.Top + fy;
    if (y >= height || visible <= 0) continue;
    unsigned char* row = sink.Row(y);
    if (row == nullptr) return failed(PictureFault::TooLarge);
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

bool DecodeAndClose(GifFileType* gif, int openError, PictureRowSink& sink, std::uint64_t available,
                    PictureFault* fault) {
  PictureFault why = PictureFault::None;
  bool ok = false;
  if (gif == nullptr) {
    // Too short for the signature is no GIF at all, not a cut-off one.
    constexpr std::uint64_t kSignatureBytes = 6;
    why = available < kSignatureBytes ? PictureFault::NotPicture : FaultOf(openError);
  } else {
    try {
      ok = Decode(gif, sink, available, why);
    } catch (const std::bad_alloc&) {
      why = PictureFault::TooLarge;
    }
    int ignored = 0;
    DGifCloseFile(gif, &ignored);
  }
  if (!ok && fault != nullptr) *fault = why;
  return ok;
}

}  // namespace

bool ReadGifFile(const String& fileName, PictureRowSink& sink, PictureFault* fault) {
  files::InputFile file = files::InputFile::Open(fileName);
  if (!file.IsOpen()) {
    if (fault != nullptr) *fault = PictureFaultOf(file.Failure());
    return false;
  }
  const std::uint64_t available = file.Size();
  int error = 0;
  // The GIF reader owns the descriptor from here, also when it fails.
  GifFileType* gif = DGifOpenFileHandle(file.Release(), &error);
  return DecodeAndClose(gif, error, sink, available, fault);
}

bool ReadGifMemory(const std::uint8_t* data, std::size_t size, PictureRowSink& sink, PictureFault* fault) {
  if (data == nullptr) {
    if (fault != nullptr) *fault = PictureFault::NotPicture;
    return false;
  }
  MemoryInput input{data, size, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&input, ReadFromMemory, &error);
  return DecodeAndClose(gif, error, sink, size, fault);
}

bool ReadGifFile(const String& fileName, RGBPicture& picture, PictureFault* fault) {
  RGBPicture decoded;
  RGBPictureRows rows(decoded);
  if (!ReadGifFile(fileName, rows, fault)) return false;
  picture = std::move(decoded);
  return true;
}

bool ReadGifMemory(const std::uint8_t* data, std::size_t size, RGBPicture& picture, PictureFault* fault) {
  RGBPicture decoded;
  RGBPictureRows rows(decoded);
  if (!ReadGifMemory(data, size, rows, fault)) return false;
  picture = std::move(decoded);
  return true;
}

}  // namespace ryn::imagefiles
