// The real main window built offscreen on a private settings store and skin.
#include <QApplication>
#include <QDialog>
#include <QCursor>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "dialogs/LoginDialog.h"
#include "engine/SettingsStore.h"
#include "mainwin/MessageList.h"
#include "mainwin/SkinLayout.h"
#include "platform/registry/Registry.h"
#include "platform/ui/Cursors.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/HotKeys.h"
#include "tests/mainwin/PaperViewKit.h"
#include "tests/mainwin/support/WindowAccess.h"
#include "tests/mainwin/support/WindowFixture.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/ScopedEnv.h"

using A = TZumo3WinAccess;
using wintest::MakeWindow;
using wintest::TWindowEnv;

namespace {

// QWidget::geometry is relative to the parent widget, so each rectangle below is in its parent's
// coordinates, not the screen's.
QRect Geometry(QWidget* w) { return w->geometry(); }

// Records the rectangles of the paint events a widget receives.
class TPaintCounter : public QObject {
 public:
  // The counter has no parent; QObject's destructor removes the filter, so a counter on the stack
  // stops recording when it goes out of scope.
  explicit TPaintCounter(QWidget* w) { w->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) Rects.push_back(static_cast<QPaintEvent*>(e)->rect());
    // Returning false lets every paint go on to the widget; the counter only watches.
    return false;
  }
  // One entry per paint event, in the order they arrived.
  std::vector<QRect> Rects;
};

}  // namespace

TEST(MainWindow, StateAfterConstruction) {
  TWindowEnv env;
  auto w = MakeWindow();
  // Zoom 1 with the origin at 0,0 means the sheet starts unscrolled and unscaled.
  EXPECT_EQ(A::FZoom(*w), 1.0f);
  EXPECT_EQ(A::FOriginX(*w), 0.0f);
  EXPECT_EQ(A::FOriginY(*w), 0.0f);
  // Compared element by element with the raw array the accessor returns; 256 by 180 is also
  // ImgZoom's size in ComponentsAtTheirPlaces.
  const std::int32_t zoomRect[4] = {0, 0, 256, 180};
  EXPECT_TRUE(std::equal(zoomRect, zoomRect + 4, A::FZoomRect(*w)));
  EXPECT_TRUE(A::FWritingEnabled(*w));
  EXPECT_FALSE(A::FRepaintNeeded(*w));
  EXPECT_FALSE(A::FCalibrating(*w));
  EXPECT_EQ(A::FViewOnly(*w), 0);
  EXPECT_EQ(A::FMaxRadius(*w), 10.0f);
  EXPECT_EQ(A::FInkColor(*w), 0u);
  EXPECT_TRUE(A::FZoomPanelOpen(*w));
  EXPECT_EQ(A::FOutWidth(*w), 1024);
  EXPECT_EQ(A::FOutHeight(*w), 718);
  EXPECT_EQ(A::FPreset(*w), 2);
  EXPECT_TRUE(A::FSplitCols(*w));
  EXPECT_TRUE(A::FSplitRows(*w));
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  EXPECT_EQ(A::FScreenWidth(*w), screen.width());
  // The height is held shifted left by 10 bits, so an 800-pixel screen is stored as 819200.
  EXPECT_EQ(A::FScreenHeightFixed(*w), screen.height() << 10);
  // The trailing slash lets later paths be appended directly, as SettingsDefaults does with
  // "Save/".
  EXPECT_EQ(A::FExeDir(*w).back(), '/');
  ASSERT_TRUE(A::FDocument(*w));
  EXPECT_EQ(A::FDocument(*w)->GetWidth(), 1024);
  EXPECT_EQ(A::FDocument(*w)->GetHeight(), 718);
  EXPECT_EQ(A::FDocument(*w)->GetCount(), 0);
  ASSERT_TRUE(A::FSampleDocument(*w));
  EXPECT_EQ(A::FBackImage(*w), nullptr);
  EXPECT_EQ(A::FBackLayer(*w)->Width(), 1024);
  EXPECT_EQ(A::FOverviewSampleLayer(*w)->Height(), 180);
  // Some slots of the shade table stay empty; others point at a shade image's own picture.
  EXPECT_EQ(A::FShadePictures(*w)[1][5], nullptr);
  // A pointer comparison: the table holds the very picture object of ImageY[4], not a copy of it.
  EXPECT_EQ(A::FShadePictures(*w)[2][4], w->ImageY[4]->Picture());
  // The pressure curve starts as the identity: each checked input maps to itself, ends included.
  for (float v : {0.0f, 1.0f, 512.0f, 1023.0f}) EXPECT_EQ(A::FPressureCurve(*w)[int(v)], v);
}

TEST(MainWindow, GridInUseAndPresets) {
  TWindowEnv env;
  auto w = MakeWindow();
  // The grid in use matches preset 2, the preset FPreset names after construction.
  EXPECT_EQ(A::FGridCellW(*w), 250);
  EXPECT_EQ(A::FGridCellH(*w), 250);
  EXPECT_EQ(A::FGridCols(*w), 4);
  EXPECT_EQ(A::FGridRows(*w), 2);
  EXPECT_EQ(A::FGridLeft(*w), 11);
  EXPECT_EQ(A::FGridTop(*w), 109);
  struct {
    int Index, Cell, Cols, Rows, Left, Top;
  } const cases[] = {
      {0, 500, 2, 1, 11, 109}, {2, 250, 4, 2, 11, 109}, {8, 100, 10, 7, 11, 9},
      {11, 76, 13, 9, 17, 17}, {19, 47, 21, 14, 17, 30},
  };
  // Width and height are both checked against Cell, so every listed preset has square cells.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Index);
    EXPECT_EQ(A::FPresetCellW(*w)[c.Index], c.Cell);
    EXPECT_EQ(A::FPresetCellH(*w)[c.Index], c.Cell);
    EXPECT_EQ(A::FPresetCols(*w)[c.Index], c.Cols);
    EXPECT_EQ(A::FPresetRows(*w)[c.Index], c.Rows);
    EXPECT_EQ(A::FPresetLeft(*w)[c.Index], c.Left);
    EXPECT_EQ(A::FPresetTop(*w)[c.Index], c.Top);
  }
}

TEST(MainWindow, ComponentsAtTheirPlaces) {
  TWindowEnv env;
  auto w = MakeWindow();
  // The pop-ups lie over the control panel's ink buttons, 28 below its top,
  // whatever the screen's height (800 here).
  ASSERT_NE(A::FScreenHeight(*w), 768);
  // The control panel's top (638) plus the 28-pixel offset gives 666 for the ink pop-ups.
  const int t = 638 + 28;
  struct {
    const char* Name;
    QWidget* Widget;
    QRect Rect;
    bool Visible;
  } const cases[] = {
      {"ControlPanel", w->ControlPanel, {0, 638, 1024, 130}, false},
      {"ZoomPanel", w->ZoomPanel, {745, 410, 277, 228}, false},
      {"GridPanel", w->GridPanel, {622, 414, 400, 224}, false},
      {"PanelBlack", w->PanelBlack, {183, t, 270, 45}, false},
      {"PanelRed", w->PanelRed, {251, t, 225, 45}, false},
      {"PanelYellow", w->PanelYellow, {319, t, 225, 45}, false},
      {"PenWPanel", w->PenWPanel, {50, t - 184, 201, 184}, false},
      {"ImgA", w->ImgA, {0, 0, 1024, 718}, true},
      {"ImgZoom", w->ImgZoom, {0, 0, 256, 180}, true},
      {"Panel1", w->Panel1, {11, 23, 256, 180}, true},
      {"Panel2", w->Panel2, {11, 16, 120, 180}, true},
      {"Panel3", w->Panel3, {134, 16, 256, 180}, true},
      {"ImagePW", w->ImagePW, {0, 0, 180, 315}, true},
      {"ImgTmp", w->ImgTmp, {0, 0, 256, 256}, false},
      {"ProgressBar1", w->ProgressBar1, {32, 32, 361, 17}, true},
      {"ImageB5", w->ImageB[5], {225, 0, 45, 45}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Geometry(c.Widget), c.Rect);
    // isHidden reports each widget's own hide flag. isVisible would be false for all of them,
    // because the window itself is never shown here.
    EXPECT_EQ(!c.Widget->isHidden(), c.Visible);
  }
  EXPECT_EQ(w->TabletPanel->height(), 718);
  EXPECT_EQ(w->PlayPanel->height(), 52);
  EXPECT_EQ(w->PlayerBar->Max(), 0);
  EXPECT_TRUE(w->RadioButton9->Checked());
  EXPECT_TRUE(w->RadioButton1->Checked());
  // The tag is read through ui::Tag, not from the widget's geometry.
  EXPECT_EQ(ui::Tag(w->RadioButton4), 800);
  EXPECT_EQ(ui::Tag(w->ImageR[3]), 3);
  // Timer1 runs every 10 ms from construction on; Timer2 (33 ms) exists but stays stopped until
  // something starts it.
  EXPECT_EQ(w->Timer1->interval(), 10);
  EXPECT_TRUE(w->Timer1->isActive());
  EXPECT_EQ(w->Timer2->interval(), 33);
  EXPECT_FALSE(w->Timer2->isActive());
  // The shade images hold a dab of their own shade.
  EXPECT_EQ(w->ImageR[3]->Picture()->Pixel(22, 22), skin::kInkShades[1][3]);
}

TEST(MainWindow, SettingsReadAtConstruction) {
  struct {
    const char* Name;
    int Value;
  } const stored[] = {
      {"Tablet_OffsetX", -3072}, {"Tablet_OffsetY", 1500}, {"Print_Scale", 150},
      {"Pen_ExRatio", 100},      {"Replay_Rate", 7},       {"Pen_Contour", 0},
      {"Cursor_Style", 2},       {"Tablet_PrsMin", 10},    {"Tablet_PrsMax", 900},
  };
  TWindowEnv env;
  // Stored before the window is built, so its constructor reads them.
  for (const auto& s : stored) RegWriteInt(s.Name, s.Value);
  RegWriteString("Save_Path", "/tmp/somewhere/");
  auto w = MakeWindow();
  // Offsets are stored scaled by 1024 and cut to whole units: -3072 gives exactly -3, while 1500
  // (1.46) gives 1.
  EXPECT_EQ(A::FTabletOffsetX(*w), -3);
  EXPECT_EQ(A::FTabletOffsetY(*w), 1);
  // Print_Scale is a percentage: 150 reads as 1.5.
  EXPECT_FLOAT_EQ(A::FPrintScale(*w), 1.5f);
  EXPECT_FLOAT_EQ(A::FExRatio(*w), 1.02f);
  // The half ratio lies halfway between 1 and the full ratio: 1.02 gives 1.01.
  EXPECT_FLOAT_EQ(A::FExRatioHalf(*w), 1.01f);
  EXPECT_EQ(A::FReplayRate(*w), 7);
  // A stored 0 turns the contour off, against the default of on.
  EXPECT_FALSE(A::FPenContour(*w));
  EXPECT_EQ(A::FCursorStyle(*w), 2);
  EXPECT_EQ(A::FPrsMin(*w), 10);
  EXPECT_EQ(A::FPrsMax(*w), 900);
  EXPECT_EQ(A::FSavePath(*w), "/tmp/somewhere/");
  // The skin path comes from the fixture's own store entry, not from any value written above.
  EXPECT_EQ(A::FSkinPath(*w), env.SkinDir);
}

TEST(MainWindow, SettingsDefaults) {
  TWindowEnv env;
  auto w = MakeWindow();
  // With nothing written, each field takes its built-in default.
  EXPECT_EQ(A::FCursorStyle(*w), 1);
  EXPECT_FLOAT_EQ(A::FPrintScale(*w), 1.0f);
  EXPECT_EQ(A::FReplayRate(*w), 3);
  EXPECT_TRUE(A::FPenContour(*w));
  EXPECT_EQ(A::FPrsMax(*w), 1023);
  EXPECT_EQ(A::FExRatio(*w), 1.0f);
  EXPECT_EQ(A::FSavePath(*w), A::FExeDir(*w) + "Save/");
  EXPECT_EQ(A::FStampPath(*w), A::FExeDir(*w) + "Stamp/");
  // The default fixture stores the author "tester"; TWindowEnv(false) leaves it out, which is what
  // the first-use tests rely on.
  EXPECT_STREQ(A::FAuthor(*w), "tester");
}

// An installed program folder closed to the user and a data folder the
// user may not write: the window tells once which folder could not be
// made and why, and keeps to folders that are there.
TEST(MainWindow, AUsersFolderThatCannotBeMadeIsToldOnce) {
  namespace fs = std::filesystem;
  TWindowEnv env;
  auto w = MakeWindow();
  // The prefix stands for the installed program folder and already holds both the Save and Stamp
  // folders.
  const std::string prefix = env.Root + "prefix/", data = env.Root + "data";
  for (const char* sub : {"Save", "Stamp"}) fs::create_directories(prefix + sub);
  fs::create_directories(data);
  // Lets the ordinary user pass through the fixture root to reach prefix and data.
  fs::permissions(env.Root, fs::perms::others_exec, fs::perm_options::add);  // the way in
  // Mode 0555: readable and searchable but not writable, so no folder can be made inside data.
  fs::permissions(data, fs::perms(0555));
  // The per-user folder is looked for under this variable, so it resolves to data/Zumo3.
  testenv::TScopedEnv dataHome("XDG_DATA_HOME", data);
  // Pointing the program folder at prefix makes the existing Save and Stamp there the fallback.
  A::FExeDir(*w) = prefix;
  {
    // Only inside this block does the process act as an ordinary user; leaving it restores the
    // former identity before the checks below.
    hostile::TOrdinaryUser user({});
    ASSERT_TRUE(user.ModesBind()) << "the tests could not act as an ordinary user";
    A::ReadSettings(*w);
    // Read twice so that the single message below proves the failure is reported only once, not
    // once per read.
    A::ReadSettings(*w);
  }
  // Exactly one message, naming the folder and the system's reason.
  EXPECT_EQ(env.Dialogs->Messages(),
            std::vector<std::string>{"The folder " + data + "/Zumo3 cannot be made: Permission denied."});
  // Both paths fall back to the folders that already exist under the program folder.
  EXPECT_EQ(A::FSavePath(*w), prefix + "Save/");
  EXPECT_EQ(A::FStampPath(*w), prefix + "Stamp/");
}

TEST(MainWindow, FileDialogsTakeTheirTextsFromTheMessages) {
  TWindowEnv env;
  // WriteMessages(n) writes n lines; the expectations below show line k reads "message k".
  env.WriteMessages(11);
  auto w = MakeWindow();
  // Filters are built by joining message lines with fixed patterns, each pair separated by '|'.
  EXPECT_EQ(w->OpenSampleDialog.Filter, "message 7|*.stk;*smp|message 8|*.stk|message 9|*.*");
  EXPECT_EQ(w->OpenSampleDialog.Title, "message 5");
  EXPECT_EQ(w->DataOpenDialog.Filter, "message 8|*.stk|message 9|*.*");
  EXPECT_EQ(w->DataOpenDialog.Title, "message 6");
  EXPECT_EQ(w->DataSaveDialog.Filter, "message 8|*.stk");
  EXPECT_EQ(w->DataSaveDialog.Title, "message 10");
  EXPECT_EQ(w->SavePicDialog.Title, "message 10");
  // The picture dialog's filter is fixed text that takes nothing from the messages.
  EXPECT_EQ(w->SavePicDialog.Filter, "JPEG Image (*.jpg;*.jpeg)|*.jpg;*.jpeg|Bitmap Image (*.bmp)|*.bmp");
  // Eleven lines are enough to start; a later line beyond them fails where
  // it is asked for.
  EXPECT_THROW(A::FMessages(*w)->Strings(11), EListError);
  // The message list raising on a later index shows no dialog of its own.
  EXPECT_TRUE(env.Dialogs->Messages().empty());
}

TEST(MainWindow, ShortOrMissingMessageListEndsConstruction) {
  struct {
    int Lines;  // -1: no file
    const char* Error;
  } const cases[] = {{-1, "List index out of bounds (9)"}, {0, "List index out of bounds (9)"},
                     {9, "List index out of bounds (9)"}, {10, "List index out of bounds (10)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Lines);
    TWindowEnv env;
    if (c.Lines < 0)
      env.RemoveSkinFile("Messages.txt");
    else
      env.WriteMessages(c.Lines);
    // Any exception other than EListError is not caught here and fails the test through gtest.
    try {
      MakeWindow();
      // Reached only if construction succeeded, which it must not for any of these cases.
      ADD_FAILURE() << "constructed";
    } catch (const EListError& e) {
      EXPECT_STREQ(e.what(), c.Error);
    }
  }
}

TEST(MainWindow, DefaultSkinLoadsEveryPicture) {
  TWindowEnv env;
  auto w = MakeWindow();
  // Each entry is dereferenced twice below: a pointer to the slot that holds the bitmap.
  const auto bitmaps = A::SkinBitmaps(*w);
  // One bitmap per entry of skin::kPictures, in the same order.
  ASSERT_EQ(bitmaps.size(), std::size_t(skin::kPictureCount));
  for (int i = 0; i < skin::kPictureCount; ++i) {
    SCOPED_TRACE(skin::kPictures[i].File);
    EXPECT_EQ((*bitmaps[std::size_t(i)])->Width(), skin::kPictures[i].Width);
    EXPECT_EQ((*bitmaps[std::size_t(i)])->Height(), skin::kPictures[i].Height);
  }
}

TEST(MainWindow, FirstMissingSkinPictureStopsTheList) {
  TWindowEnv env;
  // Removing a picture leaves the window still constructible, as the empty message list at the end
  // confirms.
  env.RemoveSkinFile("SelC.bmp");
  auto w = MakeWindow();
  const auto bitmaps = A::SkinBitmaps(*w);
  for (int i = 0; i < skin::kPictureCount; ++i) {
    SCOPED_TRACE(skin::kPictures[i].File);
    // Entries before index 3 load; the removed file and every later one stay empty, because
    // loading stops at the first failure.
    EXPECT_EQ((*bitmaps[std::size_t(i)])->Empty(), i >= 3);
  }
  // A missing skin picture is not reported to the user.
  EXPECT_TRUE(env.Dialogs->Messages().empty());
}

TEST(MainWindow, FailedReloadKeepsThePreviousPictures) {
  TWindowEnv env;
  auto w = MakeWindow();
  // Both a missing file and a non-BMP file are set up, so the reload fails on whichever it reaches
  // first.
  env.RemoveSkinFile("black.bmp");
  // A picture that is not a BMP fails the same way.
  {
    std::FILE* f = std::fopen((env.SkinDir + "SelA.bmp").c_str(), "wb");
    std::fputs("not a picture", f);
    std::fclose(f);
  }
  // The reload is asked for after construction, over pictures that loaded fully.
  w->LoadSkinPictures("GridSelect.bmp");
  const auto bitmaps = A::SkinBitmaps(*w);
  for (int i = 0; i < skin::kPictureCount; ++i) {
    SCOPED_TRACE(skin::kPictures[i].File);
    // Every width still matches the default skin, so a failed reload replaces nothing.
    EXPECT_EQ((*bitmaps[std::size_t(i)])->Width(), skin::kPictures[i].Width);
  }
}

namespace {

// Counts the events a control still receives once the window's destructor
// has run, and how many of them would still go to a procedure of the window.
class TAfterDestructorWatch : public QObject {
 public:
  // Installs itself on the control; it must be created before the window is destroyed in order to
  // see the events of the teardown.
  explicit TAfterDestructorWatch(TWinControl* control) : FControl(control) { control->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent*) override {
    // Zumo3Win being null marks the point after the window's destructor has cleared it; earlier
    // events are not counted.
    if (watched == FControl && Zumo3Win == nullptr) {
      ++Events;
      // A WindowProc still set means the event could be routed into the destroyed window.
      if (FControl->WindowProc) ++Hooked;
    }
    return false;
  }
  int Events = 0;
  int Hooked = 0;

 private:
  TWinControl* FControl;
};

}  // namespace

// Hiding the form while it is torn down still sends events to its controls;
// none of them may reach a procedure of the window that is gone.
TEST(MainWindow, DestroyedWindowLeavesNoProcedureCallingIntoIt) {
  // Run once for each Tablet_Reverse value, since that setting changes how the tablet panel is set
  // up.
  for (const int reverse : {0, 1}) {
    SCOPED_TRACE(reverse);
    TWindowEnv env;
    RegWriteInt("Tablet_Reverse", reverse);
    auto w = MakeWindow();
    w->Show();
    wintest::RunEvents(50);
    // The window must be active so its teardown goes through deactivation and hiding.
    ASSERT_TRUE(w->Active());
    TAfterDestructorWatch watch(w->TabletPanel);
    w.reset();
    // Without any counted event, Hooked being 0 would prove nothing.
    ASSERT_GT(watch.Events, 0);
    EXPECT_EQ(watch.Hooked, 0);
  }
}

TEST(MainWindow, HotKeyAtomsBySlot) {
  TWindowEnv env;
  std::int32_t ids[7];
  {
    auto w = MakeWindow();
    // The slot order is not the numeric order of the names: slot 2 carries 006 and slot 4 carries
    // 003.
    const char* expected[7] = {"E_ZUMO3_001", "E_ZUMO3_002", "E_ZUMO3_006", "E_ZUMO3_007",
                               "E_ZUMO3_003", "E_ZUMO3_004", "E_ZUMO3_005"};
    for (int i = 0; i < 7; ++i) {
      ids[i] = A::FHotKeyIds(*w)[i];
      EXPECT_EQ(ui::GlobalAtomName(ids[i]), expected[i]) << i;
    }
  }
  // The destructor releases them.
  for (int id : ids) EXPECT_EQ(ui::GlobalAtomName(id), "");
}

// Env is declared before W, so the store and skin exist when the window is built and outlive its
// destruction.
class MainWindowHotKeys : public ::testing::Test {
 protected:
  void Press(int slot) {
    // A WM_HOTKEY message carries the slot's atom id in WParam, the field the window matches
    // against.
    ui::TMessage m{ui::WM_HOTKEY, std::uintptr_t(A::FHotKeyIds(*W)[slot]), 0, 0, nullptr};
    bool handled = false;
    W->AppMessage(m, handled);
    // Every hot-key message must be marked handled, whatever it does.
    EXPECT_TRUE(handled);
  }
  TWindowEnv Env;
  std::unique_ptr<TZumo3Win> W = MakeWindow();
};

TEST_F(MainWindowHotKeys, ReplayRateStaysWithinZeroToTwenty) {
  struct {
    int Start, Slot, Expected;
  } const cases[] = {{20, 3, 20}, {19, 3, 20}, {0, 2, 0}, {1, 2, 0}, {3, 3, 4}, {3, 2, 2}};
  for (const auto& c : cases) {
    A::FReplayRate(*W) = c.Start;
    Press(c.Slot);
    EXPECT_EQ(A::FReplayRate(*W), c.Expected) << c.Start << " slot " << c.Slot;
  }
}

TEST_F(MainWindowHotKeys, OtherMessagesAndUnknownIdsPassThrough) {
  ui::TMessage paint{ui::WM_PAINT, 0, 0, 0, nullptr};
  bool handled = false;
  W->AppMessage(paint, handled);
  // Messages other than WM_HOTKEY are left unhandled for the application.
  EXPECT_FALSE(handled);
  A::FReplayRate(*W) = 5;
  ui::TMessage unknown{ui::WM_HOTKEY, 0x1234, 0, 0, nullptr};
  W->AppMessage(unknown, handled);
  // handled is still false from the paint message, so true here comes from this call: an unknown
  // id is swallowed without changing the rate.
  EXPECT_TRUE(handled);
  EXPECT_EQ(A::FReplayRate(*W), 5);
}

TEST_F(MainWindowHotKeys, OpenMovesThePointerToTheScreenCentre) {
  // Starting well off centre so the move is visible.
  QCursor::setPos(3, 4);
  Press(6);
  EXPECT_EQ(QCursor::pos(), QPoint(A::FScreenWidth(*W) / 2, A::FScreenHeight(*W) / 2));
}

TEST_F(MainWindowHotKeys, RegisteredOnActivationAndTakenFromTheKeyboard) {
  W->Show();
  wintest::RunEvents(50);
  ASSERT_TRUE(W->Active());
  // Registered: the same id cannot be registered twice.
  EXPECT_FALSE(ui::RegisterHotKey(W.get(), A::FHotKeyIds(*W)[3], ui::MOD_CONTROL | ui::MOD_SHIFT, 'F'));
  A::FReplayRate(*W) = 5;
  // Where keys are not grabbed system-wide, a key press on the image reaches the hot-key path;
  // otherwise the id is delivered directly.
  if (!ui::HotKeysSystemWide()) {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::sendEvent(W->ImgA, &key);
  } else {
    ui::DispatchHotKey(A::FHotKeyIds(*W)[3]);
  }
  // The hot key arrives as a posted message, so events must run before the rate changes.
  wintest::RunEvents(20);
  // Slot 3 is Ctrl+Shift+F, raising 5 to 6.
  EXPECT_EQ(A::FReplayRate(*W), 6);
}

// Each key combination reaches the hook under the id of its own slot; near
// misses (another modifier, no modifier) reach nothing.
TEST_F(MainWindowHotKeys, EachKeyCombinationCarriesItsSlotsId) {
  if (ui::HotKeysSystemWide()) GTEST_SKIP() << "keys are grabbed by the X server here";
  // Calling the activation handler directly registers the keys without showing the window.
  A::FormActivate(*W);
  std::vector<std::uintptr_t> seen;
  ui::SetApplicationMessageHook([&](ui::TMessage& m, bool& handled) {
    if (m.Msg == ui::WM_HOTKEY) seen.push_back(m.WParam);
    // Marking every message handled keeps the window from acting on the keys while only their ids
    // are collected.
    handled = true;
  });
  const auto ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
  struct {
    Qt::Key Key;
    Qt::KeyboardModifiers Mods;
    int Slot;  // -1: none
  } const cases[] = {
      {Qt::Key_B, ctrl, 0},         {Qt::Key_F, ctrl, 1},         {Qt::Key_B, ctrl | shift, 2},
      {Qt::Key_F, ctrl | shift, 3}, {Qt::Key_P, ctrl, 4},         {Qt::Key_S, ctrl, 5},
      {Qt::Key_O, ctrl, 6},         {Qt::Key_P, ctrl | shift, -1}, {Qt::Key_B, Qt::NoModifier, -1},
      {Qt::Key_O, ctrl | Qt::AltModifier, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.Key << " mods " << c.Mods.toInt());
    seen.clear();
    QKeyEvent key(QEvent::KeyPress, c.Key, c.Mods);
    QApplication::sendEvent(W->ImgA, &key);
    // Lets the posted hot-key messages reach the hook before the check.
    wintest::RunEvents(10);
    if (c.Slot < 0) {
      EXPECT_TRUE(seen.empty());
    } else {
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_EQ(seen[0], std::uintptr_t(A::FHotKeyIds(*W)[c.Slot]));
    }
  }
  // The hook is application-wide, so it is cleared again for the tests that follow.
  ui::SetApplicationMessageHook(nullptr);
}

TEST(MainWindow, ActivationEnablesWritingAndTheRepaintTimer) {
  TWindowEnv env;
  auto w = MakeWindow();
  // Each state is set opposite to what activation gives, so every expectation below shows a change
  // that activation made.
  A::FWritingEnabled(*w) = false;
  A::FReplaying(*w) = true;
  A::FPlacingStamp(*w) = true;
  w->Timer1->stop();
  w->Timer2->start();
  w->ControlPanel->show();
  w->Show();
  wintest::RunEvents(50);
  EXPECT_TRUE(A::FWritingEnabled(*w));
  EXPECT_FALSE(A::FReplaying(*w));
  EXPECT_FALSE(A::FPlacingStamp(*w));
  EXPECT_TRUE(w->Timer1->isActive());
  EXPECT_FALSE(w->Timer2->isActive());
  EXPECT_TRUE(w->ControlPanel->isHidden());
}

TEST(MainWindow, RepaintTimerPaintsOnlyWhenAsked) {
  TWindowEnv env;
  auto w = MakeWindow();
  w->Show();
  wintest::RunEvents(50);
  // With the timer stopped, ticks happen only through the direct calls below.
  w->Timer1->stop();
  w->ImgA->Repaint();
  // Painting both images first clears any changed area left over from showing the window.
  w->ImgZoom->Repaint();
  w->ImgA->Picture()->SetPixel(100, 200, 0x0000FF);
  // Two pixels make one changed rectangle enclosing both: from 100,200 to one past 140,210.
  w->ImgA->Picture()->SetPixel(140, 210, 0x0000FF);
  w->ImgZoom->Picture()->SetPixel(5, 6, 0);
  TPaintCounter paints(w->ImgA);
  A::FRepaintNeeded(*w) = false;
  w->Timer1Timer(w->Timer1);
  // With the flag clear, a tick paints nothing and keeps the changed area pending.
  EXPECT_EQ(paints.Rects.size(), 0u);
  const TRect pending = w->ImgA->ChangedRect();
  EXPECT_EQ(pending.Left, 100);
  EXPECT_EQ(pending.Top, 200);
  // Right and Bottom are exclusive, one past the last pixel changed.
  EXPECT_EQ(pending.Right, 141);
  EXPECT_EQ(pending.Bottom, 211);
  // Many packets within one tick only set the flag again and again.
  for (int i = 0; i < 5; ++i) A::FRepaintNeeded(*w) = true;
  // One tick with the flag set paints the pending area once, however many times the flag was set.
  w->Timer1Timer(w->Timer1);
  EXPECT_FALSE(A::FRepaintNeeded(*w));
  EXPECT_EQ(w->ImgA->ChangedRect().Width(), 0);
  EXPECT_EQ(w->ImgZoom->ChangedRect().Width(), 0);
  ASSERT_EQ(paints.Rects.size(), 1u);
  // The single paint covers exactly the pending area: 41 by 11 at 100,200.
  EXPECT_EQ(paints.Rects[0], QRect(100, 200, 41, 11));
  w->Timer1Timer(w->Timer1);
  // The flag was cleared by the previous tick, so this tick paints nothing more.
  EXPECT_EQ(paints.Rects.size(), 1u);
}

TEST(MainWindow, ProgressPanelCentredOnResize) {
  TWindowEnv env;
  auto w = MakeWindow();
  // A maximized state would keep the requested size from taking effect.
  w->setWindowState(Qt::WindowNoState);
  w->resize(1024, 768);
  QResizeEvent e(QSize(1024, 768), QSize(800, 600));
  // The resize event is sent by hand, because a widget that is not shown gets no resize event from
  // resize() until it is shown.
  QApplication::sendEvent(w.get(), &e);
  EXPECT_EQ(w->PanelProgress->pos(), QPoint(299, 345));
}

TEST(MainWindow, CursorStyleFollowsTheSendersTag) {
  TWindowEnv env;
  RegWriteInt("Cursor_Style", 1);
  auto w = MakeWindow();
  EXPECT_EQ(w->TabletPanel->cursor().hotSpot(), QPoint(3, 3));
  // The style is taken from the sender's tag, and each style gives a cursor with its own hot spot.
  w->SetCursorStyleExecute(w->RadioButton7);
  EXPECT_EQ(w->TabletPanel->cursor().hotSpot(), QPoint(0, 19));
  w->SetCursorStyleExecute(w->RadioButton9);
  EXPECT_EQ(w->TabletPanel->cursor().hotSpot(), QPoint(0, 0));
  // Choosing a cursor through a button changes the panel's cursor but leaves the stored style
  // field at 1.
  EXPECT_EQ(A::FCursorStyle(*w), 1);
}

TEST(MainWindow, FirstUseAsksForTheAuthorAndTakesItAtOnce) {
  TWindowEnv env(false);
  bool asked = false;
  // The callback runs when a modal form opens, which happens inside the window's constructor.
  wintest::WhenModal([&](QWidget* form) {
    auto* login = qobject_cast<TLoginDlg*>(form);
    ASSERT_NE(login, nullptr);
    asked = true;
    // Mode 0 is the mode the login dialog is opened in at first use.
    EXPECT_EQ(login->FMode, 0);
    login->Edit1->SetText("Alice");
    login->OKBtn->click();
  });
  auto w = MakeWindow();
  EXPECT_TRUE(asked);
  EXPECT_STREQ(A::FAuthor(*w), "Alice");
  // The typed author is stored at once, not only kept for this run.
  EXPECT_EQ(RegReadString("Author", ""), "Alice");
}

TEST(MainWindow, FirstUseCancelledRunsWithoutAnAuthor) {
  TWindowEnv env(false);
  // Closing the form instead of pressing OK cancels the question.
  wintest::WhenModal([](QWidget* form) { static_cast<ui::TForm*>(form)->Close(); });
  auto w = MakeWindow();
  EXPECT_STREQ(A::FAuthor(*w), "");
  // The password is what the store gives for none stored.
  TNameBuffer stored{};
  RegReadPassword(stored, A::FPasswordMask(*w));
  EXPECT_TRUE(SameText(A::FPassword(*w), stored));
  // The fallback "none" comes back, so nothing was stored under Author.
  EXPECT_EQ(RegReadString("Author", "none"), "none");
}

// The author typed at first start cannot be stored: that is said once,
// with the place, instead of the dialog silently coming back at every
// start. (A folder at the name of the key's lock file stops every write
// while the skin stored by the fixture still reads.)
TEST(MainWindow, FirstUseAuthorThatCannotBeStoredIsToldOnce) {
  TWindowEnv env(false);
  const std::string file = registry::Key::FilePathOf(kSettingsKey);
  ASSERT_FALSE(file.empty());
  // The lock file sits beside the settings file, in the same folder.
  const std::string lock = file.substr(0, file.rfind('/')) + "/key.lock";
  // Clears any existing lock file so a folder can be made in its place.
  std::filesystem::remove(lock);
  // Making a folder inside leaves a non-empty folder at the lock's name.
  ASSERT_TRUE(std::filesystem::create_directories(lock + "/inside"));
  wintest::WhenModal([](QWidget* form) {
    auto* login = qobject_cast<TLoginDlg*>(form);
    ASSERT_NE(login, nullptr);
    login->Edit1->SetText("Alice");
    login->OKBtn->click();
  });
  auto w = MakeWindow();
  EXPECT_STREQ(A::FAuthor(*w), "Alice") << "this run has its author all the same";
  // The message names the settings file and the system's reason, and comes only once.
  EXPECT_EQ(env.Dialogs->Messages(),
            std::vector<std::string>{"The settings cannot be stored in " + file + ": Is a directory."});
  EXPECT_EQ(RegReadString("Author", "none"), "none");
}

TEST(MainWindow, ModalFormsLeaveActivationAndHotKeysAlone) {
  TWindowEnv env;
  auto w = MakeWindow();
  w->Show();
  wintest::RunEvents(50);
  ASSERT_TRUE(w->Active());
  A::FReplayRate(*w) = 4;
  int rateDuringModal = -1;
  // The callback runs inside ShowModal below, while the form is open.
  wintest::WhenModal([&](QWidget* form) {
    // A hot key pressed while a modal form is open does nothing.
    ui::DispatchHotKey(A::FHotKeyIds(*w)[3]);
    // Delivers the posted hot-key message right away, inside the modal form.
    QCoreApplication::sendPostedEvents(qApp, ui::TMessageEvent::kType);
    rateDuringModal = A::FReplayRate(*w);
    // Closing the form makes ShowModal return.
    static_cast<ui::TForm*>(form)->Close();
  });
  // A form owned by the window, shown modally over it.
  ui::TForm dialog(w.get());
  dialog.ShowModal();
  EXPECT_EQ(rateDuringModal, 4);
  EXPECT_TRUE(A::FWritingEnabled(*w));
  EXPECT_TRUE(w->Timer1->isActive());
  // Still registered.
  EXPECT_FALSE(ui::RegisterHotKey(w.get(), A::FHotKeyIds(*w)[0], ui::MOD_CONTROL, 'B'));
}

// With the picture's save dialog open, Ctrl+O would open a stroke file
// dialog over it and replace the sheet under it; no hot key acts there, and
// once the dialog is closed the keys work again.
TEST(MainWindow, HotKeysDoNothingUnderTheProgramsDialogs) {
  TWindowEnv env;
  auto w = MakeWindow();
  // For this scope real Qt dialogs are shown, so the save dialog is an actual modal widget.
  ui::TDialogScope qtDialogs(ui::MakeQtDialogBackend());
  A::FReplayRate(*w) = 4;
  int onTop = 0, rateUnder = -1;
  // Polls every 5 ms for a modal widget other than the given one, counts it and rejects it. The
  // timer is parented to that widget, so it is deleted with it.
  const auto closeWhatShowsOver = [&](QWidget* under) {
    auto* watch = new QTimer(under);
    QObject::connect(watch, &QTimer::timeout, watch, [&onTop, under] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || modal == under) return;
      ++onTop;
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    });
    watch->start(5);
  };
  wintest::WhenModal([&](QWidget* saveDialog) {
    closeWhatShowsOver(saveDialog);
    // Both keys are pressed while the save dialog is the active modal widget.
    ui::DispatchHotKey(A::FHotKeyIds(*w)[6]);  // Ctrl+O
    ui::DispatchHotKey(A::FHotKeyIds(*w)[3]);  // Ctrl+Shift+F
    QCoreApplication::sendPostedEvents(qApp, ui::TMessageEvent::kType);
    rateUnder = A::FReplayRate(*w);
    // Rejecting the save dialog ends SavePicExecute.
    static_cast<QDialog*>(saveDialog)->reject();
  });
  // Opens the save dialog; the callback above runs once it is modal.
  w->SavePicExecute(nullptr);
  // No second modal widget showed while the save dialog was open.
  EXPECT_EQ(onTop, 0) << "a dialog opened over the save dialog";
  EXPECT_EQ(rateUnder, 4);
  // Carried out again once the dialog is closed.
  ui::DispatchHotKey(A::FHotKeyIds(*w)[3]);
  QCoreApplication::sendPostedEvents(qApp, ui::TMessageEvent::kType);
  // After the dialog, slot 3 raises 4 to 5, so the keys were only held off, not lost.
  EXPECT_EQ(A::FReplayRate(*w), 5);
}

// The calibration and the grid chooser hold the window as a dialog does:
// Ctrl+B would step the sheet back under the target and Ctrl+O open a
// stroke file over the chooser. No hot key acts while either shows, and
// once it ends the keys work again.
TEST(MainWindow, HotKeysDoNothingInTheProgramsOwnModes) {
  struct TCase {
    const char* Name;
    std::function<void(TZumo3Win&)> Start, End;
  };
  const TCase cases[] = {
      {"calibration", [](TZumo3Win& w) { w.WriteCenterCheckExecute(nullptr); },
       [](TZumo3Win& w) { w.ImgTmpClick(nullptr); }},
      {"grid chooser",
       [](TZumo3Win& w) {
         // Writing is switched on first so that the control panel and the grid chooser can be
         // opened.
         A::FWritingEnabled(w) = true;
         w.ShowControlExecute(nullptr);
         w.ToggleGridChooser();
       },
       [](TZumo3Win& w) { w.ToggleGridChooser(); }},
  };
  // Slot 0 steps back, slot 3 raises the rate, slot 6 opens a stroke file.
  enum { kPrev = 0, kRateUp = 3, kOpen = 6 };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TWindowEnv env;
    auto w = MakeWindow();
    TPenReplay2& doc = *A::FDocument(*w);
    // Eight lines with the player bar at its end give slot 0 a step to take.
    for (int i = 0; i < 8; ++i) viewtest::AddLine(doc, 100, 20 + 30.0f * float(i), 5);
    w->PlayerBar->SetMax(8);
    w->PlayerBar->SetPosition(8);
    w->PlayerBar->SetSelEnd(8);
    A::FReplayRate(*w) = 4;
    // Each press dispatches the id and delivers the posted message at once.
    const auto press = [&](int slot) {
      ui::DispatchHotKey(A::FHotKeyIds(*w)[slot]);
      QCoreApplication::sendPostedEvents(qApp, ui::TMessageEvent::kType);
    };
    c.Start(*w);
    // Every key is tried while the mode holds the window.
    for (int slot : {kPrev, kOpen, kRateUp}) press(slot);
    EXPECT_EQ(w->PlayerBar->Position(), 8);
    // The fixture's dialogs record every dialog call; none means no file dialog opened.
    EXPECT_TRUE(env.Dialogs->Calls.empty()) << "a dialog opened";
    EXPECT_EQ(A::FReplayRate(*w), 4);
    c.End(*w);
    press(kPrev);
    // Once the mode ends, a step back moves from 8 to 7.
    EXPECT_EQ(w->PlayerBar->Position(), 7);
    press(kOpen);
    EXPECT_EQ(env.Dialogs->Calls.size(), 1u);
    // Checked against emptiness first so back() is not called on an empty list.
    EXPECT_TRUE(!env.Dialogs->Calls.empty() && env.Dialogs->Calls.back().Kind == ui::TDialogCall::Open);
  }
}

TEST(MainWindow, DeactivationStopsWritingTheTimerAndTheHotKeys) {
  TWindowEnv env;
  auto w = MakeWindow();
  A::FormActivate(*w);
  // Calling the handlers directly runs one activation and one deactivation without changing focus.
  A::FormDeactivate(*w);
  EXPECT_FALSE(A::FWritingEnabled(*w));
  EXPECT_FALSE(w->Timer1->isActive());
  // Free again: the id can be registered by someone else.
  const int id = A::FHotKeyIds(*w)[0];
  // Registration succeeds only because deactivation released the id.
  EXPECT_TRUE(ui::RegisterHotKey(w.get(), id, ui::MOD_CONTROL, 'B'));
  // Released again so that the next activation can take the id back.
  ui::UnregisterHotKey(w.get(), id);
  A::FormActivate(*w);
  EXPECT_TRUE(A::FWritingEnabled(*w));
  // Activation after a deactivation restores writing and the timer.
  EXPECT_TRUE(w->Timer1->isActive());
}
