#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace files
{

// Where a writer puts its bytes, in order.
class ByteSink
{
  public:
    virtual ~ByteSink() = default;
    // Throws WriteError when not every byte can be written.
    virtual void Write(const void *data, std::size_t size) = 0;
};

class MemorySink final : public ByteSink
{
  public:
    void Write(const void *data, std::size_t size) override;
    const std::vector<std::uint8_t> &Bytes() const { return m_bytes; }

  private:
    std::vector<std::uint8_t> m_bytes;
};

// Writes to an open file descriptor, which it does not own. Small writes are gathered so that a row
// at a time costs no system call each; large ones go straight through.
class FileSink final : public ByteSink
{
  public:
    explicit FileSink(int fd) : m_fd(fd) {}
    void Write(const void *data, std::size_t size) override;
    // Writes out what is gathered; throws WriteError.
    void Flush();

  private:
    void WriteAll(const std::uint8_t *data, std::size_t size);

    int m_fd;
    std::vector<std::uint8_t> m_pending;
};

// Writes size bytes at offset of the open file fd, however many calls that takes; throws WriteError.
void WriteAllAt(int fd, const void *data, std::size_t size, std::uint64_t offset);

} // namespace files
