#include "ReplacingFile.h"

#include "FileErrors.h"
#include "FolderOf.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files
{

namespace
{

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr std::size_t kCopyBytes = std::size_t{1} << 20;

// A folder that refuses new files for these reasons may still let its files be rewritten.
bool FolderRefuses(int code)
{
    return code == EACCES || code == EPERM;
}

std::string TemporaryFolder()
{
    const char *folder = std::getenv("TMPDIR");
    return folder && *folder == '/' ? folder : "/tmp";
}

} // namespace

ReplacingFile::ReplacingFile(const std::string &fileName, Link link)
    : m_fileName(fileName), m_target(fileName)
{
    if (fileName.empty())
        throw FileCreateError(fileName, ENOENT);
    struct stat status {
    };
    const bool exists = FindTarget(link, status);
    if (exists && S_ISDIR(status.st_mode))
        throw FileCreateError(fileName, EISDIR);
    if (exists && !S_ISREG(status.st_mode)) {
        OpenDirect();
        return;
    }
    // A file without any write permission counts as write-protected even for the superuser, like a
    // read-only file elsewhere.
    if (exists && (status.st_mode & kWriteBits) == 0)
        throw FileCreateError(fileName, EACCES);
    if (exists && access(m_target.c_str(), W_OK) != 0)
        throw FileCreateError(fileName, errno);

    try {
        m_staged = std::make_unique<TemporaryFile>(FolderOf(m_target), fileName);
    } catch (const FileCreateError &error) {
        if (!exists || !FolderRefuses(error.Code()))
            throw;
        StageInPlace(error.Code());
        return;
    }
    if (exists)
        KeepOwnersAndMode(status, link);
}

bool ReplacingFile::FindTarget(Link link, struct stat &status)
{
    if (lstat(m_fileName.c_str(), &status) != 0)
        return false;
    if (!S_ISLNK(status.st_mode))
        return true;
    // Written through the link, as opening the name for writing would, unless the caller wants the
    // link replaced. A link to nothing is replaced too: following it would make a file wherever it
    // points.
    char resolved[PATH_MAX];
    struct stat linked {
    };
    if (link != Link::Follow || !realpath(m_fileName.c_str(), resolved) || stat(resolved, &linked) != 0)
        return false;
    m_target = resolved;
    status = linked;
    return true;
}

void ReplacingFile::OpenDirect()
{
    m_way = Way::Direct;
    m_targetFd = open(m_target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (m_targetFd < 0)
        throw FileCreateError(m_fileName, errno);
    fcntl(m_targetFd, F_SETFL, fcntl(m_targetFd, F_GETFL) & ~O_NONBLOCK);
}

void ReplacingFile::KeepOwnersAndMode(const struct stat &status, Link link)
{
    // Other links to the old file would keep the old bytes, and a new file that cannot belong to the
    // old one's owner and group would take the file from them: both are rewritten in place. A caller
    // that asks for links to be replaced wants no other name's bytes changed, and gets a new file.
    const int fd = m_staged->Descriptor();
    struct stat staged {
    };
    const bool sameOwners =
        fstat(fd, &staged) == 0 && staged.st_uid == status.st_uid && staged.st_gid == status.st_gid;
    if (status.st_nlink > 1 && link == Link::Follow) {
        StageInPlace(0);
        return;
    }
    const bool ownersKept = sameOwners || fchown(fd, status.st_uid, status.st_gid) == 0;
    // The set-id bits are dropped, as writing the old file would drop them. A new file that cannot
    // take the old one's permissions would change who may read the page.
    if (!ownersKept || fchmod(fd, status.st_mode & 0777) != 0)
        StageInPlace(0);
}

ReplacingFile::~ReplacingFile()
{
    if (m_targetFd >= 0)
        close(m_targetFd);
}

void ReplacingFile::StageInPlace(int folderCode)
{
    m_way = Way::InPlace;
    m_targetFd = open(m_target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NOFOLLOW);
    if (m_targetFd < 0)
        throw FileCreateError(m_fileName, errno);
    // Beside the old file where its folder allows, so that no other disk has to hold the bytes.
    if (folderCode != 0)
        m_staged = std::make_unique<TemporaryFile>(TemporaryFolder(), m_fileName);
    else if (!m_staged)
        m_staged = std::make_unique<TemporaryFile>(FolderOf(m_target), m_fileName);
}

int ReplacingFile::Descriptor() const
{
    return m_way == Way::Direct ? m_targetFd : m_staged->Descriptor();
}

void ReplacingFile::Commit()
{
    switch (m_way) {
    case Way::Direct: {
        const int fd = m_targetFd;
        m_targetFd = -1;
        if (close(fd) != 0)
            throw WriteError(errno);
        return;
    }
    case Way::InPlace:
        CopyOverTarget();
        m_staged.reset();
        return;
    case Way::Replace:
        // A full disk may only show when the data is flushed, so the name moves after that, never
        // before. The folder is not synced: until it is, a crash can only bring back the old file.
        if (fdatasync(m_staged->Descriptor()) != 0)
            throw WriteError(errno);
        m_staged->Publish(m_target);
        m_staged.reset();
        return;
    }
}

void ReplacingFile::CopyOverTarget()
{
    const int from = m_staged->Descriptor();
    const off_t size = lseek(from, 0, SEEK_END);
    if (size < 0)
        throw WriteError(errno);
    // Room for every byte first: a disk too full for them fails here, before the old file changes.
    // The reservation keeps the file's size, which the file-size limit does not look at, so that limit
    // is checked by hand.
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        static_cast<rlim_t>(size) > limit.rlim_cur)
        throw WriteError(EFBIG);
    if (size > 0 && fallocate(m_targetFd, FALLOC_FL_KEEP_SIZE, 0, size) != 0 && errno != EOPNOTSUPP)
        throw WriteError(errno);
    std::vector<char> buffer(static_cast<std::size_t>(std::min<off_t>(size, kCopyBytes)));
    for (off_t offset = 0; offset < size;) {
        const ssize_t got = pread(from, buffer.data(), buffer.size(), offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            throw WriteError(got < 0 ? errno : EIO);
        for (ssize_t done = 0; done < got;) {
            const ssize_t put =
                pwrite(m_targetFd, buffer.data() + done, static_cast<std::size_t>(got - done), offset + done);
            if (put < 0 && errno == EINTR)
                continue;
            if (put <= 0)
                throw WriteError(put < 0 ? errno : ENOSPC);
            done += put;
        }
        offset += got;
    }
    if (ftruncate(m_targetFd, size) != 0 || fdatasync(m_targetFd) != 0)
        throw WriteError(errno);
    const int fd = m_targetFd;
    m_targetFd = -1;
    if (close(fd) != 0)
        throw WriteError(errno);
}

void ReplaceFile(const std::string &fileName, const std::function<void(ByteSink &)> &write)
{
    ReplacingFile file(fileName);
    FileSink sink(file.Descriptor());
    write(sink);
    sink.Flush();
    file.Commit();
}

} // namespace files
