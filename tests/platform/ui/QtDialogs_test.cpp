// Qt's own file dialogs as the running program shows them, driven from the
// event loop the way a user would answer them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include "platform/ui/Dialogs.h"

namespace {

// The save commands write their own name (x.jpeg becomes x.jpeg.BMP) and
// replace it whole, so the dialog itself asks nothing about an existing file.
TEST(QtDialogsTest, SaveDialogTakesAnExistingFileWithoutAQuestion) {
  QTemporaryDir dir;
  const QString existing = dir.filePath("x.jpeg");
  {
    QFile file(existing);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  ui::TFileRequest request;
  request.Title = "Save picture";
  request.Filter = "JPEG Image (*.jpg;*.jpeg)|*.jpg;*.jpeg|Bitmap Image (*.bmp)|*.bmp";
  request.InitialDir = dir.path().toStdString();
  request.FileName = existing.toStdString();

  // One timer presses Save on the file dialog (once, then Cancel); another
  // answers No to any question, which shows while the first one waits.
  int questions = 0, saves = 0;
  QTimer user, answerer;
  QObject::connect(&user, &QTimer::timeout, [&] {
    QDialog* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    if (saves++ == 0)
      dialog->accept();
    else
      dialog->reject();
  });
  QObject::connect(&answerer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    ++questions;
    if (QAbstractButton* no = box->button(QMessageBox::No))
      no->click();
    else
      box->reject();
  });
  user.start(20);
  answerer.start(20);
  const bool chosen = ui::MakeQtDialogBackend()->SaveFile(nullptr, request);
  EXPECT_EQ(questions, 0);
  EXPECT_TRUE(chosen);
  EXPECT_EQ(QFileInfo(QString::fromStdString(request.FileName)).canonicalFilePath(),
            QFileInfo(existing).canonicalFilePath());
}

}  // namespace
