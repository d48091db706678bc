#pragma once
// Every setting of both programs, named once, with the default each reader
// passes. Readers disagree on some defaults (the options form shows a print
// scale of 150 where the main window starts with 100), so the table keeps a
// default for each reader rather than one for all.
#include <cstddef>
#include <functional>
#include <string>

enum class TIntSetting {
  CursorStyle,
  PrintScale,
  BitmapScale,
  TabletReverse,
  ReplayRate,
  TabletOffsetX,
  TabletOffsetY,
  PenReRatio,
  PenExRatio,
  PenExMax,
  PenContour,
  TabletPrsMin,
  TabletPrsMax,
  TabletPrsGamma,
};
inline constexpr std::size_t kIntSettingCount = std::size_t(TIntSetting::TabletPrsGamma) + 1;

enum class TTextSetting {
  Author,
  Password,
  SkinPath,
  StampPath,
  SavePath,
  TexturePath,
  ImagePath,
};
inline constexpr std::size_t kTextSettingCount = std::size_t(TTextSetting::ImagePath) + 1;

// The readers whose integer defaults differ. Program: the main window at
// start and every other reader of the main program (replay, the choosers
// and dialogs); Reload: the main window after an accepted options form;
// OptionsForm: the options form of both programs.
enum class TSettingsReader { Program, Reload, OptionsForm };

const char* SettingName(TIntSetting setting);
const char* SettingName(TTextSetting setting);

// The stored value, or the reader's default.
int ReadSetting(TIntSetting setting, TSettingsReader reader);
// The stored text, or the setting's folder beside the program ("" for those
// without one): programFolder ends with "/". The options form passes no
// folder, as an empty path stands for the default one there.
std::string ReadSetting(TTextSetting setting, const std::string& programFolder);
// The stored text, or "".
std::string ReadSetting(TTextSetting setting);

// Where the program folder is closed to the user, the default Save and
// Stamp folders are the user's own, made on first use. One that cannot be
// made is told, once (installing a report starts counting anew): report
// gets a text naming the folder that failed and why. The setting then
// reads as the shipped folder, so the shipped stamps are still listed, or,
// where that is missing, as the program folder.

void WriteSetting(TIntSetting setting, int value);
void WriteSetting(TTextSetting setting, const std::string& value);

void SetFolderFailureReport(std::function<void(const std::string& text)> report);
