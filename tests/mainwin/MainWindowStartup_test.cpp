// Start-up failures and the stop signal, with the real program run as a
// process beside a chosen set of libraries. Message boxes print their text
// to stderr there instead of waiting for a click.
#include <QFile>
#include <QProcess>
#include <csignal>

#include <gtest/gtest.h>

#include "engine/SettingsStore.h"
#include "tests/mainwin/support/WindowFixture.h"
#include "tests/support/HostileFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <fstream>
#include <memory>

using wintest::TWindowEnv;

namespace {

enum TLib { kNone, kReal, kPartial };

struct TRun {
  int ExitCode = -1;
  bool Finished = false;
  bool Crashed = false;
  std::string Err;
};

class TProgramFolder {
 public:
  TProgramFolder(const TWindowEnv& env, TLib codec, TLib tablet) : FDir(env.Root + "program/") {
    QDir().mkpath(QString::fromStdString(FDir));
    Copy(std::string(ZUMO_ISOLATED_DIR) + "/Zumo3B", "Zumo3B");
    QFile(QString::fromStdString(FDir + "Zumo3B")).setPermissions(QFile::ExeOwner | QFile::ReadOwner);
    Place(codec, "libzUmoCodec.so", "partial-codec");
    Place(tablet, "libWintab32.so", "partial-tablet");
  }

  // Starts the program; stopWhenShown: SIGTERM once its window shows, which
  // the tablet library tells by using up an empty packet script.
  TRun Run(bool stopWhenShown = false) const {
    const std::string shown = FDir + "shown.txt";
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("QT_QPA_PLATFORM", "offscreen");
    e.insert("ZUMO_MESSAGES_TO_STDERR", "1");
    e.remove("LD_LIBRARY_PATH");
    if (stopWhenShown) {
      std::ofstream(shown).flush();
      e.insert("ZUMO_TABLET_SCRIPT", QString::fromStdString(shown));
    }
    p.setProcessEnvironment(e);
    p.start(QString::fromStdString(FDir + "Zumo3B"), {});
    TRun r;
    if (!p.waitForStarted(120000)) return r;
    if (stopWhenShown) {
      QElapsedTimer waited;
      waited.start();
      while (QFile::exists(QString::fromStdString(shown))) {
        if (p.waitForFinished(20) || waited.hasExpired(120000)) {
          r.Err = p.readAllStandardError().toStdString();
          ADD_FAILURE() << "the window never showed: " << r.Err;
          if (p.state() != QProcess::NotRunning) p.kill(), p.waitForFinished(120000);
          return r;
        }
      }
      ::kill(pid_t(p.processId()), SIGTERM);
    }
    r.Finished = p.waitForFinished(120000);
    if (!r.Finished) p.kill(), p.waitForFinished(120000);
    r.Crashed = p.exitStatus() == QProcess::CrashExit;
    r.ExitCode = p.exitCode();
    r.Err = p.readAllStandardError().toStdString();
    return r;
  }

 private:
  void Copy(const std::string& from, const std::string& name) const {
    ASSERT_TRUE(QFile::copy(QString::fromStdString(from), QString::fromStdString(FDir + name))) << from;
  }
  void Place(TLib lib, const char* name, const char* partialDir) const {
    if (lib == kReal) Copy(wintest::ProgramDir() + name, name);
    if (lib == kPartial) Copy(std::string(ZUMO_ISOLATED_DIR) + "/" + partialDir + "/" + name, name);
  }
  std::string FDir;
};

}  // namespace

TEST(MainWindowStartup, FailuresShowTheirTextAndEndWithZero) {
  struct {
    const char* Name;
    TLib Codec, Tablet;
    int MessageLines;  // -1: the default skin's list; -2: no file; -3: no stamp chooser face;
                       // -4: a folder at the list; -5: a FIFO at the list
    const char* Text;
  } const cases[] = {
      {"no codec library", kNone, kReal, -1, "zUmoCodec.dll not found."},
      {"codec lacking an entry", kPartial, kReal, -1, "Get processes failed."},
      {"no tablet library", kReal, kNone, -1, "Wintab32.DLL not found."},
      {"tablet lacking an entry", kReal, kPartial, -1, "Get processes failed."},
      {"ten message lines", kReal, kReal, 10, "List index out of bounds (10)"},
      {"no message list", kReal, kReal, -2, "List index out of bounds (9)"},
      {"no stamp chooser face", kReal, kReal, -3, "S_Gnd.bmp"},
      // Anything but a regular file reads as a missing one, at once.
      {"a folder at the message list", kReal, kReal, -4, "List index out of bounds (9)"},
      {"a FIFO at the message list", kReal, kReal, -5, "List index out of bounds (9)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TWindowEnv env;
    if (c.MessageLines >= 0) env.WriteMessages(c.MessageLines);
    if (c.MessageLines == -2 || c.MessageLines <= -4) env.RemoveSkinFile("Messages.txt");
    if (c.MessageLines == -3) env.RemoveSkinFile("S_Gnd.bmp");
    if (c.MessageLines == -4) QDir().mkpath(QString::fromStdString(env.SkinDir + "Messages.txt"));
    std::unique_ptr<hostile::TFifo> fifo;
    if (c.MessageLines == -5) fifo = std::make_unique<hostile::TFifo>(env.SkinDir + "Messages.txt");
    const TRun r = TProgramFolder(env, c.Codec, c.Tablet).Run();
    EXPECT_TRUE(r.Finished);
    EXPECT_FALSE(r.Crashed);
    EXPECT_EQ(r.ExitCode, 0);
    EXPECT_NE(r.Err.find(c.Text), std::string::npos) << r.Err;
  }
}

// Without an author stored the first-use dialog would wait for an answer:
// a missing codec library must end the program before it.
TEST(MainWindowStartup, MissingCodecEndsBeforeTheAuthorDialog) {
  TWindowEnv env(false);
  const TRun r = TProgramFolder(env, kNone, kReal).Run();
  EXPECT_TRUE(r.Finished);
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_NE(r.Err.find("zUmoCodec.dll not found."), std::string::npos) << r.Err;
  EXPECT_EQ(RegReadString("Author", "none"), "none");
}

// A FIFO at a skin picture stops the picture list like a missing file; the
// program starts, and the stop signal still ends it.
TEST(MainWindowStartup, FifoAtASkinPictureDoesNotBlockTheStart) {
  TWindowEnv env;
  env.RemoveSkinFile("SelC.bmp");
  hostile::TFifo fifo(env.SkinDir + "SelC.bmp");
  ASSERT_TRUE(fifo.Made());
  const TRun r = TProgramFolder(env, kReal, kReal).Run(true);
  EXPECT_TRUE(r.Finished);
  EXPECT_FALSE(r.Crashed) << r.Err;
  EXPECT_EQ(r.ExitCode, 0);
  EXPECT_FALSE(fifo.Blocked());
}

TEST(MainWindowStartup, StopSignalClosesTheWindow) {
  TWindowEnv env;
  const TRun r = TProgramFolder(env, kReal, kReal).Run(true);
  EXPECT_TRUE(r.Finished);
  EXPECT_FALSE(r.Crashed) << r.Err;
  EXPECT_EQ(r.ExitCode, 0);
}
