#pragma once
// Two left clicks at one place as Qt delivers them when they come within the
// double-click time: press, release, then the second press as a double
// click, and its release. And runs of clicks given to a shown window as the
// window system gives them, for Qt to pair and deliver.
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace uitest {

inline void QuickClicks(QWidget* widget, QPoint at) {
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                            QEvent::MouseButtonRelease}) {
    const bool release = type == QEvent::MouseButtonRelease;
    QMouseEvent e(type, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::LeftButton,
                  release ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &e);
  }
}

// The widget a press at `at` reaches, as Qt picks it: the topmost shown
// child under the point, deepest first; `at` becomes a point of that widget.
inline QWidget* WidgetUnder(QWidget* widget, QPoint& at) {
  const QObjectList kids = widget->children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    auto* child = qobject_cast<QWidget*>(*it);
    if (!child || child->isWindow() || child->isHidden() || child->testAttribute(Qt::WA_TransparentForMouseEvents) ||
        !child->geometry().contains(at))
      continue;
    at -= child->pos();
    return WidgetUnder(child, at);
  }
  return widget;
}

// The same two clicks at a point of the window, each press going to the
// widget under the pointer at that moment and its release to that widget,
// so that what the first click opens or closes takes the second press.
inline void QuickClicksAt(QWidget* window, QPoint at) {
  QWidget* target = window;
  QPoint local = at;
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                            QEvent::MouseButtonRelease}) {
    const bool release = type == QEvent::MouseButtonRelease;
    if (!release) local = at, target = WidgetUnder(window, local);
    QMouseEvent e(type, QPointF(local), target->mapToGlobal(QPointF(local)), Qt::LeftButton,
                  release ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
  }
}

// Left clicks at a point of a shown top-level window, `gap` ms apart, each
// released half-way to the next, handed to Qt as the window system hands
// them: Qt itself picks the widget under the pointer for each press, makes
// the second press (and the fourth) a double click within its double-click
// time, and gives each release to the widget that took the press. Each run
// starts long after the last one, so runs never join.
inline void ClicksAt(QWidget* window, QPoint at, int clicks, int gap) {
  static int clock = 1000000;
  clock += 100000;
  QWindow* handle = window->windowHandle();
  const QPointF global = window->mapToGlobal(QPointF(at));
  for (int i = 0; i < clicks; ++i, clock += gap) {
    qt_handleMouseEvent(handle, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress,
                        Qt::NoModifier, clock);
    qt_handleMouseEvent(handle, QPointF(at), global, Qt::NoButton, Qt::LeftButton, QEvent::MouseButtonRelease,
                        Qt::NoModifier, clock + gap / 2);
  }
}

}  // namespace uitest
