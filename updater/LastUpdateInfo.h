// One update description: the current update number and the numbers of the
// earlier updates in increasing order. Its text is
//   <word> <current number>
//   <word> <count>
//   <count numbers on one line>     (only when the count is above 0)
// with blank lines and "/*" comment lines allowed in between.
#pragma once

#include <string>
#include <vector>

namespace ryn::updater {

class LastUpdateInfo {
 public:
  // False, with the object unchanged, when the file cannot be opened or does
  // not hold a whole description.
  bool Read(const std::string& path);

  // How many updates lie between a local update number and this description's
  // current one: the earlier updates above the local number, plus the current.
  int CountNewer(int localNumber) const;

  int current = 0;
  // The earlier update numbers; their count is the description's count.
  std::vector<int> numbers;
};

}  // namespace ryn::updater
