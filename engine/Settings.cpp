#include "engine/Settings.h"

#include <cstddef>
#include <iterator>

#include "engine/SettingsStore.h"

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

struct TTextEntry {
  TTextSetting Setting;
  const char* Name;
  const char* Folder;  // beside the program; "" for none
};

constexpr TTextEntry kTextSettings[] = {
    {TTextSetting::Author,      "Author",       ""},
    {TTextSetting::Password,    "Password",     ""},
    {TTextSetting::SkinPath,    "Skin_Path",    "Skin/"},
    {TTextSetting::StampPath,   "Stamp_Path",   "Stamp/"},
    {TTextSetting::SavePath,    "Save_Path",    "Save/"},
    {TTextSetting::TexturePath, "Texture_Path", "Texture/"},
    {TTextSetting::ImagePath,   "Image_Path",   "Background/"},
};

// Each row stands at its setting's place, so a setting finds its row by
// number alone.
template <class Entry, std::size_t N>
constexpr bool InSettingOrder(const Entry (&table)[N]) {
  for (std::size_t i = 0; i < N; ++i)
    if (std::size_t(table[i].Setting) != i) return false;
  return true;
}
static_assert(InSettingOrder(kIntSettings) && std::size(kIntSettings) == std::size_t(TIntSetting::TabletPrsGamma) + 1);
static_assert(InSettingOrder(kTextSettings) && std::size(kTextSettings) == std::size_t(TTextSetting::ImagePath) + 1);

const TIntEntry& Entry(TIntSetting setting) { return kIntSettings[std::size_t(setting)]; }
const TTextEntry& Entry(TTextSetting setting) { return kTextSettings[std::size_t(setting)]; }

}  // namespace

const char* SettingName(TIntSetting setting) { return Entry(setting).Name; }
const char* SettingName(TTextSetting setting) { return Entry(setting).Name; }

int ReadSetting(TIntSetting setting, TSettingsReader reader) {
  const TIntEntry& e = Entry(setting);
  return RegReadInt(e.Name, e.Defaults[std::size_t(reader)]);
}

std::string ReadSetting(TTextSetting setting, const std::string& programFolder) {
  const TTextEntry& e = Entry(setting);
  return RegReadString(e.Name, *e.Folder ? programFolder + e.Folder : "");
}

std::string ReadSetting(TTextSetting setting) { return RegReadString(Entry(setting).Name, ""); }

void WriteSetting(TIntSetting setting, int value) { RegWriteInt(Entry(setting).Name, value); }
void WriteSetting(TTextSetting setting, const std::string& value) { RegWriteString(Entry(setting).Name, value); }
