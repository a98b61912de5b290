/*
 * Checks that Qt key codes and Windows virtual keys map to each other in both directions. Each
 * case passes its keypad flag one way and must come back to the same Qt key; both Key_7 cases, for
 * example, return Key_7.
 */
#include <gtest/gtest.h>

#include "vcl/Controls.h"
#include "vcl/internal/QtControls.h"

TEST(Keys, QtKeysMapToVirtualKeysAndBack) {
  struct Case {
    int qt;
    bool keypad;
    WORD vk;
  } cases[] = {
      {Qt::Key_A, false, 'A'},         {Qt::Key_Z, false, 'Z'},          {Qt::Key_7, false, '7'},
      {Qt::Key_7, true, VK_NUMPAD0 + 7}, {Qt::Key_F1, false, VK_F1},       {Qt::Key_F12, false, VK_F12},
      {Qt::Key_Left, false, VK_LEFT},  {Qt::Key_Down, false, VK_DOWN},   {Qt::Key_Return, false, VK_RETURN},
      {Qt::Key_Escape, false, VK_ESCAPE}, {Qt::Key_Delete, false, VK_DELETE}, {Qt::Key_PageUp, false, VK_PRIOR},
      {Qt::Key_Plus, true, VK_ADD},    {Qt::Key_Minus, false, VK_OEM_MINUS}, {Qt::Key_Space, false, VK_SPACE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VirtualKeyFromQtKey(c.qt, c.keypad), c.vk) << c.qt;
    EXPECT_EQ(QtKeyFromVirtualKey(c.vk), c.qt) << c.vk;
  }
  // Key_Enter, given with no keypad flag, also maps to VK_RETURN, and an unknown key maps to 0.
  EXPECT_EQ(VirtualKeyFromQtKey(Qt::Key_Enter), VK_RETURN);
  EXPECT_EQ(VirtualKeyFromQtKey(Qt::Key_unknown), 0);
}
