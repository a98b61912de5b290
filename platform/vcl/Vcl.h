// The class library the windows are written against: VCL names and behaviour
// on Qt 6 Widgets. Include this header, or the unit header of what you use.
//
// Conventions, so that every window reads the same way:
// - Properties are accessor pairs: `int Width() const` reads, `void SetWidth(int)`
//   writes. Booleans too: `Visible()` / `SetVisible(bool)`. A property that is an
//   object (Font, Canvas, Picture, Lines) is returned as a pointer owned by its
//   holder and changed in place: `Label->Font()->SetColor(clRed)`.
// - Events are public `std::function` members with the VCL names (`OnClick`,
//   `OnMouseDown`, `OnCloseQuery`, ...) and VCL arguments, Sender first; assign,
//   replace or clear them at any time. An empty member means no handler.
// - Records (TPoint, TRect) have public fields: `R.Left`, `P.X`.
// - Components are created with `new TPanel(Owner)`; the owner deletes what it
//   owns. Controls also need a parent to show: `Panel->SetParent(Form)`.
// - Text is UTF-8 `String` (std::string); colours are TColor 0x00BBGGRR.
// - Errors are exceptions derived from Exception (SysUtils.h). One that escapes
//   an event handler goes to Application->HandleException, as in the VCL.
// - Window code runs on the window thread; worker threads reach it through
//   TThread::Synchronize. TBitmap alone is safe to use on any thread.
#pragma once

#include "Bars.h"
#include "Browser.h"
#include "Classes.h"
#include "ComCtrls.h"
#include "Controls.h"
#include "Dialogs.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Graphics.h"
#include "StdCtrls.h"
#include "SysUtils.h"
#include "Types.h"
