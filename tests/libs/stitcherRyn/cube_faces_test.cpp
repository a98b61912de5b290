/*
 * Checks cube-face cutting from an equirectangular panorama and the reverse projection of a face
 * picture into a panorama with a coverage mask. Each direction has a reference written out pixel
 * by pixel from the shared kAxes orientations, and most tests demand byte equality with it. The
 * references therefore carry the same sampling rules: the bilinear sampler's last-row and
 * last-column flags, the middle window of wide lenses and the drop of directions behind a face. A
 * change to those rules must be made on both sides. Around them sit size queries, bad face
 * numbers, progress and cancel, and a round trip through all six faces.
 */
#include "stitcherRyn.h"
#include "case_names.h"

#include "reference_model.h"
#include "support/progress_recorder.h"
#include "support/synthetic_images.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr double kCubePi = 3.14159265358979323846;

double rad(double deg) { return deg * kCubePi / 180.0; }

using Recorder = rtest::ProgressRecorder;

// Cosine and sine of a face's yaw and pitch, as both reference projections use them.
struct FaceAxis {
  double cosYaw, sinYaw, cosPitch, sinPitch;
};
// Faces 0 to 3 turn by 0, 90, 180 and -90 degrees of yaw at pitch 0; faces 4 and 5 look straight
// up and straight down.
constexpr FaceAxis kAxes[6] = {{1, 0, 1, 0},  {0, 1, 1, 0}, {-1, 0, 1, 0},
                               {0, -1, 1, 0}, {1, 0, 0, 1}, {1, 0, 0, -1}};

// The face cut written out pixel by pixel, without any tables.
std::vector<unsigned char> referenceFace(const rtest::Image& pano, double hfov, double vfov,
                                         double pitch, int face, int size) {
  std::vector<unsigned char> out(static_cast<size_t>(size) * size * 3, 0);
  const FaceAxis& a = kAxes[face];
  const double h = size * 0.5;
  const double f = h / std::tan(rad(45));
  // k is panorama pixels per radian, (W - 1) / hfov in radians: W = 801 at 360 degrees gives 800 /
  // (2 pi), so longitudes -180 to 180 run over columns 0 to 800. Rows use the same k.
  const double k = static_cast<double>(180 * pano.width - 180) / (kCubePi * hfov);
  double previous = 0;
  for (int r = 0; r < size; ++r) {
    for (int c = 0; c < size; ++c) {
      // Face pixel (c, r) becomes xp to the right and yp up from the face centre, at focal length
      // f = h, so the face spans 90 degrees. Pitch and then yaw turn it into X, Y, Z, with Y along
      // longitude 0 and Z up.
      const double xp = c - h;
      const double yp = h - r;
      const double Z = yp * a.cosPitch + f * a.sinPitch;
      const double T = f * a.cosPitch - yp * a.sinPitch;
      const double X = xp * a.cosYaw + T * a.sinYaw;
      const double Y = T * a.cosYaw - xp * a.sinYaw;
      // Straight up or straight down, X and Y are both 0, and the longitude is taken from the
      // previous pixel.
      const double lon = (X == 0 && Y == 0) ? previous : std::atan2(X, Y);
      previous = lon;
      const double lat = std::asin(Z / std::sqrt(X * X + Y * Y + Z * Z));
      const double u = (lon + rad(hfov / 2)) * k;
      // v counts down from the panorama's top edge, which lies at latitude vfov / 2 + pitch.
      const double v = (rad(vfov / 2) - lat + rad(pitch)) * k;
      // Directions outside the panorama leave the face pixel black, since the output starts at 0.
      if (u < 0 || v < 0 || u >= pano.width || v >= pano.height) continue;
      // The two flags tell the sampler that u or v lies on the last column or row.
      rtest::fixedBilinearSample(pano.data(), pano.width, u, v,
                                 &out[(static_cast<size_t>(r) * size + c) * 3], u >= pano.width - 1,
                                 v >= pano.height - 1);
    }
  }
  return out;
}

// The face projection written out pixel by pixel, without any tables.
void referenceUnwrap(const rtest::Image& pic, double fov, int face, int Wp, int Hp,
                     std::vector<unsigned char>& out, std::vector<unsigned char>& mask) {
  out.assign(static_cast<size_t>(Wp) * Hp * 3, 0);
  mask.assign(static_cast<size_t>(Wp) * Hp, 0);
  const FaceAxis& a = kAxes[face];
  const int W = pic.width;
  const int H = pic.height;
  const double F = rad(fov);
  const double f = W / (2 * std::tan(F / 2));
  int x0 = 0;
  int x1 = W;
  // Past 91 degrees only a middle window of S pixels is read, S = W sin(45.5 degrees) / sin(fov /
  // 2); W 200 at fov 100 gives S = 186.2 and the window 7 to 193. The same x0 and x1 bound v as
  // well as u.
  if (fov > 91) {
    const double S = W * std::sin(rad(45.5)) / std::sin(F / 2);
    x0 = static_cast<int>((W - S) * 0.5 + 0.5);
    x1 = static_cast<int>((W + S) * 0.5 + 0.5);
  }
  for (int r = 0; r < Hp; ++r) {
    const double lat = rad(90 - r * 180.0 / (Hp - 1));
    for (int c = 0; c < Wp; ++c) {
      const double lon = rad(c * 360.0 / (Wp - 1) - 180);
      const double cl = std::cos(lon), sl = std::sin(lon);
      // Panorama pixel (c, r) spans longitude -180 to 180 over Wp - 1 steps and latitude 90 to -90
      // over Hp - 1 steps. Its direction is turned into the face frame, with X across, Yc up and
      // Zc along the face axis, and then projected as a pinhole with a focal length taken from the
      // picture width and fov.
      const double t = std::cos(lat) * (cl * a.cosYaw + sl * a.sinYaw);
      const double X = std::cos(lat) * (cl * a.sinYaw - sl * a.cosYaw);
      const double Yc = std::sin(lat) * a.cosPitch - t * a.sinPitch;
      const double Zc = t * a.cosPitch + std::sin(lat) * a.sinPitch;
      // Zc at or below 1e-7 means the direction is behind or beside the face; without this test
      // the pinhole would mirror it onto the picture.
      if (Zc <= 1e-7) continue;
      const double u = W * 0.5 - (f / Zc) * X;
      const double v = H * 0.5 - (f / Zc) * Yc;
      if (u < x0 || v < x0 || u >= x1 || v >= x1) continue;
      // A sample on the window's last row may reach v = H - 1 and is read with the last-row flag;
      // on any other row v must stay below H - 1.
      const bool lastColumn = u >= x1 - 1;
      const bool lastRow = v >= x1 - 1;
      if (!lastRow && v >= H - 1) continue;
      if (lastRow && v >= H) continue;
      rtest::fixedBilinearSample(pic.data(), W, u, v, &out[(static_cast<size_t>(r) * Wp + c) * 3],
                                 lastColumn, lastRow);
      mask[static_cast<size_t>(r) * Wp + c] = 255;
    }
  }
}

// A panorama whose first byte tells the column and second byte the row.
rtest::Image coordinatePanorama(int w, int h) {
  rtest::Image img(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      unsigned char* p = img.at(x, y);
      // w and h must both be above 1, as each divides by one less.
      p[0] = static_cast<unsigned char>(x * 255 / (w - 1));
      p[1] = static_cast<unsigned char>(y * 255 / (h - 1));
      p[2] = 128;
    }
  }
  return img;
}

// ---- Cutting faces ----

struct FaceSize {
  int panoW;
  double hfov;
  int size;
};

class CubicFaceSize : public ::testing::TestWithParam<FaceSize> {};

// A null panorama and output make the call a size query for the pixels that span 90 degrees: 1001
// columns over 200 degrees give 450.45, so 450.
TEST_P(CubicFaceSize, IsThePixelsThatSpanNinetyDegrees) {
  const FaceSize c = GetParam();
  int size = -1;
  getCubicFace_STCRyn(nullptr, c.panoW, c.panoW / 2, c.hfov, 90, 0, 0, nullptr, &size, 0, 0, 0);
  EXPECT_EQ(size, c.size);
}

INSTANTIATE_TEST_SUITE_P(Panoramas, CubicFaceSize,
                         ::testing::Values(FaceSize{4000, 360, 1000}, FaceSize{8000, 360, 2000},
                                           FaceSize{3000, 270, 1000}, FaceSize{1001, 200, 450},
                                           FaceSize{1002, 360, 251}),
                         [](const auto& info) {
                           const auto& c = info.param;
                           return rtest::CaseName({{"panoWidth", c.panoW}, {"hfov", c.hfov}});
                         });  // 250.5 rounds up

TEST(CubicFace, FaceCentresLookAlongTheirAxes) {
  const rtest::Image pano = coordinatePanorama(801, 401);
  int size = 0;
  // 801 columns over 360 degrees give 200.25, so a 200-pixel face.
  getCubicFace_STCRyn(nullptr, 801, 401, 360, 180, 0, 0, nullptr, &size, 0, 0, 0);
  ASSERT_EQ(size, 200);
  struct Expect {
    int face;
    double column;  // panorama column at the face centre, -1 for any
    double row;
  };
  // Faces 0 to 3 look at columns 400, 600, 800 and 200 on the middle row; the up and down faces
  // look at rows 0 and 400, where the column is undefined.
  const Expect cases[] = {{0, 400, 200}, {1, 600, 200}, {2, 800, 200},
                          {3, 200, 200}, {4, -1, 0},    {5, -1, 400}};
  for (const Expect& e : cases) {
    std::vector<unsigned char> face(static_cast<size_t>(size) * size * 3, 0xAB);
    getCubicFace_STCRyn(pano.data(), 801, 401, 360, 180, 0, e.face, face.data(), &size, 0, 0, 0);
    // Pixel (100, 100) of the 200-pixel face is where xp and yp are both 0, on the face axis.
    const unsigned char* centre = &face[(static_cast<size_t>(size / 2) * size + size / 2) * 3];
    if (e.column >= 0) {
      EXPECT_NEAR(centre[0], e.column * 255 / 800, 1) << "face " << e.face;
    }
    EXPECT_NEAR(centre[1], e.row * 255 / 400, 1) << "face " << e.face;
    // The third byte is 128 everywhere, so it must pass through unchanged.
    EXPECT_EQ(centre[2], 128) << "face " << e.face;
  }
}

TEST(CubicFace, FrontCentreIsThePanoramasCentrePixel) {
  rtest::Image pano = rtest::noiseImage(4000, 2000, 3);
  // A patch around the panorama centre that the face centre's four neighbours all see.
  for (int y = 998; y <= 1002; ++y) {
    for (int x = 1998; x <= 2002; ++x) {
      unsigned char* p = pano.at(x, y);
      p[0] = 10;
      p[1] = 200;
      p[2] = 90;
    }
  }
  int size = 0;
  getCubicFace_STCRyn(nullptr, 4000, 2000, 360, 180, 0, 0, nullptr, &size, 0, 0, 0);
  ASSERT_EQ(size, 1000);
  std::vector<unsigned char> face(static_cast<size_t>(size) * size * 3);
  getCubicFace_STCRyn(pano.data(), 4000, 2000, 360, 180, 0, 0, face.data(), &size, 0, 0, 0);
  // The 4000 x 2000 sphere gives a 1000-pixel face, and its centre pixel (500, 500) must carry the
  // patch colour exactly.
  const unsigned char* centre = &face[(500 * static_cast<size_t>(size) + 500) * 3];
  EXPECT_EQ(centre[0], 10);
  EXPECT_EQ(centre[1], 200);
  EXPECT_EQ(centre[2], 90);
}

TEST(CubicFace, TopFaceMeetsTheFrontAlongItsBottomEdge) {
  const rtest::Image pano = coordinatePanorama(801, 401);
  const int size = 200;
  std::vector<unsigned char> top(static_cast<size_t>(size) * size * 3);
  std::vector<unsigned char> front(top.size());
  int s = size;
  getCubicFace_STCRyn(pano.data(), 801, 401, 360, 180, 0, 4, top.data(), &s, 0, 0, 0);
  getCubicFace_STCRyn(pano.data(), 801, 401, 360, 180, 0, 0, front.data(), &s, 0, 0, 0);
  // The top face's last row and the front face's first row see the same directions; columns are
  // compared every 10, within 2, with ten skipped at each end.
  for (int c = 10; c < size - 10; c += 10) {
    const unsigned char* topEdge = &top[(static_cast<size_t>(size - 1) * size + c) * 3];
    const unsigned char* frontEdge = &front[static_cast<size_t>(c) * 3];
    EXPECT_NEAR(topEdge[0], frontEdge[0], 2) << c;
    EXPECT_NEAR(topEdge[1], frontEdge[1], 2) << c;
  }
  // The bottom-centre pixel of the top face looks at longitude 0.
  EXPECT_NEAR(top[(static_cast<size_t>(size - 1) * size + size / 2) * 3], 127, 1);
}

// A panorama's size, its fields of view in degrees and its pitch.
struct FaceScene {
  int panoW, panoH;
  double hfov, vfov, pitch;
};

class CubicFaceExact : public ::testing::TestWithParam<FaceScene> {};

// Each face must equal referenceFace byte for byte. The output starts as 0xAB and the reference at
// 0, so every uncovered byte must be written as 0.
TEST_P(CubicFaceExact, EveryFaceMatchesThePixelByPixelProjection) {
  const FaceScene sc = GetParam();
  const rtest::Image pano = rtest::noiseImage(sc.panoW, sc.panoH, 11);
  int size = 0;
  getCubicFace_STCRyn(nullptr, sc.panoW, sc.panoH, sc.hfov, sc.vfov, sc.pitch, 0, nullptr, &size,
                      0, 0, 0);
  for (int face = 0; face < 6; ++face) {
    std::vector<unsigned char> out(static_cast<size_t>(size) * size * 3, 0xAB);
    getCubicFace_STCRyn(pano.data(), sc.panoW, sc.panoH, sc.hfov, sc.vfov, sc.pitch, face,
                        out.data(), &size, 0, 0, 0);
    const std::vector<unsigned char> ref =
        referenceFace(pano, sc.hfov, sc.vfov, sc.pitch, face, size);
    ASSERT_EQ(out, ref) << "face " << face;
  }
}

// Full spheres reach the last column and row (two-sample and copy reads);
// partial panoramas with a pitch leave parts of the faces black.
INSTANTIATE_TEST_SUITE_P(Panoramas, CubicFaceExact,
                         ::testing::Values(FaceScene{240, 120, 360, 180, 0},
                                           FaceScene{241, 121, 360, 180, 0},
                                           FaceScene{300, 90, 200, 60, 12.5},
                                           FaceScene{173, 60, 359, 125, -20}),
                         [](const auto& info) {
                           const auto& c = info.param;
                           return rtest::CaseName({{"panoWidth", c.panoW}, {"panoHeight", c.panoH}, {"hfov", c.hfov}, {"vfov", c.vfov}, {"pitch", c.pitch}});
                         });

// Faces -1 and 6 must leave every byte at 0xAB. The last two calls pass a null size, with and
// without an output, and need only return.
TEST(CubicFace, UnknownFaceLeavesTheOutputAndMissingSizeIsIgnored) {
  const rtest::Image pano = rtest::noiseImage(80, 40, 2);
  int size = 20;
  std::vector<unsigned char> out(static_cast<size_t>(size) * size * 3, 0xAB);
  for (int face : {-1, 6}) {
    getCubicFace_STCRyn(pano.data(), 80, 40, 360, 180, 0, face, out.data(), &size, 0, 0, 0);
  }
  for (unsigned char b : out) ASSERT_EQ(b, 0xAB);
  getCubicFace_STCRyn(pano.data(), 80, 40, 360, 180, 0, 0, nullptr, nullptr, 0, 0, 0);
  getCubicFace_STCRyn(pano.data(), 80, 40, 360, 180, 0, 0, out.data(), nullptr, 0, 0, 0);
}

// ---- Projecting a face into a panorama ----

TEST(CubicUnwrap, SizeQueryKeepsTheFacesResolution) {
  // A null picture and output ask for the panorama size: a 1000-pixel face at 90 degrees gives
  // 4000 x 2000, 360 / 90 times the face width. With a null w or h the call returns false, and the
  // other value stays 7.
  int w = -1;
  int h = -1;
  ASSERT_TRUE(unwrapCubic_STCRyn(nullptr, 1000, 1000, 90, 0, nullptr, &w, &h, nullptr, nullptr,
                                 nullptr, nullptr));
  EXPECT_EQ(w, 4000);
  EXPECT_EQ(h, 2000);
  w = h = 7;
  EXPECT_FALSE(unwrapCubic_STCRyn(nullptr, 1000, 1000, 90, 0, nullptr, &w, nullptr, nullptr,
                                  nullptr, nullptr, nullptr));
  EXPECT_FALSE(unwrapCubic_STCRyn(nullptr, 1000, 1000, 90, 0, nullptr, nullptr, &h, nullptr,
                                  nullptr, nullptr, nullptr));
  EXPECT_EQ(w, 7);
  EXPECT_EQ(h, 7);
}

// A picture's size and field, and the panorama size passed in to unwrapCubic.
struct UnwrapScene {
  int W, H;
  double fov;
  int panoW, panoH;
};

class CubicUnwrapExact : public ::testing::TestWithParam<UnwrapScene> {};

// w and h carry the panorama size in. A 61-pixel face at 100 degrees into 200 x 101 is not what
// the size query would give, and the result must still match referenceUnwrap at that size. Both
// buffers start as 0xAB, so uncovered pixels must be written as well.
TEST_P(CubicUnwrapExact, EveryFaceMatchesThePixelByPixelProjection) {
  const UnwrapScene sc = GetParam();
  const rtest::Image pic = rtest::noiseImage(sc.W, sc.H, 5);
  for (int face = 0; face < 6; ++face) {
    const size_t n = static_cast<size_t>(sc.panoW) * sc.panoH;
    std::vector<unsigned char> out(n * 3, 0xAB), mask(n, 0xAB);
    int w = sc.panoW;
    int h = sc.panoH;
    ASSERT_TRUE(unwrapCubic_STCRyn(pic.data(), sc.W, sc.H, sc.fov, face, out.data(), &w, &h,
                                   mask.data(), nullptr, nullptr, nullptr));
    std::vector<unsigned char> refOut, refMask;
    referenceUnwrap(pic, sc.fov, face, sc.panoW, sc.panoH, refOut, refMask);
    ASSERT_EQ(mask, refMask) << "face " << face;
    ASSERT_EQ(out, refOut) << "face " << face;
  }
}

// Square faces, a wide lens with its middle window, and a wide picture whose
// rows end before the window does.
INSTANTIATE_TEST_SUITE_P(Pictures, CubicUnwrapExact,
                         ::testing::Values(UnwrapScene{60, 60, 90, 240, 120},
                                           UnwrapScene{61, 61, 100, 200, 101},
                                           UnwrapScene{80, 50, 95, 180, 90}),
                         [](const auto& info) {
                           const auto& c = info.param;
                           return rtest::CaseName({{"width", c.W}, {"height", c.H}, {"fov", c.fov}});
                         });

TEST(CubicUnwrap, WideLensGivesOnlyTheMiddleOfThePicture) {
  // First byte = picture column: the extremes that reach the panorama show the
  // used window.
  rtest::Image pic(200, 200);
  // Every byte of the 200 x 200 picture equals its column, so the smallest and largest covered
  // values are the first and last columns read.
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 200; ++x) pic.at(x, y)[0] = pic.at(x, y)[1] = pic.at(x, y)[2] = x;
  }
  struct Case {
    double fov;
    int lo, hi;
  };
  // fov 100: S = 200 sin 45.5 / sin 50 = 186.2, so columns 7 to 192.
  for (const Case& c : {Case{90, 0, 199}, Case{100, 7, 192}}) {
    int w = 0;
    int h = 0;
    unwrapCubic_STCRyn(nullptr, 200, 200, c.fov, 0, nullptr, &w, &h, nullptr, nullptr, nullptr,
                       nullptr);
    std::vector<unsigned char> out(static_cast<size_t>(w) * h * 3), mask(static_cast<size_t>(w) * h);
    ASSERT_TRUE(unwrapCubic_STCRyn(pic.data(), 200, 200, c.fov, 0, out.data(), &w, &h, mask.data(),
                                   nullptr, nullptr, nullptr));
    int lo = 255;
    int hi = 0;
    for (size_t i = 0; i < mask.size(); ++i) {
      if (!mask[i]) continue;
      lo = std::min<int>(lo, out[i * 3]);
      hi = std::max<int>(hi, out[i * 3]);
    }
    EXPECT_EQ(lo, c.lo) << c.fov;
    EXPECT_EQ(hi, c.hi) << c.fov;
  }
}

// A picture of value 200 at 90 degrees: on the horizon row, only directions within 45 degrees of
// longitude 0 lie in front of the face.
TEST(CubicUnwrap, DirectionsBehindTheFaceStayUncovered) {
  const rtest::Image pic(100, 100, 3, 200);
  int w = 0;
  int h = 0;
  unwrapCubic_STCRyn(nullptr, 100, 100, 90, 0, nullptr, &w, &h, nullptr, nullptr, nullptr, nullptr);
  std::vector<unsigned char> out(static_cast<size_t>(w) * h * 3), mask(static_cast<size_t>(w) * h);
  ASSERT_TRUE(unwrapCubic_STCRyn(pic.data(), 100, 100, 90, 0, out.data(), &w, &h, mask.data(),
                                 nullptr, nullptr, nullptr));
  const size_t horizon = static_cast<size_t>(h / 2) * w;
  EXPECT_EQ(mask[horizon + w / 2], 255);  // straight ahead
  EXPECT_EQ(mask[horizon], 0);            // straight behind would mirror onto the centre
  EXPECT_EQ(mask[horizon + w - 1], 0);
  EXPECT_EQ(out[(horizon + w / 2) * 3], 200);
  // Only the quarter of longitudes around the axis is covered on the horizon.
  int covered = 0;
  for (int x = 0; x < w; ++x) covered += mask[horizon + x] != 0;
  // 90 of 360 degrees is a quarter of the row, within 3 pixels.
  EXPECT_NEAR(covered, w / 4, 3);
}

TEST(CubicUnwrap, ProgressPerRowAndCancelClearsAndRefuses) {
  const rtest::Image pic = rtest::noiseImage(40, 40, 8);
  int w = 80;
  int h = 5;
  std::vector<unsigned char> out(static_cast<size_t>(w) * h * 3, 0xAB);
  std::vector<unsigned char> mask(static_cast<size_t>(w) * h, 0xAB);
  Recorder rec;
  // A 5-row panorama reports once per row, 100 (row + 1) / 5, giving 20 up to 100.
  ASSERT_TRUE(unwrapCubic_STCRyn(pic.data(), 40, 40, 90, 1, out.data(), &w, &h, mask.data(),
                                 &Recorder::call, &rec, nullptr));
  EXPECT_EQ(rec.percents, (std::vector<int>{20, 40, 60, 80, 100}));

  Recorder stopped;
  const unsigned char cancel = 1;
  // With the cancel byte set before the call, it returns false, reports nothing and zeroes both
  // buffers.
  EXPECT_FALSE(unwrapCubic_STCRyn(pic.data(), 40, 40, 90, 1, out.data(), &w, &h, mask.data(),
                                  &Recorder::call, &stopped, &cancel));
  EXPECT_TRUE(stopped.percents.empty());
  for (unsigned char b : out) ASSERT_EQ(b, 0);
  for (unsigned char b : mask) ASSERT_EQ(b, 0);

  int ww = w;
  int hh = h;
  // Face 6 is refused.
  EXPECT_FALSE(unwrapCubic_STCRyn(pic.data(), 40, 40, 90, 6, out.data(), &ww, &hh, mask.data(),
                                  nullptr, nullptr, nullptr));
}

// ---- Both ways ----

TEST(CubeRoundTrip, FacesUnwrappedAgainGiveBackThePanorama) {
  // A smooth scene defined on the sphere, so it is seamless at +-180 degrees.
  const int panoW = 800;
  const int panoH = 400;
  rtest::Image pano(panoW, panoH);
  for (int y = 0; y < panoH; ++y) {
    // The colour is the unit direction of the pixel, on the grid referenceUnwrap uses. Columns 0
    // and panoW - 1, both at 180 degrees, therefore match, and each pole row is uniform.
    const double lat = rad(90 - y * 180.0 / (panoH - 1));
    for (int x = 0; x < panoW; ++x) {
      const double lon = rad(x * 360.0 / (panoW - 1) - 180);
      const double dx = std::cos(lat) * std::cos(lon);
      const double dy = std::cos(lat) * std::sin(lon);
      const double dz = std::sin(lat);
      unsigned char* p = pano.at(x, y);
      p[0] = static_cast<unsigned char>(127.5 + 120 * dx);
      p[1] = static_cast<unsigned char>(127.5 + 120 * dy);
      p[2] = static_cast<unsigned char>(127.5 + 120 * dz);
    }
  }
  int size = 0;
  // A 200-pixel face at 90 degrees unwraps to 800 x 400, the panorama's own size, so pixels
  // compare index by index.
  getCubicFace_STCRyn(nullptr, panoW, panoH, 360, 180, 0, 0, nullptr, &size, 0, 0, 0);
  ASSERT_EQ(size, 200);
  int w = 0;
  int h = 0;
  ASSERT_TRUE(unwrapCubic_STCRyn(nullptr, size, size, 90, 0, nullptr, &w, &h, nullptr, nullptr,
                                 nullptr, nullptr));
  ASSERT_EQ(w, panoW);
  ASSERT_EQ(h, panoH);

  std::vector<unsigned char> merged(static_cast<size_t>(w) * h * 3, 0);
  std::vector<unsigned char> covered(static_cast<size_t>(w) * h, 0);
  std::vector<unsigned char> face(static_cast<size_t>(size) * size * 3);
  std::vector<unsigned char> out(merged.size()), mask(covered.size());
  // Each face is cut and projected back, and a pixel keeps the colour of the first face that
  // covers it.
  for (int f = 0; f < 6; ++f) {
    getCubicFace_STCRyn(pano.data(), panoW, panoH, 360, 180, 0, f, face.data(), &size, 0, 0, 0);
    int ww = w;
    int hh = h;
    ASSERT_TRUE(unwrapCubic_STCRyn(face.data(), size, size, 90, f, out.data(), &ww, &hh,
                                   mask.data(), nullptr, nullptr, nullptr));
    for (size_t i = 0; i < mask.size(); ++i) {
      if (!mask[i] || covered[i]) continue;
      covered[i] = 255;
      for (int ch = 0; ch < 3; ++ch) merged[i * 3 + ch] = out[i * 3 + ch];
    }
  }
  long sum = 0;
  int worst = 0;
  size_t uncovered = 0;
  for (size_t i = 0; i < covered.size(); ++i) {
    if (!covered[i]) {
      ++uncovered;
      continue;
    }
    for (int ch = 0; ch < 3; ++ch) {
      const int d = std::abs(merged[i * 3 + ch] - pano.pixels[i * 3 + ch]);
      sum += d;
      worst = std::max(worst, d);
    }
  }
  // Seams between faces may miss a pixel here and there, never a region.
  EXPECT_LT(uncovered, covered.size() / 200);
  // The mean error over covered pixels stays below 1.5, and no channel differs by more than 8.
  EXPECT_LT(static_cast<double>(sum) / (3.0 * (covered.size() - uncovered)), 1.5);
  EXPECT_LE(worst, 8);
}

}  // namespace
