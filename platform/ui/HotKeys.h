#pragma once
// Window messages, atoms and system-wide hot keys as the main window expects
// them. A hot key arrives as a WM_HOTKEY message at the application's message
// hook, through the event queue; while a modal run of the program (a form,
// message box, file, folder or print dialog) is open it stays registered
// but is not delivered, as it would act on the window under the dialog.
// Presses of one key that come while its message still waits in the queue
// are one press. On an X11 session the keys are grabbed on the root window,
// so they also work while another program is in front; elsewhere they are
// application-wide.
#include <QEvent>
#include <cstdint>
#include <functional>
#include <string>

class QObject;
class QWidget;

namespace ui {

inline constexpr unsigned WM_PAINT = 15;
inline constexpr unsigned WM_HOTKEY = 786;

inline constexpr unsigned MOD_ALT = 0x0001;
inline constexpr unsigned MOD_CONTROL = 0x0002;
inline constexpr unsigned MOD_SHIFT = 0x0004;

// One message as a window procedure or the message hook sees it. Event is the
// Qt event it came from (null for a hot key).
struct TMessage {
  unsigned Msg = 0;
  std::uintptr_t WParam = 0;
  std::intptr_t LParam = 0;
  std::intptr_t Result = 0;
  QEvent* Event = nullptr;
};

// A message posted to an object: it travels through Qt's event queue and
// reaches the object's window procedure in order with the other events.
class TMessageEvent : public QEvent {
 public:
  static constexpr QEvent::Type kType = QEvent::Type(QEvent::User + 0x7F);
  TMessageEvent(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam)
      : QEvent(kType), Msg(msg), WParam(wParam), LParam(lParam) {}
  unsigned Msg;
  std::uintptr_t WParam;
  std::intptr_t LParam;
};

// Posts msg to target; the receiver takes it from the queue later. Never
// blocks. A null target drops the message.
void PostMessage(QObject* target, unsigned msg, std::uintptr_t wParam, std::intptr_t lParam);

// Process-wide string atoms: the same text gives the same atom until every
// add of it has been matched by a delete. Atoms start at 0xC000; 0 means the
// text was empty or the table is full.
int GlobalAddAtom(const std::string& text);
void GlobalDeleteAtom(int atom);
// The text of a live atom, or "".
std::string GlobalAtomName(int atom);

// The application's message hook: sees every hot-key message and every
// TMessageEvent posted to the application object; handled = true stops it.
using TMessageHook = std::function<void(TMessage& message, bool& handled)>;
void SetApplicationMessageHook(TMessageHook hook);

// Registers modifiers + key ('A'..'Z', '0'..'9') under id for window. False
// when the id is already registered or the key is taken by another program.
bool RegisterHotKey(QWidget* window, int id, unsigned modifiers, unsigned key);
bool UnregisterHotKey(QWidget* window, int id);
// Whether the keys are grabbed system-wide (an X11 session).
bool HotKeysSystemWide();

// Delivers WM_HOTKEY for id to the message hook as a key press would (none
// more while one for id waits in the queue); used by the key sources and by
// tests that cannot press keys.
void DispatchHotKey(int id);

}  // namespace ui
