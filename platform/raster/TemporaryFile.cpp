#include "TemporaryFile.h"

#include "Errors.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace raster
{

namespace
{

constexpr int kNameAttempts = 64;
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
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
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
    if (m_fd >= 0)
        return;
    if (!CannotBeUnnamed(errno))
        throw FileCreateError(fileName, errno);
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string name = HiddenName();
        m_fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
        if (m_fd >= 0) {
            m_name = name;
            return;
        }
        if (errno != EEXIST)
            break;
    }
    throw FileCreateError(fileName, errno);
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
    return m_folder + "/.parvela-" + RandomSuffix() + ".tmp";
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

} // namespace raster
