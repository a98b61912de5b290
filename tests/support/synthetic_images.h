// Pictures made in the test: predictable content whose pixels tell where they
// came from, so geometric mistakes show up as wrong values.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace rtest {

struct Image {
  int width = 0;
  int height = 0;
  int channels = 3;
  std::vector<unsigned char> pixels;

  Image() = default;
  Image(int w, int h, int c = 3, unsigned char fill = 0)
      : width(w), height(h), channels(c), pixels(static_cast<size_t>(w) * h * c, fill) {}
  unsigned char* at(int x, int y) { return pixels.data() + (static_cast<size_t>(y) * width + x) * channels; }
  const unsigned char* at(int x, int y) const {
    return pixels.data() + (static_cast<size_t>(y) * width + x) * channels;
  }
  unsigned char* data() { return pixels.data(); }
  const unsigned char* data() const { return pixels.data(); }
};

// Blue rises with x, green with y, red is their sum: smooth, so bilinear
// samples of it are predictable.
inline Image gradientImage(int w, int h) {
  Image img(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      unsigned char* p = img.at(x, y);
      p[0] = static_cast<unsigned char>(x * 255 / (w > 1 ? w - 1 : 1));
      p[1] = static_cast<unsigned char>(y * 255 / (h > 1 ? h - 1 : 1));
      p[2] = static_cast<unsigned char>((x + y) & 0xFF);
    }
  }
  return img;
}

// Seeded noise, smoothed by a box of the given radius so that features have a size.
inline Image noiseImage(int w, int h, unsigned seed, int blur = 0, int channels = 3) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> dist(0, 255);
  Image img(w, h, channels);
  for (auto& v : img.pixels) v = static_cast<unsigned char>(dist(rng));
  if (blur <= 0) return img;
  Image out(w, h, channels);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < channels; ++c) {
        int sum = 0;
        int n = 0;
        for (int dy = -blur; dy <= blur; ++dy) {
          for (int dx = -blur; dx <= blur; ++dx) {
            const int xx = x + dx;
            const int yy = y + dy;
            if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
            sum += img.at(xx, yy)[c];
            ++n;
          }
        }
        out.at(x, y)[c] = static_cast<unsigned char>(sum / n);
      }
    }
  }
  return out;
}

// A w x h window of scene from (left, top), its columns wrapping round the
// scene's width so that a window can straddle the seam of a full turn. With
// coverageByte each pixel gets a leading 255: the four-byte form.
inline Image cutWrapped(const Image& scene, int left, int top, int w, int h, bool coverageByte = false) {
  Image out(w, h, scene.channels + (coverageByte ? 1 : 0));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const unsigned char* s = scene.at((left + x) % scene.width, top + y);
      unsigned char* d = out.at(x, y);
      if (coverageByte) *d++ = 255;
      std::copy(s, s + scene.channels, d);
    }
  }
  return out;
}

// A bright disc on a dark background.
inline Image discImage(int w, int h, double cx, double cy, double r, unsigned char inside = 220,
                       unsigned char outside = 10) {
  Image img(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double dx = x - cx;
      const double dy = y - cy;
      const unsigned char v = dx * dx + dy * dy <= r * r ? inside : outside;
      unsigned char* p = img.at(x, y);
      p[0] = p[1] = p[2] = v;
    }
  }
  return img;
}

}  // namespace rtest
