// The stroke-file commands of the real window with scripted file dialogs
// and message boxes: the proposed name and the extension rule, the save
// options dialog's answers, the ownership rule, the file's background and
// grid, the sample document, and each reading result's message.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <fstream>
#include <iterator>

#include "dialogs/BGDlg.h"
#include "dialogs/SaveDialog.h"
#include "engine/Settings.h"
#include "engine/StrokeImage.h"
#include "mainwin/MessageList.h"
#include "platform/graphics/Graphics.h"
#include "platform/shell/Files.h"
#include "platform/shell/ProcessSignals.h"
#include "platform/ui/Application.h"
#include "platform/ui/HotKeys.h"
#include "tests/mainwin/PaperViewKit.h"
#include "tests/support/ScopedEnv.h"

namespace {

using namespace viewtest;

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::uint8_t> U32s(std::initializer_list<std::uint32_t> values) {
  std::vector<std::uint8_t> out;
  for (std::uint32_t v : values)
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
  return out;
}

// A stamp record whose picture is no BMP.
std::vector<std::uint8_t> DamagedStamp() {
  std::vector<std::uint8_t> record = U32s({1, 0, 10, 10, 64});
  std::string picture = "NOTABMP!";
  picture.resize(64, '\0');
  record.insert(record.end(), picture.begin(), picture.end());
  return record;
}

// A background record (centred) of a BMP that claims 16000 x 10000 pixels,
// beyond the picture budget.
std::vector<std::uint8_t> HugeBackground() {
  std::vector<std::uint8_t> bmp = {'B', 'M'};
  const std::vector<std::uint8_t> rest = U32s({54, 0, 54, 40, 16000, 10000, 0x00180001, 0, 0, 0, 0, 0, 0});
  bmp.insert(bmp.end(), rest.begin(), rest.end());
  std::vector<std::uint8_t> record = U32s({5, 5, 2, 2, std::uint32_t(bmp.size())});
  record.insert(record.end(), bmp.begin(), bmp.end());
  return record;
}

// A plain stroke file of `before` strokes, the record, then `after` strokes.
void WriteWithRecord(const std::string& path, int before, const std::vector<std::uint8_t>& record, int after) {
  TPenReplay2 head(1024, 718), tail(1024, 718);
  for (int i = 0; i < before; ++i) AddLine(head, 100, 100 + 40.0f * float(i), 30);
  for (int i = 0; i < after; ++i) AddLine(tail, 300, 100 + 8.0f * float(i), 30);
  std::vector<std::uint8_t> image = stroke_image::BuildImage(head, 1);
  image.insert(image.end(), record.begin(), record.end());
  const std::vector<std::uint8_t> rest = stroke_image::BuildImage(tail, 1);
  image.insert(image.end(), rest.begin() + stroke_image::kHeaderSize3, rest.end());
  for (int i = 0; i < 4; ++i) image[8 + std::size_t(i)] = std::uint8_t(image.size() >> (8 * i));
  WriteBytes(path, image);
}

// What a stroke file carries besides its strokes.
struct TFileSpec {
  std::string Author = "tester";
  std::string Password = "pw";
  std::uint32_t Permissions = 0xFFFFFFFF;
  std::uint32_t GridCell = 0, GridOrigin = 0, GridCount = 0;
  int BackKind = 0;  // 0: no background record
  int Strokes = 2;
};

class StrokeFileCommands : public TViewFixture {
 protected:
  void SetUp() override {
    TViewFixture::SetUp();
    // Line 19 as a skin writes it, with its one placeholder.
    std::vector<std::string> lines;
    for (int i = 0; i < 20; ++i) lines.push_back("message " + std::to_string(i));
    lines[19] = "version %s is newer";
    std::ofstream out(env->SkinDir + "Messages.txt", std::ios::binary | std::ios::trunc);
    for (const auto& l : lines) out << l << "\r\n";
    out.close();
    A::LoadMessages(*w);
    saveDlg = ui::CreateForm<TSaveStkDlg>();
    SaveStkDlg = saveDlg.get();
    ::mkdir((env->Root + "Save").c_str(), 0700);
    PrepareWindow();
    ::mkdir(RunBase().c_str(), 0700);
    runtime = std::make_unique<testenv::TScopedEnv>("XDG_RUNTIME_DIR", RunBase());
  }
  // The folders and the password of these tests, in the window.
  void PrepareWindow() {
    A::FExeDir(*w) = env->Root;
    BoundedCopy(A::FPassword(*w), "pw");
    A::FSavePath(*w) = env->Root + "Save/";
    std::strcpy(Doc().FTempPath, (env->Root + "zUmo%%temp").c_str());
    std::strcpy(A::FSampleDocument(*w)->FTempPath, Doc().FTempPath);
  }
  // A window of its own, for a test that closes the one it has.
  void NewWindow() {
    w.reset();  // one window at a time: each binds and frees the codec
    w = wintest::MakeWindow();
    PrepareWindow();
  }
  void TearDown() override {
    SaveStkDlg = nullptr;
    saveDlg.reset();
    TViewFixture::TearDown();
    runtime.reset();
  }

  ui::TScriptedDialogs& Script() { return *env->Dialogs; }
  std::string SaveDir() { return env->Root + "Save/"; }
  // Where this run keeps its own files: one folder under XDG_RUNTIME_DIR,
  // made when first needed.
  std::string RunBase() { return env->Root + "run/"; }
  QStringList RunFolders() {
    return QDir(QString::fromStdString(RunBase())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
  }
  std::string TempPicture() {
    const QStringList folders = RunFolders();
    return folders.size() == 1 ? RunBase() + folders[0].toStdString() + "/TMP%ZUMO3%GND%IMG.bmp" : "";
  }
  std::unique_ptr<testenv::TScopedEnv> runtime;

  // A file of another author (or this one) written through the writer.
  std::string WriteFile(const std::string& name, const TFileSpec& spec) {
    TPenReplay2 doc(1024, 718);
    for (int i = 0; i < spec.Strokes; ++i) AddLine(doc, 100, 100 + 40.0f * float(i), 30);
    doc.FPermissions = spec.Permissions;
    doc.FGridCell = spec.GridCell, doc.FGridOrigin = spec.GridOrigin, doc.FGridCount = spec.GridCount;
    if (spec.BackKind != 0) {
      auto picture = Solid(64, 48, 0x00C0FF);
      doc.SetBackground(picture.get(), spec.BackKind, 2);
    }
    std::strcpy(doc.FTempPath, Doc().FTempPath);
    const std::string path = SaveDir() + name;
    EXPECT_EQ(doc.SaveToFile(path, 1, spec.Author.c_str(), spec.Password.c_str()), 0);
    return path;
  }
  void Open(const std::optional<std::string>& path) {
    Script().FileAnswers.push_back(path);
    w->DataOpenExecute(nullptr);
  }
  void OpenSample(const std::optional<std::string>& path) {
    Script().FileAnswers.push_back(path);
    w->OpenWordGNDExecute(nullptr);
  }
  // Saves under the typed name; the options dialog gets `options` to run
  // inside it, then OK (or Cancel when ok is false).
  void Save(const std::optional<std::string>& typed, bool ok = true,
            std::function<void(TSaveStkDlg&)> options = {}) {
    Script().FileAnswers.push_back(typed);
    if (typed) {
      wintest::WhenModal([ok, options](QWidget* form) {
        auto* d = static_cast<TSaveStkDlg*>(form);
        if (options) options(*d);
        if (ok)
          d->OKBtnClick(d->OKBtn);
        else
          d->CancelBtn->click();
      });
    }
    w->DataSaveExecute(nullptr);
  }
  std::vector<std::string> Messages() { return Script().Messages(); }
  const ui::TDialogCall* LastFileCall() {
    for (auto it = Script().Calls.rbegin(); it != Script().Calls.rend(); ++it)
      if (it->Kind != ui::TDialogCall::Message) return &*it;
    return nullptr;
  }
  bool InkAt(int x, int y) { return Dark(PaperAt(x, y)); }

  std::unique_ptr<TSaveStkDlg> saveDlg;
};

TEST_F(StrokeFileCommands, ProposedNameIsTheFirstFreeUntitled) {
  for (std::string folder : {SaveDir(), env->Root + "Save"}) {
    SCOPED_TRACE(folder);
    A::FSavePath(*w) = folder;
    WriteBytes(SaveDir() + "Untitled01.stk", {1});
    WriteBytes(SaveDir() + "Untitled02.stk", {1});
    Save(std::nullopt);
    const ui::TDialogCall* call = LastFileCall();
    ASSERT_TRUE(call);
    EXPECT_EQ(call->Kind, ui::TDialogCall::Save);
    EXPECT_EQ(call->InitialDir, folder);
    EXPECT_EQ(call->FileName, SaveDir() + "Untitled03.stk") << "one separator";
    EXPECT_EQ(call->Caption, "message 10");
    EXPECT_EQ(call->Filter, "message 8|*.stk");
  }
  EXPECT_FALSE(Exists(SaveDir() + "Untitled03.stk")) << "a cancelled dialog writes nothing";
}

TEST_F(StrokeFileCommands, StkIsAddedUnlessTheNameEndsSoInAnyCase) {
  AddLine(Doc(), 100, 100, 10);
  ShowAll();
  const std::pair<const char*, const char*> cases[] = {
      {"a.txt", "a.txt.stk"}, {"b.STK", "b.STK"}, {"c", "c.stk"}, {"d.Stk", "d.Stk"}};
  for (auto [typed, written] : cases) {
    SCOPED_TRACE(typed);
    Save(SaveDir() + typed);
    EXPECT_TRUE(Exists(SaveDir() + written));
    TPenReplay2 back(1024, 718);
    std::strcpy(back.FTempPath, Doc().FTempPath);
    EXPECT_EQ(back.LoadFromFile(SaveDir() + written), 0);
    EXPECT_EQ(back.GetCount(), 1);
  }
  EXPECT_EQ(Messages(), std::vector<std::string>{});
}

TEST_F(StrokeFileCommands, SaveTakesTheOptionsTheGridAndTheAuthor) {
  AddLine(Doc(), 100, 100, 10);
  ShowAll();
  A::FGridShown(*w) = true;
  A::FGridCellW(*w) = 100, A::FGridCellH(*w) = 90, A::FGridLeft(*w) = 11;
  A::FGridTop(*w) = 9, A::FGridCols(*w) = 10, A::FGridRows(*w) = 7;
  BoundedCopy(A::FPassword(*w), "secret");
  Save(SaveDir() + "one.stk", true, [](TSaveStkDlg& d) {
    d.TrackBar1->SetPosition(0);
    d.CheckBox2->SetChecked(false);
  });
  TPenReplay2 back(1024, 718);
  std::strcpy(back.FTempPath, Doc().FTempPath);
  ASSERT_EQ(back.LoadFromFile(SaveDir() + "one.stk"), 0);
  EXPECT_EQ(back.FPermissions, 0xFFFFFFFDu);
  EXPECT_EQ(back.FGridCell, (90u << 16) + 100);
  EXPECT_EQ(back.FGridOrigin, (9u << 16) + 11);
  EXPECT_EQ(back.FGridCount, (7u << 16) + 10);
  EXPECT_STREQ(back.FAuthor, "tester");
  EXPECT_STREQ(back.FPassword, "secret");
  // Step 4 keeps points 0, 4, 8 and 10 of the 11 and spreads 3 between.
  auto* stroke = static_cast<TStrokeData*>(back.GotoFirst());
  EXPECT_EQ(stroke->FPointCount, 13);
  // With the grid hidden the file carries none.
  A::FGridShown(*w) = false;
  Save(SaveDir() + "two.stk");
  ASSERT_EQ(back.LoadFromFile(SaveDir() + "two.stk"), 0);
  EXPECT_EQ(back.FGridCell, 0u);
  EXPECT_EQ(back.FGridOrigin, 0u);
  EXPECT_EQ(back.FGridCount, 0u);
}

TEST_F(StrokeFileCommands, CancelledOptionsWriteNothingAndKeepTheDocument) {
  AddLine(Doc(), 100, 100, 10);
  ShowAll();
  Doc().FPermissions = 0xFFFFFFFE;
  Doc().FGridCell = 7;
  A::FGridShown(*w) = true;
  Save(SaveDir() + "none.stk", false, [](TSaveStkDlg& d) { d.CheckBox1->SetChecked(true); });
  EXPECT_FALSE(Exists(SaveDir() + "none.stk"));
  EXPECT_EQ(Doc().FPermissions, 0xFFFFFFFEu);
  EXPECT_EQ(Doc().FGridCell, 7u);
  EXPECT_EQ(Messages(), std::vector<std::string>{});
}

TEST_F(StrokeFileCommands, ViewOnlySavesOnlyAtPositionZero) {
  AddLine(Doc(), 100, 100, 10);
  ShowAll();
  A::FViewOnly(*w) = 1;
  w->DataSaveExecute(nullptr);
  EXPECT_EQ(Messages(), std::vector<std::string>{"message 15"});
  EXPECT_EQ(LastFileCall(), nullptr) << "no file dialog away from position 0";
  w->GotoFirstExecute(nullptr);
  Save(SaveDir() + "start.stk");
  EXPECT_TRUE(Exists(SaveDir() + "start.stk"));
}

// Line 1 goes with the file and the reason, as a failed export tells them.
TEST_F(StrokeFileCommands, FailedSaveNamesTheFileAndTheReason) {
  AddLine(Doc(), 100, 100, 10);
  ShowAll();
  ::mkdir((SaveDir() + "folder.stk").c_str(), 0700);
  const std::pair<std::string, int> cases[] = {{env->Root + "no/such/folder/x.stk", ENOENT},
                                               {SaveDir() + "folder.stk", EISDIR}};
  for (const auto& [path, error] : cases) {
    SCOPED_TRACE(path);
    Script().Calls.clear();
    Save(path);
    EXPECT_EQ(Messages(), std::vector<std::string>{"message 1\n" + path + ": " + std::strerror(error)});
  }
}

// A sheet whose stroke file the reader would refuse is not saved, by the
// save command or at close: the file there stays as it was, and the word
// says why. (Here a mask too wide for the picture budget, placed as a
// command that does not ask would place it.)
TEST_F(StrokeFileCommands, ASaveThatWouldNotOpenAgainIsRefused) {
  Doc().AddStamp2(std::make_shared<TBitmap>(8185, 8198), 0, 0, 100, 100);
  ShowAll();
  const std::string path = SaveDir() + "full.stk", old = "the file as it was";
  std::ofstream(path) << old;
  const std::string reason = ": the sheet is too full: written with this sampling step, the file could not be "
                             "opened again";
  Save(path);
  EXPECT_EQ(Messages(), std::vector<std::string>{"message 1\n" + path + reason});
  A::FOutStrokePath(*w) = path;
  w->show();
  EXPECT_TRUE(w->close());
  EXPECT_EQ(Messages().size(), 2u);
  EXPECT_EQ(Messages().back(), "message 1\n" + path + reason);
  std::ifstream in(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), old);
}

// A 256-byte author in the settings is the author of the files the save
// command writes, all 256 bytes of it, so they open as the user's own.
TEST_F(StrokeFileCommands, AnAuthorOf256BytesIsSavedWhole) {
  const std::string author = std::string(255, 'a') + "b";
  WriteSetting(TTextSetting::Author, author);
  NewWindow();  // the author is read at start
  AddLine(Doc(), 100, 100, 10);
  ShowAll();
  Save(SaveDir() + "mine.stk", true, [](TSaveStkDlg& d) { d.CheckBox1->SetChecked(false); });
  TPenReplay2 back(1024, 718);
  std::strcpy(back.FTempPath, Doc().FTempPath);
  ASSERT_EQ(back.LoadFromFile(SaveDir() + "mine.stk"), 0);
  EXPECT_EQ(std::string(back.FAuthor, sizeof back.FAuthor), author);
  EXPECT_EQ(back.FPermissions & 1, 0u) << "others may not open it";
  Open(SaveDir() + "mine.stk");
  EXPECT_EQ(Messages(), std::vector<std::string>{}) << "the user's own file";
  EXPECT_EQ(Doc().GetCount(), 1);
}

TEST_F(StrokeFileCommands, OpenReplacesTheSheetAndShowsItWhole) {
  AddLine(Doc(), 100, 600, 10);
  ShowAll();
  w->RadioButton2->SetChecked(true);
  w->RadioButton1Click(w->RadioButton2);
  ASSERT_EQ(A::FZoom(*w), 2.0f);
  const std::string path = WriteFile("two.stk", {});
  Open(path);
  EXPECT_EQ(LastFileCall()->Caption, "message 6");
  EXPECT_EQ(LastFileCall()->InitialDir, SaveDir());
  EXPECT_EQ(Messages(), std::vector<std::string>{});
  EXPECT_EQ(A::FZoom(*w), 1.0f);
  EXPECT_TRUE(w->RadioButton1->Checked());
  EXPECT_EQ(Doc().GetCount(), 2);
  EXPECT_EQ(w->PlayerBar->Max(), 2);
  EXPECT_EQ(Position(), 2);
  EXPECT_EQ(A::FViewOnly(*w), 0);
  EXPECT_TRUE(InkAt(150, 100));
  EXPECT_TRUE(InkAt(150, 140));
  EXPECT_FALSE(InkAt(120, 600)) << "the old sheet is gone";
  EXPECT_TRUE(Dark(OverviewAt(150 / 4, 100 / 4)));
}

TEST_F(StrokeFileCommands, CancelledOpenChangesNothing) {
  AddLine(Doc(), 100, 100, 10);
  ShowAll();
  w->RedrawPaper();
  Open(std::nullopt);
  EXPECT_EQ(Doc().GetCount(), 1);
  EXPECT_TRUE(InkAt(110, 100));
}

// An open that fails changes nothing: not the sheet, its document, its
// play position, zoom or view-only state, nor the sample shown; whatever
// the road, and however it fails: a reading result, a refusal, or an error
// part-way through the file (three strokes read, a damaged stamp, fifty
// strokes after it).
TEST_F(StrokeFileCommands, AFailedOpenChangesNothing) {
  const std::string damaged = SaveDir() + "damaged.stk", huge = SaveDir() + "huge.stk",
                    junk = SaveDir() + "junk.stk", longer = SaveDir() + "longer.stk";
  WriteWithRecord(damaged, 3, DamagedStamp(), 50);
  WriteWithRecord(huge, 3, HugeBackground(), 0);
  WriteBytes(junk, {'n', 'o', 't', ' ', 'a', ' ', 's', 't', 'r', 'o', 'k', 'e', ' ', 'f', 'i', 'l', 'e'});
  TPenReplay2 empty(1024, 718);
  std::vector<std::uint8_t> image = stroke_image::BuildImage(empty, 1);
  image.push_back(0);
  WriteBytes(longer, image);
  TFileSpec theirs;
  theirs.Author = "someone";
  theirs.Permissions = 0xFFFFFFFE;
  const std::string refused = WriteFile("theirs.stk", theirs);
  const struct {
    const char* Name;
    std::string Path, Message;
  } cases[] = {
      {"missing", SaveDir() + "missing.stk", "message 2"},
      {"not a stroke file", junk, "message 4"},
      {"size field wrong", longer, "message 3"},
      {"another author's, may not be opened", refused, "message 11"},
      {"a damaged stamp among strokes", damaged, damaged + ": not a BMP picture"},
      {"a picture beyond its budget", huge,
       huge + ": the picture of 16000 x 10000 pixels needs 458 MiB, more than the 192 MiB a picture may take"},
  };
  // The sheet: three strokes stepped back to two, at 200 %, view only,
  // over a sample.
  OpenSample(WriteFile("sample.stk", {}));
  for (int i = 0; i < 3; ++i) AddLine(Doc(), 100, 560 + 40.0f * float(i), 30);
  ShowAll();
  w->GotoPrevExecute(nullptr);
  w->RadioButton2->SetChecked(true);
  w->RadioButton1Click(w->RadioButton2);
  ASSERT_EQ(A::FZoom(*w), 2.0f);
  A::FViewOnly(*w) = 1;
  const TBitmap paper = Paper();
  const TPenReplay2* document = &Doc();
  const TPenReplay2* sample = A::FSampleDocument(*w).get();
  const TVEXAPenData* current = Doc().GetCurrent();
  for (const char* road : {"open command", "sample command", "command line"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(road) + ", " + c.Name);
      Script().Calls.clear();
      ui::Protect([&] {
        if (road[0] == 'o') Open(c.Path);
        else if (road[0] == 's') OpenSample(c.Path);
        else A::ProcessCommandLine(*w, {c.Path});
      });
      EXPECT_EQ(Messages(), std::vector<std::string>{c.Message});
      EXPECT_EQ(&Doc(), document);
      EXPECT_EQ(Doc().GetCount(), 3);
      EXPECT_EQ(Doc().GetCurrent(), current);
      EXPECT_EQ(Position(), 2);
      EXPECT_EQ(w->PlayerBar->Max(), 3);
      EXPECT_EQ(A::FZoom(*w), 2.0f);
      EXPECT_EQ(A::FViewOnly(*w), 1);
      EXPECT_EQ(A::FSampleDocument(*w).get(), sample);
      EXPECT_TRUE(A::FSampleShown(*w));
      EXPECT_EQ(sample->GetCount(), 2);
      EXPECT_TRUE(SameBitmap(Paper(), paper)) << "the paper shows what it showed";
    }
  }
}

// -s:g.stk, then g.stk opened from the dialog or as the sample, and the
// open fails: g.stk is no stroke file, another author's that may not be
// opened, or one that fails part-way. The close leaves g.stk whole and says
// why, on each road.
TEST_F(StrokeFileCommands, TheCloseNeverWritesOverAFileWhoseOpenFailed) {
  const std::string junk = SaveDir() + "junk.stk", damaged = SaveDir() + "damaged.stk";
  TFileSpec theirs;
  theirs.Author = "someone";
  theirs.Permissions = 0xFFFFFFFE;  // others may not open it
  for (const char* road : {"open command", "sample command"}) {
    // Anew for each road: one written over on a road would open on the next.
    WriteBytes(junk, {'n', 'o', 't', ' ', 's', 't', 'k'});
    WriteWithRecord(damaged, 3, DamagedStamp(), 50);
    const struct {
      const char* Name;
      std::string Path, Shown;
    } cases[] = {
        {"not a stroke file", junk, "message 4"},
        {"another author's file that may not be opened", WriteFile("theirs.stk", theirs), "message 11"},
        {"an open that fails part-way", damaged, damaged + ": not a BMP picture"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(road) + ", " + c.Name);
      const std::string before = ReadAll(c.Path);
      NewWindow();
      Script().Calls.clear();
      AddLine(Doc(), 100, 600, 30);  // the sheet being written
      ShowAll();
      A::ProcessCommandLine(*w, {"-s:" + c.Path});
      ui::Protect([&] { road[0] == 'o' ? Open(c.Path) : OpenSample(c.Path); });
      EXPECT_TRUE(w->close());
      EXPECT_EQ(Messages(), (std::vector<std::string>{c.Shown, "message 1\n" + c.Path +
                                                                  ": it could not be opened in this run, so it is "
                                                                  "not written over"}));
      EXPECT_TRUE(ReadAll(c.Path) == before) << "the file stays as it was";
    }
  }
}

// A refused file is an open that failed: the sheet before it stays, view
// only as it was.
TEST_F(StrokeFileCommands, OwnershipRule) {
  struct {
    const char* Name;
    const char* Author;
    std::uint32_t Permissions;
    std::vector<std::string> Shown;
    int ViewOnly;
    bool Opened;
  } const cases[] = {
      {"other, may not edit", "someone", 0xFFFFFFFD, {"message 12"}, 1, true},
      {"other, may not open", "someone", 0xFFFFFFFE, {"message 11"}, 1, false},
      {"other, may do both", "someone", 0xFFFFFFFF, {}, 0, true},
      {"own, both bits clear", "tester", 0xFFFFFFFC, {}, 0, true},
      {"own name, other password", "tester", 0xFFFFFFFE, {"message 11"}, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    w->WriteClearExecute(nullptr);
    AddLine(Doc(), 100, 600, 10);
    ShowAll();
    w->RedrawPaper();
    Script().Calls.clear();
    A::FViewOnly(*w) = 1;
    TFileSpec spec;
    spec.Author = c.Author;
    spec.Permissions = c.Permissions;
    if (std::string(c.Name).find("other password") != std::string::npos) spec.Password = "guess";
    Open(WriteFile("file.stk", spec));
    EXPECT_EQ(Messages(), c.Shown);
    EXPECT_EQ(A::FViewOnly(*w), c.ViewOnly);
    EXPECT_EQ(Doc().GetCount(), c.Opened ? 2 : 1);
    EXPECT_EQ(w->PlayerBar->Max(), c.Opened ? 2 : 1);
    EXPECT_EQ(InkAt(150, 100), c.Opened);
    EXPECT_EQ(InkAt(110, 600), !c.Opened) << "the sheet before stays when refused";
    if (!c.Opened) {
      EXPECT_STREQ(Doc().FAuthor, "") << "nothing of the file is taken";
    }
  }
}

// An author of 256 bytes is kept whole in the file, so a window whose
// author has the same first 255 bytes is another author.
TEST_F(StrokeFileCommands, AuthorsDifferingInTheLastOf256BytesAreTwo) {
  const std::string mine(255, 'a');
  std::fill(std::begin(A::FAuthor(*w)), std::end(A::FAuthor(*w)), 0);
  BoundedCopy(A::FAuthor(*w), mine.c_str());
  TFileSpec spec;
  spec.Author = mine + "b";
  spec.Permissions = 0xFFFFFFFE;  // others may not open it
  Open(WriteFile("file.stk", spec));
  EXPECT_EQ(Messages(), std::vector<std::string>{"message 11"});
  EXPECT_EQ(Doc().GetCount(), 0);
  spec.Author = mine;
  Script().Calls.clear();
  Open(WriteFile("file.stk", spec));
  EXPECT_TRUE(Messages().empty()) << "the same 255 bytes: the window's own file";
  EXPECT_EQ(Doc().GetCount(), 2);
}

TEST_F(StrokeFileCommands, ViewOnlyDocumentAtStartAndAway) {
  TFileSpec spec;
  spec.Author = "someone";
  spec.Permissions = 0xFFFFFFFD;
  Open(WriteFile("view.stk", spec));
  ASSERT_EQ(A::FViewOnly(*w), 1);
  Script().Calls.clear();
  w->DataSaveExecute(nullptr);
  EXPECT_EQ(Messages(), std::vector<std::string>{"message 15"}) << "opened at its end";
  w->GotoFirstExecute(nullptr);
  Save(SaveDir() + "copy.stk");
  EXPECT_TRUE(Exists(SaveDir() + "copy.stk"));
}

TEST_F(StrokeFileCommands, BackgroundOfTheFileAndThenNone) {
  TFileSpec picture;
  picture.BackKind = 2;
  Open(WriteFile("picture.stk", picture));
  ASSERT_TRUE(A::FBackImage(*w));
  EXPECT_EQ(A::FBackImage(*w)->Width(), 64);
  EXPECT_EQ(A::FBackKind(*w), 2);
  EXPECT_EQ(A::FBackMode(*w), 2);
  EXPECT_TRUE(A::FBackTempFile(*w));
  ASSERT_TRUE(Exists(TempPicture()));
  struct stat folder {};
  ASSERT_EQ(::stat(shell::FolderOf(TempPicture()).c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u) << "the run's own";
  EXPECT_FALSE(Exists(env->Root + "TMP%ZUMO3%GND%IMG.bmp")) << "nothing in the program folder";
  TBitmap copy;
  copy.LoadFromFile(TempPicture());
  EXPECT_TRUE(SameBitmap(copy, *A::FBackImage(*w)));
  TBGDialog& chooser = *A::FBGDialog(*w);
  EXPECT_EQ(chooser.FStyle, 2);
  EXPECT_EQ(chooser.FPendingImage, TempPicture());
  EXPECT_TRUE(chooser.RadioButton3->Checked());
  EXPECT_TRUE(chooser.RadioButton6->Checked()) << "centre";
  EXPECT_EQ(PaperAt(512, 359), TColor(0x00C0FF)) << "the picture is on the paper";

  Open(WriteFile("plain.stk", {}));
  EXPECT_FALSE(Exists(TempPicture()));
  EXPECT_FALSE(A::FBackTempFile(*w));
  EXPECT_EQ(A::FBackImage(*w), nullptr);
  EXPECT_EQ(chooser.FStyle, 0);
  EXPECT_TRUE(chooser.RadioButton1->Checked());
  EXPECT_EQ(chooser.FPendingImage, "");
  EXPECT_EQ(PaperAt(512, 359), clWhite);

  Open(SaveDir() + "picture.stk");
  ASSERT_TRUE(Exists(TempPicture()));
  w.reset();
  EXPECT_TRUE(RunFolders().isEmpty()) << "the run's folder goes with the window";
}

// The copy is only for the background chooser: an open whose copy cannot
// be written anywhere (neither beside the program nor in a run folder)
// still opens the whole file with its background, and the command line
// goes on to its next argument.
TEST_F(StrokeFileCommands, BackgroundOfTheFileWhenItsCopyCannotBeWritten) {
  TFileSpec picture;
  picture.BackKind = 2;
  const std::string path = WriteFile("picture.stk", picture);
  A::FExeDir(*w) = env->Root + "no-such-program-folder/";
  testenv::TScopedEnv runtimeDir("XDG_RUNTIME_DIR", env->Root + "no-such-runtime-folder");
  testenv::TScopedEnv tmpDir("TMPDIR", env->Root + "no-such-temporary-folder");
  for (const char* how : {"open command", "command line"}) {
    SCOPED_TRACE(how);
    w->WriteClearExecute(nullptr);
    Script().Calls.clear();
    if (how[0] == 'o') {
      EXPECT_NO_THROW(Open(path));
    } else {
      ui::Protect([&] { A::ProcessCommandLine(*w, {path, "-w:800"}); });
      EXPECT_EQ(A::FOutWidth(*w), 800) << "the rest of the command line is taken";
    }
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Doc().GetCount(), 2);
    EXPECT_EQ(w->PlayerBar->Max(), 2);
    EXPECT_EQ(w->PlayerBar->Position(), 2) << "drawn to its end";
    EXPECT_TRUE(InkAt(150, 100));
    ASSERT_TRUE(A::FBackImage(*w));
    EXPECT_EQ(A::FBackKind(*w), 2);
    EXPECT_EQ(PaperAt(512, 359), TColor(0x00C0FF)) << "the picture from memory";
    TBGDialog& chooser = *A::FBGDialog(*w);
    EXPECT_EQ(chooser.FStyle, 2);
    EXPECT_TRUE(chooser.RadioButton3->Checked());
    EXPECT_EQ(chooser.FPendingImage, "") << "no file for the chooser";
    EXPECT_EQ(chooser.StaticText1->Caption(), "");
  }
  EXPECT_FALSE(Exists(env->Root + "no-such-program-folder"));
}

// A copy whose write fails part-way in the run's folder, which an earlier
// open made, leaves no cut-off picture there and the chooser without a
// file; the open goes on.
TEST_F(StrokeFileCommands, BackgroundCopyThatFailsPartWayLeavesNoPicture) {
  TFileSpec picture;
  picture.BackKind = 2;
  Open(WriteFile("first.stk", picture));
  ASSERT_TRUE(Exists(TempPicture()));
  const std::string second = WriteFile("second.stk", picture);
  TBGDialog& chooser = *A::FBGDialog(*w);
  Script().Calls.clear();
  {
    // The picture is 9,270 bytes; the limit lets its start through.
    struct TFileSizeLimit {
      rlimit Old{};
      explicit TFileSizeLimit(rlim_t bytes) {
        shell::IgnoreFileSizeSignal();
        ::getrlimit(RLIMIT_FSIZE, &Old);
        rlimit r = Old;
        r.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &r);
      }
      ~TFileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &Old); }
    } limit(4096);
    EXPECT_NO_THROW(Open(second));
  }
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Doc().GetCount(), 2);
  EXPECT_EQ(PaperAt(512, 359), TColor(0x00C0FF)) << "the picture from memory";
  EXPECT_EQ(chooser.FPendingImage, "") << "no file for the chooser";
  EXPECT_FALSE(Exists(TempPicture())) << "no cut-off picture left";
}

// While a sample is shown the paper comes from the sample layer, so an
// opened file's background, or its lack of one, has to reach that layer.
TEST_F(StrokeFileCommands, BackgroundOfTheFileWhileASampleIsShown) {
  TFileSpec picture;
  picture.BackKind = 2;
  const std::string withPicture = WriteFile("picture.stk", picture);
  const std::string plain = WriteFile("plain.stk", {});
  OpenSample(WriteFile("sample.stk", {}));
  ASSERT_TRUE(A::FSampleShown(*w));
  Open(withPicture);
  EXPECT_EQ(PaperAt(512, 359), TColor(0x00C0FF)) << "the centred picture shows";
  Open(plain);
  EXPECT_EQ(PaperAt(512, 359), clWhite) << "no picture of the earlier file stays";
  EXPECT_FALSE(Exists(TempPicture()));
  // The sample opened over the picture, then a file without one.
  Open(withPicture);
  OpenSample(SaveDir() + "sample.stk");
  ASSERT_EQ(PaperAt(512, 359), TColor(0x00C0FF));
  Open(plain);
  EXPECT_EQ(PaperAt(512, 359), clWhite);
  EXPECT_TRUE(A::FSampleShown(*w));
  EXPECT_EQ(Messages(), std::vector<std::string>{});
}

TEST_F(StrokeFileCommands, TexturePresetsTheTexturePage) {
  TFileSpec texture;
  texture.BackKind = 1;
  Open(WriteFile("texture.stk", texture));
  TBGDialog& chooser = *A::FBGDialog(*w);
  EXPECT_EQ(chooser.FStyle, 1);
  EXPECT_EQ(chooser.FPendingTexture, TempPicture());
  EXPECT_TRUE(chooser.RadioButton2->Checked());
  EXPECT_EQ(PaperAt(1000, 700), TColor(0x00C0FF)) << "tiled";
}

class StoredGrid : public StrokeFileCommands {
 protected:
  // Opens a file whose grid words hold these values.
  void OpenGrid(int cw, int ch, int left, int top, int cols, int rows, bool sample = false) {
    TFileSpec spec;
    spec.GridCell = (std::uint32_t(ch) << 16) + std::uint32_t(cw);
    spec.GridOrigin = (std::uint32_t(top) << 16) + std::uint32_t(left);
    spec.GridCount = (std::uint32_t(rows) << 16) + std::uint32_t(cols);
    const std::string path = WriteFile("grid.stk", spec);
    sample ? OpenSample(path) : Open(path);
  }
  std::vector<int> Grid() {
    return {A::FGridCellW(*w), A::FGridCellH(*w), A::FGridLeft(*w),
            A::FGridTop(*w),   A::FGridCols(*w),  A::FGridRows(*w)};
  }
  int Asked() {
    int n = 0;
    for (const auto& c : Script().Calls)
      if (c.Kind == ui::TDialogCall::Message && c.Text == "message 14" && c.Caption == "message 13") ++n;
    return n;
  }
};

TEST_F(StoredGrid, SameGridAsksOnlyWhileHidden) {
  const std::vector<int> current = Grid();  // 250 x 250, 4 x 2 at (11, 109)
  A::FGridShown(*w) = true;
  OpenGrid(250, 250, 11, 109, 4, 2);
  EXPECT_EQ(Asked(), 0);
  A::FGridShown(*w) = false;
  w->CheckBox2->SetChecked(false);
  OpenGrid(250, 250, 11, 109, 4, 2);
  EXPECT_EQ(Asked(), 1);
  EXPECT_TRUE(A::FGridShown(*w));
  EXPECT_TRUE(w->CheckBox2->Checked());
  EXPECT_EQ(Grid(), current);
}

TEST_F(StoredGrid, CancelKeepsTheWindowsGrid) {
  const std::vector<int> current = Grid();
  Script().MessageAnswers.push_back(ui::mrCancel);
  OpenGrid(100, 100, 11, 9, 10, 7);
  EXPECT_EQ(Asked(), 1);
  EXPECT_EQ(Grid(), current);
  EXPECT_FALSE(A::FGridShown(*w));
}

TEST_F(StoredGrid, MissingSizesAndCountsAreFilledIn) {
  OpenGrid(0, 50, 3, 4, 0, 0);
  EXPECT_EQ(Grid(), (std::vector<int>{50, 50, 3, 4, 21, 15}));
  EXPECT_EQ(A::FPreset(*w), 18);
  EXPECT_TRUE(A::FSplitCols(*w));
  EXPECT_TRUE(A::FSplitRows(*w));
  EXPECT_EQ(A::FFirstPreset(*w), 14) << "the preset is among the five rows shown";
  EXPECT_TRUE(A::FGridShown(*w));
  // A cell height of 0 takes the width.
  OpenGrid(100, 0, 0, 0, 5, 0);
  EXPECT_EQ(Grid(), (std::vector<int>{100, 100, 0, 0, 5, 8}));
  EXPECT_EQ(A::FPreset(*w), 8);
  EXPECT_EQ(A::FFirstPreset(*w), 8);
}

TEST_F(StoredGrid, PresetMatchInTheWorkingAndTheSampleForm) {
  // Preset cells: index 8 is 100, index 11 is 76; 33 is none.
  struct {
    int CellW, CellH;
    bool Sample;
    int Preset;
    bool SplitCols, SplitRows;  // from true, false
  } const cases[] = {
      {100, 76, false, 8, true, true},  {100, 33, false, 8, true, false},
      {33, 76, false, 11, false, true}, {100, 76, true, 8, true, false},
      {100, 33, true, 8, true, false},  {33, 76, true, 11, false, true},
      {33, 34, false, 2, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.CellW << " x " << c.CellH << (c.Sample ? " sample" : ""));
    A::FPreset(*w) = 2;
    A::FSplitCols(*w) = true;
    A::FSplitRows(*w) = false;
    A::FGridShown(*w) = false;
    OpenGrid(c.CellW, c.CellH, 1, 1, 3, 3, c.Sample);
    EXPECT_EQ(A::FPreset(*w), c.Preset);
    EXPECT_EQ(A::FSplitCols(*w), c.SplitCols);
    EXPECT_EQ(A::FSplitRows(*w), c.SplitRows);
    EXPECT_EQ(A::FGridCellW(*w), c.CellW);
  }
}

TEST_F(StrokeFileCommands, SampleShownOwnedAndRefused) {
  OpenSample(WriteFile("sample.stk", {}));
  EXPECT_EQ(LastFileCall()->Caption, "message 5");
  EXPECT_TRUE(A::FSampleShown(*w));
  EXPECT_EQ(A::FSampleDocument(*w)->GetCount(), 2);
  const TColor pale = PaperAt(150, 100);
  EXPECT_NE(pale, clWhite);
  EXPECT_FALSE(Dark(pale)) << "the sample is drawn faint";
  EXPECT_EQ(Doc().GetCount(), 0) << "the working document is untouched";

  // Another author's sample: bit 1 does not matter, bit 0 refuses.
  TFileSpec other;
  other.Author = "someone";
  other.Permissions = 0xFFFFFFFD;
  OpenSample(WriteFile("other.stk", other));
  EXPECT_TRUE(A::FSampleShown(*w));
  EXPECT_EQ(Messages(), std::vector<std::string>{});
  // Refused, it is an open that failed: the sample before stays.
  other.Permissions = 0xFFFFFFFE;
  OpenSample(WriteFile("refused.stk", other));
  EXPECT_EQ(Messages(), std::vector<std::string>{"message 11"});
  EXPECT_TRUE(A::FSampleShown(*w));
  EXPECT_EQ(A::FSampleDocument(*w)->GetCount(), 2);
  EXPECT_EQ(PaperAt(150, 100), pale);
}

TEST_F(StrokeFileCommands, SampleCancelledOrUnreadable) {
  OpenSample(WriteFile("sample.stk", {}));
  ASSERT_TRUE(A::FSampleShown(*w));
  OpenSample(std::nullopt);
  EXPECT_FALSE(A::FSampleShown(*w));
  EXPECT_EQ(A::FSampleDocument(*w)->GetCount(), 0);
  EXPECT_EQ(PaperAt(150, 100), clWhite);

  // A file that cannot be read (results 5 and 1 here) leaves the sample as
  // it was, shown or hidden.
  TPenReplay2 major2(1024, 718);
  auto image = stroke_image::BuildImage(major2, 1);
  image[6] = 2;  // version 0x00020003
  WriteBytes(SaveDir() + "major2.stk", image);
  OpenSample(SaveDir() + "major2.stk");
  EXPECT_FALSE(A::FSampleShown(*w));
  OpenSample(SaveDir() + "sample.stk");
  ASSERT_TRUE(A::FSampleShown(*w));
  const TColor pale = PaperAt(150, 100);
  for (const char* name : {"major2.stk", "missing.stk"}) {
    SCOPED_TRACE(name);
    OpenSample(SaveDir() + name);
    EXPECT_TRUE(A::FSampleShown(*w));
    EXPECT_EQ(A::FSampleDocument(*w)->GetCount(), 2);
    EXPECT_EQ(PaperAt(150, 100), pale);
  }
  EXPECT_EQ(Messages(), (std::vector<std::string>{"message 18", "message 18", "message 2"}));
}

TEST_F(StrokeFileCommands, EachReadingResultHasItsMessage) {
  TPenReplay2 empty(1024, 718);
  const std::vector<std::uint8_t> good = stroke_image::BuildImage(empty, 1);
  auto longer = good;
  longer.push_back(0);
  auto major2 = good;
  major2[6] = 2;
  auto minor4 = good;
  minor4[4] = 4;
  std::vector<std::uint8_t> sealedJunk = {'z', 'U', 'E', 'D'};
  sealedJunk.resize(80, 7);
  struct {
    const char* Name;
    std::vector<std::uint8_t> Bytes;
    std::string Message;
  } const cases[] = {
      {"missing", {}, "message 2"},
      {"longer", longer, "message 3"},
      {"short", {'Z', 'U', 'm', '3', 0, 0}, "message 4"},
      {"sealed junk", sealedJunk, "message 3"},
      {"major 2", major2, "message 18"},
      {"minor 4", minor4, "version 1.04 is newer"},
  };
  AddLine(Doc(), 100, 600, 10);
  ShowAll();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Script().Calls.clear();
    const std::string path = SaveDir() + c.Name;
    if (!c.Bytes.empty()) WriteBytes(path, c.Bytes);
    Open(path);
    EXPECT_EQ(Messages(), std::vector<std::string>{c.Message});
    EXPECT_EQ(Doc().GetCount(), 1) << "the sheet stays";
    EXPECT_EQ(Position(), 1);
  }
}

TEST_F(StrokeFileCommands, CtrlOOpens) {
  const std::string path = WriteFile("hot.stk", {});
  Script().FileAnswers.push_back(path);
  ui::TMessage m;
  m.Msg = ui::WM_HOTKEY;
  m.WParam = std::uintptr_t(A::FHotKeyIds(*w)[6]);
  bool handled = false;
  w->AppMessage(m, handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(Doc().GetCount(), 2);
}

}  // namespace
