// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ChildProcess.h"
#include "SettingsFile.h"
#include "SettingsFolder.h"
#include "ThisProgram.h"

namespace parvion {
namespace {

using Names = std::vector<std::string>;

// A whole file of other values, as an earlier save wrote it: it reads cleanly, so is never kept aside.
const std::string OlderSettings =
    "20\r\n30\r\n 2.00000000000000E+0003\r\n 6.00000000000000E+0000\r\n4\r\n3/15/2040\r\n "
    "5.10000000000000E+0000\r\n";
const std::string DamagedSettings = "10\r\n10\r\n1,000\r\n5.25\r\n2\r\n8/1/2030\r\n4.68\r\n";

struct stat StatusOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status;
}

// The save as an unprivileged user sees it: the file's own permission decides whether it may be
// changed, and a saved file keeps its owner, group and mode.
enum class Owner { Nobody, Root };
enum class Group { Nogroup, Users, Root };

struct PermissionCase {
  const char* name;
  Owner owner;
  Group group;
  mode_t mode;
  bool folderWritable;
  bool inGroupUsers;
  std::string contents;
  const char* outcome;
};
void PrintTo(const PermissionCase& row, std::ostream* out) { *out << row.name; }

class SettingsPermissionTest : public SettingsFileTest, public testing::WithParamInterface<PermissionCase> {};

TEST_P(SettingsPermissionTest, TheFilesOwnPermissionDecides) {
  const PermissionCase& c = GetParam();
  const std::optional<UnprivilegedUser> nobody = Nobody();
  if (!nobody) GTEST_SKIP() << "acting as the user nobody needs root and the user nobody";
  const gid_t users = 100;
  const gid_t group = c.group == Group::Nogroup ? nobody->Group : c.group == Group::Users ? users : 0;
  Put(c.contents);
  ASSERT_EQ(::chown(path_.c_str(), c.owner == Owner::Nobody ? nobody->User : 0, group), 0);
  ASSERT_EQ(::chmod(path_.c_str(), c.mode), 0);
  ASSERT_EQ(::chmod(folder_.c_str(), c.folderWritable ? 0777 : 0755), 0);
  const struct stat before = StatusOf(path_);

  const std::string outcome =
      AsUser(*nobody, c.inGroupUsers ? std::vector<gid_t>{users} : std::vector<gid_t>{},
             [&] { return Outcome(WriteSettings(path_, Defaults)); });

  EXPECT_EQ(outcome, c.outcome);
  const bool saved = outcome == "saved";
  EXPECT_EQ(Get(), saved ? DefaultFile : c.contents);
  const struct stat after = StatusOf(path_);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_mode, before.st_mode);
  // A damaged file that was replaced is kept beside it; nothing else is left in the folder.
  if (saved && c.contents == DamagedSettings) {
    EXPECT_EQ(ReadBytes(path_ + ".bad"), DamagedSettings);
    EXPECT_EQ(Entries(folder_), (Names{"parvion.fig", "parvion.fig.bad"}));
  } else {
    EXPECT_EQ(Entries(folder_), (Names{"parvion.fig"}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsPermissionTest,
    testing::Values(PermissionCase{"read_only_own_file", Owner::Nobody, Group::Nogroup, 0444, true, false,
                                   OlderSettings, "File access denied"},
                    PermissionCase{"another_users_file", Owner::Root, Group::Root, 0644, true, false,
                                   OlderSettings, "File access denied"},
                    PermissionCase{"write_only_file_cannot_be_judged", Owner::Nobody, Group::Nogroup, 0200,
                                   true, false, OlderSettings, "File access denied"},
                    PermissionCase{"group_shared_file_stays_its_owners", Owner::Root, Group::Nogroup, 0664,
                                   true, false, OlderSettings, "saved"},
                    PermissionCase{"own_file_in_a_group_of_the_user", Owner::Nobody, Group::Users, 0640, true,
                                   true, OlderSettings, "saved"},
                    PermissionCase{"own_file_in_a_group_the_user_is_not_in", Owner::Nobody, Group::Root, 0640,
                                   true, false, OlderSettings, "saved"},
                    PermissionCase{"own_private_file", Owner::Nobody, Group::Nogroup, 0600, true, false,
                                   OlderSettings, "saved"},
                    PermissionCase{"folder_not_writable_file_written_in_place", Owner::Nobody, Group::Nogroup,
                                   0644, false, false, OlderSettings, "saved"},
                    PermissionCase{"folder_not_writable_read_only_file", Owner::Nobody, Group::Nogroup, 0444,
                                   false, false, OlderSettings, "File access denied"},
                    PermissionCase{"damaged_file_in_a_folder_not_writable_is_kept", Owner::Nobody,
                                   Group::Nogroup, 0644, false, false, DamagedSettings, "File access denied"},
                    PermissionCase{"damaged_group_shared_file_copied_aside", Owner::Root, Group::Nogroup,
                                   0664, true, false, DamagedSettings, "saved"}),
    [](const auto& row) { return std::string(row.param.name); });

// Extended attributes (access control lists among them) stay with the file.
TEST_F(SettingsFileTest, ExtendedAttributesStay) {
  Put(OlderSettings);
  const std::string value = "kept";
  if (::setxattr(path_.c_str(), "user.parvion", value.data(), value.size(), 0) != 0) {
    GTEST_SKIP() << "this file system keeps no extended attributes: " << std::strerror(errno);
  }
  const ino_t before = StatusOf(path_).st_ino;
  EXPECT_EQ(Outcome(WriteSettings(path_, Defaults)), "saved");
  EXPECT_EQ(Get(), DefaultFile);
  EXPECT_NE(StatusOf(path_).st_ino, before) << "written in place, not replaced in one rename";
  char read[16] = {};
  ASSERT_EQ(::getxattr(path_.c_str(), "user.parvion", read, sizeof read), static_cast<ssize_t>(value.size()));
  EXPECT_EQ(std::string(read, value.size()), value);
}

// A save through a link reaches the file the link names; the link stays a link.
struct LinkCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> symbolicLinks;  // name → link text; @ is the other folder
  const char* secondName;  // another hard link to the settings file, in the other folder
  bool fileExists;         // the other folder's settings.fig, before the save
};
void PrintTo(const LinkCase& row, std::ostream* out) { *out << row.name; }

class SettingsLinkTest : public SettingsFileTest, public testing::WithParamInterface<LinkCase> {};

TEST_P(SettingsLinkTest, SaveReachesTheLinkedFile) {
  const LinkCase& c = GetParam();
  const fs::path program = folder_ / "program";
  const fs::path other = folder_ / "other";
  fs::create_directories(program);
  fs::create_directories(other);
  const std::string path = (program / "parvion.fig").string();
  Names programNames;
  for (auto [name, text] : c.symbolicLinks) {
    if (text[0] == '@') text = other.string() + text.substr(1);
    fs::create_symlink(text, program / name);
    programNames.push_back(name);
  }
  if (c.fileExists) WriteBytes(other / "settings.fig", OlderSettings);
  if (c.secondName != nullptr) {
    WriteBytes(path, OlderSettings);
    fs::create_hard_link(path, other / c.secondName);
    programNames.push_back("parvion.fig");
  }

  EXPECT_EQ(Outcome(WriteSettings(path, Defaults)), "saved");

  for (auto [name, text] : c.symbolicLinks) {
    if (text[0] == '@') text = other.string() + text.substr(1);
    ASSERT_TRUE(fs::is_symlink(program / name)) << name;
    EXPECT_EQ(fs::read_symlink(program / name).string(), text);
  }
  const std::string real = c.secondName != nullptr ? c.secondName : "settings.fig";
  EXPECT_EQ(ReadBytes(other / real), DefaultFile);
  EXPECT_EQ(ReadBytes(path), DefaultFile);
  if (c.secondName != nullptr) {
    EXPECT_EQ(fs::hard_link_count(path), 2U);
  }
  std::sort(programNames.begin(), programNames.end());
  EXPECT_EQ(Entries(program), programNames);
  EXPECT_EQ(Entries(other), Names{real});
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsLinkTest,
    testing::Values(
        LinkCase{"symbolic_link", {{"parvion.fig", "@/settings.fig"}}, nullptr, true},
        LinkCase{"relative_symbolic_link", {{"parvion.fig", "../other/settings.fig"}}, nullptr, true},
        LinkCase{"chain_of_links",
                 {{"parvion.fig", "middle.fig"}, {"middle.fig", "@/settings.fig"}},
                 nullptr,
                 true},
        LinkCase{"dangling_link_creates_the_file", {{"parvion.fig", "@/settings.fig"}}, nullptr, false},
        LinkCase{"second_hard_link", {}, "second.fig", false}),
    [](const auto& row) { return std::string(row.param.name); });

// In a sticky folder that every user may write (as /tmp), another user can plant a link to a file of
// this user's. It is followed only where the system's fs.protected_symlinks follows it, whether or
// not that is on here: when it is the saving user's or the folder owner's. A link refused fails
// the save and the load, naming it, and the file it names is left as it was. The saving user is
// nobody or root; the other user another unprivileged one.
enum class Person { Saver, Other, Root };

struct SharedFolderLinkCase {
  const char* name;
  mode_t folderMode;
  Person folderOwner;
  Person linkOwner;
  bool savedByRoot;
  const char* outcome;  // the save's, its detail (@ the link), and the load's
};
void PrintTo(const SharedFolderLinkCase& row, std::ostream* out) { *out << row.name; }

class SharedFolderLinkTest : public SettingsFileTest,
                             public testing::WithParamInterface<SharedFolderLinkCase> {};

TEST_P(SharedFolderLinkTest, IsFollowedOnlyAsTheSystemWould) {
  const SharedFolderLinkCase& c = GetParam();
  const std::optional<UnprivilegedUser> nobody = Nobody();
  const std::optional<UnprivilegedUser> other = AnotherUser();
  if (!nobody || !other) GTEST_SKIP() << "two unprivileged users need root and the user nobody";
  const uid_t saver = c.savedByRoot ? 0 : nobody->User;
  const auto idOf = [&](Person person) {
    return person == Person::Saver ? saver : person == Person::Other ? other->User : 0;
  };
  // The saving user's own file of seven good lines, which a save through the link would replace.
  const fs::path home = folder_ / "home";
  const fs::path notes = home / "notes.txt";
  fs::create_directories(home);
  WriteBytes(notes, OlderSettings);
  ASSERT_EQ(::chown(home.c_str(), saver, nobody->Group), 0);
  ASSERT_EQ(::chown(notes.c_str(), saver, nobody->Group), 0);
  ASSERT_EQ(::chmod(notes.c_str(), 0600), 0);
  const fs::path shared = folder_ / "shared";
  fs::create_directories(shared);
  ASSERT_EQ(::chown(shared.c_str(), idOf(c.folderOwner), nobody->Group), 0);
  ASSERT_EQ(::chmod(shared.c_str(), c.folderMode), 0);
  const std::string link = (shared / "parvion.fig").string();
  fs::create_symlink(notes, link);
  ASSERT_EQ(::lchown(link.c_str(), idOf(c.linkOwner), nobody->Group), 0);

  const auto closeAndStart = [&] {
    const SettingsWrite written = WriteSettings(link, Defaults);
    SettingsRecord stored;
    return Outcome(written) + "|" + written.Detail + "|" +
           ReadSettings(link, stored).Failure.value_or("read");
  };
  const std::string outcome = c.savedByRoot ? InChild(closeAndStart) : AsUser(*nobody, {}, closeAndStart);

  std::string expected = c.outcome;
  if (const std::size_t at = expected.find('@'); at != std::string::npos) expected.replace(at, 1, link);
  EXPECT_EQ(outcome, expected);
  const bool saved = outcome.starts_with("saved");
  EXPECT_EQ(ReadBytes(notes), saved ? DefaultFile : OlderSettings);
  EXPECT_EQ(Entries(home), Names{"notes.txt"});
  EXPECT_TRUE(fs::is_symlink(link));
}

const char* const LinkRefused =
    "File access denied|Following the link @: it is another user's, in a folder every user may write|"
    "File access denied";

INSTANTIATE_TEST_SUITE_P(
    Table, SharedFolderLinkTest,
    testing::Values(
        SharedFolderLinkCase{"other_users_link", 01777, Person::Root, Person::Other, false, LinkRefused},
        SharedFolderLinkCase{"other_users_link_saved_by_root", 01777, Person::Root, Person::Other, true,
                             LinkRefused},
        SharedFolderLinkCase{"own_link", 01777, Person::Root, Person::Saver, false, "saved||read"},
        SharedFolderLinkCase{"link_of_the_folders_owner", 01777, Person::Other, Person::Other, false,
                             "saved||read"},
        SharedFolderLinkCase{"root_link_in_roots_folder", 01777, Person::Root, Person::Root, false,
                             "saved||read"},
        SharedFolderLinkCase{"folder_not_sticky", 0777, Person::Root, Person::Other, false, "saved||read"},
        SharedFolderLinkCase{"sticky_folder_of_a_group", 01775, Person::Root, Person::Other, false,
                             "saved||read"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(SettingsFileTest, LinkThatLeadsToItselfIsAnInvalidFilename) {
  fs::create_symlink("parvion.fig", path_);
  EXPECT_EQ(Outcome(WriteSettings(path_, Defaults)), "Invalid filename");
  EXPECT_TRUE(fs::is_symlink(path_));
  EXPECT_EQ(Entries(folder_), Names{"parvion.fig"});
}

// A file that could not be read is kept whole beside its replacement; one that read cleanly is not.
struct DamagedCase {
  const char* name;
  std::string contents;
  bool keptAsBad;
};
void PrintTo(const DamagedCase& row, std::ostream* out) { *out << row.name; }

class SettingsDamagedTest : public SettingsFileTest, public testing::WithParamInterface<DamagedCase> {};

TEST_P(SettingsDamagedTest, KeepsWhatCouldNotBeRead) {
  const DamagedCase& c = GetParam();
  Put(c.contents);
  WriteBytes(path_ + ".bad", "an older copy");
  EXPECT_EQ(Outcome(WriteSettings(path_, Defaults)), "saved");
  EXPECT_EQ(Get(), DefaultFile);
  EXPECT_EQ(ReadBytes(path_ + ".bad"), c.keptAsBad ? c.contents : "an older copy");
  EXPECT_EQ(Entries(folder_), (Names{"parvion.fig", "parvion.fig.bad"}));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsDamagedTest,
    testing::Values(
        DamagedCase{"bad_number_on_line_3", DamagedSettings, true},
        DamagedCase{"byte_order_mark", "\xEF\xBB\xBF" + DefaultFile, true},
        DamagedCase{"bad_last_line", "10\r\n10\r\n1000\r\n5.25\r\n2\r\n8/1/2030\r\n4.68%\r\n", true},
        DamagedCase{"binary", std::string("\x01\xff\x00\x7f", 4), true},
        DamagedCase{"zero_byte_on_line_2",
                    "10\r\n2" + std::string(1, '\0') + " 00\r\n1000\r\n5.25\r\n2\r\n8/1/2030\r\n4.68\r\n",
                    true},
        DamagedCase{"line_over_its_limit", "10\r\n10\r\n1000\r\n5.25\r\n2\r\n" + std::string(5000, 'x'),
                    true},
        // Read as 10 and then zeros: the rest of the file is one line.
        DamagedCase{"lines_ended_by_cr_alone", "10\r10\r777\r5.25\r2\r8/1/2030\r4.68\r", true},
        DamagedCase{"cut_short_after_three_lines", "20\r\n30\r\n 2.00000000000000E+0003\r\n", true},
        DamagedCase{"clean_file", OlderSettings, false}, DamagedCase{"empty_file", "", false},
        DamagedCase{"unusable_maturity_date_reads_cleanly",
                    "10\r\n10\r\n1000\r\n5.25\r\n2\r\nabc\r\n4.68\r\n", false}),
    [](const auto& row) { return std::string(row.param.name); });

// A damaged file that is mostly holes (a sparse file of 300 MB) is kept with its holes, so that
// keeping it never fills the disk: when it is renamed aside and when it is copied, as a file written
// in place (a second hard link) is.
class SparseDamagedFileTest : public SettingsFileTest, public testing::WithParamInterface<bool> {};

TEST_P(SparseDamagedFileTest, IsKeptWithItsHoles) {
  const std::string damaged =
      "\xEF\xBB\xBF"
      "100";
  const std::uintmax_t size = std::uintmax_t{300} << 20;
  Put(damaged);
  fs::resize_file(path_, size);
  if (GetParam()) fs::create_hard_link(path_, folder_ / "second.fig");
  if (StatusOf(path_).st_blocks * 512 >= 1 << 20) GTEST_SKIP() << "this file system keeps no holes";

  EXPECT_EQ(Outcome(WriteSettings(path_, Defaults)), "saved");

  EXPECT_EQ(Get(), DefaultFile);
  const struct stat kept = StatusOf(path_ + ".bad");
  EXPECT_EQ(static_cast<std::uintmax_t>(kept.st_size), size);
  EXPECT_LT(kept.st_blocks * 512, 1 << 20) << "the holes were filled";
  std::ifstream in(path_ + ".bad", std::ios::binary);
  std::string start(damaged.size(), '\0');
  in.read(start.data(), static_cast<std::streamsize>(start.size()));
  EXPECT_EQ(start, damaged);
}

INSTANTIATE_TEST_SUITE_P(Table, SparseDamagedFileTest, testing::Values(false, true),
                         [](const auto& row) { return row.param ? "written_in_place" : "replaced"; });

// Written in place, a damaged file with a second name is copied aside first.
TEST_F(SettingsFileTest, DamagedFileWithASecondNameIsCopiedAside) {
  Put(DamagedSettings);
  fs::create_hard_link(path_, folder_ / "second.fig");
  EXPECT_EQ(Outcome(WriteSettings(path_, Defaults)), "saved");
  EXPECT_EQ(Get(), DefaultFile);
  EXPECT_EQ(ReadBytes(folder_ / "second.fig"), DefaultFile);
  EXPECT_EQ(ReadBytes(path_ + ".bad"), DamagedSettings);
  EXPECT_EQ(fs::hard_link_count(path_ + ".bad"), 1U);
  EXPECT_EQ(Entries(folder_), (Names{"parvion.fig", "parvion.fig.bad", "second.fig"}));
}

// Only a regular file is read or replaced; anything else at the path is left as it is, at once.
struct SpecialCase {
  const char* name;
  std::function<void(const std::string& path)> make;
};
void PrintTo(const SpecialCase& row, std::ostream* out) { *out << row.name; }

class SettingsSpecialFileTest : public SettingsFileTest, public testing::WithParamInterface<SpecialCase> {};

TEST_P(SettingsSpecialFileTest, IsNeitherReadNorReplaced) {
  GetParam().make(path_);
  const struct stat before = StatusOf(path_);
  const std::string target = fs::is_symlink(path_) ? fs::read_symlink(path_).string() : "";

  EXPECT_EQ(InChild(
                [&] {
                  return [&] {
                    SettingsRecord stored;
                    return ReadSettings(path_, stored).Failure.value_or("read");
                  }();
                },
                10),
            "File access denied");
  EXPECT_EQ(InChild([&] { return Outcome(WriteSettings(path_, Defaults)); }, 10), "File access denied");

  const struct stat after = StatusOf(path_);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_ino, before.st_ino);
  if (!target.empty()) {
    EXPECT_EQ(fs::read_symlink(path_).string(), target);
  }
  EXPECT_EQ(Entries(folder_), Names{"parvion.fig"});
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsSpecialFileTest,
    testing::Values(SpecialCase{"fifo",
                                [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }},
                    SpecialCase{"socket",
                                [](const std::string& path) {
                                  const FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM, 0));
                                  sockaddr_un address{};
                                  address.sun_family = AF_UNIX;
                                  ASSERT_LT(path.size(), sizeof address.sun_path);
                                  path.copy(address.sun_path, path.size());
                                  ASSERT_EQ(::bind(socket.Get(), reinterpret_cast<sockaddr*>(&address),
                                                   sizeof address),
                                            0);
                                }},
                    SpecialCase{"link_to_dev_zero",
                                [](const std::string& path) { fs::create_symlink("/dev/zero", path); }},
                    SpecialCase{"link_to_dev_null",
                                [](const std::string& path) { fs::create_symlink("/dev/null", path); }}),
    [](const auto& row) { return std::string(row.param.name); });

// A file of the user's own is never taken for something a save left behind, whatever it is called:
// beside the settings file, or beside the file a link names.
struct UsersFileCase {
  const char* name;
  bool throughLink;
  const char* usersFile;
};
void PrintTo(const UsersFileCase& row, std::ostream* out) { *out << row.name; }

class SettingsUsersFileTest : public SettingsFileTest, public testing::WithParamInterface<UsersFileCase> {};

TEST_P(SettingsUsersFileTest, IsNeverRemoved) {
  const UsersFileCase& c = GetParam();
  const fs::path other = folder_ / "other";
  fs::create_directories(other);
  const fs::path file = c.throughLink ? other / "settings.fig" : fs::path(path_);
  if (c.throughLink) fs::create_symlink(file, path_);
  WriteBytes(file, OlderSettings);
  const fs::path usersFile = file.parent_path() / c.usersFile;
  WriteBytes(usersFile, "the user's own");

  EXPECT_EQ(Outcome(WriteSettings(path_, Defaults)), "saved");
  EXPECT_EQ(ReadBytes(file), DefaultFile);
  EXPECT_EQ(ReadBytes(usersFile), "the user's own");
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsUsersFileTest,
                         testing::Values(UsersFileCase{"beside_the_file", false, ".parvion-backup"},
                                         UsersFileCase{"beside_the_linked_file", true, ".parvion-config"}),
                         [](const auto& row) { return std::string(row.param.name); });

// Written in place, a save that cannot be completed (here a file-size limit, as a full disk) changes
// nothing: the old coupon of 6.5 stays, never a mixture of old and new bytes. A record of the same
// length needs no more room, so reserving it fails nothing: the limit itself is checked.
struct InPlaceCase {
  const char* name;
  bool secondLink;
  bool folderWritable;
  bool sameLength;   // only the coupon changes, its width fixed; else the maturity grows too
  rlim_t sizeLimit;  // 0: the old file's size
};
void PrintTo(const InPlaceCase& row, std::ostream* out) { *out << row.name; }

class SettingsInPlaceLimitTest : public SettingsFileTest, public testing::WithParamInterface<InPlaceCase> {};

TEST_P(SettingsInPlaceLimitTest, SaveThatCannotCompleteChangesNothing) {
  const InPlaceCase& c = GetParam();
  const std::optional<UnprivilegedUser> nobody = Nobody();
  if (!nobody) GTEST_SKIP() << "acting as the user nobody needs root and the user nobody";
  const std::string old =
      "10\r\n10\r\n 1.00000000000000E+0003\r\n 6.50000000000000E+0000\r\n2\r\n8/1/2015\r\n "
      "4.68000000000000E+0000\r\n";
  Put(old);
  ASSERT_EQ(::chown(path_.c_str(), nobody->User, nobody->Group), 0);
  if (c.secondLink) fs::create_hard_link(path_, folder_ / "second.fig");
  ASSERT_EQ(::chmod(folder_.c_str(), c.folderWritable ? 0777 : 0755), 0);
  SettingsRecord changed = Defaults;
  changed.CouponRate = 7.125L;
  if (!c.sameLength) changed.MaturityText = "12/31/2035";

  const std::string outcome = AsUser(*nobody, {}, [&] {
    IgnoreFileSizeSignal();
    const rlim_t size = c.sizeLimit != 0 ? c.sizeLimit : old.size();
    const rlimit limit{size, size};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("no limit");
    return Outcome(WriteSettings(path_, changed));
  });

  EXPECT_EQ(outcome, "Disk full");
  EXPECT_EQ(Get(), old);
}

INSTANTIATE_TEST_SUITE_P(Table, SettingsInPlaceLimitTest,
                         testing::Values(InPlaceCase{"second_hard_link", true, true, false, 0},
                                         InPlaceCase{"folder_not_writable", false, false, false, 0},
                                         InPlaceCase{"second_hard_link_same_length", true, true, true, 50},
                                         InPlaceCase{"folder_not_writable_same_length", false, false, true,
                                                     50}),
                         [](const auto& row) { return std::string(row.param.name); });

// In a folder where files may be made but never renamed or removed (chattr +a), the file is written
// in place and nothing is made beside it, so nothing is left that could never be removed; a damaged
// file, which could not be kept aside, stays as it is.
struct AppendOnlyCase {
  const char* name;
  std::string contents;
  const char* outcome;
};
void PrintTo(const AppendOnlyCase& row, std::ostream* out) { *out << row.name; }

class SettingsAppendOnlyFolderTest : public SettingsFileTest,
                                     public testing::WithParamInterface<AppendOnlyCase> {};

TEST_P(SettingsAppendOnlyFolderTest, NothingIsMadeBesideTheFile) {
  const AppendOnlyCase& c = GetParam();
  const std::optional<UnprivilegedUser> nobody = Nobody();
  if (!nobody) GTEST_SKIP() << "acting as the user nobody needs root and the user nobody";
  Put(c.contents);
  ASSERT_EQ(::chown(path_.c_str(), nobody->User, nobody->Group), 0);
  ASSERT_EQ(::chmod(folder_.c_str(), 0777), 0);
  // The flag set as chattr does; cleared on every path, or the folder could not be removed.
  const FileDescriptor folder(::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  int flags = 0;
  const int appendOnly = ::ioctl(folder.Get(), FS_IOC_GETFLAGS, &flags) == 0 ? flags | FS_APPEND_FL : 0;
  if (appendOnly == 0 || ::ioctl(folder.Get(), FS_IOC_SETFLAGS, &appendOnly) != 0) {
    GTEST_SKIP() << "this file system has no append-only folders: " << std::strerror(errno);
  }
  struct Cleared {
    int fd;
    int flags;
    ~Cleared() { ::ioctl(fd, FS_IOC_SETFLAGS, &flags); }
  } cleared{folder.Get(), flags};

  EXPECT_EQ(AsUser(*nobody, {}, [&] { return Outcome(WriteSettings(path_, Defaults)); }), c.outcome);
  EXPECT_EQ(Get(), std::string(c.outcome) == "saved" ? DefaultFile : c.contents);
  EXPECT_EQ(Entries(folder_), Names{"parvion.fig"});
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsAppendOnlyFolderTest,
    testing::Values(AppendOnlyCase{"clean_file_written_in_place", OlderSettings, "saved"},
                    AppendOnlyCase{"damaged_file_left_as_it_is", DamagedSettings, "File access denied"}),
    [](const auto& row) { return std::string(row.param.name); });

// A failed save keeps its message; its detail names the file and the step that failed, so that the
// user can act on it. In the detail, @ stands for the settings file and % for its folder.
struct DetailCase {
  const char* name;
  std::string contents;  // of the settings file, the unprivileged user's own; none when empty
  mode_t mode;
  bool folderWritable;
  const char* fileName;
  const char* message;
  std::string detail;
  bool lockedByAnother = false;  // root holds a lock on the file throughout, as another user may
};
void PrintTo(const DetailCase& row, std::ostream* out) { *out << row.name; }

class SettingsFailureDetailTest : public SettingsFileTest, public testing::WithParamInterface<DetailCase> {};

TEST_P(SettingsFailureDetailTest, NamesTheFileAndTheStep) {
  const DetailCase& c = GetParam();
  const std::optional<UnprivilegedUser> nobody = Nobody();
  if (!nobody) GTEST_SKIP() << "acting as the user nobody needs root and the user nobody";
  const std::string path = (folder_ / c.fileName).string();
  if (!c.contents.empty()) {
    WriteBytes(path, c.contents);
    ASSERT_EQ(::chown(path.c_str(), nobody->User, nobody->Group), 0);
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
  }
  ASSERT_EQ(::chmod(folder_.c_str(), c.folderWritable ? 0777 : 0755), 0);
  // Any user who may read a file may lock it.
  const FileDescriptor held(c.lockedByAnother ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC) : -1);
  if (c.lockedByAnother) {
    ASSERT_EQ(::flock(held.Get(), LOCK_EX), 0);
  }
  std::string detail = c.detail;
  for (std::size_t at; (at = detail.find_first_of("@%")) != std::string::npos;) {
    detail.replace(at, 1, detail[at] == '@' ? path : fs::path(path).parent_path().string());
  }

  const std::string outcome = AsUser(*nobody, {}, [&] {
    const SettingsWrite written = WriteSettings(path, Defaults);
    return Outcome(written) + "|" + written.Detail;
  });

  EXPECT_EQ(outcome, std::string(c.message) + "|" + detail);
}

INSTANTIATE_TEST_SUITE_P(
    Table, SettingsFailureDetailTest,
    testing::Values(
        DetailCase{"read_only_file", OlderSettings, 0444, true, "parvion.fig", "File access denied",
                   "Opening @ for writing: Permission denied"},
        DetailCase{"no_room_for_the_kept_copy", DamagedSettings, 0644, false, "parvion.fig",
                   "File access denied",
                   "Keeping the unreadable file as @.bad\nCreating a new file in %: Permission denied"},
        DetailCase{"folder_not_writable_for_a_new_file", "", 0, false, "parvion.fig", "File access denied",
                   "Creating a new file in %: Permission denied"},
        DetailCase{"folder_missing", "", 0, true, "missing/parvion.fig", "Invalid filename",
                   "Creating a new file in %: No such file or directory"},
        // Tried for a few seconds, never waited on for ever: a close is never frozen.
        DetailCase{"locked_by_another_user", OlderSettings, 0644, true, "parvion.fig", "File access denied",
                   "Opening @ for writing: another program has held it locked for 5 seconds", true}),
    [](const auto& row) { return std::string(row.param.name); });

// The longest maturity text a line holds reads back as it was written.
TEST_F(SettingsFileTest, LongestMaturityTextReadsBack) {
  SettingsRecord record = Defaults;
  record.MaturityText = std::string(MaturityTextLength - 8, ' ') + "8/1/2080";
  EXPECT_EQ(Outcome(WriteSettings(path_, record)), "saved");
  SettingsRecord stored;
  const SettingsRead read = ReadSettings(path_, stored);
  EXPECT_FALSE(read.Failure) << *read.Failure;
  EXPECT_EQ(stored.MaturityText, record.MaturityText);
}

// Temporary names are short and of one length: a settings file named at the system's limit of 255
// bytes (a program name of 251 characters) still saves.
TEST_F(SettingsFileTest, LongestNameStillSaves) {
  const std::string path = SettingsPathFor((folder_ / std::string(251, 'p')).string());
  ASSERT_EQ(fs::path(path).filename().string().size(), 255U);
  EXPECT_EQ(Outcome(WriteSettings(path, Defaults)), "saved");
  SettingsRecord stored;
  const SettingsRead read = ReadSettings(path, stored);
  EXPECT_FALSE(read.Failure);
  EXPECT_EQ(stored.MaturityText, "8/1/2015");
  EXPECT_EQ(Entries(folder_), Names{fs::path(path).filename().string()});
}

}  // namespace
}  // namespace parvion
