// Stairs of the 3D view: each stair of the plan as a solid block per step
// from the floor up to its tread, with risers, sides, an underside and faces
// closing the first and the last step. uStair3D lays out the texture
// coordinates from the step lines; uMesh3D::BuildFromStair builds the mesh.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "decoration/Stairs2D.h"
#include "decoration/TextureCache.h"
#include "scene/Mesh3D.h"

namespace ryn::roomsmith {

class uStair3D {
 public:
  // texture: the stair's texture row, or none; not owned.
  uStair3D(const uStair2D& stair, uTexLibRow* texture);

  const std::vector<uStair2DStepLine>& GetStepLines() const { return *lines_; }
  float GetHeight() const { return height_; }
  uTexLibRow* GetTexture() const { return texture_; }
  const std::vector<uTexCoord>& GetSideA() const { return sideA_; }
  const std::vector<uTexCoord>& GetSideB() const { return sideB_; }
  const std::vector<std::array<uTexCoord, 4>>& GetTreads() const { return treads_; }
  const std::vector<std::array<uTexCoord, 4>>& GetRisers() const { return risers_; }
  const std::vector<Vec3>& GetDirections() const { return directions_; }

 private:
  void BuildSideTexCoords();
  void BuildTreadTexCoords();
  void BuildRiserTexCoords();
  void BuildStepDirections();

  const std::vector<uStair2DStepLine>* lines_;
  float height_;
  uTexLibRow* texture_;
  float pu_ = 0, pv_ = 0, pvFlat_ = 0;
  std::vector<uTexCoord> sideA_, sideB_;
  std::vector<std::array<uTexCoord, 4>> treads_, risers_;
  std::vector<Vec3> directions_;
};

// One uStair3D per stair of the set, in order; each stair's texture is held
// from the cache while the set lives.
class uSetStair3D {
 public:
  uSetStair3D(const uSetStair2D& stairs, uTexLib* cache);
  ~uSetStair3D();
  uSetStair3D(const uSetStair3D&) = delete;
  uSetStair3D& operator=(const uSetStair3D&) = delete;

  int GetCount() const { return static_cast<int>(stairs_.size()); }
  const uStair3D& GetStair(int i) const { return *stairs_[static_cast<std::size_t>(i)]; }

 private:
  uTexLib* cache_;
  std::vector<std::unique_ptr<uStair3D>> stairs_;
};

}  // namespace ryn::roomsmith
