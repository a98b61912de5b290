// Interactive preview of ordinary photographs while the user drags them: every
// sine and cosine comes from the caller's tables, the picture is sampled by
// nearest neighbour and rendered at yaw 0, and the caller shifts the result
// sideways by the yaw.
#include "rectilinear_model.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace stitcherRyn {
namespace {

// The direction of a preview cell, seen from a camera at yaw 0.
inline CameraDirection previewDirection(double cosLon, double negSinLon, double cosLat,
                                        double sinLat, const RectRotation& pitchRoll) {
  const double X = cosLat * negSinLon;
  const double Y = sinLat;
  const double Z = cosLat * cosLon;
  const double P = X;
  const double Q = Z;
  const double R = Y * pitchRoll.cosPitch - Q * pitchRoll.sinPitch;
  const double S = Q * pitchRoll.cosPitch + Y * pitchRoll.sinPitch;
  const double U = P * pitchRoll.cosRoll - R * pitchRoll.sinRoll;
  const double V = R * pitchRoll.cosRoll + P * pitchRoll.sinRoll;
  return {U, V, S};
}

}  // namespace
}  // namespace stitcherRyn

using namespace stitcherRyn;

extern "C" {

void createORFastTables_STCRyn(int nLon, int nLat, double* cosLon, double* negSinLon,
                               double* cosLat, double* sinLat) {
  for (int i = 0; i < nLon; ++i) {
    const double lon = degToRad(gridLongitudeDeg(i, nLon));
    cosLon[i] = std::cos(lon);
    negSinLon[i] = -std::sin(lon);
  }
  for (int j = 0; j < nLat; ++j) {
    const double lat = degToRad(gridLatitudeDeg(j, nLat));
    cosLat[j] = std::cos(lat);
    sinLat[j] = std::sin(lat);
  }
}

void getRectUnwrapORFast_STCRyn(int W, int H, const double* cosLon, const double* negSinLon,
                                const double* cosLat, const double* sinLat, double hfov,
                                double yaw, double pitch, double roll, int panoH, RynRect* out,
                                int* xFrom, int* xTo) {
  const int panoW = 2 * panoH;
  const double focal = rectFocal(W, hfov);
  const RectRotation rot = RectRotation::fromDegrees(0.0, pitch, roll);

  SampleHits hits;
  for (int k = 0; k < 200; ++k) {
    const int lonEntry = k * (panoW - 1) / 199;
    for (int m = 0; m < 100; ++m) {
      const int latEntry = m * (panoH - 1) / 99;
      const CameraDirection d = previewDirection(cosLon[lonEntry], negSinLon[lonEntry],
                                                 cosLat[latEntry], sinLat[latEntry], rot);
      if (sampleLandsInPicture(d, W, H, focal)) hits.add(k, m);
    }
  }

  const int top = std::max(((hits.firstRow - 1) * panoH) / 100, 0);
  const int bottom = std::min(((hits.lastRow + 2) * panoH) / 100, panoH);
  int xL = std::max(((hits.firstColumn - 1) * panoH) / 100, 0);
  int xR = std::min(((hits.lastColumn + 2) * panoH) / 100, panoW);

  // A strongly pitched picture fans out near the pole; keep it one field of
  // view wide around the middle of its footprint.
  const double fovColumns = panoH * hfov / 180.0;
  if (xR - xL > fovColumns) {
    xL = roundHalfAway((xL + xR) / 2.0 - fovColumns / 2.0);
    xR = roundHalfAway(xL + fovColumns);
  }

  int left = roundHalfAway(xL - (panoW - fovColumns) / 2.0 + panoW * yaw / 360.0);
  if (yaw < 0) left += panoW;
  *out = RynRect{left, top, left + (xR - xL), bottom};
  *xFrom = xL;
  *xTo = xR;
}

void unwrapORFast_STCRyn(const unsigned char* source, int W, int H, const double* cosLon,
                         const double* negSinLon, const double* cosLat, const double* sinLat,
                         double hfov, double /*yaw*/, double pitch, double roll,
                         unsigned char* out, unsigned char* mask, int left, int top, int right,
                         int bottom, int xFrom, int xTo) {
  const int width = right - left;
  if (width <= 0 || bottom <= top) return;
  std::memset(mask, 0, static_cast<size_t>(bottom - top) * width);

  const double focal = rectFocal(W, hfov);
  const double halfW = W / 2.0;
  const double halfH = H / 2.0;
  const RectRotation rot = RectRotation::fromDegrees(0.0, pitch, roll);
  // Never past the rectangle's width, whatever columns the caller passes.
  const int xEnd = std::min(xTo, xFrom + width);

  for (int y = top; y < bottom; ++y) {
    unsigned char* outRow = out + static_cast<size_t>(y - top) * width * 3;
    unsigned char* maskRow = mask + static_cast<size_t>(y - top) * width;
    for (int x = xFrom; x < xEnd; ++x) {
      const CameraDirection d = previewDirection(cosLon[x], negSinLon[x], cosLat[y], sinLat[y], rot);
      if (d.S <= 0.1) continue;
      const double scale = focal / d.S;
      const int ix = static_cast<int>(std::floor(halfW - scale * d.U + 0.5));
      const int iy = static_cast<int>(std::floor(halfH - scale * d.V + 0.5));
      if (ix < 0 || ix >= W || iy < 0 || iy >= H) continue;
      const unsigned char* src = source + (static_cast<size_t>(iy) * W + ix) * 3;
      unsigned char* px = outRow + static_cast<size_t>(x - xFrom) * 3;
      px[0] = src[0];
      px[1] = src[1];
      px[2] = src[2];
      maskRow[x - xFrom] = 255;
    }
  }
}

}  // extern "C"
