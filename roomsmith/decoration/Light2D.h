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
#include <vector>

#include "decoration/TextureCache.h"
#include "model/ByteStream.h"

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

  // Nearer to the lamp than twice the icon half size.
  bool NearIcon(float x, float y) const;

  // GL drawing in plan coordinates, into the current context.
  void DrawLightMap() const;
  // The caller sets the colour; nothing for a lamp that is off.
  void DrawDarkMap() const;
  void DrawIcon() const;
  void DrawSelection() const;

  // The lamp record; map paths relative to the program folder. Read refuses
  // (false) a record that ends early, has a kind other than 1 or 2 or an
  // implausible path length, and then leaves the lamp as it was.
  void Write(ByteWriter& out, const std::string& programFolder) const;
  bool Read(ByteReader& in, const std::string& programFolder);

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
// The lamp list with its texture cache, icon and the ambient light, taken
// aside as a whole: a document being read builds its lamps in a list of
// its own and leaves the open plan's list alone.
struct LampListState {
  std::vector<ULight2D*> list;
  std::shared_ptr<uTexLib> cache;
  uTexLibRow* icon = nullptr;
  int hitIndex = -1;
  TexTint ambient{1, 1, 1};
  float darkness = 1.0f;
};
void SwapLampList(LampListState& other);
// Forgets the list and the module's hold on the lamp texture cache. Lamps
// stay with their owners, who destroy them; their rows stay valid.
void ClearLampList();

inline constexpr float kLampIconHalfSize = 14.650244f;
inline constexpr int kMaxLitRooms = 254;

// The lamp icon from the program folder ("data/Lightmaps/icono1.jpg" with
// its alpha picture), kept while the lamp texture cache lives.
void LoadLampIcon(const std::string& programFolder);
uTexLibRow* GetLampIcon();
// Lamps and lamp groups look alike on the plan: the icon tinted in the lamp's
// colour, and when selected an orange square around it. The square leaves the
// line width at 2 for the caller's own lines; the caller sets it back to 1.
void DrawLampIcon(float x, float y, const TexTint& colour);
void DrawLampSelectionSquare(float x, float y);

// The scene's ambient light for the illumination drawing.
void SetAmbientColor(const TexTint& colour);
const TexTint& GetAmbientColor();
void SetAmbientDarkness(float darkness);
float GetAmbientDarkness();

// Only furniture lamps show an icon and can be hit.
bool HitTestLamps(float x, float y);
int GetLampHitIndex();
void DeselectAllLamps();
bool AnyLampSelected();
void SetLightRadiusSelected(float cm);
void SetDarkRadiusSelected(float cm);
void SetIntensitySelected(float v);
void SetDarkStrengthSelected(float v);
void SetOnSelected(bool on);
// Over the selected lamps: true with the shared value, false with -1 when
// two differ; no selected lamp gives true with -1 (the on query leaves the
// value alone).
bool CommonLightRadius(float& cm);
bool CommonDarkRadius(float& cm);
bool CommonIntensity(float& v);
bool CommonDarkStrength(float& v);
bool CommonOn(bool& on);

class uSetRoom2D;
class URoom2DNavigation;
// The stencil value that confines a lamp's light: the room group of the
// last room holding the lamp, or kNoLitGroup when no room does.
inline constexpr int kNoLitGroup = 255;
int LitGroupOf(const ULight2D& lamp, const uSetRoom2D& rooms, const URoom2DNavigation& graph);

// Adds the lamps' light and the ambient darkness to the plan already drawn
// in the current framebuffer (which needs 8 stencil and 8 alpha bits);
// nothing when the plan has more rooms than the stencil can tell apart.
void DrawLights2D(int width, int height, const uSetRoom2D& rooms, const URoom2DNavigation& graph);
void DrawLampIcons();
void DrawLampSelections();

// The lamp block: the listed lamps and the ambient light.
void WriteLights(ByteWriter& out, const std::string& programFolder);

// Lamps read from a document, in stored order, until their owners (placed
// furniture, lamp groups) take them by stored index. Each lamp goes to one
// owner only; what no owner takes is destroyed with the pool.
class LampPool {
 public:
  LampPool() = default;
  explicit LampPool(std::vector<std::unique_ptr<ULight2D>> lamps) : lamps_(std::move(lamps)) {}
  int GetCount() const { return static_cast<int>(lamps_.size()); }
  // The lamp at the stored index when it exists, is of that kind and was not
  // taken yet; null otherwise.
  std::unique_ptr<ULight2D> Take(int index, unsigned char kind);

 private:
  std::vector<std::unique_ptr<ULight2D>> lamps_;
};

// Reads the lamp block. On a refused record the block is refused as a whole:
// false, and the lamps read so far are gone again.
bool ReadLights(ByteReader& in, const std::string& programFolder, LampPool& lamps);

}  // namespace ryn::roomsmith
