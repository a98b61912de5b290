// Sample plans of the data folder's Samples/, written through the editor's
// own document writer so they always match what the editor reads.
#pragma once

#include <string>

#include "io/FloorPlanFile.h"

namespace ryn::datagen {

// "Empty.rsm" (a new document) and "TwoRooms.rsm" (two rooms sharing a
// wall) in folder, which must exist; with the program folder (its data
// folder written, trailing '/') also "KitchenSink.rsm". Same bytes on every
// run, whatever the program folder.
void WriteSamplePlans(const std::string& folder, const std::string& programFolder = {});

// A decorated plan holding every kind of decoration record: two rooms with
// their own floors, a free-standing wall group with its perimeter, a door
// and two windows, furniture with and without lamps (one turned and
// mirrored), a lamp group of three bulbs and a stair turning at a right
// angle. Its furniture entries and textures come from the program folder's
// data folder.
roomsmith::FloorPlanDocument KitchenSinkPlan(const std::string& programFolder);

}  // namespace ryn::datagen
