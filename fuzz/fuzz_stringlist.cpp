// String lists read from files: any bytes load, and the text saved again
// loads back as the same lines.
#include "fuzz_support.h"
#include "vcl/Classes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = ryn_fuzz::ScratchPath(".txt");
  ryn_fuzz::WithScratch(path, data, size, [](const std::string& file) {
    TStringList lines;
    lines.LoadFromFile(file);
    TStringList again;
    again.SetText(lines.Text());
    if (again.Count() != lines.Count()) std::abort();
    for (int i = 0; i < lines.Count(); ++i) {
      if (again[i] != lines[i]) std::abort();
    }
  });
  return 0;
}
