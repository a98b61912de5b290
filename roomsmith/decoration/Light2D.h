// Lamps of the plan: position and height, colour, a glossy light map and an
// illumination (dark) map with their radii and strengths, an on switch.
// Lamps of placed furniture (kind 1) and bulbs of lamp groups (kind 2) stand
// in one module-level list; templates of library entries (kind 0) do not.
//
// Every lamp keeps the lamp texture cache its maps come from alive, so a
// template outliving the last listed lamp still holds valid rows.
#pragma once

#include <memory>
#include <string>

#include "decoration/TextureCache.h"

namespace ryn::roomsmith {

inline constexpr float kPlanUnitsPerCm = 0.523222978080121f;
inline constexpr float kCmPerPlanUnit = 1.9112310465976332f;

enum LampKind : unsigned char { kLampTemplate = 0, kFurnitureLamp = 1, kGroupBulb = 2 };

class ULight2D {
 public:
  ULight2D();
  ~ULight2D();
  ULight2D(const ULight2D&) = delete;
  ULight2D& operator=(const ULight2D&) = delete;

  // A registered lamp like the template: position and height, colour, radii
  // and maps; kind 1 for a template, on, unselected, strengths 1.
  static std::unique_ptr<ULight2D> CopyOfTemplate(const ULight2D& source);

  void SetPosition2D(float x, float y) { x_ = x; y_ = y; }
  void SetPosition(float x, float y, float height) { x_ = x; y_ = y; height_ = height; }
  float GetX() const { return x_; }
  float GetY() const { return y_; }
  float GetHeight() const { return height_; }
  void SetColor(float r, float g, float b) { colour_ = {r, g, b}; }
  const TexTint& GetColor() const { return colour_; }
  void SetLightRadiusCm(float cm) { lightRadius_ = cm * kPlanUnitsPerCm; }
  void SetDarkRadiusCm(float cm) { darkRadius_ = cm * kPlanUnitsPerCm; }
  float GetLightRadiusCm() const { return lightRadius_ * kCmPerPlanUnit; }
  float GetDarkRadiusCm() const { return darkRadius_ * kCmPerPlanUnit; }
  float GetLightRadius() const { return lightRadius_; }
  float GetDarkRadius() const { return darkRadius_; }
  void SetDarkStrength(float v) { darkStrength_ = v; }
  void SetIntensity(float v) { intensity_ = v; }
  float GetDarkStrength() const { return darkStrength_; }
  float GetIntensity() const { return intensity_; }
  void SetOn(bool on) { on_ = on; }
  bool IsOn() const { return on_; }
  void SetSelected(bool s) { selected_ = s; }
  bool IsSelected() const { return selected_; }
  // Kind 0 takes the lamp out of the lamp list.
  void SetKind(unsigned char kind);
  unsigned char GetKind() const { return kind_; }

  // The maps come from this lamp's texture cache by path, each picture its
  // own alpha; an empty path leaves the map out.
  void SetLightMapPath(const std::string& path);
  void SetDarkMapPath(const std::string& path);
  uTexLibRow* GetLightMap() const { return lightMap_; }
  uTexLibRow* GetDarkMap() const { return darkMap_; }
  const std::shared_ptr<uTexLib>& GetTextureCache() const { return cache_; }

 private:
  void SetMap(uTexLibRow*& map, const std::string& path);

  float x_ = 0, y_ = 0, height_ = 0;
  TexTint colour_{1, 1, 0.95f};
  float lightRadius_ = 0, darkRadius_ = 0;
  float darkStrength_ = 1, intensity_ = 1;
  bool on_ = true, selected_ = false;
  unsigned char kind_ = kGroupBulb;
  bool listed_ = false;
  std::shared_ptr<uTexLib> cache_;
  uTexLibRow* lightMap_ = nullptr;
  uTexLibRow* darkMap_ = nullptr;
};

// The lamp list (kinds 1 and 2, in order of creation).
int GetLightCount();
ULight2D* GetLight(int index);
int IndexOfLight(const ULight2D* lamp);
// The shared lamp texture cache, made when missing.
std::shared_ptr<uTexLib> LampTextureCache();
// Forgets the list and the module's hold on the lamp texture cache. Lamps
// stay with their owners, who destroy them; their rows stay valid.
void ClearLampList();

}  // namespace ryn::roomsmith
