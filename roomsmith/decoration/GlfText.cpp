/*
 * Keeps the font module's state in one function-local FontModule shared by every call: the loaded
 * fonts in slots, the current slot, the spacing and outline settings, and the glyph painter.
 * LoadFont reads a file into memory, parses it and makes it current. The drawing calls then read
 * the current font and send geometry through the painter, which falls back to the OpenGL one the
 * first time it is needed. Drawing does nothing without a current font or with a null painter.
 */
#include "decoration/GlfText.h"

#include "files/InputFile.h"

#include <cstdio>
#include <vector>

namespace ryn::roomsmith {

namespace {

// Larger than any font the format can describe (256 symbols of 255
// vertices, triangles and contours each).
constexpr long kMaxFontFileBytes = 1L << 20;

// symbolSpace is the gap added between two drawn symbols, and spaceSize is the advance for a space
// or a missing symbol, both in the symbols' own coordinates.
struct FontModule {
  std::array<std::unique_ptr<GlfFont>, 256> slots;
  int current = -1;
  float symbolSpace = 0.2f;
  float spaceSize = 2.0f;
  bool outline = false;
  float outlineColour[4] = {0, 0, 0, 0};
  bool texCoords = false;
  bool messages = true;
  GlyphPainter* painter = nullptr;
  bool painterChosen = false;
};

FontModule& Module() {
  static FontModule m;
  return m;
}

GlyphPainter* Painter() {
  FontModule& m = Module();
  // The default is chosen only once, so a null painter set later stays null instead of reverting
  // to OpenGL.
  if (!m.painterChosen) {
    m.painter = &OpenGlGlyphPainter();
    m.painterChosen = true;
  }
  return m.painter;
}

const GlfSymbol* Symbol(unsigned char code) {
  const GlfFont* font = CurrentFont();
  return font ? font->symbols[code].get() : nullptr;
}

}  // namespace

GlyphPainter* SetGlyphPainter(GlyphPainter* painter) {
  // Calling Painter first fixes the default, so the first caller gets the OpenGL painter back.
  GlyphPainter* previous = Painter();
  Module().painter = painter;
  return previous;
}

const GlfFont* CurrentFont() {
  const FontModule& m = Module();
  return m.current >= 0 ? m.slots[static_cast<std::size_t>(m.current)].get() : nullptr;
}

// Frees every font and restores the default settings; the painter is left unchanged.
void InitFonts() {
  FontModule& m = Module();
  for (auto& slot : m.slots) slot.reset();
  m.current = -1;
  m.symbolSpace = 0.2f;
  m.spaceSize = 2.0f;
  m.outline = false;
  for (float& c : m.outlineColour) c = 0;
  m.texCoords = false;
  m.messages = true;
}

int LoadFont(const std::string& path) {
  FontModule& m = Module();
  int slot = -1;
  for (std::size_t i = 0; i < m.slots.size(); ++i)
    if (!m.slots[i]) {
      slot = static_cast<int>(i);
      break;
    }
  // All 256 slots are in use.
  if (slot < 0) return -1;
  // Regular files only: a pipe named like a font is refused without waiting.
  files::InputFile file = files::InputFile::Open(path);
  if (!file.IsOpen()) return -1;
  const std::uint64_t size = file.Size();
  std::FILE* f = file.ReleaseAsStream();
  if (!f) return -1;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(size, kMaxFontFileBytes)));
  // Only the bytes actually read are parsed, and an empty buffer skips fread altogether.
  bytes.resize(bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), f));
  std::fclose(f);
  GlfError error = GlfError::None;
  std::unique_ptr<GlfFont> font = ParseGlfFont(bytes.data(), bytes.size(), &error);
  if (!font) {
    if (m.messages) std::fputs(GlfErrorMessage(error), stdout);
    return -1;
  }
  m.slots[static_cast<std::size_t>(slot)] = std::move(font);
  m.current = slot;
  return slot;
}

int UnloadFont() {
  FontModule& m = Module();
  // Only the current font is freed; afterwards no font is current until another one is loaded.
  if (m.current < 0) return -1;
  m.slots[static_cast<std::size_t>(m.current)].reset();
  m.current = -1;
  return 0;
}

// Options can only be switched on here; an unknown value changes nothing.
void EnableFontOption(int option) {
  FontModule& m = Module();
  if (option == kFontMessages) m.messages = true;
  if (option == kFontTexCoords) m.texCoords = true;
  if (option == kFontOutline) m.outline = true;
}

void SetSymbolSpace(float space) { Module().symbolSpace = space; }

void SetOutlineColor(float r, float g, float b, float a) {
  float* c = Module().outlineColour;
  c[0] = r;
  c[1] = g;
  c[2] = b;
  c[3] = a;
}

void DrawFilledSymbol(unsigned char code) {
  const GlfSymbol* sym = Symbol(code);
  GlyphPainter* p = Painter();
  if (!sym || !p) return;
  const FontModule& m = Module();
  p->BeginTriangles();
  for (std::uint8_t index : sym->triangles) {
    const float x = sym->vertices[2u * index], y = sym->vertices[2u * index + 1];
    // Maps the range -1..1 onto 0..1; for example, x = -0.5 gives s = 0.25.
    if (m.texCoords) p->TexCoord((x + 1) / 2, (y + 1) / 2);
    p->Vertex(x, y);
  }
  p->End();
  if (m.outline) {
    // The outline is drawn in its own colour, and the earlier colour is put back for the next
    // symbol.
    p->SaveColor();
    p->SetColor(m.outlineColour[0], m.outlineColour[1], m.outlineColour[2], m.outlineColour[3]);
    DrawOutlineSymbol(code);
    p->RestoreColor();
  }
}

void DrawOutlineSymbol(unsigned char code) {
  const GlfSymbol* sym = Symbol(code);
  GlyphPainter* p = Painter();
  // Vertices past the last contour end belong to no closed outline and are
  // not drawn; a symbol without contours has no outline.
  if (!sym || !p || sym->contourEnds.empty()) return;
  int vertex = 0;
  for (std::uint8_t end : sym->contourEnds) {
    p->BeginLineLoop();
    // vertex carries over from one contour to the next, so ends {3, 7} draw loops over vertices
    // 0-3 and 4-7.
    for (; vertex <= end; ++vertex) p->Vertex(sym->vertices[2u * vertex], sym->vertices[2u * vertex + 1]);
    p->End();
  }
}

void DrawFilledString(std::string_view text) {
  const GlfFont* font = CurrentFont();
  GlyphPainter* p = Painter();
  if (text.empty() || !font || !p) return;
  const FontModule& m = Module();
  // The matrix is pushed so the advances made along the string are undone at the end.
  p->PushMatrix();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c != ' ') DrawFilledSymbol(c);
    const GlfSymbol* sym = font->symbols[c].get();
    float advance = 0;
    // Spaces and symbols the font lacks advance by spaceSize. The last character, or one followed
    // by a missing symbol, advances nothing.
    if (!sym || c == ' ') {
      advance = m.spaceSize;
    } else if (i + 1 < text.size()) {
      const unsigned char next = static_cast<unsigned char>(text[i + 1]);
      if (next == ' ')
        advance = m.symbolSpace;
      else if (const GlfSymbol* n = font->symbols[next].get())
        advance = sym->rightX - n->leftX + m.symbolSpace;
    }
    // A drawn symbol followed by another shifts so the next left edge lands symbolSpace past this
    // right edge. For example, rightX 0.8, next leftX -0.6 and space 0.2 give an advance of 1.6.
    if (advance != 0) p->TranslateX(advance);
  }
  p->PopMatrix();
}

}  // namespace ryn::roomsmith
