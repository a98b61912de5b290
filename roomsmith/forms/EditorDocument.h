// The main window's document file: writes the plan from the windows that
// hold it, and reads a file into a fresh document that replaces the open
// one only when the whole file was sound.
//
// Sketch mode keeps the sketch block once it offers it (CanvasRecord and
// ScrollRecord), and decoration mode the decoration model once it has one;
// until then this store keeps the blocks it read.
#pragma once

#include "forms/ModeControllers.h"
#include "io/FloorPlanFile.h"

class TfrmMain;
class TfrmProperties;

namespace ryn::roomsmith {

class EditorDocument : public DocumentStore {
 public:
  EditorDocument(TfrmMain* main, TfrmProperties* properties);

  bool Changed() override;
  // False, after the save error, when the file could not be written; a
  // previous file stays as it was.
  bool Write(const std::string& path) override;
  // False, after the open error, when the file was refused; the open plan
  // stays as it was.
  bool Read(const std::string& path) override;
  void NewDocument() override;

  // What the store keeps itself.
  const FloorPlanDocument& Kept() const { return kept_; }
  FloorPlanDocument& Kept() { return kept_; }
  // Why the last read or write failed, for the log and tests.
  const std::string& LastError() const { return error_; }

 private:
  // The current plan as the writer reads it; `decoration` and `view` are filled here.
  DocumentParts Parts(DecorationBlock& decoration, ViewValues& view);
  // Sketch mode when it keeps the sketch block; null while this store does.
  const SketchController* SketchOwner() const;

  TfrmMain* main_;
  TfrmProperties* properties_;
  FloorPlanDocument kept_;
  std::string error_;
};

}  // namespace ryn::roomsmith
