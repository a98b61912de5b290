// Sample plans of the data folder's Samples/, written through the editor's
// own document writer so they always match what the editor reads.
#pragma once

#include <string>

namespace ryn::datagen {

// "Empty.rsm" (a new document) and "TwoRooms.rsm" (two rooms sharing a
// wall) in folder, which must exist. Same bytes on every run.
void WriteSamplePlans(const std::string& folder);

}  // namespace ryn::datagen
