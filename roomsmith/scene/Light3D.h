// A lamp of the plan as one fixed-function OpenGL light of the 3D view,
// with the two values the soft shadows need and a spread that brightens the
// room's ambient light. The fall-off comes from the attenuation alone.
#pragma once

#include <array>

#include "decoration/Light2D.h"

namespace ryn::roomsmith {

// The shadow samples of lamp-group bulbs start at 900 cm.
inline constexpr float kBulbShadowHeight = 470.9006802721089f;
// The attenuation scale never drops below its value at a dark radius of
// 799 cm: from 800 cm on it would reach zero or turn negative, which OpenGL
// refuses, silently keeping the previous lamp's value.
inline constexpr float kMinAttenuationScale = 1.0f / 325.0f;

class ULight3D {
 public:
  explicit ULight3D(const ULight2D& lamp);

  const std::array<float, 4>& GetAmbient() const { return ambient_; }
  const std::array<float, 4>& GetDiffuse() const { return diffuse_; }
  const std::array<float, 4>& GetSpecular() const { return specular_; }
  const std::array<float, 4>& GetPosition() const { return position_; }
  float GetConstantAttenuation() const { return constant_; }
  float GetLinearAttenuation() const { return linear_; }
  float GetQuadraticAttenuation() const { return quadratic_; }
  float GetSpread() const { return spread_; }
  float GetIntensity() const { return intensity_; }
  float GetShadowHeight() const { return shadowHeight_; }

 private:
  std::array<float, 4> ambient_{0, 0, 0, 1};
  std::array<float, 4> diffuse_{0.7f, 0.7f, 0.7f, 1};
  std::array<float, 4> specular_{0, 0, 0, 1};
  std::array<float, 4> position_{0, 0, 0, 1};
  float constant_ = 0.00001f, linear_ = 0, quadratic_ = 0;
  float spread_ = 0, intensity_ = 1, shadowHeight_ = kBulbShadowHeight;
};

// Light number index (0..7) set from the lamp in the current context.
void ApplyLight3D(const ULight3D& light, int index);

}  // namespace ryn::roomsmith
