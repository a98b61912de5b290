// Collects the percentages a long library call reports, and can set the
// call's cancel byte once a given number of reports has arrived.
#pragma once

#include <vector>

namespace rtest {

struct ProgressRecorder {
  std::vector<int> percents;
  unsigned char* cancelAt = nullptr;
  int cancelAfter = -1;

  static void call(void* user, int percent) { static_cast<ProgressRecorder*>(user)->record(percent); }
  // For the calls that pass the percentage first.
  static void callPercentFirst(int percent, void* user) {
    static_cast<ProgressRecorder*>(user)->record(percent);
  }

 private:
  void record(int percent) {
    percents.push_back(percent);
    if (cancelAt && static_cast<int>(percents.size()) == cancelAfter) *cancelAt = 1;
  }
};

}  // namespace rtest
