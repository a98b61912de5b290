/*
 * Implements GlyphPainter by forwarding each call to the matching OpenGL immediate-mode call;
 * OpenGlGlyphPainter hands out one shared instance.
 */
#include <GL/gl.h>

#include "decoration/GlfText.h"

namespace ryn::roomsmith {

namespace {

class GlPainter : public GlyphPainter {
 public:
  void PushMatrix() override { glPushMatrix(); }
  void PopMatrix() override { glPopMatrix(); }
  void TranslateX(float dx) override { glTranslatef(dx, 0, 0); }
  void BeginTriangles() override { glBegin(GL_TRIANGLES); }
  void BeginLineLoop() override { glBegin(GL_LINE_LOOP); }
  void End() override { glEnd(); }
  void TexCoord(float s, float t) override { glTexCoord2f(s, t); }
  void Vertex(float x, float y) override { glVertex2f(x, y); }
  // Holds a single saved colour, so a second SaveColor before RestoreColor overwrites the first.
  void SaveColor() override { glGetFloatv(GL_CURRENT_COLOR, saved_); }
  void SetColor(float r, float g, float b, float a) override { glColor4f(r, g, b, a); }
  void RestoreColor() override { glColor4fv(saved_); }

 private:
  GLfloat saved_[4] = {1, 1, 1, 1};
};

}  // namespace

GlyphPainter& OpenGlGlyphPainter() {
  static GlPainter painter;
  return painter;
}

}  // namespace ryn::roomsmith
