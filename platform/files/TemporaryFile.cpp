#include "TemporaryFile.h"

#include "FileErrors.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files
{

namespace
{

constexpr int kNameAttempts = 64;
constexpr char kHiddenPrefix[] = ".parvela-";
constexpr char kHiddenSuffix[] = ".tmp";
constexpr std::size_t kSuffixDigits = 16;
// Mode 0666 lets the umask decide a new file's permissions, as creating it by name would.
constexpr mode_t kNewFileMode = 0666;

std::string RandomSuffix()
{
    std::uint64_t value = 0;
    if (getrandom(&value, sizeof value, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof value)) {
        // Without the kernel's randomness the name need only differ from its neighbours: a clash is
        // turned into another try.
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        value = static_cast<std::uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15u ^
                static_cast<std::uint64_t>(getpid());
    }
    char text[kSuffixDigits + 1];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

bool IsHiddenName(const std::string &name)
{
    const std::string prefix = kHiddenPrefix;
    const std::string suffix = kHiddenSuffix;
    if (name.size() != prefix.size() + kSuffixDigits + suffix.size() || name.rfind(prefix, 0) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    for (std::size_t i = prefix.size(); i < prefix.size() + kSuffixDigits; ++i) {
        const char c = name[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// A file of ours keeps a hidden name only for the moment before its rename, or for the whole write
// where the file system cannot make unnamed files; a process killed then leaves it behind. Its writer
// holds a lock on it while it lives, so a hidden file whose lock is free belongs to nobody and goes.
// (A writer with a named file takes its lock just after making it; a sweep in between costs that
// write its rename, which then fails with the old file intact.)
void RemoveLeftovers(const std::string &folder)
{
    DIR *entries = opendir(folder.c_str());
    if (!entries)
        return;
    const int folderFd = dirfd(entries);
    while (const dirent *entry = readdir(entries)) {
        if (!IsHiddenName(entry->d_name))
            continue;
        const int fd = openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {
        };
        struct stat named {
        };
        if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            fstatat(folderFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
            unlinkat(folderFd, entry->d_name, 0);
        close(fd);
    }
    closedir(entries);
}

// The file systems and kernels that cannot make a file without a name say so in these ways.
bool CannotBeUnnamed(int code)
{
    return code == EOPNOTSUPP || code == EISDIR || code == EINVAL;
}

// Links the file of an open descriptor under name. Through /proc any user may; the direct form needs
// a privilege that only the superuser has, and is the way left when /proc is not mounted.
int LinkDescriptor(int fd, const std::string &name)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != ENOENT)
        return errno;
    return linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

} // namespace

TemporaryFile::TemporaryFile(const std::string &folder, const std::string &fileName)
    : m_folder(folder), m_fileName(fileName)
{
    // Without O_EXCL, so that the file can be given a name later; readable, so that what was written
    // can be copied elsewhere.
    m_fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, kNewFileMode);
    if (m_fd < 0 && !CannotBeUnnamed(errno))
        throw FileCreateError(fileName, errno);
    for (int attempt = 0; m_fd < 0 && attempt < kNameAttempts; ++attempt) {
        const std::string name = HiddenName();
        m_fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
        if (m_fd >= 0)
            m_name = name;
        else if (errno != EEXIST)
            break;
    }
    if (m_fd < 0)
        throw FileCreateError(fileName, errno);
    // Held until the descriptor closes: it tells a sweep that this file's writer lives.
    flock(m_fd, LOCK_EX | LOCK_NB);
    RemoveLeftovers(folder);
}

TemporaryFile::~TemporaryFile()
{
    if (m_fd >= 0)
        close(m_fd);
    if (!m_name.empty())
        unlink(m_name.c_str());
}

std::string TemporaryFile::HiddenName() const
{
    return m_folder + "/" + kHiddenPrefix + RandomSuffix() + kHiddenSuffix;
}

void TemporaryFile::Publish(const std::string &target)
{
    if (m_name.empty()) {
        // Where nothing has the name yet, the file takes it at once and no other name ever exists.
        int code = LinkDescriptor(m_fd, target);
        if (code == 0)
            return;
        if (code != EEXIST)
            throw FileCreateError(m_fileName, code);
        // A link cannot replace a name, a rename can: for the moment between the two, the new file
        // has a hidden name too.
        for (int attempt = 0; attempt < kNameAttempts && code != 0; ++attempt) {
            const std::string name = HiddenName();
            code = LinkDescriptor(m_fd, name);
            if (code == 0)
                m_name = name;
            else if (code != EEXIST)
                break;
        }
        if (code != 0)
            throw FileCreateError(m_fileName, code);
    }
    if (rename(m_name.c_str(), target.c_str()) != 0)
        throw FileCreateError(m_fileName, errno);
    m_name.clear();
}

} // namespace files
