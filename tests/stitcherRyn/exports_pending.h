// Exports declared in the header whose code has not landed yet. Remove a name
// when its function is built; the export tests then hold it to the table.
#pragma once

#include <set>
#include <string>

inline const std::set<std::string> kStitcherRynNotYetBuilt = {
};
