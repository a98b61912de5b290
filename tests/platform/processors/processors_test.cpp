// The processors counted are those of the thread's mask, as taskset or a
// container's CPU set leaves it, and the threads it starts count the same.
#include "processors.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/pinned_processors.h"

namespace {

TEST(UsableProcessors, AreThoseOfTheMaskForTheThreadAndTheThreadsItStarts) {
  const int all = static_cast<int>(rtest::ProcessorsOfThisThread().size());
  ASSERT_GT(all, 0);
  EXPECT_EQ(ryn::usableProcessors(), all);
  for (const int held : {1, 2, all - 1}) {
    if (held < 1 || held > all) continue;
    SCOPED_TRACE(held);
    const rtest::PinnedProcessors pinned(held);
    ASSERT_TRUE(pinned.ok());
    EXPECT_EQ(ryn::usableProcessors(), held);
    int seenByHelper = 0;
    std::thread([&] { seenByHelper = ryn::usableProcessors(); }).join();
    EXPECT_EQ(seenByHelper, held);
  }
  EXPECT_EQ(ryn::usableProcessors(), all);
}

}  // namespace
