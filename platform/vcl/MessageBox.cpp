/*
 * Shows message boxes through the toolkit's QMessageBox: ShowNativeMessageBox turns MB_* flags
 * into an icon and buttons, widens the box for its title with FitMessageBoxTitle, and maps the
 * pressed button back to an ID* answer. MessageBoxService hands out the installed service, or this
 * file's native one while none is set.
 */
#include "vcl/MessageBox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>
#include <QString>
#include <algorithm>

#include "vcl/internal/DialogTurn.h"
#include "vcl/internal/QtControls.h"

namespace {

// The fallback service: each call goes straight to ShowNativeMessageBox.
class NativeMessageBoxes : public TMessageBoxService {
 public:
  int MessageBox(const String& text, const String& caption, int flags) override {
    return ShowNativeMessageBox(text, caption, flags);
  }
};

NativeMessageBoxes gNative;
// Not owned here; null means the native service.
TMessageBoxService* gService = nullptr;

}  // namespace

// The message box wide enough for its whole title as the window manager
// writes it (the toolkit adds the program's name), at least in the title
// font's usual weight, with room for the title bar's buttons.
void FitMessageBoxTitle(QMessageBox& box) {
  QString title = box.windowTitle();
  if (!QGuiApplication::applicationDisplayName().isEmpty())
    title += QString::fromUtf8(" \u2014 ") + QGuiApplication::applicationDisplayName();
  QFont font = QApplication::font();
  font.setBold(true);
  int width = QFontMetrics(font).horizontalAdvance(title) + 160;
  // Capped 40 pixels short of the screen's free width, so a long title cannot push the box off
  // screen.
  if (const QScreen* screen = box.screen()) width = std::min(width, screen->availableGeometry().width() - 40);
  // A zero-height spacer in a new bottom row spanning every column sets the grid's minimum width;
  // a box whose layout is not a grid keeps its width.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

int ShowNativeMessageBox(const String& text, const String& caption, int flags) {
  QMessageBox box;
  box.setWindowTitle(QString::fromStdString(caption));
  box.setText(QString::fromStdString(text));
  // Icon bits and button bits are separate: MB_YESNO | MB_ICONQUESTION is 0x24, so 0x20 picks the
  // question icon and 0x4 the Yes and No buttons.
  switch (flags & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONWARNING: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  switch (flags & 0xF) {
    case MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MB_YESNOCANCEL: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
    case MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
  }
  FitMessageBoxTitle(box);
  // When Hold refuses the box, it is never shown and the caller reads IDCANCEL.
  if (!TDialogTurn::Hold(&box)) return IDCANCEL;
  switch (box.exec()) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    // Cancel and any other way of closing the box count as IDCANCEL.
    default: return IDCANCEL;
  }
}

TMessageBoxService* MessageBoxService() { return gService ? gService : &gNative; }
void SetMessageBoxService(TMessageBoxService* service) { gService = service; }
