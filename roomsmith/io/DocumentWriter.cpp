// Saving lives apart from reading so that the reader can be built alone
// (the fuzz target compiles only the model and the reader).
#include <cstdio>

#include "FloorPlanFile.h"

#include "imagefiles/AtomicFileWriter.h"

namespace ryn::roomsmith {

bool WriteDocument(const std::string& path, const DocumentParts& parts, imagefiles::WriteFailure* why) {
  const std::vector<std::uint8_t> bytes = SerializeDocument(parts);
  imagefiles::AtomicFileWriter writer(path);
  bool ok = writer.Open();
  if (ok && std::fwrite(bytes.data(), 1, bytes.size(), writer.Stream()) != bytes.size()) {
    writer.Discard();
    ok = false;
  }
  ok = ok && writer.Commit();
  if (why) *why = ok ? imagefiles::WriteFailure::None : writer.Failure();
  if (!ok && why && *why == imagefiles::WriteFailure::None) *why = imagefiles::WriteFailure::Unwritable;
  return ok;
}

}  // namespace ryn::roomsmith
