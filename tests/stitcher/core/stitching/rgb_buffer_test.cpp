// A result cut in place keeps its pixels and gives back what it no longer
// needs, whichever allocation it came from.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/stitching/RgbBuffer.h"

using ryn::stitcher::RgbBuffer;

namespace {

// Packs the window [x0, x0 + w) x [y0, y0 + h) of a picture `width` pixels
// wide at its start, the way a stitching run cuts its result.
void CutInPlace(RgbBuffer& buffer, int x0, int y0, int w, int h) {
  const int width = buffer.Width();
  unsigned char* p = buffer.Data();
  for (int y = 0; y < h; ++y)
    std::memmove(p + static_cast<std::size_t>(y) * w * 3, p + (static_cast<std::size_t>(y + y0) * width + x0) * 3,
                 static_cast<std::size_t>(w) * 3);
  buffer.ShrinkTo(w, h);
}

void Number(RgbBuffer& buffer) {
  for (std::size_t i = 0; i < buffer.Bytes(); ++i) buffer.Data()[i] = static_cast<unsigned char>(i * 7 + i / 251);
}

struct Made {
  const char* name;
  RgbBuffer (*make)(int, int);
};

class RgbBufferCut : public ::testing::TestWithParam<Made> {};

TEST_P(RgbBufferCut, KeepsTheWindowAndMovesWithIt) {
  const int W = 97, H = 61, x0 = 13, y0 = 8, w = 40, h = 29;
  RgbBuffer buffer = GetParam().make(W, H);
  Number(buffer);
  RgbBuffer original = GetParam().make(W, H);
  std::memcpy(original.Data(), buffer.Data(), buffer.Bytes());

  CutInPlace(buffer, x0, y0, w, h);
  ASSERT_TRUE(buffer);
  EXPECT_EQ(buffer.Width(), w);
  EXPECT_EQ(buffer.Height(), h);
  EXPECT_EQ(buffer.Bytes(), static_cast<std::size_t>(w) * h * 3);

  // Handed on as a stitching result is, then let go where it ends up: a
  // wrong release of either kind of allocation is a fault the sanitizer
  // build reports.
  const RgbBuffer taken = std::move(buffer);
  EXPECT_FALSE(buffer);
  EXPECT_EQ(buffer.Bytes(), 0u);
  for (int y = 0; y < h; ++y)
    ASSERT_EQ(std::memcmp(taken.Data() + static_cast<std::size_t>(y) * w * 3,
                          original.Data() + (static_cast<std::size_t>(y + y0) * W + x0) * 3, static_cast<std::size_t>(w) * 3),
              0)
        << "row " << y;
}

INSTANTIATE_TEST_SUITE_P(
    Allocations, RgbBufferCut,
    ::testing::Values(Made{"Cleared", [](int w, int h) { return RgbBuffer(w, h); }},
                      Made{"TakenOverFromNew",
                           [](int w, int h) {
                             return RgbBuffer(std::unique_ptr<unsigned char[]>(new unsigned char[std::size_t(w) * h * 3]), w, h);
                           }}),
    [](const ::testing::TestParamInfo<Made>& info) { return std::string(info.param.name); });

TEST(RgbBuffer, StartsCleared) {
  const RgbBuffer buffer(300, 200);
  ASSERT_TRUE(buffer);
  for (std::size_t i = 0; i < buffer.Bytes(); ++i) ASSERT_EQ(buffer.Data()[i], 0) << i;
}

TEST(RgbBuffer, RefusesToGrowByShrinking) {
  RgbBuffer buffer(10, 10);
  EXPECT_THROW(buffer.ShrinkTo(11, 10), std::length_error);
  EXPECT_THROW(buffer.ShrinkTo(-1, 10), std::length_error);
  RgbBuffer empty;
  EXPECT_THROW(empty.ShrinkTo(1, 1), std::length_error);
  // A refused cut leaves the picture as it was.
  EXPECT_EQ(buffer.Width(), 10);
  EXPECT_EQ(buffer.Height(), 10);
}

}  // namespace
