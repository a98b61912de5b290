// The scene's vertices kept in a buffer of the context that draws them. A
// picture hands the GL the same surfaces again and again (every shadow pass
// its room's walls, floors and models, every step of a turning camera the
// whole scene); from the buffer each surface goes as one draw instead of
// call by call. The vertices, their order and their primitives are the same
// either way, and so are the pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ryn::roomsmith {

struct GeometryVertex {
  float nx = 0, ny = 0, nz = 0;
  float u = 0, v = 0;
  float x = 0, y = 0, z = 0;
};

class uGeometryStore {
 public:
  uGeometryStore() = default;
  // The buffer belongs to the context: Free it there first.
  ~uGeometryStore() = default;
  uGeometryStore(const uGeometryStore&) = delete;
  uGeometryStore& operator=(const uGeometryStore&) = delete;

  // What a draw hands the GL besides the positions.
  enum class Attribs { kPositions, kAll };

  // Fills in an item's vertices; sizes of polygons, when the item is a list
  // of polygons rather than triangles.
  using Fill = std::function<void(std::vector<GeometryVertex>& vertices, std::vector<std::int32_t>& polygons)>;

  // Draws the item kept under (owner, variant) from the buffer and returns
  // true; false when it is not there yet (the caller draws it call by call):
  // a new item is kept by fill and drawn from the buffer after the next
  // Upload. lastAttribs: the call-by-call drawing gives every vertex its
  // normal and texture coordinate, so the current ones end as the last
  // vertex's; they are set so after a draw from the buffer too.
  // only: for a list of polygons, which of them to draw (non-zero), all
  // when null.
  bool Draw(const void* owner, int variant, Attribs attribs, bool lastAttribs, const Fill& fill,
            const std::vector<std::uint8_t>* only = nullptr);

  // While a batch is open, the draws of items in the buffer gather into one
  // call of the GL per kind (triangles or polygons, and what they hand
  // over), made at Flush, at a draw of another kind, or before an item is
  // drawn call by call. Only for drawing whose outcome does not depend on
  // the order of its pieces and which changes no state between them
  // (flush first).
  void BeginBatch() { batching_ = true; }
  void Flush();
  void EndBatch() {
    Flush();
    batching_ = false;
  }

  // Brings the buffer up to date with the items kept since the last time;
  // the context must be current.
  void Upload();
  // Gives the buffer back to the context (current) and forgets every item.
  void Free();

  std::size_t KeptVertices() const { return vertices_.size(); }

  // The store this thread's drawing goes through while a Scope holds it.
  static uGeometryStore* Active();
  class Scope {
   public:
    // Null: nothing kept, everything drawn call by call. A store whose items
    // changed since its last Upload is brought up to date here.
    explicit Scope(uGeometryStore* store);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    uGeometryStore* previous_;
  };

 private:
  struct Item {
    std::int32_t first = 0, count = 0;
    // Polygons: their first vertices and sizes; empty for triangles.
    std::vector<std::int32_t> firsts, counts;
  };
  struct KeyHash {
    std::size_t operator()(const std::pair<const void*, int>& k) const {
      return std::hash<const void*>()(k.first) ^ (static_cast<std::size_t>(k.second) * 0x9e3779b97f4a7c15ull);
    }
  };
  // The draws gathered in a batch: a run of triangles or a list of polygons.
  struct Pending {
    bool polygons = false;
    Attribs attribs = Attribs::kPositions;
    std::vector<std::int32_t> firsts, counts;
    // The vertex whose normal and texture coordinate end current; -1 none.
    std::int32_t lastAttribs = -1;
  };
  void Issue(bool polygons, Attribs attribs, const std::int32_t* firsts, const std::int32_t* counts, std::size_t n);
  void SetLastAttribs(std::int32_t vertex);

  bool batching_ = false;
  Pending pending_;
  std::unordered_map<std::pair<const void*, int>, Item, KeyHash> items_;
  std::vector<std::int32_t> chosenFirsts_, chosenCounts_;
  std::vector<GeometryVertex> vertices_;
  std::vector<std::int32_t> sizes_;
  std::size_t uploaded_ = 0;  // vertices in the buffer
  unsigned buffer_ = 0;
};

}  // namespace ryn::roomsmith
