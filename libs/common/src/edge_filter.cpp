#include "edge_filter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace ryn {

namespace {

constexpr double kPi = 3.14159265358979323846;

void* heapAllocate(std::size_t bytes) { return std::malloc(bytes); }

EdgeImageAllocator g_allocate = &heapAllocate;

// The libraries have no way to hand an out-of-memory error back through the
// detection exports, so running out of memory here ends the process.
[[noreturn]] void outOfMemory() {
  std::fputs("ERROR: MEMORIA INSUFICIENTE\n", stderr);
  std::fflush(stderr);
  std::exit(-1);
}

void* allocateOrDie(std::size_t bytes) {
  // Some heaps answer a zero-byte request with null, which is not a failure.
  void* p = g_allocate(bytes == 0 ? 1 : bytes);
  if (!p) outOfMemory();
  return p;
}

// Index of a sample read beyond the picture's ends: -c reads c, and L + 1 + c
// reads L - c. Pictures narrower than the kernel's half width reflect again
// until the index lies inside, so even a one-pixel picture reads only itself.
int mirrorIndex(int c, int last) {
  while (c < 0 || c > last) {
    if (c < 0) c = -c;
    if (c > last) c = 2 * (last + 1) - c - 1;
  }
  return c;
}

EdgeImagePtr newImage(int width, int height) {
  return EdgeImagePtr(allocEdgeImage(width, height, 255, 0));
}

// out(x, y) = sum over the kernel of in(x + i, y + j) * k(i, j), kernel not
// flipped, in centred on the kernel's middle sample. Kernels are one row or
// one column, so one loop over the taps serves both.
EdgeImagePtr correlate(const EdgeImage& in, const EdgeImage& kernel) {
  const int w = in.width;
  const int h = in.height;
  EdgeImagePtr out = newImage(w, h);
  const bool horizontal = kernel.height == 1;
  const int taps = horizontal ? kernel.width : kernel.height;
  const int half = taps / 2;
  std::vector<double> k(static_cast<size_t>(taps));
  for (int t = 0; t < taps; ++t) k[t] = horizontal ? kernel.rows[0][t] : kernel.rows[t][0];

  // The taps are summed in mirrored pairs from the outside in, then the middle
  // one: a flat stretch of picture then gives exactly 0 under the derivative
  // kernel instead of a rounding residue that would pass for an edge.
  std::vector<double> acc(static_cast<size_t>(w));
  if (horizontal) {
    std::vector<float> padded(static_cast<size_t>(w) + 2 * half);
    std::vector<int> source(padded.size());
    for (int p = 0; p < static_cast<int>(padded.size()); ++p) source[p] = mirrorIndex(p - half, w - 1);
    for (int y = 0; y < h; ++y) {
      const float* row = in.rows[y];
      for (size_t p = 0; p < padded.size(); ++p) padded[p] = row[source[p]];
      const float* mid = padded.data() + half;
      std::fill(acc.begin(), acc.end(), 0.0);
      for (int t = half; t >= 1; --t) {
        const double kBefore = k[half - t];
        const double kAfter = k[half + t];
        for (int x = 0; x < w; ++x) acc[x] += mid[x - t] * kBefore + mid[x + t] * kAfter;
      }
      const double kMid = k[half];
      float* dst = out->rows[y];
      for (int x = 0; x < w; ++x) dst[x] = static_cast<float>(acc[x] + mid[x] * kMid);
    }
  } else {
    for (int y = 0; y < h; ++y) {
      std::fill(acc.begin(), acc.end(), 0.0);
      for (int t = half; t >= 1; --t) {
        const double kBefore = k[half - t];
        const double kAfter = k[half + t];
        const float* before = in.rows[mirrorIndex(y - t, h - 1)];
        const float* after = in.rows[mirrorIndex(y + t, h - 1)];
        for (int x = 0; x < w; ++x) acc[x] += before[x] * kBefore + after[x] * kAfter;
      }
      const double kMid = k[half];
      const float* mid = in.rows[y];
      float* dst = out->rows[y];
      for (int x = 0; x < w; ++x) dst[x] = static_cast<float>(acc[x] + mid[x] * kMid);
    }
  }
  return out;
}

struct Kernels {
  EdgeImagePtr gaussRow, gaussColumn, derivRow, derivColumn;
};

Kernels makeKernels(float sigma) {
  const double s = sigma;
  // n = 8 sigma + 1 to the nearest integer; a fraction of exactly one half rounds down.
  const int n = static_cast<int>(std::ceil(8.0 * s + 1.0 - 0.5));
  const int half = n / 2;
  const int taps = 2 * half + 1;
  Kernels k{EdgeImagePtr(allocEdgeImage(taps, 1, 255, 0)),
            EdgeImagePtr(allocEdgeImage(1, taps, 255, 0)),
            EdgeImagePtr(allocEdgeImage(taps, 1, 255, 0)),
            EdgeImagePtr(allocEdgeImage(1, taps, 255, 0))};
  const double norm = std::sqrt(2.0 * kPi) * s;
  const double normDeriv = std::sqrt(2.0 * kPi) * s * s * s;
  for (int i = -half; i <= half; ++i) {
    const double e = std::exp(-static_cast<double>(i * i) / (2.0 * s * s));
    const float g = static_cast<float>(e / norm);
    const float d = static_cast<float>(-i * e / normDeriv);
    k.gaussRow->rows[0][i + half] = g;
    k.gaussColumn->rows[i + half][0] = g;
    k.derivRow->rows[0][i + half] = d;
    k.derivColumn->rows[i + half][0] = d;
  }
  return k;
}

}  // namespace

EdgeImageAllocator setEdgeImageAllocator(EdgeImageAllocator allocator) {
  const EdgeImageAllocator previous = g_allocate;
  g_allocate = allocator ? allocator : &heapAllocate;
  return previous;
}

EdgeImage* allocEdgeImage(int width, int height, int maxValue, int kind) {
  auto* image = static_cast<EdgeImage*>(allocateOrDie(sizeof(EdgeImage)));
  image->width = width;
  image->height = height;
  image->maxValue = maxValue;
  image->kind = kind;
  image->reserved[0] = image->reserved[1] = image->reserved[2] = 0;
  image->rows = nullptr;
  const size_t w = width > 0 ? static_cast<size_t>(width) : 0;
  const size_t h = height > 0 ? static_cast<size_t>(height) : 0;
  const size_t rowLength = w * edgeImageChannels(kind);
  auto* rows = static_cast<float**>(allocateOrDie(std::max<size_t>(h, 1) * sizeof(float*)));
  auto* data = static_cast<float*>(allocateOrDie(rowLength * h * sizeof(float)));
  std::memset(data, 0, rowLength * h * sizeof(float));
  // rows[0] is the block itself even for an empty picture, so freeing finds it.
  rows[0] = data;
  for (size_t y = 0; y < h; ++y) rows[y] = data + y * rowLength;
  image->rows = rows;
  return image;
}

void freeEdgeImage(EdgeImage* image) {
  if (!image) return;
  if (image->rows) {
    std::free(image->rows[0]);
    std::free(image->rows);
  }
  std::free(image);
}

std::vector<unsigned char> buildEdgeImage(const unsigned char* grey, int width, int height,
                                          float sigma, float lowFraction,
                                          float /*highFraction*/) {
  if (width <= 0 || height <= 0) return {};
  const int w = width;
  const int h = height;

  EdgeImagePtr picture = newImage(w, h);
  for (int y = 0; y < h; ++y) {
    const unsigned char* src = grey + static_cast<size_t>(y) * w;
    float* dst = picture->rows[y];
    for (int x = 0; x < w; ++x) dst[x] = src[x];
  }

  const Kernels k = makeKernels(sigma);
  EdgeImagePtr gx = correlate(*correlate(*picture, *k.gaussColumn), *k.derivRow);
  EdgeImagePtr gy = correlate(*correlate(*picture, *k.gaussRow), *k.derivColumn);
  picture.reset();

  // Magnitude and direction, the direction folded into (-pi/2, pi/2].
  EdgeImagePtr magnitude = newImage(w, h);
  std::vector<unsigned char> sector(static_cast<size_t>(w) * h);
  const double p8 = kPi / 8.0;
  const double p38 = 3.0 * kPi / 8.0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double dx = gx->rows[y][x];
      const double dy = gy->rows[y][x];
      magnitude->rows[y][x] = static_cast<float>(std::sqrt(dx * dx + dy * dy));
      double theta = std::atan2(dy, dx);
      if (theta > kPi / 2) {
        theta -= kPi;
      } else if (theta <= -kPi / 2) {
        theta += kPi;
      }
      unsigned char s;
      if (theta > p38 || theta <= -p38) {
        s = 0;  // compare above and below
      } else if (theta > p8) {
        s = 1;  // lower right and upper left
      } else if (theta > -p8) {
        s = 2;  // left and right
      } else {
        s = 3;  // upper right and lower left
      }
      sector[static_cast<size_t>(y) * w + x] = s;
    }
  }
  gx.reset();
  gy.reset();

  auto at = [&](int x, int y) -> float {
    if (x < 0 || y < 0 || x >= w || y >= h) return 0.0f;
    return magnitude->rows[y][x];
  };
  static constexpr int kNeighbour[4][4] = {
      {0, -1, 0, 1}, {1, 1, -1, -1}, {-1, 0, 1, 0}, {1, -1, -1, 1}};

  EdgeImagePtr suppressed = newImage(w, h);
  double sum = 0.0;
  long count = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const float m = magnitude->rows[y][x];
      const int* n = kNeighbour[sector[static_cast<size_t>(y) * w + x]];
      const float keep = (m > at(x + n[0], y + n[1]) && m > at(x + n[2], y + n[3])) ? m : 0.0f;
      suppressed->rows[y][x] = keep;
      if (keep != 0.0f) {
        sum += keep;
        ++count;
      }
    }
  }

  // Thresholds from the spread of the surviving magnitudes around their mean.
  double low = 0.0;
  double high = 0.0;
  if (count > 0) {
    const double mean = sum / static_cast<double>(count);
    double spread = 0.0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const float v = suppressed->rows[y][x];
        if (v != 0.0f) spread += std::fabs(std::trunc(v - mean));
      }
    }
    spread /= static_cast<double>(count);
    low = std::max(0.0, mean - spread);
    high = std::max(0.0, mean + spread);
  }
  const double threshold = low + lowFraction * (high - low);

  std::vector<unsigned char> edges(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      edges[static_cast<size_t>(y) * w + x] = suppressed->rows[y][x] >= threshold ? 255 : 0;
    }
  }
  return edges;
}

}  // namespace ryn
