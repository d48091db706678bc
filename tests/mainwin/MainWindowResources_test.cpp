// The pieces the window's resources stand on: the message list, the default
// skin's messages, the cursor resources, atoms and hot keys, and the
// controls' window procedures and partial repaints.
#include <QApplication>
#include <QMouseEvent>
#include <fstream>

#include <gtest/gtest.h>

#include "mainwin/Controls.h"
#include "mainwin/MessageList.h"
#include "mainwin/SkinLayout.h"
#include "platform/ui/Cursors.h"
#include "platform/ui/HotKeys.h"
#include "tests/platform/ui/QuickClicks.h"
#include "tests/support/HostileFiles.h"
#include <filesystem>
#include "tests/mainwin/support/WindowFixture.h"

// Each of "\n", "\r\n" and a lone "\r" ends a line, and a terminator at the very end adds no empty
// line after it. A terminator on its own still makes one empty line, and empty text makes none.
// For example, "a\r\n\r\n" gives "a" and then "": two lines, not three.
TEST(MessageList, SplitsLinesAsTheFileHasThem) {
  struct {
    const char* Text;
    std::vector<std::string> Lines;
  } const cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\nb", {"a", "b"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"\n", {""}},
      {"a\n\nb", {"a", "", "b"}},
      {"a\r\n\r\n", {"a", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    TStringList list;
    list.SetText(c.Text);
    // The count is asserted before the loop, so the loop never reads past the end of the expected
    // vector.
    ASSERT_EQ(list.Count(), int(c.Lines.size()));
    for (int i = 0; i < list.Count(); ++i) EXPECT_EQ(list.Strings(i), c.Lines[std::size_t(i)]);
  }
}

// For this two-line text the valid indices are 0 and 1. Each of -1, 2 and 19 must throw EListError
// carrying the bad index, with a message that names it; 19 gives "List index out of bounds (19)".
TEST(MessageList, IndexOutsideTheListRaisesTheListError) {
  TStringList list;
  list.SetText("zero\none\n");
  for (int index : {-1, 2, 19}) {
    try {
      list.Strings(index);
      // This line is reached only if Strings returned instead of throwing.
      ADD_FAILURE() << index;
    } catch (const EListError& e) {
      EXPECT_EQ(e.Index, index);
      EXPECT_EQ(std::string(e.what()), "List index out of bounds (" + std::to_string(index) + ")");
    }
  }
}

// A failed load returns false and neither clears the list nor adds to it, so the single line added
// before is still the only one.
TEST(MessageList, MissingFileLeavesTheListAsItWas) {
  TStringList list;
  list.Add("kept");
  EXPECT_FALSE(list.LoadFromFile("/nonexistent/Messages.txt"));
  ASSERT_EQ(list.Count(), 1);
  EXPECT_EQ(list.Strings(0), "kept");
}

// A folder or FIFO at the name is no list file: the list stays as it was,
// so asking for a line gives the list-index error, not a stream's error.
TEST(MessageList, FolderOrFifoAtThePathReadsAsMissing) {
  // mkdtemp rewrites the X's in place to name a fresh folder, so the template must be a writable
  // array rather than a string literal.
  char dir[] = "/tmp/zumo-messages-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string folder = dir;
  {
    // The FIFO lives in this inner block, which ends before remove_all deletes the folder.
    hostile::TFifo fifo(folder + "/Messages.txt");
    ASSERT_TRUE(fifo.Made());
    // Both the folder itself and the FIFO inside it are tried as list files, and each must load as
    // missing.
    for (const std::string& path : {folder, folder + "/Messages.txt"}) {
      TStringList list;
      EXPECT_FALSE(list.LoadFromFile(path)) << path;
      // Index 9 is past the end of the still-empty list, so the error must be EListError, which
      // shows that no stream error escaped from the failed load.
      EXPECT_THROW(list.Strings(9), EListError);
    }
    EXPECT_FALSE(fifo.Blocked());
  }
  std::filesystem::remove_all(folder);
}

// The shipped Messages.txt must have 20 lines, none of them empty. The last line, index 19, is a
// format string with exactly one field, and that field is %s.
TEST(DefaultSkin, MessagesHaveTwentyLinesAndOneFormatField) {
  TStringList list;
  ASSERT_TRUE(list.LoadFromFile(wintest::ProgramDir() + "Skin/Messages.txt"));
  ASSERT_EQ(list.Count(), 20);
  const std::string& format = list.Strings(19);
  const auto at = format.find('%');
  ASSERT_NE(at, std::string::npos);
  // compare checks the two characters starting at the '%'. The search from at + 1 below makes sure
  // no second '%' follows.
  EXPECT_EQ(format.compare(at, 2, "%s"), 0);
  EXPECT_EQ(format.find('%', at + 1), std::string::npos);
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(list.Strings(i).empty()) << i;
}

namespace {

// Counts every occurrence of c across all rows of a cursor picture. The tests count 'X' as black
// pixels and 'o' as white ones.
int Count(const ui::TCursorPicture& p, char c) {
  int n = 0;
  for (const std::string& row : p.Rows) n += int(std::count(row.begin(), row.end(), c));
  return n;
}

}  // namespace

// Each named cursor is a 32 x 32 character grid with a hot spot, and the loaded QCursor keeps that
// hot spot. For VEXA_POT, 9 black pixels are the 3 x 3 block around (3, 3), and 16 white ones are
// the 5 x 5 square minus that block (25 - 9).
TEST(Cursors, PicturesAndHotSpots) {
  struct {
    const char* Name;
    QPoint Hot;
    int Black;  // -1: some
    int White;
  } const cases[] = {{"VEXA_NONE", {0, 0}, 0, 0}, {"VEXA_POT", {3, 3}, 9, 16}, {"VEXA_PEN", {0, 19}, -1, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const ui::TCursorPicture* p = ui::CursorResource(c.Name);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->Rows.size(), 32u);
    for (const auto& row : p->Rows) ASSERT_EQ(row.size(), 32u);
    EXPECT_EQ(QPoint(p->HotX, p->HotY), c.Hot);
    // A Black value of -1 (VEXA_PEN) skips the exact counts and checks only the shape below.
    if (c.Black >= 0) {
      EXPECT_EQ(Count(*p, 'X'), c.Black);
      EXPECT_EQ(Count(*p, 'o'), c.White);
    }
    auto cursor = ui::LoadCursorResource(c.Name);
    ASSERT_TRUE(cursor);
    EXPECT_EQ(cursor->hotSpot(), c.Hot);
  }
  // The dot: black 3 x 3 centred on the hot spot, rimmed in white.
  const auto& dot = ui::CursorResource("VEXA_POT")->Rows;
  // Rows are indexed [y][x], so pen[19][0] below is the hot spot (0, 19) itself.
  EXPECT_EQ(dot[3][3], 'X');
  EXPECT_EQ(dot[1][1], 'o');
  EXPECT_EQ(dot[0][0], '.');
  // The pen: its tip on the left edge at the hot spot, its end up right.
  const auto& pen = ui::CursorResource("VEXA_PEN")->Rows;
  EXPECT_EQ(pen[19][0], 'X');
  EXPECT_NE(pen[1][18], '.');
  EXPECT_EQ(pen[31][31], '.');
  // An unknown name gives null both as a picture and as a loaded cursor.
  EXPECT_EQ(ui::CursorResource("VEXA_OTHER"), nullptr);
  EXPECT_EQ(ui::LoadCursorResource("VEXA_OTHER"), nullptr);
}

// SetScreenCursor files a cursor under a numeric id and returns it. A second call for the same id
// replaces the first, and an id never set gives the plain arrow.
TEST(Cursors, ScreenTableOwnsAndReplaces) {
  QCursor* first = ui::SetScreenCursor(500, ui::LoadCursorResource("VEXA_POT"));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ui::ScreenCursor(500).hotSpot(), QPoint(3, 3));
  ui::SetScreenCursor(500, ui::LoadCursorResource("VEXA_PEN"));
  EXPECT_EQ(ui::ScreenCursor(500).hotSpot(), QPoint(0, 19));
  EXPECT_EQ(ui::ScreenCursor(501).shape(), Qt::ArrowCursor);
}

// Atom ids are at least 0xC000, and adding the same text again returns the same id. Each add is
// counted: after two adds of "test atom A", one delete keeps the name and the second removes it.
// Empty text gives id 0.
TEST(Atoms, CountedByText) {
  const int a = ui::GlobalAddAtom("test atom A");
  const int b = ui::GlobalAddAtom("test atom B");
  EXPECT_GE(a, 0xC000);
  EXPECT_NE(a, b);
  EXPECT_EQ(ui::GlobalAddAtom("test atom A"), a);
  ui::GlobalDeleteAtom(a);
  EXPECT_EQ(ui::GlobalAtomName(a), "test atom A");
  ui::GlobalDeleteAtom(a);
  EXPECT_EQ(ui::GlobalAtomName(a), "");
  ui::GlobalDeleteAtom(b);
  EXPECT_EQ(ui::GlobalAddAtom(""), 0);
}

// The hook records every message it receives and marks each one handled.
class HotKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::SetApplicationMessageHook([this](ui::TMessage& m, bool& handled) {
      Seen.push_back(m);
      handled = true;
    });
  }
  void TearDown() override {
    // Every id the tests may register is released whether it was taken or not. The hook is then
    // cleared so that it, which captures this fixture, is not called after the fixture is gone.
    for (int id : {0xD001, 0xD002, 0xD003}) ui::UnregisterHotKey(&Window, id);
    ui::SetApplicationMessageHook(nullptr);
  }
  QWidget Window;
  std::vector<ui::TMessage> Seen;
};

// A registration fails if either its id or its key combination is already in use. Adding Shift
// makes a different combination. Once 0xD001 is unregistered, Ctrl+Q is free again for 0xD003, and
// a second unregister of 0xD001 fails.
TEST_F(HotKeys, RegistrationRules) {
  EXPECT_TRUE(ui::RegisterHotKey(&Window, 0xD001, ui::MOD_CONTROL, 'Q'));
  EXPECT_FALSE(ui::RegisterHotKey(&Window, 0xD001, ui::MOD_CONTROL, 'W'));  // id taken
  EXPECT_FALSE(ui::RegisterHotKey(&Window, 0xD002, ui::MOD_CONTROL, 'Q'));  // keys taken
  EXPECT_TRUE(ui::RegisterHotKey(&Window, 0xD002, ui::MOD_CONTROL | ui::MOD_SHIFT, 'Q'));
  EXPECT_TRUE(ui::UnregisterHotKey(&Window, 0xD001));
  EXPECT_FALSE(ui::UnregisterHotKey(&Window, 0xD001));
  EXPECT_TRUE(ui::RegisterHotKey(&Window, 0xD003, ui::MOD_CONTROL, 'Q'));
}

// Both the hot key and the posted message are queued rather than passed straight to the hook. They
// arrive in the order sent only once the event loop runs, and the hot key's WParam carries its id.
TEST_F(HotKeys, MessagesReachTheHookFromTheQueue) {
  ui::DispatchHotKey(0xD001);
  ui::PostMessage(qApp, 0x400, 7, 9);
  EXPECT_TRUE(Seen.empty());  // not before the loop takes them
  wintest::RunEvents(20);
  ASSERT_EQ(Seen.size(), 2u);
  EXPECT_EQ(Seen[0].Msg, ui::WM_HOTKEY);
  EXPECT_EQ(Seen[0].WParam, 0xD001u);
  EXPECT_EQ(Seen[1].Msg, 0x400u);
  EXPECT_EQ(Seen[1].WParam, 7u);
  EXPECT_EQ(Seen[1].LParam, 9);
}

// The replacement procedure keeps message 0x401 for itself and forwards everything else to the
// default procedure. That is why painting still happens and WM_PAINT shows up in seen.
TEST(Controls, ReplacedWindowProcedureSeesPostedMessagesAndPaints) {
  TWinControl control(nullptr);
  control.resize(20, 20);
  std::vector<unsigned> seen;
  // The default procedure is fetched before WindowProc is replaced, so the lambda forwards to it
  // and not to itself.
  const TWndMethod old = control.DefaultWndProc();
  control.WindowProc = [&](ui::TMessage& m) {
    if (m.Msg) seen.push_back(m.Msg);
    if (m.Msg == 0x401) {
      EXPECT_EQ(m.WParam, 3u);
      return;  // taken here
    }
    old(m);
  };
  control.show();
  wintest::RunEvents(20);
  ui::PostMessage(&control, 0x401, 3, 0);
  control.repaint();
  wintest::RunEvents(20);
  EXPECT_NE(std::find(seen.begin(), seen.end(), 0x401u), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), ui::WM_PAINT), seen.end());
}

// ChangedRect covers the whole picture until the first repaint. Repaint returns the area it
// painted and clears that area. The area is the bounding box of the changed pixels, with right and
// bottom exclusive: pixels (10,20), (3,25) and (12,21) give left 3, top 20, right 13 and bottom
// 26.
TEST(Controls, ImageRepaintsOnlyTheChangedRectangle) {
  TImageControl image(nullptr, 0, 0, 64, 32);
  EXPECT_EQ(image.ChangedRect().Width(), 64);  // never painted
  image.Repaint();
  EXPECT_EQ(image.ChangedRect().Width(), 0);
  struct {
    std::vector<TPoint> Pixels;
    TRect Expected;
  } const cases[] = {
      {{{5, 7}}, {5, 7, 6, 8}},
      {{{0, 0}, {63, 31}}, {0, 0, 64, 32}},
      {{{10, 20}, {3, 25}, {12, 21}}, {3, 20, 13, 26}},
  };
  for (const auto& c : cases) {
    for (const TPoint& p : c.Pixels) image.Picture()->SetPixel(p.x, p.y, 0x123456);
    const TRect r = image.Repaint();
    EXPECT_EQ(r.Left, c.Expected.Left);
    EXPECT_EQ(r.Top, c.Expected.Top);
    EXPECT_EQ(r.Right, c.Expected.Right);
    EXPECT_EQ(r.Bottom, c.Expected.Bottom);
    EXPECT_EQ(image.ChangedRect().Width(), 0);
    // Filling white and repainting leaves an empty changed area, so the next case starts clean.
    image.Picture()->Canvas().Brush.Color = clWhite;
    image.Picture()->Canvas().FillRect({0, 0, 64, 32});
    image.Repaint();
  }
  // A new picture of another size is painted whole.
  image.SetPicture(TBitmap(10, 10));
  EXPECT_EQ(image.Repaint().Width(), 10);
}

// The same handlers fire whether WindowProc is the default or a pass-through wrapper. The release
// below names the left button after a right press, and it still completes one click.
TEST(Controls, MouseEventsReachTheirHandlersWithOrWithoutAReplacedProcedure) {
  for (bool replaced : {false, true}) {
    SCOPED_TRACE(replaced);
    TWinControl control(nullptr);
    control.resize(50, 50);
    if (replaced) {
      const TWndMethod old = control.DefaultWndProc();
      control.WindowProc = [old](ui::TMessage& m) { old(m); };
    }
    int downX = -1, downY = -1, clicks = 0;
    control.Mouse.OnMouseDown = [&](TObject*, TMouseButton b, TShiftState, int x, int y) {
      EXPECT_EQ(b, mbRight);
      downX = x, downY = y;
    };
    control.Mouse.OnClick = [&](TObject*) { ++clicks; };
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(12, 34), QPointF(12, 34), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(&control, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(12, 34), QPointF(12, 34), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&control, &release);
    EXPECT_EQ(downX, 12);
    EXPECT_EQ(downY, 34);
    EXPECT_EQ(clicks, 1);
  }
}

namespace {

// The four kinds of control that take mouse events, each with its name.
struct TEveryControl {
  // Each case borrows a reference to its control's Mouse handlers, so one loop can set handlers on
  // controls of different kinds.
  struct TCase {
    const char* Name;
    QWidget* Widget;
    TMouseEvents& Mouse;
  };
  TEveryControl() {
    const TWndMethod old = replaced.DefaultWndProc();
    replaced.WindowProc = [old](ui::TMessage& m) { old(m); };
  }
  TWinControl panel{nullptr}, replaced{nullptr};
  TImageControl image{nullptr, 0, 0, 50, 50};
  TShape shape{nullptr};
  // Members are built in declaration order, so panel, replaced, image and shape already exist when
  // this array takes their addresses and Mouse references.
  const TCase cases[4] = {
      {"panel", &panel, panel.Mouse},
      {"replaced procedure", &replaced, replaced.Mouse},
      {"image", &image, image.Mouse},
      {"shape", &shape, shape.Mouse},
  };
};

}  // namespace

// The second of two quick presses comes from Qt as a double click; every
// control runs it as a press, marked as a double click's, and the release
// after it as a click.
TEST(Controls, QuickSecondPressIsAPressOfEveryControl) {
  // Each control must report two presses, the second marked ssDouble, and two clicks for the two
  // quick press-release pairs.
  TEveryControl controls;
  for (const TEveryControl::TCase& c : controls.cases) {
    SCOPED_TRACE(c.Name);
    c.Widget->resize(50, 50);
    std::vector<TShiftState> downs;
    int clicks = 0;
    c.Mouse.OnMouseDown = [&](TObject*, TMouseButton b, TShiftState s, int x, int y) {
      EXPECT_EQ(b, mbLeft);
      EXPECT_EQ(x, 12);
      EXPECT_EQ(y, 34);
      downs.push_back(s);
    };
    c.Mouse.OnClick = [&](TObject*) { ++clicks; };
    uitest::QuickClicks(c.Widget, QPoint(12, 34));
    EXPECT_EQ(downs, (std::vector<TShiftState>{ssLeft, ssLeft | ssDouble}));
    EXPECT_EQ(clicks, 2);
  }
}

// A release acts only on the control that took its press: Qt gives it to
// whatever lies under the pointer once the control that took the press has
// gone (or when a quick press was refused), and a release there must not
// click or end a drag there.
TEST(Controls, AReleaseActsOnlyWhereItsPressWasTaken) {
  TEveryControl controls;
  const auto send = [](QWidget* widget, QEvent::Type type) {
    const bool release = type == QEvent::MouseButtonRelease;
    QMouseEvent e(type, QPointF(12, 34), widget->mapToGlobal(QPointF(12, 34)), Qt::LeftButton,
                  release ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &e);
  };
  for (const TEveryControl::TCase& c : controls.cases) {
    SCOPED_TRACE(c.Name);
    c.Widget->resize(50, 50);
    c.Widget->show();
    int ups = 0, clicks = 0;
    c.Mouse.OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { ++ups; };
    c.Mouse.OnClick = [&](TObject*) { ++clicks; };
    // A release with no press before it must do nothing.
    send(c.Widget, QEvent::MouseButtonRelease);  // its press went elsewhere
    EXPECT_EQ(ups, 0);
    EXPECT_EQ(clicks, 0);
    // Hiding the control drops the press it took, so the release that follows does nothing either.
    send(c.Widget, QEvent::MouseButtonPress);  // taken, then the control hidden and back
    c.Widget->hide();
    c.Widget->show();
    send(c.Widget, QEvent::MouseButtonRelease);
    EXPECT_EQ(ups, 0);
    EXPECT_EQ(clicks, 0);
    // A normal press and release gives one up and one click. The extra release after them is
    // ignored.
    send(c.Widget, QEvent::MouseButtonPress);
    send(c.Widget, QEvent::MouseButtonRelease);
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(clicks, 1);
    send(c.Widget, QEvent::MouseButtonRelease);  // one release to a press
    EXPECT_EQ(ups, 1);
    EXPECT_EQ(clicks, 1);
    c.Widget->hide();
  }
}

namespace {

// Pixels of the label ink (dark) inside a hit area of a skin picture.
int LabelPixels(const TBitmap& b, const skin::THit& h, int dy) {
  // Counts pixels whose red, green and blue are all below 90. The search covers the hit rectangle,
  // inclusive, moved up by dy, narrowed by 3 pixels on the left and right, and clamped to the
  // picture's bounds.
  int n = 0;
  for (int y = std::max(0, h.Top - dy); y <= std::min(b.Height() - 1, h.Bottom - dy); ++y)
    for (int x = h.Left + 3; x <= std::min(b.Width() - 1, h.Right - 3); ++x) {
      const TColor c = b.Pixel(x, y);
      n += GetRValue(c) < 90 && GetGValue(c) < 90 && GetBValue(c) < 90;
    }
  return n;
}

}  // namespace

// Every labelled hit area must hold more than 4 dark pixels in its panel's picture. For
// B_Zoom.bmp, a Dy of 13 shifts the panel's hit coordinates up 13 rows into the picture's own
// coordinates.
TEST(DefaultSkin, EveryCommandShowsItsLabelInsideItsArea) {
  struct TPanelCase {
    const char* File;
    const skin::THit* Hits;
    std::size_t Count;
    int Dy;  // the picture's top in the panel
  };
  const TPanelCase panels[] = {
      {"B_Gnd.bmp", skin::kControlLower, std::size(skin::kControlLower), 0},
      {"B_Gnd.bmp", skin::kControlUpper, std::size(skin::kControlUpper), 0},
      {"P_Gnd.bmp", skin::kPlayHits, std::size(skin::kPlayHits), 0},
      {"GridPanel.bmp", skin::kGridHits, std::size(skin::kGridHits), 0},
      {"B_Zoom.bmp", skin::kZoomButtons, std::size(skin::kZoomButtons), 13},
  };
  for (const auto& panel : panels) {
    TBitmap picture;
    picture.LoadFromFile(wintest::ProgramDir() + "Skin/" + panel.File);
    for (std::size_t i = 0; i < panel.Count; ++i) {
      const skin::THit& h = panel.Hits[i];
      // Hits with an empty label are skipped.
      if (!*h.Label) continue;
      SCOPED_TRACE(std::string(panel.File) + ": " + h.Label);
      EXPECT_GT(LabelPixels(picture, h, panel.Dy), 4);
    }
  }
}
