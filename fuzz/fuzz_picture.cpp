// Pictures other than BMP, read by the class library through the toolkit's
// decoders: any refusal must be one of the library's exceptions, and a loaded
// picture must be whole.
#include "fuzz_support.h"
#include "vcl/Graphics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An extension no decoder claims, so the decoder is picked by the content.
  static const std::string path = ryn_fuzz::ScratchPath(".picture");
  ryn_fuzz::WithScratch(path, data, size, [](const std::string& file) {
    TPicture picture;
    try {
      picture.LoadFromFile(file);
    } catch (const EInvalidGraphic&) {
      return;
    } catch (const EInOutError&) {
      return;
    }
    TBitmap* bitmap = picture.Bitmap();
    if (bitmap->Width() != picture.Width() || bitmap->Height() != picture.Height()) std::abort();
    for (int y = 0; y < bitmap->Height(); ++y) {
      if (bitmap->ScanLine(y) == nullptr) std::abort();
    }
  });
  return 0;
}
