// Sample plans of the data folder's Samples/, written through the editor's
// own document writer so they always match what the editor reads.
#pragma once

#include <string>

#include "io/FloorPlanFile.h"

namespace ryn::datagen {

// "Empty.rsm" (a new document) and "TwoRooms.rsm" (two rooms sharing a
// wall) in folder, which must exist; with the program folder (its data
// folder written, trailing '/') also "KitchenSink.rsm" and "FurnishedFlat.rsm".
// Same bytes on every run, whatever the program folder.
void WriteSamplePlans(const std::string& folder, const std::string& programFolder = {});

// A decorated plan holding every kind of decoration record: two rooms with
// their own floors, a free-standing wall group with its perimeter, a door
// and two windows, furniture with and without lamps (one turned and
// mirrored), a lamp group of three bulbs and a stair turning at a right
// angle. Its furniture entries and textures come from the program folder's
// data folder.
roomsmith::FloorPlanDocument KitchenSinkPlan(const std::string& programFolder);

// A flat as a home planner furnishes it: a living room with a dining
// corner and a stair, a bedroom with a desk, a bathroom and a kitchen, each
// with its own floor and walls; doors between the rooms, a front door and
// windows; about thirty items from every page of the furniture library,
// with a chandelier, an arc lamp and ten more lamps, and a garden with
// furniture and a lamp group outside.
roomsmith::FloorPlanDocument FurnishedFlatPlan(const std::string& programFolder);

}  // namespace ryn::datagen
