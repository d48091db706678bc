// The window's state from outside: the command line, once, in the create
// event; the settings again after an accepted options form.
//
// An option is "-", one lower-case letter, one separator of any kind and
// the value: -w:800, -w=800, -o:out.jpg. Everything else is a stroke file,
// so absolute paths ("/home/...") are never taken for options.
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <exception>

#include "dialogs/BGDlg.h"
#include "dialogs/MainC.h"
#include "engine/Settings.h"
#include "mainwin/MainB.h"
#include "platform/ui/Application.h"
#include "platform/ui/Cursors.h"

namespace {

constexpr char kOptionMark = '-';

// The platform's text-to-integer conversion: an optional sign and decimal
// digits, or "$" / "0x" and hex digits, within 32 bits; anything else is a
// conversion error.
int StrToInt(const std::string& text) {
  const auto fail = [&]() -> int { throw EPlatformError("'" + text + "' is not a valid integer value"); };
  std::size_t i = 0;
  const bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  int base = 10;
  if (text.compare(i, 1, "$") == 0) {
    base = 16, i += 1;
  } else if (text.compare(i, 2, "0x") == 0 || text.compare(i, 2, "0X") == 0) {
    base = 16, i += 2;
  }
  if (i >= text.size()) return fail();
  long long value = 0;
  for (; i < text.size(); ++i) {
    const unsigned char c = text[i];
    const int digit = std::isdigit(c) ? c - '0' : std::isxdigit(c) && base == 16 ? std::tolower(c) - 'a' + 10 : -1;
    if (digit < 0) return fail();
    value = value * base + digit;
    if (value > 0x100000000LL) return fail();
  }
  if (negative) value = -value;
  // Hex numbers may spell a negative value in two's complement.
  if (base == 16 && !negative && value > 0x7FFFFFFF && value <= 0xFFFFFFFFLL) value -= 0x100000000LL;
  if (value < -0x80000000LL || value > 0x7FFFFFFF) return fail();
  return int(value);
}

// Byte offset of character n of a UTF-8 text, npos when it has fewer: a
// character is a byte that continues none (not 10xxxxxx) with the bytes
// that continue it.
std::size_t CharacterOffset(const std::string& text, int n) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((i == 0 || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) && n-- == 0) return i;
  return std::string::npos;
}

}  // namespace

// As bytes: a file name need not be UTF-8, and a decoded one names another
// file.
std::vector<std::string> TZumo3Win::CommandLineArguments() { return ui::ProgramArguments(); }

void TZumo3Win::FormCreate() { ProcessCommandLine(CommandLineArguments()); }

// An error raised here (a value that is no integer, a picture that cannot
// be read) ends the processing; the form's create event shows it, and what
// earlier arguments did stays.
void TZumo3Win::ProcessCommandLine(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a.empty() || a[0] != kOptionMark) {
      OpenCommandLineFile(a);
      continue;
    }
    // Counted in characters: a separator such as "→" is one, of three bytes.
    const std::size_t value = CharacterOffset(a, 3);
    if (value == std::string::npos) return;
    const std::string v = a.substr(value);
    const char letter = CharacterOffset(a, 2) == 2 ? a[1] : '\0';  // a letter of one byte
    switch (letter) {
      case 'b': TakeCommandLinePicture(v); break;
      case 'c':
        FInkColor = TColor(StrToInt(v));
        PaintPenPreview();
        break;
      case 'h': FOutHeight = StrToInt(v); break;
      case 'o': FOutPicturePath = v; break;
      case 'p':
        FMaxRadius = float(StrToInt(v) * 0.1);
        PaintPenPreview();
        break;
      case 's': FOutStrokePath = v; break;
      case 'w': FOutWidth = StrToInt(v); break;
      default: break;
    }
  }
}

// The picture is read before anything changes, so one refused for its size,
// or as a background too large for the sheet, leaves everything as it was;
// one that cannot be read otherwise still leaves no picture, an empty
// bitmap and the chooser's preset.
void TZumo3Win::TakeCommandLinePicture(const std::string& path) {
  std::unique_ptr<TBitmap> picture;
  std::exception_ptr unreadable;
  try {
    picture = LoadBackgroundPicture(path);
    if (!FDocument->CanSetBackground(picture.get())) throw EPictureTooLarge(kBackgroundTooLarge);
  } catch (const EPictureTooLarge&) {
    throw;
  } catch (const EPictureError&) {
    picture = std::make_unique<TBitmap>();
    unreadable = std::current_exception();
  }
  FBackImage = std::move(picture);
  FBackKind = 0;
  FBGDialog->PresetImageFile(path);
  if (unreadable) std::rethrow_exception(unreadable);
  FBackKind = 2;  // picture, centred
  FBackMode = 2;
  FBGDialog->FTransparency = 0;
  FDocument->SetBackground(FBackImage.get(), 2, 2);
  FullRedraw();
}

void TZumo3Win::CallOptionExecute(TObject*) {
  if (!FormCfg) return;
  FormCfg->ShowModal();
  if (!FormCfg->FAccepted) return;
  if (FormCfg->FSkinChanged) {
    FSkinPath = ReadSetting(TTextSetting::SkinPath, FExeDir);
    // The grid panel's picture, the same file that start-up loads into it.
    LoadSkinPictures("GridPanel.bmp");
  }
  constexpr auto at = TSettingsReader::Reload;
  std::fill(std::begin(FAuthor), std::end(FAuthor), 0);
  std::fill(std::begin(FPassword), std::end(FPassword), 0);
  FieldCopy(FAuthor, ReadSetting(TTextSetting::Author));  // all of its 256 bytes
  RegReadPassword(FPassword, FPasswordMask);
  FPrintScale = float(ReadSetting(TIntSetting::PrintScale, at) * 0.01);
  ReadSetting(TIntSetting::BitmapScale, at);  // read without effect
  FSavePath = ReadSetting(TTextSetting::SavePath, FExeDir);
  FCursorStyle = ReadSetting(TIntSetting::CursorStyle, at);
  TabletPanel->setCursor(ui::ScreenCursor(kNoCursor + FCursorStyle));
  FReplayRate = ReadSetting(TIntSetting::ReplayRate, at);
  ReadPenSettings(at);
  BuildPressureCurve();
}

// A stroke file: read whole, at 100 %, with the play position after its
// last item. Unlike the open command there is no dialog and no grid offer;
// of several files the last one read stays, and one that cannot be read
// leaves the sheet as it was.
void TZumo3Win::OpenCommandLineFile(const std::string& path) {
  DataOpenDialog.FileName = path;
  bool viewOnly = false;
  // A reading that raised an error (a picture, memory) ends the command line.
  std::unique_ptr<TPenReplay2> read = ReadForOpen(path, false, viewOnly);
  if (!read) return;
  FStrokeUnfinished = false;
  FZoomIndex = 0;
  RadioButton1->SetChecked(true);
  RadioButton1Click(RadioButton1);  // also when it was selected already
  TakeDocument(std::move(read), viewOnly);
  PlayerBar->SetPosition(0);
  PlayerBar->SetMax(FDocument->GetCount());
  PlayerBar->SetSelEnd(0);
  PaintPlayBar();
  TakeDocumentBackground();
  FullRedraw();
  GotoFirstExecute(nullptr);
  GotoLastExecute(nullptr);
}
