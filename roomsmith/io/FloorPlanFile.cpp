#include "FloorPlanFile.h"

#include <algorithm>
#include <cstdio>

#include "app/ProgramFolder.h"
#include "decoration/DecorationContent.h"
#include "files/InputFile.h"

namespace ryn::roomsmith {

const std::array<std::uint8_t, kHeaderSize>& FileHeader() {
  static const std::array<std::uint8_t, kHeaderSize> header = [] {
    std::array<std::uint8_t, kHeaderSize> b{'R', 'S', 'M', 'S', 'A', 'V', 'E'};
    const auto s = [&b](std::size_t i) { return static_cast<std::int32_t>(static_cast<std::int8_t>(b[i])); };
    for (std::size_t i = 7; i < kHeaderSize; ++i)
      b[i] = static_cast<std::uint8_t>(((s(i - 1) + s(i - 2)) * s(i - 3)) >> 3);
    return b;
  }();
  return header;
}

DocumentParts PartsOf(const FloorPlanDocument& d) {
  return DocumentParts{d.sketch, d.canvas, d.scroll, d.decoration, d.view};
}

std::vector<std::uint8_t> SerializeDocument(const DocumentParts& parts) {
  ByteWriter out;
  for (const std::uint8_t b : FileHeader()) out.U8(b);
  parts.sketch.Save(out);
  // An untouched scroll is written as the file holds it, not as the
  // current work area's size gives it.
  SketchScroll scroll = parts.scroll;
  parts.canvas.ToWrite(scroll).Save(out);
  scroll.Save(out);
  WriteDecorationBlock(out, parts.decoration, parts.sketch);
  parts.view.Save(out);
  return out.Take();
}

ReadResult ParseDocument(const std::uint8_t* data, std::size_t size, const std::string& programFolder) {
  ReadResult result;
  const auto& header = FileHeader();
  const std::size_t compared = std::min(size, kHeaderSize);
  if (!std::equal(header.begin(), header.begin() + compared, data)) {
    result.error = "not a floor plan document (header)";
    result.reason = kNotADocument;
    return result;
  }
  // The first bytes of a document and no more: a save that never finished.
  if (size < kHeaderSize) {
    result.error = "the file ends within its header";
    result.reason = kDocumentCutOff;
    return result;
  }
  ByteReader in(data + kHeaderSize, size - kHeaderSize);
  // Without a folder of their own, stored data paths are the editor's.
  const std::string folder = programFolder.empty() ? ProgramFolder() : programFolder;
  FloorPlanDocument d;
  const bool ok = d.sketch.Load(in) && d.canvas.Load(in) && d.scroll.Load(in) &&
                  ReadDecorationBlock(in, d.decoration, d.sketch, folder) &&
                  d.view.Load(in);
  if (!ok) {
    result.error = in.Error().empty() ? "the document is damaged" : in.Error();
    result.reason = in.EndedEarly() ? kDocumentCutOff : kDocumentDamaged;
    return result;
  }
  if (in.Left() != 0) {
    result.error = "the document has bytes after its view block";
    result.reason = kDocumentDamaged;
    return result;
  }
  d.canvas.RememberStoredScroll(d.scroll);
  result.document = std::move(d);
  return result;
}

namespace {

// Far above any plan the sketch limits allow; a bigger file is not read into memory.
constexpr std::uint64_t kMaxDocumentBytes = 64 << 20;

// Regular files only: a named pipe typed into the Open dialog is refused
// without waiting for a writer that never comes.
files::OpenFailure ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes) {
  std::string read;
  const files::OpenFailure failure = files::ReadWholeFile(path, kMaxDocumentBytes, read);
  if (failure == files::OpenFailure::None) bytes.assign(read.begin(), read.end());
  return failure;
}

}  // namespace

ReadResult ReadDocument(const std::string& path, const std::string& programFolder) {
  std::vector<std::uint8_t> bytes;
  if (const files::OpenFailure failure = ReadWholeFile(path, bytes); failure != files::OpenFailure::None) {
    ReadResult result;
    result.reason = files::OpenFailureText(failure);
    result.error = "the file cannot be opened: " + result.reason;
    return result;
  }
  return ParseDocument(bytes.data(), bytes.size(), programFolder);
}

bool DocumentChanged(const DocumentParts& parts, const std::string& documentName) {
  if (parts.sketch.GetPointCount() == 0 &&
      (!parts.decoration.content || !parts.decoration.content->HasPlacedObjects()))
    return false;
  if (documentName.empty()) return true;
  std::vector<std::uint8_t> saved;
  // A saved file that is gone or unreadable cannot be the same as the plan.
  if (ReadWholeFile(documentName, saved) != files::OpenFailure::None) return true;
  // Comparing with the bytes a save would write now; no temporary file needed.
  return saved != SerializeDocument(parts);
}

void NewDocument(FloorPlanDocument& d, int workAreaWidth, int workAreaHeight) {
  d.sketch.Clear();
  d.canvas.Reset();
  d.scroll = SketchScroll{};
  // The preferences and the illumination switch belong to the program's
  // run, not to the plan: they stay.
  DecorationBlock empty;
  empty.showIllumination = d.decoration.showIllumination;
  empty.properties = d.decoration.properties;
  d.decoration = empty;
  // The work-area sliders at 0.5 scroll the canvas to its middle.
  d.canvas.scrollX = static_cast<std::int32_t>((d.canvas.zoom * d.canvas.canvasWidth - workAreaWidth) * d.scroll.x);
  d.canvas.scrollY = static_cast<std::int32_t>((d.canvas.zoom * d.canvas.canvasHeight - workAreaHeight) * d.scroll.y);
  d.view.NewDocument(d.canvas.canvasWidth, d.canvas.canvasHeight);
}

}  // namespace ryn::roomsmith
