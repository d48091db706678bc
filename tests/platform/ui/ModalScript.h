#pragma once
// Drives a form's modal run from inside it: the script runs once the run has
// started; a run the script does not end is cancelled after the hang guard's
// time (which the script's own waits allow too), so a failing test cannot
// hang. The guard is the form's child named kModalGuardName.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <functional>

#include "platform/ui/Form.h"
#include "tests/support/HangGuard.h"

inline constexpr const char* kModalGuardName = "modal run guard";

inline int RunModal(ui::TForm& form, const std::function<void()>& script, int timeoutMs = testwait::kHangGuardMs) {
  QTimer::singleShot(0, &form, [script] { script(); });
  QTimer guard(&form);
  guard.setObjectName(kModalGuardName);
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, &form, [&form] {
    ADD_FAILURE() << "the modal run did not end";
    form.SetModalResult(ui::mrCancel);
  });
  guard.start(timeoutMs);
  return form.ShowModal();
}

// Closes the topmost modal window that is not `except` once it shows up.
inline void CloseModalWindowSoon(QWidget* except, int* closed = nullptr) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, timer, [timer, except, closed] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == except) return;
    modal->close();
    if (closed) ++*closed;
    timer->stop();
    timer->deleteLater();
  });
  timer->start(20);
}
