// Saving lives apart from reading so that the reader can be built alone
// (the fuzz target compiles only the model and the reader).
#include <cstdio>

#include "FloorPlanFile.h"

#include "imagefiles/AtomicFileWriter.h"

namespace ryn::roomsmith {

bool WriteDocument(const std::string& path, const DocumentParts& parts, std::string* error) {
  const std::vector<std::uint8_t> bytes = SerializeDocument(parts);
  imagefiles::AtomicFileWriter writer(path);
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
