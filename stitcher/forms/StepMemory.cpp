#include "StepMemory.h"

#include <sys/stat.h>

#include <algorithm>

#include "core/project/MessageTexts.h"
#include "core/stitching/MemoryWatch.h"
#include "imagefiles/FileManager.h"
#include "memory_budget.h"
#include "vcl/Forms.h"

using namespace ryn::stitcher;

namespace {

String Megabytes(std::uint64_t bytes, bool up) {
  return IntToStr(static_cast<std::int64_t>((bytes + (up ? (1 << 20) - 1 : 0)) >> 20));
}

}  // namespace

String MemoryShortText(int message, const String& format, std::uint64_t needed) {
  const std::uint64_t room = RoomForAStep();
  String text = LoadMessageText(message, "$FORMAT$", format, "$NEEDED$", Megabytes(needed, true));
  const String left = Megabytes(room, false);
  for (std::size_t at = text.find("$LEFT$"); at != String::npos; at = text.find("$LEFT$", at + left.size()))
    text.replace(at, 6, left);
  return text;
}

bool ParkedPicturesStayInMemory() {
  // The project's working folder lies in the per-user folder, which is made
  // with the first of them: until then, the folder it will be made in.
  String folder = ryn::imagefiles::FileManager::CommonFolder();
  struct stat about {};
  if (::stat(folder.c_str(), &about) != 0) {
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    folder = folder.substr(0, folder.rfind('/') + 1);
  }
  return ryn::FolderHoldsFilesInMemory(folder);
}

std::uint64_t ViewerBytes(int width, int height) {
  const std::uint64_t pixels = width > 0 && height > 0 ? static_cast<std::uint64_t>(width) * height : 0;
  // A ray of 8 bytes and a frame pixel of 4 for every pixel of the window,
  // and the window's own picture of 4.
  const std::uint64_t screen = static_cast<std::uint64_t>(std::max(Screen->Width(), 0)) * std::max(Screen->Height(), 0);
  return pixels * 4 + screen * 16;
}
