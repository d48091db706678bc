// The main window's resources: the message list with the file dialogs'
// texts, the skin pictures, the cursors and the seven hot keys.
#include <QCursor>
#include <QGuiApplication>

#include "mainwin/MainB.h"
#include "mainwin/MessageList.h"
#include "mainwin/SkinLayout.h"
#include "platform/ui/Cursors.h"
#include "platform/ui/HotKeys.h"

namespace {

// Atom name, keys and the slot of FHotKeyIds each hot key uses.
struct THotKeyRow {
  const char* Atom;
  unsigned Modifiers;
  unsigned Key;
  int Slot;
};
// In registering order, which is also the order of the atoms' names.
constexpr THotKeyRow kHotKeys[7] = {
    {"E_ZUMO3_001", ui::MOD_CONTROL, 'B', 0},
    {"E_ZUMO3_002", ui::MOD_CONTROL, 'F', 1},
    {"E_ZUMO3_003", ui::MOD_CONTROL, 'P', 4},
    {"E_ZUMO3_004", ui::MOD_CONTROL, 'S', 5},
    {"E_ZUMO3_005", ui::MOD_CONTROL, 'O', 6},
    {"E_ZUMO3_006", ui::MOD_CONTROL | ui::MOD_SHIFT, 'B', 2},
    {"E_ZUMO3_007", ui::MOD_CONTROL | ui::MOD_SHIFT, 'F', 3},
};
// Slots of FHotKeyIds, by what the key does.
enum { kPrev = 0, kNext = 1, kRateDown = 2, kRateUp = 3, kPlayStop = 4, kLast = 5, kOpen = 6 };

}  // namespace

void TZumo3Win::AddHotKeyAtoms() {
  // The atoms are added in name order, 001 to 007: the table's order.
  for (const THotKeyRow& row : kHotKeys) FHotKeyIds[row.Slot] = ui::GlobalAddAtom(row.Atom);
}

void TZumo3Win::ReleaseHotKeyAtoms() {
  for (std::int32_t& atom : FHotKeyIds) {
    ui::GlobalDeleteAtom(atom);
    atom = 0;
  }
}

void TZumo3Win::RegisterHotKeys() {
  for (const THotKeyRow& row : kHotKeys) ui::RegisterHotKey(this, FHotKeyIds[row.Slot], row.Modifiers, row.Key);
}

void TZumo3Win::UnregisterHotKeys() {
  for (const THotKeyRow& row : kHotKeys) ui::UnregisterHotKey(this, FHotKeyIds[row.Slot]);
}

void TZumo3Win::AppMessage(ui::TMessage& message, bool& handled) {
  if (message.Msg != ui::WM_HOTKEY) return;
  handled = true;
  // The calibration and the grid chooser hold the window as a dialog would:
  // a key would act on the sheet behind them.
  if (FCalibrating || !GridPanel->isHidden()) return;
  const auto id = std::int32_t(message.WParam);
  if (id == FHotKeyIds[kRateUp]) {
    if (FReplayRate < 20) ++FReplayRate;
    return;
  }
  if (id == FHotKeyIds[kRateDown]) {
    if (FReplayRate > 0) --FReplayRate;
    return;
  }
  // The other keys run the panels' commands, under the panels' rules.
  using skin::TCommand;
  const struct {
    int Slot;
    TCommand Command;
  } commands[] = {
      {kPlayStop, FReplaying ? TCommand::Stop : TCommand::Play},
      {kLast, TCommand::Last},
      {kNext, TCommand::Next},
      {kPrev, TCommand::Prev},
      {kOpen, TCommand::Open},
  };
  for (const auto& c : commands) {
    if (id != FHotKeyIds[c.Slot]) continue;
    if (RunPanelCommand(c.Command, 0, 0) && c.Slot == kOpen) QCursor::setPos(FScreenWidth / 2, FScreenHeight / 2);
    return;
  }
}

void TZumo3Win::InstallCursors() {
  auto pen = ui::LoadCursorResource("VEXA_PEN");
  auto dot = ui::LoadCursorResource("VEXA_POT");
  auto none = ui::LoadCursorResource("VEXA_NONE");
  // From here on the screen's table owns them.
  FNoCursor = ui::SetScreenCursor(kNoCursor, std::move(none));
  FDotCursor = ui::SetScreenCursor(kDotCursor, std::move(dot));
  FPenCursor = ui::SetScreenCursor(kPenCursor, std::move(pen));
  TabletPanel->setCursor(ui::ScreenCursor(kNoCursor + FCursorStyle));
}

std::vector<std::unique_ptr<TBitmap>*> TZumo3Win::SkinBitmaps() {
  return {&FBmpBGnd,        &FBmpSelA,        &FBmpSelB,       &FBmpSelC,       &FBmpSelD,
          &FBmpSel2A,       &FBmpSel2B,       &FBmpBlack,      &FBmpRed,        &FBmpYel,
          &FBmpPGnd,        &FBmpPB1,         &FBmpPB2,        &FBmpPB3,        &FBmpGridSelectA,
          &FBmpGridSelectB, &FBmpGridTrackA,  &FBmpGridTrackB, &FBmpBZoom,      &FBmpBZoomTopA,
          &FBmpBZoomTopB,   &FBmpGridPanel};
}

void TZumo3Win::CreateSkinBitmaps() {
  for (auto* bitmap : SkinBitmaps()) *bitmap = std::make_unique<TBitmap>();
}

void TZumo3Win::LoadMessages() {
  FMessages->LoadFromFile(FSkinPath + "Messages.txt");  // a missing file leaves it empty
  const TStringList& m = *FMessages;
  // The lines are read in this order; a short list fails at the first line
  // it lacks.
  const std::string all = m.Strings(9), stroke = m.Strings(8), sample = m.Strings(7);
  OpenSampleDialog.Filter = sample + "|*.stk;*smp|" + stroke + "|*.stk|" + all + "|*.*";
  OpenSampleDialog.Title = m.Strings(5);
  const std::string all2 = m.Strings(9), stroke2 = m.Strings(8);
  DataOpenDialog.Filter = stroke2 + "|*.stk|" + all2 + "|*.*";
  DataOpenDialog.Title = m.Strings(6);
  DataSaveDialog.Filter = m.Strings(8) + "|*.stk";
  DataSaveDialog.Title = m.Strings(10);
  SavePicDialog.Title = m.Strings(10);
}

void TZumo3Win::LoadSkinPictures(const std::string& lastFile) {
  const auto bitmaps = SkinBitmaps();
  // The first picture that fails stops the list; the rest keep what they
  // held, and nothing is reported.
  try {
    for (int i = 0; i < skin::kPictureCount; ++i) {
      const std::string file = i == skin::kGridPanelPicture ? lastFile : skin::kPictures[i].File;
      (*bitmaps[std::size_t(i)])->LoadFromFile(FSkinPath + file);
    }
  } catch (const std::exception&) {
  }
}
