#include "Samples.h"

#include <stdexcept>

#include "io/FloorPlanFile.h"

namespace ryn::datagen {

namespace {

// The work area of a 1024 x 768 screen: what a new document scrolls to the middle of.
constexpr int kWorkAreaWidth = 1024 - 48;
constexpr int kWorkAreaHeight = 768 - 120;

void Write(const std::string& path, const roomsmith::FloorPlanDocument& document) {
  std::string error;
  if (!roomsmith::WriteDocument(path, roomsmith::PartsOf(document), &error))
    throw std::runtime_error("cannot write " + path + ": " + error);
}

}  // namespace

void WriteSamplePlans(const std::string& folder) {
  roomsmith::FloorPlanDocument empty;
  roomsmith::NewDocument(empty, kWorkAreaWidth, kWorkAreaHeight);
  Write(folder + "/Empty.rsm", empty);

  // Two rooms of 6 x 4 m and 4 x 4 m side by side, in the middle of the
  // canvas; the shared wall is drawn last and splits the outline's long walls.
  roomsmith::FloorPlanDocument plan;
  roomsmith::NewDocument(plan, kWorkAreaWidth, kWorkAreaHeight);
  const double u = roomsmith::kUnitsPerCentimetre;
  const double left = 700, top = 550, width = 1000 * u, height = 400 * u, split = left + 600 * u;
  const double right = left + width, bottom = top + height;
  plan.sketch.AddSegment(left, top, right, top);
  plan.sketch.AddSegment(right, top, right, bottom);
  plan.sketch.AddSegment(right, bottom, left, bottom);
  plan.sketch.AddSegment(left, bottom, left, top);
  plan.sketch.AddSegment(split, top, split, bottom);
  Write(folder + "/TwoRooms.rsm", plan);
}

}  // namespace ryn::datagen
