// How much more memory this process may take before an allocation fails or
// the system steps in: the least room left under the machine's memory that
// is still available (what other programs hold counts), the process's
// address-space limit (ulimit -v) and its memory cgroup's limit less what
// the whole group holds (a container's or a service's). Each reading is
// parsed from the text the system gives, so the rules can be tried on any
// text.
#pragma once

#include <sys/resource.h>
#include <sys/statfs.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace ryn {

// The limits the process meets, in bytes; none where nothing is set or the
// system does not say.
struct MemoryLimits {
  std::optional<std::uint64_t> machine;       // the machine's memory still available (MemAvailable)
  std::optional<std::uint64_t> addressSpace;  // the soft address-space limit
  // The least room under the memory limits of the process's cgroup and its
  // parents: each limit less what its group holds, less the file cache it
  // would give back first.
  std::optional<std::uint64_t> cgroup;
  std::uint64_t mapped = 0;                   // the address space the process holds (VmSize)
  std::uint64_t resident = 0;                 // the memory the process holds (VmRSS)
};

namespace memory_detail {

inline std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

inline std::optional<std::uint64_t> WholeNumber(std::string_view text) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// Hands the pieces of text between separators to each in turn, the empty
// ones too, until each says it has found what it looks for; whether it did.
template <class Each>
bool FindPiece(std::string_view text, char separator, Each each) {
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t end = text.find(separator, at);
    if (end == std::string_view::npos) end = text.size();
    if (each(text.substr(at, end - at))) return true;
    at = end + 1;
  }
  return false;
}

inline std::string FileText(const std::string& path) {
  std::ifstream in(path);
  if (!in) return {};
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace memory_detail

// The "Key:   123 kB" line of /proc/meminfo or /proc/self/status, in bytes;
// none when the text has no such line or its value is no whole number.
inline std::optional<std::uint64_t> KilobyteField(std::string_view text, std::string_view key) {
  std::optional<std::uint64_t> bytes;
  memory_detail::FindPiece(text, '\n', [&](std::string_view line) {
    if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ':') return false;
    const std::string_view value = memory_detail::Trimmed(line.substr(key.size() + 1));
    if (value.size() < 2 || value.substr(value.size() - 2) != "kB") return true;
    const auto kilobytes = memory_detail::WholeNumber(memory_detail::Trimmed(value.substr(0, value.size() - 2)));
    if (kilobytes && *kilobytes <= std::numeric_limits<std::uint64_t>::max() / 1024) bytes = *kilobytes * 1024;
    return true;
  });
  return bytes;
}

// A cgroup's memory limit file: memory.max of version 2 ("max" sets none) or
// memory.limit_in_bytes of version 1, where no limit reads as the largest
// page-rounded 64-bit number. Anything else sets none.
inline std::optional<std::uint64_t> CgroupLimitBytes(std::string_view text) {
  const auto bytes = memory_detail::WholeNumber(memory_detail::Trimmed(text));
  // Version 1 writes "no limit" as 2^63 less a page; no machine has 2^62.
  if (!bytes || *bytes >= (std::uint64_t{1} << 62)) return std::nullopt;
  return bytes;
}

// The "key value" line of a cgroup's memory.stat, in bytes; none when the
// text has no such line.
inline std::optional<std::uint64_t> CgroupStatField(std::string_view text, std::string_view key) {
  std::optional<std::uint64_t> bytes;
  memory_detail::FindPiece(text, '\n', [&](std::string_view line) {
    if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != ' ') return false;
    bytes = memory_detail::WholeNumber(memory_detail::Trimmed(line.substr(key.size() + 1)));
    return true;
  });
  return bytes;
}

// The room a cgroup leaves, from its limit file, its usage file
// (memory.current of version 2, memory.usage_in_bytes of version 1) and its
// memory.stat: the limit less the usage, where the usage counts every
// process of the group and the page cache it holds, of which the inactive
// file pages go back before the kernel kills anyone. Version 1 says that for
// the group with its children as total_inactive_file. None without a limit
// or without a usage to count against it.
inline std::optional<std::uint64_t> CgroupRoomBytes(std::string_view limitText, std::string_view usageText,
                                                    std::string_view statText) {
  const auto limit = CgroupLimitBytes(limitText);
  const auto usage = memory_detail::WholeNumber(memory_detail::Trimmed(usageText));
  if (!limit || !usage) return std::nullopt;
  auto cache = CgroupStatField(statText, "total_inactive_file");
  if (!cache) cache = CgroupStatField(statText, "inactive_file");
  const std::uint64_t held = *usage - std::min(*usage, cache.value_or(0));
  return *limit > held ? *limit - held : 0;
}

// The usage file beside a limit file named by CgroupLimitFiles, and the
// memory.stat beside it.
inline std::string CgroupUsageFile(const std::string& limitFile) {
  const std::size_t slash = limitFile.rfind('/');
  const std::string folder = limitFile.substr(0, slash + 1);
  return folder + (limitFile.compare(slash + 1, std::string::npos, "memory.max") == 0 ? "memory.current"
                                                                                     : "memory.usage_in_bytes");
}
inline std::string CgroupStatFile(const std::string& limitFile) {
  return limitFile.substr(0, limitFile.rfind('/') + 1) + "memory.stat";
}

// The soft address-space limit as getrlimit gives it.
inline std::optional<std::uint64_t> AddressSpaceLimitBytes(rlim_t soft) {
  if (soft == RLIM_INFINITY) return std::nullopt;
  return static_cast<std::uint64_t>(soft);
}

// The memory limit files that bind a process whose /proc/self/cgroup reads
// procSelfCgroup, under the cgroup file systems mounted at `mount`: its own
// group's and every parent's up to the hierarchy's root, since a parent's
// limit binds its children too. Version 2 ("0::/path") and the version 1
// memory controller ("N:memory:/path", perhaps among other controllers)
// both count; files that do not exist are skipped by the reader.
inline std::vector<std::string> CgroupLimitFiles(std::string_view procSelfCgroup,
                                                 std::string_view mount = "/sys/fs/cgroup") {
  std::vector<std::string> files;
  auto addChain = [&](const std::string& root, std::string_view path, const char* file) {
    std::string group(memory_detail::Trimmed(path));
    while (!group.empty() && group.back() == '/') group.pop_back();
    for (;;) {
      files.push_back(root + group + "/" + file);
      if (group.empty()) break;
      group.erase(group.rfind('/'));
    }
  };
  memory_detail::FindPiece(procSelfCgroup, '\n', [&](std::string_view line) {
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) return false;
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string_view path = line.substr(second + 1);
    if (path.empty() || path[0] != '/') return false;
    if (line.substr(0, first) == "0" && controllers.empty())
      addChain(std::string(mount), path, "memory.max");
    else if (memory_detail::FindPiece(controllers, ',', [](std::string_view c) { return c == "memory"; }))
      addChain(std::string(mount) + "/memory", path, "memory.limit_in_bytes");
    return false;
  });
  return files;
}

// The room left under the tightest limit, never below 0: what the machine
// still has available and what the cgroups leave as they are (both already
// count this process with everyone else), and the address-space limit less
// the address space the process holds. With no limit known at all, the
// largest number.
inline std::uint64_t MemoryLeft(const MemoryLimits& limits) {
  std::uint64_t left = std::numeric_limits<std::uint64_t>::max();
  auto under = [&](const std::optional<std::uint64_t>& room) {
    if (room) left = std::min(left, *room);
  };
  under(limits.machine);
  if (limits.addressSpace)
    under(*limits.addressSpace > limits.mapped ? *limits.addressSpace - limits.mapped : std::uint64_t{0});
  under(limits.cgroup);
  return left;
}

// The least room the process's cgroups leave now; none outside a limited one.
// Cheap enough to read while a long piece of work runs: under a cgroup no
// allocation fails, the kernel kills the process at the limit instead.
inline std::optional<std::uint64_t> ReadCgroupRoom() {
  std::optional<std::uint64_t> least;
  for (const std::string& file : CgroupLimitFiles(memory_detail::FileText("/proc/self/cgroup"))) {
    const std::string limit = memory_detail::FileText(file);
    if (limit.empty() || !CgroupLimitBytes(limit)) continue;
    const auto room = CgroupRoomBytes(limit, memory_detail::FileText(CgroupUsageFile(file)),
                                      memory_detail::FileText(CgroupStatFile(file)));
    if (room) least = std::min(least.value_or(*room), *room);
  }
  return least;
}

// The limits this process meets now, read from /proc, getrlimit and the
// cgroup file systems.
inline MemoryLimits ReadMemoryLimits() {
  MemoryLimits limits;
  limits.machine = KilobyteField(memory_detail::FileText("/proc/meminfo"), "MemAvailable");
  const std::string status = memory_detail::FileText("/proc/self/status");
  limits.mapped = KilobyteField(status, "VmSize").value_or(0);
  limits.resident = KilobyteField(status, "VmRSS").value_or(0);
  rlimit addressSpace{};
  if (getrlimit(RLIMIT_AS, &addressSpace) == 0) limits.addressSpace = AddressSpaceLimitBytes(addressSpace.rlim_cur);
  limits.cgroup = ReadCgroupRoom();
  return limits;
}

// Whether files written into `folder` take memory rather than disk (a tmpfs
// or a ramfs): there the pictures' working copies count against the same
// room as the pictures themselves.
inline bool FolderHoldsFilesInMemory(const std::string& folder) {
  struct statfs about {};
  if (folder.empty() || ::statfs(folder.c_str(), &about) != 0) return false;
  constexpr decltype(about.f_type) kTmpfs = 0x01021994, kRamfs = static_cast<decltype(about.f_type)>(0x858458f6);
  return about.f_type == kTmpfs || about.f_type == kRamfs;
}

}  // namespace ryn
