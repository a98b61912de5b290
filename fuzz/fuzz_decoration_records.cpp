// The decoration records of a floor plan document: lamps, lamp groups,
// doors and windows and stairs, read one block after the other as the
// document holds them. Whatever the bytes, a reader either refuses or
// leaves sound objects: bulbs within their groups' four, openings of a known
// kind, stair heights within 0..1.
#include <cstdint>
#include <cstdlib>

#include "decoration/LampGroups.h"
#include "decoration/Light2D.h"
#include "decoration/ObjInWall.h"
#include "decoration/Stairs2D.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ryn::roomsmith;
  ByteReader in(data, size);
  LampPool lamps;
  if (ReadLights(in, "/nonexistent/", lamps) && ReadGroups(in, lamps)) {
    for (int i = 0; i < GetGroupCount(); ++i) {
      const UGroupLight2D& g = *GetGroup(i);
      if (g.GetBulbCount() < 0 || g.GetBulbCount() > kMaxBulbs) std::abort();
      for (int b = 0; b < g.GetBulbCount(); ++b)
        if (!g.GetBulb(b) || g.GetBulb(b)->GetKind() != kGroupBulb) std::abort();
    }
    uSetObjInWall openings;
    if (openings.Read(in, "/nonexistent/")) {
      for (int i = 0; i < openings.GetCount(); ++i)
        if (!IsOpeningKind(openings.GetItem(i)->GetKind())) std::abort();
      uSetStair2D stairs;
      if (stairs.Read(in, "/nonexistent/")) {
        for (int i = 0; i < stairs.GetCount(); ++i)
          for (const auto& line : stairs.GetItem(i)->GetStepLines())
            if (!(line.z >= -1e-3f && line.z <= 1 + 1e-3f)) std::abort();
      }
    }
  }
  ClearGroups();
  lamps = LampPool();
  ClearLampList();
  return 0;
}
