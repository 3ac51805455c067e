/*
 * Calls cups::Api() on a worker thread that the destructor joins.
 */
#include "CupsPreload.h"

#include "CupsLibrary.h"

#include "Error.h"

namespace printing
{

CupsPreload::CupsPreload()
    : m_worker([] {
          // An exception leaving the thread function would end the process.
          try {
              cups::Api();
          } catch (const toolkit::Error &) {
          }
      })
{
}

CupsPreload::~CupsPreload()
{
    m_worker.join();
}

} // namespace printing
