#include "WorkerWait.h"

#include <QCoreApplication>
#include <QThread>

#include <exception>
#include <memory>

namespace toolkit
{

void WaitForWorker(const std::function<void()> &work, QEventLoop::ProcessEventsFlags taken)
{
    if (!QCoreApplication::instance()) {
        work();
        return;
    }
    std::exception_ptr failure;
    QEventLoop loop;
    const std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
    worker->start();
    loop.exec(taken);
    // The loop also ends when the application quits; the work is still finished first.
    worker->wait();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace toolkit
