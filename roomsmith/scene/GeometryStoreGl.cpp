// Keeps the scene's surfaces in one vertex buffer of the GL context and draws them from it. The
// first Draw of an item appends its vertices to vertices_ and returns false, so the caller draws
// it call by call. A Scope makes a store the thread's active one and uploads what was appended
// since the last Upload. Later Draws of that item come from the buffer, either at once or gathered
// in pending_ until Flush. Issue points the fixed-function client arrays into the buffer for one
// call and switches them off again, and SetLastAttribs leaves the current normal and texture
// coordinate as call-by-call drawing would.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstddef>
#include <cstdint>

#include "scene/GeometryStore.h"

namespace ryn::roomsmith {

namespace {

// One per thread: each thread's drawing goes through the store its own innermost Scope set.
thread_local uGeometryStore* active = nullptr;

// With an array buffer bound, the GL reads array pointers as byte offsets into that buffer.
const void* At(std::size_t offset) { return reinterpret_cast<const void*>(offset); }

}  // namespace

uGeometryStore* uGeometryStore::Active() { return active; }

// previous_ is restored on leaving, so Scopes nest. Entering the store that is already active
// uploads nothing, which keeps uploads between whole drawings.
uGeometryStore::Scope::Scope(uGeometryStore* store) : previous_(active) {
  active = store;
  // Only between whole drawings: an upload in the middle of one would send
  // the whole buffer again for every piece kept on the way.
  if (store && previous_ != store && store->uploaded_ != store->vertices_.size()) store->Upload();
}

uGeometryStore::Scope::~Scope() { active = previous_; }

bool uGeometryStore::Draw(const void* owner, int variant, Attribs attribs, bool lastAttribs, const Fill& fill,
                          const std::vector<std::uint8_t>* only) {
  // try_emplace adds an empty Item only when (owner, variant) is new; later calls find the same
  // item and never call fill again.
  auto [it, added] = items_.try_emplace({owner, variant});
  Item& item = it->second;
  if (added) {
    // New vertices go at the end of vertices_. Example: with 30 vertices kept and fill adding 12
    // with sizes {4, 8}, first is 30, count 12, firsts {30, 34}, counts {4, 8}.
    item.first = static_cast<std::int32_t>(vertices_.size());
    sizes_.clear();
    fill(vertices_, sizes_);
    item.count = static_cast<std::int32_t>(vertices_.size()) - item.first;
    std::int32_t at = item.first;
    for (const std::int32_t n : sizes_) {
      item.firsts.push_back(at);
      item.counts.push_back(n);
      at += n;
    }
  }
  // The item is not drawable from the buffer when it is new, when it lies past what the last
  // Upload sent, or when no buffer exists. Every Draw of it returns false until an Upload covers
  // it.
  if (added || static_cast<std::size_t>(item.first) + static_cast<std::size_t>(item.count) > uploaded_ ||
      buffer_ == 0) {
    // Drawn call by call after what was gathered: the current normal and
    // texture coordinate end as that drawing leaves them.
    Flush();
    return false;
  }
  // An empty item draws nothing, yet counts as drawn, so the caller does not draw it either.
  if (item.count == 0) return true;
  const bool polygons = !item.firsts.empty();
  const std::vector<std::int32_t>* firsts = &item.firsts;
  const std::vector<std::int32_t>* counts = &item.counts;
  // -1 asks for no current normal and texture coordinate afterwards. Otherwise it is the item's
  // last vertex.
  std::int32_t last = lastAttribs ? item.first + item.count - 1 : -1;
  // only is read per polygon, and polygons past its end are not drawn. The last vertex then moves
  // to the end of the last polygon chosen.
  if (polygons && only) {
    chosenFirsts_.clear();
    chosenCounts_.clear();
    for (std::size_t k = 0; k < item.firsts.size() && k < only->size(); ++k)
      if ((*only)[k]) {
        chosenFirsts_.push_back(item.firsts[k]);
        chosenCounts_.push_back(item.counts[k]);
      }
    // Nothing chosen means no GL call, and the current normal and texture coordinate stay as they
    // were.
    if (chosenFirsts_.empty()) return true;
    firsts = &chosenFirsts_;
    counts = &chosenCounts_;
    if (last >= 0) last = chosenFirsts_.back() + chosenCounts_.back() - 1;
  }
  if (!batching_) {
    if (polygons)
      Issue(true, attribs, firsts->data(), counts->data(), firsts->size());
    else
      Issue(false, attribs, &item.first, &item.count, 1);
    SetLastAttribs(last);
    return true;
  }
  // A gathered call carries one primitive kind and one set of arrays, so a draw of another kind
  // first sends what is pending.
  if (!pending_.firsts.empty() && (pending_.polygons != polygons || pending_.attribs != attribs)) Flush();
  pending_.polygons = polygons;
  pending_.attribs = attribs;
  if (polygons) {
    pending_.firsts.insert(pending_.firsts.end(), firsts->begin(), firsts->end());
    pending_.counts.insert(pending_.counts.end(), counts->begin(), counts->end());
  } else if (!pending_.firsts.empty() && pending_.firsts.back() + pending_.counts.back() == item.first) {
    // Triangles kept one after the other go as one run.
    pending_.counts.back() += item.count;
  } else {
    // Example: a pending run at 30 with 12 vertices, followed by an item at 42, grows to one run
    // of 12 plus its count.
    pending_.firsts.push_back(item.first);
    pending_.counts.push_back(item.count);
  }
  // The latest draw's last vertex wins, as it would with call-by-call drawing.
  if (last >= 0) pending_.lastAttribs = last;
  return true;
}

void uGeometryStore::Flush() {
  if (pending_.firsts.empty()) return;
  // The pending lists hold firsts and counts already inside the uploaded range, so one multi-draw
  // covers every gathered item.
  Issue(pending_.polygons, pending_.attribs, pending_.firsts.data(), pending_.counts.data(), pending_.firsts.size());
  SetLastAttribs(pending_.lastAttribs);
  pending_.firsts.clear();
  pending_.counts.clear();
  // Reset, so that the next batch does not set a vertex left over from this one.
  pending_.lastAttribs = -1;
}

// Sets the pointers again on every call, because other drawing may change the client state between
// calls.
void uGeometryStore::Issue(bool polygons, Attribs attribs, const std::int32_t* firsts, const std::int32_t* counts,
                           std::size_t n) {
  constexpr GLsizei stride = sizeof(GeometryVertex);
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  glVertexPointer(3, GL_FLOAT, stride, At(offsetof(GeometryVertex, x)));
  glEnableClientState(GL_VERTEX_ARRAY);
  const bool all = attribs == Attribs::kAll;
  if (all) {
    glNormalPointer(GL_FLOAT, stride, At(offsetof(GeometryVertex, nx)));
    glEnableClientState(GL_NORMAL_ARRAY);
    glClientActiveTexture(GL_TEXTURE0);
    glTexCoordPointer(2, GL_FLOAT, stride, At(offsetof(GeometryVertex, u)));
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  // A single triangle run needs no multi-draw.
  if (n == 1 && !polygons)
    glDrawArrays(GL_TRIANGLES, firsts[0], counts[0]);
  else
    glMultiDrawArrays(polygons ? GL_POLYGON : GL_TRIANGLES, firsts, counts, static_cast<GLsizei>(n));
  if (all) {
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
  }
  // The arrays are switched off and the buffer unbound, so later call-by-call drawing and pointer
  // setup are not read from this buffer.
  glDisableClientState(GL_VERTEX_ARRAY);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Reads the vertex from the copy kept in memory; -1 leaves the current values alone.
void uGeometryStore::SetLastAttribs(std::int32_t vertex) {
  if (vertex < 0) return;
  const GeometryVertex& v = vertices_[static_cast<std::size_t>(vertex)];
  glNormal3f(v.nx, v.ny, v.nz);
  glTexCoord2f(v.u, v.v);
}

// Sends the whole vertex list each time, not only the part kept since the last Upload. If no
// buffer name can be had, buffer_ stays 0 and every Draw keeps returning false.
void uGeometryStore::Upload() {
  if (vertices_.empty()) return;
  if (buffer_ == 0) glGenBuffers(1, &buffer_);
  if (buffer_ == 0) return;
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  // A new store each time: draws still queued keep reading the old one.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(GeometryVertex)), vertices_.data(),
               GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  uploaded_ = vertices_.size();
}

// Gathered draws are dropped without being sent. After this, every item is new again on its next
// Draw.
void uGeometryStore::Free() {
  pending_ = {};
  batching_ = false;
  if (buffer_ != 0) glDeleteBuffers(1, &buffer_);
  buffer_ = 0;
  uploaded_ = 0;
  items_.clear();
  vertices_.clear();
}

}  // namespace ryn::roomsmith
