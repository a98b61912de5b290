// The floor plan document reader. Whatever the bytes, reading answers a
// sound document or a refusal; a document it answers saves to bytes that
// read back to the very same document, the open plan's own model takes it
// over (as opening a file does) and writes those bytes again, and the
// module's lamp and group lists hold nothing of a document once it is gone.
#include <cstdint>
#include <cstdlib>

#include "decoration/DecorationContent.h"
#include "decoration/LampGroups.h"
#include "io/FloorPlanFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace rs = ryn::roomsmith;
  static const bool quiet = [] {
    rs::SetDefaultTextureNotice([](const std::string&, const std::string&, rs::TextureProblem) {});
    return true;
  }();
  (void)quiet;
  // Stored data paths resolve below a folder that does not exist: every
  // texture and furniture entry is then missing, as on a stripped install.
  const std::string program = "/nonexistent/rsm-fuzz/";
  {
    const rs::ReadResult read = rs::ParseDocument(data, size, program);
    if (!read.document) {
      if (read.error.empty()) std::abort();
    } else {
      const rs::FloorPlanDocument& d = *read.document;
      if (!d.sketch.CheckConsistency()) std::abort();
      const auto saved = rs::SerializeDocument(rs::PartsOf(d));
      const rs::ReadResult again = rs::ParseDocument(saved.data(), saved.size(), program);
      if (!again.document || rs::SerializeDocument(rs::PartsOf(*again.document)) != saved) std::abort();

      // The open plan's model, on the module's own lists; the ambient light
      // it takes over is put back so that every input starts alike.
      const rs::TexTint ambient = rs::GetAmbientColor();
      const float darkness = rs::GetAmbientDarkness();
      rs::uTextureMode live;
      if (!rs::TakeDecoration(d.decoration, d.sketch, live)) std::abort();
      rs::DecorationBlock open = d.decoration;
      open.content = rs::DecorationContent::Live(live, program);
      if (rs::SerializeDocument(rs::DocumentParts{d.sketch, d.canvas, d.scroll, open, d.view}) != saved) std::abort();
      open.content.reset();
      live.Clear();
      rs::ClearGroups();
      rs::ClearLampList();
      rs::SetAmbientColor(ambient);
      rs::SetAmbientDarkness(darkness);
    }
  }
  if (rs::GetLightCount() != 0 || rs::GetGroupCount() != 0) std::abort();
  return 0;
}
