// Fisheye fast preview: table-driven nearest-neighbour renders for the
// aligning windows and the grey-level renders of the fine tuning.
#include "converter_lens.h"
#include "fisheye_fast.h"
#include "fisheye_unwrap.h"

#include <algorithm>
#include <cstring>

namespace stitcherRyn {

namespace {

// One entry per pi/1000 of azimuth from -pi to +pi inclusive: k = 0 is -pi, k = 1000 is 0, k =
// 2000 is +pi.
constexpr int kAzimuthEntries = 2001;

// Cosine and sine of k * pi / 1000 - pi; filled by every table call.
double g_azimuthCos[kAzimuthEntries];
// Until a table call runs, both arrays are zero. Every offset then rounds to 0, so each cell
// inside a non-empty circle reads the centre pixel. Each table call rewrites the same values
// whatever its nLon and nLat.
double g_azimuthSin[kAzimuthEntries];

// The preview's equidistant law, with 2/pi and 1000/pi held at single precision.
struct FastEquidistantRadius {
  double k;
  FastEquidistantRadius(double radius, double lensFovDeg) : k(radius * 180.0 / lensFovDeg) {}
  // At theta equal to half the field, rho comes out at about the radius. For lensFov = 180, theta
  // = pi/2 gives pi/2 * 2/pi * radius.
  double operator()(double theta) const { return theta * 0.6366197466850281 * k; }
};

// Pitch and roll of the preview; the roll turns the other way round from the
// exact functions, as the aligning windows expect.
struct FastRotation {
  double cosPitch, sinPitch, cosRoll, sinRoll;
  FastRotation(double pitchDeg, double rollDeg)
      : cosPitch(std::cos(degToRad(pitchDeg))), sinPitch(std::sin(degToRad(pitchDeg))),
        cosRoll(std::cos(degToRad(rollDeg))), sinRoll(std::sin(degToRad(rollDeg))) {}
};

struct FastLens {
  double cx, cy, r2;
  int width, height;
};

// Source pixel of a preview cell with the lens axis at longitude 0, or false
// when the cell lies outside the circle or the picture.
template <class RadiusLaw>
inline bool fastSourcePixel(double cosLon, double sinLon, double cosLat, double sinLat,
                            const FastRotation& rot, const RadiusLaw& law, const FastLens& lens,
                            int* px, int* py) {
  const double a = cosLat * cosLon;
  const double b = cosLat * sinLon;
  const double c = sinLat;
  // The pitch turns the direction about the sideways axis; w ends up along the lens axis.
  const double w = a * rot.cosPitch + c * rot.sinPitch;
  const double z = c * rot.cosPitch - a * rot.sinPitch;
  const double u = b * rot.cosRoll + z * rot.sinRoll;
  const double v = z * rot.cosRoll - b * rot.sinRoll;
  // theta is the angle off the lens axis, in 0..pi. alpha is the azimuth, in -pi..pi.
  const double theta = std::atan2(std::sqrt(u * u + v * v), w);
  const double alpha = std::atan2(v, u);
  // The factor is 1000/pi, which maps alpha from -pi..pi onto indices 0..2000. For example, alpha
  // = pi/2 gives k = 1500.
  const int k = roundHalfAway(alpha * 318.30987334251404 + 1000);
  const double rho = law(theta);
  const int dx = roundHalfAway(rho * g_azimuthCos[k]);
  const int dy = roundHalfAway(-rho * g_azimuthSin[k]);
  // The circle test uses the rounded integer offsets and needs them strictly inside, so a cell
  // exactly on the rim is rejected.
  if (!(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy < lens.r2)) return false;
  // The centre may be fractional, so the position is rounded again after the offset is added.
  const int x = roundHalfAway(lens.cx + dx);
  const int y = roundHalfAway(lens.cy + dy);
  if (x < 0 || x >= lens.width || y < 0 || y >= lens.height) return false;
  *px = x;
  *py = y;
  return true;
}

struct FastTables {
  const double* cosLon;
  const double* sinLon;
  const double* cosLat;
  const double* sinLat;
};

// The preview rectangle a picture covers, estimated on a 200 x 100 grid of
// the tables; nominalWidth is the width in preview columns the lens field
// stands for.
template <class RadiusLaw>
void previewRect(double cx, double cy, double radius, int width, int height,
                 const FastTables& t, double lensFov, double yaw, double pitch, double roll, int n,
                 const RadiusLaw& law, double nominalWidth, RynRect* out, int* xFrom, int* xTo) {
  const FastRotation rot(pitch, roll);
  const FastLens lens{cx, cy, radius * radius, width, height};
  // The grid spans 360 degrees over 200 columns, so half is the lens half-field in grid columns.
  // For example, lensFov = 180 gives half = 50 and columns 50..150.
  const double half = lensFov * (100.0 / 180) * 0.5;
  // A lens field beyond a full turn would ask for grid columns past the tables.
  const int iFrom = std::max(0, roundHalfAway(100 - half));
  const int iTo = std::min(200, roundHalfAway(100 + half));

  // These start inverted. If no cell hits the picture, top comes out above bottom, and
  // previewRender then draws nothing.
  int jMin = 99, jMax = 0, iMin = 199, iMax = 0;
  for (int i = iFrom; i < iTo; ++i) {
    // Grid column 0..199 maps onto table column 0..2n-1, and row 0..99 onto 0..n-1. The tables
    // therefore need at least 2n longitudes and n latitudes. For example, with n = 1000, i = 199
    // reads column 1999.
    const int col = i * (2 * n - 1) / 199;
    for (int j = 0; j < 100; ++j) {
      const int row = j * (n - 1) / 99;
      int px, py;
      if (!fastSourcePixel(t.cosLon[col], t.sinLon[col], t.cosLat[row], t.sinLat[row], rot, law,
                           lens, &px, &py)) {
        continue;
      }
      jMin = std::min(jMin, j);
      jMax = std::max(jMax, j);
      iMin = std::min(iMin, i);
      iMax = std::max(iMax, i);
    }
  }

  // Grid cell j covers j*n/100 up to (j+1)*n/100, so -1 and +2 add one cell of margin on each
  // side. For example, n = 1000, jMin = 10, jMax = 60 gives top 90 and bottom 620.
  int top = (jMin - 1) * n / 100;
  int bottom = (jMax + 2) * n / 100;
  int left = (iMin - 1) * n / 100;
  int right = (iMax + 2) * n / 100;
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, n);
  right = std::min(right, 2 * n);

  // A picture wider than its lens field (the grid's margins) is cut back to
  // that width around its middle.
  if (right - left > nominalWidth) {
    // (left + right) / 2 is integer division before the double half-width is taken off.
    left = roundHalfAway((left + right) / 2 - nominalWidth / 2);
    right = roundHalfAway(left + nominalWidth);
  }

  // The columns were found with the lens at longitude 0; the yaw only shifts
  // where they are placed, and the caller wraps a placement beyond 2n.
  int placed = roundHalfAway(left - (2 * n - nominalWidth) / 2 +
                             2.0 * n * degToRad(yaw) / (2.0 * kPi));
  // A negative yaw moves the placement one full width on. For example, yaw = -90 with the numbers
  // above gives -500 + 2000 = 1500.
  if (yaw < 0) placed += 2 * n;
  out->left = placed;
  out->top = top;
  out->right = placed + (right - left);
  out->bottom = bottom;
  *xFrom = left;
  *xTo = right;
}

template <class RadiusLaw>
void previewRender(const unsigned char* source, double cx, double cy, double radius, int width,
                   int height, const FastTables& t, double pitch, double roll,
                   const RadiusLaw& law, unsigned char* out, unsigned char* mask, int left,
                   int top, int right, int bottom, int xFrom, int xTo) {
  // The size comes from the placed rectangle, while the cells are read at table columns xFrom
  // onward, with the lens at longitude 0.
  const int w = right - left;
  const int h = bottom - top;
  // An inverted rectangle (no cell of the picture counted) draws nothing.
  if (w <= 0 || h <= 0) return;
  // Only the mask is cleared. A cell that fails keeps whatever bytes out held before, so only mask
  // bytes of 255 mark drawn pixels.
  std::memset(mask, 0, static_cast<size_t>(w) * h);
  const FastRotation rot(pitch, roll);
  const FastLens lens{cx, cy, radius * radius, width, height};
  // This caps the columns at w, so writes never run past a row of out even if xTo - xFrom exceeds
  // the rectangle's width.
  const int xEnd = std::min(xTo, xFrom + w);
  for (int y = top; y < bottom; ++y) {
    // Rows index the latitude tables directly (y), but the output from row top onward.
    unsigned char* outRow = out + static_cast<size_t>(y - top) * w * 3;
    unsigned char* maskRow = mask + static_cast<size_t>(y - top) * w;
    for (int x = xFrom; x < xEnd; ++x) {
      int px, py;
      if (!fastSourcePixel(t.cosLon[x], t.sinLon[x], t.cosLat[y], t.sinLat[y], rot, law, lens,
                           &px, &py)) {
        continue;
      }
      const unsigned char* s = source + (static_cast<size_t>(py) * width + px) * 3;
      unsigned char* d = outRow + static_cast<size_t>(x - xFrom) * 3;
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      maskRow[x - xFrom] = 255;
    }
  }
}

// The exact model of the unwraps (yaw applied, roll in their sense), with the
// longitudes and latitudes taken from the tables and the nearest pixel read.
template <class RadiusLaw>
void renderGreyPreview(const unsigned char* source, double cx, double cy, double radius,
                       int width, int height, const double* cosLon, const double* sinLon,
                       const double* cosLat, const double* sinLat, double lensFov, double yaw,
                       double pitch, double roll, const RadiusLaw& law, unsigned char* out,
                       int panoW, int panoH, const unsigned char* columns) {
  // Two bytes per pixel, cleared so every pixel that is not drawn reads 0, 0.
  std::memset(out, 0, static_cast<size_t>(panoW) * panoH * 2);
  const LensColumnWindow window(panoW, yaw, lensFov);
  const LensRotation rot(yaw, pitch, roll);
  const double r2 = radius * radius;
  for (int y = 0; y < panoH; ++y) {
    unsigned char* row = out + static_cast<size_t>(y) * panoW * 2;
    for (int x = 0; x < panoW; ++x) {
      // Columns outside the lens's window around its yaw are skipped before any trigonometry, as
      // are columns the optional mask leaves at zero.
      if (window.outside(x, panoW) || (columns && !columns[x])) continue;
      const LensAngles la = lensAnglesOfTables(cosLon[x], sinLon[x], cosLat[y], sinLat[y], rot);
      const PhotoOffset off = photoOffset(la, law);
      // Unlike the fast path, the circle test here is made on the unrounded offsets.
      if (!(off.dx * off.dx + off.dy * off.dy < r2)) continue;
      const int px = roundHalfAway(cx + off.dx);
      const int py = roundHalfAway(cy + off.dy);
      if (px < 0 || px >= width || py < 0 || py >= height) continue;
      row[2 * x] = 255;
      // Only the first byte of each source pixel is kept as the grey value.
      row[2 * x + 1] = source[(static_cast<size_t>(py) * width + px) * 3];
    }
  }
}

}  // namespace

void greyPreviewFE(const unsigned char* source, double cx, double cy, double radius, int width,
                   int height, const double* cosLon, const double* sinLon, const double* cosLat,
                   const double* sinLat, double lensFov, double yaw, double pitch, double roll,
                   unsigned char* out, int panoW, int panoH, const unsigned char* columns) {
  renderGreyPreview(source, cx, cy, radius, width, height, cosLon, sinLon, cosLat, sinLat, lensFov,
                    yaw, pitch, roll, EquidistantRadius(radius, lensFov), out, panoW, panoH,
                    columns);
}

void greyPreviewFER(const unsigned char* source, double cx, double cy, double radius, int width,
                    int height, const double* cosLon, const double* sinLon, const double* cosLat,
                    const double* sinLat, double lensFov, double yaw, double pitch, double roll,
                    unsigned char* out, int panoW, int panoH, const unsigned char* columns) {
  renderGreyPreview(source, cx, cy, radius, width, height, cosLon, sinLon, cosLat, sinLat, lensFov,
                    yaw, pitch, roll, ConverterLensRadius(kConverterLens, radius, lensFov), out,
                    panoW, panoH, columns);
}

// These return the module's azimuth tables, valid once a table call has run.
const double* fastAzimuthCos() { return g_azimuthCos; }
const double* fastAzimuthSin() { return g_azimuthSin; }

}  // namespace stitcherRyn

using namespace stitcherRyn;

extern "C" {

// Longitudes run from -pi at index 0 to +pi at nLon-1; for example, nLon = 2001 steps by pi/1000.
// Latitudes run from +pi/2 at row 0 down to -pi/2. This call also fills the shared azimuth tables,
// so it must come before any fast rectangle or render.
void createOSFEFastTables_STCRyn(int nLon, int nLat, double* cosLon, double* sinLon,
                                 double* cosLat, double* sinLat) {
  for (int i = 0; i < nLon; ++i) {
    const double lambda = 2.0 * kPi * i / (nLon - 1) - kPi;
    cosLon[i] = std::cos(lambda);
    sinLon[i] = std::sin(lambda);
  }
  for (int j = 0; j < nLat; ++j) {
    const double phi = kPi / 2.0 - kPi * j / (nLat - 1);
    cosLat[j] = std::cos(phi);
    sinLat[j] = std::sin(phi);
  }
  for (int k = 0; k < kAzimuthEntries; ++k) {
    const double alpha = k * kPi / 1000.0 - kPi;
    g_azimuthCos[k] = std::cos(alpha);
    g_azimuthSin[k] = std::sin(alpha);
  }
}

// Both lens families use identical tables.
void createOSFERFastTables_STCRyn(int nLon, int nLat, double* cosLon, double* sinLon,
                                  double* cosLat, double* sinLat) {
  createOSFEFastTables_STCRyn(nLon, nLat, cosLon, sinLon, cosLat, sinLat);
}

void getRectUnwrapOSFEFast_STCRyn(double cx, double cy, double radius, int W, int H,
                                  const double* cosLon, const double* sinLon,
                                  const double* cosLat, const double* sinLat, double lensFov,
                                  double yaw, double pitch, double roll, int n, RynRect* out,
                                  int* xFrom, int* xTo) {
  // 2n columns span 360 degrees, so the lens field covers n * lensFov / 180 columns. For example,
  // n = 1000 and lensFov = 190 give about 1055.6.
  previewRect(cx, cy, radius, W, H, FastTables{cosLon, sinLon, cosLat, sinLat}, lensFov, yaw,
              pitch, roll, n, FastEquidistantRadius(radius, lensFov), n * lensFov / 180, out,
              xFrom, xTo);
}

void getRectUnwrapOSFERFast_STCRyn(double cx, double cy, double radius, int W, int H,
                                   const double* cosLon, const double* sinLon,
                                   const double* cosLat, const double* sinLat, double lensFov,
                                   double yaw, double pitch, double roll, int n, RynRect* out,
                                   int* xFrom, int* xTo) {
  // The converter lens never shows more than a half turn across.
  const double nominal = lensFov >= 180 ? static_cast<double>(n) : n * lensFov / 180;
  previewRect(cx, cy, radius, W, H, FastTables{cosLon, sinLon, cosLat, sinLat}, lensFov, yaw,
              pitch, roll, n, ConverterLensRadius(kConverterLens, radius, lensFov), nominal, out,
              xFrom, xTo);
}

// The yaw goes unused: the placement from the rectangle call already carries it, and rendering
// stays at longitude 0 in columns xFrom..xTo.
void unwrapOSFEFast_STCRyn(const unsigned char* source, double cx, double cy, double radius, int W,
                           int H, const double* cosLon, const double* sinLon,
                           const double* cosLat, const double* sinLat, double lensFov,
                           double /*yaw*/, double pitch, double roll, unsigned char* out,
                           unsigned char* mask, int left, int top, int right, int bottom,
                           int xFrom, int xTo) {
  previewRender(source, cx, cy, radius, W, H, FastTables{cosLon, sinLon, cosLat, sinLat}, pitch,
                roll, FastEquidistantRadius(radius, lensFov), out, mask, left, top, right, bottom,
                xFrom, xTo);
}

void unwrapOSFERFast_STCRyn(const unsigned char* source, double cx, double cy, double radius,
                            int W, int H, const double* cosLon, const double* sinLon,
                            const double* cosLat, const double* sinLat, double lensFov,
                            double /*yaw*/, double pitch, double roll, unsigned char* out,
                            unsigned char* mask, int left, int top, int right, int bottom,
                            int xFrom, int xTo) {
  previewRender(source, cx, cy, radius, W, H, FastTables{cosLon, sinLon, cosLat, sinLat}, pitch,
                roll, ConverterLensRadius(kConverterLens, radius, lensFov), out, mask, left, top,
                right, bottom, xFrom, xTo);
}

// No column mask is passed, so every column inside the lens window is rendered.
void unwrapFEFastBW_STCRyn(const unsigned char* source, double cx, double cy, double radius, int W,
                           int H, const double* cosLon, const double* sinLon,
                           const double* cosLat, const double* sinLat, double lensFov, double yaw,
                           double pitch, double roll, unsigned char* out, int Wp, int Hp) {
  greyPreviewFE(source, cx, cy, radius, W, H, cosLon, sinLon, cosLat, sinLat, lensFov, yaw, pitch,
                roll, out, Wp, Hp);
}

void unwrapFERFastBW_STCRyn(const unsigned char* source, double cx, double cy, double radius,
                            int W, int H, const double* cosLon, const double* sinLon,
                            const double* cosLat, const double* sinLat, double lensFov,
                            double yaw, double pitch, double roll, unsigned char* out, int Wp,
                            int Hp) {
  greyPreviewFER(source, cx, cy, radius, W, H, cosLon, sinLon, cosLat, sinLat, lensFov, yaw,
                 pitch, roll, out, Wp, Hp);
}

}  // extern "C"
