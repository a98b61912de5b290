/*
 * Builds ULight3D values from ULight2D lamps and checks what they hand to OpenGL: attenuation
 * derived from the dark radius, shadow height chosen by lamp kind, and position, colours, spread
 * and intensity. A fixture empties the texture call list before each test and clears the lamp list
 * after it, so every test starts from the same state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "scene/Light3D.h"

namespace ryn::roomsmith {
namespace {

class Lights3D : public ::testing::Test {
 protected:
  void SetUp() override { SetTextureGlCalls({}); }
  void TearDown() override { ClearLampList(); }
};

TEST_F(Lights3D, DarkRadiusSetsTheAttenuationAndLargeRadiiStayPositive) {
  struct Case {
    float darkCm;
    float w;
  };
  // The table fits w = (800 − darkCm) / 325: 475 gives 1, 150 gives 2 and 799 gives 1/325. From
  // 800 up, and for NaN, kMinAttenuationScale takes its place.
  const Case cases[] = {
      {475, 1},
      {150, 2},
      {799, 1.0f / 325},
      {800, kMinAttenuationScale},   // would be 0
      {1200, kMinAttenuationScale},  // would be negative: OpenGL refuses it
      {std::numeric_limits<float>::quiet_NaN(), kMinAttenuationScale},
  };
  for (const Case& c : cases) {
    ULight2D lamp;
    lamp.SetDarkRadiusCm(c.darkCm);
    const ULight3D light(lamp);
    EXPECT_FLOAT_EQ(light.GetConstantAttenuation(), 0.00001f) << c.darkCm;
    EXPECT_NEAR(light.GetLinearAttenuation(), 0.00001 * c.w, 1e-9) << c.darkCm;
    EXPECT_NEAR(light.GetQuadraticAttenuation(), 0.00005 * c.w, 1e-9) << c.darkCm;
    EXPECT_GT(light.GetLinearAttenuation(), 0) << c.darkCm;
  }
}

TEST_F(Lights3D, FurnitureLampsShadeFromTheirHeightAndBulbsFrom900Cm) {
  ULight2D furniture, bulb;
  furniture.SetKind(kFurnitureLamp);
  bulb.SetKind(kGroupBulb);
  for (ULight2D* l : {&furniture, &bulb}) {
    l->SetPosition(120, 80, 250);
    l->SetColor(1, 0, 0);
    l->SetIntensity(0.6f);
    l->SetLightRadiusCm(375);
  }
  const ULight3D a(furniture), b(bulb);
  EXPECT_FLOAT_EQ(a.GetShadowHeight(), 250 * 0.523222978080121f);
  // 470.9006802721089 is 900 times the factor applied to the furniture lamp's height of 250.
  EXPECT_FLOAT_EQ(b.GetShadowHeight(), 470.9006802721089f);
  for (const ULight3D* l : {&a, &b}) {
    EXPECT_EQ(l->GetPosition(), (std::array<float, 4>{120, 80, 250 * 0.523222978080121f, 1}))
        << "a positional light at the lamp, whatever its shadows";
    EXPECT_EQ(l->GetDiffuse(), (std::array<float, 4>{0.7f, 0.7f, 0.7f, 1})) << "a red lamp lights in grey";
    EXPECT_EQ(l->GetAmbient(), (std::array<float, 4>{0, 0, 0, 1}));
    EXPECT_EQ(l->GetSpecular(), (std::array<float, 4>{0, 0, 0, 1}));
    EXPECT_NEAR(l->GetSpread(), 0.5f, 1e-5);
    EXPECT_FLOAT_EQ(l->GetIntensity(), 0.6f);
  }
}

}  // namespace
}  // namespace ryn::roomsmith
