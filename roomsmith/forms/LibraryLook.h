// Pictures of the library windows and the decoration panels, drawn by code:
// the cell frames of grids and strips (key colour inside, so the picture
// shows through), arrows, page and favourite buttons, the default category.
#pragma once

#include <memory>

#include "vcl/Graphics.h"

namespace ryn::roomsmith {

inline constexpr TColor kLibraryKey = 0xFFFF00;  // see-through colour of every strip
inline constexpr TColor kLibraryCell = 0xF2F2F2;

// A four-state frame strip of cells of that size (the strip is 4 x width).
std::unique_ptr<TBitmap> LibraryFrameStrip(int cellWidth, int frameHeight);
enum class LibraryGlyph { Left, Right, First, Previous, Next, Last, AddFavourite, RemoveFavourite };
std::unique_ptr<TBitmap> LibraryButtonStrip(LibraryGlyph glyph, int width, int height);
// The category picture of a folder without "CThumb.jpg".
std::unique_ptr<TBitmap> DefaultCategoryPicture(int size);

}  // namespace ryn::roomsmith
