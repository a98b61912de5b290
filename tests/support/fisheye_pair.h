// Two back-to-back circular fisheye shots of one textured panorama, unwrapped
// the way the two-shot stitching run prepares them for matching: the lens is
// taken as 180 degrees, both shots with orientation zero, and the middle half
// of each panorama is kept in the four-byte form. A 190-degree lens makes the
// two crops share a narrow strip at either end. Needs the projection library.
#pragma once

#include "stitcherRyn.h"
#include "support/textured_scene.h"

#include <cstring>
#include <vector>

namespace rtest {

struct FisheyeCrops {
  Image first, second;  // 4 bytes per pixel, coverage byte first
  int width = 0, height = 0;
};

// cropWidth: width and height of each crop; frame: side of the square
// fisheye frames. seed picks the scene.
inline FisheyeCrops unwrappedFisheyePair(int cropWidth, int frame, unsigned seed) {
  const Image scene = texturedScene(3 * cropWidth, 3 * cropWidth / 2, seed);
  const double radius = frame / 2.0 - 4;
  const double centre = frame / 2.0;
  FisheyeCrops crops;
  crops.width = cropWidth;
  crops.height = cropWidth;
  int panoW = 2 * cropWidth, panoH = cropWidth;
  std::vector<unsigned char> work(static_cast<size_t>(panoW) * panoH * 4);
  for (int shot = 0; shot < 2; ++shot) {
    const Image photo = fisheyeShot(scene, frame, frame, radius, 190.0, shot == 0 ? 0.0 : 180.0);
    unwrapFE_STCRyn(photo.data(), centre, centre, radius, frame, frame, 180.0, 0, 0, 0, work.data(),
                    &panoW, &panoH, nullptr, 1, nullptr, nullptr, nullptr);
    Image crop(cropWidth, cropWidth, 4);
    const int left = (panoW - cropWidth) / 2;
    for (int y = 0; y < cropWidth; ++y) {
      std::memcpy(crop.at(0, y), &work[(static_cast<size_t>(y) * panoW + left) * 4],
                  static_cast<size_t>(cropWidth) * 4);
    }
    (shot == 0 ? crops.first : crops.second) = std::move(crop);
  }
  return crops;
}

}  // namespace rtest
