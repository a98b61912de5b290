// Plain RGB pictures in memory and the few drawing operations the
// generators share.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace ryn::datagen {

struct Rgb {
  double r = 0, g = 0, b = 0;  // 0..1
};

inline Rgb Mix(const Rgb& a, const Rgb& b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
inline Rgb Scale(const Rgb& a, double s) { return {a.r * s, a.g * s, a.b * s}; }
inline Rgb Hex(std::uint32_t rgb) {
  return {((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0};
}

// 8-bit R, G, B rows, top row first.
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;

  Image() = default;
  Image(int w, int h, std::uint8_t fill = 0) : width(w), height(h), pixels(static_cast<std::size_t>(w) * h * 3, fill) {}

  std::uint8_t* At(int x, int y) { return &pixels[(static_cast<std::size_t>(y) * width + x) * 3]; }
  const std::uint8_t* At(int x, int y) const { return &pixels[(static_cast<std::size_t>(y) * width + x) * 3]; }
  void Set(int x, int y, const Rgb& c);
  Rgb Get(int x, int y) const;
  // Wrapping access for tileable pictures.
  Rgb GetWrapped(int x, int y) const;
  void Fill(const Rgb& c);
  void FillRect(int x0, int y0, int x1, int y1, const Rgb& c);
  void FillDisc(double cx, double cy, double radius, const Rgb& c);
  // Copies `src` with its top-left corner at (x, y), clipped.
  void Blit(const Image& src, int x, int y);
};

inline std::uint8_t ToByte(double v) {
  const double s = v * 255.0 + 0.5;
  return static_cast<std::uint8_t>(std::clamp(s, 0.0, 255.0));
}

// Area-average resize (every source pixel counted with its overlap), good
// for making thumbnails much smaller than their source.
Image Downsample(const Image& src, int width, int height);
// The part of `src` from (x, y) of the given size.
Image Crop(const Image& src, int x, int y, int width, int height);

}  // namespace ryn::datagen
