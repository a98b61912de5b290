// The settings store's file layer: a values file left by a hand edit (or
// anything else found in its place) is read through the store's own reader,
// then one value is written and read back. The write must keep every other
// value of the file as it was read, and give back exactly what was written.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "settings/SettingsStore.h"

namespace {

const std::string& ScratchRoot() {
  static const std::string root = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/ryn-fuzz-settings-" +
                         std::to_string(static_cast<long>(getpid()));
    ::setenv(ryn::settings::kFolderVariable, folder.c_str(), 1);
    return folder;
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace settings = ryn::settings;
  const std::string key = "Software\\Fuzz";
  const std::string root = ScratchRoot();
  const std::string folder = settings::KeyFolder(key);
  if (folder.empty() || !settings::CreateKey(key)) std::abort();
  const std::string file = folder + "/values.conf";
  if (std::FILE* f = std::fopen(file.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  } else {
    std::abort();
  }
  const settings::ValueList before =
      settings::ParseValues(std::string_view(reinterpret_cast<const char*>(data), size));

  // What the store must answer for each name: the first value of that name.
  std::map<std::string, std::string> expected;
  for (const auto& [name, value] : before) expected.emplace(name, value);
  auto readsAsExpected = [&](const std::string& skip) {
    for (const auto& [name, value] : expected) {
      if (name == skip) continue;
      std::string read;
      if (settings::ReadValue(key, name, &read) != settings::ReadStatus::Found || read != value) std::abort();
    }
  };
  readsAsExpected(std::string());

  // One value written, with the characters the file escapes.
  const std::string name = before.empty() ? std::string("Fuzzed") : before.back().first;
  const std::string value("a=b\\c\nd\r\0e", 10);
  if (!settings::WriteValue(key, name, value)) std::abort();
  std::string read;
  if (settings::ReadValue(key, name, &read) != settings::ReadStatus::Found || read != value) std::abort();
  readsAsExpected(name);

  std::error_code ignored;
  std::filesystem::remove_all(root, ignored);
  return 0;
}
