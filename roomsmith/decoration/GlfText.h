// Text drawn as geometry in plan coordinates with the GLF fonts: up to 256
// loaded fonts in slots, one current font and its drawing settings. Module
// state of the window thread, like the GL context it draws into.
#pragma once

#include <string>
#include <string_view>

#include "decoration/GlfFont.h"

namespace ryn::roomsmith {

// Where glyphs go: OpenGL immediate mode in the program (the default),
// a recorder in tests.
class GlyphPainter {
 public:
  virtual ~GlyphPainter() = default;
  virtual void PushMatrix() = 0;
  virtual void PopMatrix() = 0;
  virtual void TranslateX(float dx) = 0;
  virtual void BeginTriangles() = 0;
  virtual void BeginLineLoop() = 0;
  virtual void End() = 0;
  virtual void TexCoord(float s, float t) = 0;
  virtual void Vertex(float x, float y) = 0;
  // Keeps the current colour for RestoreColor.
  virtual void SaveColor() = 0;
  virtual void SetColor(float r, float g, float b, float a) = 0;
  virtual void RestoreColor() = 0;
};

GlyphPainter& OpenGlGlyphPainter();
// The painter in use (OpenGL at start); returns the previous one.
GlyphPainter* SetGlyphPainter(GlyphPainter* painter);

inline constexpr int kFontMessages = 10;
inline constexpr int kFontTexCoords = 11;
inline constexpr int kFontOutline = 12;

void InitFonts();
// Slot of the font now current, or -1 (unreadable or unsound file, or no
// free slot). A refused font writes why to the standard output.
int LoadFont(const std::string& path);
int UnloadFont();
void EnableFontOption(int option);
void SetSymbolSpace(float space);
void SetOutlineColor(float r, float g, float b, float a);
void DrawFilledString(std::string_view text);
void DrawFilledSymbol(unsigned char code);
void DrawOutlineSymbol(unsigned char code);

// The current font, for measuring; null without one.
const GlfFont* CurrentFont();

}  // namespace ryn::roomsmith
