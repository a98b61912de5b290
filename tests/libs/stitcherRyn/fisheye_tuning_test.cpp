/*
 * Checks the single-picture tuning of tuneOSFE_STCRyn and tuneOSFER_STCRyn on pictures drawn from
 * a synthetic scene. Shot renders the scene through a 401-pixel lens circle at a chosen
 * orientation. Tuning gathers the call's settings and run hands it the previous, current and next
 * shots with a three-entry orientation list whose middle entry is the current picture. The tests
 * expect the listed offset to be recovered, the list to be given back bit for bit, and the input
 * to be kept when there are no neighbours, no overlap or a cancel request.
 */
#include "stitcherRyn.h"

#include "converter_lens.h"
#include "support/progress_recorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr double kTuningPi = 3.14159265358979323846;

// Grey level of a made-up scene in every direction, with detail of a few degrees.
unsigned char TuningScene(double lon, double lat) {
  // The frequencies 7, 23 and 41 per radian give features a few degrees wide, so a misplaced
  // picture stops matching its neighbours.
  const double v = 128 + 50 * std::sin(7 * lon) * std::cos(5 * lat) +
                   40 * std::sin(23 * lon + 11 * lat) + 25 * std::cos(41 * lon - 17 * lat);
  return static_cast<unsigned char>(std::clamp(v, 0.0, 255.0));
}

struct Shot {
  // kCx, kCy and kR put the circle in the middle of the 401 by 401 square, 5 pixels short of its
  // edges.
  static constexpr int kSize = 401;
  static constexpr double kCx = 200, kCy = 200, kR = 195;
  std::vector<unsigned char> pixels;

  // The scene through a lens at the given orientation (degrees); the
  // converter lens bends the radius by its polynomial.
  Shot(double fov, RynOrientation o, bool converter = false)
      : pixels(static_cast<size_t>(kSize) * kSize * 3, 0) {
    const double yaw = o.yaw * kTuningPi / 180, pitch = o.pitch * kTuningPi / 180, roll = o.roll * kTuningPi / 180;
    const stitcherRyn::ConverterLensRadius law(stitcherRyn::kConverterLens, kR, fov);
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        // dy is negated so that up in the picture is positive.
        const double dx = x - kCx, dy = -(y - kCy);
        const double rho = std::hypot(dx, dy);
        if (rho >= kR) continue;
        // Equidistant angle: for a 180-degree lens, a pixel 97.5 pixels out (half of kR) lies 45
        // degrees off the axis.
        double theta = rho / kR * fov / 2 * kTuningPi / 180;
        if (converter) {
          // Invert rho = r(theta) K' by Newton steps from the equidistant angle.
          for (int i = 0; i < 30; ++i) {
            const double t = theta;
            // The slope is the derivative of the cubic that appears here, scaled by law.k; thirty
            // Newton steps move theta until law(theta) equals rho.
            const double slope = (0.779 + 2 * 0.174 * t - 3 * 0.1725 * t * t) * law.k;
            theta = t - (law(t) - rho) / slope;
          }
        }
        const double alpha = std::atan2(dy, dx);
        // Unit ray with z along the lens axis, x to the right and y up.
        double rx = std::cos(alpha) * std::sin(theta), ry = std::sin(alpha) * std::sin(theta),
               rz = std::cos(theta);
        // Roll, pitch, then yaw, as the searches place rays.
        double x1 = rx * std::cos(roll) + ry * std::sin(roll);
        double y1 = ry * std::cos(roll) - rx * std::sin(roll);
        double y2 = y1 * std::cos(pitch) + rz * std::sin(pitch);
        double z1 = rz * std::cos(pitch) - y1 * std::sin(pitch);
        double x2 = x1 * std::cos(yaw) + z1 * std::sin(yaw);
        double z2 = z1 * std::cos(yaw) - x1 * std::sin(yaw);
        unsigned char* p = &pixels[(static_cast<size_t>(y) * kSize + x) * 3];
        // The latitude is clamped because rounding can push y2 a little beyond ±1, where asin
        // returns NaN.
        p[0] = TuningScene(std::atan2(x2, z2), std::asin(std::clamp(y2, -1.0, 1.0)));
        // Only the first channel carries the scene; the other two are flat grey.
        p[1] = p[2] = 90;
      }
    }
  }
  const unsigned char* data() const { return pixels.data(); }
};

using Progress = rtest::ProgressRecorder;

struct Tuning {
  bool converter = false;
  double fov = 180;
  double weightPrevious = 0.5, weightNext = 0.5;
  bool wholeOverlap = false;
  const unsigned char* cancel = nullptr;
  Progress* progress = nullptr;

  // orientations must hold three entries, previous, current and next; out may point into that
  // list.
  RynOrientation run(const Shot* prev, const Shot& cur, const Shot* next,
                     RynOrientation* orientations, RynOrientation* out = nullptr) const {
    RynOrientation result{-99, -99, -99};
    // Without a caller buffer, the result goes into a local preset to -99, so every field the call
    // leaves unwritten shows as -99.
    if (!out) out = &result;
    ProgressCallback cb = progress ? &Progress::call : nullptr;
    if (converter) {
      tuneOSFER_STCRyn(prev ? prev->data() : nullptr, cur.data(), next ? next->data() : nullptr,
                       Shot::kCx, Shot::kCy, Shot::kR, Shot::kSize, Shot::kSize, weightPrevious,
                       weightNext, wholeOverlap, fov, orientations, out, cb, progress, cancel);
    } else {
      tuneOSFE_STCRyn(prev ? prev->data() : nullptr, cur.data(), next ? next->data() : nullptr,
                      Shot::kCx, Shot::kCy, Shot::kR, Shot::kSize, Shot::kSize, weightPrevious,
                      weightNext, wholeOverlap, fov, orientations, out, nullptr, cb, progress,
                      cancel);
    }
    return *out;
  }
};

void expectSame(const RynOrientation& a, const RynOrientation& b) {
  // memcmp compares bit patterns, so a value that comes back rounded even in its last bit fails,
  // and so does -0.0 against 0.0.
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0)
      << a.yaw << "," << a.pitch << "," << a.roll << " vs " << b.yaw << "," << b.pitch << ","
      << b.roll;
}

TEST(FisheyeTuning, RecoversASmallYawOffsetAndRestoresTheList) {
  const Shot prev(180, {-70, 0, 0}), cur(180, {0, 0, 0}), next(180, {70, 0, 0});
  // The middle of each overlap, or all of it.
  for (bool whole : {false, true}) {
    // The current picture is listed 1.5 degrees off; odd yaws that do not
    // come back exactly from subtracting and adding them must be restored.
    RynOrientation list[3] = {{-70.1, 0, 0}, {1.5 - 0.1, 0, 0}, {69.9, 0, 0}};
    const RynOrientation before[3] = {list[0], list[1], list[2]};
    Progress progress;
    Tuning t;
    t.progress = &progress;
    t.wholeOverlap = whole;
    const RynOrientation found = t.run(&prev, cur, &next, list);
    // The neighbours are listed 0.1 degree below their true yaws of ±70, so the current picture
    // fits them best at -0.1, not at its true 0.
    EXPECT_NEAR(found.yaw, -0.1, 0.5) << whole;
    EXPECT_NEAR(found.pitch, 0, 0.5) << whole;
    EXPECT_NEAR(found.roll, 0, 1.0) << whole;
    for (int i = 0; i < 3; ++i) expectSame(list[i], before[i]);
    // One report per pitch and roll step, the last one 100.
    ASSERT_EQ(progress.percents.size(), 45u);
    for (size_t i = 1; i < 45; ++i) EXPECT_GE(progress.percents[i], progress.percents[i - 1]);
    EXPECT_EQ(progress.percents.back(), 100);
  }
}

TEST(FisheyeTuning, WithoutNeighboursOrOverlapTheInputStands) {
  const Shot cur(120, {0, 0, 0});
  const Shot far1(120, {-170, 0, 0}), far2(120, {170, 0, 0});
  Tuning t;
  t.fov = 120;
  struct Case {
    const Shot* prev;
    const Shot* next;
  };
  // A 120-degree lens sees 60 degrees either side, so neighbours at ±170 share nothing with a
  // picture at 0.
  for (const Case c : {Case{nullptr, nullptr}, Case{&far1, &far2}}) {
    RynOrientation list[3] = {{-170, 0, 0}, {12.25, 0.7, -1.3}, {170, 0, 0}};
    const RynOrientation found = t.run(c.prev, cur, c.next, list);
    expectSame(found, list[1]);
  }
}

TEST(FisheyeTuning, ResultMayGoIntoTheCurrentEntryOfTheList) {
  const Shot prev(180, {-70, 0, 0}), cur(180, {0, 0, 0});
  RynOrientation list[3] = {{-70, 0, 0}, {1, 0, 0}, {70, 0, 0}};
  Tuning t;
  t.weightPrevious = 1;
  t.weightNext = 0;
  // out aliases list[1], so the search has to finish reading the current entry before it writes
  // the result there.
  t.run(&prev, cur, nullptr, list, &list[1]);
  EXPECT_NEAR(list[1].yaw, 0, 0.5);
  EXPECT_EQ(list[0].yaw, -70);
  EXPECT_EQ(list[2].yaw, 70);
}

TEST(FisheyeTuning, CancelBeforeTheCallKeepsTheInput) {
  const Shot prev(180, {-70, 0, 0}), cur(180, {0, 0, 0}), next(180, {70, 0, 0});
  RynOrientation list[3] = {{-70, 0, 0}, {2, 0.5, 0.5}, {70, 0, 0}};
  const unsigned char cancel = 1;
  Progress progress;
  Tuning t;
  t.cancel = &cancel;
  t.progress = &progress;
  // With cancel set before the call, the result is expected to equal the listed entry exactly and
  // no progress is to be reported.
  expectSame(t.run(&prev, cur, &next, list), list[1]);
  EXPECT_TRUE(progress.percents.empty());
}

TEST(ConverterTuning, RecoversAWholeDegreeOfYaw) {
  const double fov = 182;
  const Shot prev(fov, {-120, 0, 0}, true), cur(fov, {0, 0, 0}, true),
      next(fov, {120, 0, 0}, true);
  RynOrientation list[3] = {{-120, 0, 0}, {-1, 0, 0}, {120, 0, 0}};
  Progress progress;
  Tuning t;
  t.converter = true;
  t.fov = fov;
  t.progress = &progress;
  const RynOrientation found = t.run(&prev, cur, &next, list);
  // An exact 0 is expected, since the -1 degree start is corrected in whole grid steps.
  EXPECT_EQ(found.yaw, 0);
  EXPECT_EQ(found.pitch, 0);
  EXPECT_EQ(found.roll, 0);
  ASSERT_EQ(progress.percents.size(), 125u);
  EXPECT_EQ(progress.percents.back(), 100);
}

}  // namespace
