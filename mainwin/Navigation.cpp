// Moving the play position: to the start, the end, one item back or
// forward, to a picked position, and forward by itself under the replay
// timer, a stroke drawn a few points per tick. Stepping back is the undo:
// the paper starts again from its layers and the items up to the new
// position are drawn again.
#include <algorithm>

#include "engine/FuzzyLine.h"
#include "engine/Settings.h"
#include "mainwin/MainB.h"

TStrokeData* ReplayStroke = nullptr;

namespace {

constexpr int kProgressLine = 16;

TStrokeData* AsStroke(TVEXAPenData* item) {
  return item->FType == TVEXAPenData::kStroke && item->Kind() == TVEXAPenData::kStroke
             ? static_cast<TStrokeData*>(item)
             : nullptr;
}

}  // namespace

void TZumo3Win::SetPlayPosition(int position) {
  PlayerBar->SetPosition(position);
  PlayerBar->SetSelEnd(PlayerBar->Position());
  PaintPlayBar();
}

// A stroke the replay began is drawn again whole, from its first point.
TVEXAPenData* TZumo3Win::NextItemToDraw() {
  if (PlayerBar->Position() == 0) return FDocument->GotoFirst();
  if (FStrokeUnfinished) return FDocument->GetCurrent();
  return FDocument->GotoNext();
}

void TZumo3Win::WriteClearExecute(TObject*) {
  if (FCalibrating) {
    WriteCenterCheckExecute(nullptr);
    return;
  }
  FBackImage.reset();
  FBackKind = 0;
  FDocument->Reset(ImgA->Width(), ImgA->Height());
  PlayerBar->SetMax(0);
  PlayerBar->SetPosition(0);
  PlayerBar->SetSelEnd(0);
  PaintPlayBar();
  if (FZoom != 1.0f) {
    RadioButton1->SetChecked(true);
    RadioButton1Click(RadioButton1);
  } else {
    // The layers keep what they were composed with until the next full redraw.
    RestorePaper();
  }
  RepaintPaper();
}

void TZumo3Win::GotoFirstExecute(TObject*) {
  RestorePaper();
  FDocument->GotoFirst();
  FDocument->GotoPrev();
  PlayerBar->SetSelEnd(0);
  PlayerBar->SetPosition(0);
  FStrokeUnfinished = false;
  PaintPlayBar();
  RepaintPaper();
}

void TZumo3Win::GotoLastExecute(TObject*) {
  TVEXAPenData* item = NextItemToDraw();
  const int old = PlayerBar->Position();
  FStrokeUnfinished = false;
  if (!item) return;
  SetPlayPosition(PlayerBar->Max());
  if (old == 0) {
    // The paper holds its layers alone, as after a step back to the start:
    // drawn from the first item, the whole sheet (an open's drawing among
    // others) leaves the snapshots that later steps back start from.
    RestorePaper();
    DrawItemsFromFirst(nullptr, FDocument->GetCount());
    RepaintPaper();
    return;
  }
  ProgressStart(FDocument->GetCount() - old, kProgressLine);
  for (; item; item = FDocument->GotoNext()) {
    ProgressStep();
    DrawItem(item);
  }
  ProgressStop();
  RepaintPaper();
}

void TZumo3Win::GotoPrevExecute(TObject*) {
  RestorePaper();
  TVEXAPenData* q = FDocument->GotoPrev();
  FStrokeUnfinished = false;
  if (!q) {
    SetPlayPosition(0);
    RepaintPaper();
    return;
  }
  SetPlayPosition(PlayerBar->Position() - 1);
  DrawItemsFromFirst(q, FDocument->GetCount() - 1);
  RepaintPaper();
}

void TZumo3Win::GotoNextExecute(TObject*) {
  TVEXAPenData* item = NextItemToDraw();
  const bool advance = !FStrokeUnfinished;
  FStrokeUnfinished = false;
  if (!item) return;
  // A stroke in replay already counts in the position.
  if (advance) SetPlayPosition(PlayerBar->Position() + 1);
  DrawItem(item);
  RepaintPaper();
}

void TZumo3Win::GotoPointExecute(TObject*) {
  // A target beyond the document would leave the position and the drawn
  // items apart; the play bar never asks for one.
  const int t = std::clamp(FGotoTarget, 0, FDocument->GetCount());
  const int old = PlayerBar->Position();
  if (t == old) return;
  SetPlayPosition(t);
  if (t > old) {
    // Item number `k` is the one about to be drawn.
    int k = FStrokeUnfinished ? old : old + 1;
    TVEXAPenData* item = FStrokeUnfinished ? FDocument->GetCurrent() : FDocument->GotoNext();
    FStrokeUnfinished = false;
    ProgressStart(t - old, kProgressLine);
    for (; item; item = FDocument->GotoNext(), ++k) {
      ProgressStep();
      DrawItem(item);
      if (k >= t) break;
    }
    ProgressStop();
  } else {
    RestorePaper();
    FStrokeUnfinished = false;
    if (t == 0) {
      FDocument->GotoFirst();
      FDocument->GotoPrev();
    } else {
      TVEXAPenData* last = FDocument->FFirst;  // item number t
      for (int k = 1; k < t && last; ++k) last = last->FNext;
      DrawItemsFromFirst(last, t);
    }
  }
  RepaintPaper();
}

void TZumo3Win::DataPlayExecute(TObject*) {
  if (!FReplaying) FReplayStart = PlayerBar->Position();
  if (PlayerBar->Position() == PlayerBar->Max()) GotoFirstExecute(nullptr);
  FReplayRate = ReadSetting(TIntSetting::ReplayRate, TSettingsReader::Program);
  FReplaying = true;
  Timer2->start();
  ControlPanel->hide();
  ZoomPanel->hide();
  GridPanel->hide();
}

void TZumo3Win::DataStopExecute(TObject*) {
  Timer2->stop();
  FReplaying = false;
  // A rate changed by hot key lasts only until here.
  FReplayRate = ReadSetting(TIntSetting::ReplayRate, TSettingsReader::Program);
  if (ControlPanel->isHidden()) FWritingEnabled = true;
}

void TZumo3Win::Timer2Timer(TObject*) {
  const float z = FZoom, ox = FOriginX, oy = FOriginY;
  if (FStrokeUnfinished) {
    TCanvas& paper = ImgA->Canvas();
    for (int i = 0; i < FReplayRate; ++i) {
      TPenReplayPoint* p = ReplayStroke->NextPoint();
      if (!p) {
        FStrokeUnfinished = false;  // the next item waits for the next tick
        return;
      }
      const float vx = (p->FX - ox) * z, vy = (p->FY - oy) * z, vr = p->FRadius * z;
      FPaperRenderer->LineTo(vx, vy, vr);
      FOverviewRenderer->LineTo(p->FX * 0.25f, p->FY * 0.25f, p->FRadius * 0.25f);
      // The brush's edge, inverted; the next segment's update wipes it.
      paper.Pen = TPen{0, 1, TPenMode::pmNotXor};
      paper.Brush.Style = TBrushStyle::bsClear;
      paper.Ellipse(int(vx - vr), int(vy - vr), int(vx + vr), int(vy + vr));
      paper.Pen.Mode = TPenMode::pmCopy;
      FRepaintNeeded = true;
    }
    return;
  }
  TVEXAPenData* item = PlayerBar->Position() == 0 ? FDocument->GotoFirst() : FDocument->GotoNext();
  if (!item) {
    DataStopExecute(nullptr);
    return;
  }
  SetPlayPosition(PlayerBar->Position() + 1);
  if (TStrokeData* stroke = AsStroke(item)) {
    // The first disc reaches the pictures with the next point's segment.
    FStrokeUnfinished = true;
    ReplayStroke = stroke;
    TPenReplayPoint* p = stroke->FirstPoint();
    FPaperRenderer->SetColor(item->FColor);
    FOverviewRenderer->SetColor(item->FColor);
    if (p) {
      FPaperRenderer->StartAt((p->FX - ox) * z, (p->FY - oy) * z, p->FRadius * z);
      FOverviewRenderer->StartAt(p->FX * 0.25f, p->FY * 0.25f, p->FRadius * 0.25f);
    }
    return;
  }
  DrawItem(item);
  FRepaintNeeded = true;
}
