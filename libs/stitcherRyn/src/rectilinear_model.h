// The camera model of an ordinary (rectilinear) photograph: a pinhole whose
// axis is turned into the world by roll, then pitch, then yaw. The warp, the
// fast preview, the searches and the blend all place pictures with it.
#pragma once

#include "frame.h"

#include <cmath>

namespace stitcherRyn {

// Focal length in pixels of a picture W pixels wide with hfov across it.
inline double rectFocal(int width, double hfovDeg) {
  return width / (2.0 * std::tan(degToRad(hfovDeg) / 2.0));
}

// Sines and cosines of an orientation, computed once per call.
struct RectRotation {
  double cosYaw, sinYaw, cosPitch, sinPitch, cosRoll, sinRoll;

  RectRotation(double cy, double sy, double cp, double sp, double cr, double sr)
      : cosYaw(cy), sinYaw(sy), cosPitch(cp), sinPitch(sp), cosRoll(cr), sinRoll(sr) {}

  static RectRotation fromRadians(double yaw, double pitch, double roll) {
    return {std::cos(yaw), std::sin(yaw), std::cos(pitch), std::sin(pitch), std::cos(roll),
            std::sin(roll)};
  }
  static RectRotation fromDegrees(double yaw, double pitch, double roll) {
    return fromRadians(degToRad(yaw), degToRad(pitch), degToRad(roll));
  }
};

// A ray in the world frame: (w1, u, w2) with u pointing up; its longitude is
// atan2(-w1, w2) and its latitude asin(u).
struct WorldRay {
  double w1, u, w2;
};

// Camera ray (a left, b up, c along the axis) into the world.
inline WorldRay cameraToWorld(double a, double b, double c, const RectRotation& r) {
  const double t1 = a * r.cosRoll + b * r.sinRoll;
  const double t2 = b * r.cosRoll - a * r.sinRoll;
  const double u = t2 * r.cosPitch + c * r.sinPitch;
  const double v = c * r.cosPitch - t2 * r.sinPitch;
  const double w1 = t1 * r.cosYaw - v * r.sinYaw;
  const double w2 = v * r.cosYaw + t1 * r.sinYaw;
  return {w1, u, w2};
}

// Unit camera ray of picture pixel (x, y); the picture centre is (W/2, H/2).
struct CameraRay {
  double a, b, c;
};

inline CameraRay pixelRay(double x, double y, int width, int height, double focal) {
  const double a = width / 2.0 - x;
  const double b = height / 2.0 - y;
  const double c = focal;
  const double n = std::sqrt(a * a + b * b + c * c);
  return {a / n, b / n, c / n};
}

// A world direction seen from the camera: S is the cosine of its angle to the
// optical axis, U and V its offsets across the picture (left and up).
struct CameraDirection {
  double U, V, S;
};

// World direction (X = -sin(lon)cos(lat), Y = sin(lat), Z = cos(lon)cos(lat))
// into the camera frame.
inline CameraDirection worldToCamera(double X, double Y, double Z, const RectRotation& r) {
  const double P = Z * r.sinYaw + X * r.cosYaw;
  const double Q = Z * r.cosYaw - X * r.sinYaw;
  const double R = Y * r.cosPitch - Q * r.sinPitch;
  const double S = Q * r.cosPitch + Y * r.sinPitch;
  const double U = P * r.cosRoll - R * r.sinRoll;
  const double V = R * r.cosRoll + P * r.sinRoll;
  return {U, V, S};
}

// Longitude and latitude (degrees) of column x and row y of a panorama whose
// grid includes both ends.
inline double gridLongitudeDeg(int x, int panoW) { return x * 360.0 / (panoW - 1) - 180.0; }
inline double gridLatitudeDeg(int y, int panoH) { return 90.0 - y * 180.0 / (panoH - 1); }

// Smallest and largest sample row and column that landed in the picture, on
// the coarse 200 x 100 grid of the row estimate and the preview rectangle.
struct SampleHits {
  int firstRow = 99, lastRow = 0, firstColumn = 199, lastColumn = 0;
  void add(int column, int row) {
    if (row < firstRow) firstRow = row;
    if (row > lastRow) lastRow = row;
    if (column < firstColumn) firstColumn = column;
    if (column > lastColumn) lastColumn = column;
  }
};

// Whether a world direction lands inside the picture on the coarse sample
// grid (directions far off axis never count).
inline bool sampleLandsInPicture(const CameraDirection& d, int width, int height, double focal) {
  if (d.S <= 0.1) return false;
  const int x = roundHalfAway(width / 2.0 - focal * d.U / d.S);
  const int y = roundHalfAway(height / 2.0 - focal * d.V / d.S);
  return x >= 0 && x < width && y >= 0 && y < height;
}

// The warp of unwrapORPart_STCRyn into rows whose outStride columns start at
// panorama column outOrigin. Without clearPixels only the mask of what the
// warp does not reach is cleared; those pixels are left as they were.
bool rectilinearWarp(const unsigned char* source, int width, int height, double hfovDeg,
                     double yawDeg, double pitchDeg, double rollDeg, unsigned char* out,
                     int outOrigin, int outStride, bool clearPixels, int panoW, int panoH,
                     unsigned char* mask, bool withAlpha, int x0, int x1, int y0, int y1,
                     ProgressCallback progress, void* user, const unsigned char* cancel);

}  // namespace stitcherRyn
