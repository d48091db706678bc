// The class library's rules for changes made from code, which the forms'
// handlers rely on, and the user's actions that run the same events.
#include <gtest/gtest.h>

#include <QInputMethodEvent>
#include <QTest>

#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "tests/platform/ui/QuickClicks.h"
#include "tests/support/ScriptedDialogs.h"

namespace {

// Fixture shared by the control tests. Members are built in declaration order and destroyed in
// reverse, so script exists before form and outlives the form and every control created on it.
class ControlsTest : public testing::Test {
 protected:
  ui::TScriptedDialogScope script;
  ui::TForm form;
  int events = 0;
  // One handler that tests assign to OnClick or OnChange; events then counts how many times it
  // ran.
  ui::TNotifyEvent count = [this](QObject*) { ++events; };
};

TEST_F(ControlsTest, RadioButtonClickFollowsItsSelection) {
  auto* group = new ui::TGroupBox(&form, "group");
  auto* a = new ui::TRadioButton(group, "a", 0);
  auto* b = new ui::TRadioButton(group, "b", 1);
  auto* other = new ui::TRadioButton(&form, "elsewhere", 2);
  std::vector<int> tags;
  // Each handler records its sender's tag, which the expected lists show is the number passed to
  // the constructor.
  for (auto* r : {a, b, other}) r->OnClick = [&](QObject* s) { tags.push_back(ui::Tag(s)); };
  struct Step {
    ui::TRadioButton* select;
    std::vector<int> events;
  };
  // Each step selects one button from code and lists the clicks that must run. Selecting b while a
  // is checked runs only b's click. other has the form as its parent, so selecting it leaves b
  // checked, and selecting b again runs nothing.
  const Step steps[] = {
      {a, {0}},     // not selected: runs its click
      {a, {}},      // already selected: nothing
      {b, {1}},     // clears a without a click of a
      {other, {2}}, // another parent: another group
      {b, {}},
  };
  for (const auto& step : steps) {
    tags.clear();
    step.select->SetChecked(true);
    EXPECT_EQ(tags, step.events);
  }
  // After the steps, a was cleared by b, while b and other stay checked in their separate groups.
  EXPECT_FALSE(a->Checked());
  EXPECT_TRUE(b->Checked());
  EXPECT_TRUE(other->Checked());
}

TEST_F(ControlsTest, RadioButtonUserClickRunsTheSameEvent) {
  auto* a = new ui::TRadioButton(&form, "a", 7);
  auto* b = new ui::TRadioButton(&form, "b", 8);
  // The geometry places the click at (5, 8) inside b. Both buttons share the form as their parent,
  // so they form one group.
  ui::Place(a, 0, 0, 80, 17);
  ui::Place(b, 0, 20, 80, 17);
  // Checked before b's handler is set, so this change counts nothing. The user's click on b must
  // then run b's click once and clear a.
  a->SetChecked(true);
  int sender = -1;
  b->OnClick = [&](QObject* s) {
    ++events;
    sender = ui::Tag(s);
  };
  form.Show();
  QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 8));
  EXPECT_EQ(events, 1);
  EXPECT_EQ(sender, 8);
  EXPECT_FALSE(a->Checked());
  form.hide();
}

TEST_F(ControlsTest, CheckBoxClickRunsOnEveryChangeOfState) {
  auto* box = new ui::TCheckBox(&form, "box");
  box->OnClick = count;
  // Each pair is a state to set and the expected running total. The box starts unchecked, so false
  // counts nothing and a repeated true counts nothing. Unchecking counts as a click, unlike a
  // radio button.
  const std::pair<bool, int> steps[] = {{false, 0}, {true, 1}, {true, 1}, {false, 2}};
  for (auto [state, total] : steps) {
    box->SetChecked(state);
    EXPECT_EQ(events, total) << "state " << state;
  }
}

// Two quick clicks are two clicks, whichever control takes them.
TEST_F(ControlsTest, QuickSecondClickIsAClickToo) {
  auto* button = new ui::TButton(&form, "button");
  auto* box = new ui::TCheckBox(&form, "box");
  ui::Place(button, 0, 0, 80, 23);
  ui::Place(box, 0, 30, 80, 17);
  button->OnClick = count;
  box->OnClick = count;
  form.Show();
  // Both clicks of the pair count, on a button and on a check box. The box toggles twice and ends
  // unchecked.
  uitest::QuickClicks(button, QPoint(10, 10));
  EXPECT_EQ(events, 2);
  uitest::QuickClicks(box, QPoint(5, 8));
  EXPECT_EQ(events, 4);
  EXPECT_FALSE(box->Checked());
  form.hide();
}

TEST_F(ControlsTest, TrackBarChangeRunsWhenThePositionChanges) {
  auto* bar = new ui::TTrackBar(&form);
  bar->SetMin(-1024);
  bar->SetMax(1024);
  // Set before OnChange is attached, so this position counts no event.
  bar->SetPosition(0);
  bar->OnChange = count;
  struct Step {
    int set, position, total;
  };
  // Each step is a value to set, the position expected and the running total. Values are clamped
  // to the range -1024..1024. Setting 5000 moves to 1024 and counts, but 2000 clamps to the same
  // 1024 and counts nothing.
  const Step steps[] = {
      {0, 0, 0}, {100, 100, 1}, {100, 100, 1}, {5000, 1024, 2}, {2000, 1024, 2}, {-3000, -1024, 3},
  };
  for (const auto& s : steps) {
    bar->SetPosition(s.set);
    EXPECT_EQ(bar->Position(), s.position) << s.set;
    EXPECT_EQ(events, s.total) << s.set;
  }
  // The selection bounds read back exactly as set.
  bar->SetSelStart(3);
  bar->SetSelEnd(9);
  EXPECT_EQ(bar->SelStart(), 3);
  EXPECT_EQ(bar->SelEnd(), 9);
}

TEST_F(ControlsTest, ComboBoxIndexFromCodeRunsNoEventButAUserChoiceDoes) {
  auto* list = new ui::TComboBox(&form);
  for (const char* item : {"0 %", "50 %", "75 %"}) list->AddItem(item);
  list->OnChange = count;
  // Index changes made from code never run OnChange.
  list->SetItemIndex(2);
  list->SetItemIndex(0);
  EXPECT_EQ(events, 0);
  // With three items, 7 is out of range and leaves no selection (-1).
  list->SetItemIndex(7);
  EXPECT_EQ(list->ItemIndex(), -1);
  // Resets to the first item, so that Down moves to index 1 as one user choice.
  list->SetItemIndex(0);
  form.Show();
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(list->ItemIndex(), 1);
  EXPECT_EQ(events, 1);
  EXPECT_EQ(list->Items(), (std::vector<std::string>{"0 %", "50 %", "75 %"}));
  form.hide();
}

TEST_F(ControlsTest, EditSeesKeysButNotTheKeysItsFormTakes) {
  auto* edit = new ui::TEdit(&form);
  auto* ok = new ui::TButton(&form, "OK");
  int clicks = 0;
  ok->OnClick = [&](QObject*) { ++clicks; };
  ok->SetDefault(true);
  std::vector<int> keys;
  edit->OnKeyDown = [&](QObject*, int& key, Qt::KeyboardModifiers) { keys.push_back(key); };
  form.Show();
  // Waits up to 120 s for the form to become the active window before sending keys.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form, 120000));
  edit->setFocus();
  QTest::keyClicks(edit, "ab");
  QTest::keyClick(edit, Qt::Key_Return);
  QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);  // the keypad's Enter is Enter
  QTest::keyClick(edit, Qt::Key_Escape);  // no cancel button: the edit's key
  // Return and the keypad's Enter both click the default OK button (clicks is 2) and never reach
  // OnKeyDown. Escape does reach it, and neither Enter key adds to the text.
  EXPECT_EQ(keys, (std::vector<int>{Qt::Key_A, Qt::Key_B, Qt::Key_Escape}));
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(edit->Text(), "ab");
  form.hide();
}

// An input method takes the keys it composes with: what it sends stands for
// them, and an update without text (a cancelled composition) for none.
TEST_F(ControlsTest, EditSeesTheKeysAnInputMethodTakes) {
  auto* edit = new ui::TEdit(&form);
  std::vector<int> keys;
  edit->OnKeyDown = [&](QObject*, int& key, Qt::KeyboardModifiers) { keys.push_back(key); };
  const auto send = [&](const QString& preedit, const QString& commit) {
    QInputMethodEvent e(preedit, {});
    e.setCommitString(commit);
    QCoreApplication::sendEvent(edit, &e);
  };
  // The preedit updates and the commit each add Key_unknown. The empty update, a cancelled
  // composition, adds nothing, which gives three keys for four events.
  send("m", "");
  send("mi", "");
  send("", "");
  send("", QString::fromUtf8("\xE5\xAF\x86"));
  EXPECT_EQ(keys, (std::vector<int>{Qt::Key_unknown, Qt::Key_unknown, Qt::Key_unknown}));
  // The committed string becomes the edit's text.
  EXPECT_EQ(edit->Text(), "\xE5\xAF\x86");
}

TEST_F(ControlsTest, EditKeyHandlerCanSwallowAKey) {
  auto* edit = new ui::TEdit(&form);
  // Setting key to 0 swallows it, so x never reaches the text.
  edit->OnKeyDown = [](QObject*, int& key, Qt::KeyboardModifiers) {
    if (key == Qt::Key_X) key = 0;
  };
  form.Show();
  edit->setFocus();
  QTest::keyClicks(edit, "axb");
  EXPECT_EQ(edit->Text(), "ab");
  form.hide();
}

TEST_F(ControlsTest, PasswordCharacterHidesTheText) {
  auto* edit = new ui::TEdit(&form);
  edit->SetText("secret");
  for (char mask : {'#', '*'}) {  // a later character replaces the first
    // Each mask switches to password echo and becomes the style's password character. The text
    // itself is kept. Setting 0 returns to normal echo.
    edit->SetPasswordChar(mask);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit), mask);
    EXPECT_EQ(edit->PasswordChar(), mask);
    EXPECT_EQ(edit->Text(), "secret");
    edit->SetPasswordChar(0);
    EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
  }
}

// Captions come from skin files as written for the class library's labels.
TEST_F(ControlsTest, LabelShowsItsCaptionAsPlainText) {
  // An ampersand pair shows as one ampersand and a lone one is dropped. In "R&&D &&& more&", "&&&"
  // gives one shown "&" and the trailing "&" vanishes. Markup stays literal because the format is
  // plain text.
  const std::pair<const char*, const char*> cases[] = {
      {"Transparent", "Transparent"},
      {"Left && Top", "Left & Top"},
      {"&Author", "Author"},
      {"R&&D &&& more&", "R&D & more"},
      {"<b>Check</b>", "<b>Check</b>"},
      {"", ""},
  };
  // A caption given to the constructor is converted in the same way.
  auto* label = new ui::TLabel(&form, "Left && Top");
  EXPECT_EQ(label->text().toStdString(), "Left & Top");
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  for (const auto& [caption, shown] : cases) {
    label->SetCaption(caption);
    EXPECT_EQ(label->Caption(), caption);
    EXPECT_EQ(label->text().toStdString(), shown) << caption;
  }
}

TEST_F(ControlsTest, PageControlShowsOnePageOrNone) {
  auto* pages = new ui::TPageControl(&form);
  QWidget* first = pages->AddPage();
  QWidget* second = pages->AddPage();
  // Pages exist but none is active until one is set, and nullptr deactivates again.
  EXPECT_EQ(pages->ActivePage(), nullptr);
  pages->SetActivePage(second);
  EXPECT_EQ(pages->ActivePage(), second);
  pages->SetActivePage(first);
  EXPECT_EQ(pages->ActivePage(), first);
  pages->SetActivePage(nullptr);
  EXPECT_EQ(pages->ActivePage(), nullptr);
}

TEST_F(ControlsTest, MemoLines) {
  auto* memo = new ui::TMemo(&form);
  EXPECT_TRUE(memo->Lines().empty());
  memo->AddLine("Using first time");
  EXPECT_EQ(memo->Lines(), std::vector<std::string>{"Using first time"});
  // Empty lines are kept in place.
  memo->SetLines({"a", "", "c"});
  EXPECT_EQ(memo->Lines(), (std::vector<std::string>{"a", "", "c"}));
}

}  // namespace

namespace {

// Enter and Exit follow the focus between the form's controls: Tab and
// clicks move it; another window taking the focus does not.
TEST(EditFocusTest, EnterAndExitFollowTheFormsFocusedControl) {
  // Uses its own form, sized so that both edits fit, plus a second window to take the focus.
  ui::TScriptedDialogScope script;
  ui::TForm form;
  form.resize(200, 100);
  auto* first = new ui::TEdit(&form);
  auto* second = new ui::TEdit(&form);
  ui::Place(first, 0, 0, 100, 21);
  ui::Place(second, 0, 30, 100, 21);
  std::vector<std::string> events;
  first->OnEnter = [&](QObject*) { events.push_back("enter 1"); };
  first->OnExit = [&](QObject*) { events.push_back("exit 1"); };
  second->OnEnter = [&](QObject*) { events.push_back("enter 2"); };
  second->OnExit = [&](QObject*) { events.push_back("exit 2"); };
  ui::TForm other;
  other.resize(50, 50);

  form.Show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form, 120000));
  // Gives the first edit the focus ("enter 1"). Tab then gives "exit 1, enter 2", and clicking the
  // first edit gives "exit 2, enter 1". Switching to other and back adds nothing.
  first->setFocus(Qt::OtherFocusReason);
  QTest::keyClick(first, Qt::Key_Tab);
  QTest::mouseClick(first, Qt::LeftButton);
  other.Show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other, 120000));
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form, 120000));
  EXPECT_EQ(events, (std::vector<std::string>{"enter 1", "exit 1", "enter 2", "exit 2", "enter 1"}));

  other.hide();
  form.hide();
}

}  // namespace
