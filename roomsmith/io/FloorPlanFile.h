// The floor plan document ("rsm"): a 32-byte kind header, the sketch block
// (sketch, canvas, scroll), the decoration block and the 81-byte view block,
// little-endian without padding.
//
// Reading builds a complete new document or nothing: every count is checked
// against the bytes left, every index and kind against what it names, and
// the caller swaps the result in only on success, so a damaged file never
// touches the open plan. Saving writes a temporary file beside the target and
// renames it over the target once all bytes are on disk.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/DocumentValues.h"
#include "imagefiles/WriteFailure.h"
#include "model/Sketch.h"

namespace ryn::roomsmith {

inline constexpr std::size_t kHeaderSize = 32;
// "RSMSAVE" and the bytes derived from it.
const std::array<std::uint8_t, kHeaderSize>& FileHeader();

// Everything a document holds, as the reader hands it over.
struct FloorPlanDocument {
  uSetObj sketch;
  CanvasValues canvas;
  SketchScroll scroll;
  DecorationBlock decoration;
  ViewValues view;
};

// What the writer reads: the parts stay with their owners (sketch mode owns
// the sketch and canvas, the main window the view values).
struct DocumentParts {
  const uSetObj& sketch;
  const CanvasValues& canvas;
  const SketchScroll& scroll;
  const DecorationBlock& decoration;
  const ViewValues& view;
};
DocumentParts PartsOf(const FloorPlanDocument& document);

std::vector<std::uint8_t> SerializeDocument(const DocumentParts& parts);

struct ReadResult {
  std::optional<FloorPlanDocument> document;  // set only when the whole file was sound
  std::string error;                          // why not, in detail, for the log
  std::string reason;                         // why not, as the open error tells the user
};
// The reasons the open error names besides those of opening the file
// (files::OpenFailureText).
inline constexpr const char* kNotADocument = "not a Roomsmith document";
inline constexpr const char* kDocumentCutOff = "the file is cut off";
inline constexpr const char* kDocumentDamaged = "the file is damaged";
// Data paths stored in the decoration block are made whole with the
// program folder (its trailing '/' included); none given, the editor's own
// (ProgramFolder) is taken.
ReadResult ParseDocument(const std::uint8_t* data, std::size_t size, const std::string& programFolder = {});
ReadResult ReadDocument(const std::string& path, const std::string& programFolder = {});

// Writes through a temporary file and a rename; false (with the reason in
// `why`) leaves any previous file as it was. A read-only file is replaced
// only with the user's consent (imagefiles/AtomicFileWriter.h).
bool WriteDocument(const std::string& path, const DocumentParts& parts, imagefiles::WriteFailure* why = nullptr);

// Whether the plan differs from its saved file. A plan without sketch
// points, furniture or stairs never counts as changed; an unnamed or
// unreadable saved file always does. The plan itself is not touched.
bool DocumentChanged(const DocumentParts& parts, const std::string& documentName);

// A new document: an empty sketch on a 2048 x 1536 canvas scrolled to the
// middle of a work area of the given size, the view values of a new plan.
void NewDocument(FloorPlanDocument& document, int workAreaWidth, int workAreaHeight);

}  // namespace ryn::roomsmith
