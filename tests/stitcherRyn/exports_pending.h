// Exports declared in the header whose code has not landed yet. Remove a name
// when its function is built; the export tests then hold it to the table.
#pragma once

#include <set>
#include <string>

inline const std::set<std::string> kStitcherRynNotYetBuilt = {
    "photoORToUnwrapPoints_STCRyn",
    "unwrapORToPhotoPoints_STCRyn",
    "unwrapOR_STCRyn",
    "unwrapORPart_STCRyn",
    "getUnwrapYRange_STCRyn",
    "createORFastTables_STCRyn",
    "getRectUnwrapORFast_STCRyn",
    "unwrapORFast_STCRyn",
    "getBestParametersOR_STCRyn",
    "rotateToLink_STCRyn",
    "tuneOR_STCRyn",
    "blendOR_STCRyn",
    "getBlendedRegion",
    "blendOSFE_STCRyn",
    "blendOSFER_STCRyn",
};
