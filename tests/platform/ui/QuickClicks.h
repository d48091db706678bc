#pragma once
// Two left clicks at one place as Qt delivers them when they come within the
// double-click time: press, release, then the second press as a double
// click, and its release.
#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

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

}  // namespace uitest
