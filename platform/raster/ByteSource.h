#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace raster
{

// Random access to the bytes of a file being read, so that only the parts of a scan that are needed
// are ever copied out of it.
class ByteSource
{
  public:
    virtual ~ByteSource() = default;

    // The length, fixed when the source was opened.
    virtual std::uint64_t Size() const = 0;
    // Reads up to size bytes at offset and returns how many it read, fewer only past Size().
    // Throws ReadError when the bytes cannot be read.
    virtual std::size_t ReadAt(std::uint64_t offset, void *buffer, std::size_t size) = 0;
    // The open file that holds the bytes, for mapping them; -1 when they are not a file's.
    virtual int Descriptor() const { return -1; }
};

// A regular file, opened for reading.
class FileByteSource final : public ByteSource
{
  public:
    // Throws FileOpenError when fileName cannot be opened or is not a regular file.
    explicit FileByteSource(const std::string &fileName);
    ~FileByteSource() override;
    FileByteSource(const FileByteSource &) = delete;
    FileByteSource &operator=(const FileByteSource &) = delete;

    std::uint64_t Size() const override { return m_size; }
    std::size_t ReadAt(std::uint64_t offset, void *buffer, std::size_t size) override;
    int Descriptor() const override { return m_fd; }

  private:
    int m_fd = -1;
    std::uint64_t m_size = 0;
};

// Bytes already in memory; the caller keeps them alive.
class MemoryByteSource final : public ByteSource
{
  public:
    explicit MemoryByteSource(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::uint64_t Size() const override { return m_bytes.size(); }
    std::size_t ReadAt(std::uint64_t offset, void *buffer, std::size_t size) override;

  private:
    std::span<const std::uint8_t> m_bytes;
};

} // namespace raster
