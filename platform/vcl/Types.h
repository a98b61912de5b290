// Points and rectangles as the window code writes them: plain records with
// public fields, Right and Bottom one past the last pixel.
#pragma once

// A screen position; the defaulted == compares X and Y.
struct TPoint {
  int X = 0;
  int Y = 0;

  constexpr TPoint() = default;
  constexpr TPoint(int x, int y) : X(x), Y(y) {}
  friend constexpr bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  constexpr TRect() = default;
  constexpr TRect(int left, int top, int right, int bottom) : Left(left), Top(top), Right(right), Bottom(bottom) {}
  constexpr TRect(TPoint topLeft, TPoint bottomRight)
      : Left(topLeft.X), Top(topLeft.Y), Right(bottomRight.X), Bottom(bottomRight.Y) {}

  // Negative when Right lies left of Left; nothing here puts the edges in order.
  constexpr int Width() const { return Right - Left; }
  constexpr int Height() const { return Bottom - Top; }
  constexpr TPoint TopLeft() const { return {Left, Top}; }
  constexpr TPoint BottomRight() const { return {Right, Bottom}; }
  // A zero or negative extent counts as empty: Rect(5, 5, 5, 9) is empty.
  constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  // Half-open like the edges: Rect(0, 0, 10, 10) holds (9, 9) but not (10, 10).
  constexpr bool Contains(TPoint p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
  friend constexpr bool operator==(const TRect&, const TRect&) = default;
};

// A width and height pair; the defaulted == compares both.
struct TSize {
  int cx = 0;
  int cy = 0;
  friend constexpr bool operator==(const TSize&, const TSize&) = default;
};

constexpr TPoint Point(int x, int y) { return {x, y}; }
constexpr TRect Rect(int left, int top, int right, int bottom) { return {left, top, right, bottom}; }
// Takes a size in place of a far corner: Bounds(10, 20, 30, 40) gives Right 40 and Bottom 60.
constexpr TRect Bounds(int left, int top, int width, int height) { return {left, top, left + width, top + height}; }
