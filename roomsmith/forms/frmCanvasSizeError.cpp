/*
 * Builds the notice that the chosen scale would push the canvas out of its size limits, with one
 * OK answer closing it as mrOk.
 */
#include "forms/frmCanvasSizeError.h"

TfrmCanvasSizeError* frmCanvasSizeError = nullptr;

TfrmCanvasSizeError::TfrmCanvasSizeError(TComponent* AOwner) : TNoticeWindow(AOwner, "frmCanvasSizeError", "Canvas size error", 400, 190) {
  LabelText = AddText("LabelText",
                      "Using that scale, canvas will be too big or too small. The previous scale will remain. Try setting other scale.",
                      12, 80);
  BtnOk = AddAnswer("BtnOk", "OK", 145, 104, mrOk);
  AfterConstruction();
}
