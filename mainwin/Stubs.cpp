// Placeholders for window methods whose areas are still being written; each
// is removed here when its real definition lands.
#include "mainwin/MainB.h"

// --- paper view
void TZumo3Win::RenderBackground() {}
void TZumo3Win::RenderSample() {}
void TZumo3Win::RenderGridOverlay() {}
void TZumo3Win::RedrawPaper() {}
void TZumo3Win::RestorePaper() {}
void TZumo3Win::DrawItem(TVEXAPenData*) {}
void TZumo3Win::RadioButton1Click(TObject*) {}
void TZumo3Win::ImgZoomMouseDown(TObject*, TMouseButton, TShiftState, int, int) {}
void TZumo3Win::ImgZoomMouseMove(TObject*, TShiftState, int, int) {}
void TZumo3Win::ImgZoomMouseUp(TObject*, TMouseButton, TShiftState, int, int) {}
void TZumo3Win::ShapeZoomMouseDown(TObject*, TMouseButton, TShiftState, int, int) {}
void TZumo3Win::ShapeZoomMouseMove(TObject*, TShiftState, int, int) {}
void TZumo3Win::ShapeZoomMouseUp(TObject*, TMouseButton, TShiftState, int, int) {}

// --- navigation and replay
void TZumo3Win::WriteClearExecute(TObject*) {}
void TZumo3Win::GotoFirstExecute(TObject*) {}
void TZumo3Win::GotoLastExecute(TObject*) {}
void TZumo3Win::GotoPrevExecute(TObject*) {}
void TZumo3Win::GotoNextExecute(TObject*) {}
void TZumo3Win::GotoPointExecute(TObject*) {}
void TZumo3Win::DataPlayExecute(TObject*) {}
void TZumo3Win::DataStopExecute(TObject*) {}
void TZumo3Win::Timer2Timer(TObject*) {}

// --- calibration
void TZumo3Win::WriteCenterCheckExecute(TObject*) {}
void TZumo3Win::ImgTmpClick(TObject*) {}
void TZumo3Win::DrawCalibrationTarget() {}
