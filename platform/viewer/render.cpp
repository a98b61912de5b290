#include "viewer/render.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace panoryn {
namespace {

constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

// Fixed-point panorama pixels per degree, across and down.
double columnScale(const Panorama& pano) { return 256.0 * pano.width / (pano.full ? 360.0 : pano.hfov); }
double rowScale(const Panorama& pano) { return 256.0 * pano.height / pano.vfov; }

// atan2 good to about 1e-7 radians and several times faster than the C
// library's: after folding into the first octant, atan(z) = z * P(z^2) with a
// degree-7 polynomial fitted over 0 <= z <= 1.
inline float fastAtan2(float y, float x) {
  const float ax = std::fabs(x);
  const float ay = std::fabs(y);
  const float big = std::max(ax, ay);
  if (big == 0.0f) return 0.0f;
  const float z = std::min(ax, ay) / big;
  const float t = z * z;
  float p = -0.004668773307514584f;
  p = p * t + 0.02416618952167937f;
  p = p * t - 0.05936710078820262f;
  p = p * t + 0.09906096895970817f;
  p = p * t - 0.1401658504203659f;
  p = p * t + 0.1996923539478537f;
  p = p * t - 0.33331959724322874f;
  p = p * t + 0.9999998977538567f;
  float r = p * z;
  if (ay > ax) r = 1.57079632679489662f - r;
  if (x < 0.0f) r = 3.14159265358979324f - r;
  return std::copysign(r, y);
}

// Rounds half away from zero; symmetric, so mirrored rays get negated columns.
inline std::int32_t roundToInt(float v) {
  return v >= 0.0f ? static_cast<std::int32_t>(v + 0.5f) : -static_cast<std::int32_t>(0.5f - v);
}

// Bilinear blend of four 0xFFRRGGBB pixels with weights in 1/65536 that sum
// to 65536. Blue and red share one 64-bit multiply in lanes 32 bits apart,
// wide enough for 255 x 65536.
inline std::uint32_t blend(std::uint32_t p00, std::uint32_t p01, std::uint32_t p10, std::uint32_t p11,
                           std::uint32_t fx, std::uint32_t fy) {
  const std::uint32_t w11 = fx * fy;
  const std::uint32_t w10 = (256 - fx) * fy;
  const std::uint32_t w01 = fx * (256 - fy);
  const std::uint32_t w00 = 65536 - w01 - w10 - w11;
  auto rb = [](std::uint32_t p) -> std::uint64_t {
    return (p & 0xFFu) | (static_cast<std::uint64_t>(p & 0xFF0000u) << 16);
  };
  auto g = [](std::uint32_t p) -> std::uint32_t { return (p >> 8) & 0xFFu; };
  const std::uint64_t sumRb = rb(p00) * w00 + rb(p01) * w01 + rb(p10) * w10 + rb(p11) * w11 + 0x0000800000008000ull;
  const std::uint32_t sumG = g(p00) * w00 + g(p01) * w01 + g(p10) * w10 + g(p11) * w11 + 0x8000u;
  const std::uint32_t b = static_cast<std::uint32_t>(sumRb & 0xFFFFFFFFu) >> 16;
  const std::uint32_t r = static_cast<std::uint32_t>(sumRb >> 32) >> 16;
  return 0xFF000000u | (r << 16) | ((sumG >> 16) << 8) | b;
}

// The two samples around a fixed-point position along one axis of `size`
// pixels and the weight of the second; within half a pixel of either end the
// end pixel stands alone.
inline void edgeTaps(std::int32_t at, int size, int* first, int* second, std::uint32_t* weight) {
  if (at < 0) {
    *first = *second = 0;
    *weight = 0;
  } else {
    *first = at >> 8;
    *weight = static_cast<std::uint32_t>(at & 255);
    *second = std::min(*first + 1, size - 1);
  }
}

// Samples the panorama through a ray table for one yaw.
template <bool Full>
void sample(const Panorama& pano, const RayTable& table, const ViewSpec& view, std::uint32_t* out, int stride) {
  const int W = pano.width;
  const int H = pano.height;
  const double sx = columnScale(pano);
  // The full turn in fixed point; exact for a full panorama, where it must be.
  const std::int32_t turn = Full ? W * 256 : static_cast<std::int32_t>(std::lrint(360.0 * sx));
  const std::int32_t halfTurn = turn / 2;
  const double yaw = view.yaw - 360.0 * std::floor((view.yaw + 180.0) / 360.0);
  const std::int32_t yawFixed = static_cast<std::int32_t>(std::lrint(yaw * sx));
  const std::int32_t middle = W * 128 - 128;  // middle column's pixel centre
  const std::int32_t lastCol = (W - 1) * 256;
  const std::int32_t lastRow = (H - 1) * 256;
  const std::uint32_t* pix = pano.pixels.data();
  const RayTable::Ray* ray = table.rays.data();

  for (int j = 0; j < view.height; ++j) {
    std::uint32_t* dst = out + static_cast<std::ptrdiff_t>(j) * stride;
    for (int i = 0; i < view.width; ++i, ++ray) {
      const std::int32_t v = ray->row;
      if (v < -128 || v > lastRow + 128) {
        dst[i] = 0xFF000000u;
        continue;
      }
      std::int32_t c = ray->column + yawFixed;
      if (c >= halfTurn) {
        c -= turn;
      } else if (c < -halfTurn) {
        c += turn;
      }
      std::int32_t u = c + middle;
      int x0;
      int x1;
      std::uint32_t fx;
      if constexpr (Full) {
        if (u < 0) u += turn;
        x0 = u >> 8;
        fx = static_cast<std::uint32_t>(u & 255);
        x1 = x0 + 1 == W ? 0 : x0 + 1;
      } else {
        if (u < -128 || u > lastCol + 128) {
          dst[i] = 0xFF000000u;
          continue;
        }
        edgeTaps(u, W, &x0, &x1, &fx);
      }
      int y0;
      int y1;
      std::uint32_t fy;
      edgeTaps(v, H, &y0, &y1, &fy);
      const std::uint32_t* r0 = pix + static_cast<std::ptrdiff_t>(y0) * W;
      const std::uint32_t* r1 = pix + static_cast<std::ptrdiff_t>(y1) * W;
      dst[i] = blend(r0[x0], r0[x1], r1[x0], r1[x1], fx, fy);
    }
  }
}

void sample(const Panorama& pano, const RayTable& table, const ViewSpec& view, std::uint32_t* out, int stride) {
  if (pano.full) {
    sample<true>(pano, table, view, out, stride);
  } else {
    sample<false>(pano, table, view, out, stride);
  }
}

}  // namespace

Panorama Panorama::fromBgr(const unsigned char* bgr, int width, int height, double hfov, double vfov,
                           double pitch, bool full) {
  Panorama p;
  p.width = width;
  p.height = height;
  p.hfov = hfov;
  p.vfov = vfov;
  p.pitch = pitch;
  p.full = full;
  const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  p.pixels.resize(n);
  for (std::size_t k = 0; k < n; ++k) {
    const unsigned char* s = bgr + 3 * k;
    p.pixels[k] = 0xFF000000u | (static_cast<std::uint32_t>(s[2]) << 16) |
                  (static_cast<std::uint32_t>(s[1]) << 8) | s[0];
  }
  return p;
}

bool RayTable::matches(const Panorama& pano, const ViewSpec& view) const {
  return width_ == view.width && height_ == view.height && pitch_ == view.pitch && vfov_ == view.vfov &&
         panoWidth_ == pano.width && panoHeight_ == pano.height && panoHfov_ == pano.hfov &&
         panoVfov_ == pano.vfov && panoPitch_ == pano.pitch && panoFull_ == pano.full;
}

void RayTable::build(const Panorama& pano, const ViewSpec& view) {
  width_ = view.width;
  height_ = view.height;
  pitch_ = view.pitch;
  vfov_ = view.vfov;
  panoWidth_ = pano.width;
  panoHeight_ = pano.height;
  panoHfov_ = pano.hfov;
  panoVfov_ = pano.vfov;
  panoPitch_ = pano.pitch;
  panoFull_ = pano.full;

  const int w = view.width;
  const int h = view.height;
  const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  rays.resize(n);

  const double sx = columnScale(pano);
  const double sy = rowScale(pano);
  const double top = pano.pitch + pano.vfov / 2;
  const double f = h / 2.0 / std::tan(view.vfov / 2 * kDegToRad);
  const double cp = std::cos(view.pitch * kDegToRad);
  const double sp = std::sin(view.pitch * kDegToRad);

  // Mirror pixels across the middle column meet the panorama at opposite
  // longitudes and equal latitudes, so only the right half is computed.
  // Single precision is ample here: a degree spans at most a few thousand
  // 1/256 pixels, and float angles keep about seven digits.
  const float fsx = static_cast<float>(sx * kRadToDeg);
  const float fsy = static_cast<float>(sy * kRadToDeg);
  const float ftop = static_cast<float>(top * sy);
  for (int j = 0; j < h; ++j) {
    const double y = h / 2.0 - j - 0.5;
    const auto Y = static_cast<float>(y * cp + f * sp);
    const auto Z = static_cast<float>(f * cp - y * sp);
    const float ZZ = Z * Z;
    RayTable::Ray* line = rays.data() + static_cast<std::size_t>(j) * w;
    for (int i = w / 2; i < w; ++i) {
      const float x = static_cast<float>(i) + 0.5f - static_cast<float>(w) / 2.0f;
      const float lon = fastAtan2(x, Z);
      const float lat = fastAtan2(Y, std::sqrt(x * x + ZZ));
      const std::int32_t c = roundToInt(lon * fsx);
      const std::int32_t r = roundToInt(ftop - lat * fsy) - 128;
      line[i] = {c, r};
      line[w - 1 - i] = {-c, r};
    }
  }
}

void renderView(const Panorama& pano, const ViewSpec& view, std::uint32_t* out, int stride) {
  if (view.width <= 0 || view.height <= 0) return;
  RayTable table;
  table.build(pano, view);
  sample(pano, table, view, out, stride);
}

void Renderer::render(const Panorama& pano, const ViewSpec& view, std::uint32_t* out, int stride) {
  if (view.width <= 0 || view.height <= 0) return;
  if (!table_.matches(pano, view)) table_.build(pano, view);
  sample(pano, table_, view, out, stride);
}

}  // namespace panoryn
