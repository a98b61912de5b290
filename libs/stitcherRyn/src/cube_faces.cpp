// Cube maps: cutting the six faces out of an equirectangular panorama and
// projecting a cube-face photograph back into one.
#include "fisheye_model.h"
#include "frame.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace stitcherRyn {
namespace {

// Yaw and pitch of each face's axis as exact cosines and sines, so that the
// side faces keep exact zeros in their rotations.
struct CubeAxis {
  double cosYaw, sinYaw, cosPitch, sinPitch;
};

constexpr CubeAxis kFaces[] = {
    {1, 0, 1, 0},    // front: longitude 0 on the horizon
    {0, 1, 1, 0},    // right: +90
    {-1, 0, 1, 0},   // back: 180
    {0, -1, 1, 0},   // left: -90
    {1, 0, 0, 1},    // top: the zenith
    {1, 0, 0, -1},   // bottom: the nadir
};

const CubeAxis* faceAxis(int face) {
  if (face < 0 || face >= static_cast<int>(std::size(kFaces))) return nullptr;
  return &kFaces[face];
}

// Sample of a picture at (u, v), with the last column or row inside [lo, hi)
// read without its missing neighbour. The caller has checked lo <= u, v < hi.
// limitRow is the row count of the picture, which v must also stay inside.
// Returns false where no sample may be taken.
bool sampleWithEdges(const unsigned char* src, int width, double u, double v, double hiU,
                     double hiV, int limitRows, unsigned char out[3]) {
  const int iu = static_cast<int>(u);
  const int iv = static_cast<int>(v);
  const int fu = static_cast<int>((u - iu) * 1024);
  const int fv = static_cast<int>((v - iv) * 1024);
  const bool lastColumn = !(u < hiU - 1);
  const bool lastRow = !(v < hiV - 1);
  if (!lastRow && !(v < limitRows - 1)) return false;
  if (lastRow && !(v < limitRows)) return false;
  const unsigned char* p = src + (static_cast<long>(iv) * width + iu) * 3;
  if (!lastColumn && !lastRow) {
    sampleBilinear1024(src, width, u, v, out);
  } else if (!lastColumn) {
    for (int ch = 0; ch < 3; ++ch) {
      out[ch] = static_cast<unsigned char>((p[ch] * (1024 - fu) + p[3 + ch] * fu) >> 10);
    }
  } else if (!lastRow) {
    const unsigned char* below = p + static_cast<long>(width) * 3;
    for (int ch = 0; ch < 3; ++ch) {
      out[ch] = static_cast<unsigned char>((p[ch] * (1024 - fv) + below[ch] * fv) >> 10);
    }
  } else {
    out[0] = p[0];
    out[1] = p[1];
    out[2] = p[2];
  }
  return true;
}

void cutFace(const unsigned char* panorama, int panoW, int panoH, double hfovDeg,
             double vfovDeg, double pitchDeg, const CubeAxis& axis, unsigned char* out,
             int size) {
  if (size <= 0) return;
  std::memset(out, 0, static_cast<size_t>(size) * size * 3);
  const double h = size * 0.5;
  const double f = h / std::tan(degToRad(45.0));
  const double k = static_cast<double>(180 * panoW - 180) / (kPi * hfovDeg);
  const double lonOffset = degToRad(hfovDeg / 2);
  const double latOffset = degToRad(vfovDeg / 2);
  const double pitch = degToRad(pitchDeg);

  // For the side faces the turned ray's horizontal part does not change from
  // row to row, so its longitude and squared length are kept per column and
  // reused while T stays the same.
  std::vector<double> lonOfColumn(size), horizontal2(size);
  std::vector<double> sinLatOfColumn(size), latOfColumn(size);
  double cachedT = 0;
  bool cacheValid = false;
  double lastLon = 0;

  for (int r = 0; r < size; ++r) {
    const double yp = h - r;
    const double Z = yp * axis.cosPitch + f * axis.sinPitch;
    const double T = f * axis.cosPitch - yp * axis.sinPitch;
    const bool reuse = cacheValid && T == cachedT && std::signbit(T) == std::signbit(cachedT);
    unsigned char* row = out + static_cast<size_t>(r) * size * 3;
    for (int c = 0; c < size; ++c) {
      const double xp = c - h;
      double lon;
      double xy2;
      if (reuse) {
        lon = lonOfColumn[c];
        xy2 = horizontal2[c];
        if (std::isnan(lon)) lon = lastLon;
      } else {
        const double X = xp * axis.cosYaw + T * axis.sinYaw;
        const double Yr = T * axis.cosYaw - xp * axis.sinYaw;
        xy2 = X * X + Yr * Yr;
        // Straight along the pole the longitude is undefined: keep the neighbour's.
        const bool undefined = X == 0 && Yr == 0;
        lon = undefined ? lastLon : std::atan2(X, Yr);
        lonOfColumn[c] = undefined ? std::nan("") : lon;
        horizontal2[c] = xy2;
      }
      lastLon = lon;
      // Mirrored columns (x' and -x') usually give the same sine bit for bit;
      // then the arcsine of the mirror column is taken again.
      const double sinLat = Z / std::sqrt(xy2 + Z * Z);
      const int mirror = size - c;
      double lat;
      if (mirror < c && std::bit_cast<uint64_t>(sinLatOfColumn[mirror]) == std::bit_cast<uint64_t>(sinLat)) {
        lat = latOfColumn[mirror];
      } else {
        lat = std::asin(sinLat);
      }
      sinLatOfColumn[c] = sinLat;
      latOfColumn[c] = lat;
      const double u = (lon + lonOffset) * k;
      const double v = (latOffset - lat + pitch) * k;
      if (!(u >= 0 && v >= 0 && u < panoW && v < panoH)) continue;
      sampleWithEdges(panorama, panoW, u, v, panoW, panoH, panoH, row + static_cast<size_t>(c) * 3);
    }
    cachedT = T;
    cacheValid = true;
  }
}

// Panorama size with as many pixels per radian as the picture has per square
// radian of its field.
bool cubePanoramaSize(int width, int height, double fovDeg, int* panoW, int* panoH) {
  if (!panoW || !panoH) return false;
  const double F = degToRad(fovDeg);
  const double V = 2 * std::atan(std::tan(F / 2) * height / width);
  const int n = roundHalfAway(kPi * std::sqrt(static_cast<double>(width) * height / (V * F)));
  *panoH = n;
  *panoW = 2 * n;
  return true;
}

bool projectFace(const unsigned char* picture, int width, int height, double fovDeg,
                 const CubeAxis& axis, unsigned char* out, int panoW, int panoH,
                 unsigned char* mask, ProgressCallback progress, void* user,
                 const unsigned char* cancel) {
  const double F = degToRad(fovDeg);
  const double focal = width / (2 * std::tan(F / 2));
  const double cx = width * 0.5;
  const double cy = height * 0.5;

  // Wider lenses give only the part within about 45.5 degrees of the axis, so
  // neighbouring faces overlap little.
  int x0 = 0;
  int x1 = width;
  if (fovDeg > 91) {
    const double S = width * std::sin(degToRad(45.5)) / std::sin(F / 2);
    x0 = roundHalfAway((width - S) * 0.5);
    x1 = roundHalfAway((width + S) * 0.5);
    // Beyond 180 degrees the window would leave the picture.
    if (x0 < 0) x0 = 0;
    if (x1 > width) x1 = width;
  }

  const size_t pixels = static_cast<size_t>(panoW > 0 ? panoW : 0) * (panoH > 0 ? panoH : 0);
  std::memset(out, 0, pixels * 3);
  if (mask) std::memset(mask, 0, pixels);
  if (panoW <= 0 || panoH <= 0) return !isCancelled(cancel);

  // The turned ray's components are cos(lat) times a per-column factor, so the
  // factors are kept per column and only scaled per row.
  std::vector<double> along(panoW), across(panoW);
  for (int c = 0; c < panoW; ++c) {
    const double lon = degToRad(c * 360.0 / (panoW - 1) - 180);
    const double cosLon = std::cos(lon);
    const double negSinLon = -std::sin(lon);
    along[c] = cosLon * axis.cosYaw - negSinLon * axis.sinYaw;
    across[c] = cosLon * axis.sinYaw + negSinLon * axis.cosYaw;
  }

  const double lo = x0;
  const double hi = x1;
  for (int r = 0; r < panoH; ++r) {
    if (isCancelled(cancel)) break;
    const double lat = degToRad(90 - r * 180.0 / (panoH - 1));
    const double sinLat = std::sin(lat);
    const double cosLat = std::cos(lat);
    const double upPart = sinLat * axis.cosPitch;
    const double forwardPart = sinLat * axis.sinPitch;
    unsigned char* row = out + static_cast<size_t>(r) * panoW * 3;
    unsigned char* maskRow = mask ? mask + static_cast<size_t>(r) * panoW : nullptr;
    for (int c = 0; c < panoW; ++c) {
      const double t = cosLat * along[c];
      const double X = cosLat * across[c];
      const double Yc = upPart - t * axis.sinPitch;
      const double Zc = t * axis.cosPitch + forwardPart;
      if (!(Zc > 1e-7)) continue;  // behind the camera
      const double q = focal / Zc;
      const double u = cx - q * X;
      const double v = cy - q * Yc;
      if (!(u >= lo && v >= lo && u < hi && v < hi)) continue;
      if (!sampleWithEdges(picture, width, u, v, hi, hi, height, row + static_cast<size_t>(c) * 3))
        continue;
      if (maskRow) maskRow[c] = 255;
    }
    if (progress) progress(user, static_cast<int>(100L * (r + 1) / panoH));
  }
  return !isCancelled(cancel);
}

}  // namespace
}  // namespace stitcherRyn

using namespace stitcherRyn;

extern "C" {

void getCubicFace_STCRyn(const unsigned char* panorama, int panoW, int panoH, double hfov,
                         double vfov, double pitch, int face, unsigned char* out, int* size,
                         int /*reserved1*/, int /*reserved2*/, int /*reserved3*/) {
  if (!size) return;
  if (!out) {
    *size = roundHalfAway(panoW * 90 / hfov);
    return;
  }
  const CubeAxis* axis = faceAxis(face);
  if (!axis) return;
  cutFace(panorama, panoW, panoH, hfov, vfov, pitch, *axis, out, *size);
}

bool unwrapCubic_STCRyn(const unsigned char* picture, int width, int height, double fov, int face,
                        unsigned char* out, int* panoW, int* panoH, unsigned char* mask,
                        ProgressCallback progress, void* user, const unsigned char* cancel) {
  if (!out) return cubePanoramaSize(width, height, fov, panoW, panoH);
  const CubeAxis* axis = faceAxis(face);
  if (!axis || !panoW || !panoH) return false;
  return projectFace(picture, width, height, fov, *axis, out, *panoW, *panoH, mask, progress, user,
                     cancelOrNever(cancel));
}

}  // extern "C"
