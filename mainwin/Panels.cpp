// The skinned control, play and zoom panels: the skin painted over each
// panel after its own painting, the commands their hit maps run, the ink
// shades, the brush-size chooser, the pen preview, and the rule that opens
// the panels and closes them when the pointer comes back to the paper.
#include <algorithm>
#include <cstdio>
#include <iterator>

#include "engine/FuzzyLine.h"
#include "mainwin/MainB.h"
#include "mainwin/SkinLayout.h"
#include "platform/ui/BitmapText.h"

namespace {

constexpr TColor kBrushChooserColor = 0xC1D8DF;  // beige
constexpr TColor kRadiusTextColor = 0xFF0000;    // blue

// Clamps both indexes before the table lookup: a family outside 0..2 becomes 2, then a shade
// outside that family's count becomes 0. For example, family 7 with shade 99 reads
// kInkShades[2][0].
TColor ShadeColor(int family, int shade) {
  const int f = family < 0 || family > 2 ? 2 : family;
  const int s = shade < 0 || shade >= skin::kShadeCount[f] ? 0 : shade;
  return skin::kInkShades[f][s];
}

// Gives Draw a bitmap even when no picture was loaded, by falling back to one static empty bitmap.
const TBitmap& OrEmpty(const TBitmap* picture) {
  static const TBitmap empty;
  return picture ? *picture : empty;
}

// The commands that move the play position or change the document, and the
// one that stops the writing: while a stroke is being written the pen's
// points go on into the document's open stroke and its lift sets the
// position to the item count, so none of them may come in between.
constexpr skin::TCommand kHeldWhileWriting[] = {
    skin::TCommand::First,      skin::TCommand::Prev,         skin::TCommand::Next,     skin::TCommand::Last,
    skin::TCommand::PlayBar,    skin::TCommand::Play,         skin::TCommand::Stop,     skin::TCommand::Open,
    skin::TCommand::OpenSample, skin::TCommand::SampleSwitch, skin::TCommand::Stamp,    skin::TCommand::NewStamp,
    skin::TCommand::Paper,      skin::TCommand::ShowPanels,
};

}  // namespace

// --- hooks: the panel paints itself, then the skin goes over it

void TZumo3Win::ControlPanelWndProc(ui::TMessage& message) {
  // The panel's previous handler runs first, so its own painting is done before the skin goes over
  // it. Messages other than WM_PAINT get nothing more.
  if (FOldControlPanelWndProc) FOldControlPanelWndProc(message);
  if (message.Msg != ui::WM_PAINT) return;
  FControlPanelCanvas->Draw(0, 0, *FBmpBGnd);
  PaintInkButtons();
  PaintGridCheck();
  PaintPenPreview();
  // Shows FBmpSelB while the sample is on and FBmpSelA while it is off. RedrawPaper draws the same
  // mark.
  FControlPanelCanvas->Draw(skin::kSampleCheckX, skin::kSampleCheckY, FSampleShown ? *FBmpSelB : *FBmpSelA);
}

void TZumo3Win::PlayPanelWndProc(ui::TMessage& message) {
  if (FOldPlayPanelWndProc) FOldPlayPanelWndProc(message);
  if (message.Msg != ui::WM_PAINT) return;
  FPlayPanelCanvas->Draw(0, 0, *FBmpPGnd);
  PaintPlayBar();
}

void TZumo3Win::ZoomPanelWndProc(ui::TMessage& message) {
  if (FOldZoomPanelWndProc) FOldZoomPanelWndProc(message);
  if (message.Msg != ui::WM_PAINT) return;
  // The top strip is 13 pixels high, the same height FoldZoom gives the folded panel, so the body
  // starts at y 13.
  FZoomPanelCanvas->Draw(0, 0, FZoomPanelOpen ? *FBmpBZoomTopB : *FBmpBZoomTopA);
  FZoomPanelCanvas->Draw(0, 13, *FBmpBZoom);
  PaintZoomButtons();
}

// --- painting

void TZumo3Win::PaintInkButtons() {
  // Any family other than 0 or 1 counts as 2, as ShadeColor does, so the button of family 2 shows
  // as the selected one.
  const int family = FInkFamily == 0 || FInkFamily == 1 ? FInkFamily : 2;
  const TBitmap* skinButtons[3] = {FBmpBlack.get(), FBmpRed.get(), FBmpYel.get()};
  for (int f = 0; f < 3; ++f) {
    // Each family's shade is range-checked against that family's own count, although only the
    // selected family uses it.
    const int shade = FInkShade >= 0 && FInkShade < skin::kShadeCount[f] ? FInkShade : 0;
    // The selected family shows the picture of its current shade. The others show their plain skin
    // buttons.
    const TBitmap* picture = f == family ? FShadePictures[f][shade] : skinButtons[f];
    FControlPanelCanvas->Draw(skin::kInkButtonX[f], skin::kInkButtonY, OrEmpty(picture));
  }
}

void TZumo3Win::PaintGridCheck() {
  FControlPanelCanvas->Draw(skin::kGridCheckX, skin::kGridCheckY, CheckBox2->Checked() ? *FBmpSelB : *FBmpSelA);
}

void TZumo3Win::PaintPenPreview() {
  // The 45-by-45 picture holds one dab centred at (23, 23) with the current maximum radius. The
  // renderer's block ends before the canvas is written on, so the text lies over the dab.
  TBitmap picture(45, 45);
  {
    TFuzzyLine renderer(&picture);
    renderer.SetColor(ShadeColor(FInkFamily, FInkShade));
    renderer.StartAt(23.0f, 23.0f, FMaxRadius);
    renderer.UpdateAll();
  }
  char text[32];
  // "%.15g" drops trailing zeros, so a radius of 2.5 prints "2.5" and a radius of 3 prints "3".
  std::snprintf(text, sizeof text, "%.15g", double(FMaxRadius));
  TCanvas& c = picture.Canvas();
  c.Font.Color = kRadiusTextColor;
  c.Font.Bold = true;
  c.Brush.Style = TBrushStyle::bsClear;
  ui::TextOut(c, 0, 0, text);
  FControlPanelCanvas->CopyRect({skin::kPenPreviewX, skin::kPenPreviewY, skin::kPenPreviewX + 45,
                                 skin::kPenPreviewY + 45},
                                picture, {0, 0, 45, 45});
}

void TZumo3Win::PaintPlayBar() {
  // PlayBarParts splits the bar into played, knob and rest widths. Each part is stretched into
  // place from left to right, and a part of zero width is skipped.
  const skin::TPlayBarParts parts = skin::PlayBarParts(PlayerBar->Max(), PlayerBar->Position());
  const int top = skin::kPlayBarTop, bottom = skin::kPlayBarBottom;
  int x = skin::kPlayBarLeft;
  if (parts.Played > 0) {
    FPlayPanelCanvas->StretchDraw({x, top, x + parts.Played, bottom}, *FBmpPB1);
    x += parts.Played;
  }
  if (parts.Knob > 0) {
    FPlayPanelCanvas->StretchDraw({x, top, x + parts.Knob, bottom}, *FBmpPB3);
    x += parts.Knob;
  }
  if (parts.Rest > 0) FPlayPanelCanvas->StretchDraw({x, top, x + parts.Rest, bottom}, *FBmpPB2);
}

void TZumo3Win::PaintZoomButtons() {
  // An index outside 0..2 selects button 3.
  const int selected = FZoomIndex >= 0 && FZoomIndex <= 2 ? FZoomIndex : 3;
  for (int i = 0; i < 4; ++i)
    FZoomPanelCanvas->Draw(skin::kZoomButtonX[i], skin::kZoomButtonY, i == selected ? *FBmpSelD : *FBmpSelC);
}

// The chooser's 28 cells, each a black dab of its radius with the radius
// written in its corner; drawn once.
void TZumo3Win::DrawBrushChooser() {
  // The beige rectangle starts at -1 and uses a pen of the same colour, so the whole picture is
  // filled with no visible border. Its width of 181 covers four 45-pixel columns plus one.
  TBitmap& picture = *ImagePW->Picture();
  TCanvas& c = picture.Canvas();
  c.Pen = TPen{kBrushChooserColor, 1, TPenMode::pmCopy};
  c.Brush = TBrush{kBrushChooserColor, TBrushStyle::bsSolid};
  c.Rectangle(-1, -1, 181, 496);
  {
    TFuzzyLine renderer(&picture);
    // The renderer starts from the freshly filled picture, so the dabs go over the beige.
    renderer.LoadFromTarget();
    for (int row = 0; row < skin::kBrushRows; ++row)
      for (int col = 0; col < skin::kBrushColumns; ++col) {
        // Cell centres lie at 45·col + 23. For example, row 1, column 2 gives (113, 68). The sizes
        // are read at row·4 + col, so each row takes four entries.
        renderer.StartAt(float(col * 45 + 23), float(row * 45 + 23), skin::kBrushSizes[row * 4 + col]);
        renderer.UpdateAll();
      }
  }
  c.Font.Color = kRadiusTextColor;
  c.Font.Bold = true;
  c.Pen.Color = clBlack;
  c.Brush.Style = TBrushStyle::bsClear;
  for (int row = 0; row < skin::kBrushRows; ++row)
    for (int col = 0; col < skin::kBrushColumns; ++col) {
      char text[16];
      // "%.1f" always keeps one decimal, so 3 prints "3.0". The text goes at each cell's top-left
      // corner.
      std::snprintf(text, sizeof text, "%.1f", double(skin::kBrushSizes[row * 4 + col]));
      ui::TextOut(c, col * 45, row * 45, text);
    }
  ImagePW->update();
}

// --- presses

void TZumo3Win::ControlPanelMouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
  RunPanelCommand(skin::ControlPanelHit(X, Y), X, Y);
}

void TZumo3Win::PlayPanelMouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
  RunPanelCommand(skin::HitAt(skin::kPlayHits, X, Y), X, Y);
  // The bar is repainted after every press, since a command such as PlayBar or Next can move the
  // position.
  PaintPlayBar();
}

void TZumo3Win::ZoomPanelMouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
  RunPanelCommand(skin::ZoomPanelHit(X, Y), X, Y);
}

// Returns false, doing nothing, while either pen track is down and the command is one held while
// writing. The y coordinate is unused.
bool TZumo3Win::RunPanelCommand(skin::TCommand command, int x, int) {
  const bool penDown = FPenTrack.Down || FPenTrackReversed.Down;
  if (penDown && std::find(std::begin(kHeldWhileWriting), std::end(kHeldWhileWriting), command) !=
                     std::end(kHeldWhileWriting))
    return false;
  CarryOutCommand(command, x);
  return true;
}

void TZumo3Win::CarryOutCommand(skin::TCommand command, int x) {
  using skin::TCommand;
  ui::TRadioButton* const zoomRadios[4] = {RadioButton1, RadioButton2, RadioButton3, RadioButton4};
  switch (command) {
    case TCommand::None: return;
    case TCommand::Calibrate: return WriteCenterCheckExecute(nullptr);
    case TCommand::Save: return DataSaveExecute(nullptr);
    case TCommand::Open: return DataOpenExecute(nullptr);
    case TCommand::Play: return DataPlayExecute(nullptr);
    case TCommand::Stop: return DataStopExecute(nullptr);
    // The current stamp is saved before a new one is added.
    case TCommand::NewStamp:
      SaveStampExecute(nullptr);
      return AddStampExecute(nullptr);
    case TCommand::Print: return PrintPicExecute(nullptr);
    case TCommand::Picture: return SavePicExecute(nullptr);
    // Flips the pen-size panel's visibility.
    case TCommand::PenSize: return PenWPanel->setVisible(PenWPanel->isHidden());
    case TCommand::Black: return PickInkFamily(0);
    case TCommand::Red: return PickInkFamily(1);
    case TCommand::Yellow: return PickInkFamily(2);
    case TCommand::SampleSwitch: return SwitchSample();
    case TCommand::OpenSample: return OpenWordGNDExecute(nullptr);
    case TCommand::GridSwitch: return SwitchGrid();
    case TCommand::GridChooser: return ToggleGridChooser();
    case TCommand::Stamp:
      AddStampExecute(nullptr);
      // Closes the pop-ups but leaves the control panel up.
      return HidePopUps(false);
    case TCommand::First: return GotoFirstExecute(nullptr);
    case TCommand::Paper: return NewPaperExecute(nullptr);
    case TCommand::Options: return CallOptionExecute(nullptr);
    case TCommand::Close: Close(); return;
    case TCommand::PlayBar:
      // Scales the press offset to the item count, multiplying in 64 bits so a large count cannot
      // overflow. For example, 50 pixels into a bar 200 wide, with 300 items, gives target 75.
      FGotoTarget = int(static_cast<long long>(x - skin::kPlayBarLeft) * FDocument->GetCount() / skin::kPlayBarWidth);
      return GotoPointExecute(nullptr);
    case TCommand::Prev: return GotoPrevExecute(nullptr);
    case TCommand::Next: return GotoNextExecute(nullptr);
    case TCommand::Last: return GotoLastExecute(nullptr);
    case TCommand::ShowPanels: return ShowControlExecute(nullptr);
    case TCommand::FoldZoom: {
      FZoomPanelOpen = !FZoomPanelOpen;
      // The bottom edge stays at 638, so the panel grows upward: its top is at 410 when open and
      // 625 when folded.
      const int height = FZoomPanelOpen ? 228 : 13;
      ZoomPanel->setGeometry(ZoomPanel->x(), 638 - height, ZoomPanel->width(), height);
      return ZoomPanel->update();
    }
    case TCommand::Zoom100:
    case TCommand::Zoom200:
    case TCommand::Zoom400:
    case TCommand::Zoom800:
      // Relies on Zoom100 to Zoom800 being consecutive in TCommand, which gives indexes 0..3. The
      // matching radio button's Tag then sets the zoom.
      FZoomIndex = int(command) - int(TCommand::Zoom100);
      PaintZoomButtons();
      return RadioButton1Click(zoomRadios[FZoomIndex]);
    case TCommand::SplitCols:
    case TCommand::SplitRows:
    case TCommand::PrevPreset:
    case TCommand::NextPreset:
    // These commands do nothing here.
    case TCommand::GridOK: return;  // the grid chooser's own surface
  }
}

// Family must be 0..2, since it indexes kInkShades and the panel array unchecked. The shade resets
// to 0, and only the chosen family's shade panel is shown.
void TZumo3Win::PickInkFamily(int family) {
  TPanel* const shadePanels[3] = {PanelBlack, PanelRed, PanelYellow};
  FInkFamily = family;
  FInkShade = 0;
  FInkColor = skin::kInkShades[family][0];
  for (int f = 0; f < 3; ++f) shadePanels[f]->setVisible(f == family);
  PaintPenPreview();
  PaintInkButtons();
}

void TZumo3Win::SwitchSample() {
  // Turning the sample on while the sample document is empty opens a sample file instead, and the
  // switch does not flip.
  if (!FSampleShown && FSampleDocument->GetCount() == 0) return OpenWordGNDExecute(nullptr);
  FSampleShown = !FSampleShown;
  // The grid overlay copies the sample layer or the background layer according to FSampleShown, so
  // it is rebuilt before the paper.
  RenderGridOverlay();
  RedrawPaper();
}

void TZumo3Win::SwitchGrid() {
  // The check box holds the state; FGridShown is read back from it after the toggle.
  CheckBox2->SetChecked(!CheckBox2->Checked());
  PaintGridCheck();
  FGridShown = CheckBox2->Checked();
  RedrawPaper();
}

void TZumo3Win::HidePopUps(bool controlPanelToo) {
  if (controlPanelToo) ControlPanel->hide();
  for (QWidget* panel : std::initializer_list<QWidget*>{ZoomPanel, PanelBlack, PanelRed, PanelYellow, PenWPanel,
                                                         GridPanel})
    panel->hide();
}

void TZumo3Win::ImagePWMouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
  // BrushSizeIndex maps the press to a cell, whose size becomes the new maximum radius.
  FMaxRadius = skin::kBrushSizes[skin::BrushSizeIndex(X, Y)];
  PaintPenPreview();
}

namespace {

// The shade a shade image stands for: its Tag, kept inside the family.
int ShadeOf(TObject* sender, int family) {
  // A null sender, or a Tag outside the family's shades, gives shade 0.
  const int tag = sender ? ui::Tag(sender) : 0;
  return tag >= 0 && tag < skin::kShadeCount[family] ? tag : 0;
}

}  // namespace

// Picks a shade of family 0 and closes its shade panel. The red and yellow handlers below follow
// the same pattern.
void TZumo3Win::ImageB0Click(TObject* Sender) {
  FInkFamily = 0;
  FInkShade = ShadeOf(Sender, 0);
  FInkColor = ShadeColor(FInkFamily, FInkShade);
  PaintInkButtons();
  PanelBlack->hide();
}

void TZumo3Win::ImageR0Click(TObject* Sender) {
  FInkFamily = 1;
  FInkShade = ShadeOf(Sender, 1);
  FInkColor = ShadeColor(FInkFamily, FInkShade);
  PaintInkButtons();
  PanelRed->hide();
}

void TZumo3Win::ImageY0Click(TObject* Sender) {
  FInkFamily = 2;
  FInkShade = ShadeOf(Sender, 2);
  FInkColor = ShadeColor(FInkFamily, FInkShade);
  PaintInkButtons();
  PanelYellow->hide();
}

// Button1 is hidden and nothing shows it, so the pen stays a brush.
void TZumo3Win::Button1Click(TObject*) {
  FTool = FTool == 0 ? 1 : 0;
  Button1->SetCaption(FTool == 0 ? "筆" : "填");
}

// With writing on, it turns writing off and shows the panels. With writing off, it shows them only
// during replay or stamp placement, and otherwise does nothing.
void TZumo3Win::ShowControlExecute(TObject*) {
  if (FWritingEnabled) {
    FWritingEnabled = false;  // no ink while the panels are up
  } else if (!FReplaying && !FPlacingStamp) {
    return;
  }
  ControlPanel->show();
  ZoomPanel->show();
}

// While a stamp is being placed, the stamp follows the pointer, offset by the grab point.
// FMovingStamp is true only during the move itself.
void TZumo3Win::ImgAMouseMove(TObject*, TShiftState, int X, int Y) {
  if (FPlacingStamp) {
    FMovingStamp = true;
    ImgStamp->move(X - FStampGrabX, Y - FStampGrabY);
    FMovingStamp = false;
    return;
  }
  // The panels close only when writing is off and the pointer is above y 400. Writing comes back
  // on unless a replay is running.
  if (FWritingEnabled || Y >= 400) return;
  HidePopUps(true);
  if (!FReplaying) FWritingEnabled = true;
}
