#include "frame.h"
#include "converter_lens_table.h"

namespace stitcherRyn {

bool DllMain(void* /*module*/, unsigned reason, void* /*reserved*/) {
  if (reason == kProcessAttach) buildConverterLensTable();
  // Detaching frees nothing: all module state is static.
  return true;
}

namespace {
__attribute__((constructor)) void onLibraryLoad() { DllMain(nullptr, kProcessAttach, nullptr); }
}  // namespace

}  // namespace stitcherRyn
