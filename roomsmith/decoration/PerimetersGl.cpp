#include "decoration/Perimeters.h"
#include "decoration/Walls2D.h"

namespace ryn::roomsmith {

void uPerimeter2D::DrawWalls(int mode, const uSetWall2D& walls) const {
  for (const auto& cycle : cycles_) {
    if (cycle.empty()) continue;
    // The walk goes round the outside of its walls; closing it draws the
    // last side too.
    std::vector<std::int32_t> chain = cycle;
    chain.push_back(cycle.front());
    walls.DrawChainHalves(chain, mode);
  }
}

void uSetPerimeter2D::DrawWalls(const uSetWall2D& walls, bool selectionPass) const {
  if (selectionPass) {
    for (const auto& p : items_)
      if (p->IsSelected()) p->DrawWalls(3, walls);
    return;
  }
  for (const auto& p : items_) p->DrawWalls(1, walls);
  for (const auto& p : items_)
    if (!p->IsSelected()) p->DrawWalls(2, walls);
}

}  // namespace ryn::roomsmith
