// A window unit that reaches past the class library for a Qt widget. It must
// not compile: the window targets give their users no Qt include path. The
// build rule test builds it and expects the compiler to refuse the include.
#include "vcl/Vcl.h"

#include <QWidget>

void ShowNativeWidget(TForm* form) {
  auto* widget = new QWidget;
  widget->setWindowTitle(QString::fromStdString(form->Caption()));
}
