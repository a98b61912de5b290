// The decoration block of the document, as the decoration model reads and
// writes it.
#include <cstdint>

#include "decoration/LampGroups.h"
#include "decoration/Light2D.h"
#include "decoration/TextureMode.h"
#include "decoration/WallDetector.h"
#include "model/Helpers.h"

namespace ryn::roomsmith {

namespace {

// A presence byte: true when the record follows.
bool Present(ByteReader& in) {
  const std::uint8_t b = in.U8();
  if (in.Ok() && b > 1) in.Fail("a presence byte is neither 0 nor 1");
  return in.Ok() && b == 1;
}

bool InRange(std::int32_t v, std::int32_t lowest, std::int32_t count) { return v >= lowest && v < count; }

// Indices between records: rooms and perimeters name the wall set's
// vertices and walls and the building outlines, openings the sketch's walls.
bool IndicesFit(ByteReader& in, const uTextureMode& m, const uSetObj& sketch) {
  const std::int32_t vertices = m.GetWalls()->GetVertexCount();
  const std::int32_t walls = m.GetWalls()->GetWallCount();
  const auto outlines = static_cast<std::int32_t>(m.GetBuildingOutlines().size());
  const auto fail = [&in](const char* why) {
    in.Fail(why);
    return false;
  };
  for (int r = 0; r < m.GetRooms()->GetCount(); ++r) {
    const uRoom2D& room = *m.GetRooms()->GetRoom(r);
    for (const auto& loop : room.GetBoundaryLoops())
      for (std::int32_t v : loop)
        if (!InRange(v, 0, vertices)) return fail("a room outline names a vertex the walls lack");
    for (std::int32_t link : room.GetPerimeterLinks())
      if (!InRange(link, 0, outlines)) return fail("a room names a building outline that is not stored");
  }
  const auto perimeterFits = [&](const uPerimeter2D& p) {
    for (int c = 0; c < p.GetCycleCount(); ++c)
      for (std::int32_t v : p.GetCycle(c))
        if (!InRange(v, 0, vertices)) return false;
    for (int c = 0; c < p.GetWallIndexCount(); ++c)
      for (std::int32_t w : p.GetWallIndices(c))
        if (!InRange(w, -1, walls)) return false;
    return true;
  };
  for (const auto& p : m.GetBuildingOutlines())
    if (!perimeterFits(*p)) return fail("a building outline names a vertex or wall the walls lack");
  for (int i = 0; i < m.GetPerimeters()->GetCount(); ++i)
    if (!perimeterFits(*m.GetPerimeters()->GetItem(i))) return fail("a perimeter names a vertex or wall the walls lack");
  for (int i = 0; i < m.GetOpenings()->GetCount(); ++i) {
    const uObjInWall& o = *m.GetOpenings()->GetItem(i);
    if (!InRange(o.GetWallIndex(), 0, sketch.GetWallCount()) ||
        static_cast<std::int32_t>(sketch.GetWall(o.GetWallIndex())->GetId()) != o.GetWallId())
      return fail("a door or window names a wall the sketch lacks");
  }
  return true;
}

TexTint TintOf(std::uint32_t colour) {
  const Vec3 v = ColorToVec3(colour);
  return TexTint{v.x, v.y, v.z};
}

}  // namespace

void uTextureMode::Save(ByteWriter& out, const DecorationBlock& values, const uSetObj& sketch,
                        const std::string& programFolder) const {
  out.U8(values.showIllumination);
  values.properties.Save(out);
  WriteLights(out, programFolder);
  WriteGroups(out);
  out.U8(1);
  walls_->Save(out);
  out.U8(outlinesExist_ ? 1 : 0);
  if (outlinesExist_) WritePerimeterList(out, outlines_, programFolder);
  out.U8(1);
  rooms_->Save(out, programFolder);
  // Openings find their walls in the sketch as it is now, and those whose
  // wall is gone are not stored; the change test writes as well, so this
  // works on a copy and leaves the plan as the user sees it.
  uSetObjInWall stored;
  for (int i = 0; i < openings_->GetCount(); ++i)
    stored.Add(std::make_unique<uObjInWall>(*openings_->GetItem(i)));
  stored.ReindexToSketch(sketch);
  out.U8(1);
  stored.Write(out, programFolder);
  out.U8(1);
  furniture_->Write(out, programFolder);
  out.U8(1);
  perimeters_->Write(out, programFolder);
  out.U8(1);
  stairs_->Write(out, programFolder);
  out.F32(values.scrollX);
  out.F32(values.scrollY);
}

bool uTextureMode::Load(ByteReader& in, DecorationBlock& values, const uSetObj& sketch,
                        const std::string& programFolder) {
  Clear();
  ClearLampList();
  // No number of the block may be infinite or NaN; the view block after it
  // checks its own.
  in.RequireFinite(true);
  struct Restore {
    ByteReader& in;
    ~Restore() { in.RequireFinite(false); }
  } restore{in};

  const std::uint8_t show = in.U8();
  if (in.Ok() && show > 1) in.Fail("the illumination switch is neither 0 nor 1");
  DocumentProperties properties;
  if (!in.Ok() || !properties.Load(in)) return false;

  // A lamp list stored present but empty stays present when written again.
  ByteReader peek = in;
  const bool lampListStored = peek.U8() == 1;
  LampPool pool;
  if (!ReadLights(in, programFolder, pool)) return false;
  if (lampListStored) LampTextureCache();
  if (!ReadGroups(in, pool)) return false;

  if (Present(in) && !walls_->Load(in)) return false;
  if (Present(in)) {
    if (!ReadPerimeterList(in, outlines_, &roomTextures_, programFolder)) return false;
    outlinesExist_ = true;
  }
  if (Present(in) && !rooms_->Load(in, programFolder)) return false;
  if (Present(in) && !openings_->Read(in, programFolder)) return false;
  if (Present(in) && !furniture_->Read(in, programFolder, pool)) return false;
  if (Present(in) && !perimeters_->Read(in, programFolder)) return false;
  if (Present(in) && !stairs_->Read(in, programFolder)) return false;
  const float scrollX = in.F32(), scrollY = in.F32();
  if (!in.Ok()) return false;
  if (!(scrollX >= 0 && scrollX <= 1 && scrollY >= 0 && scrollY <= 1)) {
    in.Fail("a decoration scroll position is outside 0..1");
    return false;
  }
  if (!IndicesFit(in, *this, sketch)) return false;

  walls_->SetColor(TintOf(properties.wallColor));
  SetShadowParameters(properties.wallShadowStrength, properties.wallShadowLength);
  graph_.reset();
  if (rooms_->GetCount() >= 1) {
    graph_ = std::make_unique<URoom2DNavigation>(*rooms_, *perimeters_);
    RefreshRoomState();
  }
  values.showIllumination = show;
  values.properties = properties;
  values.scrollX = scrollX;
  values.scrollY = scrollY;
  return true;
}

}  // namespace ryn::roomsmith
