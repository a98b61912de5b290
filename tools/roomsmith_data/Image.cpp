/*
 * Draws into and reads from the byte rows of Image, and builds new pictures by area-averaged
 * shrinking and edge-clamped cropping. Colours enter as Rgb in 0..1 and are stored as bytes
 * through ToByte, so Get returns them rounded to multiples of 1/255. The drawing calls clip to the
 * picture through Set, while Get, At, Downsample and Crop read At directly and expect coordinates
 * already inside it.
 */
#include "Image.h"

#include <cmath>

namespace ryn::datagen {

void Image::Set(int x, int y, const Rgb& c) {
  // Writes outside the picture are dropped silently, which lets FillDisc pass a bounding box that
  // reaches past the edges.
  if (x < 0 || y < 0 || x >= width || y >= height) return;
  std::uint8_t* p = At(x, y);
  p[0] = ToByte(c.r);
  p[1] = ToByte(c.g);
  p[2] = ToByte(c.b);
}

Rgb Image::Get(int x, int y) const {
  const std::uint8_t* p = At(x, y);
  return {p[0] / 255.0, p[1] / 255.0, p[2] / 255.0};
}

Rgb Image::GetWrapped(int x, int y) const {
  // The C++ remainder keeps the sign of x, so -1 % 8 gives -1; adding the width turns it into 7.
  x %= width;
  y %= height;
  if (x < 0) x += width;
  if (y < 0) y += height;
  return Get(x, y);
}

void Image::Fill(const Rgb& c) { FillRect(0, 0, width, height, c); }

void Image::FillRect(int x0, int y0, int x1, int y1, const Rgb& c) {
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, width);
  y1 = std::min(y1, height);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) Set(x, y, c);
}

void Image::FillDisc(double cx, double cy, double radius, const Rgb& c) {
  const int x0 = static_cast<int>(std::floor(cx - radius)), x1 = static_cast<int>(std::ceil(cx + radius));
  const int y0 = static_cast<int>(std::floor(cy - radius)), y1 = static_cast<int>(std::ceil(cy + radius));
  // A pixel is set when its centre, at +0.5, lies within the radius.
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      if (dx * dx + dy * dy <= radius * radius) Set(x, y, c);
    }
}

void Image::Blit(const Image& src, int x, int y) {
  for (int sy = 0; sy < src.height; ++sy)
    for (int sx = 0; sx < src.width; ++sx) {
      const int dx = x + sx, dy = y + sy;
      if (dx < 0 || dy < 0 || dx >= width || dy >= height) continue;
      const std::uint8_t* s = src.At(sx, sy);
      std::uint8_t* d = At(dx, dy);
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
}

Image Downsample(const Image& src, int width, int height) {
  Image out(width, height);
  // Each output pixel covers an sx by sy window of source pixels; shrinking 1000 wide to 300 gives
  // sx 3.333, so output column 1 spans 3.333..6.667 and takes source columns 3 and 6 at weight
  // 0.667 and columns 4 and 5 at weight 1.
  const double sx = static_cast<double>(src.width) / width, sy = static_cast<double>(src.height) / height;
  for (int y = 0; y < height; ++y) {
    const double y0 = y * sy, y1 = (y + 1) * sy;
    for (int x = 0; x < width; ++x) {
      const double x0 = x * sx, x1 = (x + 1) * sx;
      double acc[3] = {0, 0, 0}, area = 0;
      for (int py = static_cast<int>(y0); py < static_cast<int>(std::ceil(y1)) && py < src.height; ++py) {
        const double wy = std::min(y1, py + 1.0) - std::max(y0, static_cast<double>(py));
        if (wy <= 0) continue;
        for (int px = static_cast<int>(x0); px < static_cast<int>(std::ceil(x1)) && px < src.width; ++px) {
          const double wx = std::min(x1, px + 1.0) - std::max(x0, static_cast<double>(px));
          if (wx <= 0) continue;
          const std::uint8_t* p = src.At(px, py);
          for (int c = 0; c < 3; ++c) acc[c] += p[c] * wx * wy;
          area += wx * wy;
        }
      }
      std::uint8_t* d = out.At(x, y);
      // Dividing by the summed overlap keeps edge pixels right where the source border cuts the
      // window short; the +0.5 rounds to the nearest byte.
      for (int c = 0; c < 3; ++c) d[c] = static_cast<std::uint8_t>(std::clamp(acc[c] / area + 0.5, 0.0, 255.0));
    }
  }
  return out;
}

Image Crop(const Image& src, int x, int y, int width, int height) {
  Image out(width, height);
  for (int yy = 0; yy < height; ++yy)
    for (int xx = 0; xx < width; ++xx) {
      // A crop reaching past the source edge repeats the border pixels.
      const std::uint8_t* s = src.At(std::clamp(x + xx, 0, src.width - 1), std::clamp(y + yy, 0, src.height - 1));
      std::uint8_t* d = out.At(xx, yy);
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
    }
  return out;
}

}  // namespace ryn::datagen
