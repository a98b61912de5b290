// The floor plan document reader. Whatever the bytes, reading answers a
// sound document or a refusal; a document it answers saves to bytes that
// read back to the very same document.
#include <cstdint>
#include <cstdlib>

#include "io/FloorPlanFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace rs = ryn::roomsmith;
  const rs::ReadResult read = rs::ParseDocument(data, size);
  if (!read.document) {
    if (read.error.empty()) std::abort();
    return 0;
  }
  if (!read.document->sketch.CheckConsistency()) std::abort();
  const auto saved = rs::SerializeDocument(rs::PartsOf(*read.document));
  const rs::ReadResult again = rs::ParseDocument(saved.data(), saved.size());
  if (!again.document || rs::SerializeDocument(rs::PartsOf(*again.document)) != saved) std::abort();
  return 0;
}
