/*
 * Reads the furniture and door/window model files and turns them into transformed, coloured or
 * textured meshes grouped by texture in uFur3DTable. A model description text names its parts,
 * each with a 4 x 4 matrix and per-mesh colour or texture lines; each part's binary mesh group
 * file supplies the meshes, which are checked index by index before use. LoadModel ties the two
 * together: it places every mesh by the part matrix and the item's placement, picks a
 * texture-library row for it and files it under the row and under the plan item. BuildForFurniture
 * and BuildForOpenings compute each item's placement matrix and call it once per item.
 */
#include "scene/ModelFiles.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>

#include "decoration/ObjInWall.h"
#include "files/InputFile.h"
#include "text/Ascii.h"
#include "text/Numbers.h"

namespace ryn::roomsmith {

namespace {

// Plan units per centimetre and centimetres per plan unit; one is the inverse of the other.
constexpr float kPlanPerCm = 0.523222978080121f;
constexpr double kPlanUnitCm = 1.9112310465976332;
// Far above any model the data folder holds; a larger file is refused
// before it is read rather than allocated.
constexpr std::uintmax_t kMaxModelFileBytes = std::uintmax_t{256} << 20;

// Function-local static, replaced by SetDefaultModelNotice and used by uFur3DTable::Notify when
// the table has no notice of its own.
ModelNotice& DefaultNotice() {
  static ModelNotice notice;
  return notice;
}

// Regular files only: a pipe named like a model is refused without waiting.
std::optional<std::string> ReadWholeFile(const std::string& path, ModelProblem* why = nullptr) {
  std::string bytes;
  // Reading stops at kMaxModelFileBytes (256 MiB); every failure kind other than Missing and
  // NoPermission is reported as Unreadable.
  const files::OpenFailure failure = files::ReadWholeFile(path, kMaxModelFileBytes, bytes);
  if (failure == files::OpenFailure::None) return bytes;
  if (why)
    *why = failure == files::OpenFailure::Missing        ? ModelProblem::Missing
           : failure == files::OpenFailure::NoPermission ? ModelProblem::NoPermission
                                                         : ModelProblem::Unreadable;
  return std::nullopt;
}

// Little-endian reads that refuse to run past the end.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : p_(data), left_(size) {}
  std::size_t Left() const { return left_; }
  bool I32(std::int32_t& v) {
    std::uint32_t u;
    if (!U32(u)) return false;
    v = static_cast<std::int32_t>(u);
    return true;
  }
  bool F32(float& v) {
    std::uint32_t u;
    if (!U32(u)) return false;
    std::memcpy(&v, &u, 4);
    return true;
  }

 private:
  // Assembles the four bytes low byte first, so the result does not depend on the host's byte
  // order.
  bool U32(std::uint32_t& u) {
    if (left_ < 4) return false;
    u = static_cast<std::uint32_t>(p_[0]) | static_cast<std::uint32_t>(p_[1]) << 8 |
        static_cast<std::uint32_t>(p_[2]) << 16 | static_cast<std::uint32_t>(p_[3]) << 24;
    p_ += 4;
    left_ -= 4;
    return true;
  }
  const std::uint8_t* p_;
  std::size_t left_;
};

bool InRange(std::int32_t v, std::int32_t count) { return v >= 0 && v < count; }

// A record is five counts, then vertices (3 floats), faces (13 int32, 52 bytes), normals (3
// floats), texture coordinates (2 floats) and edges (4 int32), all 4-byte little-endian values.
std::unique_ptr<uMesh3D> ParseMeshRecord(Bytes& in) {
  std::int32_t nV, nF, nN, nT, nE;
  if (!in.I32(nV) || !in.I32(nF) || !in.I32(nN) || !in.I32(nT) || !in.I32(nE)) return nullptr;
  if (nV < 0 || nF < 0 || nN < 0 || nT < 0 || nE < 0) return nullptr;
  // Widened to 64 bits so that counts near the int32 limit cannot wrap the product; the whole
  // record must fit in what is left before anything is allocated.
  const std::uint64_t need = std::uint64_t(nV) * 12 + std::uint64_t(nF) * 52 + std::uint64_t(nN) * 12 +
                             std::uint64_t(nT) * 8 + std::uint64_t(nE) * 16;
  if (need > in.Left()) return nullptr;

  std::vector<Vec3> vertices(static_cast<std::size_t>(nV));
  // The read results are not checked here because the size test above has already made sure every
  // read has its four bytes.
  for (Vec3& v : vertices) in.F32(v.x), in.F32(v.y), in.F32(v.z);
  std::vector<uFace3D> faces(static_cast<std::size_t>(nF));
  for (uFace3D& f : faces) {
    for (std::int32_t& v : f.v) in.I32(v);
    for (std::int32_t& e : f.e) in.I32(e);
    for (std::int32_t& t : f.t) in.I32(t);
    in.I32(f.faceNormal);
    for (std::int32_t& n : f.n) in.I32(n);
  }
  std::vector<Vec3> normals(static_cast<std::size_t>(nN));
  for (Vec3& n : normals) in.F32(n.x), in.F32(n.y), in.F32(n.z);
  std::vector<uTexCoord> texCoords(static_cast<std::size_t>(nT));
  for (uTexCoord& t : texCoords) in.F32(t.u), in.F32(t.v);
  std::vector<uEdge3D> edges(static_cast<std::size_t>(nE));
  for (uEdge3D& e : edges) in.I32(e.lower), in.I32(e.higher), in.I32(e.firstFace), in.I32(e.secondFace);

  // Drawing and the shadow volumes index straight into the arrays.
  for (const uFace3D& f : faces) {
    // Vertex, texture and normal indices must lie in their arrays; an edge slot may be -1 for no
    // edge.
    for (int k = 0; k < 3; ++k)
      if (!InRange(f.v[k], nV) || !InRange(f.t[k], nT) || !InRange(f.n[k], nN) || f.e[k] < -1 || f.e[k] >= nE)
        return nullptr;
    if (!InRange(f.faceNormal, nN)) return nullptr;
  }
  // An edge needs a valid first face; its second face may be -1 for an edge with one face.
  for (const uEdge3D& e : edges)
    if (!InRange(e.lower, nV) || !InRange(e.higher, nV) || !InRange(e.firstFace, nF) || e.secondFace < -1 ||
        e.secondFace >= nF)
      return nullptr;

  auto mesh = std::make_unique<uMesh3D>();
  mesh->Assign(std::move(vertices), std::move(faces), std::move(normals), std::move(texCoords), std::move(edges));
  return mesh;
}

// Writes low byte first, the order Bytes::U32 reads back.
void PutI32(std::vector<std::uint8_t>& out, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(u >> (8 * k)));
}
void PutF32(std::vector<std::uint8_t>& out, float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  PutI32(out, static_cast<std::int32_t>(u));
}

// The model description's reads, as the modeller's C formats read them in
// the "C" locale, whatever the user's: a blank in a format takes any run of
// white space, numbers skip white space before them and are written with a
// decimal point, and a text line is taken whole up to its line end.
class TextReader {
 public:
  explicit TextReader(std::string_view text) : text_(text) {}
  bool AtEnd() const { return at_ >= text_.size(); }
  std::size_t Left() const { return text_.size() - at_; }
  void SkipSpace() {
    while (at_ < text_.size() && text::IsSpace(text_[at_])) ++at_;
  }
  bool Literal(char c) {
    if (at_ >= text_.size() || text_[at_] != c) return false;
    ++at_;
    return true;
  }
  // Digits are accumulated in 64 bits and refused once past the int32 maximum, so "-2147483648"
  // fails as well; a sign with no digits fails without moving past the sign.
  bool Int(std::int32_t& v) {
    SkipSpace();
    std::size_t i = at_;
    bool negative = false;
    if (i < text_.size() && (text_[i] == '+' || text_[i] == '-')) negative = text_[i++] == '-';
    const std::size_t digits = i;
    std::int64_t value = 0;
    while (i < text_.size() && text::IsDigit(text_[i])) {
      value = value * 10 + (text_[i++] - '0');
      if (value > std::numeric_limits<std::int32_t>::max()) return false;
    }
    if (i == digits) return false;
    v = static_cast<std::int32_t>(negative ? -value : value);
    at_ = i;
    return true;
  }
  bool Float(float& v) {
    SkipSpace();
    const std::size_t used = text::ReadLeadingNumber(text_.substr(at_), v);
    at_ += used;
    return used > 0;
  }
  // One line without its line end (a CR before the LF goes too); lines over
  // 254 characters were never written by the modeller and are refused.
  bool Line(std::string& line) {
    if (at_ >= text_.size()) return false;
    std::size_t end = text_.find('\n', at_);
    const std::size_t next = end == std::string_view::npos ? text_.size() : end + 1;
    if (end == std::string_view::npos) end = text_.size();
    while (end > at_ && text_[end - 1] == '\r') --end;
    // Length is measured after the line end and any CRs before it are removed.
    if (end - at_ > 254) return false;
    line.assign(text_.substr(at_, end - at_));
    at_ = next;
    return true;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// Names become paths below the data folder: nothing that climbs out of it,
// starts at the root or hides a NUL.
bool StaysInFolder(std::string_view name) {
  // An empty name, a leading '/' or a NUL anywhere is refused outright.
  if (name.empty() || name.front() == '/' || name.find('\0') != std::string_view::npos) return false;
  std::size_t from = 0;
  // Splits on both '/' and '\\'; the <= keeps the last segment. "a/../b" is refused, "a..b" is
  // kept.
  while (from <= name.size()) {
    std::size_t to = name.find_first_of("/\\", from);
    if (to == std::string_view::npos) to = name.size();
    if (name.substr(from, to - from) == "..") return false;
    from = to + 1;
  }
  return true;
}

}  // namespace

void SetDefaultModelNotice(ModelNotice notice) { DefaultNotice() = std::move(notice); }

// Only '/' separates: "data/3D/fur/bed.fur" gives "bed.fur".
std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<MeshList> ParseMeshGroup(const std::uint8_t* data, std::size_t size) {
  Bytes in(data, size);
  std::int32_t count;
  if (!in.I32(count) || count < 0) return std::nullopt;
  // Every record starts with its five counts.
  if (static_cast<std::uint64_t>(count) * 20 > in.Left()) return std::nullopt;
  MeshList meshes;
  meshes.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    auto mesh = ParseMeshRecord(in);
    // One bad record rejects the whole group; no partial list is returned.
    if (!mesh) return std::nullopt;
    meshes.push_back(std::move(mesh));
  }
  return meshes;
}

// Writes the same layout ParseMeshGroup reads, so a group written here parses back to the same
// arrays.
std::vector<std::uint8_t> MeshGroupBytes(const std::vector<const uMesh3D*>& meshes) {
  std::vector<std::uint8_t> out;
  PutI32(out, static_cast<std::int32_t>(meshes.size()));
  for (const uMesh3D* m : meshes) {
    for (int c : {m->GetVertexCount(), m->GetFaceCount(), m->GetNormalCount(), m->GetTexCoordCount(),
                  m->GetEdgeCount()})
      PutI32(out, c);
    for (const Vec3& v : m->GetVertices()) PutF32(out, v.x), PutF32(out, v.y), PutF32(out, v.z);
    for (const uFace3D& f : m->GetFaces()) {
      for (std::int32_t v : f.v) PutI32(out, v);
      for (std::int32_t e : f.e) PutI32(out, e);
      for (std::int32_t t : f.t) PutI32(out, t);
      PutI32(out, f.faceNormal);
      for (std::int32_t n : f.n) PutI32(out, n);
    }
    for (const Vec3& n : m->GetNormals()) PutF32(out, n.x), PutF32(out, n.y), PutF32(out, n.z);
    for (const uTexCoord& t : m->GetTexCoords()) PutF32(out, t.u), PutF32(out, t.v);
    for (const uEdge3D& e : m->GetEdges())
      PutI32(out, e.lower), PutI32(out, e.higher), PutI32(out, e.firstFace), PutI32(out, e.secondFace);
  }
  return out;
}

MeshList ReadMeshGroup(const std::string& path, const ModelNotice& notice) {
  // Starts as Unreadable so that a file that reads but fails to parse is reported that way.
  ModelProblem problem = ModelProblem::Unreadable;
  const auto bytes = ReadWholeFile(path, &problem);
  if (bytes) {
    auto meshes = ParseMeshGroup(reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size());
    if (meshes) return std::move(*meshes);
  }
  if (notice) notice(FileNameOf(path), problem);
  // A failed group gives an empty list.
  return {};
}

std::optional<std::vector<ModelPartLines>> ParseModelDescription(std::string_view text) {
  TextReader in(text);
  std::int32_t partCount;
  // Layout: part count, then for each part a name line, 16 matrix floats, "#[n]" and n mesh lines
  // of "index: r, g, b texture".
  if (!in.Int(partCount) || partCount < 0) return std::nullopt;
  in.SkipSpace();
  // A part takes far more than one character of text.
  if (static_cast<std::size_t>(partCount) > in.Left()) return std::nullopt;
  std::vector<ModelPartLines> parts;
  parts.reserve(static_cast<std::size_t>(partCount));
  for (std::int32_t p = 0; p < partCount; ++p) {
    ModelPartLines part;
    if (!in.Line(part.name) || !StaysInFolder(part.name)) return std::nullopt;
    for (float& value : part.matrix)
      if (!in.Float(value)) return std::nullopt;
    in.SkipSpace();
    std::int32_t meshCount;
    if (!in.Literal('#') || !in.Literal('[') || !in.Int(meshCount) || !in.Literal(']') || meshCount < 0)
      return std::nullopt;
    in.SkipSpace();
    if (static_cast<std::size_t>(meshCount) > in.Left()) return std::nullopt;
    part.meshes.reserve(static_cast<std::size_t>(meshCount));
    for (std::int32_t j = 0; j < meshCount; ++j) {
      // The mesh's own number is read for the format's sake and not used.
      std::int32_t unused;
      ModelMeshLine mesh;
      if (!in.Int(unused) || !in.Literal(':') || !in.Float(mesh.colour.x) || !in.Literal(',') ||
          !in.Float(mesh.colour.y) || !in.Literal(',') || !in.Float(mesh.colour.z))
        return std::nullopt;
      in.SkipSpace();
      std::string texture;
      if (!in.Line(texture)) return std::nullopt;
      // "(null)" marks a colour-only mesh; its texture stays empty.
      if (texture != "(null)") {
        if (!StaysInFolder(texture)) return std::nullopt;
        mesh.texture = std::move(texture);
      }
      part.meshes.push_back(std::move(mesh));
    }
    parts.push_back(std::move(part));
  }
  return parts;
}

// Reads "height x width", for example "200 x 90" or "200x90"; any failure gives a default
// ModelSize.
ModelSize ParseModelSize(std::string_view text) {
  TextReader in(text);
  std::int32_t height, width;
  in.SkipSpace();
  if (!in.Int(height)) return {};
  in.SkipSpace();
  if (!in.Literal('x') || !in.Int(width)) return {};
  // A zero or negative size would divide the model's scale by nothing.
  if (height <= 0 || width <= 0) return {};
  return {height, width};
}

ModelSize ReadModelSize(const std::string& path) {
  const auto text = ReadWholeFile(path);
  return text ? ParseModelSize(*text) : ModelSize{};
}

// The name is the second line: "door\nwood.bmp\r\n" gives "wood.bmp"; with no second line the
// result is empty.
std::string ParseOpeningTextureName(std::string_view text) {
  const std::size_t first = text.find('\n');
  if (first == std::string_view::npos || first + 1 >= text.size()) return {};
  std::string_view name = text.substr(first + 1);
  name = name.substr(0, name.find('\n'));
  if (!name.empty() && name.back() == '\r') name.remove_suffix(1);
  // Names over 79 characters are cut to 79 before the checks below.
  if (name.size() > 79) name = name.substr(0, 79);
  // The name comes from a data file: it must stay inside the texture folder,
  // and a control character (a stray line end among them) names no picture.
  if (name.empty() || name.front() == '/' || name.find("..") != std::string_view::npos ||
      name.find('\\') != std::string_view::npos)
    return {};
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return {};
  return std::string(name);
}

std::string ReadOpeningTextureName(const std::string& path) {
  const auto text = ReadWholeFile(path);
  return text ? ParseOpeningTextureName(*text) : std::string();
}

// Takes heading, attitude and bank from the upper-left 3 x 3 and writes Rx(-bank) * Ry(-heading) *
// Rz(attitude) back in its place; that product is a pure rotation, so any scale in the block is
// dropped, and the translation column and bottom row are left alone.
void NormalizePartRotation(Matrix4& m) {
  const double m00 = m[0], m02 = m[2], m10 = m[4], m11 = m[5], m12 = m[6], m20 = m[8], m22 = m[10];
  const double pi = 3.141592653589793;
  double heading, attitude, bank;
  // Near m10 = ±1 the other angles cannot be separated, so bank is set to 0 and heading is taken
  // from m02 and m22 alone.
  if (m10 > 0.998) {
    heading = std::atan2(m02, m22);
    attitude = pi / 2;
    bank = 0;
  } else if (m10 < -0.998) {
    heading = std::atan2(m02, m22);
    attitude = -pi / 2;
    bank = 0;
  } else {
    heading = std::atan2(-m20, m00);
    bank = std::atan2(-m12, m11);
    attitude = std::asin(m10);
  }
  auto rx = [](double a, float r[9]) {
    const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
    const float v[9] = {1, 0, 0, 0, c, -s, 0, s, c};
    std::memcpy(r, v, sizeof v);
  };
  auto ry = [](double a, float r[9]) {
    const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
    const float v[9] = {c, 0, s, 0, 1, 0, -s, 0, c};
    std::memcpy(r, v, sizeof v);
  };
  auto rz = [](double a, float r[9]) {
    const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
    const float v[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
    std::memcpy(r, v, sizeof v);
  };
  float a[9], b[9], c[9], ab[9], r[9];
  rx(-bank, a);
  ry(-heading, b);
  rz(attitude, c);
  MultiplyMatrix3(a, b, ab);
  MultiplyMatrix3(ab, c, r);
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) m[static_cast<std::size_t>(row * 4 + col)] = r[row * 3 + col];
}

// ---------------------------------------------------------------- the table

uFur3DTable::uFur3DTable(std::string programFolder) : folder_(std::move(programFolder)) {
  // Row 0 is kept for meshes without a texture row; RowForTexture returns it for null.
  rows_.push_back(std::make_unique<uFur3DTableRow>());
}

uFur3DTable::~uFur3DTable() = default;

void uFur3DTable::Notify(const std::string& path, ModelProblem problem) const {
  const ModelNotice& notice = notice_ ? notice_ : DefaultNotice();
  if (notice) notice(FileNameOf(path), problem);
}

std::string uFur3DTable::FurnitureModelPath(const std::string& libraryFolder) const {
  return folder_ + "data/3D/fur/" + libraryFolder + ".fur";
}

std::string uFur3DTable::OpeningModelPath(const std::string& stylePath, bool window) const {
  return folder_ + (window ? "data/3D/win/" : "data/3D/door/") + GetFolderAndStem(stylePath).value_or(std::string()) +
         ".fur";
}

// Linear search from row 1; a row seen for the first time gets a new row at the end.
int uFur3DTable::RowForTexture(uTexLibRow* row) {
  if (row == nullptr) return 0;
  for (std::size_t i = 1; i < rows_.size(); ++i)
    if (rows_[i]->texture == row) return static_cast<int>(i);
  rows_.push_back(std::make_unique<uFur3DTableRow>());
  rows_.back()->texture = row;
  return static_cast<int>(rows_.size() - 1);
}

void uFur3DTable::AddMeshToRow(int index, std::unique_ptr<uMesh3D> mesh) {
  rows_[static_cast<std::size_t>(index)]->meshes.push_back(std::move(mesh));
}

void uFur3DTable::LoadFurnitureModel(const std::string& path, const Matrix4* placement, bool mirrorX, bool mirrorY) {
  LoadModel(path, placement, mirrorX, mirrorY, false);
}

void uFur3DTable::LoadOpeningModel(const std::string& path, const Matrix4* placement, bool mirrorX) {
  LoadModel(path, placement, mirrorX, false, true);
}

void uFur3DTable::LoadModel(const std::string& path, const Matrix4* placement, bool mirrorX, bool mirrorY,
                            bool opening) {
  // Item i stays the plan's item i whatever happens below.
  itemMeshes_.emplace_back();
  // Both lists grow before anything can fail, so an unreadable model still leaves an empty entry
  // at its item's index.
  itemTextures_.emplace_back();
  ModelProblem problem = ModelProblem::Unreadable;
  const auto text = ReadWholeFile(path, &problem);
  const auto parts = text ? ParseModelDescription(*text) : std::nullopt;
  if (!parts) {
    Notify(path, problem);
    return;
  }
  // Openings mirror only in x.
  const bool flipY = opening ? false : mirrorY;
  for (const ModelPartLines& part : *parts) {
    // StaysInFolder has refused empty names, so part.name[0] exists. "Chair" is looked up under
    // grp/c/Chair.grp.
    const char first = text::ToLower(part.name[0]);
    const std::string groupPath = folder_ + "data/3D/grp/" + first + "/" + part.name + ".grp";
    MeshList group =
        ReadMeshGroup(groupPath, [this, &groupPath](const std::string&, ModelProblem why) { Notify(groupPath, why); });
    Matrix4 m = part.matrix;
    // A mirror turns the sign of the part's x (m[3]) or y (m[7]) translation; Transform then
    // reflects the mesh itself.
    if (mirrorX) m[3] = -m[3];
    if (flipY) m[7] = -m[7];
    NormalizePartRotation(m);
    // Only as many meshes as both the description and the group hold are used; surplus meshes on
    // either side are ignored.
    for (std::size_t j = 0; j < part.meshes.size() && j < group.size(); ++j) {
      std::unique_ptr<uMesh3D> mesh = std::move(group[j]);
      const ModelMeshLine& line = part.meshes[j];
      mesh->Transform(m, mirrorX, flipY);
      // The part matrix goes on first, then the item's placement.
      if (placement) mesh->Transform(*placement, false, false);
      uTexLibRow* row;
      if (line.texture.empty()) {
        mesh->SetColor(line.colour.x, line.colour.y, line.colour.z);
        row = cache_.AddColor({line.colour.x, line.colour.y, line.colour.z});
      } else {
        // Textured meshes are drawn with a white colour.
        mesh->SetColor(1, 1, 1);
        row = cache_.Acquire(folder_ + "/data/3D/textures/" + line.texture);
      }
      // The table row takes ownership; the item lists keep plain pointers into it.
      uMesh3D* raw = mesh.get();
      AddMeshToRow(RowForTexture(row), std::move(mesh));
      itemMeshes_.back().push_back(raw);
      itemTextures_.back().push_back(row);
    }
  }
}

void uFur3DTable::BuildForFurniture(const std::vector<FurniturePlacement>& items) {
  furniture_ = items;
  for (const FurniturePlacement& item : furniture_) {
    // Degrees to radians: quarterTurns 1 and fineAngle 0 give 90°, c = 0 and s = 1, so the model's
    // x axis points along plan y.
    const double a = (item.quarterTurns * 90.0 + item.fineAngle) * 0.017453292519943295;
    const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
    const Matrix4 placement{c, -s, 0, item.x, s, c, 0, item.y, 0, 0, 1, 0, 0, 0, 0, 1};
    LoadFurnitureModel(FurnitureModelPath(item.libraryFolder), &placement, item.mirrorX, item.mirrorY);
  }
}

void uFur3DTable::BuildForOpenings(const uSetObjInWall& openings) {
  for (int i = 0; i < openings.GetCount(); ++i) {
    const uObjInWall& o = *openings.GetItem(i);
    // Bit 0 of the kind selects the window folder over the door folder.
    const std::string path = OpeningModelPath(o.GetStylePath(), (o.GetKind() & 1) != 0);
    const ModelSize size = ReadModelSize(path + ".txt");
    const float sz = o.GetHeight() / static_cast<float>(size.heightCm);
    // Turns the opening's width in plan units into cm and divides by the model's width in cm. With
    // a half width of 26.161148 and a 100 cm model, 52.32 plan units come to 100 cm and sx = 1.
    const float sx = static_cast<float>(o.GetHalfWidth() * 2 * kPlanUnitCm / size.widthCm);
    // Half the model's width in plan units; the model is moved by it toward the side the flip
    // chooses before scaling.
    const float shift = static_cast<float>(size.widthCm) * 0.5f * kPlanPerCm;
    const Matrix4 t1 = MakeTranslation4(o.GetFlipRight() ? shift : -shift, 0, 0);
    const Matrix4 s = MakeScale4(sx, 1, sz);
    const Matrix4 r = MakeRotationZ4(o.GetAngle());
    const Matrix4 t2 = MakeTranslation4(o.GetX(), o.GetY(), o.GetRaising() * kPlanPerCm);
    // The translation sits in the fourth column, so the rightmost factor acts first: shift, scale,
    // rotate about z, then move to the opening's spot and raise it by the raising in cm turned
    // into plan units.
    const Matrix4 placement = MultiplyMatrix4(MultiplyMatrix4(MultiplyMatrix4(t2, r), s), t1);
    LoadOpeningModel(path, &placement, o.GetFlipRight());
  }
}

}  // namespace ryn::roomsmith
