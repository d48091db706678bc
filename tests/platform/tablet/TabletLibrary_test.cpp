// The built tablet library, loaded by name as the program loads it, fed with
// synthesized Qt tablet events on an offscreen window.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointingDevice>
#include <QScreen>
#include <QTabletEvent>
#include <QWidget>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/tablet/Tablet.h"
#include "platform/tablet/TabletEvent.h"

namespace {

// Entry points looked up by name from the loaded library; each stays null if its symbol is absent,
// and SetUp fails the test in that case.
struct Entries {
  void* module = nullptr;
  TWTInfoA info = nullptr;
  TWTOpenA open = nullptr;
  TWTClose close = nullptr;
  TWTPacket packet = nullptr;
  TWTPacketsGet packetsGet = nullptr;
  TWTGetA get = nullptr;
  TWTEnable enable = nullptr;
};

// The static initializer runs on the first call only, so the library is opened once for the whole
// test run; if dlopen fails the module stays null, no symbols are looked up, and SetUp reports
// dlerror.
Entries& Lib() {
  static Entries e = [] {
    Entries l;
    // RTLD_NOW resolves every symbol at load, so a missing dependency fails here rather than in
    // the middle of a test.
    l.module = dlopen("libWintab32.so", RTLD_NOW | RTLD_LOCAL);
    if (!l.module) return l;
    l.info = reinterpret_cast<TWTInfoA>(dlsym(l.module, "WTInfoA"));
    l.open = reinterpret_cast<TWTOpenA>(dlsym(l.module, "WTOpenA"));
    l.close = reinterpret_cast<TWTClose>(dlsym(l.module, "WTClose"));
    l.packet = reinterpret_cast<TWTPacket>(dlsym(l.module, "WTPacket"));
    l.packetsGet = reinterpret_cast<TWTPacketsGet>(dlsym(l.module, "WTPacketsGet"));
    l.get = reinterpret_cast<TWTGetA>(dlsym(l.module, "WTGetA"));
    l.enable = reinterpret_cast<TWTEnable>(dlsym(l.module, "WTEnable"));
    return l;
  }();
  return e;
}

// One stylus shared by every synthesized event; being static, it outlives all the events that
// point to it. It reports position and pressure.
const QPointingDevice* Pen() {
  static QPointingDevice pen("test pen", 4711, QInputDevice::DeviceType::Stylus,
                             QPointingDevice::PointerType::Pen,
                             QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 3);
  return &pen;
}

// A window that keeps the packet messages it receives.
class Receiver : public QWidget {
 public:
  // What each posted message carried: its type, the serial to pass to WTPacket, and the context it
  // came from.
  struct Message {
    UINT type, serial;
    HCTX context;
  };
  std::vector<Message> messages;

 protected:
  // Records and accepts WT_PACKET events and passes every other event to QWidget; the static cast
  // relies on WT_PACKET arriving only as a TabletMessageEvent.
  bool event(QEvent* e) override {
    if (e->type() == QEvent::Type(WT_PACKET)) {
      auto* m = static_cast<TabletMessageEvent*>(e);
      messages.push_back({m->Message, m->Serial, m->Context});
      return true;
    }
    return QWidget::event(e);
  }
};

// Sends a tablet event at a screen position; returns whether it came back
// accepted.
bool SendTablet(QWidget* to, QEvent::Type type, QPointF global, qreal pressure) {
  // A move changes no button, a press and a move hold the left button, and a release holds none.
  const Qt::MouseButton button = type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton;
  const Qt::MouseButtons buttons = type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton;
  QTabletEvent e(type, Pen(), to->mapFromGlobal(global), global, pressure, 0, 0, 0, 0, 0,
                 Qt::NoModifier, button, buttons);
  // Starting unaccepted makes the return value show whether some handler accepted the event.
  e.setAccepted(false);
  QApplication::sendEvent(to, &e);
  return e.isAccepted();
}

// Runs the event loop until done() holds or ms milliseconds have passed.
template <class Done>
void RunUntil(int ms, Done done) {
  // The 10 ms cap on each processEvents call keeps the elapsed check running even while no events
  // arrive.
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Each test gets a fresh window with a child widget at (50, 40) inside it and a copy of the
// library's default context. The test opens the context itself through Open, and TearDown closes
// it.
class TabletLibrary : public ::testing::Test {
 protected:
  void SetUp() override {
    // dlerror is evaluated only if the assertion fails, so it reports why dlopen returned null.
    ASSERT_NE(Lib().module, nullptr) << dlerror();
    ASSERT_TRUE(Lib().info && Lib().open && Lib().close && Lib().packet && Lib().packetsGet &&
                Lib().get && Lib().enable);
    screen = QGuiApplication::primaryScreen()->geometry();
    // The info call returns the size of the record it copied, which must be a whole LOGCONTEXTA.
    ASSERT_EQ(Lib().info(WTI_DEFCONTEXT, 0, &record), sizeof(LOGCONTEXTA));
    // Every context the tests open posts messages to the window and, by default, is a system
    // context; tests clear either flag before Open where they need to.
    record.lcOptions |= CXO_SYSTEM | CXO_MESSAGES;
    window.setGeometry(20, 30, 400, 300);
    child = new QWidget(&window);
    child->setGeometry(50, 40, 100, 100);
  }
  // Tests that close the context themselves set it to null first, so it is not closed twice.
  void TearDown() override {
    if (context) Lib().close(context);
  }
  // The window doubles as the context's owner and the receiver of its messages.
  void Open(bool enabled = true) {
    context = Lib().open(&window, &record, enabled);
    ASSERT_NE(context, nullptr);
  }
  // Packet under the serial of message i.
  PACKET Take(size_t i) {
    PACKET p{};
    // An index past the recorded messages fails the test and returns the zeroed packet instead of
    // reading out of range.
    EXPECT_LT(i, window.messages.size());
    if (i < window.messages.size()) {
      EXPECT_TRUE(Lib().packet(context, window.messages[i].serial, &p));
    }
    return p;
  }
  // The expected x is the offset from the screen's left edge times kTabletUnitsPerPixel, rounded;
  // UnitsY measures from the screen's bottom edge, since packets count Y up.
  LONG UnitsX(double x) const { return LONG(std::lround((x - screen.x()) * kTabletUnitsPerPixel)); }
  LONG UnitsY(double y) const {
    return LONG(std::lround((screen.height() - (y - screen.y())) * kTabletUnitsPerPixel));
  }

  // Geometry of the primary screen, read in SetUp before the context record is fetched.
  QRect screen;
  LOGCONTEXTA record{};
  Receiver window;
  QWidget* child = nullptr;
  HCTX context = nullptr;
};

}  // namespace

// The size is returned even when the output pointer is null; an unknown category (99) or a nonzero
// index returns 0.
TEST_F(TabletLibrary, DefaultContextCoversTheScreen) {
  EXPECT_EQ(Lib().info(WTI_DEFCONTEXT, 0, nullptr), sizeof(LOGCONTEXTA));
  EXPECT_EQ(record.lcInExtX, screen.width() * kTabletUnitsPerPixel);
  EXPECT_EQ(record.lcInExtY, screen.height() * kTabletUnitsPerPixel);
  EXPECT_EQ(record.lcMsgBase, WT_PACKET);
  LOGCONTEXTA unused{};
  EXPECT_EQ(Lib().info(99, 0, &unused), 0u);
  EXPECT_EQ(Lib().info(WTI_DEFCONTEXT, 1, &unused), 0u);
}

TEST_F(TabletLibrary, PacketsFromTabletEventsInTabletUnits) {
  Open();
  const QPointF down(120.25, 95.5), move(130.75, 99.0), up(131, 99);
  // A press on the child reaches the window as Qt passes it up, and stays
  // unaccepted so Qt can make mouse events of it.
  EXPECT_FALSE(SendTablet(child, QEvent::TabletPress, down, 0.5));
  // In a system context no tablet event is accepted, whether it is sent to the child or to the
  // window itself.
  EXPECT_FALSE(SendTablet(&window, QEvent::TabletMove, move, 1.0));
  EXPECT_FALSE(SendTablet(child, QEvent::TabletRelease, up, 0.3));
  // The packets were queued while each event was sent; this delivers the messages that announce
  // them.
  QCoreApplication::processEvents();
  ASSERT_EQ(window.messages.size(), 3u);
  for (const auto& m : window.messages) {
    EXPECT_EQ(m.type, WT_PACKET);
    EXPECT_EQ(m.context, context);
  }
  EXPECT_LT(window.messages[0].serial, window.messages[1].serial);

  const PACKET p0 = Take(0);
  EXPECT_EQ(p0.pkX, UnitsX(down.x()));
  EXPECT_EQ(p0.pkY, UnitsY(down.y()));
  // Pressure 0.5 is expected as 512 and 1.0 as 1023, the top of the range.
  EXPECT_EQ(p0.pkNormalPressure, 512u);
  EXPECT_EQ(p0.pkCursor, kCursorPen);
  const PACKET p1 = Take(1);
  EXPECT_EQ(p1.pkX, UnitsX(move.x()));
  EXPECT_EQ(p1.pkNormalPressure, 1023u);
  const PACKET p2 = Take(2);
  EXPECT_EQ(p2.pkNormalPressure, 0u);  // the lift carries no pressure
  PACKET again{};
  EXPECT_FALSE(Lib().packet(context, window.messages[2].serial, &again));  // taken once
}

// Taking the middle serial drops the first packet, so its later take fails and WTPacketsGet
// returns only the third.
TEST_F(TabletLibrary, TakingASerialDropsOlderPackets) {
  Open();
  for (int i = 0; i < 3; ++i) SendTablet(&window, QEvent::TabletMove, QPointF(100 + i, 100), 0.5);
  QCoreApplication::processEvents();
  ASSERT_EQ(window.messages.size(), 3u);
  PACKET p{};
  EXPECT_TRUE(Lib().packet(context, window.messages[1].serial, &p));
  EXPECT_EQ(p.pkX, UnitsX(101));
  EXPECT_FALSE(Lib().packet(context, window.messages[0].serial, &p));
  PACKET rest[4]{};
  EXPECT_EQ(Lib().packetsGet(context, 4, rest), 1);
  EXPECT_EQ(rest[0].pkX, UnitsX(102));
}

// Sending 40 more events than the queue holds overwrites the 40 oldest packets, yet a message is
// still posted for each event, so exactly 40 serials fail and the rest succeed.
TEST_F(TabletLibrary, FullQueueDropsTheOldestAndNeverBlocks) {
  Open();
  const int sent = kTabletQueueSize + 40;
  for (int i = 0; i < sent; ++i) SendTablet(&window, QEvent::TabletMove, QPointF(10, 10 + i % 50), 0.5);
  QCoreApplication::processEvents();
  ASSERT_EQ(window.messages.size(), size_t(sent));
  PACKET p{};
  int taken = 0, failed = 0;
  // Every recorded serial is tried in order, and each take succeeds or fails exactly once.
  for (const auto& m : window.messages) (Lib().packet(context, m.serial, &p) ? taken : failed)++;
  EXPECT_EQ(failed, 40);
  EXPECT_EQ(taken, kTabletQueueSize);
  EXPECT_FALSE(Lib().packet(context, window.messages[0].serial, &p));
}

// A context opened disabled queues and posts nothing; after WTEnable the next event yields exactly
// one message.
TEST_F(TabletLibrary, DisabledContextQueuesNothing) {
  Open(false);
  SendTablet(&window, QEvent::TabletPress, QPointF(100, 100), 0.5);
  QCoreApplication::processEvents();
  EXPECT_TRUE(window.messages.empty());
  EXPECT_TRUE(Lib().enable(context, 1));
  SendTablet(&window, QEvent::TabletMove, QPointF(100, 100), 0.5);
  QCoreApplication::processEvents();
  EXPECT_EQ(window.messages.size(), 1u);
}

// The output Y extent is negated so Y counts down, and the system flag is cleared; the record read
// back through WTGetA must keep the negated extent.
TEST_F(TabletLibrary, ContextRecordAndOptions) {
  record.lcOutExtY = -record.lcOutExtY;  // Y down
  record.lcOptions &= ~CXO_SYSTEM;
  Open();
  LOGCONTEXTA back{};
  ASSERT_TRUE(Lib().get(context, &back));
  EXPECT_EQ(back.lcOutExtY, record.lcOutExtY);
  // Without the system option the context keeps the pen to itself.
  EXPECT_TRUE(SendTablet(&window, QEvent::TabletPress, QPointF(screen.x() + 7, screen.y() + 9), 0.5));
  QCoreApplication::processEvents();
  const PACKET p = Take(0);
  EXPECT_EQ(p.pkY, 9 * kTabletUnitsPerPixel);
}

// Closing before the event loop runs removes the already posted message, and the closed handle is
// then refused by every entry point, with WTPacketsGet returning 0; a null handle is refused as
// well.
TEST_F(TabletLibrary, ClosedOrUnknownContextsAreRefused) {
  Open();
  SendTablet(&window, QEvent::TabletPress, QPointF(100, 100), 0.5);
  ASSERT_TRUE(Lib().close(context));
  const HCTX closed = context;
  // Set to null so TearDown does not close the handle a second time.
  context = nullptr;
  QCoreApplication::processEvents();
  EXPECT_TRUE(window.messages.empty());  // the pending message went with it
  PACKET p{};
  LOGCONTEXTA r{};
  EXPECT_FALSE(Lib().packet(closed, 1, &p));
  EXPECT_FALSE(Lib().close(closed));
  EXPECT_FALSE(Lib().get(closed, &r));
  EXPECT_FALSE(Lib().enable(closed, 1));
  EXPECT_EQ(Lib().packetsGet(closed, 4, &p), 0);
  EXPECT_FALSE(Lib().packet(nullptr, 1, &p));
  // No filter is left behind on the window.
  SendTablet(&window, QEvent::TabletPress, QPointF(100, 100), 0.5);
  QCoreApplication::processEvents();
  EXPECT_TRUE(window.messages.empty());
}

// Each request is refused with a null handle: a missing window, a missing record, a packet field
// the library does not supply, and a message base the window cannot be sent.
TEST_F(TabletLibrary, OpenRefusesBadRequests) {
  EXPECT_EQ(Lib().open(nullptr, &record, 1), nullptr);
  EXPECT_EQ(Lib().open(&window, nullptr, 1), nullptr);
  LOGCONTEXTA r = record;
  r.lcPktData |= PK_TIME;  // not supplied
  EXPECT_EQ(Lib().open(&window, &r, 1), nullptr);
  r = record;
  r.lcMsgBase = 12;  // not a message the window can be sent
  EXPECT_EQ(Lib().open(&window, &r, 1), nullptr);
}

// With the owning window deleted first, WTPacket fails on the handle, but WTClose still succeeds
// on it.
TEST_F(TabletLibrary, WindowGoneFirst) {
  auto* other = new Receiver;
  const HCTX c = Lib().open(other, &record, 1);
  ASSERT_NE(c, nullptr);
  delete other;
  PACKET p{};
  EXPECT_FALSE(Lib().packet(c, 1, &p));
  EXPECT_TRUE(Lib().close(c));
}

// The script path is read from the environment during Open and unset right after, so nothing read
// later can see it; the script waits until the window is shown, and its x and y are relative to
// the window's top-left on screen.
TEST_F(TabletLibrary, ScriptPlaysOnceTheWindowIsVisible) {
  const std::string path = testing::TempDir() + "tablet_script.txt";
  {
    std::ofstream f(path);
    f << "# touch, move, lift\n10 5 6 400\n5 15.5 6 800\n5 15.5 6 0\n";
  }
  setenv("ZUMO_TABLET_SCRIPT", path.c_str(), 1);
  Open();
  unsetenv("ZUMO_TABLET_SCRIPT");
  // 150 ms with the window hidden must produce no messages.
  RunUntil(150, [] { return false; });
  EXPECT_TRUE(window.messages.empty());  // not shown yet
  window.show();
  // The two minute bound only limits how long a stalled run waits; the loop ends as soon as three
  // messages have arrived.
  RunUntil(120000, [&] { return window.messages.size() >= 3; });
  ASSERT_EQ(window.messages.size(), 3u);
  // Script coordinates are window-relative, so the expected units start from the window's global
  // origin.
  const QPoint origin = window.mapToGlobal(QPoint(0, 0));
  const PACKET p0 = Take(0), p1 = Take(1), p2 = Take(2);
  EXPECT_EQ(p0.pkX, UnitsX(origin.x() + 5));
  EXPECT_EQ(p0.pkY, UnitsY(origin.y() + 6));
  EXPECT_EQ(p0.pkNormalPressure, 400u);
  EXPECT_EQ(p1.pkX, UnitsX(origin.x() + 15.5));
  EXPECT_EQ(p2.pkNormalPressure, 0u);
  std::remove(path.c_str());
}

namespace {

// Writes a script whole, as a test that starts the pen writes it.
void PutScript(const std::string& path, const char* lines) {
  {
    // Writing to a side file and then renaming it over the path means the library never sees a
    // partly written script.
    std::ofstream f(path + ".new");
    f << lines;
  }
  ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
}

// True for any kind of file at the path, including a directory.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

// The script file is a mailbox: each one put there plays, and is removed
// once the window has taken its last packet.
TEST_F(TabletLibrary, ScriptsPlayAsTheyAppear) {
  const std::string path = testing::TempDir() + "tablet_mailbox.txt";
  // A file left by an earlier run would play as soon as the context opens.
  std::remove(path.c_str());
  setenv("ZUMO_TABLET_SCRIPT", path.c_str(), 1);
  Open();
  unsetenv("ZUMO_TABLET_SCRIPT");
  window.show();
  RunUntil(150, [] { return false; });
  EXPECT_TRUE(window.messages.empty());  // no script yet

  // The first script is two packets: a touch at pressure 400 and a lift 5 ms later.
  PutScript(path, "0 5 6 400\n5 5 6 0\n");
  RunUntil(120000, [&] { return window.messages.size() >= 2; });
  ASSERT_EQ(window.messages.size(), 2u);
  // The last packet is not taken yet, so after 300 ms the script file must still be there.
  RunUntil(300, [] { return false; });
  EXPECT_TRUE(Exists(path)) << "removed before the window took the last packet";
  // Taking the lift packet is what lets the library remove the file.
  EXPECT_EQ(Take(1).pkNormalPressure, 0u);
  RunUntil(120000, [&] { return !Exists(path); });
  EXPECT_FALSE(Exists(path));

  // A second script at the same path plays on the same context once the first has been removed.
  PutScript(path, "0 7 8 600\n");
  RunUntil(120000, [&] { return window.messages.size() >= 3; });
  ASSERT_EQ(window.messages.size(), 3u);
  EXPECT_EQ(Take(2).pkNormalPressure, 600u);
  RunUntil(120000, [&] { return !Exists(path); });
  EXPECT_FALSE(Exists(path));
}

// A device or FIFO at the name is refused at once: start-up neither blocks
// nor reads without end, and nothing plays.
TEST_F(TabletLibrary, ScriptAtASpecialFileNeverPlays) {
  // Three paths that are not regular files: a character device, a FIFO and a directory.
  const std::string fifo = testing::TempDir() + "tablet_fifo";
  std::remove(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  window.show();
  for (const std::string& path : {std::string("/dev/zero"), fifo, testing::TempDir()}) {
    setenv("ZUMO_TABLET_SCRIPT", path.c_str(), 1);
    // Each path gets its own context, opened with that path in the environment.
    Open();
    unsetenv("ZUMO_TABLET_SCRIPT");
    RunUntil(200, [] { return false; });
    EXPECT_TRUE(window.messages.empty()) << path;
    // Closed and set to null so the next iteration opens a fresh context and TearDown does not
    // close this one again.
    Lib().close(context);
    context = nullptr;
  }
  std::remove(fifo.c_str());
}

// The QApplication must exist before any test runs, because every fixture builds widgets and reads
// the primary screen.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
