// The memory a process may still take, read from the texts the system gives:
// the machine's memory, the address-space limit and the cgroup's limit, each
// less what it already counts of the process.
#include "memory_budget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

TEST(MemoryBudget, KilobyteFieldsOfMeminfoAndStatus) {
  const char* const meminfo =
      "MemTotal:       24682128 kB\n"
      "MemFree:         1234567 kB\n"
      "MemAvailable:   21486560 kB\n";
  const char* const status =
      "Name:\tstitcher\n"
      "VmPeak:\t 6000000 kB\n"
      "VmSize:\t  812345 kB\n"
      "VmRSS:\t  123456 kB\n";
  const struct {
    const char* text;
    const char* key;
    std::optional<std::uint64_t> bytes;
  } cases[] = {
      {meminfo, "MemTotal", 24682128 * kKiB},
      {meminfo, "MemAvailable", 21486560 * kKiB},
      {meminfo, "Mem", std::nullopt},  // a prefix of a key is no key
      {status, "VmSize", 812345 * kKiB},
      {status, "VmRSS", 123456 * kKiB},
      {status, "Name", std::nullopt},  // not in kB
      {"VmSize:\t  81x345 kB\n", "VmSize", std::nullopt},
      {"VmSize:\t kB\n", "VmSize", std::nullopt},
      {"VmSize:\t 99999999999999999999 kB\n", "VmSize", std::nullopt},
      {"VmRSS:\t 12 kB", "VmRSS", 12 * kKiB},  // no line end after the last line
      {"", "MemTotal", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " in " + c.text);
    EXPECT_EQ(ryn::KilobyteField(c.text, c.key), c.bytes);
  }
}

TEST(MemoryBudget, CgroupAndAddressSpaceLimits) {
  const struct {
    const char* text;
    std::optional<std::uint64_t> bytes;
  } cases[] = {
      {"max\n", std::nullopt},                   // version 2 without a limit
      {"6442450944\n", 6 * kGiB},                // version 2 or 1 with one
      {"9223372036854771712\n", std::nullopt},   // version 1 without a limit
      {"  4294967296  ", 4 * kGiB},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"12 GB", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ryn::CgroupLimitBytes(c.text), c.bytes);
  }
  EXPECT_EQ(ryn::AddressSpaceLimitBytes(RLIM_INFINITY), std::nullopt);
  EXPECT_EQ(ryn::AddressSpaceLimitBytes(6000000 * kKiB), 6000000 * kKiB);
}

// A parent's limit binds its children, so the files run from the process's
// own group up to the root of its hierarchy.
TEST(MemoryBudget, CgroupLimitFilesFromTheGroupUpToTheRoot) {
  using Files = std::vector<std::string>;
  const struct {
    const char* cgroup;
    Files files;
  } cases[] = {
      {"0::/user.slice/app.scope\n",
       {"/sys/fs/cgroup/user.slice/app.scope/memory.max", "/sys/fs/cgroup/user.slice/memory.max",
        "/sys/fs/cgroup/memory.max"}},
      {"0::/\n", {"/sys/fs/cgroup/memory.max"}},  // a container's own namespace
      {"4:memory:/process_api/8574\n3:cpuset:/\n0::/\n",
       {"/sys/fs/cgroup/memory/process_api/8574/memory.limit_in_bytes",
        "/sys/fs/cgroup/memory/process_api/memory.limit_in_bytes", "/sys/fs/cgroup/memory/memory.limit_in_bytes",
        "/sys/fs/cgroup/memory.max"}},
      {"7:cpu,memory:/docker/abc/", {"/sys/fs/cgroup/memory/docker/abc/memory.limit_in_bytes",
                                     "/sys/fs/cgroup/memory/docker/memory.limit_in_bytes",
                                     "/sys/fs/cgroup/memory/memory.limit_in_bytes"}},
      {"5:memoryless:/a\n2:cpu:/b\nnonsense\n", {}},
      {"", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cgroup);
    EXPECT_EQ(ryn::CgroupLimitFiles(c.cgroup), c.files);
  }
}

// Each limit counts its own part of the process: the address space for
// ulimit -v, resident memory for the machine and the cgroup.
TEST(MemoryBudget, TheTightestLimitLessWhatItCounts) {
  const std::optional<std::uint64_t> none;
  const struct {
    const char* name;
    std::optional<std::uint64_t> machine, addressSpace, cgroup;
    std::uint64_t mapped, resident, left;
  } cases[] = {
      {"machine only", 23 * kGiB, none, none, 2 * kGiB, 1 * kGiB, 22 * kGiB},
      {"address space", 23 * kGiB, 6 * kGiB, none, 2 * kGiB, 1 * kGiB, 4 * kGiB},
      {"cgroup", 23 * kGiB, 6 * kGiB, 3 * kGiB, 2 * kGiB, 1 * kGiB, 2 * kGiB},
      {"used up", 23 * kGiB, 6 * kGiB, none, 7 * kGiB, 1 * kGiB, 0},
      {"nothing known", none, none, none, 2 * kGiB, 1 * kGiB, std::numeric_limits<std::uint64_t>::max()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ryn::MemoryLimits limits;
    limits.machine = c.machine;
    limits.addressSpace = c.addressSpace;
    limits.cgroup = c.cgroup;
    limits.mapped = c.mapped;
    limits.resident = c.resident;
    EXPECT_EQ(ryn::MemoryLeft(limits), c.left);
  }
}

// The process's own readings: the machine's memory, and its own use, which
// leaves less than the whole machine.
TEST(MemoryBudget, ReadsThisProcesssLimits) {
  const ryn::MemoryLimits limits = ryn::ReadMemoryLimits();
  ASSERT_TRUE(limits.machine);
  EXPECT_GT(*limits.machine, 0u);
  EXPECT_GT(limits.mapped, 0u);
  EXPECT_GT(limits.resident, 0u);
  EXPECT_LT(ryn::MemoryLeft(limits), *limits.machine);
}

}  // namespace
