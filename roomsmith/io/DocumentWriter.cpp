// Saving lives apart from reading so that the reader can be built alone
// (the fuzz target compiles only the model and the reader).
#include <cstdio>

#include "FloorPlanFile.h"

#if __has_include("imagefiles/AtomicFileWriter.h")
#include "imagefiles/AtomicFileWriter.h"
#else
#include "core/AtomicFileWriter.h"
#endif

namespace ryn::roomsmith {

bool WriteDocument(const std::string& path, const DocumentParts& parts, std::string* error) {
  const std::vector<std::uint8_t> bytes = SerializeDocument(parts);
  AtomicFileWriter writer(path);
  const auto fail = [error](const char* why) {
    if (error) *error = why;
    return false;
  };
  if (!writer.Open()) return fail("the folder does not take the file");
  if (std::fwrite(bytes.data(), 1, bytes.size(), writer.Stream()) != bytes.size())
    return fail("the file could not be written");
  if (!writer.Commit()) return fail("the file could not be written");
  return true;
}

}  // namespace ryn::roomsmith
