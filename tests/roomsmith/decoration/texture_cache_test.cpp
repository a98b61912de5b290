#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "decoration/TextureCache.h"
#include "jpeg_fixture.h"
#include "support/jpeg_streams.h"
#include "support/heap_meter.h"
#include "support/temp_folder.h"
#include "vcl/Graphics.h"

namespace ryn::roomsmith {
namespace {

// One call of the cache's notice callback: the two names it was given and the problem.
struct Notice {
  std::string colour, alpha;
  TextureProblem problem;
};

// Records the GL calls of the cache in place of a context.
struct GlRecorder {
  // Names count up from 1; alive maps each name to whether it still stands; uploadsLinear keeps
  // each upload's linear flag in order.
  static inline unsigned next = 1;
  static inline std::map<unsigned, bool> alive;
  static inline std::vector<bool> uploadsLinear;
  static unsigned Create() {
    alive[next] = true;
    return next++;
  }
  // count comes first so asking about an unknown name adds no entry to the map.
  static bool IsTexture(unsigned n) { return alive.count(n) && alive[n]; }
  static void Upload(unsigned, int, int, int, int, const std::uint8_t*, bool linear) { uploadsLinear.push_back(linear); }
  static void Destroy(unsigned n) { alive[n] = false; }
};

class TextureCacheTest : public ::testing::Test {
 protected:
  // Each test starts with an empty recorder and the cache's GL calls pointing at it, the previous
  // calls saved for TearDown. wood.jpg is 8 by 4 with red 200 + x, green 100 + y and blue 40,
  // numbers the tests below read back.
  void SetUp() override {
    GlRecorder::alive.clear();
    GlRecorder::uploadsLinear.clear();
    previous_ = SetTextureGlCalls({&GlRecorder::Create, &GlRecorder::IsTexture, &GlRecorder::Upload,
                                   &GlRecorder::Destroy});
    cache_.SetNotice([this](const std::string& c, const std::string& a, TextureProblem p) {
      notices_.push_back({c, a, p});
    });
    ASSERT_TRUE(rtest::WriteJpeg(dir_ / "wood.jpg", 8, 4, [](int x, int y) {
      return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(200 + x), static_cast<std::uint8_t>(100 + y), 40};
    }));
  }
  // Clear runs while the recorder is still installed, before the previous calls come back.
  void TearDown() override {
    cache_.Clear();
    SetTextureGlCalls(previous_);
  }

  rtest::TempFolder dir_;
  uTexLib cache_;
  std::vector<Notice> notices_;
  TextureGlCalls previous_;
};

TEST_F(TextureCacheTest, TintsAboveOneAreClampedSoBothUsersShareOneRow) {
  uTexLibRow* plain = cache_.Acquire(dir_ / "wood.jpg", std::nullopt, TexTint{1, 1, 1});
  // Blue 1.5 is clamped to 1, so this is the same key as the plain tint and takes a second
  // reference.
  uTexLibRow* bright = cache_.Acquire(dir_ / "wood.jpg", std::nullopt, TexTint{1, 1, 1.5f});
  EXPECT_EQ(plain, bright);
  EXPECT_EQ(cache_.GetCount(), 1);
  EXPECT_EQ(plain->GetReferences(), 2);
  // Find clamps the same way: tint 2 finds row index 0.
  EXPECT_EQ(cache_.Find(dir_ / "wood.jpg", TexTint{2, 1, 1}), 0);
  // Another tint is another row, tinted by truncation.
  uTexLibRow* half = cache_.Acquire(dir_ / "wood.jpg", std::nullopt, TexTint{0.5f, 1, 1});
  EXPECT_NE(half, plain);
  // Red is halved by truncation; a red of 201, for instance, gives 100.
  EXPECT_EQ(half->GetTexture().GetPixels()[0], plain->GetTexture().GetPixels()[0] / 2);
  EXPECT_EQ(half->GetTexture().GetPixels()[1], plain->GetTexture().GetPixels()[1]);
  EXPECT_TRUE(notices_.empty());
}

TEST_F(TextureCacheTest, ColourThenAlphaReturnsTheFirstRowWithoutReadingTheAlpha) {
  uTexLibRow* rgb = cache_.Acquire(dir_ / "wood.jpg");
  // A colour path that already has a row returns that RGB row even when an alpha path is added.
  uTexLibRow* again = cache_.Acquire(dir_ / "wood.jpg", dir_ / "no-such-alpha.jpg");
  EXPECT_EQ(rgb, again);
  EXPECT_EQ(again->GetGlFormat(), kGlRgb);
  EXPECT_EQ(again->GetTexture().GetBytesPerPixel(), 3);
  EXPECT_TRUE(notices_.empty()) << "the alpha picture must not even be looked for";
}

TEST_F(TextureCacheTest, AlphaPictureGivesItsRedChannelAsAlpha) {
  // The mask's red is 0 on the four left columns and 255 on the right; green and blue are not used
  // as alpha.
  ASSERT_TRUE(rtest::WriteJpeg(dir_ / "mask.jpg", 8, 4, [](int x, int) {
    return std::array<std::uint8_t, 3>{static_cast<std::uint8_t>(x < 4 ? 0 : 255), 128, 128};
  }));
  uTexLibRow* row = cache_.Acquire(dir_ / "wood.jpg", dir_ / "mask.jpg");
  ASSERT_FALSE(row->IsStandIn());
  EXPECT_EQ(row->GetGlFormat(), kGlRgba);
  EXPECT_EQ(row->GetGlInternalFormat(), kGlRgba8);
  const uTexture& t = row->GetTexture();
  ASSERT_EQ(t.GetWidth(), 8);
  ASSERT_EQ(t.GetHeight(), 4);
  const auto& px = t.GetPixels();
  ASSERT_EQ(px.size(), 8u * 4 * 4);
  // JPEG is lossy, so values are checked within a few levels.
  EXPECT_NEAR(px[0], 200, 3);   // colour kept in R, G, B order
  EXPECT_NEAR(px[1], 100, 3);
  // px[3] is the alpha of pixel (0,0) and px[7 * 4 + 3] that of pixel (7,0), one from each half.
  EXPECT_NEAR(px[3], 0, 8);     // left half transparent
  EXPECT_NEAR(px[7 * 4 + 3], 255, 8);
}

TEST_F(TextureCacheTest, MissingPictureIsOneNoticeAndAWhiteStandIn) {
  uTexLibRow* row = cache_.Acquire(dir_ / "gone.jpg");
  ASSERT_NE(row, nullptr);
  ASSERT_EQ(notices_.size(), 1u);
  // The notice gives the file name, not the whole path.
  EXPECT_EQ(notices_[0].colour, "gone.jpg");
  EXPECT_EQ(notices_[0].alpha, "");
  EXPECT_EQ(notices_[0].problem, TextureProblem::Missing);
  const uTexture& t = row->GetTexture();
  EXPECT_EQ(t.GetWidth(), 64);
  EXPECT_EQ(t.GetHeight(), 64);
  EXPECT_EQ(t.GetBytesPerPixel(), 3);
  EXPECT_THAT(t.GetPixels(), ::testing::Each(255));
  // The stand-in is shared like any row: no second notice for the same key.
  EXPECT_EQ(cache_.Acquire(dir_ / "gone.jpg"), row);
  EXPECT_EQ(notices_.size(), 1u);
}

// A picture the user may not read is told apart from a missing one, so the
// notice can say what is wrong.
TEST_F(TextureCacheTest, APictureThatMayNotBeReadIsNotCalledMissing) {
  // Root is not held back by file modes, so the check could not fail.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  // Mode 0 leaves the file present but unreadable.
  ASSERT_EQ(::chmod((dir_ / "wood.jpg").c_str(), 0), 0);
  uTexLibRow* row = cache_.Acquire(dir_ / "wood.jpg");
  ASSERT_NE(row, nullptr);
  EXPECT_TRUE(row->IsStandIn());
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_EQ(notices_[0].colour, "wood.jpg");
  EXPECT_EQ(notices_[0].problem, TextureProblem::NoPermission);
}

TEST_F(TextureCacheTest, MissingAlphaNamesBothFilesAndStandsInOpaque) {
  uTexLibRow* row = cache_.Acquire(dir_ / "wood.jpg", dir_ / "gone-alpha.jpg");
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_EQ(notices_[0].colour, "wood.jpg");
  EXPECT_EQ(notices_[0].alpha, "gone-alpha.jpg");
  EXPECT_EQ(row->GetTexture().GetBytesPerPixel(), 4);
  EXPECT_THAT(row->GetTexture().GetPixels(), ::testing::Each(255));
  // A picture that is its own alpha names only itself.
  cache_.Acquire(dir_ / "gone.jpg", dir_ / "gone.jpg");
  ASSERT_EQ(notices_.size(), 2u);
  EXPECT_EQ(notices_[1].colour, "gone.jpg");
  EXPECT_EQ(notices_[1].alpha, "");
}

TEST_F(TextureCacheTest, AlphaOfAnotherSizeIsRefused) {
  // A 4 by 2 mask against the 8 by 4 colour picture.
  ASSERT_TRUE(rtest::WriteFlatJpeg(dir_ / "small-mask.jpg", 4, 2, 255, 255, 255));
  uTexLibRow* row = cache_.Acquire(dir_ / "wood.jpg", dir_ / "small-mask.jpg");
  ASSERT_EQ(notices_.size(), 1u);
  EXPECT_EQ(notices_[0].problem, TextureProblem::SizeMismatch);
  EXPECT_TRUE(row->IsStandIn());
  EXPECT_EQ(row->GetTexture().GetWidth(), 64);
}

TEST_F(TextureCacheTest, EmptyPathMeansNoTexture) {
  // An empty path gives no row, makes no entry and raises no notice.
  EXPECT_EQ(cache_.Acquire(""), nullptr);
  EXPECT_EQ(cache_.GetCount(), 0);
  EXPECT_TRUE(notices_.empty());
}

// A kilobyte whose header claims 33 million pixels is refused as cut off
// before the picture is allocated: the texture costs the heap next to nothing.
TEST_F(TextureCacheTest, ForgedPictureCostsLittleAsATexture) {
  // The same forged picture in both its baseline and progressive forms.
  for (const bool progressive : {false, true}) {
    const std::string path = dir_ / (progressive ? "forged-progressive.jpg" : "forged.jpg");
    const rtest::JpegBytes forged = rtest::ForgedArithmeticGreyJpeg(progressive);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(forged.data(), 1, forged.size(), f);
    std::fclose(f);
    notices_.clear();
    const rtest::HeapPeak heap;
    uTexLibRow* row = cache_.Acquire(path);
    // The peak heap while acquiring must stay under 64 MiB.
    EXPECT_LT(heap.Bytes(), std::int64_t{64} << 20) << path << ": peak " << heap.Bytes() / 1048576 << " MB";
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->IsStandIn());
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0].problem, TextureProblem::CutOff);
  }
}

TEST_F(TextureCacheTest, UnreadableFilesAreNoticesAndTheCacheGoesOn) {
  const std::string bad = std::string(ROOMSMITH_BAD_DATA_DIR) + "/data/Floors/Textures/Broken/";
  // A named pipe and a folder, both with a .jpg name, that are not regular files.
  ASSERT_EQ(::mkfifo((dir_ / "pipe.jpg").c_str(), 0600), 0);
  std::filesystem::create_directory(dir_ / "folder.jpg");
  // Each notice names the reason the picture cannot be had.
  const struct {
    std::string path;
    TextureProblem problem;
    const char* reason;
  } cases[] = {
      {bad + "Cmyk.jpg", TextureProblem::Unsupported, "an unsupported kind of picture"},
      {bad + "Corrupt.jpg", TextureProblem::NotPicture, "not a valid picture"},
      {bad + "Not a jpeg.jpg", TextureProblem::NotPicture, "not a valid picture"},
      {bad + "Truncated.jpg", TextureProblem::CutOff, "the file is cut off"},
      {dir_ / "pipe.jpg", TextureProblem::NotRegular, "not a regular file"},
      {dir_ / "folder.jpg", TextureProblem::NotRegular, "not a regular file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    notices_.clear();
    uTexLibRow* row = cache_.Acquire(c.path);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->IsStandIn());
    ASSERT_EQ(notices_.size(), 1u);
    EXPECT_EQ(notices_[0].problem, c.problem);
    // TextureProblemText turns the problem into the reason a notice shows.
    EXPECT_STREQ(TextureProblemText(notices_[0].problem), c.reason);
  }
  // Sound files beside them still read; a grey picture gives equal channels.
  notices_.clear();
  uTexLibRow* good = cache_.Acquire(bad + "Good.jpg");
  uTexLibRow* grey = cache_.Acquire(bad + "Grey.jpg");
  EXPECT_TRUE(notices_.empty());
  EXPECT_FALSE(good->IsStandIn());
  ASSERT_FALSE(grey->IsStandIn());
  const auto& g = grey->GetTexture().GetPixels();
  // A grey picture is spread into equal red, green and blue.
  EXPECT_EQ(g[0], g[1]);
  EXPECT_EQ(g[1], g[2]);
}

TEST_F(TextureCacheTest, ReleasingAsOftenAsAcquiredDestroysTheRowAndItsGlTexture) {
  uTexLibRow* row = cache_.Acquire(dir_ / "wood.jpg");
  cache_.Acquire(dir_ / "wood.jpg");
  // Two acquires hold two references on one row with a live GL name.
  const unsigned name = row->GetGlTexture();
  ASSERT_TRUE(GlRecorder::IsTexture(name));
  cache_.Release(dir_ / "wood.jpg");
  EXPECT_EQ(cache_.GetCount(), 1);
  cache_.Release(dir_ / "wood.jpg");
  EXPECT_EQ(cache_.GetCount(), 0);
  EXPECT_FALSE(GlRecorder::IsTexture(name));
  // A release with no row left is ignored, and the key stays unfound.
  cache_.Release(dir_ / "wood.jpg");  // nothing left: nothing happens
  EXPECT_EQ(cache_.Find(dir_ / "wood.jpg"), -1);
}

TEST_F(TextureCacheTest, TwoCachesHoldTwoRowsAndUploadAllRenewsLostTextures) {
  uTexLib other;
  uTexLibRow* a = cache_.Acquire(dir_ / "wood.jpg");
  uTexLibRow* b = other.Acquire(dir_ / "wood.jpg");
  EXPECT_NE(a->GetGlTexture(), b->GetGlTexture());
  // Separate caches share nothing: each makes its own row and GL name, both uploaded with linear
  // set.
  EXPECT_EQ(GlRecorder::uploadsLinear, (std::vector<bool>{true, true}));
  // A new context knows none of the old names.
  GlRecorder::alive.clear();
  const unsigned old = a->GetGlTexture();
  cache_.UploadAll();
  EXPECT_NE(a->GetGlTexture(), old);
  EXPECT_TRUE(GlRecorder::IsTexture(a->GetGlTexture()));
  EXPECT_EQ(GlRecorder::uploadsLinear.back(), false);
}

TEST_F(TextureCacheTest, ColourRowsAreNeverSharedOrFound) {
  // AddColor makes a new row each time, one pixel of 255, 127 and 0, with 0.5 × 255 = 127.5 cut to
  // 127.
  uTexLibRow* red = cache_.AddColor({1, 0.5f, 0});
  uTexLibRow* red2 = cache_.AddColor({1, 0.5f, 0});
  EXPECT_NE(red, red2);
  // Colour rows have no path, so Find with an empty path matches none of them.
  EXPECT_EQ(cache_.Find(""), -1);
  EXPECT_EQ(red->GetTexture().GetPixels(), (std::vector<std::uint8_t>{255, 127, 0}));
  // Releasing by pointer removes that one row and leaves its twin.
  cache_.Release(red);
  EXPECT_EQ(cache_.GetCount(), 1);
}

// FromBgr turns each blue, green, red triple into red, green, blue; with an alpha picture it takes
// the first byte of each of its pixels, 9 and 7 here.
TEST(Texture, FromBgrReordersAndTakesAlphaFromTheFirstByte) {
  const std::uint8_t bgr[] = {1, 2, 3, 4, 5, 6};
  const std::uint8_t alpha[] = {9, 0, 0, 7, 0, 0};
  auto rgb = uTexture::FromBgr(2, 1, bgr);
  ASSERT_TRUE(rgb);
  EXPECT_EQ(rgb->GetPixels(), (std::vector<std::uint8_t>{3, 2, 1, 6, 5, 4}));
  auto rgba = uTexture::FromBgr(2, 1, bgr, alpha);
  ASSERT_TRUE(rgba);
  EXPECT_EQ(rgba->GetPixels(), (std::vector<std::uint8_t>{3, 2, 1, 9, 6, 5, 4, 7}));
}

}  // namespace
}  // namespace ryn::roomsmith

namespace ryn::roomsmith {
namespace {

TEST_F(TextureCacheTest, ThumbnailsAreBlueGreenRedBitmapsOfColourRowsOnly) {
  cache_.Acquire(dir_ / "wood.jpg");
  std::unique_ptr<TBitmap> thumb = cache_.MakeThumbnail(0, 8, 4);
  ASSERT_NE(thumb, nullptr);
  EXPECT_EQ(thumb->Width(), 8);
  EXPECT_EQ(thumb->Height(), 4);
  const uTexture& t = cache_.GetRow(0)->GetTexture();
  const std::uint8_t* line = thumb->ScanLine(1);
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(line[x * 3], t.GetPixels()[(8 + x) * 3 + 2]);
    EXPECT_EQ(line[x * 3 + 2], t.GetPixels()[(8 + x) * 3]);
  }
  EXPECT_NE(cache_.MakeThumbnail(0, 3, 3), nullptr);
  // A zero size gives no thumbnail.
  EXPECT_EQ(cache_.MakeThumbnail(0, 0, 3), nullptr);
  // Index 5 is past the only row, so there is nothing to draw.
  EXPECT_EQ(cache_.MakeThumbnail(5, 8, 8), nullptr);
  // An alpha row with a new tint becomes row 1, which has no thumbnail.
  cache_.Acquire(dir_ / "wood.jpg", dir_ / "wood.jpg", TexTint{0.5f, 1, 1});
  EXPECT_EQ(cache_.MakeThumbnail(1, 8, 8), nullptr) << "pictures with alpha have no thumbnail";
}

}  // namespace
}  // namespace ryn::roomsmith
