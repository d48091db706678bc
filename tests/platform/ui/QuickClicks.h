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

}  // namespace uitest
