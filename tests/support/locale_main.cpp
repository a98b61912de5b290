// main of the plain tests that run in the user's locale, as the programs do:
// the toolkit sets the C library's locale from the environment when a
// program starts, so these set it the same way before the tests run. CTest
// runs them once more in a locale that writes a decimal comma.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
