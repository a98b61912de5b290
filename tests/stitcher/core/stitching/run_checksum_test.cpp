// Whole runs through the real libraries deliver the same bytes, however the
// stages are made faster: a hand-held row of ordinary pictures (lens
// detection, matching, search, fine tuning, blend) and two fisheye shots,
// each from its files to the delivered panorama, against checksums recorded
// once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "core/project/FEStitchingProject.h"
#include "core/project/ORStitchingProject.h"
#include "core/stitching/StitchingThread.h"
#include "core/stitching/StitchingThreadFactory.h"
#include "support/project_fixture.h"
#include "support/synthetic_shots.h"
#include "thread_runner.h"

using namespace ryn::stitcher;

namespace {

using rtest::Image;

// Hashes the delivered bytes with 64-bit FNV-1a: each byte is XORed in and the sum multiplied by
// the prime, wrapping modulo 2^64. An empty result leaves the offset basis, so any change to a
// single byte or to the size moves the sum.
std::uint64_t Checksum(const rtest::RunOutcome& run) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char b : run.result) h = (h ^ b) * 1099511628211ull;
  return h;
}

class RunChecksum : public rtest::ProjectTest {
 protected:
  // pano_ is bound when the fixture is built, before SetUp runs. A zero width means the image did
  // not load, so the test stops and names the data file.
  void SetUp() override { ASSERT_GT(pano_.width, 0) << "tests/data/moon_panorama.jpg"; }
  const Image& pano_ = rtest::MoonPanorama();
};

TEST_F(RunChecksum, HandHeldRowDeliversItsRecordedBytes) {
  const double pitch[6] = {0.3, -0.4, 0.1, 0.45, -0.2, 0.0};
  const double roll[6] = {-0.2, 0.25, 0.35, -0.3, 0.1, -0.25};
  const double gain[6] = {1.0, 1.15, 0.84, 1.07, 1.19, 0.93};
  StandardORStitchingProject project;
  for (int i = 0; i < 6; ++i) {
    // Yaws 60 degrees apart with a 70 degree field give each pair of neighbours a 10 degree
    // overlap, and the six shots close the full turn.
    Image shot = rtest::RectilinearShot(pano_, 360, 270, 70, 60.0 * i, pitch[i], roll[i]);
    // Scales every channel by the shot's gain, rounds half up and clips. For example, 240 * 1.15 =
    // 276 becomes 255.
    for (auto& v : shot.pixels) v = static_cast<unsigned char>(std::min(255.0, std::floor(v * gain[i] + 0.5)));
    const std::string path = Picture("row" + std::to_string(i), shot);
    ASSERT_EQ(project.SetImage(path, path, i), 0);
  }
  project.SetFullPanorama(true);
  const rtest::RunOutcome run = rtest::RunThread(CreateStitchingThread(&project, StitchStepCreate));
  ASSERT_TRUE(run.hadResult) << run.errorText;
  // On a mismatch the size and the new sum are printed in hex, ready to be recorded.
  EXPECT_EQ(Checksum(run), 0x310aa79e17016362ull) << run.width << "x" << run.height << " 0x" << std::hex << Checksum(run);
}

TEST_F(RunChecksum, TwoFisheyeShotsDeliverTheirRecordedBytes) {
  const int w = 600, h = 400;
  // The image circle's radius is 200 - 6 = 194 pixels, so the circle sits 6 pixels inside the 400
  // pixel height.
  const double r = h / 2.0 - 6;
  TwoFEStitchingProject project;
  for (int i = 0; i < 2; ++i) {
    const std::string path = Picture("fisheye" + std::to_string(i),
                                     rtest::FisheyeShot(pano_, w, h, w / 2.0, h / 2.0, r, 190, 180.0 * i, i, -2.0 * i));
    ASSERT_EQ(project.SetImage(path, path, i), 0);
  }
  const rtest::RunOutcome run = rtest::RunThread(CreateStitchingThread(&project, StitchStepCreate));
  ASSERT_TRUE(run.hadResult) << run.errorText;
  EXPECT_EQ(Checksum(run), 0x570d34cd2b403bb4ull) << run.width << "x" << run.height << " 0x" << std::hex << Checksum(run);
}

}  // namespace
