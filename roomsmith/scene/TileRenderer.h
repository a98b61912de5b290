// Pictures larger than the framebuffer, drawn a tile at a time: for every
// tile the viewport shrinks to the tile and the projection to the tile's
// slice of the whole frustum; once the caller has drawn the scene, the tile
// is read straight into its place in the caller's picture. Works on the
// current OpenGL context and framebuffer, which must hold a whole tile.
//
//   TileRenderer* tr = CreateTileRenderer();
//   SetTileSize(tr, 200, 150, 0); SetImageSize(tr, w, h);
//   SetImageBuffer(tr, GL_RGBA, GL_UNSIGNED_BYTE, pixels); SetPerspective(tr, fov, aspect, zNear, zFar);
//   do { BeginTile(tr); DrawWithOwnModelview(); } while (EndTile(tr));
//   DeleteTileRenderer(tr);
//
// Calls out of this order are the caller's programming errors: they end the
// program naming the condition that failed.
#pragma once

namespace ryn::roomsmith {

enum TileRowOrder : int { kTileBottomToTop = 1, kTileTopToBottom = 2 };

struct TileRenderer {
  int ImageWidth = 0, ImageHeight = 0;
  unsigned ImageFormat = 0, ImageType = 0;
  void* ImageBuffer = nullptr;  // the caller's; none: nothing is read back
  int TileWidth = 256, TileHeight = 256, TileBorder = 0;  // borders included
  int TileWidthNB = 256, TileHeightNB = 256;              // without borders
  bool Perspective = false;  // false: the six values make an orthographic box
  double Left = 0, Right = 0, Bottom = 0, Top = 0, Near = 0, Far = 0;
  int RowOrder = kTileBottomToTop;  // the program only ever draws bottom to top
  int Rows = 0, Columns = 0;
  int CurrentTile = -1;
  int CurrentTileWidth = 0, CurrentTileHeight = 0;
  int CurrentRow = 0, CurrentColumn = 0;
  int ViewportSave[4] = {0, 0, 0, 0};
};

// Null when memory runs out; every function below does nothing with null.
TileRenderer* CreateTileRenderer();
void DeleteTileRenderer(TileRenderer* tr);
void SetTileSize(TileRenderer* tr, int width, int height, int border);
void SetImageSize(TileRenderer* tr, int width, int height);
void SetImageBuffer(TileRenderer* tr, unsigned format, unsigned type, void* buffer);
void SetFrustum(TileRenderer* tr, double left, double right, double bottom, double top, double zNear, double zFar);
// fovy in degrees.
void SetPerspective(TileRenderer* tr, double fovy, double aspect, double zNear, double zFar);
void BeginTile(TileRenderer* tr);
// 1 while tiles remain, 0 after the last one (the viewport is then the one
// before the first tile, and the renderer is ready for another pass).
int EndTile(TileRenderer* tr);
int GetTileCount(const TileRenderer* tr);
int GetCurrentTile(const TileRenderer* tr);

}  // namespace ryn::roomsmith
