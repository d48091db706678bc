#pragma once
// The message a tablet context posts to its window: the event type is the
// message number (lcMsgBase + n), wParam the packet's serial and lParam the
// context.
#include <QEvent>

#include "platform/tablet/Tablet.h"

class TabletMessageEvent : public QEvent {
 public:
  TabletMessageEvent(UINT message, UINT serial, HCTX context)
      : QEvent(QEvent::Type(message)), Message(message), Serial(serial), Context(context) {}
  UINT Message;
  UINT Serial;
  HCTX Context;
};
