// The memory a process may still take, read from the texts the system gives:
// what the machine still has available, the address-space limit less the
// process's address space, and the cgroup's limit less what the group holds.
#include "memory_budget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/small_disk.h"
#include "support/temp_folder.h"

namespace {

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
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

// The group's usage counts every process in it and its page cache; the
// cache's inactive file pages go back before anyone is killed, so they are
// room. Version 1 names the group's with its children's as total_.
TEST(MemoryBudget, CgroupRoomIsTheLimitLessWhatTheGroupHolds) {
  const char* const v2stat =
      "anon 1073741824\n"
      "file 805306368\n"
      "active_file 268435456\n"
      "inactive_file 536870912\n"
      "shmem 0\n";
  const char* const v1stat =
      "cache 805306368\n"
      "inactive_file 1048576\n"
      "total_cache 805306368\n"
      "total_inactive_file 536870912\n";
  const struct {
    const char* name;
    const char* limit;
    const char* usage;
    const char* stat;
    std::optional<std::uint64_t> room;
  } cases[] = {
      {"v2, a program beside", "3221225472\n", "2147483648\n", v2stat, 3 * kGiB - 2 * kGiB + 512 * kMiB},
      {"v1, the children's cache", "3221225472\n", "2147483648\n", v1stat, 3 * kGiB - 2 * kGiB + 512 * kMiB},
      {"no stat", "3221225472\n", "1073741824\n", "", 2 * kGiB},
      {"over the limit", "1073741824\n", "2147483648\n", "", 0},
      {"cache larger than usage", "1073741824\n", "1048576\n", v2stat, 1 * kGiB},
      {"no limit (v2)", "max\n", "2147483648\n", v2stat, std::nullopt},
      {"no limit (v1)", "9223372036854771712\n", "2147483648\n", v1stat, std::nullopt},
      {"no usage", "3221225472\n", "", v2stat, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ryn::CgroupRoomBytes(c.limit, c.usage, c.stat), c.room);
  }
  EXPECT_EQ(ryn::CgroupStatField(v2stat, "file"), 805306368u);  // not active_file's or inactive_file's
  EXPECT_EQ(ryn::CgroupStatField(v1stat, "inactive_file"), 1048576u);
  EXPECT_EQ(ryn::CgroupStatField(v1stat, "inactive"), std::nullopt);
  EXPECT_EQ(ryn::CgroupUsageFile("/sys/fs/cgroup/app/memory.max"), "/sys/fs/cgroup/app/memory.current");
  EXPECT_EQ(ryn::CgroupUsageFile("/sys/fs/cgroup/memory/app/memory.limit_in_bytes"),
            "/sys/fs/cgroup/memory/app/memory.usage_in_bytes");
  EXPECT_EQ(ryn::CgroupStatFile("/sys/fs/cgroup/memory/app/memory.limit_in_bytes"),
            "/sys/fs/cgroup/memory/app/memory.stat");
}

// The machine's and the cgroup's readings already count this process beside
// everyone else; the address-space limit counts only this process's address
// space.
TEST(MemoryBudget, TheTightestRoomLeft) {
  const std::optional<std::uint64_t> none;
  const struct {
    const char* name;
    std::optional<std::uint64_t> machine, addressSpace, cgroup;
    std::uint64_t mapped, left;
  } cases[] = {
      {"machine only", 21 * kGiB, none, none, 2 * kGiB, 21 * kGiB},
      {"address space", 21 * kGiB, 6 * kGiB, none, 2 * kGiB, 4 * kGiB},
      {"cgroup", 21 * kGiB, 6 * kGiB, 1 * kGiB, 2 * kGiB, 1 * kGiB},
      {"others took the machine", 1 * kGiB, 6 * kGiB, none, 2 * kGiB, 1 * kGiB},
      {"used up", 21 * kGiB, 6 * kGiB, none, 7 * kGiB, 0},
      {"nothing known", none, none, none, 2 * kGiB, std::numeric_limits<std::uint64_t>::max()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ryn::MemoryLimits limits;
    limits.machine = c.machine;
    limits.addressSpace = c.addressSpace;
    limits.cgroup = c.cgroup;
    limits.mapped = c.mapped;
    limits.resident = 1 * kGiB;
    EXPECT_EQ(ryn::MemoryLeft(limits), c.left);
  }
}

// Copies written to a memory file system take memory; on a disk they do not.
TEST(MemoryBudget, FoldersThatHoldFilesInMemory) {
  rtest::TempFolder folder;
  rtest::SmallDisk memoryDisk(folder.path() + "/tmpfs", 1 << 20);
  if (!memoryDisk.Mounted()) GTEST_SKIP() << "no right to mount";
  EXPECT_TRUE(ryn::FolderHoldsFilesInMemory(memoryDisk.path()));
  EXPECT_FALSE(ryn::FolderHoldsFilesInMemory("/proc/self"));
  EXPECT_FALSE(ryn::FolderHoldsFilesInMemory(folder.path() + "/missing"));
  EXPECT_FALSE(ryn::FolderHoldsFilesInMemory(""));
}

// The process's own readings: the machine's memory still available, and its
// own use, which leaves less than the whole machine.
TEST(MemoryBudget, ReadsThisProcesssLimits) {
  const ryn::MemoryLimits limits = ryn::ReadMemoryLimits();
  ASSERT_TRUE(limits.machine);
  EXPECT_GT(*limits.machine, 0u);
  EXPECT_GT(limits.mapped, 0u);
  EXPECT_GT(limits.resident, 0u);
  EXPECT_LE(ryn::MemoryLeft(limits), *limits.machine);
}

}  // namespace
