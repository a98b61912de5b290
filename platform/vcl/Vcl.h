// The class library the windows are written against: VCL names and behaviour
// on Qt 6. Include this header, or the unit header of what you use. No
// header here names a toolkit type, and window code cannot include one.
//
// Conventions, so that every window reads the same way:
// - Properties are accessor pairs: `int Width() const` reads, `void SetWidth(int)`
//   writes. Booleans too: `Visible()` / `SetVisible(bool)`. A property that is an
//   object (Font, Canvas, Picture, Lines) is returned as a pointer owned by its
//   holder and changed in place: `Label->Font()->SetColor(clRed)`.
// - Events are public `std::function` members with the VCL names (`OnClick`,
//   `OnMouseDown`, `OnCloseQuery`, ...) and VCL arguments, Sender first; assign,
//   replace or clear them at any time. An empty member means no handler.
// - Handlers that are member functions are bound with Method (Method.h):
//   `ButtonNext->OnClick = Method(this, &TfrmCrop::ButtonNextClick)`.
// - Records (TPoint, TRect) have public fields: `R.Left`, `P.X`.
// - Components are created with `new TPanel(Owner)`; the owner deletes what it
//   owns. Controls also need a parent to show: `Panel->SetParent(Form)`.
// - Text is UTF-8 `String` (std::string); colours are TColor 0x00BBGGRR.
// - Errors are exceptions derived from Exception (SysUtils.h). One that escapes
//   an event handler goes to Application->HandleException, as in the VCL.
// - Window code runs on the window thread; worker threads reach it through
//   TThread::Synchronize. TBitmap alone is safe to use on any thread.
#pragma once

#include "vcl/Bars.h"
#include "vcl/Browser.h"
#include "vcl/Classes.h"
#include "vcl/ComCtrls.h"
#include "vcl/Controls.h"
#include "vcl/Dialogs.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/OpenGLControl.h"
#include "vcl/Graphics.h"
#include "vcl/MessageBox.h"
#include "vcl/Method.h"
#include "vcl/Place.h"
#include "vcl/StdCtrls.h"
#include "vcl/SysUtils.h"
#include "vcl/Types.h"
