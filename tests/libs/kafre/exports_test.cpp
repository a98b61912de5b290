/*
 * Checks the library's export table against its compiled functions and its loaded binary. At
 * compile time, each exported function's argument byte count must equal the count recorded in
 * kKafreExports. At run time, the table must list every name once with a valid decoration, and the
 * built library must export exactly those names. A fixture loads the library with dlopen before
 * each test and closes it afterwards. The tests then resolve each name, confirm that aliases share
 * one address, and call the getters for their fixed values.
 */
#include "kafre.h"
#include "kafre_exports.h"

#include "kafre_frame.h"
#include "support/elf_symbols.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

namespace {

// A caller binding by a decorated name pushes exactly that many argument bytes.
#define CHECK_ARG_BYTES(fn)                                                                   \
  static_assert([] {                                                                          \
    for (const RynExport& e : kKafreExports)                                                  \
      if (std::string_view(e.name) == #fn) return e.argBytes == rynArgBytes<decltype(&fn)>(); \
    return false;                                                                             \
  }(), #fn " does not match its decorated byte count");
// The lambda scans the table during compilation, so a listed function with a missing table entry
// fails the build just as a wrong byte count does.
KAFRE_EXPORT_LIST(CHECK_ARG_BYTES)
#undef CHECK_ARG_BYTES

TEST(KafreExports, TableHoldsEveryDecoratedNameOnce) {
  // The count is fixed, so adding or removing an export means updating it here.
  ASSERT_EQ(std::size(kKafreExports), 23u);
  std::set<std::string> seen;
  for (const RynExport& e : kKafreExports) {
    EXPECT_TRUE(seen.insert(e.name).second) << e.name;
    // The single undecorated export must repeat its plain name as its decorated form; every other
    // entry is checked against its name and argBytes.
    if (std::string_view(e.name) == kKafreUndecoratedExport) {
      EXPECT_STREQ(e.decorated, e.name);
    } else {
      EXPECT_TRUE(rynDecorationMatches(e.decorated, e.name, e.argBytes)) << e.decorated;
    }
  }
}

TEST(KafreExports, SharedLibraryExportsExactlyTheTable) {
  std::set<std::string> expected;
  for (const RynExport& e : kKafreExports) expected.insert(e.name);
  // This is set equality, so an extra exported symbol fails just as a missing one does.
  EXPECT_EQ(rtest::exportedSymbols(KAFRE_SO), expected);
}

class KafreLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    // RTLD_NOW resolves all symbols at load time, so an unresolved dependency fails here rather
    // than at a later call.
    lib_ = dlopen(KAFRE_SO, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib_, nullptr) << dlerror();
  }
  void TearDown() override {
    // SetUp's failed assertion can leave lib_ null, and TearDown still runs.
    if (lib_) dlclose(lib_);
  }
  void* sym(const char* name) { return dlsym(lib_, name); }
  void* lib_ = nullptr;
};

TEST_F(KafreLibrary, EveryNameResolves) {
  for (const RynExport& e : kKafreExports) EXPECT_NE(sym(e.name), nullptr) << e.name;
}

TEST_F(KafreLibrary, NamesThatShareOneFunctionHaveOneAddress) {
  EXPECT_EQ(sym("getResolutionAligningAdvanced"), sym("getResolutionAligningClassic"));
  EXPECT_EQ(sym("getResolutionTunning"), sym("getResolutionPointsSigma"));
  EXPECT_NE(sym("getResolutionAligningClassic"), sym("getResolutionPointsSigma"));
}

TEST_F(KafreLibrary, ConstantGettersReturnTheirValues) {
  struct IntCase {
    const char* name;
    int value;
  };
  for (const IntCase& c : {IntCase{"getResolutionAligningClassic", 250},
                           IntCase{"getResolutionAligningAdvanced", 250},
                           IntCase{"getResolutionAligningLens", 150},
                           IntCase{"getResolutionPointsSigma", 500},
                           IntCase{"getResolutionTunning", 500},
                           IntCase{"getResolutionPoints", 400},
                           IntCase{"getHFOVPointsSigma", 170}}) {
    auto fn = reinterpret_cast<int (*)()>(sym(c.name));
    ASSERT_NE(fn, nullptr) << c.name;
    EXPECT_EQ(fn(), c.value) << c.name;
  }
  EXPECT_TRUE(reinterpret_cast<bool (*)()>(sym("getNoBlackPointsSigma"))());
  EXPECT_EQ(reinterpret_cast<double (*)()>(sym("getStepAligningLens"))(), 5.0);
  EXPECT_EQ(reinterpret_cast<double (*)()>(sym("getTunningIntervalAligningLens"))(), 4.0);

  // The outputs start at zero, so any value the getter leaves unwritten shows.
  int a = 0, b = 0, c = 0, d = 0;
  reinterpret_cast<void (*)(int*, int*, int*, int*)>(sym("getOverlapAligningClassic"))(&a, &b, &c, &d);
  EXPECT_EQ(std::vector<int>({a, b, c, d}), std::vector<int>({5, 90, 10, 10}));
  a = b = 0;
  reinterpret_cast<void (*)(int*, int*)>(sym("getOverlapAligningTunning"))(&a, &b);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 5);
}

TEST(KafreLoadHandler, ReportsSuccessForEveryReason) {
  // 77 is none of the named reasons, and the handler must still report success.
  for (unsigned reason : {kafre::kProcessDetach, kafre::kProcessAttach, kafre::kThreadAttach,
                          kafre::kThreadDetach, 77u}) {
    EXPECT_TRUE(kafre::DllMain(nullptr, reason, nullptr)) << reason;
  }
}

}  // namespace
