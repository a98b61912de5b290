/*
 * Draws outer perimeters by handing each cycle's chain of sketch points to the wall set, which
 * draws the wall halves along it; the set draws a normal pass and a selection pass.
 */
#include "decoration/Perimeters.h"
#include "decoration/Walls2D.h"

namespace ryn::roomsmith {

void uPerimeter2D::DrawWalls(int mode, const uSetWall2D& walls) const {
  for (int c = 0; c < GetCycleCount(); ++c) walls.DrawChainHalves(GetChain(c), mode);
}

void uSetPerimeter2D::DrawWalls(const uSetWall2D& walls, bool selectionPass) const {
  if (selectionPass) {
    for (const auto& p : items_)
      if (p->IsSelected()) p->DrawWalls(3, walls);
    return;
  }
  // Mode 1 goes down for every perimeter first, and mode 2 is drawn after it only for the
  // unselected ones.
  for (const auto& p : items_) p->DrawWalls(1, walls);
  for (const auto& p : items_)
    if (!p->IsSelected()) p->DrawWalls(2, walls);
}

}  // namespace ryn::roomsmith
