#include "engine/Settings.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <utility>

#include "engine/SettingsStore.h"
#include "platform/shell/ShellFolders.h"

namespace {

struct TIntEntry {
  TIntSetting Setting;
  const char* Name;
  // By TSettingsReader. A reader that never reads a value holds the others'
  // default there.
  int Defaults[3];
};

constexpr TIntEntry kIntSettings[] = {
    // setting                      name               Program Reload OptionsForm
    {TIntSetting::CursorStyle,     "Cursor_Style",    {1, 0, 1}},
    {TIntSetting::PrintScale,      "Print_Scale",     {100, 100, 150}},
    {TIntSetting::BitmapScale,     "Bitmap_Scale",    {100, 100, 100}},
    {TIntSetting::TabletReverse,   "Tablet_Reverse",  {0, 0, 0}},
    {TIntSetting::ReplayRate,      "Replay_Rate",     {3, 3, 3}},
    {TIntSetting::TabletOffsetX,   "Tablet_OffsetX",  {0, 0, 0}},
    {TIntSetting::TabletOffsetY,   "Tablet_OffsetY",  {0, 0, 0}},
    {TIntSetting::PenReRatio,      "Pen_ReRatio",     {0, 0, 0}},
    {TIntSetting::PenExRatio,      "Pen_ExRatio",     {0, 0, 0}},
    {TIntSetting::PenExMax,        "Pen_ExMax",       {0, 0, 0}},
    {TIntSetting::PenContour,      "Pen_Contour",     {1, 0, 1}},
    {TIntSetting::TabletPrsMin,    "Tablet_PrsMin",   {0, 0, 0}},
    {TIntSetting::TabletPrsMax,    "Tablet_PrsMax",   {1023, 1023, 1023}},
    {TIntSetting::TabletPrsGamma,  "Tablet_PrsGamma", {0, 0, 0}},
};

// What the program does with a default folder beside it: reads it only,
// writes into it, or writes into it and lists what it shipped there.
enum class TFolderUse { None, Read, Written, WrittenWithShipped };

struct TTextEntry {
  TTextSetting Setting;
  const char* Name;
  const char* Folder;  // beside the program; "" for none
  TFolderUse Use;
};

constexpr TTextEntry kTextSettings[] = {
    {TTextSetting::Author,      "Author",       "",            TFolderUse::None},
    {TTextSetting::Password,    "Password",     "",            TFolderUse::None},
    {TTextSetting::SkinPath,    "Skin_Path",    "Skin/",       TFolderUse::Read},
    {TTextSetting::StampPath,   "Stamp_Path",   "Stamp/",      TFolderUse::WrittenWithShipped},
    {TTextSetting::SavePath,    "Save_Path",    "Save/",       TFolderUse::Written},
    {TTextSetting::TexturePath, "Texture_Path", "Texture/",    TFolderUse::Read},
    {TTextSetting::ImagePath,   "Image_Path",   "Background/", TFolderUse::Read},
};

// Each row stands at its setting's place, so a setting finds its row by
// number alone.
template <class Entry, std::size_t N>
constexpr bool InSettingOrder(const Entry (&table)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    if (std::size_t(table[i].Setting) != i) return false;
  return true;
}
static_assert(InSettingOrder(kIntSettings) && std::size(kIntSettings) == kIntSettingCount);
static_assert(InSettingOrder(kTextSettings) && std::size(kTextSettings) == kTextSettingCount);

const TIntEntry& Entry(TIntSetting setting) { return kIntSettings[std::size_t(setting)]; }
const TTextEntry& Entry(TTextSetting setting) { return kTextSettings[std::size_t(setting)]; }

// No stored text can be this: a stored value ends at its first zero.
const std::string kNoValue(1, '\0');

// An installed program folder may be closed to the user; what the program
// writes then goes to the user's own folder, made when first wanted, and a
// stamp folder starts there with the stamps the program shipped, so the
// chooser still lists them.
bool ClosedToUser(const std::string& shipped, const std::string& programFolder) {
  if (shell::FolderExists(shipped)) return !shell::FolderWritable(shipped);
  // Missing, it could only be made in the program folder.
  return shell::FolderExists(programFolder) && !shell::FolderWritable(programFolder);
}

struct TFolderReport {
  std::function<void(const std::string&)> Report;
  bool Told = false;
};

TFolderReport& FolderReport() {
  static TFolderReport report;
  return report;
}

void TellNotMade(const std::string& folder, int error) {
  TFolderReport& r = FolderReport();
  if (r.Told || !r.Report) return;
  r.Told = true;
  r.Report("The folder " + folder + " cannot be made: " + std::strerror(error) + ".");
}

std::string DefaultFolder(const TTextEntry& e, const std::string& programFolder) {
  const std::string shipped = programFolder + e.Folder;
  if (e.Use == TFolderUse::None) return "";
  if (e.Use == TFolderUse::Read || !ClosedToUser(shipped, programFolder)) return shipped;
  const std::string base = shell::UserDataFolder();
  if (base.empty()) return shipped;
  const std::string own = base + e.Folder;
  if (shell::FolderExists(own)) return own;
  std::string failed;
  if (!shell::MakeFolders(own, &failed)) {
    TellNotMade(failed, errno);
    // The shipped stamps stay listed, and the save dialogs start in a
    // folder that is there; only writing into it fails, with its reason.
    if (e.Use == TFolderUse::WrittenWithShipped || shell::FolderExists(shipped)) return shipped;
    return programFolder;
  }
  if (e.Use == TFolderUse::WrittenWithShipped) shell::CopyFolderFiles(shipped, own);
  return own;
}

}  // namespace

void SetFolderFailureReport(std::function<void(const std::string& text)> report) {
  FolderReport() = {std::move(report), false};
}

const char* SettingName(TIntSetting setting) { return Entry(setting).Name; }
const char* SettingName(TTextSetting setting) { return Entry(setting).Name; }

int ReadSetting(TIntSetting setting, TSettingsReader reader) {
  const TIntEntry& e = Entry(setting);
  return RegReadInt(e.Name, e.Defaults[std::size_t(reader)]);
}

std::string ReadSetting(TTextSetting setting, const std::string& programFolder) {
  const TTextEntry& e = Entry(setting);
  // The default is worked out only when it is needed: it may make a folder.
  const std::string stored = RegReadString(e.Name, kNoValue);
  return stored != kNoValue ? stored : DefaultFolder(e, programFolder);
}

std::string ReadSetting(TTextSetting setting) { return RegReadString(Entry(setting).Name, ""); }

void WriteSetting(TIntSetting setting, int value) { RegWriteInt(Entry(setting).Name, value); }
void WriteSetting(TTextSetting setting, const std::string& value) { RegWriteString(Entry(setting).Name, value); }
