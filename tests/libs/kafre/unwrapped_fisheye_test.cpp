// Matching on fisheye shots unwrapped by the projection library, as the
// two-shot stitching run hands them over.
#include "kafre.h"

#include "support/fisheye_pair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Direction {
  double x, y, z;
};

// The world direction a crop pixel shows: back through the 180-degree unwrap
// to the photo, then out through the real 190-degree lens of a shot whose axis
// points at yawDeg.
Direction worldDirection(int x, int y, int cropW, double yawDeg) {
  const int panoW = 2 * cropW, panoH = cropW;
  const double lambda = 2 * kPi * (x + (panoW - cropW) / 2) / panoW - kPi;
  const double phi = kPi / 2 - kPi * y / panoH;
  const double a = std::cos(phi) * std::cos(lambda), b = std::cos(phi) * std::sin(lambda);
  const double c = std::sin(phi);
  const double assumedTheta = std::atan2(std::sqrt(b * b + c * c), a);
  const double alpha = std::atan2(c, b);
  const double theta = assumedTheta * 190.0 / 180.0;
  const double lon = yawDeg * kPi / 180 + std::atan2(std::sin(theta) * std::cos(alpha), std::cos(theta));
  const double lat = std::asin(std::sin(theta) * std::sin(alpha));
  return {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
}

// The overlaps of two unwrapped fisheye shots are narrow and tall, so the
// second stage's vectors between accepted features run nearly vertically and
// its relative angle tolerance (15 % of the angle) lets a partner some
// columns off pass now and then. Most pairs must show one scene point.
TEST(UnwrappedFisheyeMatching, PairsShowOneScenePointAtBothEnds) {
  const int cropW = 600;
  const rtest::FisheyeCrops crops = rtest::unwrappedFisheyePair(cropW, 640, 6);
  int x1[100], x2[100], y1[100], y2[100], count = 0;
  EXPECT_EQ(matches(crops.first.data(), crops.second.data(), crops.width, crops.height, 1, x1, x2,
                    y1, y2, &count),
            1);
  // One crop pixel spans 180 / 600 degrees of the assumed lens. The shots
  // sample the scene at its nearest pixel, which adds up to half a pixel each.
  const double pixel = 180.0 / cropW * 190.0 / 180.0 * kPi / 180;
  int leftEnd = 0, rightEnd = 0, exact = 0;
  for (int i = 0; i < count; ++i) {
    const Direction p = worldDirection(x1[i], y1[i], cropW, 0);
    const Direction q = worldDirection(x2[i], y2[i], cropW, 180);
    const double angle = std::acos(std::min(1.0, p.x * q.x + p.y * q.y + p.z * q.z));
    if (angle <= 1.5 * pixel) ++exact;
    EXPECT_LE(angle, 30 * pixel) << i;  // never from another part of the picture
    (x1[i] < cropW / 2 ? leftEnd : rightEnd) += 1;
  }
  EXPECT_GE(leftEnd, 4);
  EXPECT_GE(rightEnd, 4);
  EXPECT_GE(exact, count * 3 / 4);
}

}  // namespace
