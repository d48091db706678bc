// The dialogs of a scripted run: message boxes on stderr, answered; the
// pickers and the print dialog passed on to the backend given (Qt's in the
// program) or cancelled.
#include <gtest/gtest.h>

#include <QPrinter>
#include <memory>
#include <string>

#include "platform/ui/Form.h"
#include "tests/support/ScriptedDialogs.h"
#include "platform/ui/StderrDialogs.h"

namespace {

TEST(StderrDialogs, PickersAndThePrintDialogGoToTheBackendGiven) {
  auto script = std::make_unique<ui::TScriptedDialogs>();
  // The reference stays usable after the move below, since the backend then owns the scripted
  // dialogs; it is how the test reads the calls they saw.
  ui::TScriptedDialogs& shown = *script;
  script->FolderAnswers.push_back(std::string("/data/stamps"));
  script->FileAnswers.push_back(std::string("/data/a.stk"));
  script->FileAnswers.push_back(std::string("/data/b.jpg"));
  script->PrintAnswers.push_back(true);
  // Runs on the printer the test passes in, so the copy count of 3 checked after PrintSetup shows
  // that the dialog's choice reached that printer.
  script->OnPrinter = [](QPrinter& p) { p.setCopyCount(3); };
  const auto dialogs = ui::MakeStderrDialogBackend(std::move(script));

  std::string folder;
  EXPECT_TRUE(dialogs->PickFolder(nullptr, "/data", "Stamp folder", folder));
  EXPECT_EQ(folder, "/data/stamps");
  ui::TFileRequest open, save;
  EXPECT_TRUE(dialogs->OpenFile(nullptr, open));
  EXPECT_EQ(open.FileName, "/data/a.stk");
  EXPECT_TRUE(dialogs->SaveFile(nullptr, save));
  EXPECT_EQ(save.FileName, "/data/b.jpg");
  // What the user chose in the print dialog reaches the printer.
  QPrinter printer(QPrinter::ScreenResolution);
  EXPECT_TRUE(dialogs->PrintSetup(nullptr, printer));
  EXPECT_EQ(printer.copyCount(), 3);
  // Four calls in order: folder, open, save, print. Only the first and last are checked by kind,
  // and the first also by its starting folder.
  ASSERT_EQ(shown.Calls.size(), 4u);
  EXPECT_EQ(shown.Calls[0].Kind, ui::TDialogCall::Folder);
  EXPECT_EQ(shown.Calls[0].InitialDir, "/data");
  EXPECT_EQ(shown.Calls[3].Kind, ui::TDialogCall::Print);
}

TEST(StderrDialogs, PickersAndThePrintDialogWithoutABackendAreCancelled) {
  const auto dialogs = ui::MakeStderrDialogBackend(nullptr);
  // Starts non-empty so the check below shows that a cancelled folder picker clears its output
  // rather than leaving it as it was.
  std::string folder = "left over";
  EXPECT_FALSE(dialogs->PickFolder(nullptr, "/data", "Stamp folder", folder));
  EXPECT_EQ(folder, "");
  ui::TFileRequest request;
  EXPECT_FALSE(dialogs->OpenFile(nullptr, request));
  EXPECT_FALSE(dialogs->SaveFile(nullptr, request));
  QPrinter printer(QPrinter::ScreenResolution);
  EXPECT_FALSE(dialogs->PrintSetup(nullptr, printer));
}

TEST(StderrDialogs, MessagesGoToStderrWithTheFirstButtonsAnswer) {
  const auto dialogs = ui::MakeStderrDialogBackend(nullptr);
  const struct {
    unsigned flags;
    int answer;
  } cases[] = {
      {ui::MB_OK | ui::MB_ICONERROR, ui::mrOk},
      {ui::MB_OKCANCEL, ui::mrOk},
      {ui::MB_YESNO | ui::MB_ICONQUESTION, ui::mrYes},
      {ui::MB_YESNOCANCEL | ui::MB_ICONWARNING, ui::mrYes},
  };
  for (const auto& c : cases) {
    // Captured afresh for each case, so each comparison sees only that box's output: the text and
    // a newline, without the caption.
    testing::internal::CaptureStderr();
    EXPECT_EQ(dialogs->MessageBox(nullptr, "Disk full.", "Zumo3", c.flags), c.answer) << c.flags;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Disk full.\n") << c.flags;
  }
}

}  // namespace
