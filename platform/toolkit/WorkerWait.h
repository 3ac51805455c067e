#pragma once

#include <QEventLoop>

#include <functional>

namespace toolkit
{

// Runs work on a thread of its own and waits for it in an event loop of this thread, which goes on
// painting the windows meanwhile and takes what `taken` lets through. Returns once the work has ended,
// even when the application quits meanwhile, and rethrows what the work threw. Without an application
// object the work runs on this thread.
void WaitForWorker(const std::function<void()> &work, QEventLoop::ProcessEventsFlags taken);

} // namespace toolkit
