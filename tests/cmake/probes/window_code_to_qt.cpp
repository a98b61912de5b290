// Window code reaches the toolkit only through the class library.
#include <QWidget>
