#include "vcl/MessageBox.h"

#include <QMessageBox>
#include <QString>

#include "vcl/internal/QtControls.h"

namespace {

class NativeMessageBoxes : public TMessageBoxService {
 public:
  int MessageBox(const String& text, const String& caption, int flags) override {
    return ShowNativeMessageBox(text, caption, flags);
  }
};

NativeMessageBoxes gNative;
TMessageBoxService* gService = nullptr;

}  // namespace

int ShowNativeMessageBox(const String& text, const String& caption, int flags) {
  QMessageBox box;
  box.setWindowTitle(QString::fromStdString(caption));
  box.setText(QString::fromStdString(text));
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
  switch (box.exec()) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return IDCANCEL;
  }
}

TMessageBoxService* MessageBoxService() { return gService ? gService : &gNative; }
void SetMessageBoxService(TMessageBoxService* service) { gService = service; }
