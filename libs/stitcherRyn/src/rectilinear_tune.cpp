// Fine tuning of one ordinary photograph against its neighbours: grey renders
// of the three pictures are compared by correlation while the middle picture
// is turned a little in roll, pitch and yaw and its right neighbour in yaw.
#include "parallel.h"
#include "rectilinear_model.h"
#include "tuning_renders.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace stitcherRyn {
namespace {

struct TuningTables {
  std::vector<double> cosLon, sinLon, cosLat, sinLat;
  TuningTables() : cosLon(kPreviewW), sinLon(kPreviewW), cosLat(kPreviewH), sinLat(kPreviewH) {
    for (int i = 0; i < kPreviewW; ++i) {
      const double lon = degToRad(gridLongitudeDeg(i, kPreviewW));
      cosLon[i] = std::cos(lon);
      sinLon[i] = std::sin(lon);
    }
    for (int j = 0; j < kPreviewH; ++j) {
      const double lat = degToRad(gridLatitudeDeg(j, kPreviewH));
      cosLat[j] = std::cos(lat);
      sinLat[j] = std::sin(lat);
    }
  }
};

// floor for the values a render meets (S > 0.1 keeps them far inside the
// int range), without a call into the maths library for every pixel.
inline int floorToInt(double v) {
  const int t = static_cast<int>(v);
  return t > v ? t - 1 : t;
}

// The tables hold the plain sine of the longitude, so the render is the
// panorama seen mirrored: larger yaws land further left.
void renderTuningGrey(const unsigned char* picture, int width, int height, const TuningTables& t,
                      double hfovDeg, const RynOrientation& o, GreyRender& render,
                      const Window& win) {
  // Nothing outside the window is ever drawn or, being outside every
  // bounding box, read: clearing the window is enough.
  const size_t planeSize = static_cast<size_t>(kPreviewW) * kPreviewH;
  if (render.covered.size() != planeSize) {
    render.covered.assign(planeSize, 0);
    render.grey.assign(planeSize, 0);
  } else {
    for (int y = win.y0; y < win.y1; ++y) {
      const size_t at = static_cast<size_t>(y) * kPreviewW + win.x0;
      std::memset(render.covered.data() + at, 0, win.x1 - win.x0);
      std::memset(render.grey.data() + at, 0, win.x1 - win.x0);
    }
  }
  int bx0 = kPreviewW, by0 = kPreviewH, bx1 = 0, by1 = 0;
  const double focal = rectFocal(width, hfovDeg);
  const double halfW = width / 2.0;
  const double halfH = height / 2.0;
  const RectRotation rot = RectRotation::fromDegrees(o.yaw, o.pitch, o.roll);
  for (int y = win.y0; y < win.y1; ++y) {
    const double cosLat = t.cosLat[y];
    const double sinLat = t.sinLat[y];
    uint8_t* covered = render.covered.data() + static_cast<size_t>(y) * kPreviewW;
    uint8_t* grey = render.grey.data() + static_cast<size_t>(y) * kPreviewW;
    for (int x = win.x0; x < win.x1; ++x) {
      const CameraDirection d =
          worldToCamera(cosLat * t.sinLon[x], sinLat, cosLat * t.cosLon[x], rot);
      if (d.S <= 0.1) continue;
      const int ix = floorToInt(halfW - focal * d.U / d.S + 0.5);
      const int iy = floorToInt(halfH - focal * d.V / d.S + 0.5);
      if (ix < 0 || ix >= width || iy < 0 || iy >= height) continue;
      covered[x] = 1;
      grey[x] = picture[(static_cast<size_t>(iy) * width + ix) * 3];
      bx0 = std::min(bx0, x);
      bx1 = std::max(bx1, x + 1);
      by0 = std::min(by0, y);
      by1 = std::max(by1, y + 1);
    }
  }
  render.x0 = bx0;
  render.x1 = bx1;
  render.y0 = by0;
  render.y1 = by1;
}

}  // namespace

CompareRange compareRange(const GreyRender& a, int shiftA, const GreyRender& b, int shiftB, const Window& win) {
  // Columns whose shifted reads stay inside the preview; of those, only the
  // ones where both renders can be covered add anything.
  CompareRange r;
  r.xFirst = std::max({win.x0, -shiftA, -shiftB, a.x0 - shiftA, b.x0 - shiftB});
  r.xEnd = std::min({win.x1, kPreviewW - shiftA, kPreviewW - shiftB, a.x1 - shiftA, b.x1 - shiftB});
  r.yFirst = std::max({win.y0, a.y0, b.y0});
  r.yEnd = std::min({win.y1, a.y1, b.y1});
  return r;
}

double correlationScore(int64_t n, int64_t sumA, int64_t sumB, int64_t sumAB) {
  if (n == 0) return 0.0;
  const int64_t ma = sumA / n;
  const int64_t mb = sumB / n;
  // Sum of (a - ma)(b - mb), expanded so one pass over the pixels suffices.
  const int64_t c = sumAB - mb * sumA - ma * sumB + n * ma * mb;
  return static_cast<double>(c) / (130050.0 * static_cast<double>(n)) + 0.5;
}

double compareRenders(const GreyRender& a, int shiftA, const GreyRender& b, int shiftB, const Window& win) {
  const CompareRange r = compareRange(a, shiftA, b, shiftB, win);
  int64_t n = 0, sumA = 0, sumB = 0, sumAB = 0;
  for (int y = r.yFirst; y < r.yEnd && r.xFirst < r.xEnd; ++y) {
    const size_t row = static_cast<size_t>(y) * kPreviewW;
    const uint8_t* ca = a.covered.data() + row + (r.xFirst + shiftA);
    const uint8_t* ga = a.grey.data() + row + (r.xFirst + shiftA);
    const uint8_t* cb = b.covered.data() + row + (r.xFirst + shiftB);
    const uint8_t* gb = b.grey.data() + row + (r.xFirst + shiftB);
    // A grey byte is 0 where its render is not covered, so every sum counts
    // the pixels both renders cover only. A row's sums fit 32 bits.
    int32_t rn = 0, ra = 0, rb = 0, rab = 0;
    const int count = r.xEnd - r.xFirst;
    for (int i = 0; i < count; ++i) {
      rn += ca[i] * cb[i];
      ra += ga[i] * cb[i];
      rb += gb[i] * ca[i];
      rab += ga[i] * gb[i];
    }
    n += rn;
    sumA += ra;
    sumB += rb;
    sumAB += rab;
  }
  return correlationScore(n, sumA, sumB, sumAB);
}

void compareShifted(const GreyRender& a, const std::vector<int>& shiftsA, const GreyRender& b,
                    const std::vector<int>& shiftsB, const Window& win, ShiftSums& sums, double* scores) {
  const size_t nA = shiftsA.size(), nB = shiftsB.size();
  // The columns of a each comparison reads, as [first, end) of a; empty
  // comparisons score 0 without a look at the renders.
  struct Job {
    int first, end;
  };
  std::vector<Job> jobs(nA * nB);
  int dLow = INT32_MAX, dHigh = INT32_MIN;
  for (size_t i = 0; i < nA; ++i)
    for (size_t j = 0; j < nB; ++j) {
      const CompareRange r = compareRange(a, shiftsA[i], b, shiftsB[j], win);
      Job& job = jobs[i * nB + j];
      if (r.xFirst >= r.xEnd || r.yFirst >= r.yEnd) {
        job = Job{0, 0};
        scores[i * nB + j] = 0.0;
        continue;
      }
      job = Job{r.xFirst + shiftsA[i], r.xEnd + shiftsA[i]};
      dLow = std::min(dLow, shiftsB[j] - shiftsA[i]);
      dHigh = std::max(dHigh, shiftsB[j] - shiftsA[i]);
    }
  // The rows are the same for every shift: only the bounding boxes and the
  // window decide them.
  const int yFirst = std::max({win.y0, a.y0, b.y0});
  const int yEnd = std::min({win.y1, a.y1, b.y1});
  for (int d = dLow; d <= dHigh; ++d) {
    int first = INT32_MAX, end = INT32_MIN;
    for (size_t i = 0; i < nA; ++i)
      for (size_t j = 0; j < nB; ++j)
        if (shiftsB[j] - shiftsA[i] == d && jobs[i * nB + j].first < jobs[i * nB + j].end) {
          first = std::min(first, jobs[i * nB + j].first);
          end = std::max(end, jobs[i * nB + j].end);
        }
    if (first >= end) continue;
    // Per column of a, the four sums down the rows (each fits 32 bits), then
    // running totals along the columns.
    const int w = end - first;
    sums.columns.assign(static_cast<size_t>(w) * 4, 0);
    int32_t* cn = sums.columns.data();
    int32_t* ca = cn + w;
    int32_t* cb = ca + w;
    int32_t* cab = cb + w;
    for (int y = yFirst; y < yEnd; ++y) {
      const size_t row = static_cast<size_t>(y) * kPreviewW;
      const uint8_t* pa = a.covered.data() + row + first;
      const uint8_t* qa = a.grey.data() + row + first;
      const uint8_t* pb = b.covered.data() + row + first + d;
      const uint8_t* qb = b.grey.data() + row + first + d;
      for (int i = 0; i < w; ++i) {
        cn[i] += pa[i] * pb[i];
        ca[i] += qa[i] * pb[i];
        cb[i] += qb[i] * pa[i];
        cab[i] += qa[i] * qb[i];
      }
    }
    sums.running.assign(static_cast<size_t>(w + 1) * 4, 0);
    int64_t* rn = sums.running.data();
    int64_t* ra = rn + (w + 1);
    int64_t* rb = ra + (w + 1);
    int64_t* rab = rb + (w + 1);
    for (int i = 0; i < w; ++i) {
      rn[i + 1] = rn[i] + cn[i];
      ra[i + 1] = ra[i] + ca[i];
      rb[i + 1] = rb[i] + cb[i];
      rab[i + 1] = rab[i] + cab[i];
    }
    for (size_t i = 0; i < nA; ++i)
      for (size_t j = 0; j < nB; ++j) {
        const Job& job = jobs[i * nB + j];
        if (shiftsB[j] - shiftsA[i] != d || job.first >= job.end) continue;
        const int u0 = job.first - first, u1 = job.end - first;
        scores[i * nB + j] = correlationScore(rn[u1] - rn[u0], ra[u1] - ra[u0], rb[u1] - rb[u0], rab[u1] - rab[u0]);
      }
  }
}

namespace {

// The values of a walk by repeated addition from first while the value does
// not pass last; the half step of slack keeps the upper end when the sums
// round just past it.
std::vector<double> walkValues(double first, double last, double step) {
  std::vector<double> values;
  for (double v = first; v <= last + step / 2.0; v += step) values.push_back(v);
  return values;
}

}  // namespace
}  // namespace stitcherRyn

using namespace stitcherRyn;

extern "C" {

void tuneOR_STCRyn(const unsigned char* leftPicture, const unsigned char* middlePicture,
                   const unsigned char* rightPicture, int W, int H, double wLeft, double wRight,
                   double hfov, RynOrientation* orientations, RynOrientation* middleOut,
                   double* rightYawOut, ProgressCallback progress, void* user,
                   const unsigned char* cancel) {
  cancel = cancelOrNever(cancel);
  const TuningTables tables;

  const double hfovRad = degToRad(hfov);
  const double vfovRad = 2.0 * std::atan(std::tan(hfovRad / 2.0) * H / W);
  const int wPx = std::min(roundHalfAway((hfovRad + 0.2) * kPreviewW / (2.0 * kPi)), kPreviewW);
  const int hPx = std::min(roundHalfAway((vfovRad + 0.2) * kPreviewW / (2.0 * kPi)), kPreviewH);
  const int left = roundHalfAway((kPreviewW - wPx) / 2.0);
  const int top = roundHalfAway((kPreviewH - hPx) / 2.0);
  const Window win{left, top, left + wPx, top + hPx};

  // Yaws relative to the middle picture, which then sits in the window's middle.
  const double yawMiddle = orientations[1].yaw;
  const RynOrientation middle = orientations[1];
  RynOrientation leftO = orientations[0];
  RynOrientation rightO = orientations[2];
  leftO.yaw -= yawMiddle;
  rightO.yaw -= yawMiddle;

  // A missing neighbour is never compared, so it needs no render.
  GreyRender leftRender, rightRender;
  if (leftPicture) renderTuningGrey(leftPicture, W, H, tables, hfov, leftO, leftRender, win);
  if (rightPicture) renderTuningGrey(rightPicture, W, H, tables, hfov, rightO, rightRender, win);

  const double rFirst = middle.roll - 1.8, rLast = middle.roll + 1.8;
  const double pFirst = middle.pitch - 1.8, pLast = middle.pitch + 1.8;
  const double yFirst = -3.0, yLast = 3.0;
  const double y2Start = rightPicture ? rightO.yaw : 0.0;
  const std::vector<double> rolls = walkValues(rFirst, rLast, 0.3);
  const std::vector<double> pitches = walkValues(pFirst, pLast, 0.3);
  const std::vector<double> yaws = walkValues(yFirst, yLast, 0.5);
  const std::vector<double> rightYaws = walkValues(y2Start - 3.0, y2Start + 3.0, 0.5);
  const size_t nP = pitches.size(), nY = yaws.size(), nY2 = rightYaws.size();
  const int candidates = static_cast<int>(rolls.size() * nP);

  // Every (roll, pitch) of the middle picture is rendered and scored on its
  // own, spread over the processors; the walk below then goes through the
  // scores in its fixed order, so the choice and the progress reports are
  // those of a walk that scored as it went.
  std::vector<double> leftScores(candidates * nY), rightScores(candidates * nY * nY2);
  std::vector<uint8_t> scored(candidates, 0);
  const int lanes = laneCount(candidates);
  std::vector<GreyRender> middleRenders(lanes);
  std::vector<ShiftSums> shiftSums(lanes);
  std::vector<int> leftShifts(nY), rightShifts(nY2);
  for (size_t yi = 0; yi < nY; ++yi) leftShifts[yi] = roundHalfAway(yaws[yi] * kPreviewW / 360.0);
  for (size_t zi = 0; zi < nY2; ++zi) rightShifts[zi] = roundHalfAway((rightYaws[zi] - y2Start) * kPreviewW / 360.0);
  parallelForLanes(candidates, lanes, [&](int candidate, int lane) {
    if (isCancelled(cancel)) return;
    GreyRender& middleRender = middleRenders[lane];
    const double r = rolls[candidate / nP], p = pitches[candidate % nP];
    renderTuningGrey(middlePicture, W, H, tables, hfov, RynOrientation{0.0, p, r}, middleRender, win);
    // The left comparison does not depend on the right neighbour's yaw.
    for (size_t yi = 0; yi < nY; ++yi)
      leftScores[candidate * nY + yi] =
          leftPicture ? compareRenders(leftRender, 0, middleRender, leftShifts[yi], win) : 0.0;
    double* right = &rightScores[static_cast<size_t>(candidate) * nY * nY2];
    if (rightPicture)
      compareShifted(middleRender, leftShifts, rightRender, rightShifts, win, shiftSums[lane], right);
    else
      std::fill(right, right + nY * nY2, 0.0);
    scored[candidate] = 1;
  });

  double best = 0.0;
  double recY1 = 0, recP = 0, recR = 0, recY2 = 0;
  // The walk tests the cancel byte before every step, as one that scored as
  // it went; a candidate left unscored by a cancel ends it too.
  bool walking = true;
  for (int candidate = 0; candidate < candidates && walking; ++candidate) {
    if (isCancelled(cancel) || !scored[candidate]) break;
    const double r = rolls[candidate / nP], p = pitches[candidate % nP];
    for (size_t yi = 0; yi < nY && walking; ++yi) {
      if (isCancelled(cancel)) {
        walking = false;
        break;
      }
      const double y1 = yaws[yi];
      const double leftScore = leftScores[candidate * nY + yi];
      for (size_t zi = 0; zi < nY2; ++zi) {
        if (isCancelled(cancel)) {
          walking = false;
          break;
        }
        const double rightScore = rightScores[(candidate * nY + yi) * nY2 + zi];
        const double total = wLeft * leftScore + wRight * rightScore;
        if (total > best) {
          best = total;
          recY1 = y1;
          recP = p;
          recR = r;
          recY2 = rightYaws[zi];
        }
      }
      if (progress) {
        const double pSpan = pLast + 0.3 - pFirst;
        const double rSpan = rLast + 0.3 - rFirst;
        const double pDone = (p - pFirst) * 100.0 / pSpan;
        const double rDone = (r - rFirst) * 100.0 / rSpan;
        const double share =
            ((y1 + 0.5 - yFirst) * 100.0 / (yLast + 0.5 - yFirst) * (0.3 / pSpan) + pDone) *
                (0.3 / rSpan) +
            rDone;
        progress(user, truncToInt(share));
      }
    }
  }

  if (best > 0.0) {
    *middleOut = RynOrientation{recY1 + yawMiddle, recP, recR};
    *rightYawOut = recY2 + yawMiddle;
  } else {
    *middleOut = middle;
    *rightYawOut = rightPicture ? orientations[2].yaw : yawMiddle;
  }
}

}  // extern "C"
