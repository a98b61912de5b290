// How many worker contexts an export starts: one per processor the process
// may run on, however many the machine has.
#include <gtest/gtest.h>

#include "scene/GlWorkers.h"
#include "support/pinned_processors.h"

namespace ryn::roomsmith {
namespace {

TEST(GlWorkerCount, IsOnePerProcessorOfTheMask) {
  // {processors held, workers}
  const struct {
    int held, workers;
  } table[] = {{1, 1}, {2, 2}, {3, 3}, {6, 6}};
  for (const auto& row : table) {
    SCOPED_TRACE(row.held);
    const rtest::PinnedProcessors pinned(row.held);
    if (!pinned.ok()) continue;  // fewer processors here
    EXPECT_EQ(GlWorkerPool::DefaultCount(), row.workers);
  }
}

}  // namespace
}  // namespace ryn::roomsmith
