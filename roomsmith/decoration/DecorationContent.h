// The decoration of one document: its model together with the lamps and
// lamp groups that belong to it. Lamps and groups live in module-level
// lists that the drawing, the panels and the writers read; a content that is
// not the open plan's keeps its lists aside and lends them to the module
// only while it is read or written. So a file can be read completely, and
// refused, without the open plan ever seeing a lamp or group of it.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "decoration/LampGroups.h"
#include "decoration/Light2D.h"
#include "decoration/TextureMode.h"
#include "model/ByteStream.h"
#include "model/DocumentValues.h"
#include "model/Sketch.h"

namespace ryn::roomsmith {

class DecorationContent {
 public:
  // An empty model, as a new document has; programFolder ends with '/'.
  explicit DecorationContent(std::string programFolder);
  // The open plan's model as its owner (the decoration controller) keeps it,
  // with the module's lists: what the document writes from. The content
  // neither owns nor clears the model or the lists.
  static std::shared_ptr<DecorationContent> Live(uTextureMode& model, std::string programFolder);
  ~DecorationContent();
  DecorationContent(const DecorationContent&) = delete;
  DecorationContent& operator=(const DecorationContent&) = delete;

  uTextureMode& Model() { return *model_; }
  const uTextureMode& Model() const { return *model_; }
  const std::string& ProgramFolder() const { return programFolder_; }

  // Runs f while this content's lamps and groups are the module's lists.
  template <typename F>
  decltype(auto) WithLists(F&& f) const {
    Lend lend(*this);
    return std::forward<F>(f)();
  }

  // This content becomes the open plan: its lists stay the module's from
  // now on. What the module held before is kept aside and comes back when
  // the content goes.
  void MakeCurrent();
  bool IsCurrent() const { return current_; }

  // Furniture and stairs: what makes a plan without sketch points worth saving.
  bool HasPlacedObjects() const;

 private:
  class Lend {
   public:
    explicit Lend(const DecorationContent& c);
    ~Lend();
    Lend(const Lend&) = delete;
    Lend& operator=(const Lend&) = delete;

   private:
    const DecorationContent& content_;
    bool swapped_;
  };
  void Swap() const;

  struct Borrowed {};
  DecorationContent(Borrowed, uTextureMode& model, std::string programFolder);

  std::string programFolder_;
  std::unique_ptr<uTextureMode> owned_;
  uTextureMode* model_ = nullptr;
  // This content's lists while it is not lent; the module's own while it is.
  mutable LampListState lamps_;
  mutable GroupListState groups_;
  mutable int lent_ = 0;
  bool current_ = false;
};

// The decoration block of the document. A block without content writes what
// a new, never decorated plan writes: every set present and empty, no lamp
// list, no groups, no building outlines, and the module's ambient light.
void WriteDecorationBlock(ByteWriter& out, const DecorationBlock& block, const uSetObj& sketch);
// Reads the block into `block` with a new content; false, with the reader
// failed and `block` untouched, on any fault.
bool ReadDecorationBlock(ByteReader& in, DecorationBlock& block, const uSetObj& sketch,
                         const std::string& programFolder);

// Replaces the open plan's decoration (the live model and the module's lamp
// and group lists) with a document's content read before, which is known to
// be sound; `block` is the block it came with.
bool TakeDecoration(const DecorationBlock& block, const uSetObj& sketch, uTextureMode& live);

}  // namespace ryn::roomsmith
