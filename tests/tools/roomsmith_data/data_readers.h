// Small readers of the editor's data-folder formats, written from the
// formats' rules for the tests (the editor's own readers come separately).
// Each is strict: a file that does not hold exactly what its counts promise
// is refused.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <locale.h>

#include <csetjmp>
#include <jpeglib.h>

namespace rdtest {

// The text formats are C's formats in the "C" locale, whichever locale the
// tests run in (a German one would read "0.5" as 0): the readers below use
// them through this thread's own "C" locale.
class CLocaleFormats {
 public:
  // Members are initialised in declaration order, so c_ is created before uselocale installs it
  // for this thread only and old_ keeps the locale to return to.
  CLocaleFormats() : c_(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))), old_(uselocale(c_)) {}
  ~CLocaleFormats() {
    // The previous locale goes back in place before c_ is freed, so the thread is not left using a
    // freed locale.
    uselocale(old_);
    freelocale(c_);
  }
  // Not copyable, so the locale is freed and the old one restored exactly once.
  CLocaleFormats(const CLocaleFormats&) = delete;
  CLocaleFormats& operator=(const CLocaleFormats&) = delete;

 private:
  locale_t c_;
  locale_t old_;
};

inline std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unreadable file gives an empty vector.
  return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline bool Exists(const std::string& path) { return std::ifstream(path).good(); }

// ------------------------------------------------------------------ JPEG

struct Jpeg {
  // Set only when decoding reached the end; any libjpeg error leaves it false.
  bool ok = false;
  int width = 0, height = 0, components = 0;
  // Count of libjpeg warnings seen while decoding, as counted by OnMessage.
  long warnings = 0;
  // Row-major, top row first.
  std::vector<std::uint8_t> pixels;  // components bytes per pixel
};

namespace detail {
struct JpegErr {
  // The error manager comes first, so the pointer libjpeg hands back in info->err can be cast to
  // the whole struct to reach jump.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};
// libjpeg's error_exit must not return; this jumps back to the setjmp in ReadJpeg.
inline void OnError(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegErr*>(info->err)->jump, 1); }
inline void OnMessage(j_common_ptr info, int level) {
  // Negative levels are warnings by libjpeg's convention; trace messages are dropped and nothing
  // is printed.
  if (level < 0) ++info->err->num_warnings;
}
}  // namespace detail

inline Jpeg ReadJpeg(const std::string& path) {
  Jpeg out;
  const std::vector<std::uint8_t> bytes = ReadAll(path);
  // Empty input returns ok false without starting libjpeg.
  if (bytes.empty()) return out;
  jpeg_decompress_struct info;
  detail::JpegErr err;
  info.err = jpeg_std_error(&err.mgr);
  // The handlers are installed before jpeg_create_decompress so an error during creation already
  // jumps.
  err.mgr.error_exit = detail::OnError;
  err.mgr.emit_message = detail::OnMessage;
  // setjmp returns nonzero only after OnError has jumped back; the partial decoder is destroyed
  // and the result marked failed.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&info);
    out.ok = false;
    return out;
  }
  jpeg_create_decompress(&info);
  // libjpeg reads straight from bytes, which stays alive until the decoder is destroyed.
  jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  jpeg_start_decompress(&info);
  out.width = static_cast<int>(info.output_width);
  out.height = static_cast<int>(info.output_height);
  out.components = info.output_components;
  // The buffer holds width × height × components bytes taken from the decoder's output sizes.
  out.pixels.resize(static_cast<std::size_t>(out.width) * out.height * out.components);
  while (info.output_scanline < info.output_height) {
    // Each scanline is written at its own offset, one row per call.
    JSAMPROW row = &out.pixels[static_cast<std::size_t>(info.output_scanline) * out.width * out.components];
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  // Copied before destruction, which ends the error manager's use.
  out.warnings = err.mgr.num_warnings;
  jpeg_destroy_decompress(&info);
  out.ok = true;
  return out;
}

// ------------------------------------------------------------------ mesh groups

struct MeshRecord {
  // Three floats each: positions and unit normals.
  std::vector<std::array<float, 3>> vertices, normals;
  // 13 ints per face as the readers use them: 0-2 vertex indices, 3-5 edge indices (-1 allowed),
  // 6-8 texture coordinate indices, 9 the face normal, 10-12 vertex normals.
  std::vector<std::array<std::int32_t, 13>> faces;
  std::vector<std::array<float, 2>> texcoords;
  // Two vertex indices in ascending order, then two face indices; the second face is -1 for an
  // edge with one face.
  std::vector<std::array<std::int32_t, 4>> edges;
};

// Reads fixed-size values in the machine's byte order from a byte vector, refusing any read past
// its end.
class Cursor {
 public:
  explicit Cursor(const std::vector<std::uint8_t>& b) : b_(b) {}
  bool I32(std::int32_t& v) { return Take(&v, 4); }
  bool F32(float& v) { return Take(&v, 4); }
  bool U8(std::uint8_t& v) { return Take(&v, 1); }
  bool Take(void* dst, std::size_t n) {
    // pos_ never exceeds the size, so the subtraction cannot wrap; a short read copies nothing and
    // leaves the position as it was.
    if (b_.size() - pos_ < n) return false;
    std::memcpy(dst, &b_[pos_], n);
    pos_ += n;
    return true;
  }
  bool AtEnd() const { return pos_ == b_.size(); }
  std::size_t Left() const { return b_.size() - pos_; }

 private:
  // Only a reference is kept; the bytes must outlive the cursor.
  const std::vector<std::uint8_t>& b_;
  std::size_t pos_ = 0;
};

// Counts, record sizes and every index checked; nullopt on any fault.
inline std::optional<std::vector<MeshRecord>> ReadMeshGroup(const std::vector<std::uint8_t>& bytes) {
  Cursor c(bytes);
  std::int32_t count;
  if (!c.I32(count) || count < 0) return std::nullopt;
  std::vector<MeshRecord> meshes;
  for (int m = 0; m < count; ++m) {
    std::int32_t nv, nf, nn, nt, ne;
    if (!c.I32(nv) || !c.I32(nf) || !c.I32(nn) || !c.I32(nt) || !c.I32(ne)) return std::nullopt;
    if (nv < 0 || nf < 0 || nn < 0 || nt < 0 || ne < 0) return std::nullopt;
    // Computed in 64 bits so large counts cannot overflow; e.g. 4 vertices, 2 faces, 2 normals, 4
    // texture coordinates and 5 edges need 48 + 104 + 24 + 32 + 80 = 288 bytes.
    const std::uint64_t need = 12ull * nv + 52ull * nf + 12ull * nn + 8ull * nt + 16ull * ne;
    // Checking the whole record's size first means the Take calls below cannot run short, and
    // nothing is resized for counts the file cannot hold.
    if (need > c.Left()) return std::nullopt;
    MeshRecord r;
    r.vertices.resize(nv);
    r.faces.resize(nf);
    r.normals.resize(nn);
    r.texcoords.resize(nt);
    r.edges.resize(ne);
    for (auto& v : r.vertices) c.Take(v.data(), 12);
    for (auto& f : r.faces) c.Take(f.data(), 52);
    for (auto& n : r.normals) c.Take(n.data(), 12);
    for (auto& t : r.texcoords) c.Take(t.data(), 8);
    for (auto& e : r.edges) c.Take(e.data(), 16);
    for (const auto& f : r.faces) {
      for (int k = 0; k < 3; ++k)
        if (f[k] < 0 || f[k] >= nv || f[3 + k] < -1 || f[3 + k] >= ne || f[6 + k] < 0 || f[6 + k] >= nt ||
            f[10 + k] < 0 || f[10 + k] >= nn)
          return std::nullopt;
      if (f[9] < 0 || f[9] >= nn) return std::nullopt;
    }
    for (const auto& e : r.edges)
      if (e[0] < 0 || e[1] >= nv || e[0] >= e[1] || e[2] < 0 || e[2] >= nf || e[3] < -1 || e[3] >= nf)
        return std::nullopt;
    meshes.push_back(std::move(r));
  }
  // Bytes left after the last mesh refuse the whole group.
  if (!c.AtEnd()) return std::nullopt;
  return meshes;
}

// ------------------------------------------------------------------ model descriptions

struct FurMesh {
  float r = 0, g = 0, b = 0;
  std::string texture;  // "(null)" for a plain colour
};
struct FurPart {
  std::string name;
  // Rows are stored as read, one "%f %f %f %f" line each.
  float m[4][4];
  std::vector<FurMesh> meshes;
};

// Reads with the description's own formats, in order; a line's last
// character (its end) is cut as the editor cuts it.
inline std::optional<std::vector<FurPart>> ReadModelDescription(const std::string& path) {
  // Held for the whole read so every %f uses the "C" format.
  const CLocaleFormats formats;
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return std::nullopt;
  std::vector<FurPart> parts;
  int count = 0;
  // The description starts with its part count on a line of its own.
  bool ok = std::fscanf(f, "%d\n", &count) == 1 && count >= 0;
  char line[256];
  auto readLine = [&](std::string& out) {
    if (!std::fgets(line, sizeof line, f)) return false;
    out = line;
    // The last character read is dropped as the line's end.
    if (!out.empty()) out.pop_back();
    return true;
  };
  for (int p = 0; ok && p < count; ++p) {
    FurPart part;
    ok = readLine(part.name);
    for (int r = 0; ok && r < 4; ++r)
      ok = std::fscanf(f, "%f %f %f %f\n", &part.m[r][0], &part.m[r][1], &part.m[r][2], &part.m[r][3]) == 4;
    int n = 0;
    // Leading spaces in the format match any whitespace, so the mesh count line is found however
    // it is indented.
    ok = ok && std::fscanf(f, "   #[%d]\n", &n) == 1 && n >= 0;
    for (int j = 0; ok && j < n; ++j) {
      FurMesh mesh;
      int index;
      // Each mesh is an "index: r, g, b" line followed by its texture line.
      ok = std::fscanf(f, "%d: %f, %f, %f\n", &index, &mesh.r, &mesh.g, &mesh.b) == 4 && readLine(mesh.texture);
      part.meshes.push_back(mesh);
    }
    parts.push_back(part);
  }
  std::fclose(f);
  // Any failure drops every part read so far.
  if (!ok) return std::nullopt;
  return parts;
}

// The editor's placement of a vertex: the part matrix after its rotation is
// normalised, the y coordinate entering with its sign turned, then the item's
// placement (here the identity) the same way.
inline void NormalizePartRotation(float m[4][4]) {
  double heading, attitude, bank;
  // When m[1][0] is near ±1 the attitude is ±90 degrees, heading comes from other entries and bank
  // is set to 0.
  if (m[1][0] > 0.998) {
    heading = std::atan2(m[0][2], m[2][2]);
    attitude = 3.14159265358979323846 / 2;
    bank = 0;
  } else if (m[1][0] < -0.998) {
    heading = std::atan2(m[0][2], m[2][2]);
    attitude = -3.14159265358979323846 / 2;
    bank = 0;
  } else {
    heading = std::atan2(-m[2][0], m[0][0]);
    bank = std::atan2(-m[1][2], m[1][1]);
    attitude = std::asin(m[1][0]);
  }
  // The matrix is rebuilt as Rx(-bank) · Ry(-heading) · Rz(attitude); only the upper 3×3 is
  // replaced, so the translation column stays.
  const double a = -bank, b = -heading, c = attitude;
  const double rx[3][3] = {{1, 0, 0}, {0, std::cos(a), -std::sin(a)}, {0, std::sin(a), std::cos(a)}};
  const double ry[3][3] = {{std::cos(b), 0, std::sin(b)}, {0, 1, 0}, {-std::sin(b), 0, std::cos(b)}};
  const double rz[3][3] = {{std::cos(c), -std::sin(c), 0}, {std::sin(c), std::cos(c), 0}, {0, 0, 1}};
  double t[3][3] = {}, r[3][3] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) t[i][j] += rx[i][k] * ry[k][j];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) r[i][j] += t[i][k] * rz[k][j];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = static_cast<float>(r[i][j]);
}

inline std::array<double, 3> TransformVertex(const float m[4][4], const std::array<double, 3>& v) {
  // The second column enters with its sign turned and the fourth column is added as translation;
  // e.g. the identity maps (1, 2, 3) to (1, -2, 3).
  return {m[0][0] * v[0] - m[0][1] * v[1] + m[0][2] * v[2] + m[0][3],
          m[1][0] * v[0] - m[1][1] * v[1] + m[1][2] * v[2] + m[1][3],
          m[2][0] * v[0] - m[2][1] * v[1] + m[2][2] * v[2] + m[2][3]};
}

// ------------------------------------------------------------------ vector font

struct Symbol {
  int code = 0;
  std::vector<std::array<float, 2>> vertices;
  std::vector<std::array<int, 3>> triangles;
  // The last vertex index of each contour, strictly increasing.
  std::vector<int> contourEnds;
};

struct VectorFont {
  std::string name;
  std::vector<Symbol> symbols;
};

// Magic, repeated codes, counts against the file's length, indices and
// contour ends: nullopt when any is wrong.
inline std::optional<VectorFont> ReadVectorFont(const std::vector<std::uint8_t>& bytes) {
  // Layout: "GLF", a 96-byte name, a count byte and 28 reserved bytes, then per symbol its code,
  // vertex, triangle and contour-end counts, the vertex float pairs, the index triples and the
  // contour ends.
  Cursor c(bytes);
  char magic[3];
  if (!c.Take(magic, 3) || std::memcmp(magic, "GLF", 3) != 0) return std::nullopt;
  // One byte longer than the field, so the name ends with a nul even when all 96 bytes are used.
  char name[97] = {0};
  std::uint8_t count;
  std::uint8_t reserved[28];
  if (!c.Take(name, 96) || !c.U8(count) || !c.Take(reserved, 28)) return std::nullopt;
  VectorFont font;
  font.name = name;
  // A code repeated within the font refuses it.
  bool seen[256] = {false};
  for (int s = 0; s < count; ++s) {
    std::uint8_t code, v, t, n;
    if (!c.U8(code) || !c.U8(v) || !c.U8(t) || !c.U8(n) || seen[code]) return std::nullopt;
    seen[code] = true;
    Symbol sym;
    sym.code = code;
    sym.vertices.resize(v);
    for (auto& p : sym.vertices)
      if (!c.F32(p[0]) || !c.F32(p[1])) return std::nullopt;
    for (int i = 0; i < t; ++i) {
      std::uint8_t a, b, d;
      if (!c.U8(a) || !c.U8(b) || !c.U8(d) || a >= v || b >= v || d >= v) return std::nullopt;
      sym.triangles.push_back({a, b, d});
    }
    int last = -1;
    for (int i = 0; i < n; ++i) {
      std::uint8_t e;
      // Contour ends must rise strictly and stay below the vertex count; ending at the last vertex
      // is left to the test.
      if (!c.U8(e) || e <= last || e >= v) return std::nullopt;
      last = e;
      sym.contourEnds.push_back(e);
    }
    font.symbols.push_back(std::move(sym));
  }
  if (!c.AtEnd()) return std::nullopt;
  return font;
}

// ------------------------------------------------------------------ lamp lines

struct LampLine {
  // The number of values sscanf converted; 12 means the whole line was read.
  int fields = 0;
  int x = 0, y = 0;
  float height = 0;
  int intensity = 0, lightRadius = 0, darkStrength = 0, darkRadius = 0, r = 0, g = 0, b = 0;
  // Room for 259 characters and a nul, matching %259s.
  char lightMap[260] = {0}, darkMap[260] = {0};
};

// The lamp lines of a "data.txt", skipped and cut as the editor does.
inline std::vector<LampLine> ReadLampLines(const std::string& path) {
  const CLocaleFormats formats;
  std::vector<LampLine> out;
  std::FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return out;
  // Lines longer than 258 characters are read in pieces by fgets.
  char line[259];
  while (std::fgets(line, sizeof line, f)) {
    // Blank lines and lines starting with a space or '#' are skipped before the cut.
    if (line[0] == '\n' || line[0] == ' ' || line[0] == '#') continue;
    // fgets returned at least one character, so the index is valid; the last character is dropped
    // whether or not it is a newline, so a final line without '\n' loses a real character.
    line[std::strlen(line) - 1] = '\0';
    if (line[0] != 'L') continue;
    LampLine l;
    // The '|' separators must match literally; a line that stops early is still kept, with fields
    // showing how far it got.
    l.fields = std::sscanf(line, "L: %d %d %f | %d %d %d %d | %d %d %d | %259s %259s", &l.x, &l.y, &l.height,
                           &l.intensity, &l.lightRadius, &l.darkStrength, &l.darkRadius, &l.r, &l.g, &l.b, l.lightMap,
                           l.darkMap);
    out.push_back(l);
  }
  std::fclose(f);
  return out;
}

}  // namespace rdtest
