#pragma once

#include <sys/resource.h>

namespace testsupport
{

// Files may not grow beyond `bytes` while it lives; a write past that fails (EFBIG) instead of raising
// SIGXFSZ. It stands in for a full disk where no small file system can be mounted, and unlike write
// protection it stops root too.
class FileSizeLimit
{
  public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool isSet() const { return m_set; }

  private:
    rlimit m_saved{};
    void (*m_savedSignal)(int) = nullptr;
    bool m_set = false;
};

} // namespace testsupport
