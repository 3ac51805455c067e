/*
 * Serves byte ranges either from a regular file through pread or from memory the caller owns. Both
 * readers clip a request to the length taken at construction, so an offset at or past the end
 * yields 0 bytes. Reads carry their own offset and leave no shared file position behind.
 */
#include "ByteSource.h"

#include "Errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace raster
{

FileByteSource::FileByteSource(const std::string &fileName)
{
    // Non-blocking, so that a FIFO without a writer cannot hold the program; only regular files,
    // which have a length to read up to, are accepted.
    m_fd = open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (m_fd < 0)
        throw FileOpenError(fileName, errno);
    struct stat status {
    };
    const int code = fstat(m_fd, &status) != 0 ? errno : S_ISDIR(status.st_mode) ? EISDIR : 0;
    // The error code is already saved, since close may overwrite errno. The descriptor is closed
    // by hand because a throwing constructor never runs the destructor.
    if (code != 0 || !S_ISREG(status.st_mode) || status.st_size < 0) {
        close(m_fd);
        throw FileOpenError(fileName, code != 0 ? code : EINVAL);
    }
    m_size = static_cast<std::uint64_t>(status.st_size);
}

FileByteSource::~FileByteSource()
{
    close(m_fd);
}

std::size_t FileByteSource::ReadAt(std::uint64_t offset, void *buffer, std::size_t size)
{
    if (offset >= m_size)
        return 0;
    // The check above keeps this subtraction from wrapping: with m_size 100, offset 90 and a
    // request for 20, size becomes 10.
    size = static_cast<std::size_t>(std::min<std::uint64_t>(size, m_size - offset));
    auto *out = static_cast<unsigned char *>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const std::uint64_t at = offset + done;
        if (at > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
            throw ReadError();
        const ssize_t n = pread(m_fd, out + done, size - done, static_cast<off_t>(at));
        if (n < 0) {
            // A signal interrupted the call before it read anything; done is unchanged, so the
            // same range is tried again.
            if (errno == EINTR)
                continue;
            throw ReadError();
        }
        if (n == 0) // the file shrank after it was opened
            break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

std::size_t MemoryByteSource::ReadAt(std::uint64_t offset, void *buffer, std::size_t size)
{
    if (offset >= m_bytes.size())
        return 0;
    const auto start = static_cast<std::size_t>(offset);
    size = std::min(size, m_bytes.size() - start);
    if (size)
        std::memcpy(buffer, m_bytes.data() + start, size);
    return size;
}

} // namespace raster
