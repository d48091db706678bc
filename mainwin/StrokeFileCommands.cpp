// The stroke-file commands: saving the sheet, opening a file in its place,
// and loading a file as the sample to trace over; with what opening shares
// with the command line: the reading result's message, the ownership rule
// and taking over the file's background; and the stroke file written at
// close.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>

#include "dialogs/BGDlg.h"
#include "dialogs/SaveDialog.h"
#include "engine/FuzzyLine.h"
#include "mainwin/MainB.h"
#include "mainwin/MessageList.h"
#include "platform/ui/TextFormat.h"

namespace {

// Message lines of these commands.
enum {
  kSaveFailed = 1,
  kCannotOpen = 2,
  kDamaged = 3,  // size field wrong, or decoding failed
  kNotStrokeFile = 4,
  kOthersMayNotOpen = 11,
  kOthersMayNotEdit = 12,
  kGridCaption = 13,
  kGridQuestion = 14,
  kViewOnlySave = 15,
  kTempOrMajorFailed = 18,
  kNewerVersion = 19,
};

bool NameTaken(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::string WithSeparator(const std::string& folder) {
  return folder.empty() || folder.back() == '/' ? folder : folder + "/";
}

// Untitled01.stk, Untitled02.stk, ...: the first name not yet in the folder.
std::string ProposedStrokeName(const std::string& folder) {
  const std::string base = WithSeparator(folder);
  char name[32];
  for (int n = 1;; ++n) {
    std::snprintf(name, sizeof name, "Untitled%02d.stk", n);
    if (!NameTaken(base + name) || n == 999999) return base + name;
  }
}

// The name as typed, with ".stk" added unless it already ends so in any case.
std::string WithStrokeExtension(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  std::string ext = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? "" : path.substr(dot);
  for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
  return ext == ".STK" ? path : path + ".stk";
}

bool SameField(const char (&a)[256], const char (&b)[256]) { return std::strncmp(a, b, 256) == 0; }

// The six grid values a document stores in its three words.
struct TStoredGrid {
  std::int32_t CellW, CellH, Left, Top, Cols, Rows;
  explicit TStoredGrid(const TPenReplay2& d)
      : CellW(std::int32_t(d.FGridCell & 0xFFFF)), CellH(std::int32_t(d.FGridCell >> 16)),
        Left(std::int32_t(d.FGridOrigin & 0xFFFF)), Top(std::int32_t(d.FGridOrigin >> 16)),
        Cols(std::int32_t(d.FGridCount & 0xFFFF)), Rows(std::int32_t(d.FGridCount >> 16)) {}
};

// The file a path names at the end of its links; none when it does not exist.
std::optional<TFileIdentity> IdentityOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return TFileIdentity{std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)};
}

// Message line 1 with the file and the reason, as a failed export names them.
std::string SaveFailure(const std::string& line, const std::string& path, const std::string& reason) {
  return line + "\n" + path + ": " + reason;
}

// Why a save failed, by its result and errno.
std::string SaveFailureReason(int result) {
  if (result == TPenReplay2::kSaveRefused)
    return "the sheet is too full: written with this sampling step, the file could not be opened again";
  return std::strerror(errno);
}

int FirstIndexOf(const std::int32_t (&values)[20], std::int32_t v) {
  for (int i = 0; i < 20; ++i)
    if (values[i] == v) return i;
  return -1;
}

}  // namespace

bool TZumo3Win::IsOwnDocument(const TPenReplay2& document) const {
  return SameField(document.FAuthor, FAuthor) && SameField(document.FPassword, FPassword);
}

void TZumo3Win::DataSaveExecute(TObject*) {
  const TSheetAsItStood sheet(*this);
  if (FViewOnly && SheetPosition() != 0) {
    ui::ShowMessage(FMessages->Strings(kViewOnlySave), this);
    return;
  }
  DataSaveDialog.InitialDir = FSavePath;
  DataSaveDialog.FileName = ProposedStrokeName(FSavePath);
  if (!DataSaveDialog.Execute()) return;
  const std::string path = WithStrokeExtension(DataSaveDialog.FileName);
  if (!SaveStkDlg) return;  // made at program start
  SaveStkDlg->FDocument = FDocument.get();
  SaveStkDlg->ShowModal();
  if (SaveStkDlg->FConfirmed == 0) return;
  FDocument->FPermissions = SaveStkDlg->FPermissions;
  if (FGridShown) {
    FDocument->FGridCell = (std::uint32_t(FGridCellH) << 16) + std::uint32_t(FGridCellW);
    FDocument->FGridOrigin = (std::uint32_t(FGridTop) << 16) + std::uint32_t(FGridLeft);
    FDocument->FGridCount = (std::uint32_t(FGridRows) << 16) + std::uint32_t(FGridCols);
  } else {
    FDocument->FGridCell = FDocument->FGridOrigin = FDocument->FGridCount = 0;
  }
  if (const int result = FDocument->SaveToFile(path, SaveStkDlg->FSamplingStep, FAuthor, FPassword))
    ui::ShowMessage(SaveFailure(FMessages->Strings(kSaveFailed), path, SaveFailureReason(result)), this);
}

std::unique_ptr<TPenReplay2> TZumo3Win::ReadForOpen(const std::string& path, bool sample, bool& viewOnly) {
  auto read = std::make_unique<TPenReplay2>(ImgA->Width(), ImgA->Height());
  const TPenReplay2& like = sample ? *FSampleDocument : *FDocument;
  std::memcpy(read->FTempPath, like.FTempPath, sizeof read->FTempPath);
  read->SetPenColor(like.FPenColor);
  read->SetStampColor(like.FStampColor);
  int result = 0;
  try {
    result = read->LoadFromFile(path);
  } catch (...) {
    // A picture or memory error: the items before it are no open.
    RememberUnreadFile(path);
    throw;
  }
  ShowLoadResult(read.get(), result);
  const TOwnership ownership = result == 0 ? ApplyOwnershipRule(*read, sample) : TOwnership::kRefused;
  if (ownership == TOwnership::kRefused) {
    RememberUnreadFile(path);
    return nullptr;
  }
  viewOnly = ownership == TOwnership::kViewOnly;
  return read;
}

void TZumo3Win::TakeDocument(std::unique_ptr<TPenReplay2> read, bool viewOnly) {
  // The save options dialog, should it be open, estimates the sheet shown.
  if (SaveStkDlg && SaveStkDlg->FDocument == FDocument.get()) SaveStkDlg->FDocument = read.get();
  FDocument = std::move(read);
  FViewOnly = viewOnly;
}

void TZumo3Win::DataOpenExecute(TObject*) {
  DataOpenDialog.InitialDir = FSavePath;
  if (!DataOpenDialog.Execute()) return;
  bool viewOnly = false;
  std::unique_ptr<TPenReplay2> read = ReadForOpen(DataOpenDialog.FileName, false, viewOnly);
  if (!read) return;
  DataStopExecute(nullptr);
  FStrokeUnfinished = false;
  WriteClearExecute(nullptr);
  TakeDocument(std::move(read), viewOnly);
  FZoomIndex = 0;
  RadioButton1->SetChecked(true);
  RadioButton1Click(RadioButton1);
  PlayerBar->SetPosition(0);
  PlayerBar->SetMax(FDocument->GetCount());
  PlayerBar->SetSelEnd(0);
  PaintPlayBar();
  TakeDocumentBackground();
  OfferStoredGrid(FDocument.get());
  // Every layer again: while a sample is shown, the sample layer is what
  // carries the new background onto the paper.
  FullRedraw();
  GotoFirstExecute(nullptr);
  GotoLastExecute(nullptr);
}

void TZumo3Win::OpenWordGNDExecute(TObject*) {
  OpenSampleDialog.InitialDir = FSavePath;
  if (!OpenSampleDialog.Execute()) {
    FSampleShown = false;
  } else {
    bool viewOnly = false;  // no matter for tracing over a sample
    std::unique_ptr<TPenReplay2> read = ReadForOpen(OpenSampleDialog.FileName, true, viewOnly);
    if (!read) return;  // the sample shown before stays
    FSampleRenderer->Clear();
    FSampleOverviewRenderer->Clear();
    FSampleDocument = std::move(read);
    FSampleShown = true;
  }
  RenderSample();
  OfferStoredGrid(FSampleDocument.get());
  RenderGridOverlay();
  RedrawPaper();
}

void TZumo3Win::ShowLoadResult(TPenReplay2* document, int result) {
  switch (result) {
    case 0: return;
    case 1: ui::ShowMessage(FMessages->Strings(kCannotOpen), this); return;
    case 2:
    case 4: ui::ShowMessage(FMessages->Strings(kDamaged), this); return;
    case 3: ui::ShowMessage(FMessages->Strings(kNotStrokeFile), this); return;
    case 5: ui::ShowMessage(FMessages->Strings(kTempOrMajorFailed), this); return;
    case 6: {
      char version[32];
      std::snprintf(version, sizeof version, "%d.%02d", int(document->FVersion >> 16),
                    int(document->FVersion & 0xFFFF));
      ui::ShowMessage(ui::FillPlaceholders(FMessages->Strings(kNewerVersion), {version}), this);
      return;
    }
    default: return;
  }
}

TZumo3Win::TOwnership TZumo3Win::ApplyOwnershipRule(const TPenReplay2& document, bool sample) {
  if (IsOwnDocument(document)) return TOwnership::kEditable;
  if (!(document.FPermissions & 1)) {
    ui::ShowMessage(FMessages->Strings(kOthersMayNotOpen), this);
    return TOwnership::kRefused;
  }
  // The permission to edit does not matter for tracing over a sample.
  if (sample || (document.FPermissions & 2)) return TOwnership::kEditable;
  ui::ShowMessage(FMessages->Strings(kOthersMayNotEdit), this);
  return TOwnership::kViewOnly;
}

void TZumo3Win::RememberUnreadFile(const std::string& path) {
  // A file that does not exist holds nothing to lose.
  if (const auto id = IdentityOf(path)) FUnreadFiles.push_back(*id);
}

void TZumo3Win::WriteCloseStrokeFile() {
  // A view-only document away from its start is not written, as by the
  // save command, and without its message.
  if (FOutStrokePath.empty() || (FViewOnly && SheetPosition() != 0)) return;
  const auto target = IdentityOf(FOutStrokePath);
  std::string reason;
  if (target && std::find(FUnreadFiles.begin(), FUnreadFiles.end(), *target) != FUnreadFiles.end())
    reason = "it could not be opened in this run, so it is not written over";
  else if (const int result = FDocument->SaveToFileDefault(FOutStrokePath))
    reason = SaveFailureReason(result);
  if (!reason.empty()) ui::ShowMessage(SaveFailure(FMessages->Strings(kSaveFailed), FOutStrokePath, reason), this);
}

void TZumo3Win::TakeDocumentBackground() {
  FBackImage.reset();
  FBackKind = FDocument->FBackKind;
  FBackMode = FDocument->FBackMode;
  if (FBackKind != 0) {
    FBackTempFile = true;
    // A kind read without its picture takes an empty one.
    FBackImage = FDocument->FBackground ? std::make_unique<TBitmap>(*FDocument->FBackground)
                                        : std::make_unique<TBitmap>();
    FBGDialog->PresetDocumentBackground(FBackKind, FBackMode, WriteBackgroundCopy());
  } else if (FBackTempFile) {
    FRunFolder.RemoveFile(kBackTempFileName);
    FBGDialog->PresetNoBackground();
    FBackTempFile = false;
  } else {
    FBGDialog->RadioButton1->SetChecked(true);
  }
}

// The window and the document draw the picture from memory; only the
// background chooser wants it as a file, so a copy that cannot be written
// leaves the chooser without one and the open goes on.
std::string TZumo3Win::WriteBackgroundCopy() {
  const std::string path = FRunFolder.File(kBackTempFileName);
  if (path.empty()) return "";
  try {
    FBackImage->SaveToFile(path);
    return path;
  } catch (const std::exception&) {
    ::unlink(path.c_str());  // no cut-off picture for the chooser
    return "";
  }
}

void TZumo3Win::OfferStoredGrid(TPenReplay2* document) {
  const TStoredGrid g(*document);
  if (document->FGridCell == 0) return;
  if (FGridShown && g.CellW == FGridCellW && g.CellH == FGridCellH && g.Left == FGridLeft &&
      g.Top == FGridTop && g.Cols == FGridCols && g.Rows == FGridRows)
    return;
  if (ui::MessageBox(this, FMessages->Strings(kGridQuestion), FMessages->Strings(kGridCaption),
                     ui::MB_OKCANCEL) != ui::mrOk)
    return;
  FGridCellW = g.CellW, FGridCellH = g.CellH, FGridLeft = g.Left, FGridTop = g.Top;
  FGridCols = g.Cols, FGridRows = g.Rows;
  if (FGridCellW == 0)
    FGridCellW = FGridCellH;
  else if (FGridCellH == 0)
    FGridCellH = FGridCellW;
  if (FGridCols == 0) FGridCols = 1022 / FGridCellW + 1;
  if (FGridRows == 0) FGridRows = 718 / FGridCellH + 1;
  const bool sample = document == FSampleDocument.get();
  const int iw = FirstIndexOf(FPresetCellW, FGridCellW), ih = FirstIndexOf(FPresetCellH, FGridCellH);
  if (iw >= 0) {
    FPreset = iw;
    if (!sample) {
      FSplitCols = true;
      FSplitRows = ih >= 0;
    } else if (ih < 0) {
      FSplitCols = true;
      FSplitRows = false;
    }
  } else if (ih >= 0) {
    FPreset = ih;
    FSplitCols = false;
    FSplitRows = true;
  }
  KeepPresetInView();
  PaintGridPanel();
  if (!FGridShown) {
    CheckBox2->SetChecked(true);
    FGridShown = true;
    PaintGridCheck();
  }
}
