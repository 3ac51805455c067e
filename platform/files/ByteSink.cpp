/*
 * Gathers small writes and passes them to the descriptor in order, repeating short or interrupted
 * calls until every byte is taken or WriteError is thrown. Destroying a FileSink writes nothing,
 * so its user must call Flush after the last Write. WriteAllAt gathers nothing and takes its
 * position from the caller.
 */
#include "ByteSink.h"

#include "FileErrors.h"

#include <cerrno>

#include <unistd.h>

namespace files
{

namespace
{

constexpr std::size_t kGatherBytes = std::size_t{64} << 10;

} // namespace

void MemorySink::Write(const void *data, std::size_t size)
{
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    m_bytes.insert(m_bytes.end(), bytes, bytes + size);
}

void FileSink::Write(const void *data, std::size_t size)
{
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    if (m_pending.size() + size <= kGatherBytes) {
        m_pending.insert(m_pending.end(), bytes, bytes + size);
        return;
    }
    // Earlier bytes must reach the file before the new ones. With 65000 gathered, a write of 1000
    // would make 66000, over 65536, so the 65000 go out and the 1000 start the next batch.
    Flush();
    if (size < kGatherBytes)
        m_pending.assign(bytes, bytes + size);
    else
        WriteAll(bytes, size);
}

void FileSink::Flush()
{
    if (m_pending.empty())
        return;
    WriteAll(m_pending.data(), m_pending.size());
    // Not reached when WriteAll throws: the bytes stay gathered, though some may already be
    // written.
    m_pending.clear();
}

void FileSink::WriteAll(const std::uint8_t *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = write(m_fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw WriteError(n < 0 ? errno : ENOSPC); // nothing written and no error: no room left
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void WriteAllAt(int fd, const void *data, std::size_t size, std::uint64_t offset)
{
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    while (size > 0) {
        const ssize_t n = pwrite(fd, bytes, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw WriteError(n < 0 ? errno : ENOSPC); // nothing written and no error: no room left
        bytes += n;
        size -= static_cast<std::size_t>(n);
        offset += static_cast<std::uint64_t>(n);
    }
}

} // namespace files
