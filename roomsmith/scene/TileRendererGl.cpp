/*
 * Renders an image larger than the GL viewport one tile at a time. The caller sets the tile size
 * with its border, the image size, an optional pixel buffer and a viewing volume, then repeats
 * BeginTile, drawing and EndTile until EndTile returns 0. BeginTile narrows the projection to the
 * current tile's slice of the whole volume, widened by the border. EndTile reads the tile's inner
 * pixels straight into their place in the buffer. CurrentTile carries the walk between calls, and
 * Setup recounts the grid whenever a size changes.
 */
#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "scene/TileRenderer.h"

namespace ryn::roomsmith {

namespace {

[[noreturn]] void Fail(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "Assertion failed: %s, file %s, line %d\n", condition, file, line);
  std::abort();
}

#define TR_ASSERT(condition, text) \
  do {                              \
    if (!(condition)) Fail(text, __FILE__, __LINE__); \
  } while (0)

// Counts tiles by rounding up over the inner size, so a partial last column or row still gets a
// tile: an image 1000 wide with tiles of 256 and border 8 (inner 240) gives (1000 + 239) / 240 = 5
// columns.
void Setup(TileRenderer* tr) {
  // A tile of no inner pixels would divide by zero below.
  tr->Columns = tr->TileWidthNB > 0 ? (tr->ImageWidth + tr->TileWidthNB - 1) / tr->TileWidthNB : 0;
  tr->Rows = tr->TileHeightNB > 0 ? (tr->ImageHeight + tr->TileHeightNB - 1) / tr->TileHeightNB : 0;
  tr->CurrentTile = 0;
  TR_ASSERT(tr->Columns >= 0, "tr->Columns >= 0");
  TR_ASSERT(tr->Rows >= 0, "tr->Rows >= 0");
}

}  // namespace

TileRenderer* CreateTileRenderer() { return new (std::nothrow) TileRenderer(); }

void DeleteTileRenderer(TileRenderer* tr) { delete tr; }

void SetTileSize(TileRenderer* tr, int width, int height, int border) {
  if (!tr) return;
  TR_ASSERT(border >= 0, "border >= 0");
  TR_ASSERT(width >= 1, "width >= 1");
  TR_ASSERT(height >= 1, "height >= 1");
  TR_ASSERT(width > 2 * border, "width > 2*border");
  TR_ASSERT(height > 2 * border, "height > 2*border");
  tr->TileBorder = border;
  tr->TileWidth = width;
  tr->TileHeight = height;
  tr->TileWidthNB = width - 2 * border;
  tr->TileHeightNB = height - 2 * border;
  Setup(tr);
}

void SetImageSize(TileRenderer* tr, int width, int height) {
  if (!tr) return;
  tr->ImageWidth = width;
  tr->ImageHeight = height;
  Setup(tr);
}

void SetImageBuffer(TileRenderer* tr, unsigned format, unsigned type, void* buffer) {
  if (!tr) return;
  tr->ImageFormat = format;
  tr->ImageType = type;
  tr->ImageBuffer = buffer;
}

void SetFrustum(TileRenderer* tr, double left, double right, double bottom, double top, double zNear, double zFar) {
  if (!tr) return;
  tr->Perspective = true;
  tr->Left = left;
  tr->Right = right;
  tr->Bottom = bottom;
  tr->Top = top;
  tr->Near = zNear;
  tr->Far = zFar;
}

void SetPerspective(TileRenderer* tr, double fovy, double aspect, double zNear, double zFar) {
  if (!tr) return;
  // The angle is turned into radians with this pi, whatever the library's.
  const double ymax = zNear * std::tan(fovy * 3.14159265 / 360.0);
  const double ymin = -ymax;
  SetFrustum(tr, ymin * aspect, ymax * aspect, ymin, ymax, zNear, zFar);
}

void BeginTile(TileRenderer* tr) {
  if (!tr) return;
  // Only the first tile of a walk (0 after a size change, -1 after a finished walk) recounts and
  // saves the caller's viewport, which the last EndTile restores.
  if (tr->CurrentTile <= 0) {
    Setup(tr);
    glGetIntegerv(GL_VIEWPORT, tr->ViewportSave);
  }
  TR_ASSERT(tr->Columns >= 1 && tr->Rows >= 1, "image width >= 1 && image height >= 1");
  // Rows count up from the image bottom, GL's origin; top-to-bottom reverses them. With 3 rows and
  // 5 columns, tile 7 is row 1, column 2 either way, and tile 0 is row 0 bottom-up but row 2
  // top-down. Any other order aborts.
  if (tr->RowOrder == kTileBottomToTop)
    tr->CurrentRow = tr->CurrentTile / tr->Columns;
  else if (tr->RowOrder == kTileTopToBottom)
    tr->CurrentRow = tr->Rows - tr->CurrentTile / tr->Columns - 1;
  else
    Fail("row order", __FILE__, __LINE__);
  tr->CurrentColumn = tr->CurrentTile % tr->Columns;
  TR_ASSERT(tr->CurrentRow < tr->Rows, "tr->CurrentRow < tr->Rows");
  TR_ASSERT(tr->CurrentColumn < tr->Columns, "tr->CurrentColumn < tr->Columns");

  const int border = tr->TileBorder;
  // Only the last row and column shrink to what is left: with image 1000, inner 240 and border 8,
  // column 4 is 1000 - 960 + 16 = 56 wide, 40 of them inner pixels.
  const int tileHeight = tr->CurrentRow < tr->Rows - 1
                             ? tr->TileHeight
                             : tr->ImageHeight - (tr->Rows - 1) * tr->TileHeightNB + 2 * border;
  const int tileWidth = tr->CurrentColumn < tr->Columns - 1
                            ? tr->TileWidth
                            : tr->ImageWidth - (tr->Columns - 1) * tr->TileWidthNB + 2 * border;
  tr->CurrentTileWidth = tileWidth;
  tr->CurrentTileHeight = tileHeight;
  glViewport(0, 0, tileWidth, tileHeight);

  GLint matrixMode = GL_MODELVIEW;
  glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // x0 and y0 are the tile's lower-left corner in image pixels, border included (negative for the
  // first tile). They map linearly onto left..right and bottom..top, so neighbouring tiles'
  // volumes meet at their inner edges.
  const double x0 = static_cast<double>(tr->CurrentColumn) * tr->TileWidthNB - border;
  const double y0 = static_cast<double>(tr->CurrentRow) * tr->TileHeightNB - border;
  const double left = tr->Left + (tr->Right - tr->Left) * x0 / tr->ImageWidth;
  const double right = left + (tr->Right - tr->Left) * tileWidth / tr->ImageWidth;
  const double bottom = tr->Bottom + (tr->Top - tr->Bottom) * y0 / tr->ImageHeight;
  const double top = bottom + (tr->Top - tr->Bottom) * tileHeight / tr->ImageHeight;
  if (tr->Perspective)
    glFrustum(left, right, bottom, top, tr->Near, tr->Far);
  else
    glOrtho(left, right, bottom, top, tr->Near, tr->Far);
  glMatrixMode(static_cast<GLenum>(matrixMode));
}

int EndTile(TileRenderer* tr) {
  if (!tr) return 0;
  TR_ASSERT(tr->CurrentTile >= 0, "tr->CurrentTile>=0");
  glFlush();
  GLint rowLength = 0, skipRows = 0, skipPixels = 0;
  glGetIntegerv(GL_PACK_ROW_LENGTH, &rowLength);
  glGetIntegerv(GL_PACK_SKIP_ROWS, &skipRows);
  glGetIntegerv(GL_PACK_SKIP_PIXELS, &skipPixels);
  if (tr->ImageBuffer) {
    const int border = tr->TileBorder;
    // Straight into the picture: GL finds the tile's place from the pack
    // settings, so no tile-sized copy is made.
    glPixelStorei(GL_PACK_ROW_LENGTH, tr->ImageWidth);
    // The skips place the read at the tile's inner origin in the image buffer. Starting at
    // (border, border) drops the border pixels, and the caller's pack settings are put back below.
    glPixelStorei(GL_PACK_SKIP_ROWS, tr->CurrentRow * tr->TileHeightNB);
    glPixelStorei(GL_PACK_SKIP_PIXELS, tr->CurrentColumn * tr->TileWidthNB);
    glReadPixels(border, border, tr->CurrentTileWidth - 2 * border, tr->CurrentTileHeight - 2 * border,
                 tr->ImageFormat, tr->ImageType, tr->ImageBuffer);
  }
  glPixelStorei(GL_PACK_ROW_LENGTH, rowLength);
  glPixelStorei(GL_PACK_SKIP_ROWS, skipRows);
  glPixelStorei(GL_PACK_SKIP_PIXELS, skipPixels);
  // Returns 1 while tiles remain. After the last tile the viewport comes back and -1 marks the
  // walk finished, so the next BeginTile starts over.
  ++tr->CurrentTile;
  if (tr->CurrentTile >= tr->Rows * tr->Columns) {
    glViewport(tr->ViewportSave[0], tr->ViewportSave[1], tr->ViewportSave[2], tr->ViewportSave[3]);
    tr->CurrentTile = -1;
    return 0;
  }
  return 1;
}

int GetTileCount(const TileRenderer* tr) { return tr ? tr->Rows * tr->Columns : 0; }

int GetCurrentTile(const TileRenderer* tr) { return tr ? tr->CurrentTile : -1; }

}  // namespace ryn::roomsmith
