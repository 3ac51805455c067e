#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace files
{

// Part of an open file, mapped read-only so that a reader that needs a few bytes of every row, many
// times over, touches only those bytes: reading whole rows again for each pass costs several times what
// the reader does with them. The mapping shares the system's cached copy of the file; it holds no copy
// of its own.
//
// Another program may cut the file short while it is mapped. Touching a mapped byte past the new end
// then raises SIGBUS; a copy made here catches that and reports it as a ReadError, as a short read of
// the file would be, rather than letting it end the program.
class MappedFile
{
  public:
    // Maps `bytes` bytes of fd from `offset`; null when the file cannot be mapped (the caller reads it
    // instead). The descriptor need stay open only while this is made.
    static std::unique_ptr<MappedFile> Map(int fd, std::uint64_t offset, std::size_t bytes);
    ~MappedFile();
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;

    // Copies `size` bytes from each of `count` places, the first at `from` (counted from the mapped
    // offset) and each `step` after the one before, to `out` one after another. Every place must lie
    // within the mapped bytes. Throws ReadError when the file no longer holds them.
    void CopyStrided(std::size_t from, std::size_t step, int count, std::size_t size,
                     std::uint8_t *out) const;

  private:
    MappedFile(void *mapping, std::size_t mappingBytes, const std::uint8_t *data, std::size_t bytes);

    void *m_mapping;
    std::size_t m_mappingBytes;
    const std::uint8_t *m_data; // the byte at the mapped offset
    std::size_t m_bytes;
};

} // namespace files
