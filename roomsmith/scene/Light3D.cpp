/*
 * Turns a plan lamp's dark radius, light radius, intensity, position and kind into its 3D light.
 * Colours and constant attenuation keep their defaults.
 */
#include "scene/Light3D.h"

#include <algorithm>

namespace ryn::roomsmith {

ULight3D::ULight3D(const ULight2D& lamp) {
  // Example: a dark radius of 475 cm gives w = 1, hence linear 1e-5 and quadratic 5e-5. A radius
  // of 800 cm or more would give w of 0 or less.
  float w = (800.0f - lamp.GetDarkRadiusCm()) / 325.0f;
  // Also catches a NaN radius from a damaged document.
  if (!(w >= kMinAttenuationScale)) w = kMinAttenuationScale;
  linear_ = 0.00001f * w;
  quadratic_ = 0.00005f * w;
  intensity_ = lamp.GetIntensity();
  spread_ = lamp.GetLightRadiusCm() / 750.0f;
  position_ = {lamp.GetX(), lamp.GetY(), lamp.GetHeight() * kPlanUnitsPerCm, 1};
  shadowHeight_ = lamp.GetKind() == kFurnitureLamp ? position_[2] : kBulbShadowHeight;
}

}  // namespace ryn::roomsmith
