/*
 * Checks that the stitcherRyn export table, the header's declarations and the built shared library
 * agree. At compile time, each name in STCRYN_EXPORT_LIST must find its table row with the byte
 * count that rynArgBytes computes from the declared type. At run time, the tests check the table's
 * count, decorated spelling and uniqueness, compare it with the library's exported symbols, and
 * resolve each name through the dynamic loader. A last test calls DllMain with each reason
 * constant and with an unknown one.
 */
#include "stitcherRyn.h"
#include "stitcherRyn_exports.h"

#include "frame.h"
#include "support/elf_symbols.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Every declaration in the header must take exactly the argument bytes its
// decorated name promises, or a caller binding by that name would pass garbage.
#define CHECK_ARG_BYTES(fn)                                                              \
  static_assert([] {                                                                     \
    for (const RynExport& e : kStitcherRynExports)                                       \
      if (std::string_view(e.name) == #fn) return e.argBytes == rynArgBytes<decltype(&fn)>(); \
    return false;                                                                        \
  }(), #fn " does not match its decorated byte count");
// Expands to one static_assert per listed name; a name with no table row makes the lambda return
// false and stops the build.
STCRYN_EXPORT_LIST(CHECK_ARG_BYTES)
#undef CHECK_ARG_BYTES

TEST(StitcherRynExports, TableHoldsEveryDecoratedNameOnce) {
  ASSERT_EQ(std::size(kStitcherRynExports), static_cast<size_t>(kStitcherRynExportCount));
  ASSERT_EQ(kStitcherRynExportCount, 53);
  std::set<std::string> seen;
  for (const RynExport& e : kStitcherRynExports) {
    const std::string name = e.name;
    // For example, a 64-byte getBlendedRegion must read _getBlendedRegion@64.
    EXPECT_EQ(std::string(e.decorated), "_" + name + "@" + std::to_string(e.argBytes));
    EXPECT_TRUE(seen.insert(name).second) << name;
    if (name == "getBlendedRegion") {
      EXPECT_EQ(e.argBytes, 64);
    } else {
      EXPECT_TRUE(name.ends_with("_STCRyn")) << name;
    }
  }
}

TEST(StitcherRynExports, SharedLibraryExportsExactlyTheTable) {
  std::set<std::string> expected;
  for (const RynExport& e : kStitcherRynExports) expected.insert(e.name);
  // Set equality fails on a missing symbol and on an extra one.
  EXPECT_EQ(rtest::exportedSymbols(STITCHERRYN_SO), expected);
}

TEST(StitcherRynExports, EveryNameResolvesThroughTheLoader) {
  void* lib = dlopen(STITCHERRYN_SO, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  for (const RynExport& e : kStitcherRynExports) {
    EXPECT_NE(dlsym(lib, e.name), nullptr) << e.name;
  }
  dlclose(lib);
}

TEST(StitcherRynLoadHandler, ReportsSuccessForEveryReason) {
  for (unsigned reason : {stitcherRyn::kProcessDetach, stitcherRyn::kProcessAttach,
                          stitcherRyn::kThreadAttach, stitcherRyn::kThreadDetach, 77u}) {
    // 77 is none of the named reasons, and it must still report success.
    EXPECT_TRUE(stitcherRyn::DllMain(nullptr, reason, nullptr)) << reason;
  }
}

}  // namespace
