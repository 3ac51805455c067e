#pragma once

class QKeyEvent;

namespace toolkit
{

// A hosted component that may claim keys as accelerators of its own before the window's actions see
// them. Implemented by the widget that hosts it; the router finds it above the focused widget.
class AcceleratorTarget
{
  public:
    virtual ~AcceleratorTarget() = default;
    // True when the component took the key: it has acted on it and nothing else may.
    virtual bool TranslateAccelerator(const QKeyEvent &key) = 0;
};

} // namespace toolkit
