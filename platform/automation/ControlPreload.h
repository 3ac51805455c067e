#pragma once

#include <thread>
#include <vector>

namespace automation
{

// Loads the control plug-ins' libraries (and the libraries they need, such as SANE's) on a worker
// thread while the main window is being built, so that creating the controls finds them in memory.
// Only the dynamic loader's work moves: every control is still created on the main thread, through
// ControlRegistry, which reports any failure to load as before. The dynamic loader serialises the two
// threads' loads itself.
class ControlPreload
{
  public:
    // Nothing is loaded when the controls folder cannot be found; creating the controls says why.
    ControlPreload();
    ~ControlPreload();
    ControlPreload(const ControlPreload &) = delete;
    ControlPreload &operator=(const ControlPreload &) = delete;

  private:
    std::vector<void *> m_handles;
    std::thread m_worker;
};

} // namespace automation
