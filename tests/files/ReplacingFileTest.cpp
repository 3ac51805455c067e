#include "ReplacingFile.h"
#include "ByteSink.h"
#include "FileErrors.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

const std::vector<std::uint8_t> kOld(5000, 'o');
const std::vector<std::uint8_t> kNew(300000, 'n');

void Replace(const std::string &name, const std::vector<std::uint8_t> &bytes,
             files::ReplacingFile::Link link = files::ReplacingFile::Link::Follow)
{
    files::ReplacingFile file(name, link);
    files::FileSink sink(file.Descriptor());
    sink.Write(bytes.data(), bytes.size());
    sink.Flush();
    file.Commit();
}

using bmptest::Entries;

struct stat StatusOf(const std::string &name)
{
    struct stat status {
    };
    lstat(name.c_str(), &status);
    return status;
}

// The code of the raster error that action throws; 0 for none, -1 for another exception.
int CodeOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const files::Error &error) {
        return error.Code();
    } catch (...) {
        return -1;
    }
    return 0;
}

struct Account {
    uid_t uid;
    gid_t gid;
};

// Another account than the tests', whose file modes stop it, as they do not stop the superuser.
std::optional<Account> Nobody()
{
    const passwd *entry = getpwnam("nobody");
    if (geteuid() != 0 || !entry)
        return std::nullopt;
    return Account{entry->pw_uid, entry->pw_gid};
}

// Runs action in this child process as account; exits 0 when it succeeds, 3 with the error's code
// on standard error when it throws.
[[noreturn]] void RunAs(const Account &account, const std::function<void()> &action)
{
    if (setgroups(0, nullptr) != 0 || setgid(account.gid) != 0 || setuid(account.uid) != 0)
        std::_Exit(2);
    const int code = CodeOf(action);
    std::fprintf(stderr, "code %d\n", code);
    std::_Exit(code == 0 ? 0 : 3);
}

// Runs in a child process: a file-size limit stands in for a disk with too little room for kNew. Exits
// with the error's code.
[[noreturn]] void ReplaceOnASmallDisk(const std::string &name)
{
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{kNew.size() / 3, kNew.size() / 3};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::_Exit(CodeOf([&] { Replace(name, kNew); }));
}

TEST(ReplacingFile, TheNewFileHasNoNameUntilItIsComplete)
{
    const bmptest::TempFolder folder;
    const std::string name = folder.File("page.bmp");
    bmptest::WriteBytes(name, kOld);
    {
        files::ReplacingFile file(name);
        files::FileSink sink(file.Descriptor());
        sink.Write(kNew.data(), kNew.size());
        sink.Flush();
        // A process killed now would leave exactly this.
        EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{"page.bmp"});
        EXPECT_EQ(bmptest::ReadBytes(name), kOld);
        file.Commit();
    }
    EXPECT_EQ(bmptest::ReadBytes(name), kNew);
    EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{"page.bmp"});

    // A write never committed leaves nothing either.
    {
        files::ReplacingFile file(folder.File("never.bmp"));
        files::FileSink sink(file.Descriptor());
        sink.Write(kNew.data(), kNew.size());
        sink.Flush();
    }
    EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{"page.bmp"});
}

// What a killed writer left under a hidden name goes with the next write in the folder; the file of a
// writer that still lives, and anything not named as ours, stays.
TEST(ReplacingFile, ALeftoverOfAKilledWriterGoesWithTheNextWrite)
{
    const bmptest::TempFolder folder;
    bmptest::WriteBytes(folder.File(".parvela-0123456789abcdef.tmp"), kNew);
    bmptest::WriteBytes(folder.File(".parvela-fedcba9876543210.tmp"), kNew);
    bmptest::WriteBytes(folder.File(".parvela-notours.tmp"), kNew);
    const int living = open(folder.File(".parvela-fedcba9876543210.tmp").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(living, 0);
    ASSERT_EQ(flock(living, LOCK_EX), 0);
    Replace(folder.File("page.bmp"), kNew);
    close(living);
    EXPECT_EQ(Entries(folder.Path()), (std::vector<std::string>{".parvela-fedcba9876543210.tmp",
                                                                ".parvela-notours.tmp", "page.bmp"}));
}

TEST(ReplacingFile, EachFailureCarriesTheCodeOfTheCallThatFailed)
{
    const bmptest::TempFolder folder;
    fs::create_directory(folder.File("a folder.bmp"));
    bmptest::WriteBytes(folder.File("protected.bmp"), kOld);
    chmod(folder.File("protected.bmp").c_str(), 0444);
    const struct {
        const char *why;
        std::string name;
        int code;
    } cases[] = {
        {"a missing folder", folder.File("no such folder/page.bmp"), ENOENT},
        {"a folder in the way", folder.File("a folder.bmp"), EISDIR},
        {"a write-protected file", folder.File("protected.bmp"), EACCES},
        {"a full device", "/dev/full", ENOSPC},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CodeOf([&] { Replace(c.name, kNew); }), c.code) << c.why;
    EXPECT_EQ(bmptest::ReadBytes(folder.File("protected.bmp")), kOld);
}

// A link to nothing names no file to write through: the link itself is replaced, and nothing is made
// where it points.
TEST(ReplacingFile, ALinkToNothingIsReplacedNotFollowed)
{
    const bmptest::TempFolder folder;
    const bmptest::TempFolder elsewhere;
    const std::string link = folder.File("0.bmp");
    const std::string pointed = elsewhere.File("made here.bmp");
    fs::create_symlink(pointed, link);
    Replace(link, kNew, files::ReplacingFile::Link::Follow);
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(bmptest::ReadBytes(link), kNew);
    EXPECT_FALSE(fs::exists(pointed));
    EXPECT_TRUE(Entries(elsewhere.Path()).empty());
}

TEST(ReplacingFile, TheReplacementKeepsTheOwnerGroupAndMode)
{
    const std::optional<Account> other = Nobody();
    if (!other)
        GTEST_SKIP() << "giving a file to another account needs the superuser";
    const bmptest::TempFolder folder;
    const std::string name = folder.File("page.bmp");
    bmptest::WriteBytes(name, kOld);
    ASSERT_EQ(chown(name.c_str(), other->uid, other->gid), 0);
    ASSERT_EQ(chmod(name.c_str(), 0640), 0);
    Replace(name, kNew);
    const struct stat status = StatusOf(name);
    EXPECT_EQ(bmptest::ReadBytes(name), kNew);
    EXPECT_EQ(status.st_uid, other->uid);
    EXPECT_EQ(status.st_gid, other->gid);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
}

// A replacement would leave the other names with the old bytes: the file is rewritten in place, so
// that every name shows the new ones, and a full disk still leaves it whole.
TEST(ReplacingFile, AFileWithOtherLinksIsRewrittenInPlace)
{
    const bmptest::TempFolder folder;
    const std::string name = folder.File("page.bmp");
    const std::string other = folder.File("other name.bmp");
    bmptest::WriteBytes(name, kOld);
    fs::create_hard_link(name, other);
    const ino_t inode = StatusOf(name).st_ino;

    EXPECT_EXIT(ReplaceOnASmallDisk(name), ::testing::ExitedWithCode(EFBIG), "");
    EXPECT_EQ(bmptest::ReadBytes(name), kOld);
    EXPECT_EQ(Entries(folder.Path()), (std::vector<std::string>{"other name.bmp", "page.bmp"}));

    Replace(name, kNew);
    EXPECT_EQ(StatusOf(name).st_ino, inode);
    EXPECT_EQ(bmptest::ReadBytes(other), kNew);
    EXPECT_EQ(Entries(folder.Path()), (std::vector<std::string>{"other name.bmp", "page.bmp"}));

    // A caller that has links replaced (the view's write-back over the working file) changes no other
    // name's bytes.
    Replace(name, kOld, files::ReplacingFile::Link::Replace);
    EXPECT_NE(StatusOf(name).st_ino, inode);
    EXPECT_EQ(bmptest::ReadBytes(name), kOld);
    EXPECT_EQ(bmptest::ReadBytes(other), kNew);
}

// What another account meets: a folder it cannot add to, or a file it may write but not own. The
// file is rewritten in place, as creating it afresh would, and stays its owner's.
TEST(ReplacingFile, AWritableFileIsRewrittenInPlaceWhereANewOneCouldNotTakeItsPlace)
{
    const std::optional<Account> other = Nobody();
    if (!other)
        GTEST_SKIP() << "another account's view needs the superuser";
    const bmptest::TempFolder folder;
    const bmptest::TempFolder temporary;
    chmod(folder.Path().c_str(), 0755);
    chmod(temporary.Path().c_str(), 01777);
    setenv("TMPDIR", temporary.Path().c_str(), 1);
    const struct {
        const char *why;
        uid_t folderOwner;
        uid_t fileOwner;
        mode_t fileMode;
    } cases[] = {
        {"a folder the account cannot write", 0, other->uid, 0644},
        {"a file of another owner that the account may write", other->uid, 0, 0666},
    };
    for (const auto &c : cases) {
        const std::string name = folder.File("page.bmp");
        bmptest::WriteBytes(name, kOld);
        ASSERT_EQ(chown(folder.Path().c_str(), c.folderOwner, 0), 0);
        ASSERT_EQ(chown(name.c_str(), c.fileOwner, 0), 0);
        ASSERT_EQ(chmod(name.c_str(), c.fileMode), 0);
        const ino_t inode = StatusOf(name).st_ino;
        EXPECT_EXIT(RunAs(*other, [&] { Replace(name, kNew); }), ::testing::ExitedWithCode(0), "code 0")
            << c.why;
        const struct stat status = StatusOf(name);
        EXPECT_EQ(bmptest::ReadBytes(name), kNew) << c.why;
        EXPECT_EQ(status.st_ino, inode) << c.why;
        EXPECT_EQ(status.st_uid, c.fileOwner) << c.why;
        EXPECT_EQ(status.st_mode & 07777, c.fileMode) << c.why;
        EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{"page.bmp"}) << c.why;
        EXPECT_TRUE(Entries(temporary.Path()).empty()) << c.why;
        fs::remove(name);
    }
    unsetenv("TMPDIR");

    // A folder that takes nothing and a file that is not the account's to write: refused, and why.
    const std::string name = folder.File("page.bmp");
    bmptest::WriteBytes(name, kOld);
    ASSERT_EQ(chown(folder.Path().c_str(), 0, 0), 0);
    EXPECT_EXIT(RunAs(*other, [&] { Replace(name, kNew); }), ::testing::ExitedWithCode(3),
                "code " + std::to_string(EACCES));
    EXPECT_EXIT(RunAs(*other, [&] { Replace(folder.File("new.bmp"), kNew); }), ::testing::ExitedWithCode(3),
                "code " + std::to_string(EACCES));
    EXPECT_EQ(bmptest::ReadBytes(name), kOld);
}

} // namespace
