#pragma once

#include <QObject>
#include <QThread>

#include <memory>
#include <type_traits>
#include <utility>

namespace scan
{

// Runs `work` on a thread of its own and hands its result to `onDone` on `owner`'s thread, through
// the event loop. The thread is a child of `owner`; `work` must not throw (see OutcomeOf). When
// `owner` goes first, `onDone` is not called, but the thread must have ended by then: see
// WaitForBackgroundTasks.
template <typename Work, typename Done> void RunInBackground(QObject *owner, Work work, Done onDone)
{
    using Result = std::invoke_result_t<Work &>;
    auto result = std::make_shared<Result>();
    QThread *thread = QThread::create([work = std::move(work), result]() mutable { *result = work(); });
    thread->setParent(owner);
    QObject::connect(thread, &QThread::finished, owner, [thread, result, onDone = std::move(onDone)] {
        thread->deleteLater();
        onDone(*result);
    });
    thread->start();
}

// Returns once every task started for `owner` has ended. An owner that lives in a plug-in calls it
// before it goes: a worker still inside SANE must not outlive the code it runs.
inline void WaitForBackgroundTasks(QObject *owner)
{
    for (QThread *thread : owner->findChildren<QThread *>(Qt::FindDirectChildrenOnly))
        thread->wait();
}

} // namespace scan
