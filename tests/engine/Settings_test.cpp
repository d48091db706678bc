/*
 * Tests the settings store and how settings are read: each setting is stored under its own fixed
 * name and type, each reader gets its own default when nothing is stored, and path settings
 * default to subfolders of a given program folder. StoreHome gives every test a fresh store
 * through XDG_CONFIG_HOME. ClosedProgramFolder adds a program folder with shipped subfolders and
 * an XDG_DATA_HOME, then closes chosen folders so that an ordinary user cannot write them. The
 * Save and Stamp defaults should then move under the user's data folder. Tests that act as that
 * user are skipped when no such user can be taken on.
 */
#include "engine/Settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/SettingsStore.h"
#include "platform/registry/Registry.h"
#include "tests/engine/StoreHome.h"
#include "tests/support/OrdinaryUser.h"

namespace {

namespace fs = std::filesystem;

using I = TIntSetting;
using T = TTextSetting;
using R = TSettingsReader;

// The empty fixture inherits StoreHome, so every test starts with an empty store folder that is
// removed afterwards.
class Settings : public StoreHome {};

// The names stored files already hold: a setting under any other name
// would read its default for ever.
TEST_F(Settings, EachSettingIsStoredUnderItsOwnName) {
  // Fourteen integer settings with the exact names existing stored files use.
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
  // Stores 1001 through 1014 in table order, so a value misplaced under another name cannot match.
  for (const auto& [setting, name] : numbers) WriteSetting(setting, ++value);
  for (const auto& [setting, name] : texts) WriteSetting(setting, std::string("text of ") + name);
  // Reset so the checking loop rebuilds the same sequence in the same order.
  value = 1000;
  for (const auto& [setting, name] : numbers) {
    EXPECT_STREQ(SettingName(setting), name);
    // Reads by the raw name with -1 as the default, so a value missing under that name fails
    // instead of matching by chance.
    EXPECT_EQ(RegReadInt(name, -1), ++value) << name;
  }
  for (const auto& [setting, name] : texts) {
    EXPECT_STREQ(SettingName(setting), name);
    EXPECT_EQ(RegReadString(name, "missing"), std::string("text of ") + name);
  }
  // The writes must have created the key; asserting first keeps the Query calls below from
  // dereferencing an empty result.
  auto key = registry::Key::Open(kSettingsKey);
  ASSERT_TRUE(key);
  // Checks the stored type as well as the value: integers as DWORD values, texts as strings.
  EXPECT_EQ(key->Query("Cursor_Style")->type, registry::kDword);
  EXPECT_EQ(key->Query("Skin_Path")->type, registry::kString);
}

// The defaults each reader passes where the store holds nothing; reading
// them stores nothing.
TEST_F(Settings, WithoutAValueEachReaderGetsItsOwnDefault) {
  // The same setting may default differently per reader, e.g. CursorStyle gives 1 to Program and
  // OptionsForm but 0 to Reload.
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
  // The reader is cast to int so the failure message can print it.
  for (const Case& c : cases)
    EXPECT_EQ(ReadSetting(c.setting, c.reader), c.expected)
        << SettingName(c.setting) << " read by reader " << int(c.reader);
  // No key and an empty store folder show that reading defaults wrote nothing at all.
  EXPECT_FALSE(registry::Key::Open(kSettingsKey));
  EXPECT_TRUE(fs::is_empty(home_));
}

TEST_F(Settings, PathsDefaultToTheirFolderBesideTheProgram) {
  // ImagePath maps to the Background folder; Author and Password have no folder default.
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
    // Without a program folder, every text default is empty.
    EXPECT_EQ(ReadSetting(setting), "") << SettingName(setting) << " without a folder";
  }
  EXPECT_FALSE(registry::Key::Open(kSettingsKey));
}

// A stored value wins over every default, an empty text too.
TEST_F(Settings, AStoredValueWinsOverEveryDefault) {
  // Includes an empty text and a negative number, both of which must still beat the defaults.
  WriteSetting(I::PrintScale, 200);
  WriteSetting(I::TabletPrsGamma, -1024);
  WriteSetting(T::SkinPath, "");
  WriteSetting(T::SavePath, "/home/su/Save/");
  for (R reader : {R::Program, R::Reload, R::OptionsForm}) {
    EXPECT_EQ(ReadSetting(I::PrintScale, reader), 200);
    EXPECT_EQ(ReadSetting(I::TabletPrsGamma, reader), -1024);
  }
  // The stored empty text wins over "/opt/zumo3/Skin/".
  EXPECT_EQ(ReadSetting(T::SkinPath, "/opt/zumo3/"), "");
  EXPECT_EQ(ReadSetting(T::SavePath, "/opt/zumo3/"), "/home/su/Save/");
  // A stored path is returned even when no program folder is passed.
  EXPECT_EQ(ReadSetting(T::SavePath), "/home/su/Save/");
}

// An installed program folder the user may not write: the folders the
// program writes into move to the user's own, the others stay.
class ClosedProgramFolder : public Settings {
 protected:
  // Builds prefix/ with the five shipped subfolders and two stamps, and points XDG_DATA_HOME at a
  // data folder inside the test's home_.
  void SetUp() override {
    Settings::SetUp();
    // The temporary folder is made mode 0700; 0755 lets the ordinary user reach the folders
    // beneath it.
    fs::permissions(home_, fs::perms(0755));  // an ordinary user passes through
    program_ = home_.string() + "/prefix/";
    for (const char* sub : {"Save", "Stamp", "Skin", "Texture", "Background"}) fs::create_directories(program_ + sub);
    std::ofstream(program_ + "Stamp/Seal01.bmp") << "seal";
    std::ofstream(program_ + "Stamp/Seal02.bmp") << "seal 2";
    data_ = home_.string() + "/data";
    fs::create_directories(data_);
    setenv("XDG_DATA_HOME", data_.c_str(), 1);
    // HOME is saved because one test overrides it; TearDown restores it, or unsets it if it was
    // unset.
    if (const char* home = std::getenv("HOME")) oldHome_ = home;
  }
  void TearDown() override {
    unsetenv("XDG_DATA_HOME");
    if (oldHome_)
      setenv("HOME", oldHome_->c_str(), 1);
    else
      unsetenv("HOME");
    // The base TearDown runs last, removing home_ after the environment is restored.
    Settings::TearDown();
  }
  // Closes the program folder and the named default folders in it.
  void Close(const std::vector<const char*>& subs) {
    // Subfolders are closed first, then the program folder, so nobody can create or replace
    // anything in them.
    for (const char* sub : subs) fs::permissions(program_ + sub, fs::perms(0555));
    fs::permissions(program_, fs::perms(0555));
  }
  // The store as that user's own, so that user reads what was stored.
  void HandStoreToTheOrdinaryUser() {
    // Only root can chown, so the store is left as it is otherwise.
    if (::geteuid() != 0) return;
    const uid_t nobody = hostile::TOrdinaryUser::kNobody;
    // home_ and Software/ themselves, then every entry below Software/, go to the ordinary user.
    for (const fs::path& folder : {home_, home_ / "Software"}) ASSERT_EQ(::chown(folder.c_str(), nobody, nobody), 0);
    for (const auto& entry : fs::recursive_directory_iterator(home_ / "Software"))
      ASSERT_EQ(::chown(entry.path().c_str(), nobody, nobody), 0);
  }
  // Returns the file's whole contents; a missing file gives an empty string.
  static std::string Text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string program_, data_;
  std::optional<std::string> oldHome_;
};

TEST_F(ClosedProgramFolder, SaveAndStampGoToTheUsersOwnFolders) {
  // All five folders are closed, but only Save and Stamp are written by the program.
  Close({"Save", "Stamp", "Skin", "Texture", "Background"});
  hostile::TOrdinaryUser user({data_});
  // The tests cannot act as an ordinary user here, so the test is skipped rather than failed.
  if (!hostile::TOrdinaryUser::ModesBind()) GTEST_SKIP() << "no ordinary user to act as";
  const std::string own = data_ + "/Zumo3/";
  EXPECT_EQ(ReadSetting(T::SavePath, program_), own + "Save/");
  EXPECT_EQ(ReadSetting(T::StampPath, program_), own + "Stamp/");
  EXPECT_TRUE(fs::is_directory(own + "Save"));
  EXPECT_TRUE(fs::is_empty(own + "Save"));
  // The shipped stamps are copied into the user's new Stamp folder.
  EXPECT_EQ(Text(own + "Stamp/Seal01.bmp"), "seal") << "the shipped stamps come along";
  EXPECT_EQ(Text(own + "Stamp/Seal02.bmp"), "seal 2");
  // Only read, the others stay beside the program.
  for (const auto& [setting, sub] : {std::pair{T::SkinPath, "Skin/"}, std::pair{T::TexturePath, "Texture/"},
                                     std::pair{T::ImagePath, "Background/"}})
    EXPECT_EQ(ReadSetting(setting, program_), program_ + sub) << SettingName(setting);
  // Without a program folder there is still no default, even after the move.
  EXPECT_EQ(ReadSetting(T::SavePath), "") << "the options form still shows the default as empty";
  EXPECT_FALSE(registry::Key::Open(kSettingsKey)) << "nothing stored";
}

// Folders made for the user are the user's alone, whatever the mask.
TEST_F(ClosedProgramFolder, TheUsersFoldersAreMadePrivate) {
  Close({"Save", "Stamp"});
  // A zero mask means the 0700 modes checked below must come from the code itself; the old mask is
  // restored after the block.
  const mode_t mask = ::umask(0);
  {
    // Scoped so the ordinary user is given up before the umask is restored and the folders are
    // inspected.
    hostile::TOrdinaryUser user({data_});
    if (!hostile::TOrdinaryUser::ModesBind()) GTEST_SKIP() << "no ordinary user to act as";
    ReadSetting(T::SavePath, program_);
    ReadSetting(T::StampPath, program_);
  }
  ::umask(mask);
  for (const char* folder : {"/Zumo3", "/Zumo3/Save", "/Zumo3/Stamp"}) {
    struct stat st {};
    ASSERT_EQ(::stat((data_ + folder).c_str(), &st), 0) << folder;
    // Masking with 07777 also catches stray setuid, setgid or sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0700u) << folder;
  }
}

// A data folder the user may not write: told once, naming the folder that
// could not be made and why; the shipped stamps stay listed and the save
// dialogs start in a folder that is there.
TEST_F(ClosedProgramFolder, AUsersFolderThatCannotBeMadeIsToldOnce) {
  struct Case {
    const char* what;
    bool shippedSave;
    std::string save;
  };
  // With a shipped Save/, the save default falls back to it; without one, to the program folder
  // itself.
  const Case cases[] = {
      {"shipped Save/ there", true, program_ + "Save/"},
      {"no shipped Save/", false, program_},
  };
  // The data folder is closed, so Zumo3/ cannot be created under it.
  fs::permissions(data_, fs::perms(0555));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Reopened each pass: the previous pass left the folder at 0555, and remove_all needs write
    // access.
    fs::permissions(program_, fs::perms(0755));
    if (!c.shippedSave) fs::remove_all(program_ + "Save");
    Close({"Stamp"});
    std::vector<std::string> told;
    // Collects reports; it is reset to nullptr before told goes out of scope.
    SetFolderFailureReport([&told](const std::string& text) { told.push_back(text); });
    {
      hostile::TOrdinaryUser user({});
      if (!hostile::TOrdinaryUser::ModesBind()) GTEST_SKIP() << "no ordinary user to act as";
      EXPECT_EQ(ReadSetting(T::SavePath, program_), c.save);
      EXPECT_EQ(ReadSetting(T::StampPath, program_), program_ + "Stamp/") << "the shipped stamps";
      // A second read of the save path must not report again: two failed attempts give one
      // message.
      EXPECT_EQ(ReadSetting(T::SavePath, program_), c.save);
    }
    SetFolderFailureReport(nullptr);
    EXPECT_EQ(told, std::vector<std::string>{"The folder " + data_ + "/Zumo3 cannot be made: Permission denied."});
    EXPECT_TRUE(fs::is_directory(c.save));
  }
  // Reopened so TearDown can remove the folder.
  fs::permissions(data_, fs::perms(0755));
}

// Made once: what the user did in the folder afterwards stays.
TEST_F(ClosedProgramFolder, TheUsersStampFolderIsFilledOnlyWhenMade) {
  Close({"Stamp"});
  hostile::TOrdinaryUser user({data_});
  if (!hostile::TOrdinaryUser::ModesBind()) GTEST_SKIP() << "no ordinary user to act as";
  const std::string stamps = data_ + "/Zumo3/Stamp/";
  ASSERT_EQ(ReadSetting(T::StampPath, program_), stamps);
  // The user deletes one stamp and rewrites another after the folder was made.
  fs::remove(stamps + "Seal01.bmp");
  std::ofstream(stamps + "Seal02.bmp") << "the user's own";
  // The second read finds Zumo3/Stamp/ already there and copies nothing into it.
  EXPECT_EQ(ReadSetting(T::StampPath, program_), stamps);
  EXPECT_FALSE(fs::exists(stamps + "Seal01.bmp")) << "a removed stamp does not come back";
  EXPECT_EQ(Text(stamps + "Seal02.bmp"), "the user's own");
}

TEST_F(ClosedProgramFolder, AFolderTheUserMayWriteOrASetFolderIsKept) {
  struct Case {
    const char* what;
    std::vector<const char*> closed;
    std::string stored, save, stamp;
  };
  // The cases are: nothing closed; only Stamp closed (Save stays beside the program); and both
  // closed but stored paths, which win.
  const Case cases[] = {
      {"open program folder", {}, "", program_ + "Save/", program_ + "Stamp/"},
      {"only Stamp/ closed", {"Stamp"}, "", program_ + "Save/", data_ + "/Zumo3/Stamp/"},
      {"folders set in the options", {"Save", "Stamp"}, "/set/", "/set/", "/set/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Folders and Zumo3/ are reset on each pass, so one case's state does not carry into the next.
    fs::permissions(program_, fs::perms(0755));
    for (const char* sub : {"Save", "Stamp"}) fs::permissions(program_ + sub, fs::perms(0777));
    fs::remove_all(data_ + "/Zumo3");
    if (!c.stored.empty()) {
      WriteSetting(T::SavePath, c.stored);
      WriteSetting(T::StampPath, c.stored);
    }
    if (!c.closed.empty()) Close(c.closed);
    // The stored values are only visible to the ordinary user if that user owns the store.
    if (!c.stored.empty()) HandStoreToTheOrdinaryUser();
    hostile::TOrdinaryUser user({data_});
    if (!hostile::TOrdinaryUser::ModesBind()) GTEST_SKIP() << "no ordinary user to act as";
    EXPECT_EQ(ReadSetting(T::SavePath, program_), c.save);
    EXPECT_EQ(ReadSetting(T::StampPath, program_), c.stamp);
    // rfind at 0 tests for a prefix: Zumo3/ must exist exactly when the stamp path lies under
    // data_, e.g. not for "/set/".
    EXPECT_EQ(fs::exists(data_ + "/Zumo3"), c.stamp.rfind(data_, 0) == 0) << "made only when used";
  }
}

// Without XDG_DATA_HOME, or with one that is not absolute, the folder is
// under the home folder.
TEST_F(ClosedProgramFolder, TheUsersFolderWithoutXdgDataHome) {
  // Only Save is closed, so only the save path moves.
  Close({"Save"});
  const std::string home = home_.string() + "/user";
  fs::create_directories(home);
  setenv("HOME", home.c_str(), 1);
  // An empty XDG_DATA_HOME and a relative one are both ignored in favour of HOME/.local/share.
  for (const char* xdg : {"", "relative/data"}) {
    SCOPED_TRACE(xdg);
    setenv("XDG_DATA_HOME", xdg, 1);
    hostile::TOrdinaryUser user({home});
    if (!hostile::TOrdinaryUser::ModesBind()) GTEST_SKIP() << "no ordinary user to act as";
    EXPECT_EQ(ReadSetting(T::SavePath, program_), home + "/.local/share/Zumo3/Save/");
    EXPECT_TRUE(fs::is_directory(home + "/.local/share/Zumo3/Save"));
  }
  // The relative value was never created relative to the working directory.
  EXPECT_FALSE(fs::exists("relative"));
}

}  // namespace
