// The stop request while modal runs show: every run ends, none starts any
// more, and only then is the main form closed, once, and the loop ended.
// A stop lasts for the rest of the process, so each case runs in a process
// of its own and reports with its exit code.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Form.h"

namespace {

// A form that counts its close queries, which may refuse.
class TQueriedForm : public ui::TForm {
 public:
  int CloseQueries = 0;
  bool AllowClose = true;

 protected:
  bool FormCloseQuery() override {
    ++CloseQueries;
    return AllowClose;
  }
};

// The state a case checks at its end; anything amiss is told on stderr and
// in the exit code, which is all a case's process gives back.
struct TReport {
  std::string Faults;
  void Expect(bool holds, const char* what) {
    if (!holds) Faults += std::string(what) + "; ";
  }
  [[noreturn]] void End() const {
    std::fprintf(stderr, "%s\n", Faults.empty() ? "all held" : Faults.c_str());
    std::fflush(stderr);
    _exit(Faults.empty() ? 0 : 1);
  }
};

// Calls act once a modal window of type W shows.
template <class W>
void WhenShown(const std::function<void()>& act) {
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
    if (!qobject_cast<W*>(QApplication::activeModalWidget())) return;
    timer->stop();
    timer->deleteLater();
    act();
  });
  timer->start(10);
}

// A case that never ends the loop fails instead of hanging.
void LimitTime() {
  QTimer::singleShot(120000, qApp, [] {
    std::fprintf(stderr, "the loop did not end\n");
    _exit(2);
  });
}

// The main form shows; a form's modal run over it (whose close query says
// no) opens a Qt message box, during which SIGTERM comes; the form then
// tries another box. Nothing may wait for an answer, and the main form is
// closed after the run returned.
void StopFromSignalDuringNestedRuns() {
  TReport report;
  ui::SetDialogBackend(ui::MakeQtDialogBackend());
  ui::WatchStopSignal(qApp, [] { ui::RequestStop(); });
  auto main = std::make_unique<TQueriedForm>();
  ui::SetMainForm(main.get());
  main->Show();
  TQueriedForm form;
  form.AllowClose = false;
  int first = -1, second = -1;
  QTimer::singleShot(0, &form, [&] {
    WhenShown<QMessageBox>([] { std::raise(SIGTERM); });
    first = ui::MessageBox(&form, "first", "stop", ui::MB_OKCANCEL);
    second = ui::MessageBox(&form, "second", "stop", ui::MB_OKCANCEL);
  });
  LimitTime();
  const int result = form.ShowModal();
  report.Expect(first == ui::mrCancel && second == ui::mrCancel, "the message boxes did not answer Cancel");
  report.Expect(result == ui::mrCancel, "the form's run did not end as cancelled");
  report.Expect(!form.isVisible(), "the form still shows");
  report.Expect(main->CloseQueries == 0, "the main form was closed while a run was on the stack");
  QApplication::exec();
  report.Expect(main->CloseQueries == 1, "the main form was not closed once");
  report.Expect(!main->isVisible(), "the main form still shows");
  ui::RequestStop();
  report.Expect(main->CloseQueries == 1, "a second stop request closed the main form again");
  report.Expect(TQueriedForm().ShowModal() == ui::mrCancel, "a run started after the stop did not end at once");
  report.End();
}

// The desktop session's end quits the application; during a modal run that
// would close the windows behind the run and leave it going.
void QuitDuringARun() {
  TReport report;
  auto main = std::make_unique<TQueriedForm>();
  ui::SetMainForm(main.get());
  main->Show();
  TQueriedForm form;
  LimitTime();
  QTimer::singleShot(0, qApp, [&] {
    // As the session manager's end of the session sends it.
    QTimer::singleShot(0, &form, [] {
      QEvent quit(QEvent::Quit);
      QCoreApplication::sendEvent(qApp, &quit);
    });
    report.Expect(form.ShowModal() == ui::mrCancel, "the form's run did not end as cancelled");
    report.Expect(main->CloseQueries == 0, "the main form was closed while a run was on the stack");
  });
  QApplication::exec();
  report.Expect(ui::StopRequested(), "the quit did not take the stop request's road");
  report.Expect(main->CloseQueries == 1, "the main form was not closed once");
  report.End();
}

class StopRequest : public testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(StopRequest, EndsNestedRunsThenClosesTheMainFormOnce) {
  EXPECT_EXIT(StopFromSignalDuringNestedRuns(), testing::ExitedWithCode(0), "all held");
}

TEST_F(StopRequest, QuitDuringARunTakesTheSameRoad) {
  EXPECT_EXIT(QuitDuringARun(), testing::ExitedWithCode(0), "all held");
}

}  // namespace
