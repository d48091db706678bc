#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTest>

#include "platform/ui/FileFilter.h"

namespace {

TEST(FileFilterTest, PairsBecomeQtNameFilters) {
  struct Case {
    std::string filter;
    QStringList expected;
  };
  const Case cases[] = {
      {"", {}},
      {"All Image (*.bmp;*.jpg;*.jpeg)|*.bmp;*.jpg;*.jpeg|All File (*.*)|*.*",
       {"All Image (*.bmp *.jpg *.jpeg)", "All File (*)"}},
      {"Stroke|*.stk", {"Stroke (*.stk)"}},
      {"Stroke|*.stk|Dangling", {"Stroke (*.stk)"}},
      {"Mixed|*.stk;*.*", {"Mixed (*.stk *)"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ui::QtNameFilters(c.filter), c.expected) << c.filter;
}

// The names a file dialog lists in folder once it has read it; wanted is a
// name that must show up first, so a listing still loading is not taken.
QStringList Listed(QFileDialog& dialog, const QString& folder, const QString& wanted) {
  auto* model = dialog.findChild<QFileSystemModel*>();
  if (!model) return {};
  const auto names = [&] {
    QStringList found;
    const QModelIndex root = model->index(folder);
    for (int row = 0; row < model->rowCount(root); ++row) found << model->index(row, 0, root).data().toString();
    return found;
  };
  [[maybe_unused]] const bool loaded = QTest::qWaitFor([&] { return names().contains(wanted); }, 120000);
  return names();
}

// What the user sees in Qt's own file dialog with the converted filters: the
// catch-all filter lists a file without an extension, the others do not.
TEST(FileFilterTest, CatchAllFilterListsNamesWithoutAnExtension) {
  QTemporaryDir dir;
  for (const char* name : {"README", "pine.bmp"}) {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  const QStringList filters = ui::QtNameFilters("Bitmaps (*.bmp)|*.bmp|All File (*.*)|*.*");
  ASSERT_EQ(filters.size(), 2);
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setNameFilters(filters);
  dialog.setDirectory(dir.path());

  dialog.selectNameFilter(filters[0]);
  EXPECT_EQ(Listed(dialog, dir.path(), "pine.bmp"), QStringList{"pine.bmp"});
  dialog.selectNameFilter(filters[1]);
  QStringList all = Listed(dialog, dir.path(), "README");
  all.sort();
  EXPECT_EQ(all, (QStringList{"README", "pine.bmp"}));
}

}  // namespace
