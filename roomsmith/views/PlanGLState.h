// The OpenGL state the decoration plan starts from. The context is shared
// with the 3D view, which leaves lights, culling and tests switched on.
#pragma once

namespace ryn::roomsmith {

// Byte-aligned pixel rows, modulated textures, flat shading and a stencil
// clear value of 254; lighting, blending, colour material, culling,
// texturing, depth and stencil tests off. Needs a current context.
void InitPlanGLState();

}  // namespace ryn::roomsmith
