// Fisheye fine tuning: one picture of a row is moved through a small grid of
// orientations in a grey-level preview panorama, and the orientation under
// which its pixels correlate best with its neighbours' in the middle of each
// overlap is kept.
#include "fisheye_fast.h"
#include "fisheye_unwrap.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace stitcherRyn {

namespace {

using GreyRenderer = void (*)(const unsigned char*, double, double, double, int, int,
                              const double*, const double*, const double*, const double*, double,
                              double, double, double, unsigned char*, int, int,
                              const unsigned char*);

struct TuneGrid {
  int width, height;
  double degreesPerColumn, degreesPerRow;
  double columnsPerDegree;
  double divisor;  // scales the covariance of two grey levels to about +-0.5
  GreyRenderer render;
};

const TuneGrid kEquidistantTune{720, 360, 360.0 / 719, 180.0 / 359, 2, 130050.0, &greyPreviewFE};
const TuneGrid kConverterTune{600, 300, 360.0 / 599, 180.0 / 299, 1.6666666666666667, 32512.5,
                              &greyPreviewFER};

class TuningPanorama {
 public:
  explicit TuningPanorama(const TuneGrid& grid)
      : grid_(grid), cosLon_(grid.width), sinLon_(grid.width), cosLat_(grid.height),
        sinLat_(grid.height) {
    for (int k = 0; k < grid.width; ++k) {
      const double lambda = degToRad(k * grid.degreesPerColumn - 180);
      cosLon_[k] = std::cos(lambda);
      sinLon_[k] = std::sin(lambda);
    }
    for (int k = 0; k < grid.height; ++k) {
      const double phi = degToRad(90 - k * grid.degreesPerRow);
      cosLat_[k] = std::cos(phi);
      sinLat_[k] = std::sin(phi);
    }
  }

  std::vector<unsigned char> newBuffer() const {
    return std::vector<unsigned char>(static_cast<size_t>(grid_.width) * grid_.height * 2);
  }

  // columns, when given, marks the only columns anything will read.
  void render(const unsigned char* source, const FisheyeLens& lens, double yaw, double pitch,
              double roll, std::vector<unsigned char>& out,
              const std::vector<unsigned char>* columns = nullptr) const {
    grid_.render(source, lens.cx, lens.cy, lens.radius, lens.width, lens.height, cosLon_.data(),
                 sinLon_.data(), cosLat_.data(), sinLat_.data(), lens.lensFovDeg, yaw, pitch, roll,
                 out.data(), grid_.width, grid_.height, columns ? columns->data() : nullptr);
  }

  // Marks the columns of the current picture's rendering that a window
  // between two bounds reads when the rendering is moved by shift.
  void markWindow(std::vector<unsigned char>& columns, int bound1, int bound2, int shift) const {
    const int from = std::max(std::min(bound1, bound2) - shift, 0);
    const int to = std::min(std::max(bound1, bound2) - shift, grid_.width);
    for (int x = from; x < to; ++x) columns[x] = 1;
  }

  int width() const { return grid_.width; }

  // A rendering split into a coverage plane (0 or 1) and a grey plane, the
  // form the correlation reads fastest.
  struct Planes {
    std::vector<unsigned char> covered, grey;
  };

  Planes split(const std::vector<unsigned char>& rendering) const {
    const size_t n = static_cast<size_t>(grid_.width) * grid_.height;
    Planes p{std::vector<unsigned char>(n), std::vector<unsigned char>(n)};
    for (size_t i = 0; i < n; ++i) {
      p.covered[i] = rendering[2 * i] != 0;
      p.grey[i] = rendering[2 * i + 1];
    }
    return p;
  }

  // Correlation of the grey levels of two renderings over the columns between
  // two bounds (the smaller included, the larger not), in every row. Each
  // rendering is read moved by its shift: its pixel for column x is the one
  // at x - shift. Only pixels both pictures cover count; with none, 0.
  double correlation(const Planes* neighbour, int neighbourShift, const Planes& current,
                     int currentShift, int bound1, int bound2) const {
    if (!neighbour) return 0.0;
    const int w = grid_.width;
    // Columns whose moved columns both lie inside the panorama.
    const int from = std::max({std::min(bound1, bound2), 0, neighbourShift, currentShift});
    const int to = std::min({std::max(bound1, bound2), w, w + neighbourShift, w + currentShift});
    const int n = to - from;
    int64_t k = 0, su = 0, sv = 0, suv = 0;
    for (int row = 0; row < grid_.height && n > 0; ++row) {
      const long rowStart = static_cast<long>(row) * w;
      const unsigned char* cn = neighbour->covered.data() + rowStart + from - neighbourShift;
      const unsigned char* gn = neighbour->grey.data() + rowStart + from - neighbourShift;
      const unsigned char* cc = current.covered.data() + rowStart + from - currentShift;
      const unsigned char* gc = current.grey.data() + rowStart + from - currentShift;
      // A row's sums fit 32 bits (720 pixels of at most 255 x 255). Blocks of
      // a fixed 16 pixels let the compiler use the vector unit.
      uint32_t rk = 0, ru = 0, rv = 0, ruv = 0;
      int i = 0;
      for (; i + 16 <= n; i += 16) {
        for (int j = 0; j < 16; ++j) {
          const uint32_t m = cn[i + j] & cc[i + j];
          const uint32_t u = gn[i + j] * m;
          const uint32_t v = gc[i + j] * m;
          rk += m;
          ru += u;
          rv += v;
          ruv += u * v;
        }
      }
      for (; i < n; ++i) {
        const uint32_t m = cn[i] & cc[i];
        const uint32_t u = gn[i] * m;
        const uint32_t v = gc[i] * m;
        rk += m;
        ru += u;
        rv += v;
        ruv += u * v;
      }
      k += rk;
      su += ru;
      sv += rv;
      suv += ruv;
    }
    if (k == 0) return 0.0;
    const int64_t mu = su / k;
    const int64_t mv = sv / k;
    // The sum of (v - mv)(u - mu), expanded so one pass over the pixels serves.
    const int64_t c = suv - mu * sv - mv * su + k * mu * mv;
    return static_cast<double>(c) / (static_cast<double>(k) * grid_.divisor) + 0.5;
  }

  int column(double degrees) const {
    return std::clamp(roundHalfAway(grid_.columnsPerDegree * degrees), 0, grid_.width - 1);
  }

  int edge(double degrees) const { return roundHalfAway(grid_.columnsPerDegree * degrees); }

 private:
  const TuneGrid& grid_;
  std::vector<double> cosLon_, sinLon_, cosLat_, sinLat_;
};

// Window bounds in the overlap between a neighbour's edge and the current
// picture's edge, at the given fractions of the way.
inline int windowBound(int neighbourEdge, int currentEdge, double fraction) {
  return roundHalfAway(neighbourEdge + fraction * (currentEdge - neighbourEdge));
}

struct TuneCall {
  const unsigned char* previous;
  const unsigned char* current;
  const unsigned char* next;
  FisheyeLens lens;
  double weightPrevious, weightNext;
  bool wholeOverlap;
  RynOrientation* orientations;
  RynOrientation* orientationOut;
  ProgressCallback progress;
  void* user;
  const unsigned char* cancel;
};

// Shared frame of both tunings: the current picture's yaw taken as 0 and the
// neighbours' made relative to it, restored exactly afterwards.
template <class Search>
void tune(const TuneGrid& grid, const TuneCall& call, Search search) {
  const unsigned char* cancel = cancelOrNever(call.cancel);
  RynOrientation* o = call.orientations;
  const RynOrientation saved[3] = {o[0], o[1], o[2]};
  const double y0 = o[1].yaw;
  o[1].yaw = 0;
  o[0].yaw = saved[0].yaw - y0;
  o[2].yaw = saved[2].yaw - y0;

  const TuningPanorama pano(grid);
  std::vector<unsigned char> rendering = pano.newBuffer();
  TuningPanorama::Planes previous, next;
  if (call.previous) {
    pano.render(call.previous, call.lens, o[0].yaw, o[0].pitch, o[0].roll, rendering);
    previous = pano.split(rendering);
  }
  if (call.next) {
    pano.render(call.next, call.lens, o[2].yaw, o[2].pitch, o[2].roll, rendering);
    next = pano.split(rendering);
  }

  const double half = call.lens.lensFovDeg / 2;
  const int c1 = pano.column(o[0].yaw + 180 + half);  // the previous picture's right edge
  const int c2 = pano.column(o[2].yaw + 180 - half);  // the next picture's left edge
  const double w1 = call.wholeOverlap ? 0.0 : 0.35;
  const double w2 = call.wholeOverlap ? 1.0 : 0.65;

  RynOrientation kept{0, o[1].pitch, o[1].roll};
  search(pano, cancel, call.previous ? &previous : nullptr, call.next ? &next : nullptr,
         rendering, c1, c2, w1, w2, half, kept);

  o[0] = saved[0];
  o[1] = saved[1];
  o[2] = saved[2];
  *call.orientationOut = {kept.yaw + y0, kept.pitch, kept.roll};
}

}  // namespace

}  // namespace stitcherRyn

using namespace stitcherRyn;

extern "C" {

void tuneOSFE_STCRyn(const unsigned char* previous, const unsigned char* current,
                     const unsigned char* next, double cx, double cy, double radius, int W, int H,
                     double weightPrevious, double weightNext, int wholeOverlap, double lensFov,
                     RynOrientation* orientations, RynOrientation* orientationOut,
                     void* /*reserved*/, ProgressCallback progress, void* user,
                     const unsigned char* cancel) {
  const TuneCall call{previous,   current,        next,           {cx, cy, radius, W, H, lensFov},
                      weightPrevious, weightNext, flagSet(wholeOverlap), orientations,
                      orientationOut, progress, user, cancel};
  tune(kEquidistantTune, call,
       [&](const TuningPanorama& pano, const unsigned char* stop,
           const TuningPanorama::Planes* prev, const TuningPanorama::Planes* nxt,
           std::vector<unsigned char>& rendering, int c1, int c2, double w1, double w2,
           double half, RynOrientation& kept) {
         const RynOrientation& o = orientations[1];
         const double nextYaw = orientations[2].yaw;
         const double pitchLow = o.pitch - 1, pitchHigh = o.pitch + 1;
         const double rollLow = o.roll - 2, rollHigh = o.roll + 2;
         const double pitchRange = pitchHigh + 0.5 - pitchLow;
         const double rollRange = rollHigh + 0.5 - rollLow;
         // The current picture's renderings are read only inside the windows,
         // at the shifts of its yaws: nothing else needs rendering.
         std::vector<unsigned char> needed(static_cast<size_t>(pano.width()), 0);
         for (double y = -3; y <= 3; y += 0.5) {
           const int s = roundHalfAway(2 * y);
           const int a = pano.edge(y + 180 - half);
           const int b = pano.edge(y + 180 + half);
           if (prev) pano.markWindow(needed, windowBound(c1, a, w1), windowBound(c1, a, w2), s);
           if (nxt) pano.markWindow(needed, windowBound(b, c2, w1), windowBound(b, c2, w2), s);
         }
         double keptScore = 0.0;
         for (double p = pitchLow; p <= pitchHigh; p += 0.5) {
           if (isCancelled(stop)) break;
           for (double r = rollLow; r <= rollHigh; r += 0.5) {
             if (isCancelled(stop)) break;
             pano.render(current, call.lens, 0, p, r, rendering, &needed);
             const TuningPanorama::Planes cur = pano.split(rendering);
             // Yaws of the current picture are column shifts of this one rendering.
             for (double y = -3; y <= 3; y += 0.5) {
               if (isCancelled(stop)) break;
               const int s = roundHalfAway(2 * y);
               const int a = pano.edge(y + 180 - half);
               const int b = pano.edge(y + 180 + half);
               const double withPrevious = pano.correlation(
                   prev, 0, cur, s, windowBound(c1, a, w1), windowBound(c1, a, w2));
               const int nb1 = windowBound(b, c2, w1), nb2 = windowBound(b, c2, w2);
               for (double n = nextYaw - 3; n <= nextYaw + 3; n += 0.5) {
                 if (isCancelled(stop)) break;
                 const int t = roundHalfAway(2 * (n - nextYaw));
                 const double withNext = pano.correlation(nxt, t, cur, s, nb1, nb2);
                 const double score = weightPrevious * withPrevious + weightNext * withNext;
                 if (score > keptScore) {
                   keptScore = score;
                   kept = {y, p, r};
                 }
               }
             }
             if (progress) {
               const double P = 100 * (p - pitchLow) / pitchRange;
               const double R = 100 * (r - rollLow) / rollRange;
               const double R1 = 100 * (r + 0.5 - rollLow) / rollRange;
               progress(user, truncToInt(P + (R + R1 * 0.5 / rollRange) * 0.5 / pitchRange));
             }
           }
         }
       });
}

void tuneOSFER_STCRyn(const unsigned char* previous, const unsigned char* current,
                      const unsigned char* next, double cx, double cy, double radius, int W,
                      int H, double weightPrevious, double weightNext, int wholeOverlap,
                      double lensFov, RynOrientation* orientations,
                      RynOrientation* orientationOut, ProgressCallback progress, void* user,
                      const unsigned char* cancel) {
  const TuneCall call{previous,   current,        next,           {cx, cy, radius, W, H, lensFov},
                      weightPrevious, weightNext, flagSet(wholeOverlap), orientations,
                      orientationOut, progress, user, cancel};
  tune(kConverterTune, call,
       [&](const TuningPanorama& pano, const unsigned char* stop,
           const TuningPanorama::Planes* prev, const TuningPanorama::Planes* nxt,
           std::vector<unsigned char>& rendering, int c1, int c2, double w1, double w2,
           double /*half*/, RynOrientation& kept) {
         const RynOrientation& o = orientations[1];
         const double pitchLow = o.pitch - 2, pitchHigh = o.pitch + 2;
         const double rollLow = o.roll - 2, rollHigh = o.roll + 2;
         const double yawRange = 5, pitchRange = pitchHigh + 1 - pitchLow;
         const double rollRange = rollHigh + 1 - rollLow;
         // The converter lens's edges sit at a fixed 87.5 degrees from its axis.
         const double edgeHalf = 87.5;
         double keptScore = 0.0;
         for (double y = -2; y <= 2; y += 1) {
           if (isCancelled(stop)) break;
           const int a = pano.edge(y + 180 - edgeHalf);
           const int b = pano.edge(y + 180 + edgeHalf);
           std::vector<unsigned char> needed(static_cast<size_t>(pano.width()), 0);
           if (prev) pano.markWindow(needed, windowBound(c1, a, w1), windowBound(c1, a, w2), 0);
           if (nxt) pano.markWindow(needed, windowBound(b, c2, w1), windowBound(b, c2, w2), 0);
           for (double p = pitchLow; p <= pitchHigh; p += 1) {
             if (isCancelled(stop)) break;
             for (double r = rollLow; r <= rollHigh; r += 1) {
               if (isCancelled(stop)) break;
               pano.render(current, call.lens, y, p, r, rendering, &needed);
               const TuningPanorama::Planes cur = pano.split(rendering);
               const double withPrevious = pano.correlation(
                   prev, 0, cur, 0, windowBound(c1, a, w1), windowBound(c1, a, w2));
               const double withNext = pano.correlation(nxt, 0, cur, 0, windowBound(b, c2, w1),
                                                        windowBound(b, c2, w2));
               const double score = weightPrevious * withPrevious + weightNext * withNext;
               if (score > keptScore) {
                 keptScore = score;
                 kept = {y, p, r};
               }
               if (progress) {
                 const double Y = 100 * (y + 2) / yawRange;
                 const double P = 100 * (p - pitchLow) / pitchRange;
                 const double R1 = 100 * (r + 1 - rollLow) / rollRange;
                 progress(user, truncToInt(Y + (P + R1 / pitchRange) / yawRange));
               }
             }
           }
         }
       });
}

}  // extern "C"
