/*
 * Checks the camera rules by their inputs and expected outputs: heading wrapping and tilt
 * clamping, the rotate factor, the zoom limits and how they rescale with the field of view, zoom
 * clamping, and pan bounding against a quarter of the plan.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "scene/CameraRules.h"

namespace ryn::roomsmith {
namespace {

TEST(CameraRules, HeadingWrapsAndTiltStopsAtItsEnds) {
  struct Turn {
    double from, by, heading, tilt;
  };
  // Headings wrap around 360 (359 + 2 gives 1, 10 - 20 gives 350), but an unturned 360 stays 360;
  // tilt is clamped to 0..65.
  for (const Turn t : {Turn{359, 2, 1, 65}, Turn{10, -20, 350, 0}, Turn{100, 30, 130, 65}, Turn{30, 5, 35, 35},
                       Turn{360, 0, 360, 65}, Turn{60, 5, 65, 65}}) {
    SCOPED_TRACE(testing::Message() << t.from << " + " << t.by);
    EXPECT_DOUBLE_EQ(TurnHeading(t.from, t.by), t.heading);
    EXPECT_DOUBLE_EQ(TurnTilt(t.from, t.by), t.tilt);
  }
  EXPECT_FLOAT_EQ(RotateFactor(360), 0.5f);
  EXPECT_EQ(RotateFactor(0), 0.0f) << "an empty client does not divide by zero";
}

TEST(CameraRules, FieldOfViewRescalesTheLimitsAndKeepsTheFraction) {
  CameraLimits limits = BaseLimits(1000, 800);
  EXPECT_FLOAT_EQ(limits.farthest, 1200);
  EXPECT_FLOAT_EQ(limits.nearest, 700);
  double distance = 950;
  // Going from the 40 degree reference to 75, both limits scale by tan 20 / tan 37.5, about 0.4743
  // (1200 to 569.2, 700 to 332.0); the distance keeps its fraction 0.5 of the way from nearest to
  // farthest, so 950 becomes 450.6.
  UpdateCameraLimits(limits, 75, distance);
  EXPECT_NEAR(limits.farthest, 569.2023, 1e-3);
  EXPECT_NEAR(limits.nearest, 332.0347, 1e-3);
  EXPECT_NEAR(distance, 450.6185, 1e-3);
  UpdateCameraLimits(limits, 40, distance);
  EXPECT_NEAR(limits.farthest, 1200, 1e-3);
  EXPECT_NEAR(distance, 950, 1e-3) << "back to the reference field";

  CameraLimits flat = BaseLimits(583.3333f, 0);  // farthest equals nearest
  double d = 700;
  // With a zero span between the limits, the kept fraction has no denominator; the test asks only
  // that the distance stays finite.
  UpdateCameraLimits(flat, 60, d);
  EXPECT_TRUE(std::isfinite(d));
}

TEST(CameraRules, ZoomStaysWithinTheLimits) {
  const CameraLimits limits = BaseLimits(1000, 1000);
  // Here a step of 10 moves the distance by 30, and larger steps stop at the 700..1200 limits.
  EXPECT_DOUBLE_EQ(ZoomStep(limits, 900, 10), 930);
  EXPECT_DOUBLE_EQ(ZoomStep(limits, 900, 200), 1200);
  EXPECT_DOUBLE_EQ(ZoomStep(limits, 900, -200), 700);
}

TEST(CameraRules, PanStopsAtAQuarterOfThePlanAndShrinksTheOtherComponents) {
  ASSERT_FLOAT_EQ(PanBound(1000, 600), 250);
  struct Case {
    std::array<double, 3> pan;
    float e, f;
    double tilt;
    std::array<double, 3> expected;
  };
  // The angle is converted to radians; in a tilted view, f goes along y by the cosine and down z
  // by the sine.
  const double c30 = std::cos(30 * 0.017453292519943295), s30 = std::sin(30 * 0.017453292519943295);
  for (const Case& c : {
           Case{{0, 0, 0}, 20, 10, 0, {20, 10, 0}},             // free
           Case{{240, 0, 0}, 20, 10, 0, {250, 5, 0}},           // x stops, y halves
           Case{{-240, 0, 0}, -20, -10, 0, {-250, -5, 0}},      // the other side
           Case{{0, 240, 0}, 10, 20, 0, {5, 250, 0}},           // y stops, x halves
           Case{{0, 0, 7}, 0, 10, 30, {0, 10 * c30, 7 - 10 * s30}},  // tilted: part of the drag goes into z
           Case{{300, 0, 0}, 0, 10, 0, {250, 10, 0}},           // stored beyond the bound
           Case{{300, -400, 0}, 5, 0, 0, {250, -250, 0}},       // both beyond, pushing outwards
           Case{{300, 0, 0}, 0, 0, 0, {300, 0, 0}},             // no drag, nothing moves
       }) {
    SCOPED_TRACE(testing::Message() << c.pan[0] << "," << c.pan[1] << " by " << c.e << "," << c.f);
    std::array<double, 3> pan = c.pan;
    PanStep(pan, c.e, c.f, c.tilt, 250);
    for (int k = 0; k < 3; ++k) {
      EXPECT_TRUE(std::isfinite(pan[static_cast<std::size_t>(k)]));
      EXPECT_NEAR(pan[static_cast<std::size_t>(k)], c.expected[static_cast<std::size_t>(k)], 1e-5);
    }
  }
}

}  // namespace
}  // namespace ryn::roomsmith
