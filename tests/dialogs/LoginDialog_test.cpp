// The author dialog: first-use and change modes, the two refusals of OK, the
// password boxes, caption files; through the handlers and through real
// clicks and key presses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QInputMethodEvent>
#include <QTest>
#include <cstring>
#include <functional>

#include "ModalScript.h"
#include "StoreFixture.h"
#include "dialogs/LoginDialog.h"
#include "dialogs/PasswordMask.h"
#include "engine/SettingsStore.h"

namespace {

// Reads a name buffer up to its first NUL byte, looking at no more than 256 bytes, so a buffer
// with no NUL among its first 256 bytes yields exactly 256 bytes.
std::string BufferText(const TNameBuffer& buffer) { return std::string(buffer, strnlen(buffer, 256)); }

// Takes all 255 bytes that BuildPasswordMask produced, whatever their content, because the tests
// expect a password that was never set to read back as exactly these bytes.
std::string MaskText() {
  TPasswordMask mask;
  BuildPasswordMask(mask);
  return std::string(reinterpret_cast<const char*>(mask), 255);
}

// Seeds the store the way the tests expect the dialog to write a password: the text is cut to a
// fixed name buffer by BoundedCopy, then written with a freshly built mask.
void StorePassword(const std::string& password) {
  TPasswordMask mask;
  BuildPasswordMask(mask);
  TNameBuffer buffer;
  BoundedCopy(buffer, password);
  RegWritePassword(buffer, mask);
}

// The inverse of StorePassword: it rebuilds the same mask, reads the stored password into a buffer
// and returns its text up to the first NUL.
std::string StoredPassword() {
  TPasswordMask mask;
  BuildPasswordMask(mask);
  TNameBuffer buffer;
  RegReadPassword(buffer, mask);
  return BufferText(buffer);
}

// What a user does in one password box, as the dialog's handlers see it.
void EnterBox(TLoginDlg& d, int box) { box == 2 ? d.Edit2Enter(d.Edit2) : d.Edit3Enter(d.Edit3); }
// Each character goes to the box's KeyDown handler before it is appended, as with a real key
// press, so the handler sees the box without that character. Each char is passed as its own value,
// so bytes above 0x7F arrive as negative keys where char is signed.
void TypeInBox(TLoginDlg& d, int box, const std::string& text) {
  ui::TEdit* edit = box == 2 ? d.Edit2 : d.Edit3;
  for (char c : text) {
    int key = c;
    box == 2 ? d.Edit2KeyDown(edit, key, {}) : d.Edit3KeyDown(edit, key, {});
    edit->SetText(edit->Text() + c);
  }
}
// Calls only the handler and leaves the text as it is, so the box counts as typed in while it
// stays empty.
void PressKeyInBox(TLoginDlg& d, int box) {  // e.g. Delete in an empty box
  int key = Qt::Key_Delete;
  box == 2 ? d.Edit2KeyDown(d.Edit2, key, {}) : d.Edit3KeyDown(d.Edit3, key, {});
}
void LeaveBox(TLoginDlg& d, int box) { box == 2 ? d.Edit2Exit(d.Edit2) : d.Edit3Exit(d.Edit3); }
// Leaving the box is the step that copies its text into FPassword or FCheck, so a password typed
// without LeaveBox never reaches the buffers.
void TypePassword(TLoginDlg& d, int box, const std::string& text) {
  EnterBox(d, box);
  TypeInBox(d, box, text);
  LeaveBox(d, box);
}

// Real key presses, also for characters beyond ASCII.
void TypeKeys(QWidget* widget, const QString& text) {
  // Characters below 0x80 go through keyClick as plain chars. Any other character is sent as a key
  // event whose key code is its code point and whose text is the character itself, so the widget
  // receives it as typed text.
  for (QChar c : text) {
    if (c.unicode() < 0x80) {
      QTest::keyClick(widget, char(c.unicode()));
    } else {
      QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(c.unicode()), QString(c), Qt::NoModifier);
    }
  }
}

class LoginDialogTest : public StoreFixture {
 protected:
  // Sets the mode before FormActivate reads it. In these tests mode 0 is first use, whose OK
  // writes the store, and mode 1 is change, whose OK writes nothing.
  std::unique_ptr<TLoginDlg> Make(int mode) {
    auto dialog = std::make_unique<TLoginDlg>();
    dialog->FMode = mode;
    return dialog;
  }
};

// In both modes activation loads the stored password into both FPassword and FCheck. Edit2 shows a
// placeholder in clear, with PasswordChar 0, rather than the password. Edit3 stays empty and
// disabled until a key is pressed in Edit2. Only the banner line depends on the mode.
TEST_F(LoginDialogTest, ActivationShowsTheStoredAuthorAndTheHints) {
  RegWriteString("Author", "Wang Xizhi");
  StorePassword("ink");
  for (int mode : {0, 1}) {
    auto d = Make(mode);
    d->FormActivate();
    EXPECT_EQ(d->Memo2->Lines(), std::vector<std::string>{mode == 0 ? "Using first time" : "Change author information"});
    EXPECT_EQ(d->Edit1->Text(), "Wang Xizhi");
    EXPECT_EQ(d->Edit2->Text(), "/*Change password*/");
    EXPECT_EQ(d->Edit2->PasswordChar(), 0);
    EXPECT_EQ(d->Edit3->Text(), "");
    EXPECT_FALSE(d->Edit3->isEnabled());
    EXPECT_EQ(BufferText(d->FPassword), "ink");
    EXPECT_EQ(BufferText(d->FCheck), "ink");
    EXPECT_EQ(d->FConfirmed, 0);
  }
}

// With an empty store the password read at activation is the mask bytes. OK then passes them on
// unchanged, and the stored value reads back as "" when read raw but as the mask bytes through
// StoredPassword.
TEST_F(LoginDialogTest, FirstUseWithUntouchedPasswordBoxesStoresAnEmptyPassword) {
  auto d = Make(0);
  d->FormActivate();
  EXPECT_EQ(BufferText(d->FPassword), MaskText()) << "no stored password reads as the 255 mask bytes";
  d->Edit1->SetText("Yan Zhenqing");
  d->OKBtnClick(d->OKBtn);
  // An empty call log means OK showed no message.
  EXPECT_TRUE(script->Calls.empty());
  EXPECT_EQ(d->FConfirmed, 1);
  EXPECT_EQ(BufferText(d->FAuthor), "Yan Zhenqing");
  EXPECT_EQ(BufferText(d->FPassword), MaskText()) << "the caller receives the mask bytes";
  EXPECT_EQ(RegReadString("Author", ""), "Yan Zhenqing");
  EXPECT_EQ(RegReadString("Password", "unset"), "");
  EXPECT_EQ(StoredPassword(), MaskText());
}

// Every case starts from a cleared store and an empty call log, fills the boxes through the
// handlers and presses OK. An accepted case must show no message, set FConfirmed, and store the
// author and password. A refused case must show exactly one message, leave the entries as typed
// and write no Author key.
TEST_F(LoginDialogTest, PasswordBoxesAndTheRefusalsOfOK) {
  struct Case {
    const char* name;
    std::string author;
    std::function<void(TLoginDlg&)> boxes;
    std::string message;   // "" when OK accepts
    std::string password;  // the accepted password as it reads back
  };
  // The mask bytes are what StoredPassword returns when the password boxes were never touched.
  const std::string untouched = MaskText();
  // The author is checked before the passwords, so an empty author is refused even with matching
  // passwords. A key pressed in a box that is then left empty stores an empty password, not the
  // mask. Typing in Edit2 again after a matched repetition brings back the refusal. An author of
  // only spaces is accepted.
  const Case cases[] = {
      {"empty author", "", [](TLoginDlg&) {}, "Please input author", ""},
      {"empty author with a password", "", [](TLoginDlg& d) { TypePassword(d, 2, "abc"); TypePassword(d, 3, "abc"); },
       "Please input author", ""},
      {"same password twice", "Su Shi", [](TLoginDlg& d) { TypePassword(d, 2, "abc"); TypePassword(d, 3, "abc"); },
       "", "abc"},
      {"password typed without the repetition", "Su Shi", [](TLoginDlg& d) { TypePassword(d, 2, "abc"); },
       "Please input password", ""},
      {"repetition differs", "Su Shi", [](TLoginDlg& d) { TypePassword(d, 2, "abc"); TypePassword(d, 3, "abd"); },
       "Please input password", ""},
      {"key pressed, box left empty", "Su Shi",
       [](TLoginDlg& d) { EnterBox(d, 2); PressKeyInBox(d, 2); LeaveBox(d, 2); }, "", ""},
      {"key pressed, box left empty, repetition entered and left empty", "Su Shi",
       [](TLoginDlg& d) { EnterBox(d, 2); PressKeyInBox(d, 2); LeaveBox(d, 2); EnterBox(d, 3); LeaveBox(d, 3); }, "", ""},
      {"key pressed, box left empty, then a repetition typed", "Su Shi",
       [](TLoginDlg& d) { EnterBox(d, 2); PressKeyInBox(d, 2); LeaveBox(d, 2); TypePassword(d, 3, "x"); },
       "Please input password", ""},
      {"box entered and left without typing keeps the password", "Su Shi",
       [](TLoginDlg& d) { TypePassword(d, 2, "abc"); TypePassword(d, 3, "abc"); EnterBox(d, 2); LeaveBox(d, 2); },
       "", "abc"},
      {"typing again asks for the repetition again", "Su Shi",
       [](TLoginDlg& d) { TypePassword(d, 2, "abc"); TypePassword(d, 3, "abc"); TypePassword(d, 2, "abc"); },
       "Please input password", ""},
      {"spaces are an author", " ", [](TLoginDlg&) {}, "", untouched},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing per case keeps one case's stored values and messages out of the next case's checks.
    ClearStore();
    script->Calls.clear();
    auto d = Make(0);
    d->FormActivate();
    d->Edit1->SetText(c.author);
    c.boxes(*d);
    d->OKBtnClick(d->OKBtn);
    if (c.message.empty()) {
      EXPECT_TRUE(script->Messages().empty());
      EXPECT_EQ(d->FConfirmed, 1);
      EXPECT_EQ(RegReadString("Author", "unset"), c.author);
      EXPECT_EQ(StoredPassword(), c.password);
    } else {
      EXPECT_EQ(script->Messages(), std::vector<std::string>{c.message});
      EXPECT_EQ(d->FConfirmed, 0);
      EXPECT_EQ(d->Edit1->Text(), c.author) << "entries stay as they are";
      // The "unset" default comes back only if OK wrote no Author key at all.
      EXPECT_EQ(RegReadString("Author", "unset"), "unset");
    }
  }
}

// Entering Edit2 clears its placeholder. The first key turns on the '#' mask, enables Edit3 with
// its own placeholder, and empties both FPassword and FCheck at once, not when the box is left.
// Leaving copies the text into FPassword and puts the placeholder back in clear.
TEST_F(LoginDialogTest, KeyInThePasswordBoxMasksItAndAsksForTheRepetition) {
  auto d = Make(0);
  d->FormActivate();
  EnterBox(*d, 2);
  EXPECT_EQ(d->Edit2->Text(), "");
  TypeInBox(*d, 2, "k");
  EXPECT_EQ(d->Edit2->PasswordChar(), '#');
  EXPECT_TRUE(d->Edit3->isEnabled());
  EXPECT_EQ(d->Edit3->Text(), "/*Check password*/");
  EXPECT_EQ(d->Edit3->PasswordChar(), 0);
  EXPECT_EQ(d->FPassword[0], 0);
  EXPECT_EQ(d->FCheck[0], 0);
  LeaveBox(*d, 2);
  EXPECT_EQ(BufferText(d->FPassword), "k");
  EXPECT_EQ(d->Edit2->Text(), "/*Change password*/");
  EXPECT_EQ(d->Edit2->PasswordChar(), 0);
  EnterBox(*d, 3);
  TypeInBox(*d, 3, "k");
  EXPECT_EQ(d->Edit3->PasswordChar(), '#');
  LeaveBox(*d, 3);
  EXPECT_EQ(BufferText(d->FCheck), "k");
  EXPECT_EQ(d->Edit3->Text(), "/*Check password*/");
}

// Typing through an input method is typing: the box masks its text and asks
// for the repetition, as for any key.
TEST_F(LoginDialogTest, InputMethodTextInThePasswordBoxIsAKey) {
  // A composing event that commits nothing already counts as a key, with masking and Edit3's
  // placeholder. The committed text reaches FPassword as its UTF-8 bytes once the box is left.
  auto d = Make(0);
  d->FormActivate();
  EnterBox(*d, 2);
  QInputMethodEvent composing(QStringLiteral("mi"), {});
  QCoreApplication::sendEvent(d->Edit2, &composing);
  EXPECT_EQ(d->Edit2->PasswordChar(), '#');
  EXPECT_TRUE(d->Edit3->isEnabled());
  EXPECT_EQ(d->Edit3->Text(), "/*Check password*/");
  QInputMethodEvent committed;
  committed.setCommitString(QString::fromUtf8("\xE5\xAF\x86"));
  QCoreApplication::sendEvent(d->Edit2, &committed);
  LeaveBox(*d, 2);
  EXPECT_EQ(BufferText(d->FPassword), "\xE5\xAF\x86");
}

// In change mode OK hands the new author and password back through FAuthor and FPassword, while
// the store keeps the old author and the old raw password value byte for byte.
TEST_F(LoginDialogTest, ChangeModeWritesNothing) {
  RegWriteString("Author", "Old");
  StorePassword("old");
  const std::string stored = RegReadString("Password", "");
  auto d = Make(1);
  d->FormActivate();
  d->Edit1->SetText("New");
  TypePassword(*d, 2, "new");
  TypePassword(*d, 3, "new");
  d->OKBtnClick(d->OKBtn);
  EXPECT_EQ(d->FConfirmed, 1);
  EXPECT_EQ(BufferText(d->FAuthor), "New");
  EXPECT_EQ(BufferText(d->FPassword), "new");
  EXPECT_EQ(RegReadString("Author", ""), "Old");
  EXPECT_EQ(RegReadString("Password", ""), stored);
}

// 300 ASCII bytes of author and password are stored as exactly their first 255 bytes.
TEST_F(LoginDialogTest, LongAuthorAndPasswordKeepTheir255FirstBytes) {
  auto d = Make(0);
  d->FormActivate();
  d->Edit1->SetText(std::string(300, 'a'));
  TypePassword(*d, 2, std::string(300, 'p'));
  TypePassword(*d, 3, std::string(300, 'p'));
  d->OKBtnClick(d->OKBtn);
  EXPECT_EQ(d->FConfirmed, 1);
  EXPECT_EQ(RegReadString("Author", ""), std::string(255, 'a'));
  EXPECT_EQ(StoredPassword(), std::string(255, 'p'));
}

// Typed names longer than the 255 bytes a buffer holds lose the character
// the cut would split, so what is stored is whole UTF-8 text.
TEST_F(LoginDialogTest, LongTypedNamesAreCutAtAWholeCharacter) {
  struct Case {
    const char* name;
    std::string typed;
    std::string kept;
  };
  auto times = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  // Worked cuts at 255 bytes. 150 two-byte characters (300 bytes) keep 127, which is 254 bytes,
  // because the 128th would end at byte 256. 1 + 100×3 keeps 1 + 84×3 = 253 bytes. 70 four-byte
  // characters keep 63, which is 252 bytes. 90 three-byte characters keep exactly 85, which is 255
  // bytes, since the 85th ends on the limit.
  const Case cases[] = {
      {"two-byte characters", times("\xC3\xA9", 150), times("\xC3\xA9", 127)},
      {"three-byte characters after one byte", "a" + times("\xE5\xAF\x86", 100), "a" + times("\xE5\xAF\x86", 84)},
      {"four-byte characters", times("\xF0\x9F\x96\x8C", 70), times("\xF0\x9F\x96\x8C", 63)},
      {"a character ending at byte 255", times("\xE5\xAF\x86", 90), times("\xE5\xAF\x86", 85)},
  };
  // The same text goes into the author and both password boxes, so one kept value checks the
  // stored author, FAuthor and the stored password together.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ClearStore();
    auto d = Make(0);
    d->FormActivate();
    d->Edit1->SetText(c.typed);
    TypePassword(*d, 2, c.typed);
    TypePassword(*d, 3, c.typed);
    d->OKBtnClick(d->OKBtn);
    ASSERT_EQ(d->FConfirmed, 1);
    EXPECT_EQ(RegReadString("Author", ""), c.kept);
    EXPECT_EQ(BufferText(d->FAuthor), c.kept);
    EXPECT_EQ(StoredPassword(), c.kept);
  }
}

// An author stored cut inside a character (by an older program) shows with
// a replacement character, but OK hands back and stores the very bytes that
// were stored, so the author keeps owning their files.
TEST_F(LoginDialogTest, StoredAuthorEndingInsideACharacterComesBackUnchanged) {
  // 127 two-byte pairs make 254 bytes, and one more lead byte makes 255, the most a buffer keeps.
  std::string stored;
  for (int i = 0; i < 127; ++i) stored += "\xC3\xA9";
  stored += "\xC3";  // byte 255: the lead byte of a character cut off
  ASSERT_EQ(stored.size(), 255u);
  for (int mode : {0, 1}) {
    SCOPED_TRACE(mode);
    RegWriteString("Author", stored);
    ASSERT_EQ(RegReadString("Author", ""), stored);
    auto d = Make(mode);
    d->FormActivate();
    // The box's QString ends in the replacement character because the trailing lead byte cannot be
    // decoded.
    EXPECT_TRUE(d->Edit1->text().endsWith(QChar::ReplacementCharacter));
    // The box is left unedited, so OK must return and store the original 255 bytes in both modes,
    // not the bytes of the replacement character.
    d->OKBtnClick(d->OKBtn);
    ASSERT_EQ(d->FConfirmed, 1);
    EXPECT_EQ(BufferText(d->FAuthor), stored);
    EXPECT_EQ(RegReadString("Author", ""), stored);
  }
  // Edited, the box's text is taken as typed.
  auto d = Make(0);
  // Once the text is set anew the typed text is taken as it is, so the stored bytes come back only
  // while the box is unedited.
  d->FormActivate();
  d->Edit1->setText("Ouyang");
  d->OKBtnClick(d->OKBtn);
  EXPECT_EQ(BufferText(d->FAuthor), "Ouyang");
}

// A refused OK gives the focus back to the box that needs the input, so what
// the user types next lands there, however OK was pressed.
TEST_F(LoginDialogTest, RefusedOkHandsTheFocusToTheBoxThatNeedsInput) {
  // The fill types through real key clicks. A box of 1 means Edit1 and any other value means
  // Edit3.
  struct Case {
    const char* name;
    std::function<void(TLoginDlg&)> fill;
    const char* message;
    int box;
  };
  const Case cases[] = {
      {"no author", [](TLoginDlg&) {}, "Please input author", 1},
      {"no repetition",
       [](TLoginDlg& d) {
         QTest::keyClicks(d.Edit1, "Ou");
         QTest::keyClick(d.Edit1, Qt::Key_Tab);
         QTest::keyClicks(d.Edit2, "abc");
       },
       "Please input password", 3},
      {"repetition differs",
       [](TLoginDlg& d) {
         QTest::keyClicks(d.Edit1, "Ou");
         QTest::keyClick(d.Edit1, Qt::Key_Tab);
         QTest::keyClicks(d.Edit2, "abc");
         QTest::keyClick(d.Edit2, Qt::Key_Tab);
         QTest::keyClicks(d.Edit3, "abd");
       },
       "Please input password", 3},
  };
  // Each way presses OK from wherever the fill left the focus, including Enter on the keyboard and
  // on the keypad.
  const std::pair<const char*, std::function<void(TLoginDlg&)>> presses[] = {
      {"Enter", [](TLoginDlg& d) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }},
      {"keypad Enter",
       [](TLoginDlg& d) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier); }},
      {"click", [](TLoginDlg& d) { QTest::mouseClick(d.OKBtn, Qt::LeftButton); }},
  };
  for (const auto& c : cases) {
    for (const auto& [how, press] : presses) {
      SCOPED_TRACE(std::string(c.name) + ", " + how);
      ClearStore();
      script->Calls.clear();
      TLoginDlg d;
      RunModal(d, [&] {
        // The wait of up to 120000 ms makes sure the window is active before simulated keys are
        // sent to it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&d, 120000));
        c.fill(d);
        press(d);
        EXPECT_EQ(script->Messages(), std::vector<std::string>{c.message});
        ui::TEdit* box = c.box == 1 ? d.Edit1 : d.Edit3;
        EXPECT_EQ(QApplication::focusWidget(), box);
        // Typing "z" at the focus and then finding exactly "z" in the expected box shows that the
        // focus moved there and that the box holds only what is typed next.
        QTest::keyClicks(QApplication::focusWidget(), "z");
        EXPECT_EQ(box->Text(), "z");
        d.Close();
      });
      // The run is ended by Close after the refused OK, so nothing is confirmed.
      EXPECT_EQ(d.FConfirmed, 0);
    }
  }
}

// The keypad's Enter is Enter: it takes the password box's text and presses
// OK, and never reaches the box as a key that empties the password.
TEST_F(LoginDialogTest, KeypadEnterPressesOkWithThePasswordTyped) {
  // Keypad Enter in Edit2 first copies "abc" into FPassword, then OK refuses for the missing
  // repetition. Typing "abc" at the new focus and pressing keypad Enter again is accepted and
  // stores the typed password.
  TLoginDlg d;
  RunModal(d, [&] {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d, 120000));
    QTest::keyClicks(d.Edit1, "Zhao");
    QTest::keyClick(d.Edit1, Qt::Key_Tab);
    QTest::keyClicks(d.Edit2, "abc");
    QTest::keyClick(d.Edit2, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(script->Messages(), std::vector<std::string>{"Please input password"});
    EXPECT_EQ(BufferText(d.FPassword), "abc");
    QTest::keyClicks(QApplication::focusWidget(), "abc");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
  });
  EXPECT_EQ(d.FConfirmed, 1);
  EXPECT_EQ(RegReadString("Author", ""), "Zhao");
  EXPECT_EQ(StoredPassword(), "abc");
}

// Real keys and clicks in a modal run: Tab and clicks move the focus and so
// run the boxes' Enter and Exit; OK ends the run through the form's close.
TEST_F(LoginDialogTest, TypedAndClickedInAModalRun) {
  TLoginDlg d;
  d.FMode = 0;
  const int result = RunModal(d, [&] {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d, 120000));
    EXPECT_TRUE(d.Edit1->hasFocus());
    QTest::keyClicks(d.Edit1, "Li Bai");
    QTest::mouseClick(d.Edit2, Qt::LeftButton);
    EXPECT_EQ(d.Edit2->Text(), "");
    // Mixing a non-ASCII character with ASCII makes TypeKeys take both of its paths in one box.
    TypeKeys(d.Edit2, QString::fromUtf8("\xE5\xAF\x86" "abc"));
    EXPECT_EQ(d.Edit2->PasswordChar(), '#');
    EXPECT_TRUE(d.Edit3->isEnabled());
    QTest::keyClick(d.Edit2, Qt::Key_Tab);
    EXPECT_TRUE(d.Edit3->hasFocus());
    QTest::keyClicks(d.Edit3, "abc");
    // This OK is refused because Edit3 holds only "abc" while Edit2 also holds the non-ASCII
    // character.
    QTest::mouseClick(d.OKBtn, Qt::LeftButton);
    EXPECT_EQ(script->Messages(), std::vector<std::string>{"Please input password"});
    EXPECT_TRUE(d.isVisible());
    // Clicking Edit3 enters it again, and the repetition is typed in full so it matches Edit2.
    QTest::mouseClick(d.Edit3, Qt::LeftButton);
    TypeKeys(d.Edit3, QString::fromUtf8("\xE5\xAF\x86" "abc"));
    QTest::mouseClick(d.OKBtn, Qt::LeftButton);
  });
  // An accepted OK still yields mrCancel as the run's result, so acceptance is read from
  // FConfirmed, not from the result.
  EXPECT_EQ(result, ui::mrCancel) << "OK ends the run through the form's close";
  EXPECT_EQ(d.FConfirmed, 1);
  // The banner still holds a single line after the whole run.
  EXPECT_EQ(d.Memo2->Lines().size(), 1u);
  EXPECT_EQ(RegReadString("Author", ""), "Li Bai");
  EXPECT_EQ(StoredPassword(), "\xE5\xAF\x86" "abc");
}

// The banner is no tab stop, but clicking it takes the focus from a
// password box like any other control, so the box's text is taken.
TEST_F(LoginDialogTest, ClickOnTheBannerLeavesThePasswordBox) {
  TLoginDlg d;
  RunModal(d, [&] {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d, 120000));
    QTest::keyClick(d.Edit1, Qt::Key_Tab);
    EXPECT_TRUE(d.Edit2->hasFocus()) << "the banner is no tab stop";
    QTest::keyClicks(d.Edit2, "abc");
    // Clicking the banner's viewport moves the focus off Edit2, which runs its Exit handler: the
    // text is copied and the placeholder comes back.
    QTest::mouseClick(d.Memo2->viewport(), Qt::LeftButton);
    EXPECT_EQ(BufferText(d.FPassword), "abc");
    EXPECT_EQ(d.Edit2->Text(), "/*Change password*/");
    d.Close();
  });
  EXPECT_EQ(d.FConfirmed, 0);
}

TEST_F(LoginDialogTest, EnterInABoxTakesItsTextBeforeOk) {
  // Enter must not accept an empty password while the typed one is still in
  // the box: without its repetition OK refuses, with it OK accepts.
  {
    TLoginDlg d;
    RunModal(d, [&] {
      ASSERT_TRUE(QTest::qWaitForWindowActive(&d, 120000));
      QTest::keyClicks(d.Edit1, "Mi Fu");
      QTest::keyClick(d.Edit1, Qt::Key_Tab);
      QTest::keyClicks(d.Edit2, "abc");
      // Return in Edit2 copies "abc" into FPassword before OK is tried. OK then refuses for the
      // missing repetition, and the run is closed unconfirmed.
      QTest::keyClick(d.Edit2, Qt::Key_Return);
      EXPECT_EQ(BufferText(d.FPassword), "abc");
      d.Close();
    });
    EXPECT_EQ(d.FConfirmed, 0);
  }
  {
    TLoginDlg d;
    RunModal(d, [&] {
      ASSERT_TRUE(QTest::qWaitForWindowActive(&d, 120000));
      QTest::keyClicks(d.Edit1, "Mi Fu");
      QTest::keyClick(d.Edit1, Qt::Key_Tab);
      QTest::keyClicks(d.Edit2, "abc");
      QTest::keyClick(d.Edit2, Qt::Key_Tab);
      QTest::keyClicks(d.Edit3, "abc");
      // Return in Edit3 takes the repetition before OK checks it, so the two match and OK accepts.
      QTest::keyClick(d.Edit3, Qt::Key_Return);
    });
    EXPECT_EQ(d.FConfirmed, 1);
    EXPECT_EQ(StoredPassword(), "abc");
  }
}

// Both ways end the run with mrCancel, leave FConfirmed at 0 and write no Author key, even after
// an author was typed.
TEST_F(LoginDialogTest, CancelAndTheCloseBoxWriteNothing) {
  const std::pair<const char*, std::function<void(TLoginDlg&)>> ways[] = {
      {"Cancel", [](TLoginDlg& d) { QTest::mouseClick(d.CancelBtn, Qt::LeftButton); }},
      {"close box", [](TLoginDlg& d) { d.close(); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.first);
    const auto& end = way.second;
    TLoginDlg d;
    const int result = RunModal(d, [&] {
      ASSERT_TRUE(QTest::qWaitForWindowActive(&d, 120000));
      QTest::keyClicks(d.Edit1, "Nobody");
      end(d);
    });
    EXPECT_EQ(result, ui::mrCancel);
    EXPECT_EQ(d.FConfirmed, 0);
    EXPECT_EQ(RegReadString("Author", "unset"), "unset");
  }
}

class LoginCaptionTest : public StoreFixture {
 protected:
  // The lines are "T0" to "T<count-1>", so each asserted caption names the index of the line it
  // came from.
  std::vector<std::string> Lines(int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i) lines.push_back("T" + std::to_string(i));
    return lines;
  }
};

TEST_F(LoginCaptionTest, FileWithAtLeast13LinesReplacesTheBuiltInLines) {
  RegWriteString("Skin_Path", folder);
  const std::pair<int, bool> cases[] = {{12, false}, {13, true}, {20, true}};
  for (auto [count, used] : cases) {
    SCOPED_TRACE(count);
    WriteLines(folder + "LoginDlg.txt", Lines(count));
    TLoginDlg d;
    // FSkinPath comes from Skin_Path at construction, before FormActivate.
    EXPECT_EQ(d.FSkinPath, folder);
    d.FMode = 1;
    d.FormActivate();
    if (used) {
      EXPECT_EQ(d.Caption(), "T0");
      EXPECT_EQ(d.Label1->Caption(), "T1");
      EXPECT_EQ(d.Label6->Caption(), "T2");
      EXPECT_EQ(d.Label7->Caption(), "T3");
      EXPECT_EQ(d.OKBtn->Caption(), "T5");
      EXPECT_EQ(d.CancelBtn->Caption(), "T6");
      EXPECT_EQ(d.Edit2->Text(), "T7");
      EXPECT_EQ(d.Memo2->Lines(), std::vector<std::string>{"T12"});
      d.Edit1->SetText("");
      d.OKBtnClick(d.OKBtn);
      EXPECT_EQ(script->Messages().back(), "T9");
    } else {
      EXPECT_EQ(d.Caption(), "Author information");
      EXPECT_EQ(d.Label7->Caption(), "Check");
      EXPECT_EQ(d.CancelBtn->Caption(), "Cancel");
      EXPECT_EQ(d.Memo2->Lines(), std::vector<std::string>{"Change author information"});
    }
  }
}

// A skin folder that does not exist empties FSkinPath, so the caption file is looked up by its
// bare name relative to the current folder. The current folder is switched only around
// construction, which shows the file is read in the constructor.
TEST_F(LoginCaptionTest, MissingSkinFolderLooksForTheBareNameInTheCurrentFolder) {
  RegWriteString("Skin_Path", folder + "NoSuchSkin/");
  WriteLines(folder + "LoginDlg.txt", Lines(13));
  // With a null buffer, getcwd allocates the returned string, and it is freed with std::free after
  // the folder is restored.
  char* previous = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(folder.c_str()), 0);
  TLoginDlg d;
  ASSERT_EQ(chdir(previous), 0);
  std::free(previous);
  EXPECT_EQ(d.FSkinPath, "");
  EXPECT_EQ(d.Caption(), "T0");
}

// The form has fixed geometry. Memo1 is hidden but is built holding 13 lines.
TEST_F(LoginCaptionTest, LayoutOfTheParts) {
  TLoginDlg d;
  EXPECT_EQ(d.size(), QSize(289, 244));
  EXPECT_EQ(d.GroupBox2->geometry(), QRect(16, 8, 257, 177));
  EXPECT_EQ(d.Edit1->geometry(), QRect(80, 68, 153, 21));
  EXPECT_EQ(d.Edit3->geometry(), QRect(80, 132, 153, 21));
  EXPECT_EQ(d.OKBtn->geometry(), QRect(55, 196, 75, 37));
  EXPECT_EQ(d.CancelBtn->geometry(), QRect(151, 196, 75, 37));
  EXPECT_FALSE(d.Memo1->isVisibleTo(&d));
  EXPECT_EQ(d.Memo1->Lines().size(), 13u);
}

}  // namespace
