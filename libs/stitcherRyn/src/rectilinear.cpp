// Ordinary photographs and the equirectangular panorama: point mappings both
// ways, the warp with its size query, and the band of rows a picture reaches.
#include "fisheye_model.h"
#include "parallel.h"
#include "rectilinear_model.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace stitcherRyn {
namespace {

// Keeps the resolution of the picture: its pixels spread over the solid angle
// it sees, enlarged a little so that no detail is lost in the warp.
bool rectilinearPanoramaSize(int width, int height, double hfovDeg, int* panoW, int* panoH) {
  if (!panoW || !panoH) return false;
  const double hfov = degToRad(hfovDeg);
  const double halfV = std::atan(std::tan(hfov / 2.0) * height / width);
  const double k = 1.2 * std::sqrt(static_cast<double>(width) * height / (2.0 * halfV * hfov));
  *panoW = roundHalfAway(2.0 * kPi * k);
  *panoH = roundHalfAway(kPi * k);
  return true;
}

// One output row: the camera directions of the window's columns, sampled
// bilinearly where all four neighbours exist.
struct WarpRow {
  const unsigned char* source;
  int width, height;
  double halfW, halfH, focal;
  RectRotation rot;
  const double* negSinLon;  // window columns only
  const double* cosLon;
  bool withAlpha;
};

// outRow and maskRow start at panorama column outOrigin.
void warpRow(const WarpRow& w, double sinLat, double cosLat, int x0, int x1, int outOrigin,
             unsigned char* outRow, unsigned char* maskRow) {
  const RectRotation& r = w.rot;
  const int bpp = w.withAlpha ? 4 : 3;
  const double maxX = w.width - 1;
  const double maxY = w.height - 1;
  // The latitude's share of R and S is the same along the whole row.
  const double yCosPitch = sinLat * r.cosPitch;
  const double ySinPitch = sinLat * r.sinPitch;
  for (int x = x0; x < x1; ++x) {
    const double X = w.negSinLon[x - x0] * cosLat;
    const double Z = w.cosLon[x - x0] * cosLat;
    const double P = Z * r.sinYaw + X * r.cosYaw;
    const double Q = Z * r.cosYaw - X * r.sinYaw;
    const double S = Q * r.cosPitch + ySinPitch;
    if (S <= 0.0001) continue;
    const double R = yCosPitch - Q * r.sinPitch;
    const double U = P * r.cosRoll - R * r.sinRoll;
    const double V = R * r.cosRoll + P * r.sinRoll;
    const double scale = w.focal / S;
    const double xs = w.halfW - scale * U;
    const double ys = w.halfH - scale * V;
    if (!(xs >= 0 && xs < maxX && ys >= 0 && ys < maxY)) continue;
    storeWarpedSample(w.source, w.width, xs, ys, outRow + static_cast<size_t>(bpp) * (x - outOrigin),
                      w.withAlpha);
    if (maskRow) maskRow[x - outOrigin] = 255;
  }
}

}  // namespace

// Rows of out and mask are outStride columns long and start at panorama
// column outOrigin; clearPixels clears the pixels the warp does not reach
// too, not only their mask.
bool rectilinearWarp(const unsigned char* source, int width, int height, double hfovDeg,
                     double yawDeg, double pitchDeg, double rollDeg, unsigned char* out,
                     int outOrigin, int outStride, bool clearPixels, int panoW, int panoH,
                     unsigned char* mask, bool withAlpha, int x0, int x1, int y0, int y1,
                     ProgressCallback progress, void* user, const unsigned char* cancel) {
  cancel = cancelOrNever(cancel);
  const int bpp = withAlpha ? 4 : 3;
  const int rows = y1 > y0 ? y1 - y0 : 0;
  const int columns = x1 > x0 ? x1 - x0 : 0;

  std::vector<double> negSinLon(columns), cosLon(columns);
  for (int x = x0; x < x0 + columns; ++x) {
    const double lon = degToRad(gridLongitudeDeg(x, panoW));
    negSinLon[x - x0] = -std::sin(lon);
    cosLon[x - x0] = std::cos(lon);
  }

  if (clearPixels) std::memset(out, 0, static_cast<size_t>(rows) * outStride * bpp);
  if (mask) std::memset(mask, 0, static_cast<size_t>(rows) * outStride);

  const WarpRow w{source,
                  width,
                  height,
                  width / 2.0,
                  height / 2.0,
                  rectFocal(width, hfovDeg),
                  RectRotation::fromDegrees(yawDeg, pitchDeg, rollDeg),
                  negSinLon.data(),
                  cosLon.data(),
                  withAlpha};

  const auto rowAt = [&](int y) { return out + static_cast<size_t>(y - y0) * outStride * bpp; };
  const auto maskAt = [&](int y) { return mask ? mask + static_cast<size_t>(y - y0) * outStride : nullptr; };
  const auto warpOne = [&](int y) {
    const double lat = degToRad(gridLatitudeDeg(y, panoH));
    warpRow(w, std::sin(lat), std::cos(lat), x0, x0 + columns, outOrigin, rowAt(y), maskAt(y));
  };

  // Rows are independent: a block of them is warped on all processors, then
  // walked in order as one processor would have, testing the cancel byte
  // before each row and reporting after it. Rows the walk does not reach
  // after a cancel are cleared again, so a cancelled warp leaves what one
  // row at a time would have left.
  const int grain = std::max(1, (1 << 16) / std::max(columns, 1));
  const int blockRows = grain * laneCount(std::max(1, rows / grain));
  bool stopped = false;
  for (int b0 = y0; b0 < y0 + rows && !stopped; b0 += blockRows) {
    const int b1 = std::min(b0 + blockRows, y0 + rows);
    parallelRanges(b1 - b0, grain, [&](int first, int end) {
      for (int y = b0 + first; y < b0 + end && !isCancelled(cancel); ++y) warpOne(y);
    });
    for (int y = b0; y < b1; ++y) {
      if (isCancelled(cancel)) {
        for (int z = y; z < b1; ++z) {
          if (clearPixels) std::memset(rowAt(z), 0, static_cast<size_t>(outStride) * bpp);
          if (mask) std::memset(maskAt(z), 0, outStride);
        }
        stopped = true;
        break;
      }
      report(progress, user, static_cast<int>((static_cast<long>(y - y0) + 1) * 100 / rows));
    }
  }
  return !isCancelled(cancel);
}

}  // namespace stitcherRyn

using namespace stitcherRyn;

extern "C" {

void photoORToUnwrapPoints_STCRyn(int W, int H, double hfov, double yaw, double pitch, double roll,
                                  const double* points, int /*unused*/, double* out, int count) {
  const double focal = rectFocal(W, hfov);
  const RectRotation rot = RectRotation::fromDegrees(yaw, pitch, roll);
  for (int i = 0; i < count; ++i) {
    const CameraRay ray = pixelRay(points[2 * i], points[2 * i + 1], W, H, focal);
    const WorldRay world = cameraToWorld(ray.a, ray.b, ray.c, rot);
    // A unit ray can exceed 1 by a rounding step straight up or down.
    out[2 * i] = std::atan2(-world.w1, world.w2);
    out[2 * i + 1] = std::asin(std::clamp(world.u, -1.0, 1.0));
  }
}

void unwrapORToPhotoPoints_STCRyn(double hfov, double yaw, double pitch, double roll,
                                  const double* points, int count, int W, int H, double* out,
                                  int /*unused*/) {
  const double focal = rectFocal(W, hfov);
  const RectRotation rot = RectRotation::fromDegrees(yaw, pitch, roll);
  for (int i = 0; i < count; ++i) {
    const double lon = degToRad(points[2 * i]);
    const double lat = degToRad(points[2 * i + 1]);
    const double cosLat = std::cos(lat);
    const CameraDirection d =
        worldToCamera(-std::sin(lon) * cosLat, std::sin(lat), std::cos(lon) * cosLat, rot);
    if (d.S <= 0.1) {
      out[2 * i] = 0.0;
      out[2 * i + 1] = 0.0;
      continue;
    }
    out[2 * i] = W / 2.0 - focal * d.U / d.S;
    out[2 * i + 1] = H / 2.0 - focal * d.V / d.S;
  }
}

bool unwrapORPart_STCRyn(const unsigned char* source, int W, int H, double hfov, double yaw,
                         double pitch, double roll, unsigned char* out, int* panoW, int* panoH,
                         unsigned char* mask, int withAlpha, int x0, int x1, int y0, int y1,
                         ProgressCallback progress, void* user, const unsigned char* cancel) {
  if (!out) return rectilinearPanoramaSize(W, H, hfov, panoW, panoH);
  if (!panoW || !panoH) return false;
  return rectilinearWarp(source, W, H, hfov, yaw, pitch, roll, out, 0, *panoW, true, *panoW, *panoH,
                         mask, flagSet(withAlpha), x0, x1, y0, y1, progress, user, cancel);
}

bool unwrapOR_STCRyn(const unsigned char* source, int W, int H, double hfov, double yaw,
                     double pitch, double roll, unsigned char* out, int* panoW, int* panoH,
                     unsigned char* mask, int withAlpha, ProgressCallback progress, void* user,
                     const unsigned char* cancel) {
  if (!panoW || !panoH) return false;
  const int w = *panoW;
  const int h = *panoH;
  return unwrapORPart_STCRyn(source, W, H, hfov, yaw, pitch, roll, out, panoW, panoH, mask,
                             withAlpha, 0, w, 0, h, progress, user, cancel);
}

void getUnwrapYRange_STCRyn(int W, int H, double hfov, double yaw, double pitch, double roll,
                            int* first, int* last) {
  const double focal = rectFocal(W, hfov);
  const RectRotation rot = RectRotation::fromDegrees(yaw, pitch, roll);
  SampleHits hits;
  for (int i = 0; i < 200; ++i) {
    const double lon = degToRad(i * 360.0 / 199.0 - 180.0);
    const double negSinLon = -std::sin(lon);
    const double cosLon = std::cos(lon);
    for (int j = 0; j < 100; ++j) {
      const double lat = degToRad(90.0 - j * 180.0 / 99.0);
      const double cosLat = std::cos(lat);
      const CameraDirection d =
          worldToCamera(negSinLon * cosLat, std::sin(lat), cosLon * cosLat, rot);
      if (sampleLandsInPicture(d, W, H, focal)) hits.add(i, j);
    }
  }
  *first = hits.firstRow;
  *last = hits.lastRow + 1;
}

}  // extern "C"
