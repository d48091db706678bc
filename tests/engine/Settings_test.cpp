#include "engine/Settings.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/SettingsStore.h"
#include "platform/registry/Registry.h"
#include "tests/engine/StoreHome.h"

namespace {

namespace fs = std::filesystem;

using I = TIntSetting;
using T = TTextSetting;
using R = TSettingsReader;

class Settings : public StoreHome {};

// The names stored files already hold: a setting under any other name
// would read its default for ever.
TEST_F(Settings, EachSettingIsStoredUnderItsOwnName) {
  const std::pair<TIntSetting, const char*> numbers[] = {
      {I::CursorStyle, "Cursor_Style"},     {I::PrintScale, "Print_Scale"},
      {I::BitmapScale, "Bitmap_Scale"},     {I::TabletReverse, "Tablet_Reverse"},
      {I::ReplayRate, "Replay_Rate"},       {I::TabletOffsetX, "Tablet_OffsetX"},
      {I::TabletOffsetY, "Tablet_OffsetY"}, {I::PenReRatio, "Pen_ReRatio"},
      {I::PenExRatio, "Pen_ExRatio"},       {I::PenExMax, "Pen_ExMax"},
      {I::PenContour, "Pen_Contour"},       {I::TabletPrsMin, "Tablet_PrsMin"},
      {I::TabletPrsMax, "Tablet_PrsMax"},   {I::TabletPrsGamma, "Tablet_PrsGamma"},
  };
  const std::pair<TTextSetting, const char*> texts[] = {
      {T::Author, "Author"},        {T::Password, "Password"},         {T::SkinPath, "Skin_Path"},
      {T::StampPath, "Stamp_Path"}, {T::SavePath, "Save_Path"},        {T::TexturePath, "Texture_Path"},
      {T::ImagePath, "Image_Path"},
  };
  // Distinct values, so that a value landing under another setting's name
  // shows as well.
  int value = 1000;
  for (const auto& [setting, name] : numbers) WriteSetting(setting, ++value);
  for (const auto& [setting, name] : texts) WriteSetting(setting, std::string("text of ") + name);
  value = 1000;
  for (const auto& [setting, name] : numbers) {
    EXPECT_STREQ(SettingName(setting), name);
    EXPECT_EQ(RegReadInt(name, -1), ++value) << name;
  }
  for (const auto& [setting, name] : texts) {
    EXPECT_STREQ(SettingName(setting), name);
    EXPECT_EQ(RegReadString(name, "missing"), std::string("text of ") + name);
  }
  auto key = registry::Key::Open(kSettingsKey);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->Query("Cursor_Style")->type, registry::kDword);
  EXPECT_EQ(key->Query("Skin_Path")->type, registry::kString);
}

// The defaults each reader passes where the store holds nothing; reading
// them stores nothing.
TEST_F(Settings, WithoutAValueEachReaderGetsItsOwnDefault) {
  struct Case {
    TIntSetting setting;
    TSettingsReader reader;
    int expected;
  } cases[] = {
      {I::CursorStyle, R::Program, 1},      {I::CursorStyle, R::Reload, 0},     {I::CursorStyle, R::OptionsForm, 1},
      {I::PrintScale, R::Program, 100},     {I::PrintScale, R::Reload, 100},    {I::PrintScale, R::OptionsForm, 150},
      {I::BitmapScale, R::Program, 100},    {I::BitmapScale, R::Reload, 100},   {I::TabletReverse, R::Program, 0},
      {I::TabletReverse, R::OptionsForm, 0}, {I::ReplayRate, R::Program, 3},    {I::ReplayRate, R::Reload, 3},
      {I::ReplayRate, R::OptionsForm, 3},   {I::TabletOffsetX, R::Program, 0},  {I::TabletOffsetY, R::Program, 0},
      {I::PenReRatio, R::OptionsForm, 0},   {I::PenExRatio, R::Program, 0},     {I::PenExRatio, R::Reload, 0},
      {I::PenExRatio, R::OptionsForm, 0},   {I::PenExMax, R::Program, 0},       {I::PenExMax, R::Reload, 0},
      {I::PenExMax, R::OptionsForm, 0},     {I::PenContour, R::Program, 1},     {I::PenContour, R::Reload, 0},
      {I::PenContour, R::OptionsForm, 1},   {I::TabletPrsMin, R::Program, 0},   {I::TabletPrsMin, R::Reload, 0},
      {I::TabletPrsMin, R::OptionsForm, 0}, {I::TabletPrsMax, R::Program, 1023}, {I::TabletPrsMax, R::Reload, 1023},
      {I::TabletPrsMax, R::OptionsForm, 1023}, {I::TabletPrsGamma, R::Program, 0}, {I::TabletPrsGamma, R::Reload, 0},
      {I::TabletPrsGamma, R::OptionsForm, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReadSetting(c.setting, c.reader), c.expected)
        << SettingName(c.setting) << " read by reader " << int(c.reader);
  EXPECT_FALSE(registry::Key::Open(kSettingsKey));
  EXPECT_TRUE(fs::is_empty(home_));
}

TEST_F(Settings, PathsDefaultToTheirFolderBesideTheProgram) {
  const std::pair<TTextSetting, const char*> cases[] = {
      {T::Author, ""},
      {T::Password, ""},
      {T::SkinPath, "/opt/zumo3/Skin/"},
      {T::StampPath, "/opt/zumo3/Stamp/"},
      {T::SavePath, "/opt/zumo3/Save/"},
      {T::TexturePath, "/opt/zumo3/Texture/"},
      {T::ImagePath, "/opt/zumo3/Background/"},
  };
  for (const auto& [setting, expected] : cases) {
    EXPECT_EQ(ReadSetting(setting, "/opt/zumo3/"), expected) << SettingName(setting);
    EXPECT_EQ(ReadSetting(setting), "") << SettingName(setting) << " without a folder";
  }
  EXPECT_FALSE(registry::Key::Open(kSettingsKey));
}

// A stored value wins over every default, an empty text too.
TEST_F(Settings, AStoredValueWinsOverEveryDefault) {
  WriteSetting(I::PrintScale, 200);
  WriteSetting(I::TabletPrsGamma, -1024);
  WriteSetting(T::SkinPath, "");
  WriteSetting(T::SavePath, "/home/su/Save/");
  for (R reader : {R::Program, R::Reload, R::OptionsForm}) {
    EXPECT_EQ(ReadSetting(I::PrintScale, reader), 200);
    EXPECT_EQ(ReadSetting(I::TabletPrsGamma, reader), -1024);
  }
  EXPECT_EQ(ReadSetting(T::SkinPath, "/opt/zumo3/"), "");
  EXPECT_EQ(ReadSetting(T::SavePath, "/opt/zumo3/"), "/home/su/Save/");
  EXPECT_EQ(ReadSetting(T::SavePath), "/home/su/Save/");
}

}  // namespace
