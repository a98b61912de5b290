// Every program that stands for the editor in a test or a benchmark (the
// random user's copy of it, the benchmarks of its sessions, memory and
// drags, the idle test) runs on the allocator the editor runs on, with the
// same settings: their memory figures are the editor's only then. Read from
// the programs themselves, as ldd and the dynamic symbol table show them.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/elf_symbols.h"

namespace {

struct Program {
  std::string name;
  std::string path;
};

// "name=path|name=path", from the build.
std::vector<Program> StandIns() {
  std::vector<Program> programs;
  std::stringstream list(ROOMSMITH_STAND_INS);
  std::string item;
  while (std::getline(list, item, '|')) {
    const std::size_t at = item.find('=');
    if (at != std::string::npos) programs.push_back({item.substr(0, at), item.substr(at + 1)});
  }
  return programs;
}

// The allocator a program loads in place of the C library's, and whether
// the program sets it up itself.
struct Allocator {
  std::vector<std::string> libraries;
  bool settings = false;
  bool operator==(const Allocator&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Allocator& a) {
  out << "{";
  for (const std::string& l : a.libraries) out << l << " ";
  return out << (a.settings ? "with its settings}" : "without settings}");
}

Allocator AllocatorOf(const std::string& path) {
  Allocator a;
  for (const std::string& library : rtest::neededLibraries(path))
    if (library.find("malloc") != std::string::npos) a.libraries.push_back(library);
  a.settings = rtest::exportedSymbols(path).count("malloc_conf") > 0;
  return a;
}

TEST(RoomsmithProgram, LinksTheAllocatorThatGivesFreedPagesBack) {
  ASSERT_TRUE(std::filesystem::exists(ROOMSMITH_PROGRAM)) << ROOMSMITH_PROGRAM;
  const Allocator program = AllocatorOf(ROOMSMITH_PROGRAM);
#if defined(RYN_RETURNING_HEAP)
  EXPECT_FALSE(program.libraries.empty()) << "the editor loads no allocator of its own";
  EXPECT_TRUE(program.settings) << "the editor does not set its allocator up";
#else
  // The sanitizer builds: their runtimes bring the allocator.
  EXPECT_EQ(program, Allocator{});
#endif
}

class StandIn : public testing::TestWithParam<Program> {};

TEST_P(StandIn, RunsOnTheEditorsAllocator) {
  ASSERT_TRUE(std::filesystem::exists(GetParam().path)) << GetParam().path;
  EXPECT_EQ(AllocatorOf(GetParam().path), AllocatorOf(ROOMSMITH_PROGRAM))
      << GetParam().name << " stands for the editor on another allocator";
}

// A build without window tests and benchmarks has none.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(StandIn);
INSTANTIATE_TEST_SUITE_P(Programs, StandIn, testing::ValuesIn(StandIns()),
                         [](const testing::TestParamInfo<Program>& info) { return info.param.name; });

}  // namespace
