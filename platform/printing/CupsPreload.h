#pragma once

#include <thread>

namespace printing
{

// Loads libcups on a worker thread, so that the dynamic loader's work overlaps what the owner does
// meanwhile. The dynamic loader holds its lock throughout: the owner's own library loads and new
// threads wait for it, so the owner starts it when it has only computing left to do. The printing
// service's first call waits for it; a failure is left for that call to report.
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
