// JPEG pictures and smart JPEG panoramas: the in-memory decoder, the trailer
// reader and the file reader behind the image player.
#include "fuzz_support.h"
#include "imagefiles/JpegCodec.h"
#include "imagefiles/SmartTrailer.h"

using namespace ryn::imagefiles;

namespace {

struct DiscardRows : JpegRowSink {
  std::string row;
  int width = 0;
  int height = 0;
  bool Begin(int w, int h) override {
    width = w;
    height = h;
    row.assign(static_cast<std::size_t>(w) * 3, '\0');
    return true;
  }
  std::uint8_t* Row(int y) override {
    if (y < 0 || y >= height) std::abort();
    return reinterpret_cast<std::uint8_t*>(row.data());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  DiscardRows rows;
  DecodeJpegMemory(data, size, rows);
  SmartPanoramaData trailer;
  ReadSmartTrailer(data, size, false, trailer);

  static const std::string path = ryn_fuzz::ScratchPath(".jpg");
  ryn_fuzz::WithScratch(path, data, size, ryn_fuzz::Play);
  return 0;
}
