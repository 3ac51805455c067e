#pragma once

#include <cstddef>
#include <cstdint>

namespace raster
{

// BMP integers are little-endian whatever the machine; these read and write them byte by byte.

inline std::uint16_t ReadU16(const std::uint8_t *p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

inline std::uint32_t ReadU32(const std::uint8_t *p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline std::int32_t ReadI32(const std::uint8_t *p)
{
    return static_cast<std::int32_t>(ReadU32(p));
}

// Appends little-endian fields to a fixed buffer, one call per header field.
class LittleEndianWriter
{
  public:
    explicit LittleEndianWriter(std::uint8_t *buffer) : m_buffer(buffer) {}

    void U8(std::uint8_t value) { m_buffer[m_size++] = value; }
    void U16(std::uint16_t value)
    {
        U8(static_cast<std::uint8_t>(value));
        U8(static_cast<std::uint8_t>(value >> 8));
    }
    void U32(std::uint32_t value)
    {
        U16(static_cast<std::uint16_t>(value));
        U16(static_cast<std::uint16_t>(value >> 16));
    }
    void I32(std::int32_t value) { U32(static_cast<std::uint32_t>(value)); }

    std::size_t Size() const { return m_size; }

  private:
    std::uint8_t *m_buffer;
    std::size_t m_size = 0;
};

} // namespace raster
