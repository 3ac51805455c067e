#include "PixelBuffer.h"

#include <cstdlib>
#include <new>
#include <utility>

#include <sys/mman.h>

namespace raster
{

namespace
{

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// Below this size the allocator's own zeroed memory is cheap enough.
constexpr std::size_t kMappingThreshold = std::size_t{512} << 10;
constexpr std::size_t kHugePage = std::size_t{2} << 20;

} // namespace

PixelBuffer::PixelBuffer(std::size_t size) : m_size(size)
{
    if (size == 0)
        return;
    // The address sanitizer watches only what malloc hands out; under it every buffer comes from there.
    if (kAddressSanitizer || size < kMappingThreshold) {
        m_data = static_cast<std::uint8_t *>(std::calloc(size, 1));
        if (!m_data)
            throw std::bad_alloc();
        return;
    }
    // One huge page zeroed by the kernel in a single fault replaces hundreds of small-page faults, so
    // the mapping is aligned to a huge page and a whole number of them long.
    const std::size_t length = (size + kHugePage - 1) / kHugePage * kHugePage;
    if (length < size)
        throw std::bad_alloc();
    const std::size_t reserve = length + kHugePage;
    void *reserved = mmap(nullptr, reserve, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (reserved == MAP_FAILED)
        throw std::bad_alloc();
    const auto base = reinterpret_cast<std::uintptr_t>(reserved);
    const std::uintptr_t aligned = (base + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
    const std::size_t head = aligned - base;
    const std::size_t tail = reserve - head - length;
    if (head)
        munmap(reserved, head);
    if (tail)
        munmap(reinterpret_cast<void *>(aligned + length), tail);
    m_mapping = reinterpret_cast<void *>(aligned);
    m_mappingSize = length;
    madvise(m_mapping, m_mappingSize, MADV_HUGEPAGE);
    m_data = static_cast<std::uint8_t *>(m_mapping);
}

PixelBuffer::~PixelBuffer()
{
    Release();
}

PixelBuffer::PixelBuffer(PixelBuffer &&other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_mapping(std::exchange(other.m_mapping, nullptr)), m_mappingSize(std::exchange(other.m_mappingSize, 0))
{
}

PixelBuffer &PixelBuffer::operator=(PixelBuffer &&other) noexcept
{
    if (this != &other) {
        Release();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_mapping = std::exchange(other.m_mapping, nullptr);
        m_mappingSize = std::exchange(other.m_mappingSize, 0);
    }
    return *this;
}

void PixelBuffer::Release() noexcept
{
    if (m_mapping)
        munmap(m_mapping, m_mappingSize);
    else
        std::free(m_data);
    m_data = nullptr;
    m_mapping = nullptr;
    m_size = 0;
    m_mappingSize = 0;
}

} // namespace raster
