// The form base: create event, modal runs and results, the activation rule
// around the dialogs a form opens, and the exception handler.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "ModalScript.h"
#include "platform/graphics/Graphics.h"
#include "platform/ui/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Form.h"
#include "tests/support/ScriptedDialogs.h"

namespace {

// Counts its events; its buttons are what a dialog of the programs has.
class TCountingForm : public ui::TForm {
 public:
  explicit TCountingForm(QWidget* owner = nullptr) : ui::TForm(owner) {
    SetFixedClientSize(200, 120);
    OK = new ui::TButton(this, "OK");
    ui::Place(OK, 10, 80, 75, 25);
    OK->ModalResult = ui::mrOk;
    OK->SetDefault(true);
    Plain = new ui::TButton(this, "Plain");
    ui::Place(Plain, 100, 80, 75, 25);
    Edit = new ui::TEdit(this);
    ui::Place(Edit, 10, 10, 150, 21);
    Edit->OnEnter = [this](QObject*) { ++Enters; };
    Edit->OnExit = [this](QObject*) { ++Exits; };
  }
  ui::TButton* OK;
  ui::TButton* Plain;
  ui::TEdit* Edit;
  int Creates = 0, Activations = 0, Deactivations = 0, CloseQueries = 0, Closes = 0;
  int Enters = 0, Exits = 0;
  bool AllowClose = true;
  std::function<void()> OnCreate;

 protected:
  void FormCreate() override {
    ++Creates;
    if (OnCreate) OnCreate();
  }
  void FormActivate() override { ++Activations; }
  void FormDeactivate() override { ++Deactivations; }
  bool FormCloseQuery() override {
    ++CloseQueries;
    return AllowClose;
  }
  void FormClose() override { ++Closes; }
};

class FormTest : public testing::Test {
 protected:
  ui::TScriptedDialogScope script;
};

TEST_F(FormTest, CreateEventRunsOnceRightAfterConstruction) {
  auto form = ui::CreateForm<TCountingForm>();
  EXPECT_EQ(form->Creates, 1);
  form->DoCreate();
  EXPECT_EQ(form->Creates, 1);
  EXPECT_EQ(form->Activations, 0);
}

TEST_F(FormTest, ErrorInCreateEventIsShownAndConstructionGoesOn) {
  auto form = std::make_unique<TCountingForm>();
  form->OnCreate = [] { throw EPlatformError("List index out of bounds (12)"); };
  form->DoCreate();
  EXPECT_EQ(script->Messages(), std::vector<std::string>{"List index out of bounds (12)"});
  ASSERT_FALSE(script->Calls.empty());
  EXPECT_EQ(script->Calls[0].Caption, "Zumo3 test");
}

TEST_F(FormTest, ErrorInClickHandlerIsShownAndTheProgramGoesOn) {
  TCountingForm form;
  int clicks = 0;
  form.Plain->OnClick = [&](QObject*) {
    if (++clicks == 1) throw EPictureError("picture.bmp: not a bitmap");
  };
  form.Show();
  QTest::mouseClick(form.Plain, Qt::LeftButton);
  QTest::mouseClick(form.Plain, Qt::LeftButton);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(script->Messages(), std::vector<std::string>{"picture.bmp: not a bitmap"});
  form.hide();
}

// A handler outside the wrapped events: the application's last line of
// defence shows the error, and the loop delivers the next event.
class TThrowingReceiver : public QObject {
 public:
  int Seen = 0;
  bool event(QEvent* e) override {
    if (e->type() != QEvent::User) return QObject::event(e);
    if (++Seen == 1) throw EPlatformError("Cannot open file \"Messages.txt\"");
    return true;
  }
};

TEST_F(FormTest, ErrorInAnyEventHandlerIsShownByTheApplication) {
  TThrowingReceiver receiver;
  QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
  QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
  QCoreApplication::sendPostedEvents(&receiver);
  EXPECT_EQ(receiver.Seen, 2);
  EXPECT_EQ(script->Messages(), std::vector<std::string>{"Cannot open file \"Messages.txt\""});
}

TEST_F(FormTest, ModalResults) {
  struct Case {
    const char* name;
    std::function<void(TCountingForm&)> end;
    int result;
  };
  const Case cases[] = {
      {"button with a result", [](TCountingForm& f) { QTest::mouseClick(f.OK, Qt::LeftButton); }, ui::mrOk},
      {"Enter clicks the default button", [](TCountingForm& f) { QTest::keyClick(f.Edit, Qt::Key_Return); }, ui::mrOk},
      {"so does the keypad's Enter",
       [](TCountingForm& f) { QTest::keyClick(f.Edit, Qt::Key_Enter, Qt::KeypadModifier); }, ui::mrOk},
      {"and the keypad's Enter on the form itself",
       [](TCountingForm& f) { QTest::keyClick(&f, Qt::Key_Enter, Qt::KeypadModifier); }, ui::mrOk},
      {"Close reports Cancel", [](TCountingForm& f) { f.Close(); }, ui::mrCancel},
      {"close box reports Cancel", [](TCountingForm& f) { f.close(); }, ui::mrCancel},
      {"a set result", [](TCountingForm& f) { f.SetModalResult(ui::mrYes); }, ui::mrYes},
      {"hidden by someone else", [](TCountingForm& f) { f.hide(); }, ui::mrCancel},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TCountingForm form;
    const int result = RunModal(form, [&] {
      ASSERT_TRUE(QTest::qWaitForWindowActive(&form, 120000));
      c.end(form);
    });
    EXPECT_EQ(result, c.result);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.InModalRun());
    EXPECT_EQ(form.Closes, 1);
  }
}

// A modal run's guard allows as long as the waits inside its script do, so
// a script that waits on a busy machine is not cut short.
TEST_F(FormTest, AModalRunsGuardAllowsTheHangGuardsTime) {
  TCountingForm form;
  int allowed = -1;
  RunModal(form, [&] {
    if (const auto* guard = form.findChild<QTimer*>(kModalGuardName)) allowed = guard->interval();
    form.Close();
  });
  EXPECT_GE(allowed, testwait::kHangGuardMs);
}

// The keypad's Enter on a focused button clicks that button, as Enter does;
// Enter with a modifier is no Enter.
TEST_F(FormTest, KeypadEnterOnAFocusedButtonClicksIt) {
  TCountingForm form;
  int clicks = 0;
  form.Plain->OnClick = [&](QObject*) { ++clicks; };
  const int result = RunModal(form, [&] {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form, 120000));
    QTest::keyClick(form.Edit, Qt::Key_Return, Qt::ControlModifier);
    QTest::qWait(20);
    EXPECT_TRUE(form.isVisible()) << "Ctrl+Enter clicked the default button";
    form.Plain->setFocus();
    QTest::keyClick(form.Plain, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::qWait(20);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(form.isVisible());
    form.OK->setFocus();
    QTest::keyClick(form.OK, Qt::Key_Enter, Qt::KeypadModifier);
  });
  EXPECT_EQ(result, ui::mrOk);
}

// The default button looks like one, and only one button of a form does.
TEST_F(FormTest, DefaultButtonIsDrawnAsTheDefault) {
  TCountingForm form;
  EXPECT_TRUE(form.OK->isDefault());
  EXPECT_FALSE(form.Plain->isDefault());
  // Same caption and size: the pictures differ only by the default look.
  form.OK->SetCaption("Same");
  form.Plain->SetCaption("Same");
  form.Show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, 120000));
  form.Edit->setFocus();
  EXPECT_NE(form.OK->grab().toImage(), form.Plain->grab().toImage());

  form.Plain->SetDefault(true);
  EXPECT_EQ(form.DefaultButton(), form.Plain);
  EXPECT_TRUE(form.Plain->isDefault());
  EXPECT_FALSE(form.OK->isDefault());
  form.OK->SetDefault(false);  // not the default: the default stays
  EXPECT_EQ(form.DefaultButton(), form.Plain);
  EXPECT_TRUE(form.Plain->isDefault());
  form.Plain->SetDefault(false);
  EXPECT_EQ(form.DefaultButton(), nullptr);
  EXPECT_FALSE(form.Plain->isDefault());
  EXPECT_EQ(form.OK->grab().toImage(), form.Plain->grab().toImage());
  form.hide();
}

TEST_F(FormTest, ButtonWithoutResultKeepsTheRunGoing) {
  TCountingForm form;
  int clicks = 0;
  form.Plain->OnClick = [&](QObject*) { ++clicks; };
  const int result = RunModal(form, [&] {
    QTest::mouseClick(form.Plain, Qt::LeftButton);
    QTest::qWait(20);
    EXPECT_TRUE(form.isVisible());
    QTest::mouseClick(form.OK, Qt::LeftButton);
  });
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(result, ui::mrOk);
}

TEST_F(FormTest, CloseQueryCanRefuseTheEndOfARun) {
  TCountingForm form;
  form.AllowClose = false;
  // Each step is a handler of its own: the run checks the result between them.
  QTimer::singleShot(30, &form, [&] {
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.ModalResult(), ui::mrNone);
    form.AllowClose = true;
    form.Close();
  });
  const int result = RunModal(form, [&] { form.SetModalResult(ui::mrOk); });
  EXPECT_EQ(result, ui::mrCancel);
  EXPECT_EQ(form.CloseQueries, 2);
  EXPECT_EQ(form.Closes, 1);
}

TEST_F(FormTest, FixedClientSizeIsADialogBorder) {
  TCountingForm form;
  EXPECT_EQ(form.size(), QSize(200, 120));
  EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "not resizable";
  const Qt::WindowFlags flags = form.windowFlags();
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_TRUE(flags & Qt::WindowTitleHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(form.isWindow());
}

TEST_F(FormTest, ShowModalOfAVisibleFormIsRefused) {
  TCountingForm form;
  form.Show();
  EXPECT_THROW(form.ShowModal(), EPlatformError);
  form.hide();
}

TEST_F(FormTest, EachModalShowingActivatesOnce) {
  TCountingForm form;
  for (int showing = 1; showing <= 2; ++showing) {
    RunModal(form, [&] {
      EXPECT_EQ(form.Activations, showing);
      QTest::qWait(30);
      form.Close();
    });
    EXPECT_EQ(form.Activations, showing);
    EXPECT_EQ(form.Deactivations, showing);
  }
}

// The rule the forms rely on: what a form opens from its handlers (a message
// box, a file dialog, a folder picker, a modal form) neither deactivates nor
// re-activates it, nor the form that showed it; focus changes it causes are
// no Enter or Exit of the focused edit.
TEST(FormActivationTest, DialogsOpenedByAFormDoNotActivateItAgain) {
  // Real Qt dialogs, closed by a timer once they show.
  ui::TDialogScope qtDialogs(ui::MakeQtDialogBackend());
  TCountingForm main;
  main.Show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main, 120000));
  EXPECT_EQ(main.Activations, 1);

  TCountingForm dialog(&main);
  int closed = 0;
  dialog.Plain->OnClick = [&](QObject*) {
    CloseModalWindowSoon(&dialog, &closed);
    ui::ShowMessage("a message", &dialog);
    CloseModalWindowSoon(&dialog, &closed);
    ui::TOpenDialog open(&dialog);
    open.Execute();
    CloseModalWindowSoon(&dialog, &closed);
    std::string folder;
    ui::BrowseForFolder(&dialog, "/tmp", folder, "Folder");
    CloseModalWindowSoon(&dialog, &closed);
    TCountingForm inner(&dialog);
    inner.ShowModal();
  };
  const int result = RunModal(dialog, [&] {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, 120000));
    dialog.Edit->setFocus();
    QTest::qWait(20);
    const int enters = dialog.Enters;
    dialog.Plain->click();
    QTest::qWait(100);
    EXPECT_EQ(closed, 4);
    EXPECT_EQ(dialog.Activations, 1);
    EXPECT_EQ(dialog.Deactivations, 0);
    EXPECT_EQ(dialog.Enters, enters);
    EXPECT_EQ(dialog.Exits, 0);
    dialog.Close();
  }, 20000);
  EXPECT_EQ(result, ui::mrCancel);
  EXPECT_EQ(dialog.Activations, 1);
  QTest::qWait(50);
  EXPECT_EQ(main.Activations, 1);
  EXPECT_EQ(main.Deactivations, 0);
  main.hide();
}

TEST(FormActivationTest, AnotherNonModalFormDeactivates) {
  TCountingForm first;
  TCountingForm second;
  first.Show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&first, 120000));
  second.Show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&second, 120000));
  EXPECT_EQ(first.Deactivations, 1);
  first.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&first, 120000));
  EXPECT_EQ(first.Activations, 2);
  second.hide();
  first.hide();
}

}  // namespace
