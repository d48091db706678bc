// The tablet library: the seven entries over the Qt tablet events of the
// window a context is opened on. Everything runs on the GUI thread.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTabletEvent>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/shell/Files.h"
#include "platform/tablet/TabletCore.h"
#include "platform/tablet/TabletEvent.h"

#define TABLET_ENTRY extern "C" __attribute__((visibility("default")))

namespace {

using namespace tablet;

// How often the script source looks for the window and the file.
constexpr int kScriptPollMs = 20;
// Far more than any script a test writes.
constexpr std::size_t kMaxScriptBytes = std::size_t(4) << 20;

bool ScreenOf(ScreenFrame& frame) {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return false;
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return false;
  const QRect g = screen->geometry();
  if (g.width() <= 0 || g.height() <= 0) return false;
  frame = {g.x(), g.y(), g.width(), g.height()};
  return true;
}

int ButtonOf(Qt::MouseButton b) {
  if (b == Qt::RightButton) return 1;
  if (b == Qt::MiddleButton) return 2;
  return 0;
}

DWORD ButtonsDown(Qt::MouseButtons b, int pressure) {
  DWORD down = 0;
  if ((b & Qt::LeftButton) || pressure > 0) down |= 1;
  if (b & Qt::RightButton) down |= 2;
  if (b & Qt::MiddleButton) down |= 4;
  return down;
}

class Context : public QObject {
 public:
  Context(QWidget* window, const LOGCONTEXTA& record, const ScreenFrame& surface, bool enabled)
      : FWindow(window), FRecord(record), FSurface(surface), FEnabled(enabled),
        FPacketData(record.lcPktData), FQueue(kTabletQueueSize) {
    window->installEventFilter(this);
    StartScript();
  }

  ~Context() override {
    if (FWindow) {
      FWindow->removeEventFilter(this);
      // Posted messages must not outlive the library that made them.
      if (QCoreApplication::instance())
        QCoreApplication::removePostedEvents(FWindow, QEvent::Type(PacketMessage()));
    }
  }

  HCTX Handle() { return reinterpret_cast<HCTX>(this); }
  const LOGCONTEXTA& Record() const { return FRecord; }
  void SetEnabled(bool on) { FEnabled = on; }
  WTPKT PacketData() const { return FPacketData; }
  PacketQueue& Queue() { return FQueue; }

  // Queues the sample and posts its message; returns its serial. Nothing,
  // and 0, while disabled.
  UINT Add(const PenSample& sample) {
    ScreenFrame screen;
    if (!FEnabled || !FWindow || !ScreenOf(screen)) return 0;
    const UINT serial = FQueue.Push(MakePacket(FRecord, screen, FSurface, sample));
    if (FRecord.lcOptions & CXO_MESSAGES)
      QCoreApplication::postEvent(FWindow, new TabletMessageEvent(PacketMessage(), serial, Handle()));
    return serial;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const auto type = event->type();
    if (type != QEvent::TabletPress && type != QEvent::TabletMove && type != QEvent::TabletRelease)
      return false;
    auto* e = static_cast<QTabletEvent*>(event);
    PenSample s;
    s.screenX = e->globalPosition().x();
    s.screenY = e->globalPosition().y();
    // A lift is a packet without pressure, whatever the last reading was.
    s.pressure = type == QEvent::TabletRelease ? 0 : int(std::lround(std::clamp(e->pressure(), 0.0, 1.0) * kTabletMaxPressure));
    s.cursor = e->pointerType() == QPointingDevice::PointerType::Eraser ? kCursorEraser : kCursorPen;
    s.button = ButtonOf(e->button());
    s.change = type == QEvent::TabletPress ? TBN_DOWN : type == QEvent::TabletRelease ? TBN_UP : TBN_NONE;
    s.buttonsDown = ButtonsDown(e->buttons(), s.pressure);
    Add(s);
    // A system context leaves the event to Qt, which moves the pointer and
    // makes mouse events of it, so the pen also works the other controls.
    if (FRecord.lcOptions & CXO_SYSTEM) return false;
    e->accept();
    return true;
  }

 private:
  UINT PacketMessage() const { return FRecord.lcMsgBase + (WT_PACKET - WT_DEFBASE); }

  void StartScript();
  bool ReadScript();
  void PlayScript();
  void PlayPacket();

  QPointer<QWidget> FWindow;
  LOGCONTEXTA FRecord;
  ScreenFrame FSurface;
  bool FEnabled;
  WTPKT FPacketData;
  PacketQueue FQueue;
  // Waiting for a script, playing it, played until the window takes the
  // last packet, taken until the next look removes the file.
  enum class ScriptState { kWaiting, kPlaying, kPlayed, kTaken };
  std::string FScriptPath;
  ScriptState FScriptState = ScriptState::kWaiting;
  std::vector<ScriptPacket> FScript;
  std::size_t FScriptPos = 0;
  int FScriptPressure = 0;
  UINT FScriptLastSerial = 0;
  QTimer* FScriptTimer = nullptr;
};

// The test packet source, a mailbox: once the window is visible, each script
// put at the name is read, played with its delays and removed when the
// window has taken its last packet, and the next one is waited for.
void Context::StartScript() {
  const char* path = std::getenv("ZUMO_TABLET_SCRIPT");
  if (!path || !*path) return;
  FScriptPath = path;
  FScriptTimer = new QTimer(this);
  FScriptTimer->setSingleShot(true);
  QObject::connect(FScriptTimer, &QTimer::timeout, this, [this] { PlayScript(); });
  FScriptTimer->start(kScriptPollMs);
}

// Whether a script with packets is there. One without is used up at once;
// anything else at the name (a device, a FIFO, a file too large) ends the
// source.
bool Context::ReadScript() {
  std::string text;
  const shell::TReadResult read = shell::ReadRegularFile(FScriptPath, text, kMaxScriptBytes);
  if (read == shell::TReadResult::kMissing) return false;
  if (read != shell::TReadResult::kRead) {
    FScriptPath.clear();
    return false;
  }
  std::istringstream in(text);
  FScript = ParseScript(in);
  if (FScript.empty()) std::remove(FScriptPath.c_str());
  return !FScript.empty();
}

void Context::PlayScript() {
  if (!FWindow) return;
  switch (FScriptState) {
    case ScriptState::kWaiting:
      if (FWindow->isVisible() && ReadScript()) {
        FScriptPos = 0;
        FScriptLastSerial = 0;
        FScriptState = ScriptState::kPlaying;
        // The first line's delay counts from the moment the script is there.
        FScriptTimer->start(FScript[0].delayMs);
        return;
      }
      break;
    case ScriptState::kPlaying:
      PlayPacket();
      return;
    case ScriptState::kPlayed:
      if (!FScriptLastSerial || !FQueue.Holds(FScriptLastSerial)) FScriptState = ScriptState::kTaken;
      break;
    case ScriptState::kTaken:
      // One look after the window took the last packet its repaint, due
      // sooner, has run too: the ink is on the screen.
      std::remove(FScriptPath.c_str());
      FScriptState = ScriptState::kWaiting;
      break;
  }
  if (!FScriptPath.empty()) FScriptTimer->start(kScriptPollMs);
}

void Context::PlayPacket() {
  const ScriptPacket& p = FScript[FScriptPos];
  const QPointF global = FWindow->mapToGlobal(QPointF(p.x, p.y));
  PenSample s;
  s.screenX = global.x();
  s.screenY = global.y();
  s.pressure = p.pressure;
  s.change = p.pressure > 0 && FScriptPressure == 0 ? TBN_DOWN
             : p.pressure == 0 && FScriptPressure > 0 ? TBN_UP : TBN_NONE;
  s.buttonsDown = p.pressure > 0 ? 1 : 0;
  FScriptPressure = p.pressure;
  if (const UINT serial = Add(s)) FScriptLastSerial = serial;
  if (++FScriptPos < FScript.size()) {
    FScriptTimer->start(FScript[FScriptPos].delayMs);
  } else {
    FScriptState = ScriptState::kPlayed;
    FScriptTimer->start(kScriptPollMs);
  }
}

// The open contexts; unloading the library closes those still open.
std::vector<std::unique_ptr<Context>>& Contexts() {
  static std::vector<std::unique_ptr<Context>> contexts;
  return contexts;
}

Context* Find(HCTX handle) {
  for (auto& c : Contexts())
    if (c->Handle() == handle) return c.get();
  return nullptr;
}

}  // namespace

TABLET_ENTRY UINT WTInfoA(UINT category, UINT index, void* output) {
  if ((category != WTI_DEFCONTEXT && category != WTI_DEFSYSCTX) || index != 0) return 0;
  ScreenFrame screen;
  if (!ScreenOf(screen)) return 0;
  if (output) {
    const LOGCONTEXTA record = DefaultContext(screen, category == WTI_DEFSYSCTX);
    std::memcpy(output, &record, sizeof record);
  }
  return sizeof(LOGCONTEXTA);
}

TABLET_ENTRY HCTX WTOpenA(HWND window, LOGCONTEXTA* record, BOOL enable) {
  if (!window || !record || PacketSize(record->lcPktData) <= 0) return nullptr;
  const UINT message = record->lcMsgBase + (WT_PACKET - WT_DEFBASE);
  if (message < UINT(QEvent::User) || message > UINT(QEvent::MaxUser)) return nullptr;
  ScreenFrame screen;
  if (!ScreenOf(screen)) return nullptr;
  Contexts().push_back(std::make_unique<Context>(static_cast<QWidget*>(window), *record, screen, enable != 0));
  return Contexts().back()->Handle();
}

TABLET_ENTRY BOOL WTClose(HCTX handle) {
  auto& list = Contexts();
  auto it = std::find_if(list.begin(), list.end(), [&](const auto& c) { return c->Handle() == handle; });
  if (it == list.end()) return 0;
  list.erase(it);
  return 1;
}

TABLET_ENTRY BOOL WTPacket(HCTX handle, UINT serial, void* packet) {
  Context* c = Find(handle);
  if (!c) return 0;
  PACKET p;
  if (!c->Queue().Take(serial, &p)) return 0;
  if (packet) WritePacket(p, c->PacketData(), packet);
  return 1;
}

TABLET_ENTRY int WTPacketsGet(HCTX handle, int maxPackets, void* packets) {
  Context* c = Find(handle);
  if (!c || maxPackets <= 0) return 0;
  std::vector<PACKET> taken(std::min<std::size_t>(std::size_t(maxPackets), c->Queue().Size()));
  const int n = c->Queue().TakeOldest(int(taken.size()), taken.data());
  const int size = PacketSize(c->PacketData());
  if (packets)
    for (int i = 0; i < n; ++i) WritePacket(taken[i], c->PacketData(), static_cast<char*>(packets) + i * size);
  return n;
}

TABLET_ENTRY BOOL WTGetA(HCTX handle, LOGCONTEXTA* output) {
  Context* c = Find(handle);
  if (!c || !output) return 0;
  *output = c->Record();
  return 1;
}

TABLET_ENTRY BOOL WTEnable(HCTX handle, BOOL enable) {
  Context* c = Find(handle);
  if (!c) return 0;
  c->SetEnabled(enable != 0);
  return 1;
}
