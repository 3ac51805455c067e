#pragma once

#include <cstddef>
#include <cstdint>

namespace raster
{

// Zero-filled memory for pixel rows. Fresh memory is expensive on first touch (several milliseconds
// per megabyte on the machines we run on), so large buffers come straight from the kernel, already
// zero, and ask for huge pages; a buffer that is never written costs nothing.
class PixelBuffer
{
  public:
    PixelBuffer() = default;
    explicit PixelBuffer(std::size_t size); // throws std::bad_alloc
    ~PixelBuffer();

    PixelBuffer(PixelBuffer &&other) noexcept;
    PixelBuffer &operator=(PixelBuffer &&other) noexcept;
    PixelBuffer(const PixelBuffer &) = delete;
    PixelBuffer &operator=(const PixelBuffer &) = delete;

    std::uint8_t *Data() const { return m_data; }
    std::size_t Size() const { return m_size; }

  private:
    void Release() noexcept;

    std::uint8_t *m_data = nullptr;
    std::size_t m_size = 0;
    void *m_mapping = nullptr; // set when the memory is a mapping of its own
    std::size_t m_mappingSize = 0;
};

} // namespace raster
