#pragma once

#include <thread>

namespace printing
{

// Loads libcups on a worker thread, so that the dynamic loader's work overlaps the start of the
// application and the window's construction instead of preceding main. The printing service's first
// call waits for it; a failure is left for that call to report.
class CupsPreload
{
  public:
    CupsPreload();
    ~CupsPreload();
    CupsPreload(const CupsPreload &) = delete;
    CupsPreload &operator=(const CupsPreload &) = delete;

  private:
    std::thread m_worker;
};

} // namespace printing
