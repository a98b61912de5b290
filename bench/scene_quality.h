// A photo panorama as the scene that shots are rendered from, and how close
// a stitched panorama comes to it: the programs that measure the quality of
// what the stitcher delivers (roads_quality, pitch_rows) share it.
//
// How a panorama is laid on the scene: its own angles (horizontal and
// vertical field of view, pitch of its centre row) place its rows and
// columns; only its turn about the vertical is free (nothing fixes where a
// run starts its turn), and is the one that fits best. The PSNR counts the
// pixels that show photographed ground (every scene pixel the sample reads
// was opaque in the picture: the flat sky, which any panorama matches, is
// left out) and that the stitcher covered (not the black it leaves where no
// shot reaches). A hole shows as a lower share, a misplaced shot as a lower
// PSNR.
#pragma once

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "support/synthetic_images.h"

namespace rbench {

using rtest::Image;

// Uniform in [low, high) from the generator's raw words, the same with every
// standard library.
inline double Draw(std::mt19937& rng, double low, double high) { return low + (high - low) * (rng() / 4294967296.0); }

// Exposure in stops, on the pixel values.
inline void Expose(Image& shot, double stops) {
  const double gain = std::pow(2.0, stops);
  for (unsigned char& v : shot.pixels) v = static_cast<unsigned char>(std::min(255.0, std::floor(v * gain + 0.5)));
}

// The sky above the field panorama's band (#7aa6d6), in the pictures' byte
// order: blue, green, red.
constexpr unsigned char kFieldSky[3] = {0xd6, 0xa6, 0x7a};
// Where the band of the field panorama lies.
constexpr double kFieldBandTop = 11.25, kFieldBandBottom = -90;

// A whole 360 x 180 degree panorama, and which of its pixels were photographed.
struct Scene {
  Image pixels;
  std::vector<unsigned char> photographed;  // 1 where the picture was opaque
  bool Photographed(int x, int y) const { return photographed[static_cast<size_t>(y) * pixels.width + x] != 0; }
};

// The picture's rows spread over the latitudes of its band (the field
// panorama's, unless the picture is twice as wide as high: then the whole
// sphere) on a sphere as wide as the picture, its alpha laid over `under`
// (blue, green, red), which also fills the sphere above and below the band.
inline Scene LoadScene(const std::string& path, const unsigned char under[3] = kFieldSky) {
  QImage picture(QString::fromStdString(path));
  if (picture.isNull()) {
    std::fprintf(stderr, "cannot read %s as a picture\n", path.c_str());
    std::exit(2);
  }
  picture = picture.convertToFormat(QImage::Format_RGBA8888);
  const int width = picture.width(), height = width / 2;
  const bool wholeSphere = picture.width() == 2 * picture.height();
  const double top = wholeSphere ? 90 : kFieldBandTop, bottom = wholeSphere ? -90 : kFieldBandBottom;
  Scene scene{Image(width, height), std::vector<unsigned char>(static_cast<size_t>(width) * height, 0)};
  for (int y = 0; y < height; ++y) {
    const double latitude = 90 - (y + 0.5) * 180 / height;
    // The picture's rows, bilinearly between the two nearest.
    const double at = (top - latitude) / (top - bottom) * picture.height() - 0.5;
    const bool inBand = latitude <= top && latitude >= bottom;
    const int r0 = std::clamp(static_cast<int>(std::floor(at)), 0, picture.height() - 1);
    const int r1 = std::min(r0 + 1, picture.height() - 1);
    const double f = std::clamp(at - r0, 0.0, 1.0);
    const uchar* row0 = picture.constScanLine(r0);
    const uchar* row1 = picture.constScanLine(r1);
    for (int x = 0; x < width; ++x) {
      unsigned char* out = scene.pixels.at(x, y);
      if (!inBand) {
        std::copy_n(under, 3, out);
        continue;
      }
      const uchar* p0 = row0 + 4 * x;
      const uchar* p1 = row1 + 4 * x;
      for (int c = 0; c < 3; ++c) {
        // RGBA in the picture, blue first here.
        const auto over = [&](const uchar* p) { return (p[2 - c] * p[3] + under[c] * (255 - p[3])) / 255.0; };
        out[c] = static_cast<unsigned char>(over(p0) * (1 - f) + over(p1) * f + 0.5);
      }
      scene.photographed[static_cast<size_t>(y) * width + x] = p0[3] == 255 && (f == 0 || p1[3] == 255);
    }
  }
  return scene;
}

// A stitched panorama (blue, green, red) with the angles it was delivered
// with: horizontal and vertical field of view, pitch of its centre row.
struct Laid {
  const Image& pixels;
  double hfov, vfov, pitch;
};

struct Fit {
  double sumSquares = 0;
  long values = 0;
  double Mse() const { return values ? sumSquares / values : 1e9; }
};

// The panorama laid on the scene with its left edge at longitude turn,
// sampled every stride pixels: the squared differences over what counts.
inline Fit Compare(const Scene& scene, const Laid& laid, double turn, int stride) {
  const Image& pano = laid.pixels;
  const int W = scene.pixels.width, H = scene.pixels.height;
  Fit fit;
  for (int y = stride / 2; y < pano.height; y += stride) {
    const double latitude = laid.pitch + laid.vfov / 2 - (y + 0.5) * laid.vfov / pano.height;
    const double sy = std::clamp((90 - latitude) * H / 180 - 0.5, 0.0, H - 1.001);
    const int y0 = static_cast<int>(sy), y1 = y0 + 1;
    const double fy = sy - y0;
    for (int x = stride / 2; x < pano.width; x += stride) {
      const unsigned char* p = pano.at(x, y);
      if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;  // not covered
      const double longitude = turn + (x + 0.5) * laid.hfov / pano.width;
      double sx = std::fmod((longitude + 180) * W / 360 - 0.5, W);
      if (sx < 0) sx += W;
      const int x0 = static_cast<int>(sx), x1 = (x0 + 1) % W;
      const double fx = sx - x0;
      if (!scene.Photographed(x0, y0) || !scene.Photographed(x1, y0) || !scene.Photographed(x0, y1) ||
          !scene.Photographed(x1, y1))
        continue;
      for (int c = 0; c < 3; ++c) {
        const double top = scene.pixels.at(x0, y0)[c] * (1 - fx) + scene.pixels.at(x1, y0)[c] * fx;
        const double bottom = scene.pixels.at(x0, y1)[c] * (1 - fx) + scene.pixels.at(x1, y1)[c] * fx;
        const double d = p[c] - (top * (1 - fy) + bottom * fy);
        fit.sumSquares += d * d;
      }
      fit.values += 3;
    }
  }
  return fit;
}

struct Quality {
  double psnr = 0, share = 0, turn = 0;
};

// The turn that fits best: whole degrees on a sparse grid, then finer steps
// about the best on denser ones; the PSNR over every pixel at that turn.
inline Quality Measure(const Scene& scene, const Laid& laid) {
  const Image& pano = laid.pixels;
  // Grids of about 40,000, 160,000 and 640,000 pixels.
  const auto strideFor = [&](double pixels) {
    return std::max(1, static_cast<int>(std::sqrt(static_cast<double>(pano.width) * pano.height / pixels)));
  };
  double best = 0;
  const auto search = [&](double from, double to, double step, int stride) {
    double bestMse = 1e18, at = best;
    for (double turn = from; turn <= to + step / 2; turn += step)
      if (const double mse = Compare(scene, laid, turn, stride).Mse(); mse < bestMse) bestMse = mse, at = turn;
    best = at;
  };
  search(-180, 179, 1, strideFor(4e4));
  search(best - 1, best + 1, 0.05, strideFor(1.6e5));
  search(best - 0.05, best + 0.05, 0.005, strideFor(6.4e5));
  const Fit fit = Compare(scene, laid, best, 1);
  Quality q;
  q.turn = std::remainder(best, 360.0);
  q.share = static_cast<double>(fit.values / 3) / (static_cast<double>(pano.width) * pano.height);
  q.psnr = fit.values ? 10 * std::log10(255.0 * 255.0 / fit.Mse()) : 0;
  return q;
}

// Where the panorama, laid on the scene at `turn`, shows the true horizon,
// per bin of `bin` degrees of its width: the shift of the scene, up to
// `reach` degrees up or down in steps of 0.05 (and up to a degree along the
// turn in steps of a quarter, so that a picture a little off along the turn
// is still compared with what it shows), that best matches the panorama's
// rows within `band` degrees of level in that bin; how far above level the
// panorama shows the horizon there, in degrees. NaN for a bin that shows no
// height: one whose best lies at the end of the reach, or is not clearly
// better (by a third) than the typical height tried, as where only sky and
// even ground are seen.
inline std::vector<double> HorizonInBins(const Scene& scene, const Laid& laid, double turn, double bin = 6,
                                         double band = 12, double reach = 4) {
  const Image& pano = laid.pixels;
  const int W = scene.pixels.width, H = scene.pixels.height;
  const int bins = static_cast<int>(laid.hfov / bin + 0.5);
  const int heights = static_cast<int>(2 * reach / 0.05 + 0.5) + 1;
  std::vector<double> out;
  for (int k = 0; k < bins; ++k) {
    const int x0 = static_cast<int>(k * bin * pano.width / laid.hfov);
    const int x1 = std::min(pano.width, static_cast<int>((k + 1) * bin * pano.width / laid.hfov));
    std::vector<double> mse(heights, 1e18);
    for (int h = 0; h < heights; ++h) {
      const double shift = -reach + 0.05 * h;
      for (double along = -1; along <= 1.001; along += 0.25) {
        double sum = 0;
        long count = 0;
        for (int y = 0; y < pano.height; y += 2) {
          const double latitude = laid.pitch + laid.vfov / 2 - (y + 0.5) * laid.vfov / pano.height;
          if (std::abs(latitude) > band) continue;
          const double sy = (90 - (latitude + shift)) * H / 180 - 0.5;
          if (sy < 0 || sy > H - 1.001) continue;
          const int y0 = static_cast<int>(sy);
          const double fy = sy - y0;
          for (int x = x0; x < x1; x += 2) {
            const unsigned char* p = pano.at(x, y);
            if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
            double sx = std::fmod((turn + along + (x + 0.5) * laid.hfov / pano.width + 180) * W / 360 - 0.5, W);
            if (sx < 0) sx += W;
            const int xs = static_cast<int>(sx);
            if (!scene.Photographed(xs, y0) || !scene.Photographed(xs, y0 + 1)) continue;
            for (int c = 0; c < 3; ++c) {
              const double v = scene.pixels.at(xs, y0)[c] * (1 - fy) + scene.pixels.at(xs, y0 + 1)[c] * fy;
              sum += (p[c] - v) * (p[c] - v);
            }
            ++count;
          }
        }
        if (count > 200) mse[h] = std::min(mse[h], sum / count);
      }
    }
    const int best = static_cast<int>(std::min_element(mse.begin(), mse.end()) - mse.begin());
    std::vector<double> sorted = mse;
    std::nth_element(sorted.begin(), sorted.begin() + heights / 2, sorted.end());
    const bool clear = best > 0 && best < heights - 1 && mse[best] < 1e17 && mse[best] * 1.5 < sorted[heights / 2];
    out.push_back(clear ? -(-reach + 0.05 * best) : NAN);
  }
  return out;
}

}  // namespace rbench
