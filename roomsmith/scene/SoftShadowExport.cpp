/*
 * Lists every shadow pass of an export frame, room by room: n = s³ samples for each of the room's
 * lamps, then n for the sun.
 */
#include "scene/SoftShadowExport.h"

#include <algorithm>

namespace ryn::roomsmith {

std::vector<ExportShadowSample> ExportShadowSamples(const uScene3D& scene, const std::array<float, 4>& sun,
                                                    int samplesPerAxis, float outdoorLight) {
  const int s = std::max(1, samplesPerAxis);
  const int n = s * s * s;
  // With s = 2, n = 8 and base = 0.0625, so a lamp's eight passes sum to 0.5 × intensity ÷ the
  // room's lamp count.
  const float base = 0.5f / static_cast<float>(n);
  std::vector<ExportShadowSample> out;
  for (int k = 0; k < scene.GetRoomCount(); ++k) {
    const auto& lamps = scene.GetContents(k).lights;
    // A room without lamps never divides by this zero share.
    const float share = static_cast<float>(lamps.size());
    for (const auto& lamp : lamps) {
      const auto& p = lamp->GetPosition();
      for (int i = 0; i < n; ++i)
        out.push_back({k, LightSample(p[0], p[1], lamp->GetShadowHeight(), i, s, 1),
                       lamp->GetIntensity() * base / share});
    }
    for (int i = 0; i < n; ++i)
      out.push_back({k, LightSample(sun[0], sun[1], sun[2] * 2, i, s, 5), base * 0.85f * outdoorLight});
  }
  return out;
}

}  // namespace ryn::roomsmith
