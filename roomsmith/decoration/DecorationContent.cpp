#include "decoration/DecorationContent.h"

namespace ryn::roomsmith {

DecorationContent::DecorationContent(std::string programFolder) : programFolder_(std::move(programFolder)) {
  // The model's own sets start empty; a new model holds no lamp or group.
  WithLists([this] {
    owned_ = std::make_unique<uTextureMode>();
    model_ = owned_.get();
  });
}

DecorationContent::DecorationContent(Borrowed, uTextureMode& model, std::string programFolder)
    : programFolder_(std::move(programFolder)), model_(&model), current_(true) {}

std::shared_ptr<DecorationContent> DecorationContent::Live(uTextureMode& model, std::string programFolder) {
  return std::shared_ptr<DecorationContent>(new DecorationContent(Borrowed{}, model, std::move(programFolder)));
}

DecorationContent::~DecorationContent() {
  if (!owned_) return;  // the open plan's model stays with its owner
  // Lamps unlist themselves from the list they stand in: everything of this
  // content goes while its lists are the module's.
  if (!current_ && lent_ == 0) Swap();
  owned_.reset();
  ClearGroups();
  ClearLampList();
  Swap();
}

void DecorationContent::Swap() const {
  SwapLampList(lamps_);
  SwapGroupList(groups_);
}

DecorationContent::Lend::Lend(const DecorationContent& c) : content_(c), swapped_(!c.current_ && c.lent_ == 0) {
  if (swapped_) content_.Swap();
  ++content_.lent_;
}

DecorationContent::Lend::~Lend() {
  --content_.lent_;
  if (swapped_) content_.Swap();
}

void DecorationContent::MakeCurrent() {
  if (current_ || !owned_) return;
  if (lent_ == 0) Swap();
  current_ = true;
}

bool DecorationContent::HasPlacedObjects() const {
  return model_->GetFurniture()->GetCount() > 0 || model_->GetStairs()->GetCount() > 0;
}

void WriteDecorationBlock(ByteWriter& out, const DecorationBlock& block, const uSetObj& sketch) {
  if (!block.content) {
    // No lamps or groups, but the ambient light the program shows now: it
    // belongs to the module, not to a model.
    LampListState lamps;
    lamps.ambient = GetAmbientColor();
    lamps.darkness = GetAmbientDarkness();
    GroupListState groups;
    SwapLampList(lamps);
    SwapGroupList(groups);
    {
      const uTextureMode empty;
      empty.Save(out, block, sketch, std::string());
    }
    SwapGroupList(groups);
    SwapLampList(lamps);
    return;
  }
  const DecorationContent& c = *block.content;
  c.WithLists([&] { c.Model().Save(out, block, sketch, c.ProgramFolder()); });
}

bool ReadDecorationBlock(ByteReader& in, DecorationBlock& block, const uSetObj& sketch,
                         const std::string& programFolder) {
  auto content = std::make_shared<DecorationContent>(programFolder);
  DecorationBlock read;
  const bool ok = content->WithLists([&] { return content->Model().Load(in, read, sketch, programFolder); });
  if (!ok) {
    if (in.Ok()) in.Fail("the decoration block is damaged");
    return false;
  }
  read.content = std::move(content);
  block = std::move(read);
  return true;
}

bool TakeDecoration(const DecorationBlock& block, const uSetObj& sketch, uTextureMode& live) {
  if (!block.content) {
    live.Clear();
    ClearLampList();
    return true;
  }
  // The content's own writer and the live model's reader: the one format
  // carries the model over, caches, lamp list and all.
  const DecorationContent& read = *block.content;
  ByteWriter out;
  read.WithLists([&] { read.Model().Save(out, block, sketch, read.ProgramFolder()); });
  ByteReader in(out.Bytes().data(), out.Bytes().size());
  DecorationBlock values;
  return live.Load(in, values, sketch, read.ProgramFolder());
}

}  // namespace ryn::roomsmith
