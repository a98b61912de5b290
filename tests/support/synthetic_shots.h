// Shots with known orientations cut out of an equirectangular panorama, for
// end-to-end runs with the real libraries: whatever a run finds can be held
// against the orientation and lens the shot was made with.
#pragma once

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "imagefiles/JpegCodec.h"
#include "support/synthetic_images.h"

namespace rtest {

using namespace ryn::imagefiles;

inline std::filesystem::path TestDataFolder() {
#ifdef RYN_TEST_DATA_DIR
  return RYN_TEST_DATA_DIR;
#else
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "data";
#endif
}

class ImageSink : public JpegRowSink {
 public:
  explicit ImageSink(Image& image) : image_(image) {}
  bool Begin(int width, int height) override {
    image_ = Image(width, height);
    return true;
  }
  std::uint8_t* Row(int y) override { return image_.at(0, y); }

 private:
  Image& image_;
};

inline Image LoadJpeg(const std::filesystem::path& path) {
  Image image;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return image;
  ImageSink sink(image);
  if (!DecodeJpegFile(file, sink)) image = Image();
  std::fclose(file);
  return image;
}

// Writes the picture as a camera hands it over, a JPEG of the given quality;
// false when it cannot be encoded or written.
inline bool SaveJpeg(const std::filesystem::path& path, const Image& image, int quality) {
  struct Rows : JpegRowSource {
    const Image* image = nullptr;
    const std::uint8_t* Row(int y) override { return image->at(0, y); }
  } rows;
  rows.image = &image;
  JpegStream stream;
  if (!EncodeJpeg(image.width, image.height, quality, rows, stream)) return false;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(stream.data.get(), 1, stream.size, file) == stream.size;
  return std::fclose(file) == 0 && written;
}

// The moon panorama of tests/data (1024 x 512, grey in three bytes).
inline const Image& MoonPanorama() {
  static const Image pano = LoadJpeg(TestDataFolder() / "moon_panorama.jpg");
  return pano;
}

// Bilinear sample of the panorama at longitude lambda and latitude phi
// (radians), wrapping around in longitude.
inline void SamplePanorama(const Image& pano, double lambda, double phi, unsigned char* out) {
  const double kPi = 3.14159265358979323846;
  double x = (lambda + kPi) * pano.width / (2 * kPi) - 0.5;
  double y = (kPi / 2 - phi) * pano.height / kPi - 0.5;
  y = std::fmin(std::fmax(y, 0.0), pano.height - 1.001);
  x = std::fmod(x, pano.width);
  if (x < 0) x += pano.width;
  const int x0 = static_cast<int>(x), y0 = static_cast<int>(y);
  const int x1 = (x0 + 1) % pano.width, y1 = y0 + 1;
  const double fx = x - x0, fy = y - y0;
  for (int c = 0; c < 3; ++c) {
    const double top = pano.at(x0, y0)[c] * (1 - fx) + pano.at(x1, y0)[c] * fx;
    const double bottom = pano.at(x0, y1)[c] * (1 - fx) + pano.at(x1, y1)[c] * fx;
    out[c] = static_cast<unsigned char>(top * (1 - fy) + bottom * fy + 0.5);
  }
}

// Direction seen along (u, v, w) in the frame of a lens turned by yaw, pitch
// and roll (degrees), as longitude and latitude in radians. The inverse of
// the projection library's fisheye rotation: w is the optical axis.
inline void LensToPanorama(double u, double v, double w, double yaw, double pitch, double roll, double* lambda,
                           double* phi) {
  const double d = 3.14159265358979323846 / 180;
  const double cp = std::cos(pitch * d), sp = std::sin(pitch * d);
  const double cr = std::cos(roll * d), sr = std::sin(roll * d);
  const double b = u * cr + v * sr;
  const double z = -u * sr + v * cr;
  const double a = w * cp - z * sp;
  const double c = w * sp + z * cp;
  *lambda = std::atan2(b, a) + yaw * d;
  *phi = std::asin(std::fmax(-1.0, std::fmin(1.0, c)));
}

// A circular equidistant fisheye shot: the circle's rim lies at half the
// lens field of view from the axis; outside the circle the shot is black.
inline Image FisheyeShot(const Image& pano, int width, int height, double cx, double cy, double radius, double lensFov,
                         double yaw, double pitch, double roll) {
  const double kPi = 3.14159265358979323846;
  Image shot(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double dx = x - cx, dy = y - cy;
      const double rho = std::sqrt(dx * dx + dy * dy);
      if (rho >= radius) continue;
      const double theta = rho / radius * lensFov / 2 * kPi / 180;
      const double alpha = std::atan2(-dy, dx);
      double lambda, phi;
      LensToPanorama(std::sin(theta) * std::cos(alpha), std::sin(theta) * std::sin(alpha), std::cos(theta), yaw, pitch,
                     roll, &lambda, &phi);
      SamplePanorama(pano, lambda, phi, shot.at(x, y));
    }
  }
  return shot;
}

// An ordinary photograph of `hfov` degrees across, turned by yaw, pitch and
// roll (degrees) as the projection library turns rectilinear pictures: the
// camera ray of pixel (x, y) is (W/2 - x, H/2 - y, f), left, up, forward.
inline Image RectilinearShot(const Image& pano, int width, int height, double hfov, double yaw, double pitch,
                             double roll) {
  const double d = 3.14159265358979323846 / 180;
  const double f = width / (2 * std::tan(hfov * d / 2));
  const double cr = std::cos(roll * d), sr = std::sin(roll * d);
  const double cp = std::cos(pitch * d), sp = std::sin(pitch * d);
  const double cy = std::cos(yaw * d), sy = std::sin(yaw * d);
  Image shot(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      double a = width / 2.0 - x, b = height / 2.0 - y, c = f;
      const double n = std::sqrt(a * a + b * b + c * c);
      a /= n;
      b /= n;
      c /= n;
      const double t1 = a * cr + b * sr, t2 = b * cr - a * sr;
      const double u = t2 * cp + c * sp, v = c * cp - t2 * sp;
      const double w1 = t1 * cy - v * sy, w2 = v * cy + t1 * sy;
      SamplePanorama(pano, std::atan2(-w1, w2), std::asin(std::fmax(-1.0, std::fmin(1.0, u))), shot.at(x, y));
    }
  }
  return shot;
}

// A picture through an annular optic whose radius falls linearly from the
// rim (elevation `top` degrees) to the centre (`top` - `extent`): the
// direction around the ring is the longitude, 180° at the ring's right.
inline Image AnnularPicture(const Image& pano, int width, int height, double cx, double cy, double radius, double top,
                            double extent) {
  const double d = 3.14159265358979323846 / 180;
  Image picture(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const double dx = x - cx, dy = y - cy;
      const double rho = std::sqrt(dx * dx + dy * dy) / radius;
      if (rho >= 1) continue;
      const double around = std::atan2(-dy, dx);
      const double elevation = top - (1 - rho) * extent;
      SamplePanorama(pano, around - 180 * d, elevation * d, picture.at(x, y));
    }
  }
  return picture;
}

}  // namespace rtest
