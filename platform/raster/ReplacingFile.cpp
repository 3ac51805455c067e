#include "ReplacingFile.h"

#include "Errors.h"
#include "FolderOf.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace raster
{

namespace
{

constexpr int kNameAttempts = 64;
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

std::string RandomSuffix()
{
    std::uint64_t value = 0;
    if (getrandom(&value, sizeof value, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof value)) {
        // Without the kernel's randomness the name need only differ from its neighbours: creation with
        // O_EXCL turns a clash into another try.
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        value = static_cast<std::uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15u ^
                static_cast<std::uint64_t>(getpid());
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

} // namespace

ReplacingFile::ReplacingFile(const std::string &fileName, Link link)
    : m_fileName(fileName), m_target(fileName)
{
    if (fileName.empty())
        throw FileCreateError(fileName);
    struct stat status {
    };
    bool exists = lstat(fileName.c_str(), &status) == 0;
    if (exists && S_ISLNK(status.st_mode) && link == Link::Replace) {
        // The rename puts the new file in the link's place; what the link named is not touched.
        exists = false;
    } else if (exists && S_ISLNK(status.st_mode)) {
        // Written through the link, as opening the name for writing would. A dangling link is replaced.
        char resolved[PATH_MAX];
        if (realpath(fileName.c_str(), resolved)) {
            m_target = resolved;
            exists = stat(m_target.c_str(), &status) == 0;
        } else {
            exists = false;
        }
    }
    if (exists && S_ISDIR(status.st_mode))
        throw FileCreateError(fileName);
    if (exists && !S_ISREG(status.st_mode)) {
        m_direct = true;
        m_fd = open(m_target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (m_fd < 0)
            throw FileCreateError(fileName);
        fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
        return;
    }
    // A file without any write permission counts as write-protected even for the superuser, like a
    // read-only file elsewhere.
    if (exists && ((status.st_mode & kWriteBits) == 0 || access(m_target.c_str(), W_OK) != 0))
        throw FileCreateError(fileName);

    const std::string folder = FolderOf(m_target);
    for (int attempt = 0; attempt < kNameAttempts && m_fd < 0; ++attempt) {
        m_temporary = folder + "/.parvela-" + RandomSuffix() + ".tmp";
        // Mode 0666 lets the umask decide a new file's permissions, as creating it by name would.
        m_fd = open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno != EEXIST)
            break;
    }
    if (m_fd < 0)
        throw FileCreateError(fileName);
    if (exists) {
        if (fchown(m_fd, status.st_uid, status.st_gid) != 0) {
            // Only the superuser may give a file away; the replacement is then the writer's own.
        }
        fchmod(m_fd, status.st_mode & 07777);
    }
}

ReplacingFile::~ReplacingFile()
{
    if (m_fd >= 0)
        close(m_fd);
    if (!m_temporary.empty())
        unlink(m_temporary.c_str());
}

void ReplacingFile::Commit()
{
    const int fd = m_fd;
    m_fd = -1;
    if (m_direct) {
        if (close(fd) != 0)
            throw WriteError();
        return;
    }
    // A full disk may only show when the data is flushed, so the name moves after that, never before.
    const bool synced = fdatasync(fd) == 0;
    const bool closed = close(fd) == 0;
    if (!synced || !closed)
        throw WriteError();
    if (rename(m_temporary.c_str(), m_target.c_str()) != 0)
        throw FileCreateError(m_fileName);
    // The folder is not synced: until it is, a crash can only bring back the file that was replaced.
    m_temporary.clear();
}

} // namespace raster
