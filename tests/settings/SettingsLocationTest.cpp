// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "CalculatorSession.h"
#include "ChildProcess.h"
#include "MemoryView.h"
#include "SettingsFolder.h"
#include "SettingsLocation.h"

namespace parvion {
namespace {

enum class Owner { User, Other };
enum class Place { BesideTheProgram, ConfigHome, HomeConfig, Nowhere };

// Who owns the program's folder and the settings file beside it (if any, with its mode), and which of
// XDG_CONFIG_HOME and HOME are set; where the user's settings then live, and whether the file beside
// the program is read as the site default. The user is nobody; "Other" is root.
struct LocationCase {
  const char* name;
  Owner folder;
  std::optional<Owner> file;
  mode_t fileMode;
  std::optional<std::string> configHome;  // "@" stands for the test's absolute config folder
  bool homeSet;
  Place place;
  bool siteDefaults;
};
void PrintTo(const LocationCase& row, std::ostream* out) { *out << row.name; }

class SettingsLocationTest : public SettingsFileTest, public testing::WithParamInterface<LocationCase> {};

// The convention of per-user settings (XDG Base Directory) for an installed program; beside the
// program for a copy of the user's own and for a file there the user may write, as before.
TEST_P(SettingsLocationTest, SettingsLiveWhereTheUserMayKeepThem) {
  const LocationCase& c = GetParam();
  const std::optional<UnprivilegedUser> nobody = Nobody();
  if (!nobody) GTEST_SKIP() << "acting as the user nobody needs root and the user nobody";
  const auto ownerId = [&](Owner owner) { return owner == Owner::User ? nobody->User : 0; };
  const fs::path programFolder = folder_ / "bin";
  const fs::path home = folder_ / "home";
  const fs::path configHome = folder_ / "config";
  fs::create_directories(programFolder);
  fs::create_directories(home);
  ASSERT_EQ(::chown(home.c_str(), nobody->User, nobody->Group), 0);
  ASSERT_EQ(::chown(programFolder.c_str(), ownerId(c.folder), nobody->Group), 0);
  const std::string program = (programFolder / "parvion").string();
  const std::string beside = (programFolder / "parvion.fig").string();
  WriteBytes(program, "");
  if (c.file) {
    WriteBytes(beside, DefaultFile);
    ASSERT_EQ(::chown(beside.c_str(), ownerId(*c.file), nobody->Group), 0);
    ASSERT_EQ(::chmod(beside.c_str(), c.fileMode), 0);
  }
  const std::optional<std::string> configHomeValue =
      c.configHome == "@" ? std::optional<std::string>(configHome.string()) : c.configHome;

  const std::string chosen = AsUser(*nobody, {}, [&] {
    const SettingsLocation location = ChooseSettingsLocation(
        program, configHomeValue, c.homeSet ? std::optional(home.string()) : std::nullopt);
    return location.Path + "|" + location.SiteDefaults + "|" + location.Folder;
  });

  const fs::path folder =
      c.place == Place::ConfigHome ? configHome / "parvion" : home / ".config" / "parvion";
  const std::string expected =
      c.place == Place::BesideTheProgram ? beside + "||"
      : c.place == Place::Nowhere
          ? "|" + std::string(c.siteDefaults ? beside : "") + "|"
          : (folder / "parvion.fig").string() + "|" + (c.siteDefaults ? beside : "") + "|" + folder.string();
  EXPECT_EQ(chosen, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsLocationTest,
    testing::Values(
        // A portable copy, or make install under ~/.local: beside the program, as before.
        LocationCase{"own_folder_no_file", Owner::User, std::nullopt, 0, std::nullopt, true,
                     Place::BesideTheProgram, false},
        LocationCase{"own_folder_own_file", Owner::User, Owner::User, 0600, std::nullopt, true,
                     Place::BesideTheProgram, false},
        // Its own permission decides whether it may be changed, as a save of it reports.
        LocationCase{"own_folder_own_read_only_file", Owner::User, Owner::User, 0400, std::nullopt, true,
                     Place::BesideTheProgram, false},
        LocationCase{"shared_file_the_user_may_write", Owner::Other, Owner::Other, 0666, std::nullopt, true,
                     Place::BesideTheProgram, false},
        // An installed program: the user's config folder, starting from a readable site default.
        LocationCase{"installed_no_file", Owner::Other, std::nullopt, 0, std::nullopt, true,
                     Place::HomeConfig, false},
        LocationCase{"installed_site_default", Owner::Other, Owner::Other, 0644, std::nullopt, true,
                     Place::HomeConfig, true},
        LocationCase{"installed_unreadable_file", Owner::Other, Owner::Other, 0600, std::nullopt, true,
                     Place::HomeConfig, false},
        LocationCase{"own_folder_other_users_file", Owner::User, Owner::Other, 0644, std::nullopt, true,
                     Place::HomeConfig, true},
        // XDG_CONFIG_HOME when absolute; a relative one is ignored, as the convention says.
        LocationCase{"config_home_set", Owner::Other, std::nullopt, 0, "@", true, Place::ConfigHome, false},
        LocationCase{"config_home_relative", Owner::Other, std::nullopt, 0, "relative/config", true,
                     Place::HomeConfig, false},
        LocationCase{"config_home_empty", Owner::Other, std::nullopt, 0, "", true, Place::HomeConfig, false},
        // Nowhere to keep them (a save then fails and says so), though a site default is read.
        LocationCase{"no_home", Owner::Other, std::nullopt, 0, std::nullopt, false, Place::Nowhere, false},
        LocationCase{"no_home_site_default", Owner::Other, Owner::Other, 0644, std::nullopt, false,
                     Place::Nowhere, true},
        LocationCase{"no_home_own_folder", Owner::User, std::nullopt, 0, std::nullopt, false,
                     Place::BesideTheProgram, false}));

// Root owns the system's program folders, where a settings file would outlive the package that put
// the program there; root's settings go to root's config folder too.
TEST(SystemProgramFolderTest, SettingsGoToTheConfigFolderEvenForItsOwner) {
  if (fs::exists("/usr/bin/parvion.fig")) GTEST_SKIP() << "/usr/bin/parvion.fig exists on this machine";
  const SettingsLocation location = ChooseSettingsLocation("/usr/bin/parvion", std::nullopt, "/root");
  EXPECT_EQ(location.Path, "/root/.config/parvion/parvion.fig");
  EXPECT_EQ(location.SiteDefaults, "");
}

// A program in a system folder never writes beside itself, whoever runs it: a site default there
// is read and never written, root's settings go to root's config folder as any user's do, and
// with no folder of the user's to keep them in, a save fails and says so, writing nothing. In a
// mount namespace of its own, so that /opt and /usr/local are the test's.
struct SystemFolderCase {
  const char* name;
  const char* programFolder;
  bool asRoot;
  bool homeSet;
  const char* outcome;  // of the save, then its detail
};
void PrintTo(const SystemFolderCase& row, std::ostream* out) { *out << row.name; }

class SystemFolderTest : public SettingsFileTest, public testing::WithParamInterface<SystemFolderCase> {};

TEST_P(SystemFolderTest, NeverWritesBesideTheProgram) {
  const SystemFolderCase& c = GetParam();
  const std::optional<UnprivilegedUser> nobody = Nobody();
  if (!nobody) GTEST_SKIP() << "acting as the user nobody needs root and the user nobody";
  const fs::path home = folder_ / "home";
  fs::create_directories(home);
  if (!c.asRoot) {
    ASSERT_EQ(::chown(home.c_str(), nobody->User, nobody->Group), 0);
  }
  const std::string program = std::string(c.programFolder) + "/parvion";
  // Par 2000: the site's starting values, which no other file here holds.
  const std::string siteFile = "10\r\n10\r\n2000\r\n5.25\r\n2\r\n1/1/2030\r\n4.68\r\n";

  const std::string result = InChild([&] {
    if (!OwnMountPoints() || ::mount("tmpfs", "/opt", "tmpfs", 0, "mode=0755") != 0 ||
        ::mount("tmpfs", "/usr/local", "tmpfs", 0, "mode=0755") != 0) {
      return std::string("no mount namespace");
    }
    fs::create_directories(c.programFolder);
    WriteBytes(program, "");
    WriteBytes(program + ".fig", siteFile);
    const auto startAndClose = [&] {
      const SettingsLocation location = ChooseSettingsLocation(
          program, std::nullopt, c.homeSet ? std::optional(home.string()) : std::nullopt);
      SettingsRecord started = Defaults;
      ReadSettings(location, started);
      const SettingsWrite written = WriteSettings(location, Defaults);
      return "par " + std::to_string(static_cast<int>(started.ParValue)) + "|" + Outcome(written) + "|" +
             written.Detail;
    };
    const std::string outcome = c.asRoot ? startAndClose() : AsUser(*nobody, {}, startAndClose);
    std::string names;
    for (const std::string& name : Entries(c.programFolder)) names += " " + name;
    return outcome + "|" +
           (ReadBytes(program + ".fig") == siteFile ? "site default kept" : "site default written") + "|" +
           names;
  });

  if (result == "no mount namespace") GTEST_SKIP() << "a mount namespace needs root";
  EXPECT_EQ(result, "par 2000|" + std::string(c.outcome) + "|site default kept| parvion parvion.fig");
  const fs::path saved = home / ".config/parvion/parvion.fig";
  EXPECT_EQ(fs::exists(saved), c.homeSet);
  if (c.homeSet) {
    EXPECT_EQ(ReadBytes(saved), DefaultFile);
  }
}

const char* const NowhereToSave =
    "Invalid filename|Saving the settings: neither XDG_CONFIG_HOME nor HOME names a folder to keep them in";

INSTANTIATE_TEST_SUITE_P(
    Table, SystemFolderTest,
    testing::Values(SystemFolderCase{"root_under_opt", "/opt/parvion/bin", true, true, "saved|"},
                    SystemFolderCase{"root_under_usr_local", "/usr/local/bin", true, true, "saved|"},
                    SystemFolderCase{"user_under_usr_local", "/usr/local/bin", false, true, "saved|"},
                    SystemFolderCase{"root_with_no_home", "/usr/local/bin", true, false, NowhereToSave},
                    SystemFolderCase{"user_with_no_home", "/opt/parvion/bin", false, false, NowhereToSave}),
    [](const auto& row) { return std::string(row.param.name); });

class SettingsFolderTest : public SettingsFileTest {};

// A config folder that cannot be made fails the save with the system's own reason, naming the folder.
TEST_F(SettingsFolderTest, FolderThatCannotBeMadeIsNamed) {
  const std::optional<UnprivilegedUser> nobody = Nobody();
  if (!nobody) GTEST_SKIP() << "acting as the user nobody needs root and the user nobody";
  const fs::path rootsFolder = folder_ / "root";
  fs::create_directories(rootsFolder);
  const fs::path configHome = rootsFolder / "config";

  const std::string outcome = AsUser(*nobody, {}, [&] {
    const SettingsLocation location =
        ChooseSettingsLocation((folder_ / "bin/parvion").string(), configHome.string(), std::nullopt);
    const SettingsWrite written = WriteSettings(location, Defaults);
    return Outcome(written) + "|" + written.Detail;
  });

  EXPECT_EQ(outcome, "File access denied|Making the folder " + configHome.string() + ": Permission denied");
  EXPECT_TRUE(Entries(rootsFolder).empty());
}

// A save makes the missing folders 0700 (the convention's mode for them); one already there keeps its mode.
TEST_F(SettingsFolderTest, FirstSaveMakesThePrivateFolder) {
  const std::optional<UnprivilegedUser> nobody = Nobody();
  if (!nobody) GTEST_SKIP() << "acting as the user nobody needs root and the user nobody";
  const fs::path home = folder_ / "home";
  fs::create_directories(home);
  ASSERT_EQ(::chown(home.c_str(), nobody->User, nobody->Group), 0);
  const SettingsLocation location{
      (home / "config/parvion/parvion.fig").string(), {}, (home / "config/parvion").string()};

  const std::string outcome = AsUser(*nobody, {}, [&] {
    ::umask(022);
    return Outcome(WriteSettings(location, Defaults));
  });

  EXPECT_EQ(outcome, "saved");
  EXPECT_EQ(ReadBytes(location.Path), DefaultFile);
  for (const fs::path& made : {home / "config", home / "config/parvion"}) {
    struct stat status {};
    ASSERT_EQ(::stat(made.c_str(), &status), 0) << made;
    EXPECT_EQ(status.st_mode & 07777, 0700U) << made;
    EXPECT_EQ(status.st_uid, nobody->User) << made;
  }
  struct stat homeStatus {};
  ASSERT_EQ(::stat(home.c_str(), &homeStatus), 0);
  EXPECT_EQ(homeStatus.st_mode & 07777, 0755U);
}

// The calculator starts from the site default while the user has none, saves to the user's own file,
// never to the site default, and from then on starts from the user's file.
TEST_F(SettingsFolderTest, SiteDefaultStartsTheSessionAndIsNeverWritten) {
  const std::string siteDefault = (folder_ / "parvion.fig").string();
  // 1/1/2030 maturity, par 2000: values no other test's file holds.
  const std::string siteFile = "10\r\n10\r\n2000\r\n5.25\r\n2\r\n1/1/2030\r\n4.68\r\n";
  WriteBytes(siteDefault, siteFile);
  const SettingsLocation location{(folder_ / "config/parvion/parvion.fig").string(), siteDefault,
                                  (folder_ / "config/parvion").string()};

  MemoryView view;
  CalculatorSession session(view, location, clock_);
  session.WindowCreated();
  EXPECT_EQ(view.texts.at(Box::ParValue), "2000");
  EXPECT_EQ(view.texts.at(Box::MaturityDate), "1/1/2030");
  view.texts[Box::ParValue] = "3000";
  session.BoxChanged(Box::ParValue);
  session.WindowClosing();

  EXPECT_EQ(ReadBytes(siteDefault), siteFile);
  SettingsRecord saved;
  EXPECT_EQ(ReadSettings(location.Path, saved).FieldsRead, SettingsFieldCount);
  EXPECT_EQ(saved.ParValue, 3000);

  MemoryView nextView;
  CalculatorSession next(nextView, location, clock_);
  next.WindowCreated();
  EXPECT_EQ(nextView.texts.at(Box::ParValue), "3000");
}

}  // namespace
}  // namespace parvion
