// The options form: every member through its control and back to the store,
// the value bands, the pressure preview against the main window's curve, the
// pressure range buttons, the author change, the folder rows and the caption
// file rules, in both programs' layouts.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>

#include "ModalScript.h"
#include "StoreFixture.h"
#include "dialogs/LoginDialog.h"
#include "dialogs/MainC.h"
#include "engine/PressureCurve.h"
#include "engine/SettingsStore.h"
#include "platform/registry/Registry.h"
#include "platform/shell/ShellFolders.h"

namespace {

// Counts bytes only up to the first zero or the 256th byte, so a buffer with no terminator still
// gives a bounded string.
std::string BufferText(const TNameBuffer& buffer) { return std::string(buffer, strnlen(buffer, 256)); }

// The value names of the settings key in the order they were first stored.
std::vector<std::string> StoredNames() {
  std::vector<std::string> names;
  // An absent key, like a key file that does not parse, gives an empty list. That is how the Exit
  // tests see that nothing was written.
  const auto key = registry::Key::Open(kSettingsKey);
  if (!key) return names;
  // Reads the whole key file and parses its value list, which keeps the values in file order.
  std::ifstream in(key->FilePath(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  registry::KeyFile file;
  if (!registry::ParseKeyFile(text.str(), file)) return names;
  for (const auto& v : file.values) names.push_back(v.name);
  return names;
}

// The thirteen values Accept writes when no folder was picked. Folder values are written after
// these, so they would follow the last entry.
const std::vector<std::string> kAcceptOrder = {
    "Author",      "Password",    "Cursor_Style", "Print_Scale",   "Tablet_Reverse",
    "Replay_Rate", "Pen_ReRatio", "Pen_ExRatio",  "Pen_ExMax",     "Pen_Contour",
    "Tablet_PrsMin", "Tablet_PrsMax", "Tablet_PrsGamma",
};

// A default that no test stores. A read that returns it shows that the value was never written.
constexpr int kMissing = -99999;

// Answers the next author dialog that shows with OK (or Cancel).
void AnswerLoginDialog(const std::string& author, const std::string& password, bool ok = true) {
  // The timer has no parent and deletes itself only after a login dialog was found. It polls every
  // 10 ms because the dialog's modal loop blocks whoever clicked the button, so the answer has to
  // come from inside that loop.
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, timer, [=] {
    // Until the login dialog is the active modal widget the cast gives null, and the next tick
    // tries again.
    auto* dialog = qobject_cast<TLoginDlg*>(QApplication::activeModalWidget());
    if (!dialog) return;
    // Stopped before acting, so a later tick cannot answer a second dialog that is still open or
    // newly shown.
    timer->stop();
    timer->deleteLater();
    if (!ok) {
      dialog->CancelBtn->click();
      return;
    }
    // FPassword and FCheck get the same text before OK is pressed through its handler.
    dialog->Edit1->SetText(author);
    BoundedCopy(dialog->FPassword, password);
    BoundedCopy(dialog->FCheck, password);
    dialog->OKBtnClick(dialog->OKBtn);
  });
  timer->start(10);
}

// Line i reads "cap i", so a caption shows which line of the file it was taken from. For example,
// "cap 47" comes from the 48th line.
std::vector<std::string> NumberedLines(int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) lines.push_back("cap " + std::to_string(i));
  return lines;
}

class FormCfgTest : public StoreFixture {
 protected:
  // A form as a showing finds it: built, then activated.
  std::unique_ptr<TFormCfg> Shown(TCfgLayout layout = TCfgLayout::MainProgram) {
    // Built with no parent, so the unique_ptr alone owns and destroys the form.
    auto form = std::make_unique<TFormCfg>(nullptr, layout);
    // Runs what a showing runs without entering a modal loop, so the tests can drive the controls
    // directly afterwards.
    form->FormActivate();
    return form;
  }
  // The pixel of the preview is the pen's red.
  static bool Red(TFormCfg& f, int x, int y) { return f.Image1->Picture()->Pixel(x, y) == TColor(255); }
};

TEST_F(FormCfgTest, EmptyStoreShowsTheDefaultsAndAcceptStoresThemInOrder) {
  // No value is stored, so every control shows what the form uses when nothing is stored.
  auto f = Shown();
  EXPECT_TRUE(f->RadioButton6->Checked()) << "Point";
  EXPECT_TRUE(f->RadioButton9->Checked()) << "3600%";
  EXPECT_EQ(f->ComboBox1->currentText().toStdString(), "Normal");
  EXPECT_EQ(f->TrackBar1->Position(), 0);
  EXPECT_EQ(f->StaticText1->Caption(), "0 %") << "the design text until the bar first moves";
  EXPECT_EQ(f->ComboBox4->currentText().toStdString(), "0 %");
  EXPECT_TRUE(f->CheckBox1->Checked());
  EXPECT_EQ(f->TrackBar2->Position(), 0);
  EXPECT_EQ(f->TrackBar2->SelStart(), 0);
  EXPECT_EQ(f->TrackBar2->SelEnd(), 1023);
  EXPECT_EQ(f->TrackBar3->Position(), 0);
  // With no folder stored, each of the five folder boxes shows this text instead of a path.
  for (ui::TEdit* e : {f->Edit1, f->Edit2, f->Edit3, f->Edit4, f->Edit5}) EXPECT_EQ(e->Text(), "<default>");
  EXPECT_EQ(f->Edit6->Text(), "Unregisted");
  // With range 0 to 1023 and gamma 0 the preview is the straight diagonal: x 0 is red at y 63, and
  // x 62 at y 1.
  for (int x = 0; x < 63; ++x) EXPECT_TRUE(Red(*f, x, 63 - x)) << "diagonal at x " << x;
  // Both points lie off that line. At x 10 the line is at y 53, so (10, 10) is above it; at x 50
  // it is at y 13, so (50, 60) is below it.
  EXPECT_FALSE(Red(*f, 10, 10));
  EXPECT_FALSE(Red(*f, 50, 60));

  // Button4 is Accept. It writes every member even though nothing was edited.
  f->Button4Click(f->Button4);
  EXPECT_TRUE(f->FAccepted);
  EXPECT_EQ(StoredNames(), kAcceptOrder) << "no folder value is written";
  EXPECT_EQ(RegReadString("Author", "missing"), "");
  // An empty password is stored as empty text, not as 255 masked bytes.
  EXPECT_EQ(RegReadString("Password", "missing"), "") << "the masked form of the empty password";
  const std::pair<const char*, int> expected[] = {
      {"Cursor_Style", 1}, {"Print_Scale", 150}, {"Tablet_Reverse", 0}, {"Replay_Rate", 3},
      {"Pen_ReRatio", 0},  {"Pen_ExRatio", 0},   {"Pen_ExMax", 0},      {"Pen_Contour", 1},
      {"Tablet_PrsMin", 0}, {"Tablet_PrsMax", 1023}, {"Tablet_PrsGamma", 0},
  };
  for (const auto& [name, value] : expected) EXPECT_EQ(RegReadInt(name, kMissing), value) << name;
}

// A control that ShowSettings changes runs its event and its member takes
// the value the control shows; one it leaves as it was runs none. A form
// built on the stored value (the constructor's ShowSettings already set the
// controls) so writes the value back as read; a form built before the value
// was stored writes what the control shows.
TEST_F(FormCfgTest, StoredValuesShowInTheirControlsAndAreWrittenBack) {
  // builtOnIt is what Accept writes when the value was stored before the form was built.
  // storedLater is what it writes when the value was stored between building and activation.
  struct Case {
    const char* name;
    int stored;
    std::function<bool(TFormCfg&)> shows;
    int builtOnIt, storedLater;  // the value Accept writes
  };
  // The two helpers build predicates that check which list index the value was shown as.
  const auto rate = [](int index) { return [index](TFormCfg& f) { return f.ComboBox1->ItemIndex() == index; }; };
  const auto exMax = [](int index) { return [index](TFormCfg& f) { return f.ComboBox4->ItemIndex() == index; }; };
  // The list rows show how values fall into bands: a Replay_Rate of -1 or 7 shows index 5, and a
  // Pen_ExMax of 151 or 300 shows index 6. Values that are not in the table still go back as read.
  const Case cases[] = {
      // The lists run no event: the member keeps the value read.
      {"Replay_Rate", 5, rate(4), 5, 5},
      {"Replay_Rate", 7, rate(5), 7, 7},
      {"Replay_Rate", -1, rate(5), -1, -1},
      {"Replay_Rate", 0, rate(0), 0, 0},
      {"Replay_Rate", 1, rate(0), 1, 1},
      {"Replay_Rate", 4, rate(3), 4, 4},
      {"Replay_Rate", 6, rate(4), 6, 6},
      {"Pen_ExMax", 30, exMax(2), 30, 30},
      {"Pen_ExMax", 300, exMax(6), 300, 300},
      {"Pen_ExMax", -5, exMax(1), -5, -5},
      {"Pen_ExMax", 25, exMax(1), 25, 25},
      {"Pen_ExMax", 150, exMax(5), 150, 150},
      {"Pen_ExMax", 151, exMax(6), 151, 151},
      {"Print_Scale", 120, [](TFormCfg& f) { return f.RadioButton10->Checked(); }, 120, 200},
      {"Print_Scale", 100, [](TFormCfg& f) { return f.RadioButton8->Checked(); }, 100, 100},
      {"Cursor_Style", 5, [](TFormCfg& f) { return f.RadioButton7->Checked(); }, 5, 2},
      {"Cursor_Style", 0, [](TFormCfg& f) { return f.RadioButton5->Checked(); }, 0, 0},
      {"Tablet_Reverse", 7, [](TFormCfg& f) { return f.RadioButton3->Checked(); }, 7, 1},
      {"Pen_Contour", 5, [](TFormCfg& f) { return f.CheckBox1->Checked(); }, 1, 1},
      {"Pen_Contour", 0, [](TFormCfg& f) { return !f.CheckBox1->Checked(); }, 0, 0},
      {"Pen_ExRatio", 500, [](TFormCfg& f) { return f.TrackBar1->Position() == 100; }, 500, 100},
      {"Pen_ExRatio", -3, [](TFormCfg& f) { return f.TrackBar1->Position() == 0; }, -3, -3},
      {"Tablet_PrsGamma", 5000, [](TFormCfg& f) { return f.TrackBar3->Position() == 1024; }, 5000, 1024},
      {"Tablet_PrsGamma", -3000, [](TFormCfg& f) { return f.TrackBar3->Position() == -1024; }, -3000, -1024},
      {"Pen_ReRatio", 42, [](TFormCfg&) { return true; }, 42, 42},
  };
  for (const Case& c : cases) {
    for (const bool later : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.name << " " << c.stored << (later ? " stored later" : ""));
      // Each run starts from an empty store, so the only stored value is the one under test.
      ClearStore();
      // Stored before construction, the value is seen by the constructor. Stored after
      // construction, it is seen only by the activation, which then moves the controls and runs
      // their events.
      if (!later) RegWriteInt(c.name, c.stored);
      TFormCfg f;
      if (later) RegWriteInt(c.name, c.stored);
      f.FormActivate();
      EXPECT_TRUE(c.shows(f));
      f.Button4Click(f.Button4);
      // For example, a Print_Scale of 120 stored late checks RadioButton10, whose event sets the
      // member to 200. A Pen_ExRatio of -3 leaves the bar at its 0, so no event runs and -3 stays.
      EXPECT_EQ(RegReadInt(c.name, kMissing), later ? c.storedLater : c.builtOnIt);
    }
  }
}

TEST_F(FormCfgTest, ListChoicesTakeTheirTableValues) {
  for (int i = 0; i < 6; ++i) {
    auto f = Shown();
    // setCurrentIndex alone does not emit Qt's activated signal, which is sent only for user
    // choices. The test emits it so the handler runs as it would for a pick.
    f->ComboBox1->setCurrentIndex(i);
    emit f->ComboBox1->activated(i);
    f->Button4Click(f->Button4);
    // Each index stores the table value, and ReplayRateBand maps that value back to the same
    // index.
    EXPECT_EQ(RegReadInt("Replay_Rate", kMissing), kReplayRates[i]) << i;
    EXPECT_EQ(ReplayRateBand(kReplayRates[i]), i);
  }
  // The values ComboBox4 stores at indexes 0 to 6. Index 6 stores 200, the band that earlier
  // showed stored values from 151 up.
  const int maxima[7] = {0, 25, 50, 75, 100, 150, 200};
  for (int i = 0; i < 7; ++i) {
    auto f = Shown();
    f->ComboBox4->setCurrentIndex(i);
    emit f->ComboBox4->activated(i);
    f->Button4Click(f->Button4);
    EXPECT_EQ(RegReadInt("Pen_ExMax", kMissing), maxima[i]) << i;
  }
}

TEST_F(FormCfgTest, ControlsChangeTheirMembers) {
  auto f = Shown();
  // SetChecked runs the button's event, which sets the member at once, without waiting for Accept.
  f->RadioButton7->SetChecked(true);
  EXPECT_EQ(f->FCursorStyle, 2);
  f->RadioButton5->SetChecked(true);
  EXPECT_EQ(f->FCursorStyle, 0);
  f->RadioButton8->SetChecked(true);
  EXPECT_EQ(f->FPrintScale, 100);
  f->CheckBox1->SetChecked(false);
  EXPECT_FALSE(f->FPenContour);
  // The percentage is the position divided by 50, shown with two decimals: 1 gives 0.02 %.
  // Position 150 is held at the bar's 100, so it shows 2.00 %, and the member and the selection
  // end are held there too.
  const std::pair<int, const char*> ratios[] = {{50, "1.00 %"}, {100, "2.00 %"}, {1, "0.02 %"}, {150, "2.00 %"}};
  for (const auto& [position, text] : ratios) {
    f->TrackBar1->SetPosition(position);
    EXPECT_EQ(f->StaticText1->Caption(), text) << position;
    EXPECT_EQ(f->FPenExRatio, std::min(position, 100));
    EXPECT_EQ(f->TrackBar1->SelEnd(), std::min(position, 100));
  }
  // The gamma bar stops at -1024, and the member takes the bar's value, not the one requested.
  f->TrackBar3->SetPosition(-2000);
  EXPECT_EQ(f->FTabletPrsGamma, -1024);
  f->Button4Click(f->Button4);
  const std::pair<const char*, int> expected[] = {{"Cursor_Style", 0}, {"Print_Scale", 100}, {"Pen_Contour", 0},
                                                  {"Pen_ExRatio", 100}, {"Tablet_PrsGamma", -1024}};
  for (const auto& [name, value] : expected) EXPECT_EQ(RegReadInt(name, kMissing), value) << name;

  // Undo brings back what is stored, after edits.
  f->RadioButton7->SetChecked(true);
  f->TrackBar1->SetPosition(7);
  f->Button5Click(f->Button5);
  EXPECT_EQ(f->FCursorStyle, 0);
  EXPECT_TRUE(f->RadioButton5->Checked());
  EXPECT_EQ(f->FPenExRatio, 100);
  EXPECT_EQ(f->TrackBar1->Position(), 100);
}

TEST_F(FormCfgTest, PressureRangeButtons) {
  struct Case {
    // The stored minimum and maximum that the form reads at activation.
    int min, max;    // members before
    int thumb;       // TrackBar2's position
    bool minButton;  // "Min", else "Max"
    int wantMin, wantMax;
  };
  // The buttons keep the minimum below the maximum. A thumb at 1023 can only be a minimum of 1022,
  // and a thumb at 0 only a maximum of 1. A bound that reaches the other one pushes it one step
  // further.
  const Case cases[] = {
      {0, 1023, 1023, true, 1022, 1023},  // 1023 taken as 1022
      {0, 1023, 0, false, 0, 1},          // 0 taken as 1
      {0, 500, 500, true, 500, 501},      // at the upper bound: pushed one above
      {300, 1023, 200, false, 199, 200},  // below the lower bound: pulled one below
      {0, 1023, 100, true, 100, 1023},
      {0, 1023, 700, false, 0, 700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " thumb " << c.thumb);
    ClearStore();
    RegWriteInt("Tablet_PrsMin", c.min);
    RegWriteInt("Tablet_PrsMax", c.max);
    auto f = Shown();
    f->TrackBar2->SetPosition(c.thumb);
    (c.minButton ? f->Button9 : f->Button10)->click();
    EXPECT_EQ(f->FTabletPrsMin, c.wantMin);
    EXPECT_EQ(f->FTabletPrsMax, c.wantMax);
    EXPECT_EQ(f->TrackBar2->SelStart(), c.wantMin);
    EXPECT_EQ(f->TrackBar2->SelEnd(), c.wantMax);
  }
  auto f = Shown();
  f->TrackBar2->SetPosition(400);
  f->Button9->click();
  f->TrackBar3->SetPosition(300);
  // Default resets the range, the gamma, the thumb and the selection, and redraws the preview as
  // the diagonal.
  f->Button11->click();  // Default
  EXPECT_EQ(f->FTabletPrsMin, 0);
  EXPECT_EQ(f->FTabletPrsMax, 1023);
  EXPECT_EQ(f->FTabletPrsGamma, 0);
  EXPECT_EQ(f->TrackBar2->Position(), 0);
  EXPECT_EQ(f->TrackBar2->SelStart(), 0);
  EXPECT_EQ(f->TrackBar2->SelEnd(), 1023);
  EXPECT_EQ(f->TrackBar3->Position(), 0);
  for (int x = 0; x < 63; ++x) EXPECT_TRUE(Red(*f, x, 63 - x)) << "diagonal again at x " << x;
}

TEST_F(FormCfgTest, PreviewFollowsTheMainWindowsPressureCurve) {
  struct Triple {
    int min, max, gamma;
  };
  const Triple triples[] = {{0, 1023, 0}, {100, 900, 0}, {0, 1023, 300}, {200, 800, -500}, {0, 1023, 1024}, {512, 513, -1024}};
  for (const Triple& t : triples) {
    SCOPED_TRACE(testing::Message() << t.min << " " << t.max << " " << t.gamma);
    ClearStore();
    RegWriteInt("Tablet_PrsMin", t.min);
    RegWriteInt("Tablet_PrsMax", t.max);
    RegWriteInt("Tablet_PrsGamma", t.gamma);
    auto f = Shown();
    // The preview is checked against the same curve function the engine builds, with the stored
    // triple.
    const TPressureCurve curve = PressureCurve(t.min, t.max, t.gamma);
    for (int x = 0; x < 63; ++x) {
      // Every 16th curve entry, shifted right by 4, gives one pixel row per column. For the triple
      // 0, 1023, 0 this has to fall on the diagonal that the first test checks.
      const int y = 63 - (int(curve[16 * x]) >> 4);
      EXPECT_TRUE(Red(*f, x, y)) << "x " << x << " y " << y;
      // Above the curve's point in this column, and the next one's, the
      // picture is white.
      const int next = 63 - (int(curve[16 * (x + 1)]) >> 4);
      for (int above = 0; above < std::min(y, next); ++above)
        ASSERT_FALSE(Red(*f, x, above)) << "x " << x << " above " << above;
    }
  }
  // Bounds the form never writes draw something without failing.
  for (const Triple& t : {Triple{900, 100, 0}, Triple{-50, 5000, 10}, Triple{600, 600, 0}, Triple{2000, 3000, 0}}) {
    ClearStore();
    RegWriteInt("Tablet_PrsMin", t.min);
    RegWriteInt("Tablet_PrsMax", t.max);
    RegWriteInt("Tablet_PrsGamma", t.gamma);
    auto f = Shown();
    EXPECT_EQ(f->Image1->Picture()->Width(), 64);
  }
}

TEST_F(FormCfgTest, ChangeAuthorThenExitStoresNothingThenAcceptStoresIt) {
  auto f = Shown();
  // RadioButton8 sets Print_Scale to 100 before the author change, to show that the dialog does
  // not reset other edits.
  f->RadioButton8->SetChecked(true);  // an edit made before "Change..."
  // The answer is scheduled before the click because Button12Click blocks in the login dialog's
  // modal loop.
  AnswerLoginDialog("Su Shi", "brush");
  f->Button12Click(f->Button12);
  EXPECT_EQ(f->Edit6->Text(), "Su Shi");
  EXPECT_EQ(BufferText(f->FAuthor), "Su Shi");
  EXPECT_EQ(BufferText(f->FPassword), "brush");
  EXPECT_EQ(f->FPrintScale, 100) << "edits survive the author dialog";
  EXPECT_TRUE(f->RadioButton8->Checked());
  // Button6 is Exit. Like the author dialog in change mode, it writes nothing, so the store stays
  // empty.
  f->Button6Click(f->Button6);
  EXPECT_FALSE(f->FAccepted);
  EXPECT_TRUE(StoredNames().empty()) << "Exit writes nothing; the change mode's OK neither";

  // Activation rereads the store, so the unaccepted author and print scale go back to what is
  // stored, or to the defaults when nothing is.
  f->FormActivate();  // the next showing
  EXPECT_EQ(f->Edit6->Text(), "Unregisted");
  EXPECT_EQ(f->FPrintScale, 150);

  AnswerLoginDialog("Su Shi", "brush");
  f->Button12Click(f->Button12);
  // Cancelling the second change leaves the author taken from the first one.
  AnswerLoginDialog("", "", false);  // a cancelled second change keeps the first
  f->Button12Click(f->Button12);
  EXPECT_EQ(f->Edit6->Text(), "Su Shi");
  f->Button4Click(f->Button4);
  EXPECT_EQ(RegReadString("Author", ""), "Su Shi");
  EXPECT_NE(RegReadString("Password", ""), "brush") << "never stored as typed";
  // The stored text reads back as the typed password only after the mask is applied.
  TPasswordMask mask;
  BuildPasswordMask(mask);
  TNameBuffer stored;
  RegReadPassword(stored, mask);
  EXPECT_EQ(BufferText(stored), "brush");
  f->FormActivate();
  EXPECT_EQ(f->Edit6->Text(), "Su Shi");
  EXPECT_EQ(BufferText(f->FPassword), "brush");
}

// Two programs on one store, both options forms open: the main program
// then asks for its author at first use, one form is accepted, the store is
// written once more, and the other form is accepted. Each Accept writes
// what its own user changed (of a setting both changed, the later Accept's
// value stays) and keeps whatever else was stored in between.
TEST_F(FormCfgTest, AcceptKeepsWhatAnotherProgramStoredWhileTheFormWasOpen) {
  // Reads the stored password through the mask, which gives the text that was typed.
  const auto storedPassword = [] {
    TPasswordMask mask;
    BuildPasswordMask(mask);
    TNameBuffer stored;
    RegReadPassword(stored, mask);
    return BufferText(stored);
  };
  using L = TCfgLayout;
  // Each program's form is tried both as the first and as the last form accepted.
  for (const auto& [firstLayout, lastLayout] : {std::pair{L::MainProgram, L::SettingsProgram},
                                                std::pair{L::SettingsProgram, L::MainProgram}}) {
    for (const bool lastChangesAuthor : {false, true}) {
      SCOPED_TRACE(testing::Message() << (lastLayout == L::SettingsProgram ? "settings" : "main")
                                      << " program's form accepted last"
                                      << (lastChangesAuthor ? ", changing the author" : ""));
      ClearStore();
      // These values are stored before either form opens. Save_Path is never touched by either
      // form and must survive both Accepts.
      RegWriteInt("Replay_Rate", 4);
      RegWriteInt("Pen_ReRatio", 7);
      RegWriteString("Save_Path", folder + "saved/");
      auto first = Shown(firstLayout);
      auto last = Shown(lastLayout);
      last->RadioButton8->SetChecked(true);  // Print_Scale 100
      last->TrackBar1->SetPosition(50);
      if (lastChangesAuthor) {
        AnswerLoginDialog("Su Shi", "brush");
        last->Button12Click(last->Button12);
      }

      // A login dialog in mode 0 writes the author as soon as OK is pressed, while both option
      // forms are still open.
      TLoginDlg firstUse;
      firstUse.FMode = 0;
      firstUse.FormActivate();
      firstUse.Edit1->SetText("Bob");
      BoundedCopy(firstUse.FPassword, "ink");
      BoundedCopy(firstUse.FCheck, "ink");
      firstUse.OKBtnClick(firstUse.OKBtn);
      ASSERT_EQ(RegReadString("Author", ""), "Bob");

      first->RadioButton5->SetChecked(true);   // Cursor_Style 0
      first->RadioButton10->SetChecked(true);  // Print_Scale 200
      first->ComboBox1->setCurrentIndex(5);
      emit first->ComboBox1->activated(5);
      // The scripted folder answer is used by Button2, the Stamp row's picker.
      script->FolderAnswers.push_back(folder + "stamps/");
      first->Button2->click();
      first->Button4Click(first->Button4);
      EXPECT_EQ(RegReadString("Author", ""), "Bob") << "the first Accept kept the first-use author";
      // Stored after the first Accept and shown by no control, so it tests whether the last Accept
      // keeps what it did not change.
      RegWriteInt("Pen_ReRatio", 42);  // no control shows it
      last->Button4Click(last->Button4);

      EXPECT_EQ(RegReadString("Author", ""), lastChangesAuthor ? "Su Shi" : "Bob");
      EXPECT_EQ(storedPassword(), lastChangesAuthor ? "brush" : "ink");
      // Print_Scale 100 is the last form's choice, overriding the first form's 200. Cursor_Style 0
      // and Replay_Rate 10, from index 5, are kept from the first form because the last form left
      // them unchanged.
      const std::pair<const char*, int> numbers[] = {
          {"Cursor_Style", 0}, {"Replay_Rate", 10}, {"Pen_ReRatio", 42}, {"Print_Scale", 100}, {"Pen_ExRatio", 50},
          {"Pen_Contour", 1},  {"Tablet_PrsMax", 1023},
      };
      for (const auto& [name, value] : numbers) EXPECT_EQ(RegReadInt(name, kMissing), value) << name;
      EXPECT_EQ(RegReadString("Stamp_Path", ""), folder + "stamps/");
      EXPECT_EQ(RegReadString("Save_Path", ""), folder + "saved/");
    }
  }
}

TEST_F(FormCfgTest, FolderRowsPickIntoTheirMembers) {
  struct Row {
    // Pointers to members, so one loop can drive each row's button, box, label, member and setting
    // name.
    ui::TButton* TFormCfg::*button;
    ui::TEdit* TFormCfg::*edit;
    ui::TLabel* TFormCfg::*label;
    std::string TFormCfg::*member;
    const char* setting;
    const char* subfolder;
  };
  // The labels do not follow the button numbering: Button2 is paired with Label3 and Button3 with
  // Label2.
  const Row rows[] = {
      {&TFormCfg::Button1, &TFormCfg::Edit1, &TFormCfg::Label1, &TFormCfg::FSkinPath, "Skin_Path", "Skin/"},
      {&TFormCfg::Button2, &TFormCfg::Edit2, &TFormCfg::Label3, &TFormCfg::FStampPath, "Stamp_Path", "Stamp/"},
      {&TFormCfg::Button3, &TFormCfg::Edit3, &TFormCfg::Label2, &TFormCfg::FSavePath, "Save_Path", "Save/"},
      {&TFormCfg::Button7, &TFormCfg::Edit4, &TFormCfg::Label4, &TFormCfg::FTexturePath, "Texture_Path", "Texture/"},
      {&TFormCfg::Button8, &TFormCfg::Edit5, &TFormCfg::Label5, &TFormCfg::FImagePath, "Image_Path", "Background/"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.setting);
    ClearStore();
    // The settings program's layout shows all five rows, so every button can be clicked.
    auto f = Shown(TCfgLayout::SettingsProgram);
    // Calls made during building or activation are dropped, so Calls[0] is this row's first
    // picker.
    script->Calls.clear();
    // Queues the picker's answer and then clicks, because the picker is answered from the script
    // when it opens. nullopt stands for a cancelled picker.
    const auto pick = [&](std::optional<std::string> answer) {
      script->FolderAnswers.push_back(answer);
      ((*f).*row.button)->click();
    };
    pick(std::nullopt);  // cancelled: nothing changes
    ASSERT_EQ(script->Calls.size(), 1u);
    EXPECT_EQ(script->Calls[0].Kind, ui::TDialogCall::Folder);
    // With no folder set, the picker opens at the row's default subfolder of the program folder,
    // and its caption is the row's label.
    EXPECT_EQ(script->Calls[0].InitialDir, shell::ProgramFolder() + row.subfolder);
    EXPECT_EQ(script->Calls[0].Caption, ((*f).*row.label)->Caption());
    EXPECT_EQ((*f).*row.member, "");
    EXPECT_EQ(((*f).*row.edit)->Text(), "<default>");

    pick(folder + "pictures");  // no trailing separator: one is added
    EXPECT_EQ(((*f).*row.edit)->Text(), folder + "pictures/");
    EXPECT_EQ((*f).*row.member, folder + "pictures/");
    pick(std::string("/"));  // the root keeps its one separator
    EXPECT_EQ((*f).*row.member, "/");
    // Each picker opens at the folder set by the previous pick: the folder with the separator
    // added, and then the root.
    EXPECT_EQ(script->Calls.back().InitialDir, folder + "pictures/") << "opens at the folder set";
    pick(folder + "other/");
    EXPECT_EQ((*f).*row.member, folder + "other/");
    EXPECT_EQ(script->Calls.back().InitialDir, "/");
    f->Button4Click(f->Button4);
    EXPECT_EQ(RegReadString(row.setting, ""), folder + "other/");
    // The folder value is written last, after the numeric settings.
    EXPECT_EQ(StoredNames().back(), row.setting) << "folders come after the numbers";
  }
}

TEST_F(FormCfgTest, LayoutsOfTheTwoPrograms) {
  struct Case {
    TCfgLayout layout;
    // For each layout: the form height, the folder group height, the top of each folder row, the
    // Accept and Exit top, the ratio bar top, the top of the list and checkbox row, and which rows
    // are shown.
    int height, folders, rowTops[5], buttons, ratioBar, lists;
    bool rowShown[5];
  };
  // The main program hides the Skin, Texture and Image rows and moves the Stamp and Save rows up
  // to 24 and 56. Its folder group is 96 pixels shorter and its form 85 pixels shorter.
  const Case cases[] = {
      {TCfgLayout::MainProgram, 564, 97, {88, 24, 56, 120, 152}, 480, 20, 52, {false, true, true, false, false}},
      {TCfgLayout::SettingsProgram, 649, 193, {24, 56, 88, 120, 152}, 568, 16, 48, {true, true, true, true, true}},
  };
  for (const Case& c : cases) {
    auto f = std::make_unique<TFormCfg>(nullptr, c.layout);
    EXPECT_EQ(f->width(), 579);
    EXPECT_EQ(f->height(), c.height);
    EXPECT_EQ(f->GroupBox1->height(), c.folders);
    EXPECT_EQ(f->Button4->y(), c.buttons);
    EXPECT_EQ(f->Button6->y(), c.buttons);
    EXPECT_EQ(f->TrackBar1->y(), c.ratioBar);
    EXPECT_EQ(f->ComboBox4->y(), c.lists);
    EXPECT_EQ(f->CheckBox1->y(), c.lists);
    EXPECT_TRUE(f->GroupBox3->isHidden()) << "the tablet orientation stays hidden";
    EXPECT_FALSE(f->Memo1->isVisibleTo(f.get()));
    ui::TEdit* edits[5] = {f->Edit1, f->Edit2, f->Edit3, f->Edit4, f->Edit5};
    ui::TLabel* labels[5] = {f->Label1, f->Label3, f->Label2, f->Label4, f->Label5};
    ui::TButton* buttons[5] = {f->Button1, f->Button2, f->Button3, f->Button7, f->Button8};
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(edits[i]->y(), c.rowTops[i]) << i;
      EXPECT_EQ(buttons[i]->y(), c.rowTops[i]) << i;
      // Each label sits 8 pixels below the top of its row's box and button.
      EXPECT_EQ(labels[i]->y(), c.rowTops[i] + 8) << i;
      EXPECT_EQ(!edits[i]->isHidden(), c.rowShown[i]) << i;
      EXPECT_EQ(!buttons[i]->isHidden(), c.rowShown[i]) << i;
    }
  }
}

// The read-only author box shows the form's face colour, not an edit box's
// white, in both programs.
TEST_F(FormCfgTest, AuthorBoxIsPaintedInTheFaceColour) {
  for (TCfgLayout layout : {TCfgLayout::MainProgram, TCfgLayout::SettingsProgram}) {
    auto f = std::make_unique<TFormCfg>(nullptr, layout);
    RunModal(*f, [&] {
      // Lets the form finish painting before the author box is grabbed.
      QApplication::processEvents();
      const QImage box = f->Edit6->grab().toImage();
      const QColor face = f->palette().color(QPalette::Window);
      // A white face colour would make the check below pass for an ordinary white box, so it is
      // ruled out first.
      ASSERT_NE(face, QColor(Qt::white));
      // The pixel is taken 5 pixels inside the right edge, past the text, where only the box's
      // background shows.
      EXPECT_EQ(box.pixelColor(box.width() - 5, box.height() / 2), face) << "right of the author's name";
      f->Close();
    });
  }
}

// In the main program the form opens over the main window, centred on it,
// wherever the window stands on a screen larger than itself.
TEST_F(FormCfgTest, ShownFromTheMainProgramTheFormIsCentredOnTheMainWindow) {
  ui::TForm window;
  // The window lies away from the screen's centre, so centring on the screen would fail the check
  // below.
  window.setGeometry(150, 100, 640, 480);
  window.Show();
  QApplication::processEvents();  // the window system places it
  // The form finds the main window through this setting, which is reset after the run so later
  // tests see none.
  ui::SetMainForm(&window);
  auto f = std::make_unique<TFormCfg>(nullptr, TCfgLayout::MainProgram);
  RunModal(*f, [&] {
    // Within the window frame's few pixels: the frame goes where the form's
    // client area would be centred.
    EXPECT_LE((f->geometry().center() - window.geometry().center()).manhattanLength(), 8)
        << "form at " << f->x() << ", " << f->y();
    f->Close();
  });
  ui::SetMainForm(nullptr);
}

TEST_F(FormCfgTest, CaptionFileLineCounts) {
  const std::string skin = folder + "skin/";
  // Caption files are read from this folder once it is stored as Skin_Path.
  ASSERT_EQ(mkdir(skin.c_str(), 0700), 0);
  for (int count : {47, 48, 49}) {
    SCOPED_TRACE(count);
    WriteLines(skin + "Option01.txt", NumberedLines(count));
    // The constructor takes a file of at least 48 lines.
    ClearStore();
    RegWriteString("Skin_Path", skin);
    {
      // The constructor reads the caption file from the stored Skin_Path. A file of 47 lines is
      // ignored, and one of 48 or 49 is used.
      auto f = std::make_unique<TFormCfg>(nullptr, TCfgLayout::SettingsProgram);
      const bool used = count >= 48;
      EXPECT_EQ(f->Caption(), used ? "cap 0" : "zUmo 3.0 Option");
      EXPECT_EQ(f->Button12->Caption(), used ? "cap 47" : "Change...");
      EXPECT_EQ(f->Button8->Caption(), used ? "cap 26" : "Select...");
      EXPECT_EQ(f->ComboBox1->Items().front(), used ? "cap 16" : "Slowest");
      EXPECT_EQ(f->ComboBox1->Items().back(), used ? "cap 21" : "Fastest");
    }
    // The skin "Select..." takes exactly 48.
    ClearStore();
    // Replay_Rate 10 is shown at index 5, and the test checks that this choice is shown again
    // after picking a skin reloads the list items.
    RegWriteInt("Replay_Rate", 10);
    auto f = Shown(TCfgLayout::SettingsProgram);
    ASSERT_EQ(f->Caption(), "zUmo 3.0 Option");
    script->FolderAnswers.push_back(skin);
    // Picking a skin folder reloads the captions only from a file of exactly 48 lines, but it
    // marks the skin as changed whatever the count.
    f->Button1->click();
    EXPECT_TRUE(f->FSkinChanged);
    EXPECT_EQ(f->Caption(), count == 48 ? "cap 0" : "zUmo 3.0 Option");
    EXPECT_EQ(f->Label5->Caption(), count == 48 ? "cap 35" : "Background");
    EXPECT_EQ(f->ComboBox1->ItemIndex(), 5) << "the rate shown again";
    f->Button5Click(f->Button5);
    EXPECT_FALSE(f->FSkinChanged) << "Undo clears it";
  }
}

TEST_F(FormCfgTest, MissingSkinFolderTakesTheCaptionFileFromTheCurrentFolder) {
  WriteLines(folder + "Option01.txt", NumberedLines(48));
  // The stored skin folder does not exist, so the constructor reads the caption file from the
  // current directory, which is changed only around the construction.
  RegWriteString("Skin_Path", folder + "no-such-skin/");
  char old[4096];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(folder.c_str()), 0);
  auto f = std::make_unique<TFormCfg>();
  EXPECT_EQ(chdir(old), 0);
  EXPECT_EQ(f->Caption(), "cap 0");
  // The constructor does not set the member from the store; activation does, as the next check
  // shows.
  EXPECT_EQ(f->FSkinPath, "");
  f->FormActivate();
  EXPECT_EQ(f->FSkinPath, folder + "no-such-skin/") << "Undo takes the folder as stored";
}

TEST_F(FormCfgTest, ModalShowingsStartFromTheStore) {
  TFormCfg f;
  // Set by hand, to show that the showing itself clears it.
  f.FAccepted = true;
  RunModal(f, [&] {
    EXPECT_FALSE(f.FAccepted) << "cleared at activation";
    f.RadioButton7->SetChecked(true);
    f.Button6->click();  // Exit
  });
  EXPECT_FALSE(f.FAccepted);
  // RadioButton7 was checked and then Exit was pressed, so nothing is written and the next showing
  // starts again from the store.
  EXPECT_TRUE(StoredNames().empty());
  RunModal(f, [&] {
    EXPECT_TRUE(f.RadioButton6->Checked()) << "the edit of the last showing is gone";
    f.RadioButton7->SetChecked(true);
    f.Button4->click();  // Accept
  });
  EXPECT_TRUE(f.FAccepted);
  EXPECT_EQ(RegReadInt("Cursor_Style", kMissing), 2);
}

}  // namespace
