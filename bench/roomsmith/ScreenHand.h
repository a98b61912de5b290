// A user's hand and eye on the X display the program runs on: pointer
// moves and button presses made by the X server itself (XTest), which the
// program receives as it receives a mouse's, and a look at a rectangle of
// the screen. Each thread opens its own.
#pragma once

#include <cstdint>
#include <memory>

class ScreenHand {
 public:
  // Null without an X display or its XTest extension.
  static std::unique_ptr<ScreenHand> Open();
  // Moves the calling thread to the processors the process was not given,
  // where there are any: a user's hand and eye take none of the program's
  // processors, and a thread that looks every few milliseconds would.
  // False when it stays where it is.
  static bool StandAside();
  ~ScreenHand();
  ScreenHand(const ScreenHand&) = delete;
  ScreenHand& operator=(const ScreenHand&) = delete;

  void MoveTo(int x, int y);
  void Press();
  void Release();
  // A fingerprint of what the rectangle shows (screen pixels): a few rows
  // across it, which any turn of the camera changes.
  std::uint64_t Look(int x, int y, int width, int height);

 private:
  struct State;
  explicit ScreenHand(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};
