// The editor's string table: the texts its windows show by number.
#pragma once

#include <string>

namespace ryn::roomsmith {

// The entry, or an empty text for a number the table does not hold.
std::string LoadResString(int id);
// The entry with every occurrence of `from` replaced by `to`.
std::string LoadResStringReplace(int id, const std::string& from, const std::string& to);

}  // namespace ryn::roomsmith
