/*
 * Supplies the real OpenGL functions for the texture cache's call table: generating, checking,
 * filling and deleting texture names. They take effect only once the table from OpenGlTextureCalls
 * is passed to SetTextureGlCalls, and each call needs a current GL context.
 */
#include <GL/gl.h>
#include <GL/glu.h>

#include "decoration/TextureCache.h"

namespace ryn::roomsmith {

namespace {

unsigned Create() {
  GLuint name = 0;
  glGenTextures(1, &name);
  return name;
}

bool IsTexture(unsigned name) { return glIsTexture(name) == GL_TRUE; }

void Upload(unsigned name, int internalFormat, int width, int height, int format, const std::uint8_t* pixels,
            bool linearMipmaps) {
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  // Linear mipmaps blend between two levels; otherwise the nearest level is used, sampled
  // linearly.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, linearMipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST);
  // Rows of 3-byte pixels are not 4-byte aligned.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // gluBuild2DMipmaps scales sizes that are not powers of two before building the levels.
  gluBuild2DMipmaps(GL_TEXTURE_2D, internalFormat, width, height, static_cast<GLenum>(format), GL_UNSIGNED_BYTE, pixels);
}

void Destroy(unsigned name) {
  const GLuint n = name;
  glDeleteTextures(1, &n);
}

}  // namespace

const TextureGlCalls& OpenGlTextureCalls() {
  // Built once on first use and returned by reference, so the caller copies it into the cache's
  // table.
  static const TextureGlCalls calls{&Create, &IsTexture, &Upload, &Destroy};
  return calls;
}

}  // namespace ryn::roomsmith
