#pragma once
// What the paper view, navigation and calibration tests share: the real
// window on a private store and skin, documents built item by item, and
// pixel reads of the paper view and the overview.
#include <gtest/gtest.h>

#include <QEvent>
#include <QProgressBar>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/FuzzyLine.h"
#include "engine/SettingsStore.h"
#include "tests/mainwin/support/WindowAccess.h"
#include "tests/mainwin/support/WindowFixture.h"

namespace viewtest {

using A = TZumo3WinAccess;

struct TPt {
  float x, y, r;
};

// A stroke through the points, ended by a lifted point at the last one.
inline void AddStroke(TPenReplay& doc, const std::vector<TPt>& points, TColor color = 0) {
  doc.SetPenColor(color);
  for (const TPt& p : points) doc.AddPoint(p.x, p.y, p.r);
  doc.AddPoint(points.back().x, points.back().y, 0);
}

// A horizontal stroke of n points from (x, y), 4 pixels apart.
inline void AddLine(TPenReplay& doc, float x, float y, int n, float r = 5, TColor color = 0) {
  std::vector<TPt> points;
  for (int i = 0; i < n; ++i) points.push_back({x + 4.0f * float(i), y, r});
  AddStroke(doc, points, color);
}

inline std::unique_ptr<TBitmap> Solid(int w, int h, TColor color) {
  auto b = std::make_unique<TBitmap>(w, h);
  b->Canvas().Brush.Color = color;
  b->Canvas().FillRect({0, 0, w, h});
  return b;
}

inline bool SameBitmap(const TBitmap& a, const TBitmap& b) {
  return a.Width() == b.Width() && a.Height() == b.Height() && a.ImageSize() == b.ImageSize() &&
         std::memcmp(a.Bits(), b.Bits(), a.ImageSize()) == 0;
}

inline bool Dark(TColor c) { return GetRValue(c) < 96 && GetGValue(c) < 96 && GetBValue(c) < 96; }

// Counts the showings of the progress panel and records every move of its
// bar with the bar's maximum and whether the panel showed then.
class TProgressLog : public QObject {
 public:
  struct TStep {
    int value, max;
    bool shown;
  };
  std::vector<TStep> steps;
  int shows = 0;
  bool Shown() const { return shows > 0; }

 protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::ShowToParent) ++shows;
    return false;
  }
};

class TViewFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    env = std::make_unique<wintest::TWindowEnv>();
    env->WriteMessages(20);
    w = wintest::MakeWindow();
  }
  void TearDown() override {
    w.reset();
    env.reset();
  }

  TPenReplay2& Doc() { return *A::FDocument(*w); }
  // The play position after items were added, as the adding commands set it.
  void ShowAll() {
    const int n = Doc().GetCount();
    w->PlayerBar->SetMax(n);
    w->PlayerBar->SetPosition(n);
    w->PlayerBar->SetSelEnd(n);
  }
  int Position() { return w->PlayerBar->Position(); }
  TBitmap& Paper() { return *w->ImgA->Picture(); }
  TBitmap& Overview() { return *w->ImgZoom->Picture(); }
  TColor PaperAt(int x, int y) { return Paper().Pixel(x, y); }
  TColor OverviewAt(int x, int y) { return Overview().Pixel(x, y); }

  // Watches the progress panel until the log goes.
  void Log(TProgressLog& log) {
    QProgressBar* bar = w->ProgressBar1;
    QWidget* panel = w->PanelProgress;
    panel->installEventFilter(&log);
    QObject::connect(bar, &QProgressBar::valueChanged, &log,
                     [&log, bar, panel](int v) { log.steps.push_back({v, bar->maximum(), !panel->isHidden()}); });
  }
  bool ProgressAway() {
    return w->PanelProgress->isHidden() && w->ProgressBar1->value() == 0 && w->ProgressBar1->maximum() == 0 &&
           w->ProgressMsg->text().isEmpty();
  }

  std::unique_ptr<wintest::TWindowEnv> env;
  std::unique_ptr<TZumo3Win> w;
};

}  // namespace viewtest
