#include "controls/KeyPanel.h"

// The class library gives a focused control every key but Tab and moves the
// focus on nothing else, which is all this panel asks of it.
TKeyPanel::TKeyPanel(TComponent* AOwner) : TPanel(AOwner) {}
