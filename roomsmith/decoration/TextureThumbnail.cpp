/*
 * Builds a 24-bit bitmap thumbnail of one texture library row, resampled to the requested size. It
 * returns null for a missing row, a non-positive size, or a texture that is empty or not three
 * bytes per pixel.
 */
#include <cstring>
#include <vector>

#include "decoration/TextureCache.h"
#include "model/Helpers.h"
#include "vcl/Graphics.h"

namespace ryn::roomsmith {

std::unique_ptr<TBitmap> uTexLib::MakeThumbnail(int index, int width, int height) const {
  const uTexLibRow* row = GetRow(index);
  if (!row || width <= 0 || height <= 0) return nullptr;
  const uTexture& t = row->GetTexture();
  if (t.GetBytesPerPixel() != 3 || t.IsEmpty()) return nullptr;
  // The resampler swaps red and blue: the bitmap's rows are blue, green, red.
  std::vector<std::uint8_t> bgr(static_cast<std::size_t>(width) * height * 3);
  ResampleImageSwapRB(t.GetPixels().data(), t.GetWidth(), t.GetHeight(), bgr.data(), width, height);
  auto bitmap = std::make_unique<TBitmap>(width, height, pf24bit);
  // Each scan line takes width times 3 packed bytes, for example 192 bytes for a width of 64.
  for (int y = 0; y < height; ++y)
    std::memcpy(bitmap->ScanLine(y), bgr.data() + static_cast<std::size_t>(y) * width * 3,
                static_cast<std::size_t>(width) * 3);
  return bitmap;
}

}  // namespace ryn::roomsmith
